// Loads the assembled page for the settlement and annex tests, with its notices recorded.
'use strict';
const { cargarPagina } = require('../pagina');

function agregarScript(document, codigo) {
  const s = document.createElement('script');
  s.textContent = codigo;
  document.body.appendChild(s);
}

// opciones as for cargarPagina; returns {window, document, avisos}: avisos collects the
// texts of alert and velarixNotify.
async function cargarLiquidacion(opciones = {}) {
  const avisos = [];
  const pagina = await cargarPagina({
    ...opciones,
    antes(window) {
      window.alert = (m) => { avisos.push(String(m)); };
      window.confirm = () => true;
      // JSZip's own setImmediate stand-in relies on postMessage details jsdom does not give.
      window.setImmediate = (f, ...a) => window.setTimeout(() => f(...a), 0);
      window.clearImmediate = (t) => window.clearTimeout(t);
      if (opciones.antes) opciones.antes(window);
    },
  });
  const { window } = pagina;
  window.alert = (m) => { avisos.push(String(m)); };
  window.velarixNotify = (m, tipo) => { avisos.push(String(m)); };
  return { ...pagina, avisos };
}

// Sets the page's purchase and sales lists (they may be declared with let by their owners).
function ponerListas(window, compras, ventas) {
  window.__c = compras || [];
  window.__v = ventas || [];
  agregarScript(window.document, 'docs = window.__c; ventasDocs = window.__v;');
}

function ponerBandeja(window, lista) {
  window.__b = lista || [];
  agregarScript(window.document, 'bandejaCorreo = window.__b;');
}

// The current value of a page-wide binding, whether var or let.
function leer(window, nombre) {
  agregarScript(window.document, 'window.__leido = ' + nombre + ';');
  return window.__leido;
}

function periodo(document, pares, mes, anio) {
  for (const [m, a] of pares) {
    document.getElementById(m).value = mes;
    document.getElementById(a).value = anio;
  }
}

// Runs an exporter with the capture list open and returns what it delivered.
function capturar(window, exportador) {
  window._zipCap = [];
  agregarScript(window.document, '_zipCap = window._zipCap;');
  const r = window[exportador]();
  const lista = window._zipCap;
  window._zipCap = null;
  agregarScript(window.document, '_zipCap = null;');
  // A writer that works in slices delivers into the list open at its call, later.
  return r && typeof r.then === 'function' ? r.then(() => lista) : lista;
}

module.exports = { cargarLiquidacion, ponerListas, ponerBandeja, leer, periodo, capturar, agregarScript };
