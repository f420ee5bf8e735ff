// A small backup made to inflate beside a valid backup of the same size, restored on the real
// engine in interleaved rounds: four work states of 250 MB of blanks in a ZIP of about 1 MB,
// against a real month of about the same ZIP size (work state with each record's DTE text,
// the DTEs, CSV annexes, a workbook and PDFs). For each: wall time of the "restaurar" request,
// the engine's peak memory (VmHWM, reset before each restore), and the bytes it left in the
// archive; then the time of a "declarados" over what the hostile restore wrote before (the four
// work states put on disk by hand, blanks before and after "docs"). Last, a retailer's month
// (50,000 sales, each with its DTE's text, and the books and annexes of such a month) made
// into a backup by the engine's own "crear" and restored, with its inflation ratio.
//
//   VELARIX_BIN=build/velarix [VELARIX_BIN_ANTES=...] node bench/respaldo_inflado.js [rondas] [ventas]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const crypto = require('node:crypto');
const zlib = require('node:zlib');
const { iniciarMotor, pedir, crudo, leerRespuesta } = require('../tests/api/motor');

const RONDAS = Number(process.argv[2] || 3);
const VENTAS = Number(process.argv[3] || 50000);
const MB_BLANCOS = 250;

const ms = (t) => Number(process.hrtime.bigint() - t) / 1e6;
const orden = (v) => [...v].sort((a, b) => a - b);
const rango = (v, d = 0) => {
  const o = orden(v);
  return `${o[0].toFixed(d)} / ${o[Math.floor(o.length / 2)].toFixed(d)} / ${o[o.length - 1].toFixed(d)}`;
};

function memoria(pid) {
  const s = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const kb = (k) => Number((s.match(new RegExp(k + ':\\s+(\\d+)')) || [0, 0])[1]);
  return { rss: kb('VmRSS') / 1024, pico: kb('VmHWM') / 1024 };
}

// A ZIP of [name, Buffer] entries, each deflated by zlib (the engine's own deflate).
function zip(entradas) {
  const locales = [];
  const centrales = [];
  let pos = 0;
  for (const [nombre, datos] of entradas) {
    const n = Buffer.from(nombre, 'utf8');
    const comp = zlib.deflateRawSync(datos);
    const crc = zlib.crc32(datos);
    const l = Buffer.alloc(30);
    l.writeUInt32LE(0x04034b50, 0); l.writeUInt16LE(20, 4); l.writeUInt16LE(0x0800, 6); l.writeUInt16LE(8, 8);
    l.writeUInt32LE(crc, 14); l.writeUInt32LE(comp.length, 18); l.writeUInt32LE(datos.length, 22); l.writeUInt16LE(n.length, 26);
    const c = Buffer.alloc(46);
    c.writeUInt32LE(0x02014b50, 0); c.writeUInt16LE(20, 4); c.writeUInt16LE(20, 6); c.writeUInt16LE(0x0800, 8); c.writeUInt16LE(8, 10);
    c.writeUInt32LE(crc, 16); c.writeUInt32LE(comp.length, 20); c.writeUInt32LE(datos.length, 24); c.writeUInt16LE(n.length, 28);
    c.writeUInt32LE(pos, 42);
    locales.push(l, n, comp);
    centrales.push(c, n);
    pos += 30 + n.length + comp.length;
  }
  const dir = Buffer.concat(centrales);
  const fin = Buffer.alloc(22);
  fin.writeUInt32LE(0x06054b50, 0); fin.writeUInt16LE(entradas.length, 8); fin.writeUInt16LE(entradas.length, 10);
  fin.writeUInt32LE(dir.length, 12); fin.writeUInt32LE(pos, 16);
  return Buffer.concat([...locales, dir, fin]);
}

const MARCA = ['VELARIX.txt', Buffer.from('VELARIX_RESPALDO_V1\r\n')];
const CONFIG = ['configuracion.json', Buffer.from('{"dte_perfiles": "[]"}')];
const MES = (m) => `Archivo/ACME/2025/${m}`;
const MESES = ['01 Enero', '02 Febrero', '03 Marzo', '04 Abril'];

