// The registers of the period kept on disk as they change, so that a reload, a closed window or
// a browser that died loses none of the work: the engine keeps one copy per taxpayer (its NIT,
// or its profile when it has none) and period being worked (the one chosen in the books'
// panels), apart from the archive, and offers each copy back, or lets the user discard it,
// once no open window holds it. Archiving the period settles its copy; archiving stays the
// user's own act.

import { velarixNotify } from '../shell/avisos.js';
import { MESES } from '../shell/helpers.js';
import { _nodo, _porId } from '../shell/nodos.js';
import { _perfilActivoKey, _perfiles, bandejaCorreo, ponerDocs, ponerVentasDocs } from '../shell/estado.js';
import { _alRedibujar, _contar, _docsCompras, _ventasLista } from '../shell/servicios.js';
import { _selectoresPeriodo } from '../shell/paneles.js';
import { _archNitDigitos, _srvCaido } from '../shell/archivo_comun.js';
import { _ponerPeriodo } from '../shell/periodo_auto.js';
import { _perfilActivo, seleccionarContribuyente } from '../shell/perfiles.js';
import { _expRedibujar } from './explorador.js';
import { renderDocs } from '../documents/bandeja.js';
import { ponerSaldos, saldosDe } from '../books/saldos_liquidacion.js';

// Quiet time after a change before the registers are written.
const _TRAB_ESPERA_MS = 1000;
// How often the lists are looked at for changes that no event announced (a load that ends
// later, a verification that marks records in place).
const _TRAB_VIGILANCIA_MS = 4000;
// For this long after the user's last action the lists are compared whole at each look.
const _TRAB_ACTIVIDAD_MS = 20000;
// How often this window renews its hold on its copy and looks for copies no window holds; the
// engine lets a hold go some seconds after the last renewal.
const _TRAB_LATIDO_MS = 2500;

// This window's id, kept across its reloads (the same tab), new for every other window.
const _trabVentana = (() => {
  const clave = 'velarix_ventana_trabajo';
  try {
    const v = sessionStorage.getItem(clave);
    if (v) return v;
  } catch (e) { /* no storage: a new id */ }
  const nueva = 'v' + Date.now().toString(36) + Math.random().toString(36).slice(2, 10);
  try { sessionStorage.setItem(clave, nueva); } catch (e) { /* the id lasts as long as the page */ }
  return nueva;
})();

let _trabClave = null;         // the key {nit, perfil, anio, mes} this page last saved under
let _trabIds = [];             // the identities of the records of that save
let _trabAsentado = '';        // the request whose registers were archived: it is not sent again
let _trabUltimo = '';          // the request last saved: the same text is not sent again
let _trabReloj = null;
let _trabEnCurso = false;
let _trabOtraVez = false;
let _trabActividad = 0;
let _trabListas = [null, null, -1, -1];
let _trabOfertas = [];         // copies offered at start, not yet recovered or discarded
let _trabAvisado = '';         // the last failure shown, so that it is not repeated at each save
let _trabDentro = false;       // the page is unlocked: nothing is read or written behind the lock

function _trabMismoTitular(a, b) {
  return !!a && !!b && a.nit === b.nit && (a.nit !== '' || (a.perfil || '') === (b.perfil || ''));
}

function _trabMisma(a, b) {
  return _trabMismoTitular(a, b) && a.anio === b.anio && a.mes === b.mes;
}

// What names a copy to the engine: the NIT, or the profile of a taxpayer without one.
function _trabLlave(c) {
  return { nit: c.nit, ...(c.nit ? {} : { perfil: c.perfil || '' }), anio: c.anio, mes: c.mes, ventana: _trabVentana };
}

