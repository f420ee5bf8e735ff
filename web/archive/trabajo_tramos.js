// The unarchived copy of the registers as numbered pieces of records: a record joins a piece the
// first time it is seen and stays there, so that a change rewrites only the piece that holds it
// and a month of any size goes to the engine in bodies of about a mebibyte. Per record its
// fields as last measured are remembered (its kept copy: a nested object by itself): the registers
// change a record by giving a field a new value or a new object, never inside a nested one, so
// comparing them finds every change without writing the record out again. Its kept text (without
// the PDF) is held only until its piece is written; the PDF is compared by the string itself.

import { _cederSiToca, _nuevaPorcion } from '../shell/porciones.js';
import { _trasLosPasos } from '../shell/pasos.js';

// The text a piece holds before the next record starts a new one (a bigger record goes alone).
const _TRAMO_BYTES = 1024 * 1024;

// A turn of the browser in a look; a step the user waits for that runs then is let end first,
// so that the look takes none of its time.
async function _trabTurno(turno, porcion) {
  await turno;
  const pausa = _trasLosPasos();
  if (!pausa) return;
  await pausa;
  porcion.desde = performance.now();
}

// Identity of a record: it finds the same document again in another list or another load.
export function _trabIdentidad(d) {
  const v = d && (d.codigoGen || d.numControl || d.numDTE);
  return v ? String(v).toUpperCase() : '';
}

// A record as it is kept: the engine index of the current download stays out (a later engine
// holds another download), and the PDF bytes when `conPdf` is false.
export function _trabCopia(d, conPdf) {
  const c = {};
  for (const k of Object.keys(d || {})) {
    if (k === '_idxServidor' || (k === 'pdfData' && !conPdf)) continue;
    c[k] = d[k];
  }
  return c;
}

// Whether record `d` has the very fields, with the very values, of `copia`, the record as it
// was kept (_trabCopia without its PDF).
function _trabMismosCampos(copia, d) {
  let n = 0;
  for (const k of Object.keys(d)) {
    if (k === '_idxServidor' || k === 'pdfData') continue;
    const v = d[k];
    if (!Object.is(copia[k], v) || (v === undefined && !Object.prototype.hasOwnProperty.call(copia, k))) return false;
    n++;
  }
  return n === Object.keys(copia).length;
}

// A new name for a series of pieces: only letters, digits, "_" and "-", unique enough that two
// page loads never write into each other's pieces.
function _trabNuevaSerie() {
  return 's' + Date.now().toString(36) + '-' + Math.random().toString(36).slice(2, 10);
}

// The pieces of one copy: which piece holds each record, each record's fields as last measured,
// which pieces changed since they were sent and which are on the engine's disk, and how many
// records are dated in each month (kept as records are measured, for the work's period).
export class CopiaEnTramos {
  // `pdfMax`: the PDF text the whole copy carries at most; records past it go without theirs.
  constructor(pdfMax) {
    this.pdfMax = pdfMax;
    this.olvidar();
  }

  // Nothing known: the next look sees every record as new.
  olvidar() {
    this.registros = new Map(); // by list and identity, or by the record itself without one
    this.tramos = [];           // the pieces in the order of the copy
    this.siguiente = 0;         // the number the next piece gets
    this.pase = 0;
    this.pdfResto = this.pdfMax;
    this.vistas = null;         // the lists of the last look, record by record
    this.meses = new Map();     // "aaaa-mm" → records of the copy dated in it
    this.empezada(null);
  }

  // The series state of a copy that starts afresh under `clave` (null: none yet).
  empezada(clave) {
    this.clave = clave;
    this.serie = clave ? _trabNuevaSerie() : '';
    this.indice = '';           // the index content last sent (or refused) for this series
    this.indiceHecho = false;   // an index of this series is in: the copy is these pieces
    this.escritos = 0;          // pieces the engine took in the last sending
    this.asentado = null;       // the archived registers' extras, while nothing has changed
    for (const t of this.tramos) Object.assign(t, { sucio: true, enDisco: false, rechazado: false });
  }

  // The registers were archived under `clave` with the extras `extra`: nothing is on disk and
  // nothing is to be sent until a record or an extra changes.
  asentar(clave, extra) {
    this.empezada(null);
    this.clave = clave;
    this.asentado = extra;
    for (const t of this.tramos) {
      t.sucio = false;
      for (const lista of t.regs) for (const e of lista) e.texto = null;
    }
  }

  haySucios() {
    return this.tramos.some((t) => t.sucio);
  }

  // The identities of the records, for the rule that finds the same work in another period.
  identidades() {
    const ids = [];
    for (const k of this.registros.keys()) if (typeof k === 'string') ids.push(k.slice(2));
    return ids;
  }

  // Measures a record: the length of its kept text, with its PDF while the budget allows, and its
  // fields. The text waits for its piece to be written.
  _medir(e) {
    const d = e.d;
    this.pdfResto += e.pdf;
    const pdf = typeof d.pdfData === 'string' ? d.pdfData.length : 0;
    e.pdf = pdf > 0 && pdf <= this.pdfResto ? pdf : 0;
    this.pdfResto -= e.pdf;
    e.conPdf = e.pdf ? d.pdfData : null;
    e.campos = _trabCopia(d, false);
    const mes = typeof d.fecha === 'string' && d.fecha.length >= 7 ? d.fecha.slice(0, 7) : '';
    if (mes !== e.mes) {
      this._contarMes(e.mes, -1);
      this._contarMes(mes, 1);
      e.mes = mes;
    }
    e.texto = JSON.stringify(e.campos);
    const len = e.texto.length + (e.conPdf ? e.conPdf.length + 13 : 0);
    if (e.tramo) e.tramo.bytes += len - e.len;
    e.len = len;
  }

