// The page's areas (the folders of web/) point one way: each may use the areas below it in the
// table, never those above it, and the shell is the bottom: it announces (_alCambiarContribuyente,
// _alRedibujar, the panel table) and the areas listen. The check reads every module's import
// lines: a module's area is its folder, and each import is a use of the imported file's area.
// The page also reaches functions by name (_llamar, _hayFuncion, _funcionPorNombre, tables of
// names): a registered name belongs to the area of the module that defines the function, and a
// text naming it is a use of that area. web/pagina.js and web/publicos.js are the page's top and
// may use every area; only web/publicos.js hands page names to window. Inside an area too no
// file imports itself round a circle, the concept groups of web/books/ import one another one way,
// and only web/shell/estado.js changes in place the state it exports: every other module calls
// its named functions, and so do the tests and benches, which reach that state through the
// page's window.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { CALCULADO, archivosDePrueba, areaDe, cambiosPorVentana, leerModulo, modulosDeLaPagina } = require('../modulos.js');

// The areas each area may use, from the bottom up.
const PUEDE_USAR = {
  shell: [],
  pdfread: ['shell'],
  documents: ['shell', 'pdfread'],
  mail: ['shell', 'documents'],
  authority: ['shell', 'pdfread', 'documents'],
  books: ['shell', 'pdfread', 'documents', 'authority'],
  archive: ['shell', 'documents', 'authority', 'books'],
};

// The one module that publishes the page's names on window.
const PUBLICADOR = 'publicos.js';

// The module that owns the page's shared state, and alone changes it.
const ESTADO = 'shell/estado.js';

// modulos: [ruta under web/, código]. Every use of another area: {de, a, que, donde}, where
// `que` is an imported file or a name reached by name.
function usosEntreAreas(modulos) {
  const leidos = modulos.map(([ruta, codigo]) => leerModulo(ruta, codigo));
  const usos = [];
  const registrados = new Map();
  for (const m of leidos) for (const r of m.registros) if (r.nombre) registrados.set(r.nombre, r.definidoEn);
  // A name called by name but registered nowhere still belongs to the module that declares it.
  const declarado = new Map();
  for (const m of leidos) for (const n of m.declarados.keys()) if (!declarado.has(n)) declarado.set(n, m.ruta);
  for (const m of leidos) {
    for (const i of m.importaciones) {
      // An import of a computed path may reach any area: no direction allows it.
      const a = i.de === CALCULADO ? '?' : areaDe(i.de);
      if (a !== m.area) usos.push({ de: m.area, a, que: i.de, donde: m.ruta + ':' + i.linea });
    }
    const porNombre = m.porNombre.map((p) => [p.nombre, p.linea, registrados.get(p.nombre) || declarado.get(p.nombre)])
      .concat(m.textos.filter((t) => registrados.has(t.valor)).map((t) => [t.valor, t.linea, registrados.get(t.valor)]));
    const vistos = new Set();
    for (const [nombre, linea, definidoEn] of porNombre) {
      if (nombre === CALCULADO) usos.push({ de: m.area, a: '?', que: nombre, donde: m.ruta + ':' + linea });
      if (!definidoEn || vistos.has(nombre + ':' + linea)) continue;
      vistos.add(nombre + ':' + linea);
      const a = areaDe(definidoEn);
      if (a !== m.area) usos.push({ de: m.area, a, que: nombre + ' (' + definidoEn + ')', donde: m.ruta + ':' + linea });
    }
  }
  return usos;
}

// The uses the table does not allow: the top ('') may use every area.
function contraLaTabla(usos) {
  return usos.filter((u) => u.de !== '' && !(PUEDE_USAR[u.de] || []).includes(u.a));
}

function texto(u) {
  return (u.de || 'top') + '->' + u.a + ': ' + u.que + ' (' + u.donde + ')';
}