// The taxpayer and the period the user works: the one chosen in the purchases book's panel,
// which every book panel follows (the records may be dated in other months).
function _trabClaveActual() {
  const p = _perfilActivo();
  const sel = (id, v) => { const el = _porId(id); return el && el.value ? String(el.value) : v; };
  const hoy = new Date();
  const nit = _archNitDigitos(p);
  return {
    nit, perfil: nit || !p ? '' : String(_perfilActivoKey),
    anio: sel('lAnio', String(hoy.getFullYear())),
    mes: sel('lMes', String(hoy.getMonth() + 1)).padStart(2, '0'),
    contribuyente: p && p.nombre ? String(p.nombre) : '',
  };
}

// The PDF bytes the kept registers carry at most (as text): a PDF loaded from the user's own
// files exists nowhere else once the page is gone, so each record keeps its PDF while they fit;
// past that only the records go, and the save stays within what the engine takes.
export const _TRAB_PDF_MAX = 40 * 1024 * 1024;

// A record as it is kept: the engine index of the current download stays out (a later engine
// holds another download), and the PDF bytes when `conPdf` is false.
function _trabCopia(d, conPdf) {
  const c = {};
  for (const k of Object.keys(d || {})) {
    if (k === '_idxServidor' || (k === 'pdfData' && !conPdf)) continue;
    c[k] = d[k];
  }
  return c;
}

// The save request of the registers under that key.
function _trabPedido(clave, compras, ventas) {
  let resto = _TRAB_PDF_MAX;
  const copia = (d) => {
    const pdf = d && typeof d.pdfData === 'string' ? d.pdfData.length : 0;
    const conPdf = pdf > 0 && pdf <= resto;
    if (conPdf) resto -= pdf;
    return _trabCopia(d, conPdf);
  };
  // The settlement's typed carry-overs of the period go with its registers, and so does what the
  // authority said of the inbox's documents, which the engine's download does not hold.
  const saldos = saldosDe(clave.anio, clave.mes);
  const mh = _trabBandejaMH().map((d) => _trabCopia(d, false));
  return JSON.stringify({
    accion: 'guardar', ..._trabLlave(clave), contribuyente: clave.contribuyente,
    trabajo: { version: 1, docs: compras.map(copia), ventas: ventas.map(copia), ...(saldos ? { saldos } : {}), ...(mh.length ? { bandejaMH: mh } : {}) },
  });
}

// The inbox's records the authority's look-up or verification has answered for.
function _trabBandejaMH() {
  return (Array.isArray(bandejaCorreo) ? bandejaCorreo : []).filter((d) => d && (d.origenMH || d.estadoMH || d.anuladoMH));
}

// What the authority said of inbox records, recovered and not yet found in the inbox (it loads
// from the engine on its own time), by identity.
const _trabMHPendiente = new Map();

// The recovered answers written into the inbox's records of the same identity; the record's
// place in the engine's download stays its own.
function _trabAplicarMH() {
  if (!_trabMHPendiente.size) return;
  let alguno = false;
  for (const d of Array.isArray(bandejaCorreo) ? bandejaCorreo : []) {
    const k = _trabIdentidad(d);
    const r = k && _trabMHPendiente.get(k);
    if (!r) continue;
    const idx = d._idxServidor;
    Object.assign(d, r);
    if (idx !== undefined) d._idxServidor = idx;
    _trabMHPendiente.delete(k);
    alguno = true;
  }
  if (alguno) renderDocs();
}
_alRedibujar(['bandeja-cargada', 'invalidados-correo'], () => { setTimeout(_trabAplicarMH, 0); });

function _trabNombre(o) {
  const nombre = o && o.contribuyente ? String(o.contribuyente) : '';
  if (nombre) return nombre;
  return o && o.nit ? 'NIT ' + o.nit : 'sin contribuyente';
}

function _trabPeriodoTexto(o) {
  return (MESES[parseInt(o.mes, 10)] || o.mes) + ' ' + o.anio;
}

function _trabFalla(texto, tipo) {
  if (_trabAvisado === texto) return;
  _trabAvisado = texto;
  velarixNotify(texto, tipo || 'err');
}

async function _trabPost(datos) {
  const r = await fetch('/api/trabajo', {
    method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: typeof datos === 'string' ? datos : JSON.stringify(datos),
  });
  return JSON.parse(await r.text());
}

