// The offer at start: every unarchived copy on disk that no open window holds is offered under
// the period its records belong to (whose and which month by the shell's rule in
// periodo_trabajo.js), to recover into the page's registers or to discard; this window renews
// its hold on its own copy meanwhile.

import { velarixNotify } from '../shell/avisos.js';
import { MESES } from '../shell/helpers.js';
import { _nodo, _porId } from '../shell/nodos.js';
import { _perfilActivoKey, _perfiles, bandejaCorreo, completarEnBandeja, ponerDocs, ponerVentasDocs } from '../shell/estado.js';
import { _alRedibujar, _contar, _docsCompras, _ventasLista } from '../shell/servicios.js';
import { _selectoresPeriodo } from '../shell/paneles.js';
import { _archApi, _archNitDigitos, _srvCaido } from '../shell/archivo_comun.js';
import { _ponerPeriodo } from '../shell/periodo_auto.js';
import { _mesesDeRegistros, _periodoDeRegistros, _periodoElegir } from '../shell/periodo_trabajo.js';
import { _perfilActivo, seleccionarContribuyente } from '../shell/perfiles.js';
import { _expRedibujar } from './explorador.js';
import { _trabIdentidad } from './trabajo_tramos.js';
import { _trabEnCola, _trabFalla, _trabLlave, _trabMisma, _trabPost, _trabTener, _trabTenida, _trabTramos, _trabVentana } from './trabajo_envio.js';
import { _trabCambio } from './trabajo_vigilancia.js';
import { renderDocs } from '../documents/bandeja.js';
import { ponerSaldos } from '../books/saldos_liquidacion.js';

// How often this window renews its hold on its copy and looks for copies no window holds; the
// engine lets a hold go some seconds after the last renewal.
const _TRAB_LATIDO_MS = 2500;

let _trabOfertas = [];         // copies offered at start, not yet recovered or discarded
let _trabLatiendo = false;

// Whether the copy under `clave` is offered and not yet recovered or discarded.
export function _trabHayOferta(clave) {
  return _trabOfertas.some((o) => _trabMisma(o, clave));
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
    completarEnBandeja(d, r);
    _trabMHPendiente.delete(k);
    alguno = true;
  }
  if (alguno) renderDocs();
}
_alRedibujar(['bandeja-cargada', 'invalidados-correo'], () => { setTimeout(_trabAplicarMH, 0); });

export function _trabNombre(o) {
  const nombre = o && o.contribuyente ? String(o.contribuyente) : '';
  if (nombre) return nombre;
  return o && o.nit ? 'NIT ' + o.nit : 'sin contribuyente';
}

export function _trabPeriodoTexto(o) {
  return (MESES[parseInt(o.mes, 10)] || o.mes) + ' ' + o.anio;
}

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

