// The receiver rules, which clear a supplier name that is really the taxpayer's own (a PDF's
// layout can make the issuer reader take the receptor's block), and the supplier
// identification dialog, where the user names each supplier once for every document of the
// same NIT.

import { velarixNotify } from '../shell/avisos.js';
import { fmt } from '../shell/helpers.js';
import { _icono, _nodo } from '../shell/nodos.js';
import { _docsCompras, _redibujarAreas } from '../shell/servicios.js';
import { _abrirValContenido, cerrarVal } from '../shell/navegacion.js';
import { actualizarMetricasLocal, renderDocs } from '../documents/bandeja.js';
import { verPDF, verPDFBandeja } from '../documents/archivos.js';
import {
  _altoLista, _bandejaLista, _docContribuyente, _nombresParecidos, _provDeJSONOficial, _provPendientes,
  _receptoresDistintos, _receptorNorm, dirProvRecordar, receptorMarcar,
} from './directorio.js';
import { _perfilActivoDir, esEmitidoPorContribuyente, esSujetoExcluidoDoc } from './titular_documento.js';

// The identification dialog's state between its opening and its saving.
export let _provEnBandeja = false;
export let _provClaves = [];
export let _provGrupos = new Map();

export function _mismoNombre(a, b) {
  const x = _receptorNorm(a);
  const y = _receptorNorm(b);
  if (x.length < 4 || y.length < 4) return false;
  return _nombresParecidos(x, y);
}

export function _nombresReceptorConocidos() {
  const vistos = [];
  // A month's records carry a handful of receiver names thousands of times: each written form
  // is normalised once, in the order it first appears.
  const tomados = new Set();
  function poner(v) {
    const n = _receptorNorm(v);
    if (n.length > 4 && vistos.indexOf(n) < 0) vistos.push(n);
  }
  function ponerDe(d) {
    if (!d) return;
    const r = d.receptor;
    const clave = r === undefined || r === null ? '' : String(r);
    // The receivers of the taxpayer's own sales are its customers, who may also sell to it; the
    // receiver of an excluded subject's invoice is the subject who sells.
    if (!clave || tomados.has(clave) || esEmitidoPorContribuyente(d) || esSujetoExcluidoDoc(d)) return;
    tomados.add(clave);
    poner(clave);
  }
  try {
    _docsCompras().forEach(ponerDe);
    _bandejaLista().forEach(ponerDe);
    const p = _perfilActivoDir();
    if (p) poner(p.nombre);
  } catch (e) { console.error(e); /* the names gathered so far still guide the cleaning */ }
  return vistos;
}

// A name confirmed by the user or written by the issuer in an official JSON is never cleared
// by a guess (a name seen in other documents, a name that repeats).
function _nombreProtegido(d) {
  return !!d.provConfirmado || _provDeJSONOficial(d);
}

// Clears the supplier of a record whose name is the receiver's. The receiver's name is set
// only when the record has none.
function _pasarAReceptor(d) {
  if (!String(d.receptor || '').trim()) d.receptor = d.proveedor;
  d.proveedor = '';
  d.provPendiente = true;
  d.provDesdePDF = false;
  d.provEraReceptor = true;
}

export function depurarPorReceptoresConocidos(lista) {
  const conocidos = _nombresReceptorConocidos();
  if (!conocidos.length) return 0;
  let n = 0;
  let ctr = null;
  (lista === undefined ? _docsCompras() : lista || []).forEach((d) => {
    if (!d || !String(d.proveedor || '').trim() || esSujetoExcluidoDoc(d)) return;
    if (!(d.provDesdePDF || d.provPendiente || d.provIncompleto || d.origenMH) || d.provConfirmado) return;
    const p = _receptorNorm(d.proveedor);
    const r = conocidos.find((x) => _nombresParecidos(p, x));
    if (!r) return;
    _pasarAReceptor(d);
    try {
      let doc = d.docReceptorMH;
      if (!doc) {
        if (ctr === null) ctr = _docContribuyente();
        doc = ctr;
      }
      receptorMarcar(r, doc);
    } catch (e) { console.error(e); /* the record is cleared all the same */ }
    n++;
  });
  return n;
}

