// Loads the assembled page for the settlement and annex tests. While the page does not yet
// carry the settlement's panels and scripts (or a neighbour's script they call), they are
// added to the loaded page from web/ in the page's own order, so the tests exercise the
// same files the build embeds.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { cargarPagina, RAIZ } = require('../pagina');

const WEB = path.join(RAIZ, 'web');
const MESES = ['Enero', 'Febrero', 'Marzo', 'Abril', 'Mayo', 'Junio', 'Julio', 'Agosto',
  'Septiembre', 'Octubre', 'Noviembre', 'Diciembre'];

// [file, a global it defines]
const SCRIPTS = [
  ['shell/helpers.js', 'fmt'],
  ['documents/lector_dte.js', 'parseJSON'],
  ['books/anexos_comun.js', '_limpiarCampoAnexo'],
  ['books/periodo.js', 'getPeriodo'],
  ['books/impresion.js', '_docImpresion'],
  ['books/verificacion_receptor.js', '_recNorm'],
  ['books/anexos_cuadro.js', '_anxPeriodo'],
  ['books/percepciones.js', 'genPercep'],
  ['books/retenciones.js', 'genRet'],
  ['books/anticipos.js', 'genAnt'],
  ['books/sujetos_excluidos.js', 'genA5'],
  ['books/anexos_bandeja.js', '_impAnexo'],
  ['books/liquidacion.js', '_liqCore'],
  ['books/zip_periodo.js', 'descargarLibrosYAnexos'],
];

// [fragment, an element id it holds]
const FRAGMENTOS = [
  ['books/panel_percepciones.html', 'pIncluirAnt'],
  ['books/panel_retenciones.html', 'retIncluirAnt'],
  ['books/panel_anticipo.html', 'antIncluirAnt'],
  ['books/panel_anexo5.html', 'tbA5'],
  ['books/modal_liquidacion.html', 'modalLiqIVA'],
];

// Period selectors the page shell puts at the head of each panel.
const SELECTORES = [['lMes', 'lAnio'], ['a3Mes', 'a3Anio'], ['a5Mes', 'a5Anio'], ['pMes', 'pAnio'],
  ['retMes', 'retAnio'], ['antMes', 'antAnio'], ['vcsfMes', 'vcsfAnio'], ['vccfMes', 'vccfAnio']];

function opcionesMes() {
  return MESES.map((m, i) => `<option value="${String(i + 1).padStart(2, '0')}">${m}</option>`).join('');
}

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
  const { window, document } = pagina;
  for (const [m, a] of SELECTORES) {
    if (document.getElementById(m)) continue;
    const div = document.createElement('div');
    div.innerHTML = `<select id="${m}">${opcionesMes()}</select><input type="number" id="${a}" value="2026">`;
    document.body.appendChild(div);
  }
  if (!document.getElementById('valModal')) {
    const div = document.createElement('div');
    div.innerHTML = '<div id="valModal" style="display:none"><div id="valContent"></div></div>';
    document.body.appendChild(div);
  }
  for (const [archivo, id] of FRAGMENTOS) {
    if (document.getElementById(id)) continue;
    const div = document.createElement('div');
    div.className = 'panel';
    div.innerHTML = fs.readFileSync(path.join(WEB, archivo), 'utf8').split('>MESES<').join('>' + opcionesMes() + '<');
    document.body.appendChild(div);
  }
  agregarScript(document, "if (typeof docs === 'undefined') var docs = [];" +
    "if (typeof ventasDocs === 'undefined') var ventasDocs = [];" +
    "if (typeof bandejaCorreo === 'undefined') var bandejaCorreo = [];");
  for (const [archivo, nombre] of SCRIPTS) {
    if (typeof window[nombre] === 'undefined') agregarScript(document, fs.readFileSync(path.join(WEB, archivo), 'utf8'));
  }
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
  window[exportador]();
  const lista = window._zipCap;
  window._zipCap = null;
  agregarScript(window.document, '_zipCap = null;');
  return lista;
}

module.exports = { cargarLiquidacion, ponerListas, ponerBandeja, leer, periodo, capturar, agregarScript };