function sesionInflada(antes) {
  const blancos = Buffer.alloc(MB_BLANCOS * 1e6, ' ');
  return antes ? Buffer.concat([Buffer.from('{'), blancos, Buffer.from('"docs":[]}')])
    : Buffer.concat([Buffer.from('{"docs":[]'), blancos, Buffer.from('}')]);
}

const hex = (n) => crypto.randomBytes(Math.ceil(n / 2)).toString('hex').slice(0, n).toUpperCase();
const codigo = () => `${hex(8)}-${hex(4)}-${hex(4)}-${hex(4)}-${hex(12)}`;

// One DTE of a final-consumer sale, as issuers send them, and its record as the page keeps it.
function venta(i) {
  const cod = codigo();
  const control = `DTE-01-M001P001-${String(i).padStart(15, '0')}`;
  const total = (1 + (i * 7919) % 50000) / 100;
  const dte = {
    identificacion: { version: 1, ambiente: '01', tipoDte: '01', numeroControl: control, codigoGeneracion: cod, tipoModelo: 1, tipoOperacion: 1, fecEmi: '2025-03-15', horEmi: '10:11:12', tipoMoneda: 'USD' },
    emisor: { nit: '06140101901011', nrc: '1234567', nombre: 'SUPERMERCADO LA ECONOMIA, S.A. DE C.V.', codActividad: '47111', descActividad: 'Venta en supermercados', direccion: { departamento: '06', municipio: '14', complemento: 'Calle El Progreso 123, San Salvador' }, telefono: '22223333', correo: 'facturas@economia.com.sv' },
    receptor: i % 3 ? null : { tipoDocumento: '13', numDocumento: `0${hex(7)}-${i % 10}`, nombre: `CLIENTE ${i % 997}`, correo: `cliente${i % 997}@correo.com` },
    cuerpoDocumento: [1, 2, 3].map((n) => ({ numItem: n, tipoItem: 1, cantidad: n, codigo: `P${(i + n) % 5000}`, descripcion: `PRODUCTO ${(i + n) % 5000}`, precioUni: total / 6, ventaGravada: (total / 6) * n, ivaItem: 0 })),
    resumen: { totalGravada: total, subTotal: total, montoTotalOperacion: total, totalPagar: total, totalLetras: `${Math.floor(total)} 00/100 USD`, totalIva: Math.round(total * 13 / 1.13) / 100, condicionOperacion: 1 },
    selloRecibido: `2025${hex(36)}`,
  };
  const texto = JSON.stringify(dte);
  const registro = { numDTE: control, numControl: control, selloRecep: dte.selloRecibido, codigoGen: cod, tipoDte: '01', claseDoc: '4', fecha: '2025-03-15', receptor: dte.receptor ? dte.receptor.nombre : '', gravado: total, iva: dte.resumen.totalIva, total, tieneJSON: true, tienePDF: false, jsonData: texto, jsonFile: `DTE-${cod}.json` };
  return { cod, texto, registro };
}

// A month of `n` sales: its work state, a DTE file per sale up to `dtes`, the sales annex, a
// workbook and two PDFs of `kbPdf` KB each (already compressed, as PDFs are).
function mesReal(n, dtes, kbPdf) {
  const ventas = [];
  const archivos = [];
  for (let i = 0; i < n; i++) {
    const v = venta(i);
    ventas.push(v.registro);
    if (i < dtes) archivos.push([`Documentos Soporte/Ventas/DTE-${v.cod}.json`, Buffer.from(v.texto)]);
  }
  const sesion = Buffer.from(JSON.stringify({ version: 1, guardado: new Date().toISOString(), contribuyente: 'ACME', anio: '2025', mes: '3', docs: [], ventas }));
  const csv = Buffer.from(ventas.map((v) => `15/03/2025;4;01;${v.numControl};${v.codigoGen};${v.total.toFixed(2)};0.00;0.00;${v.total.toFixed(2)};1;2\r\n`).join(''));
  return [['_sesion.json', sesion], ...archivos, ['Anexos/Anexo_Consumidor_Final.csv', csv],
    ['Libros/Libro_Ventas_Consumidor.xlsx', crypto.randomBytes(Math.max(1, Math.floor(n * 0.06)) * 1024)],
    ['Libros/Libro_Ventas_Consumidor.pdf', crypto.randomBytes(kbPdf * 1024)],
    ['Documentos Soporte/Ventas/factura_escaneada.pdf', crypto.randomBytes(kbPdf * 1024)]];
}

