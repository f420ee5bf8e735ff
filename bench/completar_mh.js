// Completion of PDF-only documents at the tax authority, against the local HTTPS stand-in of
// the look-up answering at once:
//   1. the engine: 50 PDFs in one batch request, the engine's own time per document (key
//      reading, look-up round trip on the loopback, assembly with the issuer readers) apart
//      from its fixed pause of 0.35 s after each file; and the key-only reading of the same 50;
//   2. the page, in headless Chromium: 50 answers merged into a register of 5,000 purchases
//      (duplicate checks, receiver rules, directory, report), with the engine's answers given
//      by a stand-in of fetch.
// Prints figures; it never fails on one.
//
//   VELARIX_BIN=build/velarix node bench/completar_mh.js [documentos] [rondas]
'use strict';
const { iniciarMotor, pedir } = require('../tests/api/motor');
const { iniciarPortal, respuestaDocumento } = require('../tests/authority/portal_consulta');
const { pdfDeTexto } = require('../tests/e2e/pdf_texto');
const { enPagina } = require('./pagina_comun');

const N = parseInt(process.argv[2] || '50', 10);
const RONDAS = parseInt(process.argv[3] || '3', 10);
const PAUSA = 0.35;

const codigo = (i) => 'B' + String(i).padStart(7, '0') + '-0000-4000-8000-000000000000';

function archivos() {
  const r = [];
  for (let i = 0; i < N; i++) {
    const pdf = pdfDeTexto([
      'COMPROBANTE DE CREDITO FISCAL', 'Codigo de Generacion: ' + codigo(i),
      'Numero de Control: DTE-03-M001P001-' + String(i).padStart(15, '0'), 'Fecha de emision: 2025-03-10',
      'EMISOR', 'Nombre o razon social: PROVEEDOR ' + (i % 7) + ', S.A. DE C.V.', 'NIT: 0614-010101-101-' + (i % 10),
      'RECEPTOR', 'Nombre: CONTRIBUYENTE RECEPTOR S.A. DE C.V.',
    ]);
    r.push({ nombre: 'doc' + i + '.pdf', datos: 'data:application/pdf;base64,' + pdf.toString('base64') });
  }
  return r;
}

async function motorPorDocumento() {
  const escenario = {};
  for (let i = 0; i < N; i++) escenario[codigo(i)] = [{ status: 200, json: respuestaDocumento(codigo(i), { fecha: '2025-03-10' }) }];
  const portal = await iniciarPortal({ escenario });
  const motor = await iniciarMotor({ env: { VELARIX_MH_HOST: portal.host, VELARIX_CA_FILE: portal.ca } });
  const items = archivos();
  const post = async (cuerpo) => {
    const a = process.hrtime.bigint();
    const r = await pedir(motor.puerto, 'POST', '/api/completar-mh', { cabeceras: { 'Content-Type': 'application/json' }, cuerpo: JSON.stringify(cuerpo) });
    const ms = Number(process.hrtime.bigint() - a) / 1e6;
    return { ms, json: JSON.parse(r.cuerpo.toString('utf8')) };
  };
  try {
    console.log(`motor: ${N} PDF sin JSON, un lote (el motor admite 80 por peticion)`);
    for (let k = 0; k < RONDAS; k++) {
      const lote = await post({ archivos: items });
      const ok = lote.json.resultados.filter((x) => x.ok).length;
      const propio = (lote.ms - N * PAUSA * 1000) / N;
      const llave = await post({ soloLlave: true, archivos: items });
      console.log(`  ronda ${k + 1}: lote ${lote.ms.toFixed(0)} ms (${ok} completos), propio ${propio.toFixed(1)} ms/doc sin las pausas; ` +
        `solo llave ${(llave.ms / N).toFixed(1)} ms/doc (con la imagen de pagina)`);
    }
  } finally {
    await motor.parar();
    await portal.parar();
  }
}

async function paginaFusion() {
  console.log(`pagina: ${N} respuestas fusionadas en un registro de 5.000 compras`);
  await enPagina('_continuarConMH', async (pagina) => {
    for (let k = 0; k < RONDAS; k++) {
      const t = await pagina.evaluate(async (n) => {
        window.alert = () => {};
        const compras = [];
        for (let i = 0; i < 5000; i++) {
          compras.push({ numDTE: 'X' + i, codigoGen: 'A' + String(i).padStart(7, '0') + '-0000-4000-8000-000000000000', numControl: 'DTE-03-M001P001-' + String(i).padStart(15, '0'),
            tipoDte: '03', fecha: '2025-03-10', proveedor: 'PROVEEDOR ' + (i % 400), nitProv: '0614' + String(100000 + (i % 400)) + '1011', receptor: 'CONTRIBUYENTE RECEPTOR', totalCompras: 113 });
        }
        ponerDocs(compras);
        const pend = [];
        for (let i = 0; i < n; i++) pend.push({ nombre: 'doc' + i + '.pdf', datos: '' });
        const real = window.fetch;
        window.fetch = async (url, op) => {
          const cuerpo = JSON.parse(op.body);
          return { ok: true, json: async () => ({ resultados: cuerpo.archivos.map((a) => {
            const i = parseInt(a.nombre.slice(3), 10);
            return { ok: true, archivo: a.nombre, estado: 'PROCESADO', anulado: false, doc: {
              numDTE: 'B' + i, codigoGen: 'B' + String(i).padStart(7, '0') + '-0000-4000-8000-000000000000', numControl: 'DTE-03-M001P002-' + String(i).padStart(15, '0'),
              tipoDte: '03', fecha: '2025-03-10', proveedor: 'PROVEEDOR PDF ' + (i % 7), provDesdePDF: true, origenMH: true, nitProv: '06140101011011',
              receptor: 'CONTRIBUYENTE RECEPTOR', docReceptorMH: '06149999999999', totalCompras: 113 } };
          }) }) };
        };
        const a = performance.now();
        await _continuarConMH(pend, document.getElementById('comprasUploadMsg'), 0, 0);
        const total = performance.now() - a;
        window.fetch = real;
        cerrarVal();
        return { total, agregados: docs.length - 5000 };
      }, N);
      console.log(`  ronda ${k + 1}: ${t.total.toFixed(0)} ms (${t.agregados} agregados, registro redibujado e informe abierto)`);
    }
  });
}

(async () => {
  await motorPorDocumento();
  await paginaFusion();
})().catch((e) => { console.error(e); process.exit(0); });