// The cycles of the graph of areas the imports draw, each once, as its path with the import
// that makes each step: ['shell -> books (shell/a.js:3 imports books/b.js)', ...]. `grupoDe`
// gives a module's area (or another grouping of modules: the concept groups inside one area).
function ciclosEntreAreas(modulos, grupoDe = areaDe) {
  const pasos = new Map();
  for (const [ruta, codigo] of modulos) {
    const m = leerModulo(ruta, codigo);
    const de = grupoDe(ruta);
    if (de === '') continue;
    for (const i of m.importaciones) {
      const a = grupoDe(i.de);
      if (a === de || a === '') continue;
      const clave = de + ' ' + a;
      if (!pasos.has(clave)) pasos.set(clave, de + ' -> ' + a + ' (' + ruta + ':' + i.linea + ' imports ' + i.de + ')');
    }
  }
  const siguientes = new Map();
  for (const clave of pasos.keys()) {
    const [de, a] = clave.split(' ');
    if (!siguientes.has(de)) siguientes.set(de, []);
    siguientes.get(de).push(a);
  }
  // Each elementary cycle is found from its smallest area, so it is named once.
  const ciclos = [];
  const areas = [...siguientes.keys()].sort();
  for (const inicio of areas) {
    const camino = [inicio];
    const andar = (area) => {
      for (const a of (siguientes.get(area) || []).slice().sort()) {
        if (a === inicio) ciclos.push(camino.concat(inicio).slice(1).map((b, i) => pasos.get(camino[i] + ' ' + b)));
        else if (a > inicio && !camino.includes(a)) {
          camino.push(a);
          andar(a);
          camino.pop();
        }
      }
    };
    andar(inicio);
  }
  return ciclos;
}

// Page names (what a module declares at its top) a module other than the publisher reaches
// through window (by any of its names, or a copy of it), and any name computed there, which
// could be one; a name the browser gives window is not one of them.
function nombresPorVentana(modulos) {
  const leidos = modulos.map(([ruta, codigo]) => leerModulo(ruta, codigo));
  const dePagina = new Set();
  for (const m of leidos) for (const n of m.declarados.keys()) dePagina.add(n);
  for (const m of leidos) for (const n of m.exportados.keys()) dePagina.add(n);
  const usos = [];
  for (const m of leidos) {
    if (m.ruta === PUBLICADOR) continue;
    for (const v of m.ventana) if (dePagina.has(v.nombre) || v.nombre === CALCULADO) usos.push(v.nombre + ' (' + m.ruta + ':' + v.linea + ')');
  }
  return usos;
}

// The import circles among the page's files, inside an area too: each as its files, in order,
// found as the strongly connected parts of the graph of imports (a file importing itself is one).
function circulosDeImportacion(modulos) {
  const siguientes = new Map(modulos.map(([ruta, codigo]) => [ruta, [...new Set(leerModulo(ruta, codigo).importaciones.map((i) => i.de))]]));
  const orden = new Map();
  const alcance = new Map();
  const pila = [];
  const circulos = [];
  const visitar = (v) => {
    orden.set(v, orden.size);
    alcance.set(v, orden.get(v));
    pila.push(v);
    for (const w of siguientes.get(v)) {
      if (!siguientes.has(w)) continue;
      if (!orden.has(w)) {
        visitar(w);
        alcance.set(v, Math.min(alcance.get(v), alcance.get(w)));
      } else if (pila.includes(w)) alcance.set(v, Math.min(alcance.get(v), orden.get(w)));
    }
    if (alcance.get(v) !== orden.get(v)) return;
    const parte = pila.splice(pila.indexOf(v));
    if (parte.length > 1 || siguientes.get(v).includes(v)) circulos.push(parte.sort());
  };
  for (const v of siguientes.keys()) if (!orden.has(v)) visitar(v);
  return circulos.map((c) => c.join(' <-> ')).sort();
}