// The registers were emptied: by the user in the period being worked, whose copy goes too; for
// another taxpayer or period, whose copy stays on disk for later.
async function _trabVaciados(clave) {
  if (!_trabClave) return;
  if (_trabMisma(_trabClave, clave)) {
    const j = await _trabPost({ accion: 'descartar', ..._trabLlave(_trabClave) });
    if (!j || j.ok !== true) return;
  } else {
    await _trabPost({ accion: 'latido', ventana: _trabVentana });
  }
  _trabClave = null;
  _trabUltimo = '';
  _trabIds = [];
}

// Whether the lists hold every record of the last save: the same work moved to another period.
function _trabContieneAnterior(compras, ventas) {
  const ahora = new Set(compras.concat(ventas).map(_trabIdentidad).filter(Boolean));
  return _trabIds.every((k) => ahora.has(k));
}

async function _trabGuardarUnaVez() {
  const compras = _docsCompras();
  const ventas = _ventasLista();
  const clave = _trabClaveActual();
  if (!compras.length && !ventas.length) {
    await _trabVaciados(clave);
    return;
  }
  // A copy offered at start and not yet recovered is not written over.
  if (_trabOfertas.some((o) => _trabMisma(o, clave))) {
    _trabFalla('Hay trabajo sin archivar de ' + _trabNombre(clave) + ', ' + _trabPeriodoTexto(clave) +
      ' que no ha recuperado: mientras no lo recupere o lo descarte, lo que carga ahora no se guarda en el disco.', 'info');
    return;
  }
  const texto = _trabPedido(clave, compras, ventas);
  if (texto === _trabUltimo && _trabMisma(clave, _trabClave)) return;
  if (texto === _trabAsentado) return;
  const j = await _trabPost(texto);
  if (!j || j.ok !== true) {
    _trabFalla('⚠ No se pudo guardar el trabajo sin archivar: ' + ((j && j.mensaje) || 'el programa no respondió.'), j && j.ocupado ? 'info' : 'err');
    return;
  }
  _trabAvisado = '';
  const anterior = _trabClave;
  const movida = anterior && !_trabMisma(anterior, clave) && _trabMismoTitular(anterior, clave) && _trabContieneAnterior(compras, ventas);
  _trabClave = { nit: clave.nit, perfil: clave.perfil, anio: clave.anio, mes: clave.mes };
  _trabUltimo = texto;
  _trabIds = compras.concat(ventas).map(_trabIdentidad).filter(Boolean);
  // The same work moved to another period of its taxpayer: the copy under the old key goes.
  // Work of another period or taxpayer that these lists replaced stays, and is offered.
  if (movida) await _trabPost({ accion: 'descartar', ..._trabLlave(anterior) });
  else if (anterior && !_trabMisma(anterior, clave)) _trabOfrecer();
}

// One save at a time; a change during a save is saved once that one ends.
async function _trabGuardar() {
  if (!_trabDentro) return;
  if (_trabEnCurso) { _trabOtraVez = true; return; }
  _trabEnCurso = true;
  try {
    do {
      _trabOtraVez = false;
      try {
        await _trabGuardarUnaVez();
      } catch (e) {
        _trabFalla('⚠ No se pudo guardar el trabajo sin archivar: el programa no respondió.');
      }
    } while (_trabOtraVez);
  } finally {
    _trabEnCurso = false;
  }
}

function _trabCambio() {
  _trabActividad = Date.now();
  if (_trabReloj) clearTimeout(_trabReloj);
  _trabReloj = setTimeout(() => { _trabReloj = null; _trabGuardar(); }, _TRAB_ESPERA_MS);
}

function _trabVigilar() {
  const c = _docsCompras();
  const v = _ventasLista();
  const otra = c !== _trabListas[0] || v !== _trabListas[1] || c.length !== _trabListas[2] || v.length !== _trabListas[3];
  _trabListas = [c, v, c.length, v.length];
  if (otra || Date.now() - _trabActividad < _TRAB_ACTIVIDAD_MS) _trabGuardar();
}