export function _mhDepurarReceptorGrupo(lista) {
  let n = 0;
  (lista || []).forEach((d) => {
    if (!d || !String(d.proveedor || '').trim() || esSujetoExcluidoDoc(d)) return;
    if (!_mismoNombre(d.proveedor, d.receptor)) return;
    receptorMarcar(d.proveedor, d.docReceptorMH || d.nitRec);
    _pasarAReceptor(d);
    n++;
  });
  return n;
}

function _distintosSeguro(lista) {
  // Unknown reads as one receiver: the rules that need several stay off.
  try { return _receptoresDistintos(lista); } catch (e) { return 1; }
}

export function _mhDepurarReceptor(docsNuevos) {
  const nuevos = docsNuevos || [];
  if (!nuevos.length) return 0;
  // An excluded subject's invoice is issued by the buyer to the subject who sells: its
  // receiver, by name or number, is its supplier, and no rule below applies to it.
  const L = (_docsCompras().length > nuevos.length ? _docsCompras() : nuevos).filter((d) => !esSujetoExcluidoDoc(d));
  let c = 0;
  // The document's own receiver named as its supplier.
  L.forEach((d) => {
    if (!d || !String(d.proveedor || '').trim() || !String(d.receptor || '').trim()) return;
    if (!_mismoNombre(d.proveedor, d.receptor)) return;
    receptorMarcar(d.proveedor, d.docReceptorMH || d.nitRec);
    d.proveedor = '';
    d.provPendiente = true;
    d.provDesdePDF = false;
    d.provEraReceptor = true;
    c++;
  });
  // The supplier's NIT is the receiver's number.
  const S = new Set();
  L.forEach((d) => {
    if (!d) return;
    const rec = String(d.docReceptorMH || '').replace(/\D/g, '');
    const np = String(d.nitProv || '').replace(/\D/g, '');
    if (!rec || !np || !(rec === np || rec.indexOf(np) >= 0 || np.indexOf(rec) >= 0)) return;
    const prov = String(d.proveedor || '').trim();
    if (prov) {
      S.add(_receptorNorm(prov));
      receptorMarcar(prov, d.docReceptorMH);
      if (!String(d.receptor || '').trim()) d.receptor = prov;
    }
    d.proveedor = '';
    d.nitProv = '';
    d.nrcProv = '';
    d.provPendiente = true;
    d.provEraReceptor = true;
    c++;
  });
  // The guesses that follow only hold with one receiver: a customer may buy everything from
  // one supplier.
  if (_distintosSeguro(L) > 1) return c;
  L.forEach((d) => {
    if (!d || !S.size || !String(d.proveedor || '').trim() || _nombreProtegido(d)) return;
    if (!S.has(_receptorNorm(d.proveedor))) return;
    if (!String(d.receptor || '').trim()) d.receptor = d.proveedor;
    d.proveedor = '';
    d.provPendiente = true;
    d.provEraReceptor = true;
    c++;
  });
  if (L.length < 3) return c;
  if (_distintosSeguro(L) > 1) {
    const grupos = new Map();
    L.forEach((d) => {
      if (!d) return;
      const k = String(d.docReceptorMH || '').replace(/\D/g, '') || String(d.nitRec || '').replace(/\D/g, '');
      if (!grupos.has(k)) grupos.set(k, []);
      grupos.get(k).push(d);
    });
    grupos.forEach((g, k) => { if (k && g.length >= 3) c += _mhDepurarReceptorGrupo(g); });
    return c;
  }
  // A name that keeps coming back as supplier is the taxpayer's own.
  const cuenta = new Map();
  L.forEach((d) => {
    const n = d ? _receptorNorm(d.proveedor) : '';
    if (n) cuenta.set(n, (cuenta.get(n) || 0) + 1);
  });
  const umbral = Math.max(3, Math.ceil(L.length * 0.25));
  L.forEach((d) => {
    if (!d || _nombreProtegido(d)) return;
    const n = _receptorNorm(d.proveedor);
    if (!n || (cuenta.get(n) || 0) < umbral) return;
    _pasarAReceptor(d);
    c++;
  });
  return c;
}