// Every place a module other than the state's own changes in place a value the state module
// exports, or one it reaches by a computed name: `archivo:línea nombre forma`.
function cambiosDeEstadoFuera(modulos) {
  const leidos = modulos.map(([ruta, codigo]) => leerModulo(ruta, codigo));
  const estado = leidos.find((m) => m.ruta === ESTADO);
  const deEstado = new Set(estado ? estado.exportados.keys() : []);
  const cambios = [];
  for (const m of leidos) {
    if (m.ruta === ESTADO) continue;
    for (const c of m.cambios) if (c.de === ESTADO && (deEstado.has(c.nombre) || c.nombre === CALCULADO)) cambios.push(m.ruta + ':' + c.linea + ' ' + c.nombre + ' ' + c.forma);
  }
  return cambios;
}

// The state's values, by name: what the state module exports that is not a function.
function nombresDeEstado(modulos) {
  const estado = modulos.find(([ruta]) => ruta === ESTADO);
  const m = estado ? leerModulo(...estado) : { exportados: new Map(), funciones: new Set() };
  return new Set([...m.exportados.keys()].filter((n) => !m.funciones.has(n)));
}

// Every place a test or bench file changes in place a value of the page's state, through the
// window, the state module or as the page's own global in code it hands the browser:
// `archivo:línea nombre forma`.
function cambiosDeEstadoEnPruebas(archivos, modulos) {
  const nombres = nombresDeEstado(modulos);
  return archivos.flatMap(([ruta, codigo]) => cambiosPorVentana(ruta, codigo, nombres).map((c) => ruta + ':' + c.linea + ' ' + c.nombre + ' ' + c.forma));
}

// This file, whose planted cases are texts of code. A test that changes the state in place on
// purpose marks each such line instead (see A_PROPOSITO in ../modulos.js).
const SIN_LEER = new Set(['tests/web/shell/areas_test.js']);

test('the page\'s modules draw no import circle', () => {
  const circulos = circulosDeImportacion(modulosDeLaPagina());
  assert.deepEqual(circulos, []);
});

test('shared state is changed in place only in its module: the page\'s other modules, the tests and the benches call its functions', () => {
  const modulos = modulosDeLaPagina();
  assert.deepEqual(cambiosDeEstadoFuera(modulos), []);
  assert.deepEqual(cambiosDeEstadoEnPruebas(archivosDePrueba().filter(([ruta]) => !SIN_LEER.has(ruta)), modulos), []);
});

test('every area of the page is in the table of directions; only the page\'s top stands outside the areas', () => {
  const areas = new Set(modulosDeLaPagina().map(([ruta]) => areaDe(ruta)));
  assert.deepEqual([...areas].filter((a) => a !== '' && !PUEDE_USAR[a]), []);
  assert.deepEqual(modulosDeLaPagina().map(([ruta]) => ruta).filter((r) => areaDe(r) === ''), ['pagina.js', 'publicos.js']);
});

test('the page\'s modules import other areas and call their functions by name only down the table; the shell uses none', () => {
  assert.deepEqual(contraLaTabla(usosEntreAreas(modulosDeLaPagina())).map(texto), []);
});

test('the page\'s imports draw no cycle between areas', () => {
  assert.deepEqual(ciclosEntreAreas(modulosDeLaPagina()), []);
});

// The concept groups of web/books/ as the README's Layout names them; a module of no group
// stands alone.
const GRUPOS_LIBROS = {
  compras: ['compras_servicios', 'compras_registro', 'compras_ingreso', 'compras_bandeja', 'compras_carga',
    'compras_invalidacion', 'compras_vistas', 'compra_manual', 'libro_compras', 'anexo3'],
  ventas: ['ventas_comun', 'ventas_invalidacion', 'anulaciones_declaradas', 'ventas_ingreso', 'ventas_registro',
    'venta_manual', 'ventas_libros_comun', 'libro_csf', 'libro_ccf', 'anexo_csf', 'anexo_ccf', 'verificacion_receptor'],
  pasos: ['anexos_comun', 'periodo', 'folio', 'generacion_libro', 'libro_ventana', 'filtros_libro', 'impresion',
    'celdas_xlsx', 'escritura_xlsx', 'hoja_xlsx'],
  anexos: ['percepciones', 'retenciones', 'anticipos', 'sujetos_excluidos', 'anexos_cuadro', 'anexos_bandeja'],
  liquidacion: ['liquidacion', 'saldos_liquidacion', 'zip_periodo', 'fuera_de_cifras'],
};

