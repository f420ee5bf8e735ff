// Restoring a backup on the real engine beside `unzip` of the same file (the floor), in
// interleaved rounds: a backup of an archive of 1,200 files (half small JSON, half 70 KiB PDFs
// that do not compress, about 43 MB), made by the engine's own "crear"; wall time of the
// "restaurar" request with its base64 body against `unzip -o -q` of the ZIP into an empty
// folder, and the peak memory of each (the engine's VmHWM, reset before each restore; unzip's
// maximum resident size from /usr/bin/time -v), and that peak over the body beside the idle
// engine's resident memory just before (the floor a restore starts from). Then a backup whose configuration holds
// 200,000 page keys and a few files: its restore beside unzip, and the longest wait of the
// saves of a small month sent one after another while the restore runs.
//
//   VELARIX_BIN=build/velarix node bench/respaldo.js [archivos] [rondas] [claves] [rondas_claves]
//
// With VELARIX_BIN_ANTES set to another engine binary, that one runs beside in the same rounds.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const crypto = require('node:crypto');
const { spawn } = require('node:child_process');
const JSZip = require('jszip');
const { iniciarMotor, pedir, crudo, leerRespuesta } = require('../tests/api/motor');

const N = Number(process.argv[2] || 1200);
const RONDAS = Number(process.argv[3] || 5);
const CLAVES = Number(process.argv[4] || 200000);
const RONDAS_CLAVES = Number(process.argv[5] || 2);

const ms = (t) => Number(process.hrtime.bigint() - t) / 1e6;
const orden = (v) => [...v].sort((a, b) => a - b);
const mediana = (v) => orden(v)[Math.floor(v.length / 2)];
const rango = (v, d = 0) => {
  const o = orden(v);
  return `${o[0].toFixed(d)} / ${mediana(v).toFixed(d)} / ${o[o.length - 1].toFixed(d)}`;
};

function memoria(pid) {
  const s = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const kb = (k) => Number((s.match(new RegExp(k + ':\\s+(\\d+)')) || [0, 0])[1]);
  return { rss: kb('VmRSS') / 1024, pico: kb('VmHWM') / 1024 };
}

