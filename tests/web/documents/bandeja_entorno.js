// The page in jsdom with a stand-in engine for the inbox tests: its document list, the file
// routes by position, and what the page saved (blobs, links clicked, notices).
'use strict';
const { cargarPagina, importar } = require('../pagina');

const G = 'AAAAAAAA-1111-2222-3333-444444444444';

// An inbox record as the engine's list hands it out.
const reg = (extra) => ({
  numDTE: G, codigoGen: G, numControl: 'DTE-03-00000000-000000000000001', tipoDte: '03', fecha: '2024-05-10',
  proveedor: 'PROVEEDOR DE PRUEBA S.A. DE C.V.', receptor: 'MI EMPRESA, S.A.', nitProv: '0614-010101-101-1', nrcProv: '123-4',
  comprasIntGravadas: 100, comprasIntExentas: 0, creditoFiscal: 13, totalCompras: 113, retencion: 0,
  tieneJSON: true, tienePDF: false, selloRecep: '2024ABCDEF0123456789', jsonFile: 'a.json', ...extra,
});

const pdfData = (t) => 'data:application/pdf;base64,' + Buffer.from('%PDF-1.4 ' + t + ' '.repeat(60)).toString('base64');

// A fetch answer of the stand-in engine: the status and the body, as text, JSON or a blob
// of the page's own Blob.
function respuesta(status, cuerpo, Blob) {
  const texto = typeof cuerpo === 'string' ? cuerpo : JSON.stringify(cuerpo);
  return {
    status, ok: status === 200,
    json: async () => JSON.parse(texto),
    text: async () => texto,
    blob: async () => new Blob([texto]),
    arrayBuffer: async () => new TextEncoder().encode(texto).buffer,
  };
}

// e.motor: the engine's list; e.respuestas: url -> [status, body]; e.pedidos: urls asked;
// e.blobs: blobs handed to the browser; e.enlaces: links clicked {href, download};
// e.avisos: alert texts; e.manejadores: the handlers the page's scripts bound [element, event, function].
async function abrirBandeja() {
  const e = { motor: [], respuestas: {}, pedidos: [], blobs: [], enlaces: [], avisos: [], manejadores: [] };
  const responder = (status, cuerpo) => respuesta(status, cuerpo, e.w.Blob);
  async function fetchFalso(url, op) {
    e.pedidos.push((op && op.method ? op.method + ' ' : '') + url);
    if (url.startsWith('/api/docs')) return responder(200, { docs: e.motor, total: e.motor.length });
    if (e.respuestas[url]) return responder(...e.respuestas[url]);
    return responder(404, { error: 'no' });
  }
  const { window: w, document: d } = await cargarPagina({ fetch: fetchFalso, antes(win) {
    e.w = win;
    // JSZip schedules its work with setImmediate where a page has no MessageChannel (jsdom).
    win.setImmediate = setImmediate;
    const enlazar = win.EventTarget.prototype.addEventListener;
    win.EventTarget.prototype.addEventListener = function (tipo, fn, ...resto) {
      e.manejadores.push([this, tipo, fn]);
      return enlazar.call(this, tipo, fn, ...resto);
    };
    win.URL.createObjectURL = (b) => { e.blobs.push(b); return 'blob:prueba/' + e.blobs.length; };
    win.URL.revokeObjectURL = () => {};
    win.HTMLAnchorElement.prototype.click = function () {
      e.enlaces.push({ href: this.getAttribute('href'), download: this.download, enDocumento: this.isConnected });
    };
  } });
  w.alert = (m) => e.avisos.push(String(m));
  w.confirm = () => true;
  // The page's start-up look at the engine's download is not what these tests watch.
  await w._retomada;
  e.pedidos.length = 0;
  e.w = w;
  e.d = d;
  e.poner = (lista) => { importar(w, 'shell/estado.js').llenarBandeja(lista); w.renderDocs(); };
  e.bytes = (blob) => new Promise((r) => { const f = new w.FileReader(); f.onload = () => r(Buffer.from(f.result)); f.readAsArrayBuffer(blob); });
  e.texto = (blob) => new Promise((r) => { const f = new w.FileReader(); f.onload = () => r(f.result); f.readAsText(blob); });
  // The last ZIP saved: entry path -> text.
  e.zip = async () => {
    const z = await w.JSZip.loadAsync(e.blobs[e.blobs.length - 1]);
    const out = {};
    for (const n of Object.keys(z.files)) if (!z.files[n].dir) out[n] = await z.files[n].async('string');
    return out;
  };
  e.zipCrudo = () => w.JSZip.loadAsync(e.blobs[e.blobs.length - 1]);
  return e;
}

module.exports = { abrirBandeja, respuesta, reg, pdfData, G };
