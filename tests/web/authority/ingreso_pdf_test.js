// The PDF and image intake of a purchases file load: the keys the engine reads, improved by the
// browser's QR reading, and the guard that keeps documents already held from the tax
// authority's look-up; then the results, of which sales and repeats never enter the register.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarCompras, ponerLista, ponerPerfil } = require('../books/compras_entorno');
const { dte } = require('../books/compras_dte');
const { importar } = require('../pagina');

const C = (n) => `${String(n).repeat(8)}-1111-2222-3333-444444444444`;
const CONTROL_JSON = 'DTE-03-M001P001-000000000000002';

// Key-only items by file name, as the engine reads them from the PDF text.
const LLAVES = {
  'ya_cargado.pdf': { codigoGen: C(1), numControl: '', fechas: ['2025-03-01'], via: 'texto' },
  'por_control.pdf': { codigoGen: '', numControl: CONTROL_JSON.toLowerCase(), fechas: [], via: '' },
  'nuevo.pdf': { codigoGen: C(5), numControl: '', fechas: ['2025-03-05', '2025-03-06'], via: 'texto' },
  'nuevo (copia).pdf': { codigoGen: C(5).toLowerCase(), numControl: '', fechas: ['2025-03-05'], via: 'texto' },
  'consumidor.pdf': { codigoGen: C(6), numControl: '', fechas: ['2025-03-06'], via: 'texto' },
  'exportacion.pdf': { codigoGen: C(7), numControl: '', fechas: ['2025-03-07'], via: 'texto' },
  // The text reading found one code, the QR code of the page says another.
  'con_qr.pdf': { codigoGen: C(8), numControl: '', fechas: ['2025-03-08', '2025-03-20'], via: 'texto', pngPagina: 'data:image/png;base64,QUJD' },
  'ilegible.pdf': { codigoGen: '', numControl: '', fechas: [], via: '' },
};
const TIPOS = { [C(5)]: '03', [C(6)]: '01', [C(7)]: '11', [C(9)]: '03' };

function doc(codigo) {
  return { numDTE: codigo, codigoGen: codigo, numControl: 'DTE-' + TIPOS[codigo] + '-X-' + codigo.slice(0, 4), tipoDte: TIPOS[codigo],
    fecha: '2025-03-10', proveedor: 'PROVEEDOR ' + codigo.slice(0, 1), nitProv: '06140101011011', comprasIntGravadas: 10, creditoFiscal: 1.3, totalCompras: 11.3 };
}

// The browser's QR reading: a barcode detector that sees `texto` in every drawing, over images
// that always load and a canvas that draws nothing; the images loaded are kept in `cargadas`.
function lectorQR(w, texto, cargadas) {
  w.HTMLCanvasElement.prototype.getContext = () => ({ fillRect() {}, drawImage() {} });
  w.Image = class {
    set src(v) {
      cargadas.push(v);
      this.naturalWidth = 1224;
      this.naturalHeight = 1584;
      setTimeout(() => this.onload(), 0);
    }
  };
  w.BarcodeDetector = class { async detect() { return [{ rawValue: texto }]; } };
}

async function pagina() {
  const pedidos = [];
  const pag = await cargarCompras({
    fetch: async (url, op) => {
      const cuerpo = op && op.body ? JSON.parse(op.body) : null;
      pedidos.push({ url, cuerpo });
      let j = { resultados: [] };
      if (url === '/api/completar-mh' && cuerpo.soloLlave) {
        j = { llaves: cuerpo.archivos.map((a) => ({ nombre: a.nombre, ...JSON.parse(JSON.stringify(LLAVES[a.nombre])) })) };
      } else if (url === '/api/completar-mh') {
        j = { resultados: cuerpo.archivos.map((a) => {
          const k = a.llave && a.llave.codigoGen;
          return TIPOS[k] ? { ok: true, archivo: a.nombre, doc: doc(k) } : { ok: false, motivo: 'sin_codigo', archivo: a.nombre, mensaje: 'No se encontró el código.' };
        }), capacidades: { pdf_texto: true }, aviso: '' };
      }
      return { ok: true, status: 200, json: async () => j };
    },
  });
  pag.pedidos = pedidos;
  return pag;
}