// The floor: unzip of the same file into an empty folder; wall ms and peak MB.
function unzip(zip, destino) {
  fs.rmSync(destino, { recursive: true, force: true });
  const t = process.hrtime.bigint();
  return new Promise((listo, fallo) => {
    const p = spawn('/usr/bin/time', ['-v', 'unzip', '-o', '-q', zip, '-d', destino], { stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    p.stderr.on('data', (d) => { err += d; });
    p.on('exit', (code) => {
      const tiempo = ms(t);
      const m = err.match(/Maximum resident set size \(kbytes\): (\d+)/);
      if (code !== 0) fallo(new Error('unzip: ' + err));
      else listo({ ms: tiempo, pico: m ? Number(m[1]) / 1024 : NaN });
    });
  });
}

async function motorCon(bin, tmp, nombre) {
  const local = path.join(tmp, nombre);
  const motor = await iniciarMotor({ bin, env: { LOCALAPPDATA: local, APPDATA: '', TMPDIR: tmp } });
  return { nombre, motor, raiz: path.join(local, 'Velarix', 'Datos', 'Archivo') };
}

const post = async (m, ruta, cuerpo) => JSON.parse((await pedir(m.puerto, 'POST', ruta, { cuerpo })).cuerpo.toString('utf8'));

// One restore from an empty archive root: wall ms, the engine's peak and its rise over idle.
// The request is made into bytes before the clock starts: the client's own copying is not the
// engine's time.
async function restaurar(e, cuerpo) {
  fs.rmSync(e.raiz, { recursive: true, force: true });
  const pid = e.motor.proceso.pid;
  const datos = Buffer.from(cuerpo);
  const peticion = Buffer.concat([Buffer.from(`POST /api/respaldo HTTP/1.1\r\nHost: 127.0.0.1:${e.motor.puerto}\r\n` +
    `Content-Length: ${datos.length}\r\n\r\n`), datos]);
  fs.writeFileSync(`/proc/${pid}/clear_refs`, '5');
  const antes = memoria(pid);
  const t = process.hrtime.bigint();
  const r = JSON.parse(leerRespuesta(await crudo(e.motor.puerto, peticion)).cuerpo.toString('utf8'));
  const tiempo = ms(t);
  const m = memoria(pid);
  if (!r.ok) throw new Error(e.nombre + ': ' + JSON.stringify(r).slice(0, 300));
  return { ms: tiempo, pico: m.pico, reposo: antes.rss, subida: m.pico - antes.rss, archivos: r.archivos };
}

// The restore with saves of a small month sent one after another while it runs.
async function restaurarGuardando(e, cuerpo) {
  let fin = false;
  const esperas = [];
  const guardar = JSON.stringify({ accion: 'guardar', contribuyente: 'OTRO', anio: 2025, mes: 1,
    archivos: [{ nombre: 'libro.xlsx', datos: Buffer.from('L').toString('base64') }] });
  const guardando = (async () => {
    while (!fin) {
      const t = process.hrtime.bigint();
      await post(e.motor, '/api/archivo', guardar);
      esperas.push(ms(t));
      await new Promise((r) => setTimeout(r, 50));
    }
  })();
  const r = await restaurar(e, cuerpo);
  fin = true;
  await guardando;
  return { ...r, espera: Math.max(...esperas), guardados: esperas.length };
}

async function main() {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-bench-respaldo-'));
  const motores = [];
  try {
    motores.push(await motorCon(undefined, tmp, 'despues'));
    if (process.env.VELARIX_BIN_ANTES) motores.push(await motorCon(process.env.VELARIX_BIN_ANTES, tmp, 'antes'));
    // The archive, written straight into the first engine's archive root.
    const mes = path.join(motores[0].raiz, 'ACME', '2025', '03 Marzo');
    fs.mkdirSync(path.join(mes, 'Documentos Soporte', 'Compras'), { recursive: true });
    for (let i = 0; i < N; i++) {
      const pdf = i % 2 === 1;
      const datos = pdf ? crypto.randomBytes(70 * 1024)
        : Buffer.from(JSON.stringify({ identificacion: { codigoGeneracion: crypto.randomUUID(), numeroControl: 'DTE-03-' + i }, cuerpo: 'x'.repeat(3000) }));
      fs.writeFileSync(path.join(mes, 'Documentos Soporte', 'Compras', `DTE-${i}.${pdf ? 'pdf' : 'json'}`), datos);
    }
    const hecho = await post(motores[0].motor, '/api/respaldo', JSON.stringify({ accion: 'crear', configuracion: { dte_perfiles: '[]' } }));
    const zip = path.join(tmp, 'Velarix_Respaldo.zip');
    fs.writeFileSync(zip, Buffer.from(hecho.zip, 'base64'));
    const cuerpo = JSON.stringify({ accion: 'restaurar', zip: 'data:application/zip;base64,' + hecho.zip });
    const mbZip = fs.statSync(zip).size / 1e6;
    const mbCuerpo = cuerpo.length / 1e6;
    console.log(`copia: ${hecho.archivos} archivos, ZIP ${mbZip.toFixed(1)} MB, cuerpo de la restauración ${mbCuerpo.toFixed(1)} MB`);

    const fila = () => ({ ms: [], pico: [], reposo: [], subida: [], razon: [] });
    const medidas = Object.fromEntries(motores.map((e) => [e.nombre, fila()]));
    const piso = fila();
    for (let r = 0; r < RONDAS; r++) {
      const u = await unzip(zip, path.join(tmp, 'unzip'));
      piso.ms.push(u.ms);
      piso.pico.push(u.pico);
      for (const e of motores) {
        const x = await restaurar(e, cuerpo);
        if (x.archivos !== hecho.archivos) throw new Error(`${e.nombre}: ${x.archivos} de ${hecho.archivos} archivos`);
        const f = medidas[e.nombre];
        f.ms.push(x.ms);
        f.pico.push(x.pico);
        f.subida.push(x.subida);
        f.reposo.push(x.reposo);
        f.razon.push(x.ms / u.ms);
      }
    }
    console.log(`unzip (piso): ms min/mediana/max ${rango(piso.ms)}; pico ${rango(piso.pico, 1)} MB`);
    for (const e of motores) {
      const f = medidas[e.nombre];
      console.log(`motor ${e.nombre}: ms ${rango(f.ms)}; × unzip de la misma ronda ${rango(f.razon, 2)}; ` +
        `pico ${rango(f.pico)} MB = ${rango(f.pico.map((p) => p / mbCuerpo), 2)} × el cuerpo con el motor en reposo contado ` +
        `(reposo ${rango(f.reposo, 1)} MB = ${rango(f.reposo.map((p) => p / mbCuerpo), 2)} × el cuerpo); ` +
        `sobre el reposo ${rango(f.subida)} MB = ${rango(f.subida.map((s) => s / mbCuerpo), 2)} × el cuerpo`);
    }

    // The configuration of 200,000 page keys: folios, as a page with many series stores them.
    const config = {};
    for (let i = 0; i < CLAVES; i++) config[`dte_folio_${i}_compras`] = String(i);
    const z = new JSZip();
    z.file('VELARIX.txt', 'VELARIX_RESPALDO_V1\r\n');
    z.file('configuracion.json', JSON.stringify(config, null, 1));
    for (let i = 0; i < 10; i++) z.file(`Archivo/ACME/2025/03 Marzo/Libros/libro-${i}.xlsx`, 'L'.repeat(1000));
    const zipClaves = await z.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' });
    const rutaClaves = path.join(tmp, 'claves.zip');
    fs.writeFileSync(rutaClaves, zipClaves);
    const cuerpoClaves = JSON.stringify({ accion: 'restaurar', zip: zipClaves.toString('base64') });
    console.log(`copia de ${CLAVES} claves: ZIP ${(zipClaves.length / 1e6).toFixed(1)} MB`);
    const pisoClaves = [];
    const claves = Object.fromEntries(motores.map((e) => [e.nombre, { ms: [], espera: [], razon: [] }]));
    for (let r = 0; r < RONDAS_CLAVES; r++) {
      const u = await unzip(rutaClaves, path.join(tmp, 'unzip'));
      pisoClaves.push(u.ms);
      for (const e of motores) {
        const x = await restaurarGuardando(e, cuerpoClaves);
        claves[e.nombre].ms.push(x.ms);
        claves[e.nombre].espera.push(x.espera);
        claves[e.nombre].razon.push(x.ms / u.ms);
      }
    }
    console.log(`unzip (piso): ms ${rango(pisoClaves)}`);
    for (const e of motores) {
      const f = claves[e.nombre];
      console.log(`motor ${e.nombre}: ms ${rango(f.ms)}; × unzip ${rango(f.razon, 1)}; guardar esperó a lo sumo ${rango(f.espera)} ms`);
    }
  } finally {
    for (const e of motores) await e.motor.parar();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
