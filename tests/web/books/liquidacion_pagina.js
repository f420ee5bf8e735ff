// Loads the assembled page for the settlement and annex tests, with its notices recorded.
'use strict';
const { cargarPagina, importar } = require('../pagina');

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
  importar(window, 'shell/avisos.js')._ponerMostradorAvisos((m) => { avisos.push(String(m)); });
  return { ...pagina, avisos };
}

// Sets the page's purchase and sales lists through the state's setters.
function ponerListas(window, compras, ventas) {
  const estado = importar(window, 'shell/estado.js');
  estado.ponerDocs(compras || []);
  estado.ponerVentasDocs(ventas || []);
}

function ponerBandeja(window, lista) {
  importar(window, 'shell/estado.js').ponerBandejaCorreo(lista || []);
}

// The current value of a piece of the page's state (docs, _sucFiltroLibro, ...).
function leer(window, nombre) {
  return importar(window, 'shell/estado.js')[nombre];
}

function periodo(document, pares, mes, anio) {
  for (const [m, a] of pares) {
    document.getElementById(m).value = mes;
    document.getElementById(a).value = anio;
  }
}

// Runs an exporter with the capture list open and returns what it delivered.
function capturar(window, exportador) {
  const estado = importar(window, 'shell/estado.js');
  estado.ponerZipCap([]);
  const lista = estado._zipCap;
  let r;
  try { r = window[exportador](); } finally { estado.ponerZipCap(null); }
  // A writer that works in slices delivers into the list open at its call, later.
  return r && typeof r.then === 'function' ? r.then(() => lista) : lista;
}

module.exports = { cargarLiquidacion, ponerListas, ponerBandeja, leer, periodo, capturar };