async function motorCon(bin, tmp, nombre) {
  const local = path.join(tmp, nombre);
  const motor = await iniciarMotor({ bin, env: { LOCALAPPDATA: local, APPDATA: '', TMPDIR: tmp } });
  return { nombre, motor, raiz: path.join(local, 'Velarix', 'Datos', 'Archivo') };
}

function bytesEn(dir) {
  let t = 0;
  if (!fs.existsSync(dir)) return 0;
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    t += e.isDirectory() ? bytesEn(p) : fs.statSync(p).size;
  }
  return t;
}

async function post(m, cuerpo) {
  const r = await pedir(m.puerto, 'POST', '/api/archivo', { cuerpo: JSON.stringify(cuerpo) });
  return JSON.parse(r.cuerpo.toString('utf8'));
}

// One restore from an empty archive root: wall ms, peak MB, MB left in the archive, the reply.
async function restaurar(e, zipBytes) {
  fs.rmSync(e.raiz, { recursive: true, force: true });
  const pid = e.motor.proceso.pid;
  const datos = Buffer.from(JSON.stringify({ accion: 'restaurar', zip: zipBytes.toString('base64') }));
  const peticion = Buffer.concat([Buffer.from(`POST /api/respaldo HTTP/1.1\r\nHost: 127.0.0.1:${e.motor.puerto}\r\n` +
    `Content-Length: ${datos.length}\r\n\r\n`), datos]);
  fs.writeFileSync(`/proc/${pid}/clear_refs`, '5');
  const t = process.hrtime.bigint();
  const r = JSON.parse(leerRespuesta(await crudo(e.motor.puerto, peticion)).cuerpo.toString('utf8'));
  const tiempo = ms(t);
  return { ms: tiempo, pico: memoria(pid).pico, mb: bytesEn(e.raiz) / 1e6, r };
}

async function declarados(e) {
  const pid = e.motor.proceso.pid;
  fs.writeFileSync(`/proc/${pid}/clear_refs`, '5');
  const t = process.hrtime.bigint();
  const r = await post(e.motor, { accion: 'declarados', contribuyente: 'ACME' });
  if (!r.ok) throw new Error(JSON.stringify(r));
  return { ms: ms(t), pico: memoria(pid).pico, meses: r.meses.length };
}