// ---- identification dialog ----

// `guardado`: the confirmation of the save that reopens the dialog, shown at its top, where the
// user is looking (the notice alone, at the top of the window, goes unseen).
export function identificarProveedores(enBandeja, guardado) {
  _provEnBandeja = !!enBandeja;
  const grupos = _provPendientes(!!enBandeja);
  const claves = Array.from(grupos.keys()).map((k, i) => ({ k: k, i: i, n: grupos.get(k).docs.length }))
    .sort((a, b) => b.n - a.n || a.i - b.i).map((x) => x.k);
  const c = _abrirValContenido();
  if (!c) return;
  if (!claves.length) {
    [
      _nodo('div', { style: 'font-size:42px;text-align:center;color:#155724', text: '✓' }),
      _nodo('p', { style: 'text-align:center' }, [_nodo('b', { style: 'color:#155724', text: 'Todos los proveedores están identificados' })]),
      _nodo('p', { style: 'text-align:center', text: 'No hay documentos sin nombre de proveedor.' }),
      _nodo('div', { style: 'text-align:right' }, [_nodo('button', { className: 'btn', text: 'Cerrar', onclick: () => { cerrarVal(); } })]),
    ].forEach((n) => c.appendChild(n));
    return;
  }
  _provClaves = claves;
  _provGrupos = grupos;
  const total = claves.reduce((s, k) => s + grupos.get(k).docs.length, 0);
  const lista = _nodo('div', { style: 'max-height:' + _altoLista(0.37, 450) + ';overflow:auto;margin:8px 0' });
  function alEnter(ev) { if (ev.key === 'Enter') _provGuardar(); }
  claves.forEach((k, i) => {
    const g = grupos.get(k);
    const confirmado = g.docs.length > 0 && g.docs.every((d) => d.provConfirmado);
    lista.appendChild(_nodo('div', { className: 'provGrupo', style: 'border:1px solid #e0e4ea;border-radius:6px;padding:8px;margin-bottom:6px' + (confirmado ? ';background:#eef8ee' : '') }, [
      _nodo('div', { style: 'display:flex;gap:8px;align-items:center;flex-wrap:wrap' }, [
        confirmado ? _nodo('span', { title: 'Ya lo confirmó usted', style: 'color:#155724', text: '✓' }) : null,
        g.nit ? _nodo('b', { style: 'font-family:monospace', text: g.nit }) : _nodo('span', { style: 'color:#888', text: '(escriba el NIT abajo)' }),
        g.nrc ? _nodo('span', { text: 'NRC ' + g.nrc }) : null,
        _nodo('span', { className: 'badge b-info', text: g.docs.length + (g.docs.length >= 2 ? ' docs' : ' doc') }),
        _nodo('span', { className: 'badge b-ok', text: '$' + fmt(g.monto) }),
        _nodo('button', { className: 'btn btn-sm', style: 'margin-left:auto', title: 'Abrir el documento para ver de quién es', onclick: () => { _provVerDoc(i); } }, [_icono('eye'), ' Ver']),
      ]),
      _nodo('input', { type: 'text', className: 'provNombre', 'data-i': String(i), value: g.sugerido, placeholder: 'Escriba el nombre del proveedor...', style: 'width:100%;margin-top:6px', onkeydown: alEnter }),
      _nodo('div', { style: 'display:flex;gap:6px;margin-top:4px' }, [
        _nodo('input', { type: 'text', className: 'provNit', 'data-i': String(i), value: g.nit, placeholder: 'NIT del proveedor (0000-000000-000-0)', style: 'flex:2;font-family:monospace', onkeydown: alEnter }),
        _nodo('input', { type: 'text', className: 'provNrc', 'data-i': String(i), value: g.nrc, placeholder: 'NRC', style: 'flex:1', onkeydown: alEnter }),
      ]),
    ]));
  });
  [
    _nodo('h3', null, [_icono('address-book'), ' Identificar proveedores']),
    guardado ? _nodo('div', { id: 'provGuardadoMsg', className: 'alert as', role: 'status' }, [_icono('check'), ' ' + guardado]) : null,
    _nodo('p', null, [_nodo('b', { text: total + ' documento(s)' }), ' de ', _nodo('b', { text: claves.length + ' proveedor(es)' }),
      ' cuyo nombre no viene de Hacienda. Escríbalo o corríjalo aquí: se guarda para siempre y se aplica a todos los documentos con el mismo NIT. Los marcados con ✓ ya los confirmó usted, pero puede corregirlos cuando quiera.']),
    lista,
    _nodo('p', { style: 'color:#666' }, ['Puede llenar solo los que reconozca y volver después con el botón ', _nodo('b', { text: 'Identificar proveedores' }), ' en la pestaña Compras.']),
    _nodo('div', { style: 'text-align:right' }, [
      _nodo('button', { className: 'btn', text: 'Cerrar', onclick: () => { cerrarVal(); } }), ' ',
      _nodo('button', { className: 'btn btn-primary', id: 'btnProvGuardar', onclick: () => { _provGuardar(); } }, [_icono('device-floppy'), ' Guardar nombres']),
    ]),
  ].filter(Boolean).forEach((n) => c.appendChild(n));
  setTimeout(() => {
    const f = c.querySelector('.provNombre');
    if (f) f.focus();
  }, 60);
}

