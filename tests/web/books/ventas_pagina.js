// The assembled page for the sales tests, with its notices and questions recorded.
'use strict';
const { before, after } = require('node:test');
const { cargarPagina, importar } = require('../pagina');

// A loaded page; alerts and confirms are recorded in `avisos`, confirms answered by
// `responder(mensaje)` (true when absent), prompts by `folio` (else their proposed value).
async function cargarVentas(opciones = {}) {
  const avisos = [];
  const pg = await cargarPagina(opciones);
  const w = pg.window;
  w.alert = (m) => avisos.push(String(m));
  w.confirm = (m) => { avisos.push(String(m)); return opciones.responder ? opciones.responder(m) : true; };
  w.prompt = (m, v) => (opciones.folio !== undefined ? opciones.folio : v);
  if (typeof w.renderVentas !== 'function') throw new Error('the page has no sales scripts');
  pg.avisos = avisos;
  return pg;
}

// One page for all the tests of a file: loaded before them, closed after them;
// `tomar(pg)` receives it once loaded.
function ventasPorArchivo(tomar, opciones) {
  let pg;
  before(async () => {
    pg = await cargarVentas(opciones);
    tomar(pg);
  });
  after(() => { if (pg) pg.window.close(); });
}

// Runs an exporter with the capture list open and answers what it delivered; for a workbook,
// whose file comes later into the list open at the call, a promise of it.
function capturar(window, exportador) {
  const estado = importar(window, 'shell/estado.js');
  estado.ponerZipCap([]);
  const lista = estado._zipCap;
  let r;
  try {
    r = window[exportador]();
  } finally {
    estado.ponerZipCap(null);
  }
  if (r && typeof r.then === 'function') return r.then(() => Array.from(lista));
  return Array.from(lista);
}

// Runs `accion` (it may answer a promise) with the browser's downloads recorded instead of made:
// each file's name, type and content (its first part) as the page hands it to a link.
async function descargas(window, accion) {
  const hechas = [];
  const { URL: u, HTMLAnchorElement: A, Blob: B } = window;
  const [crear, revocar, clic] = [u.createObjectURL, u.revokeObjectURL, A.prototype.click];
  const porUrl = new Map();
  window.Blob = class extends B {
    constructor(partes, op) { super(partes, op); this.partes = partes; }
  };
  u.createObjectURL = (blob) => { const url = 'blob:descarga-' + porUrl.size; porUrl.set(url, blob); return url; };
  u.revokeObjectURL = () => {};
  A.prototype.click = function () {
    const blob = porUrl.get(this.href);
    if (blob) hechas.push({ nombre: this.download, mime: blob.type, content: blob.partes && blob.partes[0] });
  };
  try {
    await accion();
  } finally {
    window.Blob = B;
    Object.assign(u, { createObjectURL: crear, revokeObjectURL: revocar });
    A.prototype.click = clic;
  }
  return hechas;
}

// Sets a select, input or checkbox of the page.
function poner(window, id, valor) {
  const e = window.document.getElementById(id);
  if (!e) throw new Error('no existe ' + id);
  if (e.type === 'checkbox') e.checked = !!valor;
  else e.value = valor;
}

module.exports = { cargarVentas, ventasPorArchivo, capturar, descargas, poner };
