// The assembled page for the purchases tests, and setters of its lists, period and profile.
'use strict';
const { cargarPagina, RAIZ } = require('../pagina');

// Windows opened by a test file, closed when its tests end (their timers would keep it alive).
const abiertas = [];
require('node:test').after(() => { for (const w of abiertas) w.close(); });

async function cargarCompras(opciones = {}) {
  const pag = await cargarPagina(opciones);
  abiertas.push(pag.window);
  return pag;
}

// Replaces the content of a page list (docs, bandejaCorreo, ventasDocs) in place.
function ponerLista(window, nombre, lista) {
  const l = window.eval(nombre);
  l.length = 0;
  for (const x of lista) l.push(x);
  return l;
}

function ponerPeriodo(window, mesId, anioId, mes, anio) {
  window.document.getElementById(mesId).value = mes;
  window.document.getElementById(anioId).value = anio;
}

function ponerPerfil(window, clave, perfil) {
  window.eval('_perfiles')[clave] = perfil;
  window.eval('_perfilActivoKey = ' + JSON.stringify(clave));
}

module.exports = { cargarCompras, ponerLista, ponerPeriodo, ponerPerfil, RAIZ };
