// Loads the assembled page for the sales tests, with the sales panels and scripts present.
//
// While the page shell does not yet list the sales panels and scripts, the missing pieces (panel
// fragments, the page helpers and the books' shared scripts) are added to the loaded page in the
// order index.html lists them; once the page carries them nothing is added.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { cargarPagina, RAIZ } = require('../pagina');

const WEB = path.join(RAIZ, 'web');
const MESES = ['Enero', 'Febrero', 'Marzo', 'Abril', 'Mayo', 'Junio', 'Julio', 'Agosto',
  'Septiembre', 'Octubre', 'Noviembre', 'Diciembre'];

// [script, a function it defines]
const SCRIPTS = [
  ['documents/helpers.js', 'fmt'],
  ['documents/lector_dte.js', '_jsonDTETolerante'],
  ['books/anexos_comun.js', '_limpiarCampoAnexo'],
  ['books/periodo.js', 'qrst_ventas'],
  ['books/impresion.js', '_conFolio'],
  ['books/ventas_registro.js', 'renderVentas'],
  ['books/venta_manual.js', 'editarVenta'],
  ['books/libro_csf.js', 'genLibroVentasCsf'],
  ['books/libro_ccf.js', 'genLibroVentasCcf'],
  ['books/verificacion_receptor.js', 'verificarReceptor'],
];
// [panel, fragment, an element of the fragment]
const PANELES = [
  ['panel-ventas', 'books/panel_ventas.html', 'tbVentas'],
  ['panel-lib-ventas-csf', 'books/panel_libro_csf.html', 'libVcsfPrintable'],
  ['panel-lib-ventas-ccf', 'books/panel_libro_ccf.html', 'libVccfPrintable'],
];

function conMeses(html) {
  const opciones = MESES.map((m, i) => `<option value="${String(i + 1).padStart(2, '0')}">${m}</option>`).join('');
  return html.split('>MESES<').join('>' + opciones + '<');
}

function correr(window, codigo) {
  const s = window.document.createElement('script');
  s.textContent = codigo;
  window.document.body.appendChild(s);
}

function completar(window) {
  const doc = window.document;
  for (const [id, archivo, marca] of PANELES) {
    if (doc.getElementById(marca)) continue;
    let panel = doc.getElementById(id);
    if (!panel) {
      panel = doc.createElement('div');
      panel.id = id;
      panel.className = 'panel';
      doc.body.appendChild(panel);
    }
    panel.insertAdjacentHTML('beforeend', conMeses(fs.readFileSync(path.join(WEB, archivo), 'utf8')));
  }
  if (!doc.getElementById('valModal')) {
    doc.body.insertAdjacentHTML('beforeend', '<div id="valModal" style="display:none"><div id="valContent"></div></div>');
  }
  if (typeof window.XLSX === 'undefined') {
    correr(window, fs.readFileSync(path.join(RAIZ, 'node_modules/xlsx-js-style/dist/xlsx.min.js'), 'utf8'));
  }
  for (const [archivo, nombre] of SCRIPTS) {
    if (typeof window[nombre] !== 'function') correr(window, fs.readFileSync(path.join(WEB, archivo), 'utf8'));
  }
  correr(window, "if (typeof docs === 'undefined') var docs = []; if (typeof bandejaCorreo === 'undefined') var bandejaCorreo = [];");
}

// A page with the sales panels; alerts and confirms are recorded in `avisos` and answered by
// `responder` (true when absent).
async function cargarVentas(opciones = {}) {
  const avisos = [];
  const pg = await cargarPagina({
    ...opciones,
    antes(window) {
      if (opciones.antes) opciones.antes(window);
    },
  });
  completar(pg.window);
  pg.window.alert = (m) => avisos.push(String(m));
  pg.window.confirm = (m) => { avisos.push(String(m)); return opciones.responder ? opciones.responder(m) : true; };
  pg.window.prompt = (m, v) => (opciones.folio !== undefined ? opciones.folio : v);
  pg.avisos = avisos;
  return pg;
}

// Runs an exporter with the capture list open and answers what it delivered.
function capturar(window, exportador) {
  window.eval('_zipCap = []');
  try {
    window[exportador]();
    return window.eval('_zipCap');
  } finally {
    window.eval('_zipCap = null');
  }
}

// Sets a select or input of the page.
function poner(window, id, valor) {
  const e = window.document.getElementById(id);
  if (!e) throw new Error('no existe ' + id);
  if (e.type === 'checkbox') e.checked = !!valor;
  else e.value = valor;
}

module.exports = { cargarVentas, capturar, poner };
