// Peak memory of the engine for one save of unarchived work to POST /api/trabajo, by the shape
// of its body: ordinary purchase records against the same size of empty lists (the shape that
// costs a parsed value most per byte). Prints the body, the idle engine, each peak (VmHWM) and
// the ratios: peak over body, and empty lists over ordinary records.
//   VELARIX_BIN=build/velarix node bench/trabajo_memoria.js [MB]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { iniciarMotor } = require('../tests/api/motor');

const MB = 1024 * 1024;
const TAM = Number(process.argv[2] || 60) * MB;

function memoria(pid) {
  const s = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const kb = (k) => Number(s.match(new RegExp('^' + k + ':\\s+(\\d+)', 'm'))[1]);
  return { rss: kb('VmRSS') / 1024, pico: kb('VmHWM') / 1024 };
}

const base = { accion: 'guardar', nit: '0614-010190-101-3', anio: '2025', mes: '04', contribuyente: 'ACME' };

function cuerpoRegistros() {
  const uno = (i) => ({ codigoGen: 'C-' + i, fecha: '2025-04-03', tipoDte: '03', proveedor: 'PROVEEDOR ' + i, nrcProv: '1234-5',
    comprasIntGravadas: 100 + i, creditoFiscal: 13, tipoOp: '1', clasif: '2', sector: '1', tipoCG: '3' });
  const largo = JSON.stringify(uno(100000)).length + 1;
  const docs = Array.from({ length: Math.floor(TAM / largo) }, (_, i) => uno(i));
  return JSON.stringify({ ...base, trabajo: { docs, ventas: [] } });
}

function cuerpoListasVacias() {
  return JSON.stringify({ ...base, trabajo: { docs: [], ventas: [] } }).replace('"docs":[]', '"docs":[' + '[],'.repeat(Math.floor(TAM / 3)) + '[]]');
}

(async () => {
  const datos = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-bench-trabajo-'));
  const motor = await iniciarMotor({ env: { LOCALAPPDATA: datos, APPDATA: '' } });
  const pid = motor.proceso.pid;
  try {
    await new Promise((r) => setTimeout(r, 1000));
    const reposo = memoria(pid).rss;
    const filas = [];
    for (const [nombre, hacer] of [['registros', cuerpoRegistros], ['listas vacías', cuerpoListasVacias]]) {
      const cuerpo = hacer();
      fs.writeFileSync(`/proc/${pid}/clear_refs`, '5');
      const t0 = Date.now();
      const r = await fetch(motor.url + '/api/trabajo', { method: 'POST', body: cuerpo });
      const j = await r.json();
      const pico = memoria(pid).pico;
      filas.push({ nombre, mb: cuerpo.length / MB, pico, ms: Date.now() - t0, ok: j.ok });
      await new Promise((res) => setTimeout(res, 2000));
    }
    console.log(`motor en reposo: ${reposo.toFixed(0)} MB`);
    for (const f of filas) {
      console.log(`${f.nombre}: cuerpo ${f.mb.toFixed(1)} MB, pico ${f.pico.toFixed(0)} MB (${((f.pico - reposo) / f.mb).toFixed(2)}× el cuerpo sobre el reposo), ${f.ms} ms, ok ${f.ok}`);
    }
    console.log(`listas vacías / registros (pico): ${(filas[1].pico / filas[0].pico).toFixed(2)}×`);
  } finally {
    await motor.parar();
    fs.rmSync(datos, { recursive: true, force: true });
  }
})();