test('PDF: ya cargados por código o por número de control, segunda copia, ventas 01 y 11, y el QR gana al texto', async () => {
  const { window: w, document: d, pedidos } = await pagina();
  const paginasLeidas = [];
  lectorQR(w, 'https://admin.factura.gob.sv/consultaPublica?ambiente=00&codGen=' + C(9).toLowerCase() + '&fechaEmi=2025-03-20', paginasLeidas);
  ponerLista(w, 'docs', [{ numDTE: C(1), codigoGen: C(1).toLowerCase(), tipoDte: '03', fecha: '2025-03-01', proveedor: 'YA ESTABA' }]);
  const nombres = ['otro_nombre.json', ...Object.keys(LLAVES)];
  const entrada = {
    value: 'x',
    files: nombres.map((n) => new w.File([n.endsWith('.json') ? JSON.stringify(dte({ codigo: C(2), n: 2, gravada: 10, iva: 1.3 })) : '%PDF-1.4 ' + n], n)),
  };
  await w.handleFilesCompras(entrada);

  // One key-only request with every PDF, then look-ups only for what is not held yet.
  const llaves = pedidos.filter((p) => p.url === '/api/completar-mh' && p.cuerpo.soloLlave);
  assert.deepEqual(llaves.map((p) => p.cuerpo.archivos.map((a) => a.nombre)), [Object.keys(LLAVES)]);
  const consultados = pedidos.filter((p) => p.url === '/api/completar-mh' && !p.cuerpo.soloLlave).flatMap((p) => p.cuerpo.archivos);
  assert.deepEqual(consultados.map((a) => a.nombre), ['nuevo.pdf', 'consumidor.pdf', 'exportacion.pdf', 'con_qr.pdf', 'ilegible.pdf']);
  const qr = consultados.find((a) => a.nombre === 'con_qr.pdf').llave;
  assert.deepEqual({ ...qr }, { codigoGen: C(9), fecha: '2025-03-20', ambiente: '00', via: 'QR', fechasAlt: ['2025-03-08'] });
  assert.deepEqual(paginasLeidas, ['data:image/png;base64,QUJD']);
  assert.equal(w._qrLeidos, 1);
  const nuevo = consultados.find((a) => a.nombre === 'nuevo.pdf').llave;
  assert.deepEqual({ ...nuevo }, { codigoGen: C(5), fecha: '2025-03-05', ambiente: '01', via: 'texto', fechasAlt: ['2025-03-06'] });
  assert.equal(consultados.find((a) => a.nombre === 'ilegible.pdf').llave, null);

  // The register: what was held, the JSON of the load, and the two purchases obtained; no sale.
  assert.deepEqual(Array.from(w.docs).map((x) => x.codigoGen.toUpperCase()), [C(1), C(2), C(5), C(9)]);

  const estados = Object.fromEntries(w._mhDiag.detalle.map((e) => [e.archivo, e.estado]));
  assert.deepEqual(estados, {
    'ya_cargado.pdf': 'omitido: ya cargado', 'por_control.pdf': 'omitido: ya cargado', 'nuevo.pdf': 'se consulta',
    'nuevo (copia).pdf': 'omitido: ya cargado', 'consumidor.pdf': 'se consulta', 'exportacion.pdf': 'se consulta',
    'con_qr.pdf': 'se consulta', 'ilegible.pdf': 'sin código legible',
  });
  const msg = d.getElementById('comprasUploadMsg').textContent;
  for (const parte of ['✓ 3 docs cargados', '2 obtenidos de Hacienda', '3 PDF omitidos: ya venían en su JSON', '2 eran ventas (no van a Compras)', '1 no se pudo'])
    assert.ok(msg.includes(parte), parte + ' en ' + msg);
  // Each file is counted once: the sales and the PDFs left out before the look-up are not repeats.
  assert.ok(!/ya estaba(n)? cargado/.test(msg), msg);
});