test('the books\' concept groups import one another one way', () => {
  const grupo = new Map();
  for (const [g, nombres] of Object.entries(GRUPOS_LIBROS)) for (const n of nombres) grupo.set('books/' + n + '.js', g);
  const libros = modulosDeLaPagina().filter(([ruta]) => areaDe(ruta) === 'books');
  assert.deepEqual([...grupo.keys()].filter((r) => !libros.some(([ruta]) => ruta === r)), [], 'every grouped module exists');
  assert.deepEqual(ciclosEntreAreas(libros, (r) => grupo.get(r) || r), []);
});

test('no module but the publisher reaches a page name through window', () => {
  assert.deepEqual(nombresPorVentana(modulosDeLaPagina()), []);
});

// The mechanics of the four checks, on planted modules.

test('the check: an import up is found, imports inside an area and down are not, the top imports every area', () => {
  const modulos = [
    ['shell/base.js', 'export function _baseComun() { return 1; }\n'],
    ['shell/otra.js', "import { _baseComun } from './base.js';\nexport const x = _baseComun();\n"],
    ['books/libro.js', "import { _baseComun } from '../shell/base.js';\nexport function genLibro() { return _baseComun(); }\n"],
    ['shell/plantado.js', [
      "import { x } from './otra.js';",
      "import { genLibro } from '../books/libro.js';",
      "export { genLibro as g } from '../books/libro.js';",
      "export * from '../books/libro.js';",
      "export function f() { return import('../books/libro.js').then(() => genLibro() + x); }",
    ].join('\n')],
    ['pagina.js', "import './shell/plantado.js';\nimport './books/libro.js';\n"],
  ];
  const usos = usosEntreAreas(modulos);
  assert.deepEqual(usos.map(texto), [
    'books->shell: shell/base.js (books/libro.js:1)',
    'shell->books: books/libro.js (shell/plantado.js:2)',
    'shell->books: books/libro.js (shell/plantado.js:3)',
    'shell->books: books/libro.js (shell/plantado.js:4)',
    'shell->books: books/libro.js (shell/plantado.js:5)',
    'top->shell: shell/plantado.js (pagina.js:1)',
    'top->books: books/libro.js (pagina.js:2)',
  ]);
  assert.deepEqual(contraLaTabla(usos).map((u) => u.donde),
    ['shell/plantado.js:2', 'shell/plantado.js:3', 'shell/plantado.js:4', 'shell/plantado.js:5']);
});

test('the check: a call by name of a function an area above defines is found, by literal or by a table of names', () => {
  const modulos = [
    ['books/libro.js', 'export function genLibro() { return 1; }\nexport function sinRegistrar() { return 2; }\n'],
    ['books/tabla.js', [
      "import { _registrarFunciones } from '../shell/servicios.js';",
      "import { genLibro } from './libro.js';",
      'function propia() { return 3; }',
      '_registrarFunciones({ genLibro, propia, "conTexto": propia });',
      "export const TABLA = [{ generador: 'genLibro' }];",
    ].join('\n')],
    ['shell/servicios.js', 'export function _registrarFunciones() {}\nexport function _llamar() {}\nexport function _hayFuncion() {}\nexport function _funcionPorNombre() {}\n'],
    ['shell/plantado.js', [
      "import { _llamar, _hayFuncion, _funcionPorNombre } from './servicios.js';",
      "export function a() { _llamar('genLibro'); }",
      "export function b() { return _hayFuncion('propia') && _funcionPorNombre('sinRegistrar'); }",
      'export const TABLA = [["libroPrintable", "genLibro"]];',
      'export function c(genLibro) { return genLibro() + `${_llamar(`conTexto`)}`; }',
      "export function d(o) { return o.genLibro() + _llamar('_llamar') + _llamar(o.nombre) + 'libroPrintable'; }",
    ].join('\n')],
  ];
  const contra = contraLaTabla(usosEntreAreas(modulos)).map((u) => u.donde + ' ' + u.que);
  assert.deepEqual(contra, [
    'shell/plantado.js:2 genLibro (books/libro.js)',
    'shell/plantado.js:3 propia (books/tabla.js)',
    'shell/plantado.js:3 sinRegistrar (books/libro.js)',
    'shell/plantado.js:4 genLibro (books/libro.js)',
    'shell/plantado.js:5 conTexto (books/tabla.js)',
  ]);
});

