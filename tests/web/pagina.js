// Loads the assembled page into jsdom for page-logic tests.
//
//   const { cargarPagina } = require('../web/pagina');
//   const { window } = await cargarPagina({ fetch: async (url, op) => respuesta });
//
// The page is the one the build assembles from web/ for these tests (VELARIX_PAGINA_PRUEBA, else
// build/generated/pagina_prueba.html): the served page, whose bundle also hands the tests every
// module, as it stands before the engine fills the month selectors (the page fills them itself
// on loading). `importar(ruta)` answers a module of web/ by its path there ('books/anexo3.js'). "/lib/..." scripts are served from node_modules. WebCrypto, TextEncoder and a fetch stand-in are provided before any script runs.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { webcrypto } = require('node:crypto');
const { TextEncoder, TextDecoder } = require('node:util');
const { JSDOM, ResourceLoader, VirtualConsole } = require('jsdom');
const { after } = require('node:test');

// Open pages keep their keep-alive timers running; close them all when the file's tests end.
const abiertas = [];
after(() => { for (const w of abiertas.splice(0)) w.close(); });

const RAIZ = path.resolve(__dirname, '..', '..');
const PAGINA = process.env.VELARIX_PAGINA_PRUEBA || path.join(RAIZ, 'build', 'generated', 'pagina_prueba.html');
const LIBS = {
  '/lib/xlsx-js-style.js': 'node_modules/xlsx-js-style/dist/xlsx.min.js',
  '/lib/jszip.js': 'node_modules/jszip/dist/jszip.min.js',
};
function textoPagina() {
  return fs.readFileSync(PAGINA, 'utf8');
}

class CargadorLocal extends ResourceLoader {
  fetch(url, opciones) {
    const u = new URL(url);
    const local = LIBS[u.pathname];
    if (local) return Promise.resolve(fs.readFileSync(path.join(RAIZ, local)));
    return Promise.resolve(Buffer.from(''));
  }
}

// opciones: fetch (stand-in for window.fetch), localStorage (object of keys to preset),
// antes(window) (runs before the page's scripts), librerias (load XLSX and JSZip; default true).
async function cargarPagina(opciones = {}) {
  const errores = [];
  const consola = new VirtualConsole();
  consola.on('jsdomError', (e) => errores.push(e));
  const dom = new JSDOM(textoPagina(), {
    url: 'http://127.0.0.1:18765/',
    runScripts: 'dangerously',
    resources: opciones.librerias === false ? undefined : new CargadorLocal(),
    pretendToBeVisual: true,
    virtualConsole: consola,
    beforeParse(window) {
      Object.defineProperty(window, 'crypto', { value: webcrypto, configurable: true });
      window.TextEncoder = TextEncoder;
      window.TextDecoder = TextDecoder;
      window.fetch = opciones.fetch || (async () => ({ ok: true, status: 200, json: async () => ({ ok: true }), text: async () => '' }));
      window.navigator.sendBeacon = () => true;
      window.scrollTo = () => {};
      for (const [k, v] of Object.entries(opciones.localStorage || {})) window.localStorage.setItem(k, v);
      if (opciones.antes) opciones.antes(window);
    },
  });
  abiertas.push(dom.window);
  await new Promise((listo) => {
    if (dom.window.document.readyState === 'complete') listo();
    else dom.window.addEventListener('load', () => listo());
  });
  return { dom, window: dom.window, document: dom.window.document, errores, importar: (ruta) => importar(dom.window, ruta) };
}

// The module web/<ruta> of a page loaded here ('books/anexo3.js'): its exported names, read-only;
// a test hands in its stand-ins through the setters a module exports for them.
function importar(window, ruta) {
  const m = window.__modulos && window.__modulos[ruta];
  if (!m) throw new Error('la página no tiene el módulo ' + ruta);
  return m;
}

// Counts, through the page's seam for loops in slices, the work `nombre` does in each item such a
// loop makes: one for an item whose making calls it, or, for the annex fields' cleaning, one for
// each field of the line made. `contar(n)` gets each count; null stops counting.
function contarPartes(window, nombre, contar) {
  const porciones = importar(window, 'shell/porciones.js');
  if (!contar) { porciones._ponerObservadorPartes(null); return; }
  const llama = new RegExp('(^|[^\\w$])' + nombre.replace(/\$/g, '\\$') + '\\d*\\b');
  porciones._ponerObservadorPartes((fn, item) => {
    if (!llama.test(String(fn))) return;
    contar(nombre === '_limpiarCampoAnexo' && Array.isArray(item) ? item.length : 1);
  });
}

// jsdom lays nothing out: gives a windowed table's body and the boxes around it the positions
// a browser would report for a box 600 px high scrolled down by `bajada` px over `n` rows of
// 30 px, so the table draws the rows a user would see there.
function simularVistaTabla(window, cuerpo, n, bajada) {
  const caja = (top, bottom) => () => ({ top, bottom, height: bottom - top, left: 0, right: 1000, width: 1000 });
  for (let el = cuerpo.parentElement; el && el !== window.document.body; el = el.parentElement) el.getBoundingClientRect = caja(100, 700);
  cuerpo.getBoundingClientRect = caja(100 - bajada, 100 - bajada + n * 30);
}

// The rows of a windowed table's body that show a record, and the heights of its spacers.
function filasTabla(cuerpo) {
  return Array.from(cuerpo.rows).filter((tr) => tr.className !== 'fila-espacio');
}
function espaciosTabla(cuerpo) {
  return Array.from(cuerpo.rows).filter((tr) => tr.className === 'fila-espacio').map((tr) => parseFloat(tr.cells[0].style.height));
}

// Puts stand-ins in the panel table's rows in place of the page's functions of those names
// (generators, printed books and exporters: { dlA5CSV: () => ... }); answers the function that
// puts the page's own back.
function reemplazarEnPaneles(window, reemplazos) {
  const propios = new Map();
  for (const nombre of Object.keys(reemplazos)) {
    const f = Object.values(window.__modulos).map((m) => m[nombre]).find((x) => typeof x === 'function');
    if (!f) throw new Error('la página no tiene la función ' + nombre);
    propios.set(f, reemplazos[nombre]);
  }
  const hechos = [];
  const cambiar = (objeto, clave) => {
    if (objeto && propios.has(objeto[clave])) {
      hechos.push([objeto, clave, objeto[clave]]);
      objeto[clave] = propios.get(objeto[clave]);
    }
  };
  for (const fila of importar(window, 'shell/paneles.js')._paneles()) {
    cambiar(fila, 'generador');
    cambiar(fila.libro, 'html');
    for (const e of fila.exportadores || []) cambiar(e, 'funcion');
  }
  return () => { for (const [objeto, clave, f] of hechos.splice(0)) objeto[clave] = f; };
}

module.exports = { cargarPagina, importar, contarPartes, textoPagina, simularVistaTabla, filasTabla, espaciosTabla, reemplazarEnPaneles, RAIZ };
