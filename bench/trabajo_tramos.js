// Peak memory (VmHWM over the idle engine) and time of the engine for the unarchived work kept
// in pieces, beside the copy written whole in the same run: one piece of about 1 MiB ("tramo")
// against a "guardar" of the same records, and "leer" of a month of real-size sales in pieces
// (about 70 MB, over what one request may carry) against "leer" of a month written whole
// just under that bound. Prints each figure and its ratio to the body or reply it handles.
//   VELARIX_BIN=build/velarix node bench/trabajo_tramos.js [MB of the month in pieces]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { iniciarMotor } = require('../tests/api/motor');

const MB = 1024 * 1024;
const MES = Number(process.argv[2] || 70) * MB;
const ENTERO = 60 * MB;

function memoria(pid) {
  const s = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const kb = (k) => Number(s.match(new RegExp('^' + k + ':\\s+(\\d+)', 'm'))[1]);
  return { rss: kb('VmRSS') / 1024, pico: kb('VmHWM') / 1024 };
}

const relleno = 'x'.repeat(3400);
const venta = (i) => ({ codigoGen: 'V-' + i, fecha: '2025-04-11', tipoDte: '01', numeroControl: 'DTE-01-00000000-' + i,
  ventaGravada: 10 + (i % 97) / 100, jsonData: relleno });
const LARGO = JSON.stringify(venta(100000)).length + 2;
const POR_TRAMO = Math.floor(MB / LARGO);
const clave = (mes) => ({ nit: '0614-010190-101-3', anio: '2025', mes, contribuyente: 'ACME', ventana: 'bench' });

(async () => {
  const datos = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-bench-tramos-'));
  const arrancar = () => iniciarMotor({ env: { LOCALAPPDATA: datos, APPDATA: '' } });
  let motor = await arrancar();
  const enviar = (m, cuerpo) => fetch(m.url + '/api/trabajo', { method: 'POST', body: cuerpo }).then((r) => r.text());
  // One request measured alone, on an engine started for it on the same data folder: what an
  // earlier request left in the allocator neither hides nor adds to its peak.
  async function medir(nombre, cuerpo, ref) {
    const m = await arrancar();
    try {
      await new Promise((r) => setTimeout(r, 500));
      const reposo = memoria(m.proceso.pid).rss;
      const t0 = process.hrtime.bigint();
      const texto = await enviar(m, cuerpo);
      const ms = Number(process.hrtime.bigint() - t0) / 1e6;
      const pico = memoria(m.proceso.pid).pico - reposo;
      const mb = (ref === 'respuesta' ? texto.length : cuerpo.length) / MB;
      return { nombre, ref, mb, pico, ms, ok: JSON.parse(texto).ok, reposo };
    } finally {
      await m.parar();
    }
  }
  try {
    const filas = [];
    const unTramo = Array.from({ length: POR_TRAMO }, (_, i) => venta(i));
    filas.push(await medir('guardar de ~1 MiB (entero)', JSON.stringify({ accion: 'guardar', ...clave('03'), trabajo: { docs: [], ventas: unTramo } }), 'cuerpo'));
    filas.push(await medir('tramo de ~1 MiB', JSON.stringify({ accion: 'tramo', ...clave('03'), serie: 'b', tramo: 0, docs: [], ventas: unTramo }), 'cuerpo'));

    // The whole month just under one request's bound, written whole as the page before pieces did.
    const enteras = Array.from({ length: Math.floor(ENTERO / LARGO) }, (_, i) => venta(i));
    const r1 = JSON.parse(await enviar(motor, JSON.stringify({ accion: 'guardar', ...clave('05'), trabajo: { docs: [], ventas: enteras } })));
    enteras.length = 0;

    // The bigger month in pieces of about 1 MiB.
    const total = Math.floor(MES / LARGO);
    const numeros = [];
    for (let t = 0; t * POR_TRAMO < total; t++) {
      const ventas = Array.from({ length: Math.min(POR_TRAMO, total - t * POR_TRAMO) }, (_, i) => venta(t * POR_TRAMO + i));
      const r = JSON.parse(await enviar(motor, JSON.stringify({ accion: 'tramo', ...clave('04'), serie: 'a', tramo: t, docs: [], ventas })));
      if (!r.ok) throw new Error('tramo ' + t + ': ' + r.mensaje);
      numeros.push(t);
    }
    const ind = JSON.parse(await enviar(motor, JSON.stringify({ accion: 'indice', ...clave('04'), serie: 'a', tramos: numeros })));
    await motor.parar();
    motor = null;
    filas.push(await medir('leer de un mes entero', JSON.stringify({ accion: 'leer', ...clave('05') }), 'respuesta'));
    filas[filas.length - 1].ok &&= r1.ok;
    filas.push(await medir(`leer de un mes en ${numeros.length} tramos`, JSON.stringify({ accion: 'leer', ...clave('04') }), 'respuesta'));
    filas[filas.length - 1].ok &&= ind.ok && ind.ventas === total;

    console.log(`motor en reposo: ${filas[0].reposo.toFixed(0)} MB; ${POR_TRAMO} ventas de ${LARGO} bytes por tramo; carga ${os.loadavg()[0].toFixed(0)}`);
    for (const f of filas) {
      console.log(`${f.nombre}: ${f.ref} ${f.mb.toFixed(1)} MB, pico ${f.pico.toFixed(0)} MB sobre el reposo ` +
        `(${(f.pico / f.mb).toFixed(2)}× el ${f.ref}), ${f.ms.toFixed(0)} ms (${(f.ms / f.mb).toFixed(0)} ms/MB), ok ${f.ok}`);
    }
    const [g, t, le, lt] = filas;
    console.log(`tramo / guardar del mismo cuerpo: pico ${(t.pico / g.pico).toFixed(2)}×, tiempo ${(t.ms / g.ms).toFixed(2)}×`);
    console.log(`leer en tramos / leer entero, por MB de respuesta: pico ${((lt.pico / lt.mb) / (le.pico / le.mb)).toFixed(2)}×, ` +
      `tiempo ${((lt.ms / lt.mb) / (le.ms / le.mb)).toFixed(2)}×`);
  } finally {
    if (motor) await motor.parar();
    fs.rmSync(datos, { recursive: true, force: true });
  }
})();
