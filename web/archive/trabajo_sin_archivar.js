// The registers of the period kept on disk as they change, so that a reload, a closed window or
// a browser that died loses none of the work: the engine keeps one copy per taxpayer (its NIT,
// or its profile when it has none) and period being worked (whose and which month the work is,
// by the shell's rule in periodo_trabajo.js), apart from the archive, and offers each copy back
// under the period its records belong to, or lets the user discard it, once no open window
// holds it. The copy goes in pieces, each written again only when one of its records changes
// (trabajo_tramos.js). Archiving a period settles its copies; archiving stays the user's own act.

import { velarixNotify } from '../shell/avisos.js';
import { MESES } from '../shell/helpers.js';
import { _nodo, _porId } from '../shell/nodos.js';
import { _perfilActivoKey, _perfiles, bandejaCorreo, completarEnBandeja, ponerDocs, ponerVentasDocs } from '../shell/estado.js';
import { _alRedibujar, _contar, _docsCompras, _ventasLista } from '../shell/servicios.js';
import { _selectoresPeriodo } from '../shell/paneles.js';
import { _archApi, _archNitDigitos, _srvCaido } from '../shell/archivo_comun.js';
import { _ponerPeriodo } from '../shell/periodo_auto.js';
import { _mesesDeRegistros, _periodoDeRegistros, _periodoDelTrabajo, _periodoElegir, _titularDelTrabajo } from '../shell/periodo_trabajo.js';
import { _perfilActivo, seleccionarContribuyente } from '../shell/perfiles.js';
import { _expRedibujar } from './explorador.js';
import { CopiaEnTramos, _trabCopia, _trabIdentidad } from './trabajo_tramos.js';
import { renderDocs } from '../documents/bandeja.js';
import { ponerSaldos, saldosDe } from '../books/saldos_liquidacion.js';

// Quiet time after a change before the registers are written.
const _TRAB_ESPERA_MS = 1000;
// How often the lists are looked at for records that came, went or were replaced without an
// event (a load that ends later); records changed in place are looked for when an event says so.
const _TRAB_VIGILANCIA_MS = 4000;
// While the lists grow from one such look to the next (an intake under way), the look waits for
// the intake to pause, so that the two do not share the page's time; after this long of growth
// it saves all the same.
const _TRAB_CRECIENDO_MAX_MS = 60000;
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
let _trabReloj = null;
let _trabCola = Promise.resolve(); // the saves and settlements, one after another
let _trabEnEspera = false;     // a save is queued and not yet started
let _trabMirarTodo = false;    // an event announced changes in place: every record is compared
let _trabQuieto = false;       // once the changes have paused, so that a long load measures once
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

// Whose and which month the work is, the records counted by month as the copy last measured
// them (no pass over the lists of its own).
function _trabClaveActual() {
  return _periodoDelTrabajo(_trabTramos.meses);
}

// The PDF bytes the kept registers carry at most (as text): a PDF loaded from the user's own
// files exists nowhere else once the page is gone, so each record keeps its PDF while they fit;
// past that only the records go, and the save stays within what the engine takes.
export const _TRAB_PDF_MAX = 40 * 1024 * 1024;

// What goes with the registers besides their pieces: the settlement's typed carry-overs of the
// period, and what the authority said of the inbox's documents, which the engine's download
// does not hold.
function _trabExtra(clave) {
  const saldos = saldosDe(clave.anio, clave.mes);
  const mh = _trabBandejaMH().map((d) => _trabCopia(d, false));
  return JSON.stringify({ ...(saldos ? { saldos } : {}), ...(mh.length ? { bandejaMH: mh } : {}) });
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
    completarEnBandeja(d, r);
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
  _trabTramos.olvidar();
  if (!_trabClave) return;
  if (_trabMisma(_trabClave, clave)) {
    const j = await _trabPost({ accion: 'descartar', ..._trabLlave(_trabClave) });
    if (!j || j.ok !== true) return;
  } else {
    await _trabPost({ accion: 'latido', ventana: _trabVentana });
  }
  _trabClave = null;
  _trabIds = [];
}

// Whether the lists hold every record of the last save: the same work moved to another period.
function _trabContieneAnterior(compras, ventas) {
  const ahora = new Set(compras.concat(ventas).map(_trabIdentidad).filter(Boolean));
  return _trabIds.every((k) => ahora.has(k));
}