// Each file of a load is counted once, under what happened to it.
test('PDF: cada archivo se cuenta una vez en el mensaje', async () => {
  const json = JSON.stringify(dte({ codigo: C(2), n: 2, gravada: 10, iva: 1.3 }));
  const casos = [
    { archivos: [['consumidor.pdf', '%PDF']], dice: ['✓ 0 docs cargados', '1 era venta (no va a Compras)'] },
    { archivos: [['otro.json', json], ['otro.pdf', '%PDF'], ['consumidor.pdf', '%PDF']],
      dice: ['✓ 1 doc cargado', '1 PDF omitido: ya venía en su JSON', '1 era venta (no va a Compras)'] },
    { archivos: [['otro.json', json], ['otro.pdf', '%PDF'], ['ya_cargado.pdf', '%PDF']],
      dice: ['✓ 1 doc cargado desde JSON', '2 PDF omitidos: son los mismos documentos'] },
  ];
  for (const c of casos) {
    const { window: w, document: d } = await pagina();
    ponerLista(w, 'docs', [{ numDTE: C(1), codigoGen: C(1), tipoDte: '03', fecha: '2025-03-01', proveedor: 'YA ESTABA' }]);
    await w.handleFilesCompras({ value: 'x', files: c.archivos.map(([n, t]) => new w.File([t], n)) });
    const msg = d.getElementById('comprasUploadMsg').textContent;
    const nombres = c.archivos.map((a) => a[0]).join(', ');
    for (const parte of c.dice) assert.ok(msg.includes(parte), nombres + ': ' + parte + ' en ' + msg);
    assert.ok(!/ya estaba(n)? cargado|ya venian con su JSON/.test(msg), nombres + ': ' + msg);
  }
});

test('PDF: una exportación 11 entra en Compras cuando el contribuyente las recibe', async () => {
  const { window: w, pedidos } = await pagina();
  // No barcode detector in this browser; a taxpayer that receives exports.
  ponerPerfil(w, 'zf', { nombre: 'ZF', recibeExport: true });
  ponerLista(w, 'docs', []);
  await w.handleFilesCompras({ value: 'x', files: [new w.File(['%PDF-1.4'], 'exportacion.pdf'), new w.File(['%PDF-1.4'], 'consumidor.pdf')] });
  assert.deepEqual(Array.from(w.docs).map((x) => x.tipoDte), ['11']);
  assert.equal(pedidos.filter((p) => p.url === '/api/completar-mh' && !p.cuerpo.soloLlave).length, 1);
});

test('los QR que leyó el motor, que vienen sin su página, cuentan junto a los que lee el navegador', async () => {
  const { window: w } = await pagina();
  const paginasLeidas = [];
  lectorQR(w, 'https://admin.factura.gob.sv/consultaPublica?ambiente=00&codGen=' + C(9) + '&fechaEmi=2025-03-20', paginasLeidas);
  const lista = [
    { nombre: 'escaneo.pdf', codigoGen: C(8), numControl: '', fechas: ['2025-03-08'], via: 'QR' },
    { nombre: 'sin_codigo.pdf', codigoGen: '', numControl: '', fechas: [], via: '', pngPagina: 'data:image/png;base64,QUJD' },
  ];
  await importar(w, 'authority/ingreso_pdf.js')._qrDeLasPaginas(lista, null);
  assert.deepEqual(paginasLeidas, ['data:image/png;base64,QUJD']);
  assert.deepEqual(lista.map((it) => [it.codigoGen, it.via]), [[C(8), 'QR'], [C(9), 'QR']]);
  assert.equal(w._qrLeidos, 2);
});
