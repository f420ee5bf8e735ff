// The supplier directory ("dte_proveedores": supplier NIT digits → name and NRC) and the
// receiver names ("dte_receptores": per taxpayer, the names that are the taxpayer's own and so
// never a supplier), both in local storage; the groups of documents whose supplier name does
// not come from an official JSON, and the purchases that turned out to be the taxpayer's own
// sales.

import { estaAnulado, ffecha, fmt } from '../shell/helpers.js';
import { _dinSuma } from '../shell/dinero.js';
import { _icono, _nodo, _porId, _vaciar } from '../shell/nodos.js';
import { _perfilActivoKey, _perfiles, bandejaCorreo, quitarCompras } from '../shell/estado.js';
import { _alRedibujar, _contar, _docsCompras, _redibujarAreas } from '../shell/servicios.js';
import { _abrirValContenido, cerrarVal } from '../shell/navegacion.js';
import { _dteSobre } from '../documents/lector_dte.js';
import { actualizarMetricasLocal } from '../documents/bandeja.js';
import { _recNorm } from '../documents/archivos.js';

const _DIR_PROV_KEY = 'dte_proveedores';
const _RECEPTORES_KEY = 'dte_receptores';

function _leerObjetoGuardado(clave) {
  try {
    const v = JSON.parse(localStorage.getItem(clave) || '{}');
    return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
  } catch (e) {
    return {};
  }
}

function _guardarObjeto(clave, v) {
  try { localStorage.setItem(clave, JSON.stringify(v)); } catch (e) { console.error(e); /* a full storage keeps the values in hand */ }
}

export function _bandejaLista() {
  return Array.isArray(bandejaCorreo) ? bandejaCorreo : [];
}

export function _perfilActivoDir() {
  try {
    const p = _perfiles && _perfilActivoKey ? _perfiles[_perfilActivoKey] : null;
    return p && typeof p === 'object' ? p : null;
  } catch (e) {
    return null;
  }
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
  } catch (e) { console.error(e); /* no profile */ }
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
  } catch (e) { console.error(e); /* the next step */ }
  try {
    const p = _perfilActivoDir();
    if (p && p.nit) return String(p.nit);
  } catch (e) { console.error(e); /* the next step */ }
  try {
    const d = _docsCompras().find((x) => x && x.docReceptorMH);
    if (d) return String(d.docReceptorMH);
  } catch (e) { console.error(e); /* nothing assumed */ }
  return '';
}

// ---- supplier directory ----

export function _dirProvCargar() {
  return _leerObjetoGuardado(_DIR_PROV_KEY);
}

export function _dirProvGuardar(d) {
  _guardarObjeto(_DIR_PROV_KEY, d);
}

export function _nitClave(v) {
  return String(v === undefined || v === null ? '' : v).replace(/\D/g, '');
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

// ---- groups and possible sales ----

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
    const monto = parseFloat(d.totalCompras) || 0;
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
    g.monto = _dinSuma(g.monto, monto);
  });
  return grupos;
}

// A document the taxpayer issued that the user has not chosen to keep in Compras.
export function _ventaPropiaPendiente(d) {
  return !!d && !!d.emisorPropio && !d.provConfirmado;
}

// An own sale stays one whatever fills its supplier name, until "Dejarlos en Compras"; a
// document whose name was only found to be the receiver's is one while it has no name.
export function _esPosibleVenta(d) {
  return _ventaPropiaPendiente(d) || (!!d && !!d.provEraReceptor && !String(d.proveedor || '').trim());
}

export function _posiblesVentas() {
  return _docsCompras().filter(_esPosibleVenta);
}

// The active taxpayer's NIT and NRC as digits; null without a profile.
function _digitosContribuyente() {
  const p = _perfilActivoDir();
  if (!p) return null;
  return { nit: _nitClave(p.nit), nrc: _nitClave(p.nrc) };
}

// Types the buyer, or a third party, issues to the taxpayer as a matter of course: the
// excluded-subject invoice is the taxpayer's own by nature, the retention receipt and the card
// liquidation come from whoever withholds.
const _TIPOS_EMISOR_AJENO = ['07', '09', '14'];

// Whether the active taxpayer issued the document: the issuer's NIT, or its NRC, has the
// taxpayer's digits. Such a document is a sale of the taxpayer's, never a purchase.
export function esEmitidoPorContribuyente(d) {
  if (!d) return false;
  return !!d.emisorPropio || _emitidoSegunPerfil(d);
}

