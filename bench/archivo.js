// The period archive and book printing on the real engine: one "guardar" of a month of
// 2,000 documents with their JSON and PDF in one request (wall time, the engine's peak memory),
// then "/api/libro-pdf" with an archive's three books in a row from a cold engine, beside the
// same browser printing them directly with one cold start each (the floor); then, side by side
// and interleaved, the engine printing a 300-row book with its browser started cold and with it
// running, and the browser printing the same HTML file directly; and four books sent at once.
//
//   VELARIX_BIN=build/velarix node bench/archivo.js [documentos] [kib_por_pdf]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const crypto = require('node:crypto');
const { spawn } = require('node:child_process');
const { iniciarMotor, pedir } = require('../tests/api/motor');
const { acabarProcesosDe } = require('../tests/api/procesos');

const NAVEGADOR = process.env.CHROMIUM || ['/usr/bin/chromium', '/usr/bin/chromium-browser', '/usr/bin/google-chrome'].find((p) => fs.existsSync(p));

// The floor: the browser printing the HTML file itself, with the engine's switches; ms.
function impresionDirecta(html, dir) {
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  const archivo = path.join(dir, 'libro.html');
  fs.writeFileSync(archivo, html);
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--no-default-browser-check', '--disable-extensions',
    '--user-data-dir=' + path.join(dir, 'prof'), '--no-pdf-header-footer', '--print-to-pdf=' + path.join(dir, 'libro.pdf')];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  args.push('file://' + archivo);
  const t = process.hrtime.bigint();
  return new Promise((listo) => {
    const p = spawn(NAVEGADOR, args, { stdio: 'ignore' });
    p.on('exit', () => {
      const ms = Number(process.hrtime.bigint() - t) / 1e6;
      const ok = fs.existsSync(path.join(dir, 'libro.pdf'));
      fs.rmSync(dir, { recursive: true, force: true });
      listo({ ms, ok });
    });
  });
}

const mediana = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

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

    const imprimirEn = async (m, html) => {
      const t = process.hrtime.bigint();
      const p = await pedir(m.puerto, 'POST', '/api/libro-pdf', { cuerpo: JSON.stringify({ html }) });
      const ok = JSON.parse(p.cuerpo.toString('utf8')).ok;
      return { ms: Number(process.hrtime.bigint() - t) / 1e6, ok };
    };
    const imprimir = (html) => imprimirEn(motor, html);
    const TITULOS = ['LIBRO DE COMPRAS', 'LIBRO DE VENTAS CONSUMIDOR FINAL', 'LIBRO DE VENTAS CONTRIBUYENTES'];
    // An archive's three books from a cold engine, one after another, as the page sends them.
    const t3 = process.hrtime.bigint();
    const tres = [];
    for (const t of TITULOS) tres.push(await imprimir(libro(t, 300)));
    const tresMs = Number(process.hrtime.bigint() - t3) / 1e6;
    const arranques = (m) => (m.salida().match(/navegador de impresión iniciado/g) || []).length;
    console.log(`libro-pdf: los tres libros de un archivo, motor en frío: ${tresMs.toFixed(0)} ms (${tres.map((x) => x.ms.toFixed(0)).join(' + ')} ms; ${arranques(motor)} arranques del navegador anotados; ok ${tres.every((x) => x.ok)})`);

    if (NAVEGADOR) {
      // The floor of the three: the browser itself printing them, one cold start each.
      const t3d = process.hrtime.bigint();
      const tresDirectos = [];
      for (const t of TITULOS) tresDirectos.push(await impresionDirecta(libro(t, 300), path.join(tmp, 'directo')));
      const tresDirectoMs = Number(process.hrtime.bigint() - t3d) / 1e6;
      console.log(`  tres arranques en frío del navegador directo: ${tresDirectoMs.toFixed(0)} ms (${tresDirectos.map((x) => x.ms.toFixed(0)).join(' + ')} ms); motor / directo ${(tresMs / tresDirectoMs).toFixed(2)}×`);

      // One book with the engine's browser started cold each time (an engine whose browser
      // ends at once when idle) and with it running, each beside the direct print, interleaved.
      const frioMotor = await iniciarMotor({ env: { LOCALAPPDATA: path.join(tmp, 'local'), TMPDIR: tmp, VELARIX_REPOSO_IMPRESION: '0.2' } });
      try {
        const apagado = (m) => (m.salida().match(/navegador de impresión terminado/g) || []).length >= arranques(m);
        const frioMs = [], calienteMs = [], directoMs = [];
        for (let i = 0; i < 5; i++) {
          for (let e = 0; e < 100 && !apagado(frioMotor); e++) await new Promise((r) => setTimeout(r, 100));
          const f = await imprimirEn(frioMotor, libro('LIBRO DE COMPRAS', 300));
          const c = await imprimir(libro('LIBRO DE COMPRAS', 300));
          const d = await impresionDirecta(libro('LIBRO DE COMPRAS', 300), path.join(tmp, 'directo'));
          if (f.ok) frioMs.push(f.ms);
          if (c.ok) calienteMs.push(c.ms);
          if (d.ok) directoMs.push(d.ms);
        }
        const mf = mediana(frioMs), mc = mediana(calienteMs), md = mediana(directoMs);
        console.log(`libro-pdf frente al navegador directo (mediana de 5, alternados): motor en frío ${mf.toFixed(0)} ms (${(mf / md).toFixed(2)}×), con el navegador en marcha ${mc.toFixed(0)} ms (${(mc / md).toFixed(2)}×), directo ${md.toFixed(0)} ms; ${arranques(frioMotor)} arranques en frío`);
      } finally {
        await frioMotor.parar();
        fs.rmSync(frioMotor.home, { recursive: true, force: true });
      }
    }
    const t4 = process.hrtime.bigint();
    const cuatro = await Promise.all([1, 2, 3, 4].map(() => imprimir(libro('LIBRO DE COMPRAS', 300))));
    console.log(`libro-pdf: cuatro libros a la vez: ${(Number(process.hrtime.bigint() - t4) / 1e6).toFixed(0)} ms en total, ${cuatro.filter((x) => x.ok).length} de 4 impresos; pico del motor ${memoria(motor.proceso.pid).pico.toFixed(0)} MB`);
  } finally {
    await motor.parar();
    await acabarProcesosDe(tmp);
    fs.rmSync(tmp, { recursive: true, force: true });
    fs.rmSync(motor.home, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
