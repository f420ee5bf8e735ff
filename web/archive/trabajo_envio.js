// The unarchived copy as the engine sees it: this window's id, the key a copy goes under, the
// copy this window keeps (its pieces and the key it last saved under), and the requests that
// write it, one after another: its changed pieces, then the index that makes them the copy.

import { velarixNotify } from '../shell/avisos.js';
import { _trasLosPasos } from '../shell/pasos.js';
import { CopiaEnTramos } from './trabajo_tramos.js';

// This window's id, kept across its reloads (the same tab), new for every other window.
export const _trabVentana = (() => {
  const clave = 'velarix_ventana_trabajo';
  try {
    const v = sessionStorage.getItem(clave);
    if (v) return v;
  } catch (e) { /* no storage: a new id */ }
  const nueva = 'v' + Date.now().toString(36) + Math.random().toString(36).slice(2, 10);
  try { sessionStorage.setItem(clave, nueva); } catch (e) { /* the id lasts as long as the page */ }
  return nueva;
})();

// The PDF bytes the kept registers carry at most (as text): a PDF loaded from the user's own
// files exists nowhere else once the page is gone, so each record keeps its PDF while they fit;
// past that only the records go, and the save stays within what the engine takes.
const _PDF_MAX = 40 * 1024 * 1024;

// The pieces of the copy being kept.
export const _trabTramos = new CopiaEnTramos(_PDF_MAX);

let _trabClave = null;         // the key {nit, perfil, anio, mes} this page last saved under
let _trabIds = [];             // the identities of the records of that save
let _trabCola = Promise.resolve(); // the saves and settlements, one after another
let _trabAvisado = '';         // the last failure shown, so that it is not repeated at each save

// The key this page last saved under (null: none), and the identities of that save's records.
export function _trabTenida() {
  return _trabClave;
}

export function _trabIdsTenidos() {
  return _trabIds;
}

// The copy under `clave` is this page's from now on, with the records `ids`; null: none is.
export function _trabTener(clave, ids) {
  _trabClave = clave ? { nit: clave.nit, perfil: clave.perfil, anio: clave.anio, mes: clave.mes } : null;
  _trabIds = ids || [];
}

export function _trabMismoTitular(a, b) {
  return !!a && !!b && a.nit === b.nit && (a.nit !== '' || (a.perfil || '') === (b.perfil || ''));
}

export function _trabMisma(a, b) {
  return _trabMismoTitular(a, b) && a.anio === b.anio && a.mes === b.mes;
}

// What names a copy to the engine: the NIT, or the profile of a taxpayer without one.
export function _trabLlave(c) {
  return { nit: c.nit, ...(c.nit ? {} : { perfil: c.perfil || '' }), anio: c.anio, mes: c.mes, ventana: _trabVentana };
}

export function _trabFalla(texto, tipo) {
  if (_trabAvisado === texto) return;
  _trabAvisado = texto;
  velarixNotify(texto, tipo || 'err');
}

export async function _trabPost(datos) {
  const r = await fetch('/api/trabajo', {
    method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: typeof datos === 'string' ? datos : JSON.stringify(datos),
  });
  return JSON.parse(await r.text());
}

export function _trabEnCola(f) {
  const p = _trabCola.then(f);
  // The caller hears of its own failure through `p`; the queue only goes on to the next one.
  _trabCola = p.catch(() => {});
  return p;
}

// The request's opening keys, as text, for a request whose lists the pieces add.
function _trabCabeza(accion, clave, campos) {
  return JSON.stringify({ accion, ..._trabLlave(clave), contribuyente: clave.contribuyente, ...campos }).slice(0, -1);
}

// A refusal of the engine that is not another window's hold: said once, with what to do, and
// the same request is not sent again until what it carries changes.
function _trabRechazo(j) {
  const mensaje = String((j && j.mensaje) || 'el programa no respondió').replace(/\.\s*$/, '');
  _trabFalla('⚠ No se pudo guardar el trabajo sin archivar: ' + mensaje + '. Archive el período para conservarlo.');
}

// Another window holds the copy: said, and what was to be sent goes later.
function _trabOcupado(j) {
  _trabFalla('⚠ No se pudo guardar el trabajo sin archivar: ' + j.mensaje, 'info');
}

// Sends the changed pieces, counting in `escritos` those the engine took; false when another
// window holds the copy (they are sent later). While a step the user waits for runs (a book
// being generated), the next piece waits for it to end: making and posting a piece takes the
// main thread's time.
export async function _trabEnviarTramos(clave) {
  const copia = _trabTramos;
  copia.escritos = 0;
  for (const t of copia.tramos.slice()) {
    if (!t.sucio) continue;
    const pausa = _trasLosPasos();
    if (pausa) await pausa;
    t.sucio = false;
    let j;
    try {
      j = await _trabPost(copia.cuerpo(t, _trabCabeza('tramo', clave, { serie: copia.serie, tramo: t.n })));
    } catch (e) {
      t.sucio = true;
      throw e;
    }
    if (j && j.ok === true) {
      t.enDisco = true;
      copia.escritos++;
      _trabAvisado = '';
    } else if (j && j.ocupado) {
      t.sucio = true;
      _trabOcupado(j);
      return false;
    } else {
      t.rechazado = true;
      _trabRechazo(j);
    }
  }
  return true;
}

// Commits the series as the key's copy when the pieces it names or the extras changed; true
// once the key's copy is this one.
export async function _trabEnviarIndice(clave, extra) {
  const copia = _trabTramos;
  const tramos = copia.nombrados();
  if (!tramos.length) return false;
  // The records by month go with the index, so that the offer knows what period they belong to.
  const contenido = JSON.stringify({ tramos, meses: copia.mesesTexto() }).slice(0, -1) + (extra.length > 2 ? ',' + extra.slice(1) : '}');
  if (contenido === copia.indice && (copia.indiceHecho || !copia.escritos)) return copia.indiceHecho;
  const j = await _trabPost(_trabCabeza('indice', clave, { serie: copia.serie }) + ',' + contenido.slice(1));
  if (j && j.ocupado) {
    _trabOcupado(j);
    return false;
  }
  copia.indice = contenido;
  if (!j || j.ok !== true) {
    _trabRechazo(j);
    return copia.indiceHecho;
  }
  _trabAvisado = '';
  copia.indiceHecho = true;
  return true;
}