['change', 'input', 'click', 'drop'].forEach((tipo) => document.addEventListener(tipo, _trabCambio, true));
_alRedibujar(['registros', 'contribuyente', 'perfil', 'compras', 'compras-cambiadas', 'compras-filtradas', 'compras-vaciadas',
  'compras-verificadas', 'ventas-cambiadas', 'ventas-filtradas', 'ventas-verificadas', 'anticipos-verificados',
  'retenciones-verificadas', 'sujetos-verificados', 'invalidados-correo'], _trabCambio);

// --- the offer at start ---

function _trabCajaOfertas() {
  let caja = _porId('trabajoOfertas');
  if (caja) return caja;
  const nav = document.querySelector('.app > .nav');
  if (!nav) return null;
  caja = _nodo('div', { id: 'trabajoOfertas', style: 'margin:10px 16px 0' });
  nav.parentNode.insertBefore(caja, nav.nextSibling);
  return caja;
}

function _trabIdOferta(o) {
  return 'trabOferta_' + (o.nit || 'sin-nit-' + String(o.perfil || '').replace(/[^A-Za-z0-9_-]/g, '_')) + '_' + o.anio + '-' + o.mes;
}

function _trabSinOferta(o) {
  _trabOfertas = _trabOfertas.filter((x) => !_trabMisma(x, o));
  const el = _porId(_trabIdOferta(o));
  if (el) el.remove();
}

function _trabQuitarOferta(o) {
  _trabSinOferta(o);
  _trabCambio();
}

function _trabFechaGuardado(iso) {
  const f = new Date(iso);
  if (!iso || isNaN(f.getTime())) return '';
  const dos = (n) => String(n).padStart(2, '0');
  return dos(f.getDate()) + '/' + dos(f.getMonth() + 1) + '/' + f.getFullYear() + ' a las ' + dos(f.getHours()) + ':' + dos(f.getMinutes());
}

function _trabTextoCuenta(o) {
  const n = (x) => Number(x) || 0;
  return _contar(n(o.compras), 'compra', 'compras') + ' y ' + _contar(n(o.ventas), 'venta', 'ventas');
}

function _trabPintarOferta(o) {
  const caja = _trabCajaOfertas();
  if (!caja) return;
  const cuando = _trabFechaGuardado(o.guardado);
  const recuperar = _nodo('button', { type: 'button', className: 'btn btn-primary btn-sm', 'data-trab': 'recuperar',
    text: 'Recuperar el trabajo sin archivar de ' + _trabNombre(o) + ' — ' + _trabPeriodoTexto(o) });
  recuperar.addEventListener('click', () => { _trabRecuperar(o); });
  const descartar = _nodo('button', { type: 'button', className: 'btn btn-sm', 'data-trab': 'descartar', text: 'Descartar' });
  descartar.addEventListener('click', () => { _trabDescartarOferta(o); });
  const nit = o.nit ? ' (NIT ' + o.nit + ')' : '';
  caja.appendChild(_nodo('div', { id: _trabIdOferta(o), className: 'alert aw', style: 'flex-wrap:wrap' }, [
    _nodo('span', { style: 'flex:1 1 320px', text: '⚠ Quedó trabajo sin archivar de ' + _trabNombre(o) + nit + ', ' + _trabPeriodoTexto(o) +
      ': ' + _trabTextoCuenta(o) + (cuando ? ', guardado el ' + cuando : '') + '. No está en el archivo.' }),
    recuperar, descartar,
  ]));
}

// Offers every copy on disk that no open window holds, this one's own copy aside; an offer
// whose copy another window took or discarded meanwhile goes.
async function _trabOfrecer() {
  let j;
  try {
    j = await _trabPost({ accion: 'lista', ventana: _trabVentana });
  } catch (e) {
    return;
  }
  if (!j || j.ok !== true || !Array.isArray(j.trabajos)) return;
  const libres = j.trabajos.filter((o) => o && typeof o === 'object' && !o.ocupado && !_trabMisma(o, _trabClave));
  for (const o of _trabOfertas.slice()) if (!libres.some((x) => _trabMisma(x, o))) _trabSinOferta(o);
  for (const o of libres) {
    if (_trabOfertas.some((x) => _trabMisma(x, o))) continue;
    _trabOfertas.push(o);
    _trabPintarOferta(o);
  }
}