// The pieces of the copy being kept, and the extras last measured (measured again only when an
// event announced changes, or the copy starts afresh).
const _trabTramos = new CopiaEnTramos(_TRAB_PDF_MAX);
let _trabExtraVisto = null;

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
// window holds the copy (they are sent later).
async function _trabEnviarTramos(clave) {
  const copia = _trabTramos;
  copia.escritos = 0;
  for (const t of copia.tramos.slice()) {
    if (!t.sucio) continue;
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
async function _trabEnviarIndice(clave, extra) {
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

// The key's copy is this page's from now on: the same work moved to another period of its
// taxpayer takes the copy under the old key away; work of another period or taxpayer that
// these lists replaced stays, and is offered.
async function _trabTomada(clave, compras, ventas) {
  const anterior = _trabClave;
  const movida = anterior && !_trabMisma(anterior, clave) && _trabMismoTitular(anterior, clave) && _trabContieneAnterior(compras, ventas);
  _trabClave = { nit: clave.nit, perfil: clave.perfil, anio: clave.anio, mes: clave.mes };
  _trabIds = _trabTramos.identidades();
  if (movida) await _trabPost({ accion: 'descartar', ..._trabLlave(anterior) });
  else if (anterior && !_trabMisma(anterior, clave)) _trabOfrecer();
}

// Other work seen by a look whose save was held back: the save that goes is a new series.
let _trabOtrasVistas = false;

async function _trabGuardarUnaVez() {
  if (_trabPorAsentar) return;
  const compras = _docsCompras();
  const ventas = _ventasLista();
  if (!compras.length && !ventas.length) {
    await _trabVaciados(_trabClaveActual());
    return;
  }
  const completo = _trabMirarTodo && _trabQuieto;
  if (completo) _trabMirarTodo = false;
  _trabQuieto = false;
  const copia = _trabTramos;
  // The look first: the period of the work is the one its records, as measured, belong to.
  const otras = await copia.mirar(compras, ventas, completo) || _trabOtrasVistas;
  const clave = _trabClaveActual();
  // A copy offered at start and not yet recovered is not written over.
  if (_trabOfertas.some((o) => _trabMisma(o, clave))) {
    _trabOtrasVistas = otras;
    _trabFalla('Hay trabajo sin archivar de ' + _trabNombre(clave) + ', ' + _trabPeriodoTexto(clave) +
      ' que no ha recuperado: mientras no lo recupere o lo descarte, lo que carga ahora no se guarda en el disco.', 'info');
    return;
  }
  _trabOtrasVistas = false;
  const misma = _trabMisma(clave, copia.clave);
  if (completo || !misma || otras || _trabExtraVisto === null) _trabExtraVisto = _trabExtra(clave);
  const extra = _trabExtraVisto;
  // The archived registers, unchanged, are not kept again.
  if (misma && copia.asentado !== null && !otras && !copia.haySucios() && extra === copia.asentado) return;
  // Another key, other work in the lists or the archived registers changed: a new series,
  // every piece and its index; the key's earlier copy stays until that index is in.
  if (!misma || otras || copia.asentado !== null) copia.empezada(clave);
  if (!await _trabEnviarTramos(clave)) return;
  const nueva = !copia.indiceHecho;
  if (await _trabEnviarIndice(clave, extra) && nueva) await _trabTomada(clave, compras, ventas);
}

function _trabEnCola(f) {
  const p = _trabCola.then(f);
  // The caller hears of its own failure through `p`; the queue only goes on to the next one.
  _trabCola = p.catch(() => {});
  return p;
}

let _trabTamanoVisto = -1;
let _trabCreceDesde = 0;

// The timer's look: it saves unless the lists grew since the last look.
function _trabVigilar() {
  const n = _docsCompras().length + _ventasLista().length;
  const ahora = Date.now();
  if (n !== _trabTamanoVisto) {
    _trabTamanoVisto = n;
    if (!_trabCreceDesde) _trabCreceDesde = ahora;
    if (ahora - _trabCreceDesde < _TRAB_CRECIENDO_MAX_MS) return;
  }
  _trabCreceDesde = 0;
  _trabGuardar();
}

// One save at a time; a change during a save is saved once that one ends.
function _trabGuardar() {
  if (!_trabDentro || _trabEnEspera) return;
  _trabEnEspera = true;
  _trabEnCola(async () => {
    _trabEnEspera = false;
    try {
      await _trabGuardarUnaVez();
    } catch (e) {
      _trabFalla('⚠ No se pudo guardar el trabajo sin archivar: el programa no respondió.');
    }
  });
}

// `todo`: the change may be inside records (an event said so), not only in which records there are.
function _trabCambio(todo) {
  if (todo !== false) _trabMirarTodo = true;
  if (_trabReloj) clearTimeout(_trabReloj);
  _trabReloj = setTimeout(() => { _trabReloj = null; _trabQuieto = true; _trabGuardar(); }, _TRAB_ESPERA_MS);
}

['change', 'input', 'drop'].forEach((tipo) => document.addEventListener(tipo, () => _trabCambio(true), true));
// An intake has ended: its records are kept after the quiet time, not once the timer has seen
// the lists stop growing, so that a browser killed seconds later loses none of them.
_alRedibujar(['ingreso-terminado'], () => {
  _trabTamanoVisto = _docsCompras().length + _ventasLista().length;
  _trabCreceDesde = 0;
  _trabCambio(true);
});
document.addEventListener('click', () => _trabCambio(false), true);
_alRedibujar(['registros', 'contribuyente', 'perfil', 'compras', 'compras-cambiadas', 'compras-filtradas', 'compras-vaciadas',
  'compras-verificadas', 'ventas-cambiadas', 'ventas-filtradas', 'ventas-verificadas', 'anticipos-verificados',
  'retenciones-verificadas', 'sujetos-verificados', 'invalidados-correo'], () => _trabCambio(true));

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
async function _trabOfrecer() {
  let j;
  try {
    j = await _trabPost({ accion: 'lista', ventana: _trabVentana });
  } catch (e) {
    return; // the engine is gone: nothing to offer now, and the next save says so
  }
  if (!j || j.ok !== true || !Array.isArray(j.trabajos)) return;
  const libres = j.trabajos.filter((o) => o && typeof o === 'object' && !o.ocupado && !_trabMisma(o, _trabClave));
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
    _trabClave = { nit: _archNitDigitos(o), perfil: o.nit ? '' : String(o.perfil || ''), anio: o.anio, mes: o.mes };
    _trabIds = [];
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

// The registers in the lists are what the archive holds, when the work's period (measured
// afresh) is `archivado` or, without it, whatever it is: not kept until they change. Saves
// queued before wait for it.
let _trabPorAsentar = false;
async function _trabAsentarYa(archivado) {
  try {
    await _trabTramos.mirar(_docsCompras(), _ventasLista(), true);
    const clave = _trabClaveActual();
    if (archivado && !_trabMisma(clave, archivado)) return;
    _trabExtraVisto = _trabExtra(clave);
    _trabTramos.asentar(clave, _trabExtraVisto);
  } finally {
    _trabPorAsentar = false;
  }
}

// A period of the active taxpayer was archived: every copy of it is settled, since the archive
// holds the period now. When the work on screen still belongs to it (the shell's rule has let
// the archived month's choice go), the same registers are not kept again until they change;
// otherwise the next save keeps them under the period they belong to now.
async function _trabArchivado(mes, anio) {
  const archivado = { ..._titularDelTrabajo(), anio: String(anio), mes: String(mes).padStart(2, '0') };
  _trabPorAsentar = true;
  await _trabEnCola(async () => {
    // A look that fails (a record that cannot be written out) leaves the registers to the next
    // save, which says why they are not kept; the archive's copy is settled all the same.
    await _trabAsentarYa(archivado).catch(() => {});
    const j = await _trabPost({ accion: 'descartar', ..._trabLlave(archivado) }).catch(() => null);
    if (j && j.ok === true && _trabMisma(_trabClave, archivado)) { _trabClave = null; _trabIds = []; }
    if (j && j.ok === true) _trabSinOferta(archivado);
  });
}
_alRedibujar(['periodo-archivado'], _trabArchivado);

// A reopened month holds what its archive holds: nothing unarchived until it changes. The copy
// of the work it replaced stays on disk, under its own period, and is offered.
_alRedibujar(['periodo-reabierto'], () => {
  _trabPorAsentar = true;
  if (_trabClave) _trabPost({ accion: 'latido', ventana: _trabVentana }).then(_trabOfrecer, () => {});
  _trabClave = null;
  _trabIds = [];
  _trabEnCola(() => _trabAsentarYa(null)).catch(() => {});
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
