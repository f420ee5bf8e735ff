// Page for the purchases tests: the assembled page when it already carries the purchases
// panels, else a small page made of the purchases fragments and scripts (with the page
// helpers when present), so the purchases logic can be tested while the shell grows.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { webcrypto } = require('node:crypto');
const { TextEncoder, TextDecoder } = require('node:util');
const { JSDOM, VirtualConsole } = require('jsdom');

const RAIZ = path.resolve(__dirname, '..', '..', '..');
const WEB = path.join(RAIZ, 'web');
const SCRIPTS = ['shell/nodos.js', 'shell/servicios.js', 'books/compras_servicios.js', 'books/anexos_comun.js', 'books/periodo.js',
  'books/impresion.js', 'books/anexo3.js', 'books/libro_compras.js', 'books/compras_registro.js',
  'books/compras_ingreso.js', 'books/compra_manual.js'];
const MESES = ['Enero', 'Febrero', 'Marzo', 'Abril', 'Mayo', 'Junio', 'Julio', 'Agosto', 'Septiembre', 'Octubre',
  'Noviembre', 'Diciembre'];

function opcionesMes() {
  return MESES.map((m, i) => `<option value="${String(i + 1).padStart(2, '0')}">${m}</option>`).join('');
}

function fragmento(nombre) {
  return fs.readFileSync(path.join(WEB, 'books', nombre), 'utf8');
}

function paginaPropia() {
  return `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
  <div class="panel" id="panel-compras">${fragmento('panel_compras.html')}</div>
  <div class="panel" id="panel-editar">${fragmento('panel_editar.html')}</div>
  <div class="panel" id="panel-libro">
    <select id="lMes">${opcionesMes()}</select><input type="number" id="lAnio" value="2025">
    <div id="sucBox_lAnio" style="display:none"><select id="sucSel_lAnio"></select></div>
    ${fragmento('panel_libro_compras.html')}</div>
  <div class="panel" id="panel-anexo3"><select id="a3Mes">${opcionesMes()}</select><input type="number" id="a3Anio" value="2025">
    ${fragmento('panel_anexo3.html')}</div>
  <div id="valModal" style="display:none"><div id="valContent"></div></div>
  </body></html>`;
}

// Page services the purchases code relies on, for the page made here (only when missing).
const SUSTITUTOS = `
var docs = typeof docs !== 'undefined' ? docs : [];
var bandejaCorreo = typeof bandejaCorreo !== 'undefined' ? bandejaCorreo : [];
var ventasDocs = typeof ventasDocs !== 'undefined' ? ventasDocs : [];
var _perfiles = typeof _perfiles !== 'undefined' ? _perfiles : {};
var _perfilActivoKey = typeof _perfilActivoKey !== 'undefined' ? _perfilActivoKey : '';
if (typeof getCfg !== 'function') window.getCfg = function () { return { q: '1', r: '2', s: '2', t: '2' }; };
if (typeof getCfgEfectiva !== 'function') window.getCfgEfectiva = function () {
  var p = _perfilActivoKey ? _perfiles[_perfilActivoKey] : null;
  if (!p) return getCfg();
  var n = function (v) { var x = parseInt(v, 10); return isNaN(x) ? 1 : x; };
  return { q: n(p.cq), r: n(p.cr), s: n(p.cs), t: n(p.ct), vq: p.vq || '01', vr: p.vr || '03', vt: p.vt || '',
    eq: p.eq || '', er: p.er || '', es: p.es || '', et: p.et || '' };
};
if (typeof sucursalesActivas !== 'function') window.sucursalesActivas = function () {
  var p = _perfilActivoKey ? _perfiles[_perfilActivoKey] : null;
  return p && Array.isArray(p.sucursales) ? p.sucursales.filter(function (s) { return s && s.nombre; }) : [];
};
if (typeof sucursalDe !== 'function') window.sucursalDe = function (d) { return (d && d.sucursal) || ''; };
if (typeof velarixNotify !== 'function') window.velarixNotify = function () {};
`;

function ejecutar(window, archivo) {
  window.eval(fs.readFileSync(archivo, 'utf8') + '\n//# sourceURL=' + archivo);
}

async function paginaConstruida(opciones) {
  const consola = new VirtualConsole();
  const errores = [];
  consola.on('jsdomError', (e) => errores.push(e));
  const dom = new JSDOM(paginaPropia(), {
    url: 'http://127.0.0.1:18765/',
    runScripts: 'dangerously',
    pretendToBeVisual: true,
    virtualConsole: consola,
  });
  const w = dom.window;
  Object.defineProperty(w, 'crypto', { value: webcrypto, configurable: true });
  w.TextEncoder = TextEncoder;
  w.TextDecoder = TextDecoder;
  w.fetch = opciones.fetch || (async () => ({ ok: true, status: 200, json: async () => ({}) }));
  w.scrollTo = () => {};
  for (const [k, v] of Object.entries(opciones.localStorage || {})) w.localStorage.setItem(k, v);
  if (opciones.antes) opciones.antes(w);
  ejecutar(w, path.join(RAIZ, 'node_modules/xlsx-js-style/dist/xlsx.min.js'));
  for (const ayuda of ['shell/helpers.js', 'documents/lector_dte.js']) {
    const archivo = path.join(WEB, ayuda);
    if (fs.existsSync(archivo)) ejecutar(w, archivo);
  }
  w.eval(SUSTITUTOS);
  for (const s of SCRIPTS) ejecutar(w, path.join(WEB, s));
  return { dom, window: w, document: w.document, errores };
}

// Windows opened by a test file, closed when its tests end (their timers would keep it alive).
const abiertas = [];
require('node:test').after(() => { for (const w of abiertas) w.close(); });

async function cargarCompras(opciones = {}) {
  const pag = await abrirPagina(opciones);
  abiertas.push(pag.window);
  return pag;
}

async function abrirPagina(opciones) {
  const pagina = process.env.VELARIX_PAGINA || path.join(RAIZ, 'build', 'generated', 'pagina.html');
  if (fs.existsSync(pagina) && fs.readFileSync(pagina, 'utf8').includes('id="tbComprasBody"')) {
    const { cargarPagina } = require('../pagina');
    return cargarPagina(opciones);
  }
  return paginaConstruida(opciones);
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