test('the check: a cycle between areas is named with its path and the imports that draw it', () => {
  const modulos = [
    ['shell/base.js', "import { genLibro } from '../books/libro.js';\nexport const x = genLibro;\n"],
    ['books/libro.js', "import { y } from '../documents/doc.js';\nexport function genLibro() { return y; }\n"],
    ['documents/doc.js', "import { x } from '../shell/base.js';\nexport const y = x;\n"],
    ['documents/otro.js', "import { x } from '../shell/base.js';\nexport const z = x;\n"],
    ['books/dentro.js', "import { genLibro } from './libro.js';\nexport const w = genLibro;\n"],
    ['pagina.js', "import './shell/base.js';\nimport './books/libro.js';\n"],
  ];
  assert.deepEqual(ciclosEntreAreas(modulos), [[
    'books -> documents (books/libro.js:1 imports documents/doc.js)',
    'documents -> shell (documents/doc.js:1 imports shell/base.js)',
    'shell -> books (shell/base.js:1 imports books/libro.js)',
  ]]);
  assert.deepEqual(ciclosEntreAreas(modulos.filter(([r]) => r !== 'shell/base.js')), []);
  const dos = [
    ['shell/a.js', "import '../books/b.js';\n"],
    ['books/b.js', "import '../shell/a.js';\n"],
  ];
  assert.deepEqual(ciclosEntreAreas(dos), [[
    'books -> shell (books/b.js:1 imports shell/a.js)',
    'shell -> books (shell/a.js:1 imports books/b.js)',
  ]]);
});

test('the check: a page name reached through window is found outside the publisher; browser names are not', () => {
  const modulos = [
    ['shell/estado.js', 'export let docs = [];\nconst _privado = 1;\nexport function renderDocs() { return _privado; }\n'],
    ['shell/plantado.js', [
      'export function a() { return window.docs.length; }',
      "export function b() { return window['renderDocs'](); }",
      "export function c() { window.open('x'); return window.innerHeight + window['alert'].length; }",
      'export function d() { window._privado = 2; }',
    ].join('\n')],
    ['publicos.js', "import { docs } from './shell/estado.js';\nObject.defineProperty(window, 'docs', { get: () => docs });\nwindow.renderDocs = 1;\n"],
  ];
  assert.deepEqual(nombresPorVentana(modulos), [
    'docs (shell/plantado.js:1)', 'renderDocs (shell/plantado.js:2)', '_privado (shell/plantado.js:4)',
  ]);
});