export function _provVerDoc(i) {
  const g = _provGrupos && _provGrupos.get(_provClaves[i]);
  if (!g || !g.docs.length) return;
  const d = g.docs[0];
  if (d.tienePDF) {
    if (_provEnBandeja) verPDFBandeja(_bandejaLista().indexOf(d));
    else verPDF(_docsCompras().indexOf(d));
    return;
  }
  alert('Documento: ' + (d.numDTE || d.codigoGen || '') + '\nFecha: ' + (d.fecha || '') + '\nTotal: $' + fmt(d.totalCompras));
}

export function _provGuardar() {
  const nombres = document.querySelectorAll('#valContent .provNombre');
  const nits = document.querySelectorAll('#valContent .provNit');
  const nrcs = document.querySelectorAll('#valContent .provNrc');
  let grupos = 0;
  let documentos = 0;
  nombres.forEach((campo, j) => {
    const nom = String(campo.value || '').trim();
    if (nom.length < 3) return;
    const g = _provGrupos.get(_provClaves[parseInt(campo.getAttribute('data-i'), 10)]);
    if (!g) return;
    const nit = nits[j] ? String(nits[j].value || '').trim() : '';
    const nrc = nrcs[j] ? String(nrcs[j].value || '').trim() : '';
    if (nit) g.nit = nit;
    if (nrc) g.nrc = nrc;
    const sug = _receptorNorm(g.sugerido);
    const nuevo = _receptorNorm(nom);
    // A cut-short name completed (the suggestion begins the new name) is the same supplier:
    // the suggestion is not the receiver's.
    const distinto = sug && sug !== nuevo && nuevo.indexOf(sug) !== 0;
    g.docs.forEach((d) => {
      if (distinto && d.docReceptorMH) {
        receptorMarcar(g.sugerido, d.docReceptorMH);
      }
      d.proveedor = nom;
      if (g.nit) d.nitProv = g.nit;
      if (g.nrc) d.nrcProv = g.nrc;
      d.provPendiente = false;
      d.provDesdePDF = false;
      d.provIncompleto = false;
      d.provConfirmado = true;
      documentos++;
    });
    if (g.nit) dirProvRecordar(g.nit, nom, g.nrc);
    grupos++;
  });
  if (!grupos) { alert('Escriba al menos un nombre de proveedor.'); return; }
  const enBandeja = _provEnBandeja;
  try {
    if (enBandeja) renderDocs(); else _redibujarAreas('compras-cambiadas');
    actualizarMetricasLocal();
  } catch (e) { console.error(e); /* the names are applied and stored; only the view is stale */ }
  cerrarVal();
  const aviso = grupos + ' proveedor(es) identificado(s): se aplicaron a ' + documentos +
    ' documento(s) y quedaron guardados para los próximos meses.';
  velarixNotify(aviso, 'ok');
  setTimeout(() => {
    if (_provPendientes(enBandeja).size) identificarProveedores(enBandeja, aviso);
  }, 900);
}