// The issuer test against the profile as it stands now, whatever the record was marked.
function _emitidoSegunPerfil(d) {
  if (d.esSujetoExcluido || d.esAnticipo || _TIPOS_EMISOR_AJENO.indexOf(String(d.tipoDte || '')) >= 0) return false;
  const ids = _digitosContribuyente();
  if (!ids) return false;
  const nit = _nitClave(d.nitProv);
  const nrc = _nitClave(d.nrcProv);
  return (ids.nit.length >= 8 && nit === ids.nit) || (ids.nrc.length >= 2 && nrc === ids.nrc);
}

// The kind of an identification number by its digits: 14 a NIT, 9 a DUI (which natural
// persons also use as NIT), shorter an NRC.
function _claseIdentificacion(digitos) {
  return digitos.length === 14 ? 'nit' : digitos.length === 9 ? 'dui' : digitos.length >= 2 && digitos.length <= 8 ? 'nrc' : '';
}

// Whether a purchase-side record is an excluded-subject invoice: the buyer issues it, so it is
// the issuer's document and its other party is the subject who sells.
export function esSujetoExcluidoDoc(d) {
  return !!d && (!!d.esSujetoExcluido || String(d.tipoDte || '') === '14');
}

// The node `parte` ("emisor", "receptor") of a record's own JSON; null without one.
function _parteDelJSON(d, parte) {
  try {
    const j = d.jsonData && typeof d.jsonData === 'object' ? d.jsonData : null;
    const w = j && (j.identificacion ? j : _dteSobre(j));
    return w && w[parte] && typeof w[parte] === 'object' ? w[parte] : null;
  } catch (e) {
    return null;
  }
}

// Identification numbers as digits with their kind, taken from a party of a DTE and from loose
// numbers.
function _idsDeParte(nodo, sueltos) {
  const ids = [];
  function poner(v, clase) {
    const k = _nitClave(v);
    const c = clase || _claseIdentificacion(k);
    if (k && c) ids.push({ k, c });
  }
  if (nodo) {
    poner(nodo.nit);
    poner(nodo.numDocumento);
    poner(nodo.nrc, 'nrc');
  }
  (sueltos || []).forEach((v) => { poner(v); });
  return ids;
}

// The numbers of the taxpayer a purchase-side document belongs to: its receiver's, those of its
// own JSON and the receiver number that the download or the tax authority reported; for an
// excluded-subject invoice its issuer's, as the receiver there is the subject.
function _idsTitular(d) {
  if (esSujetoExcluidoDoc(d)) return _idsDeParte(_parteDelJSON(d, 'emisor'));
  return _idsDeParte(_parteDelJSON(d, 'receptor'), [d.docReceptorMH, d.nitReceptor, d.nitRec]);
}

// The name of the taxpayer a purchase-side document belongs to, trimmed and in upper case: the
// receiver's, or the issuer's of an excluded-subject invoice; empty when it names none.
export function titularNorm(d) {
  if (!d) return '';
  if (!esSujetoExcluidoDoc(d)) return _recNorm(d);
  const em = _parteDelJSON(d, 'emisor');
  const v = em ? (em.nombre || em.nombreComercial || '') : '';
  return typeof v === 'string' ? v.trim().toUpperCase() : '';
}

// Whether a purchase-side document belongs to another taxpayer: its owner (the receiver, or
// the issuer of an excluded-subject invoice) carries a NIT, DUI or NRC that can be compared
// with the active profile's and it is not the profile's.
export function esDeOtroContribuyente(d) {
  if (!d) return false;
  return _sonDeOtroContribuyente(_idsTitular(d));
}

// Whether identification numbers {k, c} name someone other than the active taxpayer: one of them
// can be compared with the profile's and none of them is the profile's. A profile under a DUI is
// a natural person whose NIT is that DUI, so a 14-digit NIT is someone else's; a profile under a
// 14-digit NIT may be a person's older NIT, and a DUI proves nothing against it.
export function _sonDeOtroContribuyente(ids) {
  const p = _perfilActivoDir();
  if (!p) return false;
  const propios = [];
  const nit = _nitClave(p.nit);
  const claseNit = _claseIdentificacion(nit);
  if (claseNit === 'nit' || claseNit === 'dui') propios.push({ k: nit, c: claseNit });
  const nrc = _nitClave(p.nrc);
  if (nrc.length >= 2) propios.push({ k: nrc, c: 'nrc' });
  if (!propios.length) return false;
  if (ids.some((r) => propios.some((x) => x.k === r.k))) return false;
  const comparables = (x, r) => x.c === r.c || (x.c === 'dui' && r.c === 'nit');
  return ids.some((r) => propios.some((x) => comparables(x, r)));
}

