import { _reportarFallo } from './avisos.js';
import { docs, ventasDocs } from './estado.js';

// The page's functions reached by name from a table of names (the actions of a summary's
// buttons): the file holding each table registers the functions it names here, so every name
// resolves to a function a reader can find.
const _funcionesPorNombre = new Map();

export function _registrarFunciones(funciones) {
  for (const [nombre, f] of Object.entries(funciones)) _funcionesPorNombre.set(nombre, f);
}

export function _funcionPorNombre(nombre) {
  const f = _funcionesPorNombre.get(nombre);
  return typeof f === 'function' ? f : null;
}

export function _hayFuncion(nombre) {
  return _funcionPorNombre(nombre) !== null;
}

// Runs a function, given itself or by its registered name, on its own: one that fails (or is
// not registered) is reported as the page's errors are and leaves its caller's other calls to run.
export function _llamar(funcion, ...args) {
  try {
    return (typeof funcion === 'function' ? funcion : _funcionPorNombre(funcion))(...args);
  } catch (e) {
    _reportarFallo(e);
  }
  return undefined;
}

// A count with its noun: "1 error", "2 errores".
export function _contar(n, uno, varios) {
  return n + ' ' + (n === 1 ? uno : varios);
}

// What each area forgets when the user switches to another taxpayer with a clean space: every
// area registers here, beside its own state, the reset of that state; the switch runs them all,
// each on its own, so one that fails (reported as the page's errors are) leaves the others to run.
const _reiniciosContribuyente = [];

export function _alCambiarContribuyente(reinicio) {
  _reiniciosContribuyente.push(reinicio);
}

// How each registered reset and redraw runs: called with its data. A test hands in here a
// stand-in that records which ones an announcement reaches instead of running them.
const _ejecutarPorDefecto = (f, datos) => f(...datos);
let _ejecutar = _ejecutarPorDefecto;

export function _ponerEjecutorAnuncios(f) {
  _ejecutar = f || _ejecutarPorDefecto;
}

export function _reiniciarAreas() {
  for (const reinicio of _reiniciosContribuyente) {
    try { _ejecutar(reinicio, []); } catch (e) { _reportarFallo(e); }
  }
}

// What each area redraws when the shell announces that something changed under its views:
// 'registros' (the registers were emptied for another taxpayer), 'contribuyente' (another
// taxpayer is active, whether or not anything was emptied), 'perfil' (the active taxpayer's
// profile was saved, its NIT or NRC perhaps corrected), 'compras' (the purchases list is shown
// or its branches changed), 'ingreso-terminado' (an intake has ended and set the period
// selectors) or 'dentro' (the user has just unlocked the page); the areas below an area's views announce through it too what they
// changed under them (for example 'compras-cambiadas', with what the views need to know as the
// announcement's data, handed to each redraw). Each area registers its redraws beside its own
// views, each with the announcements it answers; the shell names none of them, and one that
// fails (reported as the page's errors are) leaves the others to run.
const _redibujosAreas = [];

export function _alRedibujar(motivos, redibujo) {
  _redibujosAreas.push({ motivos, redibujo });
}

export function _redibujarAreas(motivo, ...datos) {
  for (const { motivos, redibujo } of _redibujosAreas) {
    if (!motivos.includes(motivo)) continue;
    try { _ejecutar(redibujo, datos); } catch (e) { _reportarFallo(e); }
  }
}

// The purchases and the sales lists of web/shell/estado.js; one replaced by something that is no
// list reads as empty.
export function _docsCompras() {
  return Array.isArray(docs) ? docs : [];
}

export function _ventasLista() {
  return Array.isArray(ventasDocs) ? ventasDocs : [];
}