test('the check: the other ways to window, its copies, computed names and computed imports are found', () => {
  const modulos = [
    ['books/retenciones.js', 'export function genRet() { return 1; }\nexport function dlRetCSV() { return 2; }\n'],
    ['books/tabla.js', "import { _registrarFunciones } from '../shell/servicios.js';\nimport { genRet } from './retenciones.js';\n_registrarFunciones({ genRet });\n"],
    ['shell/servicios.js', 'export function _registrarFunciones() {}\nexport function _llamar() {}\n'],
    ['shell/plantado.js', [
      "import { _llamar } from './servicios.js';",
      'export function a() { return globalThis.genRet() + self.dlRetCSV(); }',
      'export function b() { return document.defaultView.genRet(); }',
      'const w = window;',
      'export function c() { const v = w; return w.genRet() + v.dlRetCSV(); }',
      'export function d(n) { return window[n]() + globalThis["gen" + "Ret"]() + window[`genRet`](); }',
      'export function e(n) { return import(`../books/${n}.js`).then(() => import(`../books/retenciones.js`)); }',
      "export function f(n) { return _llamar('gen' + n) + _llamar(`gen${n}`) + _llamar(n); }",
      'export function g() { const { genRet } = document.defaultView; return genRet(); }',
      'export function h() { let x; x = globalThis; return x.dlRetCSV() + window.innerHeight + w.alert; }',
    ].join('\n')],
  ];
  assert.deepEqual(nombresPorVentana(modulos), [
    'genRet (shell/plantado.js:2)', 'dlRetCSV (shell/plantado.js:2)', 'genRet (shell/plantado.js:3)',
    'genRet (shell/plantado.js:5)', 'dlRetCSV (shell/plantado.js:5)',
    CALCULADO + ' (shell/plantado.js:6)', CALCULADO + ' (shell/plantado.js:6)', 'genRet (shell/plantado.js:6)',
    'genRet (shell/plantado.js:9)', 'dlRetCSV (shell/plantado.js:10)',
  ]);
  assert.deepEqual(contraLaTabla(usosEntreAreas(modulos)).map((u) => u.donde + ' ' + u.que), [
    'shell/plantado.js:7 ' + CALCULADO,
    'shell/plantado.js:7 books/retenciones.js',
    'shell/plantado.js:8 ' + CALCULADO,
    'shell/plantado.js:8 ' + CALCULADO,
    'shell/plantado.js:6 genRet (books/retenciones.js)',
  ]);
});

test('the check: an import circle is found inside an area and across, through re-exports and import(); a chain is not', () => {
  const casos = [
    ['two files of one area', [['shell/a.js', "import { b } from './b.js';\nexport const a = b;\n"],
      ['shell/b.js', "import { a } from './a.js';\nexport const b = () => a;\n"]], ['shell/a.js <-> shell/b.js']],
    ['three files round, one by re-export', [['mail/a.js', "export * from './b.js';\n"], ['mail/b.js', "import './c.js';\n"],
      ['mail/c.js', "export { x } from './a.js';\n"]], ['mail/a.js <-> mail/b.js <-> mail/c.js']],
    ['one by import()', [['shell/a.js', "export const f = () => import('./b.js');\n"], ['shell/b.js', "import './a.js';\n"]],
      ['shell/a.js <-> shell/b.js']],
    ['a file importing itself', [['shell/a.js', "import './a.js';\n"]], ['shell/a.js']],
    ['two circles apart, beside a chain', [['shell/a.js', "import './b.js';\n"], ['shell/b.js', "import './a.js';\nimport './c.js';\n"],
      ['shell/c.js', "import './d.js';\n"], ['shell/d.js', "import './c.js';\n"], ['books/e.js', "import '../shell/a.js';\n"]],
    ['shell/a.js <-> shell/b.js', 'shell/c.js <-> shell/d.js']],
    ['a chain, down and inside an area', [['shell/a.js', "import './b.js';\n"], ['shell/b.js', "import './c.js';\n"], ['shell/c.js', ''],
      ['books/d.js', "import '../shell/a.js';\nimport './e.js';\n"], ['books/e.js', "import '../shell/c.js';\n"]], []],
    ['two files importing one third', [['shell/a.js', "import './c.js';\n"], ['shell/b.js', "import './c.js';\nimport './a.js';\n"],
      ['shell/c.js', '']], []],
  ];
  for (const [caso, modulos, esperado] of casos) assert.deepEqual(circulosDeImportacion(modulos), esperado, caso);
});