// The issuer's identification numbers of a sale, as digits with their kind.
export function _idsEmisorVenta(v) {
  const ids = [];
  const nit = _nitClave(v.nitEmi);
  if (_claseIdentificacion(nit)) ids.push({ k: nit, c: _claseIdentificacion(nit) });
  const nrc = _nitClave(v.nrcEmi);
  if (nrc.length >= 2) ids.push({ k: nrc, c: 'nrc' });
  return ids;
}

// The active taxpayer as a choice about another taxpayer's document is kept for: its NIT and
// NRC digits. A choice made under one profile does not hold under another.
export function _claveContribuyente() {
  const ids = _digitosContribuyente();
  return ids ? ids.nit + '/' + ids.nrc : '';
}

// A purchase addressed to another taxpayer that the user has not chosen to keep under the
// active profile: it stays out of the book, its annexes and the settlement, as an own sale does.
// The taxpayer's own documents are addressed to its customers and are judged as own sales.
export function _compraAjenaPendiente(d) {
  if (!d || d.emisorPropio || estaAnulado(d)) return false;
  if (d.receptorAceptado && d.receptorAceptado === _claveContribuyente()) return false;
  return esDeOtroContribuyente(d) && !_emitidoSegunPerfil(d);
}

// Whether a purchase-side document waits outside every figure for the user's choice.
export function _apartadoDeCompras(d) {
  return _esPosibleVenta(d) || _compraAjenaPendiente(d);
}

export function _comprasAjenas() {
  return _docsCompras().filter(_compraAjenaPendiente);
}

// Purchases that the active taxpayer issued become possible own sales: the issuer's name is
// set aside in `provApartado` (so that "Dejarlos en Compras" can give it back) and the record
// stays out of the book, its annex and the settlement until the user chooses. A record the user
// chose to keep (`provConfirmado`) is left alone. Returns how many records it marked.
export function marcarVentasPropias(lista) {
  let n = 0;
  (lista || []).forEach((d) => {
    if (!d || d.provConfirmado || !esEmitidoPorContribuyente(d)) return;
    const prov = String(d.proveedor || '').trim();
    if (d.provEraReceptor && !prov && d.emisorPropio) return;
    if (prov) d.provApartado = prov;
    if (!String(d.receptor || '').trim() && !d.nombreRec && prov) d.receptor = prov;
    d.proveedor = '';
    d.provPendiente = true;
    d.provDesdePDF = false;
    d.provEraReceptor = true;
    d.emisorPropio = true;
    n++;
  });
  return n;
}

_alRedibujar(['perfil'], () => { remarcarVentasPropias(_docsCompras()); });

// After the active profile's NIT or NRC changed: the loaded purchases that no longer carry the
// taxpayer's numbers get their name back, and those that now carry them are set aside. A
// document the user chose to keep stays kept. Returns {marcados, devueltos}.
function remarcarVentasPropias(lista) {
  let devueltos = 0;
  (lista || []).forEach((d) => {
    if (!d || !d.emisorPropio || _emitidoSegunPerfil(d)) return;
    delete d.emisorPropio;
    if (d.provConfirmado) return;
    const nom = String(d.proveedor || '').trim() || String(d.provApartado || '').trim();
    delete d.provApartado;
    if (nom) {
      d.proveedor = nom;
      d.provPendiente = false;
      d.provEraReceptor = false;
    }
    devueltos++;
  });
  return { marcados: marcarVentasPropias(lista), devueltos };
}

// "Dejarlos en Compras": the taxpayer's own documents whose name was set aside get it back as
// a name the user confirmed, and count in the book again; the others wait for a name in
// "Proveedores", as the dialog says.
function _dejarPosiblesVentas() {
  let n = 0;
  _posiblesVentas().forEach((d) => {
    // The taxpayer's own document without a name set aside is the taxpayer's: its name.
    const perfil = d.emisorPropio ? _perfilActivoDir() : null;
    const nom = String(d.proveedor || '').trim() || String(d.provApartado || '').trim() ||
      String((perfil && perfil.nombre) || '').trim();
    if (!nom) {
      if (d.emisorPropio) d.provConfirmado = true;
      return;
    }
    d.proveedor = nom;
    d.provPendiente = false;
    d.provEraReceptor = false;
    d.provConfirmado = true;
    delete d.provApartado;
    n++;
  });
  cerrarVal();
  if (n) {
    _redibujarAreas('compras-cambiadas');
    actualizarMetricasLocal();
  }
  _actualizarBotonVentas();
  return n;
}