  // Whether record `d` reads as `e` was measured: the same fields with the same values, and its
  // PDF kept or left out as before (a PDF left out that the budget now allows is a change).
  _igual(e, d) {
    if (!_trabMismosCampos(e.campos, d)) return false;
    const pdf = typeof d.pdfData === 'string' && d.pdfData.length ? d.pdfData : null;
    if (e.conPdf) return pdf === e.conPdf;
    return !pdf || pdf.length > this.pdfResto;
  }

  // The record as the piece writes it: its kept text with its PDF. The text is not held after.
  _escrito(e) {
    const texto = e.texto || JSON.stringify(_trabCopia(e.d, false));
    e.texto = null;
    if (!e.conPdf) return texto;
    return texto.slice(0, -1) + (texto.length > 2 ? ',' : '') + '"pdfData":' + JSON.stringify(e.conPdf) + '}';
  }

  _contarMes(mes, n) {
    if (!mes) return;
    const v = (this.meses.get(mes) || 0) + n;
    if (v > 0) this.meses.set(mes, v);
    else this.meses.delete(mes);
  }

  // The records of the copy by month, as an object for the index.
  mesesTexto() {
    const o = {};
    for (const [mes, n] of this.meses) o[mes] = n;
    return o;
  }

  _ensuciar(t) {
    t.sucio = true;
    t.rechazado = false;
  }

  _quitar(e) {
    const t = e.tramo;
    const lista = t.regs[e.l];
    lista.splice(lista.indexOf(e), 1);
    t.bytes -= e.len;
    this.pdfResto += e.pdf;
    this._contarMes(e.mes, -1);
    this._ensuciar(t);
    if (!t.regs[0].length && !t.regs[1].length) this.tramos.splice(this.tramos.indexOf(t), 1);
  }

  _ubicar(e) {
    let t = this.tramos[this.tramos.length - 1];
    if (!t || (t.bytes && t.bytes + e.len > _TRAMO_BYTES)) {
      t = { n: this.siguiente++, regs: [[], []], bytes: 0, sucio: true, enDisco: false, rechazado: false };
      this.tramos.push(t);
    }
    t.regs[e.l].push(e);
    t.bytes += e.len;
    e.tramo = t;
    this._ensuciar(t);
  }

  // Looks at the lists in slices: new records join the last piece, removed ones leave theirs,
  // and a record that is another object than before, or every record when `completo`, is
  // compared with its last measure. The same records in the same places as at the last look
  // need no more than that check. True when the lists hold none of the records seen before:
  // other work.
  async mirar(compras, ventas, completo) {
    if (!completo && this._mismasListas(compras, ventas)) return false;
    const pase = ++this.pase;
    const porcion = _nuevaPorcion();
    const antes = this.registros.size;
    let quedan = 0;
    const altas = [];
    const listas = [compras.slice(), ventas.slice()];
    for (let l = 0; l < 2; l++) {
      for (const d of listas[l]) {
        const turno = _cederSiToca(porcion);
        if (turno) await _trabTurno(turno, porcion);
        if (!d || typeof d !== 'object') continue;
        const id = _trabIdentidad(d);
        let e = id ? this.registros.get(l + ':' + id) : undefined;
        // A second record of the same identity is told apart by the object itself.
        if (!e || e.pase === pase) e = this.registros.get(d);
        if (e && e.pase === pase) continue;
        if (!e) {
          e = { d, l, tramo: null, len: 0, pdf: 0, texto: null, campos: null, conPdf: null, mes: '', pase };
          this.registros.set(id && !this.registros.has(l + ':' + id) ? l + ':' + id : d, e);
          this._medir(e);
          altas.push(e);
          continue;
        }
        e.pase = pase;
        quedan++;
        if (e.d !== d || completo) {
          const igual = this._igual(e, d);
          e.d = d;
          if (!igual) {
            this._medir(e);
            this._ensuciar(e.tramo);
          }
        }
      }
    }
    for (const [k, e] of this.registros) {
      const turno = _cederSiToca(porcion);
      if (turno) await _trabTurno(turno, porcion);
      if (e.pase === pase) continue;
      this.registros.delete(k);
      this._quitar(e);
    }
    for (const e of altas) this._ubicar(e);
    this.vistas = listas;
    return antes > 0 && quedan === 0 && altas.length > 0;
  }

  // Whether the lists hold the very records of the last look, in the same places.
  _mismasListas(compras, ventas) {
    const igual = (a, b) => a.length === b.length && a.every((d, i) => d === b[i]);
    return !!this.vistas && igual(this.vistas[0], compras) && igual(this.vistas[1], ventas);
  }

  // The request text that writes piece `t` whole, `cabeza` being the request's opening keys.
  cuerpo(t, cabeza) {
    const partes = t.regs.map((lista) => lista.map((e) => this._escrito(e)).join(','));
    return cabeza + ',"docs":[' + partes[0] + '],"ventas":[' + partes[1] + ']}';
  }

  // The pieces the index names: those on the engine's disk, in the copy's order.
  nombrados() {
    return this.tramos.filter((t) => t.enDisco).map((t) => t.n);
  }
}
