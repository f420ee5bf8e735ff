// The engine's print browser on the real engine and the machine's Chromium: books in a row
// printed by one browser start, each as the browser's own command-line print gives it; the
// browser ended after its idle time and with the engine; a browser killed between two prints
// replaced by a fresh one.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const crypto = require('node:crypto');
const { spawn, execFileSync } = require('node:child_process');
const { iniciarMotor, pedir } = require('./motor');
const { vivo, procesosDe, acabarProcesosDe } = require('./procesos');
const { hasta } = require('../espera');
const { sinSandboxDeImpresion } = require('./sandbox_impresion');

const CHROMIUM = process.env.VELARIX_CHROMIUM || '/usr/bin/chromium';

function libro(titulo, filas) {
  let t = '';
  for (let i = 0; i < filas; i++) t += `<tr><td>${i + 1}</td><td>Proveedor ${i}</td><td>${(i * 13.37).toFixed(2)}</td></tr>`;
  return `<!DOCTYPE html><html><head><meta charset="utf-8"><style>@page{size:A4 landscape;margin:8mm}` +
    '@page{@top-right{content:counter(page);font:bold 12px Arial}}' +
    `body{background:#fff}td{border:1px solid #000;font:9px Arial}h1{background:#ddd}</style></head>` +
    `<body><h1>${titulo}</h1><table>${t}</table></body></html>`;
}

async function imprimir(motor, html) {
  const r = await pedir(motor.puerto, 'POST', '/api/libro-pdf', { cuerpo: JSON.stringify({ html, nombre: 'x.pdf' }) });
  assert.strictEqual(r.status, 200, r.linea + ' ' + r.cuerpo.toString('utf8') + '\n' + motor.salida());
  const j = JSON.parse(r.cuerpo.toString('utf8'));
  assert.strictEqual(j.ok, true, JSON.stringify(j));
  const bytes = Buffer.from(j.pdf, 'base64');
  assert.strictEqual(bytes.subarray(0, 5).toString(), '%PDF-');
  return bytes;
}

// Pages, page size and text of a PDF, through poppler.
function leer(bytes, dir, nombre) {
  const archivo = path.join(dir, nombre);
  fs.writeFileSync(archivo, bytes);
  const info = execFileSync('pdfinfo', [archivo]).toString('utf8');
  return {
    paginas: Number(info.match(/^Pages:\s+(\d+)/m)[1]),
    tamano: info.match(/^Page size:\s+(.*)$/m)[1].trim(),
    texto: execFileSync('pdftotext', ['-layout', archivo, '-']).toString('utf8'),
    // The first page drawn small: the shaded heading shows whether backgrounds were printed.
    primera: crypto.createHash('sha256').update(execFileSync('pdftoppm', ['-r', '24', '-gray', '-f', '1', '-l', '1', archivo])).digest('hex'),
  };
}

const arranques = (motor) => [...motor.salida().matchAll(/navegador de impresión iniciado \(pid (\d+)\)/g)].map((m) => Number(m[1]));
const terminados = (motor) => [...motor.salida().matchAll(/navegador de impresión terminado \(pid (\d+)\)/g)].map((m) => Number(m[1]));

const carpetas = (tmp) => fs.readdirSync(tmp).filter((n) => n.startsWith('velarix_pdf_') || n.startsWith('velarix_navegador_pdf_'));

// The same browser printing the same document itself from the command line, as the engine
// printed books before; killed by its pid if it outlasts the limit.
async function impresionDirecta(html, dir) {
  fs.mkdirSync(dir, { mode: 0o700 });
  const archivo = path.join(dir, 'libro.html');
  // The engine puts its policy ahead of the document; the direct print gets the same bytes.
  fs.writeFileSync(archivo, '<!DOCTYPE html><meta charset="utf-8"><meta http-equiv="Content-Security-Policy" ' +
    'content="default-src \'none\'; style-src \'unsafe-inline\'; img-src data:; font-src data:">' + html);
  const pdf = path.join(dir, 'libro.pdf');
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--no-default-browser-check', '--disable-extensions',
    '--user-data-dir=' + path.join(dir, 'prof'), '--no-pdf-header-footer', '--print-to-pdf=' + pdf];
  if (process.getuid() === 0) args.push('--no-sandbox');
  args.push('file://' + archivo);
  const p = spawn(CHROMIUM, args, { stdio: 'ignore', detached: true });
  const fin = new Promise((r) => p.once('exit', r));
  const limite = setTimeout(() => { try { process.kill(-p.pid, 'SIGKILL'); } catch { /* gone */ } }, 90000);
  await fin;
  clearTimeout(limite);
  try { process.kill(-p.pid, 'SIGKILL'); } catch { /* its group is gone */ }
  return fs.readFileSync(pdf);
}

