// The supplier directory ("dte_proveedores": supplier NIT digits → name and NRC) and the
// receiver names ("dte_receptores": per taxpayer, the names that are the taxpayer's own and so
// never a supplier), both in local storage, and the groups of documents whose supplier name
// does not come from an official JSON.

import { velarixNotify } from '../shell/avisos.js';
import { _dinSuma } from '../shell/dinero.js';
import { bandejaCorreo } from '../shell/estado.js';
import { _docsCompras, _redibujarAreas } from '../shell/servicios.js';
import { actualizarMetricasLocal } from '../documents/bandeja.js';
import {
  _digitosContribuyente, _nitClave, _perfilActivoDir, _ventaPropiaPendiente, esEmitidoPorContribuyente, esSujetoExcluidoDoc,
} from './titular_documento.js';

const _DIR_PROV_KEY = 'dte_proveedores';
const _RECEPTORES_KEY = 'dte_receptores';

function _leerObjetoGuardado(clave) {
  try {
    const v = JSON.parse(localStorage.getItem(clave) || '{}');
    return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
  } catch (e) {
    // A stored value that is not JSON names nothing.
    return {};
  }
}

// A refused write is said: the names would be missing the next time.
function _guardarObjeto(clave, v) {
  try {
    localStorage.setItem(clave, JSON.stringify(v));
  } catch (e) {
    velarixNotify('No se pudieron guardar los nombres de proveedores y receptores: el navegador no permitió escribir la ' +
      'configuración, y no se recordarán la próxima vez.', 'err');
  }
}

export function _bandejaLista() {
  return Array.isArray(bandejaCorreo) ? bandejaCorreo : [];
}

// ---- receiver names ----

export function _receptoresCargar() {
  return _leerObjetoGuardado(_RECEPTORES_KEY);
}

export function _recClave(docRec) {
  const d = String(docRec === undefined || docRec === null ? '' : docRec).replace(/\D/g, '');
  return d || '_GENERAL_';
}

export function _receptorNorm(v) {
  if (v === undefined || v === null) return '';
  return String(v).toUpperCase().replace(/[.,]/g, '').replace(/\s+/g, ' ').trim();
}

// Equal, or the shorter at least 12 characters long and the beginning of the longer.
export function _nombresParecidos(a, b) {
  if (a === b) return true;
  const corto = a.length <= b.length ? a : b;
  const largo = a.length <= b.length ? b : a;
  return corto.length >= 12 && largo.indexOf(corto) === 0;
}

export function receptorMarcar(nombre, docRec) {
  const n = _receptorNorm(nombre);
  if (n.length < 4) return;
  const k = _recClave(docRec);
  if (k === '_GENERAL_') return;
  const todo = _receptoresCargar();
  if (!Array.isArray(todo[k])) todo[k] = [];
  if (todo[k].indexOf(n) >= 0) return;
  todo[k].push(n);
  _guardarObjeto(_RECEPTORES_KEY, todo);
}

export function esNombreReceptor(nombre, docRec) {
  const n = _receptorNorm(nombre);
  if (n.length < 4) return false;
  const k = _recClave(docRec);
  if (k === '_GENERAL_') return false;
  const lista = _receptoresCargar()[k];
  if (!Array.isArray(lista)) return false;
  return lista.some((r) => typeof r === 'string' && _nombresParecidos(r, n));
}

export function limpiarReceptoresConocidos(lista) {
  let ctr = '';
  // Without the taxpayer's number only the names tied to each document's own receiver are known.
  try { ctr = _docContribuyente(); } catch (e) { ctr = ''; }
  let n = 0;
  (lista || []).forEach((d) => {
    // The taxpayer's own document that the user chose to keep in Compras stays as kept; an
    // excluded subject's invoice names the subject as its supplier by nature.
    if (!d || (d.emisorPropio && d.provConfirmado) || esSujetoExcluidoDoc(d)) return;
    const prov = String(d.proveedor || '').trim();
    if (!prov || !esNombreReceptor(prov, d.docReceptorMH || ctr)) return;
    d.receptor = prov;
    d.proveedor = '';
    d.provPendiente = true;
    d.provDesdePDF = false;
    d.provEraReceptor = true;
    n++;
  });
  return n;
}

export function aprenderReceptorDeDocs(lista) {
  let ctr = null;
  (lista || []).forEach((d) => {
    try {
      // The receiver of the taxpayer's own sale is a customer, not the taxpayer; the one of an
      // excluded subject's invoice is the subject who sells.
      if (esEmitidoPorContribuyente(d) || esSujetoExcluidoDoc(d)) return;
      const nom = String((d && d.receptor) || '').trim();
      let doc = (d && (d.docReceptorMH || d.nitRec)) || '';
      if (!doc) {
        if (ctr === null) ctr = _docContribuyente();
        doc = ctr;
      }
      if (nom.length > 4 && doc) receptorMarcar(nom, doc);
    } catch (e) { console.error(e); /* one record does not stop the others */ }
  });
  try {
    const p = _perfilActivoDir();
    if (p && p.nombre && p.nit) receptorMarcar(p.nombre, p.nit);
  } catch (e) { console.error(e); /* the profile's name is learnt another time */ }
}

export function _receptoresDistintos(lista) {
  const claves = new Set();
  (lista === undefined ? _docsCompras() : lista || []).forEach((d) => {
    if (!d || esEmitidoPorContribuyente(d) || esSujetoExcluidoDoc(d)) return;
    let k = String(d.docReceptorMH || '').replace(/\D/g, '') || String(d.nitRec || '').replace(/\D/g, '');
    if (!k) k = _receptorNorm(d.receptor);
    if (k) claves.add(k);
  });
  return claves.size;
}