// This window's hold on its copy, renewed; then the copies left free are offered.
async function _trabLatido() {
  try {
    if (_trabClave) {
      const j = await _trabPost({ accion: 'latido', ..._trabLlave(_trabClave) });
      if (j && j.ocupado) _trabFalla('⚠ ' + j.mensaje, 'info');
    }
    await _trabOfrecer();
  } catch (e) { /* the engine is gone: the next save says so */ }
}

// Makes the profile the copy belongs to the active one (by its NIT, or, without one, the very
// profile that kept it); false when the user keeps the taxpayer or no profile can take the work
// without mixing it with another taxpayer's.
function _trabActivarTitular(o) {
  const nit = _archNitDigitos(o);
  const activo = _perfilActivo();
  const perfil = nit ? '' : String(o.perfil || '');
  if (_archNitDigitos(activo) === nit && (nit || !perfil || _perfilActivoKey === perfil)) return true;
  const clave = nit
    ? Object.keys(_perfiles || {}).find((k) => _perfiles[k] && _archNitDigitos(_perfiles[k]) === nit)
    : Object.keys(_perfiles || {}).find((k) => k === perfil && _perfiles[k] && !_archNitDigitos(_perfiles[k]));
  if (clave === undefined) {
    if (!nit && !perfil) return true;
    alert(nit ? 'Ese trabajo es del NIT ' + nit + ' y ningún perfil de contribuyente tiene ese NIT: créelo (o corrija su NIT) para recuperarlo.'
      : 'Ese trabajo es de un perfil sin NIT que ya no existe: no se puede recuperar en otro contribuyente.');
    return false;
  }
  seleccionarContribuyente(clave);
  return _perfilActivoKey === clave;
}

// Identity of a record for the merge with what is loaded.
function _trabIdentidad(d) {
  const v = d && (d.codigoGen || d.numControl || d.numDTE);
  return v ? String(v).toUpperCase() : '';
}

function _trabUnir(cargados, recuperados) {
  const vistos = new Set(cargados.map(_trabIdentidad).filter(Boolean));
  return cargados.concat(recuperados.filter((d) => { const k = _trabIdentidad(d); return !k || !vistos.has(k); }));
}

// A request about an offered copy: its answer, or null once the user has been told why it failed.
async function _trabPedirOferta(accion, o, fallo) {
  let j;
  try {
    j = await _trabPost({ accion, ..._trabLlave(o) });
  } catch (e) {
    await _srvCaido(fallo);
    return null;
  }
  if (!j || j.ok !== true) {
    alert((j && j.mensaje) || fallo);
    return null;
  }
  return j;
}

