// The period archive and book printing on the real engine: one "guardar" of a month of
// 2,000 documents with their JSON and PDF in one request (wall time, the engine's peak memory),
// then "/api/libro-pdf" once with the browser started cold and three books in a row.
//
//   VELARIX_BIN=build/velarix node bench/archivo.js [documentos] [kib_por_pdf]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const crypto = require('node:crypto');
const { iniciarMotor, pedir } = require('../tests/api/motor');

const N = Number(process.argv[2] || 2000);
const KIB_PDF = Number(process.argv[3] || 70);

function memoria(pid) {
  const s = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const kb = (k) => Number((s.match(new RegExp(k + ':\\s+(\\d+)')) || [0, 0])[1]);
  return { rss: kb('VmRSS') / 1024, pico: kb('VmHWM') / 1024 };
}

function libro(titulo, filas) {
  let t = '';
  for (let i = 0; i < filas; i++) t += `<tr><td>${i + 1}</td><td>2025-03-${String(i % 28 + 1).padStart(2, '0')}</td><td>Proveedor ${i}</td><td>${(i * 13.37).toFixed(2)}</td></tr>`;
  return `<!DOCTYPE html><html><head><meta charset="utf-8"><title>${titulo}</title><style>td{border:1px solid #000;font:9px Arial}</style></head><body><h1>${titulo}</h1><table>${t}</table></body></html>`;
}

async function main() {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-bench-archivo-'));
  const motor = await iniciarMotor({ env: { LOCALAPPDATA: path.join(tmp, 'local'), TMPDIR: tmp } });
  try {
    const pdf = crypto.randomBytes(KIB_PDF * 1024);
    const archivos = [];
    for (let i = 0; i < N; i++) {
      const json = JSON.stringify({ identificacion: { codigoGeneracion: crypto.randomUUID(), numeroControl: 'DTE-03-' + i }, cuerpo: 'x'.repeat(3000) });
      archivos.push({ carpeta: 'Documentos Soporte/Compras', nombre: `DTE-${i}.json`, datos: Buffer.from(json).toString('base64') });
      archivos.push({ carpeta: 'Documentos Soporte/Compras', nombre: `DTE-${i}.pdf`, datos: 'data:application/pdf;base64,' + pdf.toString('base64') });
    }
    const cuerpo = JSON.stringify({ accion: 'guardar', contribuyente: 'ACME', anio: 2025, mes: 3, archivos });
    const antes = memoria(motor.proceso.pid);
    const t0 = process.hrtime.bigint();
    const r = await pedir(motor.puerto, 'POST', '/api/archivo', { cuerpo });
    const ms = Number(process.hrtime.bigint() - t0) / 1e6;
    const j = JSON.parse(r.cuerpo.toString('utf8'));
    const despues = memoria(motor.proceso.pid);
    console.log(`guardar: ${N} documentos, ${archivos.length} archivos pedidos, ${j.escritos ? j.escritos.length : 0} escritos, omitidos ${j.omitidos}, ${(cuerpo.length / 1e6).toFixed(1)} MB de cuerpo`);
    console.log(`  tiempo ${ms.toFixed(0)} ms; memoria del motor: ${antes.rss.toFixed(0)} MB antes, pico ${despues.pico.toFixed(0)} MB`);

    const imprimir = async (html) => {
      const t = process.hrtime.bigint();
      const p = await pedir(motor.puerto, 'POST', '/api/libro-pdf', { cuerpo: JSON.stringify({ html }) });
      const ok = JSON.parse(p.cuerpo.toString('utf8')).ok;
      return { ms: Number(process.hrtime.bigint() - t) / 1e6, ok };
    };
    const frio = await imprimir(libro('LIBRO DE COMPRAS', 300));
    console.log(`libro-pdf: un libro de 300 filas, navegador en frío: ${frio.ms.toFixed(0)} ms (ok ${frio.ok})`);
    const t3 = process.hrtime.bigint();
    const tres = [];
    for (const t of ['LIBRO DE COMPRAS', 'LIBRO DE VENTAS CONSUMIDOR FINAL', 'LIBRO DE VENTAS CONTRIBUYENTES']) tres.push(await imprimir(libro(t, 300)));
    console.log(`libro-pdf: los tres libros seguidos: ${(Number(process.hrtime.bigint() - t3) / 1e6).toFixed(0)} ms (${tres.map((x) => x.ms.toFixed(0)).join(' + ')} ms)`);
  } finally {
    await motor.parar();
    fs.rmSync(tmp, { recursive: true, force: true });
    fs.rmSync(motor.home, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
