// A function of the page reached by its name from a table of names (the redraws after a
// change of taxpayer or a reopened month, the books an archive prints): each one runs on its
// own, and one that fails is reported on the console and leaves the others to run.
function _llamar(nombre, ...args) {
  try {
    return window[nombre].apply(window, args);
  } catch (e) {
    console.error(nombre, e);
  }
  return undefined;
}

// A count with its noun: "1 error", "2 errores".
function _contar(n, uno, varios) {
  return n + ' ' + (n === 1 ? uno : varios);
}

// What each area forgets when the user switches to another taxpayer with a clean space: every
// area registers here, beside its own state, the reset of that state; the switch runs them all,
// each on its own, so one that fails (reported on the console) leaves the others to run.
const _reiniciosContribuyente = [];

function _alCambiarContribuyente(reinicio) {
  _reiniciosContribuyente.push(reinicio);
}

function _reiniciarAreas() {
  for (const reinicio of _reiniciosContribuyente) {
    try { reinicio(); } catch (e) { console.error(e); }
  }
}

// What each area redraws when the shell announces that something changed under its views:
// 'registros' (the registers were emptied for another taxpayer), 'contribuyente' (another
// taxpayer is active, whether or not anything was emptied), 'perfil' (the active taxpayer's
// profile was saved, its NIT or NRC perhaps corrected), 'compras' (the purchases list is shown
// or its branches changed) or 'dentro' (the user has just unlocked the page); the areas below an area's views announce through it too what they
// changed under them (for example 'compras-cambiadas', with what the views need to know as the
// announcement's data, handed to each redraw). Each area registers its redraws beside its own
// views, each with the announcements it answers; the shell names none of them, and one that
// fails (reported on the console) leaves the others to run.
const _redibujosAreas = [];

function _alRedibujar(motivos, redibujo) {
  _redibujosAreas.push({ motivos, redibujo });
}

function _redibujarAreas(motivo, ...datos) {
  for (const { motivos, redibujo } of _redibujosAreas) {
    if (!motivos.includes(motivo)) continue;
    try { redibujo(...datos); } catch (e) { console.error(e); }
  }
}

function _hayFuncion(nombre) {
  return typeof window[nombre] === 'function';
}

// The purchases and the sales lists of web/shell/listas.js; one replaced by something that is no
// list reads as empty.
function _docsCompras() {
  return typeof docs !== 'undefined' && Array.isArray(docs) ? docs : [];
}

function _ventasLista() {
  return typeof ventasDocs !== 'undefined' && Array.isArray(ventasDocs) ? ventasDocs : [];
}