async function conMotor(env, cuerpo) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-navimp-'));
  const motor = await iniciarMotor({ env: { TMPDIR: tmp, ...env } });
  try {
    await cuerpo(motor, tmp);
  } finally {
    await motor.parar();
    await acabarProcesosDe(tmp);
    fs.rmSync(tmp, { recursive: true, force: true });
    fs.rmSync(motor.home, { recursive: true, force: true });
  }
}

test('impresión: tres libros seguidos con un arranque, cada uno como la impresión directa', { skip: sinSandboxDeImpresion(), timeout: 300000 }, async () => {
  await conMotor({}, async (motor, tmp) => {
    const libros = [libro('LIBRO DE COMPRAS', 120), libro('LIBRO VENTAS CONSUMIDOR FINAL', 30), libro('LIBRO VENTAS CONTRIBUYENTES', 5)];
    const impresos = [];
    for (const html of libros) impresos.push(await imprimir(motor, html));
    assert.strictEqual(arranques(motor).length, 1, motor.salida());
    // Between prints only the browser's own folder is left; each print's folder is gone.
    assert.deepStrictEqual(carpetas(tmp).map((n) => n.replace(/\d+_.*/, '')), ['velarix_navegador_pdf_']);
    for (let i = 0; i < libros.length; i++) {
      const motorPdf = leer(impresos[i], tmp, `motor${i}.pdf`);
      const directo = leer(await impresionDirecta(libros[i], path.join(tmp, `directo${i}`)), tmp, `directo${i}.pdf`);
      assert.deepStrictEqual(motorPdf, directo, `libro ${i + 1}`);
    }
  });
});

test('impresión: el navegador se acaba tras su reposo y vuelve a arrancar con el siguiente libro', { skip: sinSandboxDeImpresion(), timeout: 180000 }, async () => {
  await conMotor({ VELARIX_REPOSO_IMPRESION: '1' }, async (motor, tmp) => {
    await imprimir(motor, libro('LIBRO DE COMPRAS', 3));
    const [pid] = arranques(motor);
    assert.ok(pid > 0, motor.salida());
    await hasta(() => terminados(motor).includes(pid), () => 'el fin del navegador ' + pid + ': ' + motor.salida(), 60000, 50);
    await hasta(() => procesosDe(tmp).length === 0, () => 'el fin de los procesos del navegador; quedan: ' + procesosDe(tmp).join(' '), 15000, 50);
    assert.strictEqual(vivo(pid), false);
    assert.deepStrictEqual(carpetas(tmp), []);
    await imprimir(motor, libro('LIBRO DE COMPRAS', 3));
    assert.strictEqual(arranques(motor).length, 2, motor.salida());
  });
});

test('impresión: un navegador muerto entre dos libros se reemplaza y el segundo se imprime', { skip: sinSandboxDeImpresion(), timeout: 180000 }, async () => {
  await conMotor({}, async (motor, tmp) => {
    await imprimir(motor, libro('LIBRO DE COMPRAS', 3));
    const [pid] = arranques(motor);
    process.kill(pid, 'SIGKILL');
    await hasta(() => !vivo(pid), 'el fin del navegador ' + pid, 15000, 50);
    const texto = leer(await imprimir(motor, libro('SEGUNDO LIBRO', 3)), tmp, 'segundo.pdf').texto;
    assert.match(texto, /SEGUNDO LIBRO/);
    assert.strictEqual(arranques(motor).length, 2, motor.salida());
  });
});

test('impresión: el navegador en reposo no sobrevive a la salida del motor', { skip: sinSandboxDeImpresion(), timeout: 120000 }, async () => {
  await conMotor({}, async (motor, tmp) => {
    await imprimir(motor, libro('LIBRO DE COMPRAS', 3));
    const [pid] = arranques(motor);
    assert.ok(vivo(pid));
    await pedir(motor.puerto, 'POST', '/api/quit', { cuerpo: '' });
    await motor.termino;
    await hasta(() => procesosDe(tmp).length === 0, () => 'el fin de los procesos del navegador; quedan: ' + procesosDe(tmp).join(' '), 15000, 50);
    assert.strictEqual(vivo(pid), false);
    // The browser's folder the engine left behind goes at the next start.
    const otro = await iniciarMotor({ env: { TMPDIR: tmp }, home: motor.home });
    await otro.parar();
    assert.deepStrictEqual(carpetas(tmp), []);
  });
});