export function _docContribuyente() {
  try {
    if (_receptoresDistintos(_docsCompras()) > 1) return '';
  } catch (e) { console.error(e); /* each source is asked in turn: one that fails passes to the next */ }
  try {
    const p = _perfilActivoDir();
    if (p && p.nit) return String(p.nit);
  } catch (e) { console.error(e); /* each source is asked in turn: one that fails passes to the next */ }
  try {
    const d = _docsCompras().find((x) => x && x.docReceptorMH);
    if (d) return String(d.docReceptorMH);
  } catch (e) { console.error(e); /* no number is assumed */ }
  return '';
}

// ---- supplier directory ----

export function _dirProvCargar() {
  return _leerObjetoGuardado(_DIR_PROV_KEY);
}

export function _dirProvGuardar(d) {
  _guardarObjeto(_DIR_PROV_KEY, d);
}

export function dirProvAprender(lista) {
  const dir = _dirProvCargar();
  let nuevos = 0;
  (lista || []).forEach((d) => {
    if (!d || (d.origenMH && !d.provConfirmado) || esEmitidoPorContribuyente(d)) return;
    const k = _nitClave(d.nitProv);
    const nom = String(d.proveedor || '').trim();
    if (k.length >= 8 && nom.length > 3 && !Object.prototype.hasOwnProperty.call(dir, k)) {
      dir[k] = { nombre: nom, nrc: d.nrcProv || '' };
      nuevos++;
    }
  });
  if (nuevos) _dirProvGuardar(dir);
}

export function dirProvCompletar(lista) {
  const dir = _dirProvCargar();
  (lista || []).forEach((d) => {
    if (!d || String(d.proveedor || '').trim() || esEmitidoPorContribuyente(d)) return;
    const k = _nitClave(d.nitProv);
    const e = k.length >= 8 ? dir[k] : null;
    if (!e || !e.nombre) return;
    d.proveedor = e.nombre;
    if (!d.nrcProv && e.nrc) d.nrcProv = e.nrc;
    d.provDesdeDirectorio = true;
    d.provPendiente = false;
  });
}

export function dirProvRecordar(nit, nombre, nrc) {
  const k = _nitClave(nit);
  const nom = String(nombre || '').trim();
  if (k.length < 8 || nom.length < 3) return;
  // The taxpayer is never its own supplier: a name typed for its NIT is not a supplier's.
  const ids = _digitosContribuyente();
  if (ids && ids.nit === k) return;
  const dir = _dirProvCargar();
  dir[k] = { nombre: nom, nrc: nrc || '' };
  _dirProvGuardar(dir);
  try {
    let llenos = 0;
    _docsCompras().forEach((d) => {
      if (!d || _nitClave(d.nitProv) !== k || String(d.proveedor || '').trim() || _ventaPropiaPendiente(d)) return;
      d.proveedor = nom;
      if (!d.nrcProv) d.nrcProv = dir[k].nrc;
      llenos++;
    });
    if (llenos) {
      _redibujarAreas('compras-cambiadas');
      actualizarMetricasLocal();
    }
  } catch (e) { console.error(e); /* the directory is stored all the same */ }
}

// ---- groups of documents waiting for a supplier name ----

// The supplier name comes from an official JSON: the issuer wrote it.
export function _provDeJSONOficial(d) {
  return !!String(d.proveedor || '').trim() && !d.provDesdePDF && !d.provPendiente && !d.provIncompleto &&
    !d.provDesdeDirectorio && !d.provConfirmado && !d.origenMH;
}

export function _provPendientes(enBandeja) {
  const fuente = enBandeja ? _bandejaLista() : _docsCompras();
  const grupos = new Map();
  let sinNit = 0;
  fuente.forEach((d) => {
    // An own sale has no supplier to name: it waits for the choice of «¿Son ventas?».
    if (!d || _provDeJSONOficial(d) || _ventaPropiaPendiente(d)) return;
    const k = _nitClave(d.nitProv);
    const nombre = String(d.proveedor || '').trim();
    let clave;
    let g;
    if (k) {
      clave = k;
      g = grupos.get(clave);
      if (!g) { g = { nit: d.nitProv, nrc: d.nrcProv || '', docs: [], monto: 0, sinNit: false, sugerido: nombre }; grupos.set(clave, g); }
      if (!g.nrc && d.nrcProv) g.nrc = d.nrcProv;
    } else if (nombre) {
      clave = 'NOM::' + String(d.proveedor || '').trim().toUpperCase().replace(/[.,]/g, '').replace(/\s+/g, ' ');
      g = grupos.get(clave);
      if (!g) { g = { nit: '', nrc: '', docs: [], monto: 0, sinNit: true, sugerido: nombre }; grupos.set(clave, g); }
    } else {
      clave = 'SINNIT::' + (sinNit++);
      g = { nit: '', nrc: '', docs: [], monto: 0, sinNit: true, sugerido: '' };
      grupos.set(clave, g);
    }
    g.docs.push(d);
    g.monto = _dinSuma(g.monto, d.totalCompras);
  });
  return grupos;
}

export function _altoLista(fraccion, maximo) {
  const alto = typeof window.innerHeight === 'number' ? window.innerHeight : 800;
  return Math.min(Math.round(alto * fraccion), maximo) + 'px';
}