async function main() {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-bench-inflado-'));
  const motores = [];
  try {
    motores.push(await motorCon(undefined, tmp, 'despues'));
    if (process.env.VELARIX_BIN_ANTES) motores.push(await motorCon(process.env.VELARIX_BIN_ANTES, tmp, 'antes'));

    const inflada = zip([MARCA, CONFIG, ...MESES.map((m) => [`${MES(m)}/_sesion.json`, sesionInflada(false)])]);
    // A real month whose ZIP weighs about what the hostile one does.
    let n = 400;
    let valida;
    for (let k = 0; k < 6; k++) {
      valida = zip([MARCA, CONFIG, ...mesReal(n, n, 60).map(([p, d]) => [`${MES('03 Marzo')}/${p}`, d])]);
      if (Math.abs(valida.length - inflada.length) < inflada.length * 0.05) break;
      n = Math.max(10, Math.round(n * (inflada.length - 120 * 1024) / Math.max(1, valida.length - 120 * 1024)));
    }
    const inflados = (z) => { let t = 0; for (let p = z.length - 22 - 1; p >= 0; p--) if (z.readUInt32LE(p) === 0x02014b50) t += z.readUInt32LE(p + 24); return t; };
    console.log(`copia inflada: ZIP ${(inflada.length / 1e6).toFixed(2)} MB, ${(inflados(inflada) / 1e6).toFixed(0)} MB al inflarse (${(inflados(inflada) / inflada.length).toFixed(0)} ×)`);
    console.log(`copia válida: ${n} ventas, ZIP ${(valida.length / 1e6).toFixed(2)} MB, ${(inflados(valida) / 1e6).toFixed(1)} MB al inflarse (${(inflados(valida) / valida.length).toFixed(1)} ×)`);

    const medidas = {};
    for (const e of motores) for (const k of ['inflada', 'valida']) medidas[e.nombre + k] = { ms: [], pico: [], mb: [], mensaje: '' };
    for (let r = 0; r < RONDAS; r++) {
      for (const e of motores) {
        for (const [k, z] of [['valida', valida], ['inflada', inflada]]) {
          const x = await restaurar(e, z);
          if (k === 'valida' && !x.r.ok) throw new Error(e.nombre + ': la válida no se restauró: ' + JSON.stringify(x.r).slice(0, 300));
          const f = medidas[e.nombre + k];
          f.ms.push(x.ms); f.pico.push(x.pico); f.mb.push(x.mb);
          f.mensaje = x.r.ok ? `ok, ${x.r.archivos} archivos` : String(x.r.mensaje);
        }
      }
    }
    for (const e of motores) {
      const v = medidas[e.nombre + 'valida'];
      const h = medidas[e.nombre + 'inflada'];
      const med = (a) => orden(a)[Math.floor(a.length / 2)];
      console.log(`motor ${e.nombre}, válida: ms ${rango(v.ms)}; pico ${rango(v.pico)} MB; escrito ${rango(v.mb, 1)} MB (${v.mensaje})`);
      console.log(`motor ${e.nombre}, inflada: ms ${rango(h.ms)} (${(med(h.ms) / med(v.ms)).toFixed(2)} × la válida); pico ${rango(h.pico)} MB ` +
        `(${(med(h.pico) / med(v.pico)).toFixed(2)} ×); escrito ${rango(h.mb, 1)} MB (${(med(h.mb) / med(v.mb)).toFixed(2)} ×): ${h.mensaje}`);
    }

    // "declarados" over the four work states the old restore wrote (blanks after "docs" in two,
    // before it in the other two), beside the same months with the valid month's work state.
    const sesionValida = mesReal(n, 0, 1)[0][1];
    for (const e of motores) {
      for (const [k, sesion] of [['válidos', () => sesionValida], ['inflados', (i) => sesionInflada(i % 2 === 1)]]) {
        fs.rmSync(e.raiz, { recursive: true, force: true });
        MESES.forEach((m, i) => {
          const d = path.join(e.raiz, 'ACME', '2025', m);
          fs.mkdirSync(d, { recursive: true });
          fs.writeFileSync(path.join(d, '_sesion.json'), sesion(i));
        });
        const x = [];
        for (let r = 0; r < RONDAS; r++) x.push(await declarados(e));
        console.log(`motor ${e.nombre}, declarados con 4 meses ${k}: ms ${rango(x.map((y) => y.ms))}; pico ${rango(x.map((y) => y.pico))} MB; ${x[0].meses} meses`);
      }
    }

    // A retailer's month at full size, through the engine's own backup.
    const e = motores[0];
    fs.rmSync(e.raiz, { recursive: true, force: true });
    for (const [p, d] of mesReal(VENTAS, VENTAS, 30000)) {
      const f = path.join(e.raiz, 'ACME', '2025', '03 Marzo', p);
      fs.mkdirSync(path.dirname(f), { recursive: true });
      fs.writeFileSync(f, d);
    }
    const escrito = bytesEn(e.raiz);
    const hecho = JSON.parse((await pedir(e.motor.puerto, 'POST', '/api/respaldo', { cuerpo: JSON.stringify({ accion: 'crear', configuracion: {} }) })).cuerpo.toString('utf8'));
    const z = Buffer.from(hecho.zip, 'base64');
    const x = await restaurar(e, z);
    const sesionMb = fs.statSync(path.join(e.raiz, 'ACME', '2025', '03 Marzo', '_sesion.json')).size / 1e6;
    console.log(`mes de ${VENTAS} ventas: ${hecho.archivos} archivos, ${(escrito / 1e6).toFixed(0)} MB (estado de trabajo ${sesionMb.toFixed(0)} MB), ` +
      `ZIP ${(z.length / 1e6).toFixed(0)} MB (${(escrito / z.length).toFixed(1)} × al inflarse); restaurado: ${x.r.ok ? 'ok, ' + x.r.archivos + ' archivos' : x.r.mensaje} en ${(x.ms / 1000).toFixed(1)} s`);
    if (!x.r.ok || x.r.archivos !== hecho.archivos) process.exitCode = 1;
  } finally {
    for (const e of motores) await e.motor.parar();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