_alRedibujar(['registros', 'perfil'], () => { _actualizarBotonVentas(); });

// A button of the register that shows how many documents wait for a choice, hidden at none.
export function _botonConCuenta(idBoton, idCuenta, n) {
  const b = _porId(idBoton);
  if (!b) return;
  b.style.display = n > 0 ? '' : 'none';
  const c = _porId(idCuenta);
  if (!c) return;
  _vaciar(c);
  if (n > 0) c.appendChild(_nodo('span', { className: 'pill', style: 'background:#a02020;color:#fff;border-radius:9px;padding:0 6px;font-size:11px', text: String(n) }));
}

export function _actualizarBotonVentas() {
  try {
    // One pass over the list for both buttons.
    let ventas = 0, ajenas = 0;
    _docsCompras().forEach((d) => {
      if (_esPosibleVenta(d)) ventas++;
      else if (_compraAjenaPendiente(d)) ajenas++;
    });
    _botonConCuenta('btnPosiblesVentas', 'posiblesVentasN', ventas);
    _botonConCuenta('btnComprasAjenas', 'comprasAjenasN', ajenas);
  } catch (e) { console.error(e); /* optional button */ }
}

// The taxpayer of a document as the list of set-apart purchases shows it: name and number.
function _receptorVisible(d) {
  const nombre = (esSujetoExcluidoDoc(d) ? titularNorm(d) : String(d.receptor || d.nombreRec || '').trim()) || '(sin nombre de receptor)';
  const ids = _idsTitular(d);
  return ids.length ? nombre + ' · ' + ids[0].k : nombre;
}

// The purchases addressed to another taxpayer, each with its receiver, and the two choices.
export function revisarComprasAjenas() {
  const lista = _comprasAjenas();
  if (!lista.length) { alert('No hay documentos dirigidos a otro contribuyente.'); return; }
  const c = _abrirValContenido();
  if (!c) return;
  const suma = _dinSuma(lista.map((d) => parseFloat(d.totalCompras) || 0));
  const filas = _listaApartados(lista, { id: 'ajenasLista' }, 'ajenaFila', (d) => [
    _nodo('span', { style: 'font-family:monospace', text: String(d.numControl || d.codigoGen || d.numDTE || '').slice(0, 34) }),
    _nodo('span', { text: ffecha(d.fecha) }),
    _nodo('span', { className: 'ajenaReceptor', text: _receptorVisible(d) }),
    _nodo('b', { style: 'margin-left:auto;color:#155724', text: '$' + fmt(d.totalCompras) }),
  ]);
  const perfil = _perfilActivoDir();
  [
    _nodo('h3', { style: 'color:#a02020' }, [_icono('user-question'), ' Documentos dirigidos a otro contribuyente']),
    _nodo('p', null, ['En ', _nodo('b', { text: _contar(lista.length, 'documento', 'documentos') }), ' el NIT, DUI o NRC del receptor no es el de ',
      _nodo('b', { text: String((perfil && perfil.nombre) || 'el contribuyente activo') }),
      lista.length === 1 ? '. Está fuera del Libro de Compras, de los anexos y de la liquidación.' : '. Están fuera del Libro de Compras, de los anexos y de la liquidación.']),
    _nodo('p', { style: 'color:#666' }, ['Si de verdad son compras suyas (por ejemplo, el emisor escribió mal su NIT), déjelos en Compras.']),
    filas,
    _nodo('p', null, ['Suma: ', _nodo('b', { text: '$' + fmt(suma) })]),
    _eleccionApartados(['btnDejarAjenas', 'Dejarlos en Compras', _dejarComprasAjenas], ['btnQuitarAjenas', 'Quitarlos de Compras', _quitarComprasAjenas]),
  ].forEach((n) => c.appendChild(n));
}

// "Dejarlos en Compras": the purchases addressed to another taxpayer count for the active one.
function _dejarComprasAjenas() {
  const clave = _claveContribuyente();
  const lista = _comprasAjenas();
  lista.forEach((d) => { d.receptorAceptado = clave; });
  cerrarVal();
  if (lista.length) {
    _redibujarAreas('compras-cambiadas');
    actualizarMetricasLocal();
  }
  _actualizarBotonVentas();
  return lista.length;
}