async function _trabRecuperar(o) {
  const fallo = 'No se pudo leer el trabajo sin archivar.';
  const j = await _trabPedirOferta('leer', o, fallo);
  if (!j) return;
  if (!j.trabajo || typeof j.trabajo !== 'object') {
    alert(j.mensaje || fallo);
    return;
  }
  const lista = (l) => (Array.isArray(l) ? l.filter((d) => d && typeof d === 'object') : []);
  const compras = lista(j.trabajo.docs);
  const ventas = lista(j.trabajo.ventas);
  if (!_trabActivarTitular(o)) return;
  const cargados = _docsCompras().length + _ventasLista().length;
  if (cargados && !confirm('Tiene ' + cargados + ' documento(s) cargados ahora. Se les agregan ' + _trabTextoCuenta({ compras: compras.length, ventas: ventas.length }) +
    ' del trabajo sin archivar de ' + _trabPeriodoTexto(o) + ' (los que ya están cargados no se repiten).\n\n¿Continuar?')) return;
  ponerDocs(_trabUnir(_docsCompras(), compras));
  ponerVentasDocs(_trabUnir(_ventasLista(), ventas));
  if (j.trabajo.saldos && typeof j.trabajo.saldos === 'object') ponerSaldos(o.anio, o.mes, j.trabajo.saldos);
  for (const d of lista(j.trabajo.bandejaMH)) if (_trabIdentidad(d)) _trabMHPendiente.set(_trabIdentidad(d), d);
  _trabAplicarMH();
  // Every period selector, the sales register's included, shows the recovered month.
  const pares = _selectoresPeriodo();
  _ponerPeriodo(pares.map((p) => p[0]), o.mes);
  _ponerPeriodo(pares.map((p) => p[1]), o.anio);
  _trabSinOferta(o);
  // The recovered copy is this page's own from now on: the next change writes over it.
  _trabClave = { nit: _archNitDigitos(o), perfil: o.nit ? '' : String(o.perfil || ''), anio: o.anio, mes: o.mes };
  _trabUltimo = '';
  _trabIds = [];
  _expRedibujar();
  velarixNotify('✓ Trabajo recuperado: ' + _trabTextoCuenta({ compras: compras.length, ventas: ventas.length }) + ' de ' +
    _trabPeriodoTexto(o) + '. Archívelo cuando termine el período.', 'ok');
  _trabCambio();
}

async function _trabDescartarOferta(o) {
  if (!confirm('¿Descartar el trabajo sin archivar de ' + _trabNombre(o) + ', ' + _trabPeriodoTexto(o) + '?\n\n' +
    'Se borran del disco ' + _trabTextoCuenta(o) + ' que no están en el archivo. No se puede deshacer.')) return;
  if (!await _trabPedirOferta('descartar', o, 'No se pudo descartar el trabajo sin archivar.')) return;
  _trabQuitarOferta(o);
  velarixNotify('Trabajo sin archivar de ' + _trabPeriodoTexto(o) + ' descartado.', 'info');
}

// The period was archived: its copy is settled, and the same registers are not kept again
// until they change.
async function _trabArchivado(mes, anio) {
  const clave = _trabClaveActual();
  // Another period archived from these lists: the copy of the period worked is still unarchived.
  if (String(clave.mes) !== String(mes).padStart(2, '0') || String(clave.anio) !== String(anio)) return;
  _trabAsentado = _trabPedido(clave, _docsCompras(), _ventasLista());
  const j = await _trabPost({ accion: 'descartar', ..._trabLlave(clave) }).catch(() => null);
  if (j && j.ok === true && _trabMisma(_trabClave, clave)) { _trabClave = null; _trabUltimo = ''; _trabIds = []; }
}
_alRedibujar(['periodo-archivado'], _trabArchivado);

// A reopened month holds what its archive holds: nothing unarchived until it changes. The copy
// of the work it replaced stays on disk, under its own period, and is offered.
_alRedibujar(['periodo-reabierto'], () => {
  _trabAsentado = _trabPedido(_trabClaveActual(), _docsCompras(), _ventasLista());
  if (_trabClave) _trabPost({ accion: 'latido', ventana: _trabVentana }).then(_trabOfrecer, () => {});
  _trabClave = null;
  _trabUltimo = '';
  _trabIds = [];
});

// Once the user is in: the copies left by an earlier start are offered, and from then on the
// registers are kept and this window holds its copy.
_alRedibujar(['dentro'], () => {
  if (!_trabDentro) {
    setInterval(_trabVigilar, _TRAB_VIGILANCIA_MS);
    setInterval(_trabLatido, _TRAB_LATIDO_MS);
    // A window that closes lets go of its copy at once, so that the next start offers it.
    window.addEventListener('pagehide', () => {
      try { navigator.sendBeacon('/api/trabajo', JSON.stringify({ accion: 'latido', ventana: _trabVentana })); } catch (e) { /* the hold runs out */ }
    });
  }
  _trabDentro = true;
  _trabOfrecer();
});
