// The assembled page for the purchases tests, and setters of its lists, period and profile.
'use strict';
const { cargarPagina, importar, RAIZ } = require('../pagina');

// Windows opened by a test file, closed when its tests end (their timers would keep it alive).
const abiertas = [];
require('node:test').after(() => { for (const w of abiertas) w.close(); });

async function cargarCompras(opciones = {}) {
  const pag = await cargarPagina(opciones);
  abiertas.push(pag.window);
  return pag;
}

// The page with `perfil` as the active taxpayer, every question answered yes and every alert and
// notice kept in `avisos`.
async function comprasDe(perfil, fetch) {
  const avisos = [];
  const pag = await cargarCompras({ fetch });
  const w = pag.window;
  ponerPerfil(w, 'p1', perfil);
  w.alert = (m) => avisos.push(String(m));
  importar(w, 'shell/avisos.js')._ponerMostradorAvisos((m) => avisos.push(String(m)));
  w.confirm = () => true;
  pag.avisos = avisos;
  return pag;
}

// The files an exporter delivered; for a workbook, a promise of them.
function capturar(w, accion) {
  const estado = importar(w, 'shell/estado.js');
  estado.ponerZipCap([]);
  const cap = estado._zipCap;
  let r;
  try { r = accion(); } finally { estado.ponerZipCap(null); }
  if (r && typeof r.then === 'function') return r.then(() => Array.from(cap));
  return Array.from(cap);
}

// Replaces a page list (docs, bandejaCorreo, ventasDocs, cuentasGuardadas) through its setter with a copy of `lista`.
const SETTERS_DE_LISTA = {
  docs: 'ponerDocs', bandejaCorreo: 'ponerBandejaCorreo', ventasDocs: 'ponerVentasDocs', cuentasGuardadas: 'ponerCuentasGuardadas',
};
function ponerLista(window, nombre, lista) {
  const estado = importar(window, 'shell/estado.js');
  estado[SETTERS_DE_LISTA[nombre]](Array.from(lista));
  return estado[nombre];
}

// Gives the record at position i of a page list the fields `campos`, as an edit of the page
// would: the list goes back through its setter with a changed copy of that record.
function cambiarRegistro(window, nombre, i, campos) {
  const lista = Array.from(importar(window, 'shell/estado.js')[nombre]);
  lista[i] = Object.assign({}, lista[i], campos);
  return ponerLista(window, nombre, lista);
}

function ponerPeriodo(window, mesId, anioId, mes, anio) {
  window.document.getElementById(mesId).value = mes;
  window.document.getElementById(anioId).value = anio;
}

function ponerPerfil(window, clave, perfil) {
  const estado = importar(window, 'shell/estado.js');
  estado.ponerPerfil(clave, perfil);
  estado.ponerPerfilActivoKey(clave);
}

// A stand-in of the engine whose tax authority answers every PDF or image with a copy of `doc`.
function motorHacienda(doc) {
  return async (url, op) => {
    const cuerpo = op && op.body ? JSON.parse(op.body) : {};
    let j = { resultados: [] };
    if (url === '/api/completar-mh' && cuerpo.soloLlave) {
      j = { llaves: cuerpo.archivos.map((a) => ({ nombre: a.nombre, codigoGen: doc.codigoGen, numControl: '', fechas: [doc.fecha], via: 'texto' })) };
    } else if (url === '/api/completar-mh') {
      j = { resultados: cuerpo.archivos.map((a) => ({ ok: true, archivo: a.nombre, doc: JSON.parse(JSON.stringify(doc)) })) };
    }
    return { ok: true, status: 200, json: async () => j };
  };
}

module.exports = { cambiarRegistro, cargarCompras, comprasDe, motorHacienda, capturar, importar, ponerLista, ponerPeriodo, ponerPerfil, RAIZ };