// Takes these documents out of the purchases, closes the window and redraws what counts them.
function _quitarDeCompras(lista) {
  quitarCompras(new Set(lista));
  cerrarVal();
  _redibujarAreas('compras-cambiadas');
  actualizarMetricasLocal();
  _actualizarBotonVentas();
}

function _quitarComprasAjenas() {
  const lista = _comprasAjenas();
  if (!lista.length) { cerrarVal(); return; }
  if (!confirm('Se quitarán ' + _contar(lista.length, 'documento', 'documentos') + ' de Compras.\n\nNo se borra nada de Hacienda ni de su correo: puede volver a cargarlos cuando quiera. ¿Continuar?')) return;
  _quitarDeCompras(lista);
}

export function _altoLista(fraccion, maximo) {
  const alto = typeof window.innerHeight === 'number' ? window.innerHeight : 800;
  return Math.min(Math.round(alto * fraccion), maximo) + 'px';
}

// The scrolling list of a window of documents set apart for the user's choice: one row a
// document, its cells from `celdas(d)`; `atributos` are the list's own (its id).
export function _listaApartados(lista, atributos, claseFila, celdas) {
  return _nodo('div', { ...atributos, style: 'max-height:' + _altoLista(0.34, 400) + ';overflow:auto;border:1px solid #e0e4ea;border-radius:6px;margin:8px 0' },
    lista.map((d) => _nodo('div', { className: claseFila || null, style: 'display:flex;gap:10px;padding:4px 8px;border-bottom:1px solid #f0f2f5' }, celdas(d))));
}

// The two choices under such a list: [id, text, action] to keep the documents where they are and
// to take them out.
export function _eleccionApartados([idDejar, textoDejar, dejar], [idQuitar, textoQuitar, quitar]) {
  return _nodo('div', { style: 'text-align:right' }, [
    _nodo('button', { className: 'btn', id: idDejar, text: textoDejar, onclick: () => { dejar(); } }), ' ',
    _nodo('button', { className: 'btn btn-danger', id: idQuitar, onclick: () => { quitar(); } }, [_icono('trash'), ' ' + textoQuitar]),
  ]);
}

export function revisarPosiblesVentas() {
  const lista = _posiblesVentas();
  if (!lista.length) { alert('No hay documentos de este tipo.'); return; }
  const c = _abrirValContenido();
  if (!c) return;
  const suma = _dinSuma(lista.map((d) => parseFloat(d.totalCompras) || 0));
  const filas = _listaApartados(lista, null, '', (d) => [
    _nodo('span', { style: 'font-family:monospace', text: String(d.numControl || d.codigoGen || d.numDTE || '').slice(0, 34) }),
    _nodo('span', { text: String(d.fecha || '') }),
    _nodo('b', { style: 'margin-left:auto;color:#155724', text: '$' + fmt(d.totalCompras) }),
  ]);
  [
    _nodo('h3', { style: 'color:#a02020' }, [_icono('arrow-back-up'), ' ¿Estos documentos son ventas suyas?']),
    _nodo('p', null, ['En ', _nodo('b', { text: lista.length + ' documento(s)' }), ' el emisor que aparece en el PDF es ',
      _nodo('b', { text: 'usted mismo' }), ', no un proveedor. Eso normalmente significa que ',
      _nodo('b', { text: 'usted emitió ese documento' }), ': es una venta, y no corresponde al Libro de Compras.']),
    _nodo('p', { style: 'color:#666' }, ['Si en realidad son compras (por ejemplo, un documento que le emitieron a nombre parecido), déjelos y escriba el proveedor en la ventana ',
      _nodo('b', { text: 'Proveedores' }), '.']),
    filas,
    _nodo('p', null, ['Suma de los ', String(lista.length), ' documentos: ', _nodo('b', { text: '$' + fmt(suma) })]),
    _eleccionApartados(['btnDejarVentas', 'Dejarlos en Compras', _dejarPosiblesVentas], ['btnQuitarVentas', 'Quitarlos de Compras', _quitarPosiblesVentas]),
  ].forEach((n) => c.appendChild(n));
}

export function _quitarPosiblesVentas() {
  const lista = _posiblesVentas();
  if (!lista.length) { cerrarVal(); return; }
  if (!confirm('Se quitarán ' + lista.length + ' documento(s) del Libro de Compras.\n\nNo se borra nada de Hacienda ni de su correo: puede volver a cargarlos cuando quiera. ¿Continuar?')) return;
  _quitarDeCompras(lista);
}
