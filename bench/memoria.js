// Memory the engine holds for large requests and gives back after them: one body just under
// 1 GiB to POST /api/rescatar-json, then waves of 200 parallel 5 MB bodies. Prints resident
// memory (VmRSS) and its peak (VmHWM) from /proc.
//   VELARIX_BIN=build/velarix node bench/memoria.js [olas]
'use strict';
const fs = require('node:fs');
const net = require('node:net');
const { iniciarMotor } = require('../tests/api/motor');

const OLAS = Number(process.argv[2] || 5);
const MB = 1024 * 1024;

function memoria(pid) {
  const s = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const kb = (k) => Number(s.match(new RegExp('^' + k + ':\\s+(\\d+)', 'm'))[1]);
  return { rss: kb('VmRSS') / 1024, pico: kb('VmHWM') / 1024 };
}

// Starts the peak (VmHWM) afresh, so each step reports its own.
function nuevoPico(pid) {
  fs.writeFileSync(`/proc/${pid}/clear_refs`, '5');
}

const espera = (ms) => new Promise((r) => setTimeout(r, ms));

// One rescue request whose single text is relleno bytes long, written in 1 MiB pieces.
function rescatar(puerto, relleno) {
  return new Promise((listo, fallo) => {
    const inicio = '{"archivos": [{"nombre": "grande.json", "texto": "';
    const fin = '"}]}';
    const largo = inicio.length + relleno + fin.length;
    const s = net.connect(puerto, '127.0.0.1');
    let respuesta = 0;
    s.on('data', (d) => { respuesta += d.length; });
    s.on('close', () => listo(respuesta));
    s.on('error', fallo);
    s.write(`POST /api/rescatar-json HTTP/1.1\r\nHost: 127.0.0.1:${puerto}\r\nContent-Length: ${largo}\r\n\r\n${inicio}`);
    const trozo = Buffer.alloc(MB, 'A');
    let quedan = relleno;
    const escribir = () => {
      while (quedan > 0) {
        const n = Math.min(quedan, trozo.length);
        quedan -= n;
        if (!s.write(n === trozo.length ? trozo : trozo.subarray(0, n))) return s.once('drain', escribir);
      }
      s.write(fin);
    };
    escribir();
  });
}

async function reposo(pid) {
  await espera(3000);
  return memoria(pid).rss.toFixed(1);
}

(async () => {
  const motor = await iniciarMotor();
  const pid = motor.proceso.pid;
  try {
    await espera(500);
    console.log(`en reposo al arrancar: ${memoria(pid).rss.toFixed(1)} MB`);

    nuevoPico(pid);
    let t = Date.now();
    const bytes = await rescatar(motor.puerto, 1024 * MB - 100);
    const m = memoria(pid);
    console.log(`un cuerpo de 1 GiB menos 50 bytes: ${(Date.now() - t) / 1000} s, respuesta ${bytes} bytes, ` +
      `pico ${m.pico.toFixed(1)} MB, en reposo después ${await reposo(pid)} MB`);

    for (let ola = 1; ola <= OLAS; ola++) {
      nuevoPico(pid);
      t = Date.now();
      const r = await Promise.all(Array.from({ length: 200 }, () => rescatar(motor.puerto, 5 * 1000 * 1000)));
      const fallidas = r.filter((n) => n === 0).length;
      console.log(`ola ${ola}: 200 cuerpos de 5 MB en ${(Date.now() - t) / 1000} s (${fallidas} sin respuesta), ` +
        `pico ${memoria(pid).pico.toFixed(1)} MB, en reposo después ${await reposo(pid)} MB`);
    }
  } finally {
    await motor.parar();
  }
})();