test('the check: each way of changing shared state in place is found with its line; reading it, a copy and the state module are not', () => {
  const estado = [ESTADO, 'export let docs = [];\nexport let _perfiles = {};\nexport function ponerDocs(l) { docs = l; }\ndocs.push(1);\n'];
  const importa = "import { docs, _perfiles, ponerDocs } from './estado.js';\nimport { otra } from './otra.js';\n";
  const casos = [
    ['docs.push(1);', 'docs push()'], ['docs.pop();', 'docs pop()'], ['docs.shift();', 'docs shift()'], ['docs.unshift(1);', 'docs unshift()'],
    ['docs.splice(0, 1);', 'docs splice()'], ['docs.sort();', 'docs sort()'], ['docs.reverse();', 'docs reverse()'],
    ['docs.fill(0);', 'docs fill()'], ['docs.copyWithin(0, 1);', 'docs copyWithin()'], ['docs.length = 0;', 'docs length ='],
    ['docs[0] = 1;', 'docs [] ='], ['_perfiles.a = 1;', '_perfiles a ='], ['_perfiles.a.b = 1;', '_perfiles b ='],
    ["_perfiles['k'] += 1;", '_perfiles [] +='], ['docs[0].monto++;', 'docs monto ++'], ['--_perfiles.n;', '_perfiles n --'],
    ['delete _perfiles[k];', '_perfiles delete'], ['Object.assign(_perfiles, { a: 1 });', '_perfiles Object.assign'],
    ['Object.assign(docs[0], { a: 1 });', 'docs Object.assign'], ['function f() { if (x) docs[0].lista.push(2); }', 'docs push()'],
    ['docs.forEach((d) => d);', null], ['const n = docs.length + _perfiles.a.b;', null], ['const c = docs.slice(); c.push(1);', null],
    ['function f(docs) { docs.push(1); }', null], ['const f = (_perfiles) => { delete _perfiles.a; };', null],
    ['ponerDocs(docs.concat([1]));', null], ['otra.push(1); otra.length = 0;', null], ['Object.assign({}, _perfiles);', null],
    ['const x = { docs: [] }; x.docs.push(1);', null],
  ];
  for (const [codigo, esperado] of casos) {
    const hallados = cambiosDeEstadoFuera([estado, ['shell/plantado.js', importa + codigo + '\n'], ['shell/otra.js', 'export const otra = [];\n']]);
    assert.deepEqual(hallados, esperado ? ['shell/plantado.js:3 ' + esperado] : [], codigo);
  }
  const porEspacio = "import * as e from '../shell/estado.js';\n" +
    "export function f(n) { e.docs.push(1); e.docs[0].a = 2; e['_perfiles'].b = 3; e[n].length = 0; return e.docs.length + e.otro; }\n";
  assert.deepEqual(cambiosDeEstadoFuera([estado, ['books/plantado.js', porEspacio]]), ['books/plantado.js:2 docs push()',
    'books/plantado.js:2 docs a =', 'books/plantado.js:2 _perfiles b =', 'books/plantado.js:2 ' + CALCULADO + ' length =']);
});

