// The sheet of a book workbook written by the page. The library's sheet writer builds each cell
// and row through generic tag and attribute helpers, and its file writer turns the text into
// bytes in JavaScript: seconds for a book of tens of thousands of rows. Here the library writes
// the file from a skeleton of the sheet (its range, columns and merges, and only the cells that
// first use each style, so that its style table is the one the whole sheet gives), and the page
// writes the rows of every cell the way the library writes them and stores them in the
// skeleton's place in the file, whose entries the library stores without compression. Every
// pass over the rows gives the browser a turn now and then (porciones.js): a book of tens of
// thousands of rows takes seconds, and the page answers input meanwhile.

import { _cederSiToca, _cederYa } from '../shell/porciones.js';

const _X_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' };
// eslint-disable-next-line no-control-regex -- the control characters are what the cell escaping is for
const _X_A_ESCAPAR = /[&<>"'\u0000-\u0008\u000b-\u001f]/;
const _X_ESPACIO = /(^\s|\s$|\n)/;

// A cell text as the library escapes it: the five XML characters by name, the control
// characters other than tab and line feed as _xHHHH_.
function _xEscaparXml(t) {
  if (!_X_A_ESCAPAR.test(t)) return t;
  return t.replace(/[&<>"']/g, (c) => _X_ESCAPES[c])
    // eslint-disable-next-line no-control-regex -- as above
    .replace(/[\u0000-\u0008\u000b-\u001f]/g, (c) => '_x' + ('000' + c.charCodeAt(0).toString(16)).slice(-4) + '_');
}

// Only plain number and text cells are written here; a file with anything else (formulas,
// comments, links, number formats of a cell, row settings, several sheets, texts the library
// refuses or encodes in its own way) is left to the library whole.
function _xCeldaSimple(celda) {
  if (celda.f !== undefined || celda.c || celda.l || celda.D || celda.z !== undefined) return false;
  if (celda.t === 'n') return typeof celda.v === 'number';
  return celda.t === 's' && typeof celda.v === 'string' && celda.v.length <= 32767 && !/[\ud800-\udfff]/.test(celda.v);
}

// The skeleton of the sheet: its settings and the cells that keep a style object (the first
// of each style entry). Null when a cell is not simple.
async function _xEsqueleto(ws, rango, porcion) {
  const esqueleto = [];
  for (const k of Object.keys(ws)) if (k.charCodeAt(0) === 33) esqueleto[k] = ws[k];
  for (let r = rango.s.r; r <= rango.e.r; r++) {
    const turno = _cederSiToca(porcion);
    if (turno) await turno;
    const fila = ws[r];
    if (!fila) continue;
    for (let c = rango.s.c; c <= rango.e.c; c++) {
      const celda = fila[c];
      if (!celda) continue;
      if (!_xCeldaSimple(celda)) return null;
      if (typeof celda.s === 'object') (esqueleto[r] || (esqueleto[r] = []))[c] = celda;
    }
  }
  return esqueleto;
}

// The rows of the sheet as the library writes them, into `salida`, a few hundred at a time;
// `numeros` are the cells' style entries in the writer's order.
async function _xEscribirFilas(ws, rango, numeros, salida, porcion) {
  const inicios = [];
  for (let c = rango.s.c; c <= rango.e.c; c++) inicios[c] = '<c r="' + XLSX.utils.encode_col(c);
  const atributos = [];
  let filas = [];
  let k = 0;
  for (let r = rango.s.r; r <= rango.e.r; r++) {
    const turno = _cederSiToca(porcion);
    if (turno) await turno;
    const fila = ws[r];
    if (!fila) continue;
    const numero = String(r + 1);
    let xml = '';
    for (let c = rango.s.c; c <= rango.e.c; c++) {
      const celda = fila[c];
      if (!celda) continue;
      const n = numeros[k++];
      const inicio = inicios[c] + numero + (atributos[n] || (atributos[n] = n !== 0 ? '" s="' + n + '"' : '"'));
      if (celda.t === 'n') {
        xml += inicio + '><v>' + celda.v + '</v></c>';
      } else {
        const t = _xEscaparXml(celda.v);
        const v = (_X_ESPACIO.test(t) ? '<v xml:space="preserve">' : '<v>') + t + '</v>';
        xml += inicio + ' t="str"' + (t.indexOf('\n') >= 0 ? ' xml:space="preserve">' : '>') + v + '</c>';
      }
    }
    if (xml) filas.push('<row r="' + numero + '"' + (xml.indexOf('\n') >= 0 ? ' xml:space="preserve">' : '>') + xml + '</row>');
    if (filas.length === 500) { salida.escribir(filas.join('')); filas = []; }
  }
  if (filas.length) salida.escribir(filas.join(''));
}

// The checksum's tables, eight bytes at a time: the first is the usual byte table, table k
// the checksum of a byte followed by k zero bytes.
const _X_CRC = (() => {
  const tabla = new Int32Array(256 * 8);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    tabla[n] = c;
  }
  for (let k = 256; k < tabla.length; k++) tabla[k] = (tabla[k - 256] >>> 8) ^ tabla[tabla[k - 256] & 255];
  return tabla;
})();

// The running checksum `crc` carried over the bytes buf[desde..hasta).
function _xCrcDe(buf, desde, hasta, crc) {
  const t = _X_CRC;
  let x = desde;
  for (; x + 8 <= hasta; x += 8) {
    const l = crc ^ (buf[x] | buf[x + 1] << 8 | buf[x + 2] << 16 | buf[x + 3] << 24);
    crc = t[1792 + (l & 255)] ^ t[1536 + ((l >>> 8) & 255)] ^ t[1280 + ((l >>> 16) & 255)] ^ t[1024 + (l >>> 24)] ^
      t[768 + buf[x + 4]] ^ t[512 + buf[x + 5]] ^ t[256 + buf[x + 6]] ^ t[buf[x + 7]];
  }
  for (; x < hasta; x++) crc = t[(crc ^ buf[x]) & 255] ^ (crc >>> 8);
  return crc;
}

// The UTF-8 bytes of texts written one after another, in pieces of a few megabytes, with
// their checksum. Each text is encoded into the current piece (the browser's TextEncoder
// asked for the whole text of tens of megabytes at once took seconds); the texts hold no
// surrogates.
function _xSalidaUtf8() {
  const codificador = new TextEncoder();
  const trozos = [];
  let buf = new Uint8Array(0);
  let q = 0;
  let previos = 0;
  let crc = -1;
  return {
    escribir(s) {
      if (buf.length - q < s.length * 3) {
        if (q) trozos.push(buf.subarray(0, q));
        previos += q;
        buf = new Uint8Array(Math.max(1 << 22, s.length * 3));
        q = 0;
      }
      const desde = q;
      q += codificador.encodeInto(s, buf.subarray(q)).written;
      crc = _xCrcDe(buf, desde, q, crc);
    },
    largo() {
      return previos + q;
    },
    // The pieces and their checksum; nothing is written after.
    cerrar() {
      if (q) trozos.push(buf.subarray(0, q));
      return { trozos, crc: (crc ^ -1) >>> 0 };
    },
  };
}

// The file with one stored entry's bytes replaced by the pieces `trozos` of checksum `crc`: its
// local header and its central directory record get the new checksum and sizes, the entries
// after it and the directory move. Null when the file is not laid out as the library stores it
// (no compression, no descriptors). The tens of megabytes of a large sheet are copied a few
// pieces per slice.
async function _xZipReemplazar(zip, nombre, trozos, crc, porcion) {
  const d = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
  const fin = zip.byteLength - 22;
  if (fin < 0 || d.getUint32(fin, true) !== 0x06054b50 || d.getUint16(fin + 20, true) !== 0) return null;
  const total = d.getUint16(fin + 10, true);
  const directorio = d.getUint32(fin + 16, true);
  const entradas = [];
  let p = directorio;
  for (let i = 0; i < total; i++) {
    if (d.getUint32(p, true) !== 0x02014b50) return null;
    const largoNombre = d.getUint16(p + 28, true);
    const largoEntrada = 46 + largoNombre + d.getUint16(p + 30, true) + d.getUint16(p + 32, true);
    entradas.push({ p, nombre: new TextDecoder().decode(zip.subarray(p + 46, p + 46 + largoNombre)),
      metodo: d.getUint16(p + 10, true), marcas: d.getUint16(p + 8, true), tamano: d.getUint32(p + 20, true), local: d.getUint32(p + 42, true) });
    p += largoEntrada;
  }
  const blanco = entradas.find((e) => e.nombre === nombre);
  if (!blanco || entradas.some((e) => e.metodo !== 0 || (e.marcas & 8))) return null;
  const inicio = blanco.local;
  const datos = inicio + 30 + d.getUint16(inicio + 26, true) + d.getUint16(inicio + 28, true);
  const largo = trozos.reduce((t, b) => t + b.length, 0);
  const delta = largo - blanco.tamano;
  const salida = new Uint8Array(zip.byteLength + delta);
  salida.set(zip.subarray(0, datos), 0);
  let q = datos;
  for (const b of trozos) {
    const turno = _cederSiToca(porcion);
    if (turno) await turno;
    salida.set(b, q);
    q += b.length;
  }
  salida.set(zip.subarray(datos + blanco.tamano), q);
  const s = new DataView(salida.buffer);
  for (const [pos, campo] of [[inicio, 14], [blanco.p + delta, 16]]) {
    s.setUint32(pos + campo, crc, true);
    s.setUint32(pos + campo + 4, largo, true);
    s.setUint32(pos + campo + 8, largo, true);
  }
  for (const e of entradas) {
    if (e.local > inicio) s.setUint32(e.p + delta + 42, e.local + delta, true);
  }
  s.setUint32(fin + delta + 16, directorio + delta, true);
  return salida;
}

// The bytes of a one-sheet dense book workbook whose cells' style entries are `numeros`, or
// null to leave the whole file to the library. The library's writing of the skeleton and the
// replacement of its sheet are tasks of their own, apart from the slices around them.
export async function _xEscribirConFilas(wb, numeros, porcion) {
  if (wb.SheetNames.length !== 1) return null;
  const nombre = wb.SheetNames[0];
  const ws = wb.Sheets[nombre];
  if (!Array.isArray(ws) || !ws['!ref'] || ws['!rows']) return null;
  const rango = XLSX.utils.decode_range(ws['!ref']);
  if (rango.e.c > 16383 || rango.e.r > 1048575) return null;
  const esqueleto = await _xEsqueleto(ws, rango, porcion);
  if (!esqueleto) return null;
  const sheets = {};
  sheets[nombre] = esqueleto;
  await _cederYa(porcion);
  const zip = XLSX.write(Object.assign({}, wb, { Sheets: sheets }), { bookType: 'xlsx', type: 'buffer', cellStyles: true });
  const bytes = zip instanceof Uint8Array ? zip : new Uint8Array(zip);
  const ruta = 'xl/worksheets/sheet1.xml';
  // Past this point the styles have been entered into a file, which changes them: the library
  // could no longer write the same file, so a file it lays out otherwise is an error.
  const texto = _xLeerEntrada(bytes, ruta);
  const a = texto === null ? -1 : texto.indexOf('<sheetData');
  const b = a < 0 ? -1 : texto.startsWith('<sheetData/>', a) ? a + 12 : texto.indexOf('</sheetData>', a) + 12;
  if (b < 12) throw new Error('El libro de Excel no se pudo escribir: hoja inesperada.');
  await _cederYa(porcion);
  const salida = _xSalidaUtf8();
  const cabeza = texto.slice(0, a);
  salida.escribir(cabeza + '<sheetData>');
  const sinFilas = salida.largo();
  await _xEscribirFilas(ws, rango, numeros, salida, porcion);
  // A sheet without rows is written as the empty element, as the library writes it.
  if (salida.largo() === sinFilas) {
    const vacia = _xSalidaUtf8();
    vacia.escribir(cabeza + '<sheetData/>' + texto.slice(b));
    return _xArchivoConHoja(bytes, ruta, vacia.cerrar(), porcion);
  }
  salida.escribir('</sheetData>' + texto.slice(b));
  await _cederYa(porcion);
  return _xArchivoConHoja(bytes, ruta, salida.cerrar(), porcion);
}

async function _xArchivoConHoja(zip, ruta, hoja, porcion) {
  const archivo = await _xZipReemplazar(zip, ruta, hoja.trozos, hoja.crc, porcion);
  if (!archivo) throw new Error('El libro de Excel no se pudo escribir: archivo inesperado.');
  return archivo;
}

// The text of a stored entry of the file, or null.
function _xLeerEntrada(zip, nombre) {
  const d = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
  for (let p = 0; p + 30 <= zip.byteLength && d.getUint32(p, true) === 0x04034b50;) {
    const largoNombre = d.getUint16(p + 26, true);
    const datos = p + 30 + largoNombre + d.getUint16(p + 28, true);
    const tamano = d.getUint32(p + 18, true);
    if (new TextDecoder().decode(zip.subarray(p + 30, p + 30 + largoNombre)) === nombre) {
      const guardada = d.getUint16(p + 6, true) === 0 && d.getUint16(p + 8, true) === 0;
      return guardada ? new TextDecoder().decode(zip.subarray(datos, datos + tamano)) : null;
    }
    p = datos + tamano;
  }
  return null;
}