export function _trabSinOferta(o) {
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

// The period a copy's records belong to, from `cuentas` (a Map of "aaaa-mm" to records): the
// copy's own when some are of it or none is dated, else theirs (a copy kept under a month its
// records are not of is never offered or recovered under that month). `archivado(id)`: which
// months to leave out, the active taxpayer's archived ones unless given.
function _trabPeriodoDeCuentas(o, cuentas, archivado) {
  const id = _periodoDeRegistros(cuentas, archivado);
  if (!id || (cuentas.get(o.anio + '-' + o.mes) || 0) > 0) return { anio: o.anio, mes: o.mes };
  return { anio: id.slice(0, 4), mes: id.slice(5, 7) };
}

// An offered copy's period, from the records by month its listing gives (another taxpayer's
// archive is not known here); its own when the listing counts none.
function _trabPeriodoDeOferta(o) {
  const meses = o && o.meses && typeof o.meses === 'object' ? o.meses : {};
  return _trabPeriodoDeCuentas(o, new Map(Object.entries(meses).map(([id, n]) => [id, Number(n)])), () => false);
}

// Whether the archive holds the offer's period of its taxpayer: true, false, or null when the
// archive could not say.
async function _trabEnArchivo(o, p) {
  // A taxpayer without a NIT is never archived.
  if (!o.nit) return false;
  try {
    const j = await _archApi({ accion: 'existe', contribuyente: o.contribuyente, nit: o.nit, anio: p.anio, mes: p.mes });
    return j && typeof j.existe === 'boolean' ? j.existe : null;
  } catch (e) {
    return null; // the engine is gone: nothing is said of the archive
  }
}

// What the offer says of the archive, true to what the archive answered.
function _trabTextoArchivo(archivado, p) {
  if (archivado === true) return ' ' + _trabPeriodoTexto(p) + ' ya está en el archivo: este trabajo es de después y no se archivó.';
  return archivado === false ? ' No está en el archivo.' : '';
}

function _trabPintarOferta(o, archivado) {
  const caja = _trabCajaOfertas();
  if (!caja) return;
  const p = _trabPeriodoDeOferta(o);
  const cuando = _trabFechaGuardado(o.guardado);
  const recuperar = _nodo('button', { type: 'button', className: 'btn btn-primary btn-sm', 'data-trab': 'recuperar',
    text: 'Recuperar el trabajo sin archivar de ' + _trabNombre(o) + ' — ' + _trabPeriodoTexto(p) });
  recuperar.addEventListener('click', () => { _trabRecuperar(o); });
  const descartar = _nodo('button', { type: 'button', className: 'btn btn-sm', 'data-trab': 'descartar', text: 'Descartar' });
  descartar.addEventListener('click', () => { _trabDescartarOferta(o); });
  const nit = o.nit ? ' (NIT ' + o.nit + ')' : '';
  caja.appendChild(_nodo('div', { id: _trabIdOferta(o), className: 'alert aw', style: 'flex-wrap:wrap' }, [
    _nodo('span', { style: 'flex:1 1 320px', text: '⚠ Quedó trabajo sin archivar de ' + _trabNombre(o) + nit + ', ' + _trabPeriodoTexto(p) +
      ': ' + _trabTextoCuenta(o) + (cuando ? ', guardado el ' + cuando : '') + '.' + _trabTextoArchivo(archivado, p) }),
    recuperar, descartar,
  ]));
}

// Offers every copy on disk that no open window holds, this one's own copy aside; an offer
// whose copy another window took or discarded meanwhile goes.
export async function _trabOfrecer() {
  let j;
  try {
    j = await _trabPost({ accion: 'lista', ventana: _trabVentana });
  } catch (e) {
    return; // the engine is gone: nothing to offer now, and the next save says so
  }
  if (!j || j.ok !== true || !Array.isArray(j.trabajos)) return;
  const libres = j.trabajos.filter((o) => o && typeof o === 'object' && !o.ocupado && !_trabMisma(o, _trabTenida()));
  for (const o of _trabOfertas.slice()) if (!libres.some((x) => _trabMisma(x, o))) _trabSinOferta(o);
  const nuevas = libres.filter((o) => !_trabOfertas.some((x) => _trabMisma(x, o)));
  _trabOfertas.push(...nuevas);
  for (const o of nuevas) {
    const archivado = await _trabEnArchivo(o, _trabPeriodoDeOferta(o));
    // Recovered, discarded or gone while the archive answered: not painted.
    if (_trabOfertas.includes(o) && !_porId(_trabIdOferta(o))) _trabPintarOferta(o, archivado);
  }
}

// This window's hold on its copy, renewed; then the copies left free are offered.
async function _trabLatido() {
  try {
    const tenida = _trabTenida();
    if (tenida) {
      const j = await _trabPost({ accion: 'latido', ..._trabLlave(tenida) });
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
  // The period the records read belong to: the copy's own when some are of it.
  const p = _trabPeriodoDeCuentas(o, _mesesDeRegistros([compras, ventas]));
  const cargados = _docsCompras().length + _ventasLista().length;
  if (cargados && !confirm('Tiene ' + cargados + ' documento(s) cargados ahora. Se les agregan ' + _trabTextoCuenta({ compras: compras.length, ventas: ventas.length }) +
    ' del trabajo sin archivar de ' + _trabPeriodoTexto(p) + ' (los que ya están cargados no se repiten).\n\n¿Continuar?')) return;
  ponerDocs(_trabUnir(_docsCompras(), compras));
  ponerVentasDocs(_trabUnir(_ventasLista(), ventas));
  if (j.trabajo.saldos && typeof j.trabajo.saldos === 'object') ponerSaldos(o.anio, o.mes, j.trabajo.saldos);
  for (const d of lista(j.trabajo.bandejaMH)) if (_trabIdentidad(d)) _trabMHPendiente.set(_trabIdentidad(d), d);
  _trabAplicarMH();
  // Every period selector, the sales register's included, shows the recovered month, and the
  // user works in it.
  const pares = _selectoresPeriodo();
  _ponerPeriodo(pares.map((x) => x[0]), p.mes);
  _ponerPeriodo(pares.map((x) => x[1]), p.anio);
  _periodoElegir(p.anio, p.mes);
  _trabSinOferta(o);
  // The recovered copy is this page's own from now on: the next change writes over it, as a
  // new series of pieces.
  _trabEnCola(() => {
    _trabTener({ nit: _archNitDigitos(o), perfil: o.nit ? '' : String(o.perfil || ''), anio: o.anio, mes: o.mes }, []);
    _trabTramos.empezada(null);
  });
  _expRedibujar();
  velarixNotify('✓ Trabajo recuperado: ' + _trabTextoCuenta({ compras: compras.length, ventas: ventas.length }) + ' de ' +
    _trabPeriodoTexto(p) + '. Archívelo cuando termine el período.', 'ok');
  _trabCambio();
}

async function _trabDescartarOferta(o) {
  if (!confirm('¿Descartar el trabajo sin archivar de ' + _trabNombre(o) + ', ' + _trabPeriodoTexto(o) + '?\n\n' +
    'Se borran del disco ' + _trabTextoCuenta(o) + ' que no están en el archivo. No se puede deshacer.')) return;
  if (!await _trabPedirOferta('descartar', o, 'No se pudo descartar el trabajo sin archivar.')) return;
  _trabQuitarOferta(o);
  velarixNotify('Trabajo sin archivar de ' + _trabPeriodoTexto(o) + ' descartado.', 'info');
}

// Once the user is in: the copies left by an earlier start are offered, and from then on this
// window holds its copy.
_alRedibujar(['dentro'], () => {
  if (!_trabLatiendo) {
    _trabLatiendo = true;
    setInterval(_trabLatido, _TRAB_LATIDO_MS);
    // A window that closes lets go of its copy at once, so that the next start offers it.
    window.addEventListener('pagehide', () => {
      try { navigator.sendBeacon('/api/trabajo', JSON.stringify({ accion: 'latido', ventana: _trabVentana })); } catch (e) { /* the hold runs out */ }
    });
  }
  _trabOfrecer();
});