test('the check: each way a test or bench changes the page\'s state through the window is found with its line; its functions and reading it are not', () => {
  const estado = [ESTADO, 'export let docs = [];\nexport let ventasDocs = [];\nexport let bandejaCorreo = [];\nexport let cuentasGuardadas = [];\n' +
    'export let _perfiles = {};\nexport function ponerDocs(l) { docs = l; }\n'];
  const casos = [
    ['w.docs.push(1);', 'docs push()'], ['window.ventasDocs.length = 0;', 'ventasDocs length ='],
    ['pag.window.bandejaCorreo.splice(0, 1);', 'bandejaCorreo splice()'], ["w['ventasDocs'].sort();", 'ventasDocs sort()'],
    ['w.docs[0] = {};', 'docs [] ='], ["w.docs[0].sucursal = 'C';", 'docs sucursal ='], ['w.ventasDocs[1].total += 2;', 'ventasDocs total +='],
    ['w._perfiles.p1 = {};', '_perfiles p1 ='], ['delete w._perfiles.p1;', '_perfiles delete'], ['Object.assign(w._perfiles, {});', '_perfiles Object.assign'],
    ['Object.assign(w.cuentasGuardadas[0], { pass: 1 });', 'cuentasGuardadas Object.assign'],
    ['async function f() { const { window: v } = await cargarPagina(); v.docs.reverse(); }', 'docs reverse()'],
    ['const v = e.w; v.docs.pop();', 'docs pop()'], ["importar(w, 'shell/estado.js')._perfiles.a = 1;", '_perfiles a ='],
    ["const estado = importar(w, 'shell/estado.js'); estado.docs.shift();", 'docs shift()'],
    ["w.__modulos['shell/estado.js'].docs.unshift(1);", 'docs unshift()'],
    ['pagina.evaluate(() => { docs.length = 0; });', 'docs length ='], ['pagina.evaluate((v) => { ventasDocs.push(v); }, 1);', 'ventasDocs push()'],
    ['pagina.evaluate(`bandejaCorreo.length = 0; ${x}`);', 'bandejaCorreo length ='], ["pagina.evaluate('_perfiles.p1.nit = 1');", '_perfiles nit ='],
    ['const TEXTO = `(n) => { docs.fill(0); }`;', 'docs fill()'],
    ['w.ponerDocs(w.docs.concat([1])); w.agregarVenta({}); w.vaciarVentas();', null],
    ['assert.equal(w.docs.length, 0); const n = w.ventasDocs[0].total + w._perfiles.p1.nit.length;', null],
    ['const docs = []; docs.push(1);', null], ['function f(docs) { docs.push(1); }', null], ['const r = { docs: [] }; r.docs.push(1);', null],
    ['const lista = w.docs; lista[0].a = 1;', 'docs a ='], ['const lista = w.docs.slice(); lista.push(1);', null],
    ['const lista = w.docs; assert.equal(lista.length, 1);', null], ["importar(w, 'books/anexo3.js').docs.push(1);", null],
    ['w.otra.push(1); w.ponerDocs.length = 0;', null], ['pagina.evaluate(() => ponerDocs(docs.filter(Boolean)));', null],
    ["const aviso = 'los docs.push de un mensaje';", null],
  ];
  for (const [codigo, esperado] of casos) {
    const prueba = ['tests/plantado_test.js', "const { cargarPagina, importar } = require('../pagina');\n" + codigo + '\n'];
    assert.deepEqual(cambiosDeEstadoEnPruebas([prueba], [estado]), esperado ? ['tests/plantado_test.js:2 ' + esperado] : [], codigo);
  }
  // A text of several lines names the line the change stands on.
  const guion = ['bench/plantado.js', 'const PAGINA = `(n) => {\n  const x = n;\n  ventasDocs.length = x;\n}`;\n'];
  assert.deepEqual(cambiosDeEstadoEnPruebas([guion], [estado]), ['bench/plantado.js:3 ventasDocs length =']);
  // The mark of a change made on purpose leaves out its own line only, and only as that comment.
  const marcado = ['tests/plantado_test.js', [
    'w.docs.push(1); // cambio en el sitio a propósito',
    'w.docs.pop();',
    '// cambio en el sitio a propósito',
    'w.docs.shift();',
    "w.docs.sort(); const t = '// cambio en el sitio a propósito';",
    'w.docs.fill(0); /* cambio en el sitio a propósito */',
    'w.docs.reverse(); // cambio en el sitio a propósito, y otro',
    'pagina.evaluate(() => { ventasDocs.length = 0; }); // cambio en el sitio a propósito',
    'pagina.evaluate(`ventasDocs.push(1); // cambio en el sitio a propósito\nventasDocs.pop();`);',
  ].join('\n') + '\n'];
  assert.deepEqual(cambiosDeEstadoEnPruebas([marcado], [estado]), ['tests/plantado_test.js:2 docs pop()', 'tests/plantado_test.js:4 docs shift()',
    'tests/plantado_test.js:5 docs sort()', 'tests/plantado_test.js:6 docs fill()', 'tests/plantado_test.js:7 docs reverse()',
    'tests/plantado_test.js:10 ventasDocs pop()']);
});
