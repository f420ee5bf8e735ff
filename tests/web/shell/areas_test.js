// The page's areas (the folders of web/) point one way: each may use the functions of the areas
// below it in the table, never those above it, and the shell is the bottom: it announces
// (_alCambiarContribuyente, _alRedibujar, the panel table) and the areas listen. The check parses
// every script the page lists: each top-level name (function, class, constant, variable, window
// property) belongs to the area whose folder defines it, and every name a script uses without
// declaring it, reaches through window, or writes as a text (the page also reaches functions by
// name: _llamar, _hayFuncion, window[name], tables of names), is a use of that name by the
// script's area.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { Linter } = require('eslint');

const WEB = path.resolve(__dirname, '..', '..', '..', 'web');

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

// window.nombre (or window['nombre']): a page-wide name reached through the window object.
function nombreEnVentana(n) {
  if (n.type !== 'MemberExpression' || n.object.type !== 'Identifier' || n.object.name !== 'window') return '';
  if (!n.computed && n.property.type === 'Identifier') return n.property.name;
  if (n.computed && n.property.type === 'Literal' && typeof n.property.value === 'string') return n.property.value;
  return '';
}

// The names a script gives the page (its top-level functions, classes, constants and variables,
// and what it assigns at the top to window.nombre or to an undeclared name), the window names it
// assigns inside its functions, the names it uses without a declaration or through window, and
// its texts.
function leerGuion(codigo, archivo) {
  const leido = { declarados: [], escritosEnVentana: [], nombres: [], textos: [] };
  const regla = {
    create(ctx) {
      return {
        Literal(n) { if (typeof n.value === 'string') leido.textos.push([n.value, n.loc.start.line]); },
        MemberExpression(n) {
          const nombre = nombreEnVentana(n);
          if (nombre) leido.nombres.push([nombre, n.loc.start.line]);
        },
        AssignmentExpression(n) {
          const nombre = nombreEnVentana(n.left);
          if (nombre) leido.escritosEnVentana.push(nombre);
        },
        'Program:exit'(programa) {
          for (const v of ctx.sourceCode.getScope(programa).variables) if (v.defs.length) leido.declarados.push(v.name);
          for (const n of programa.body) {
            const e = n.type === 'ExpressionStatement' && n.expression;
            if (!e || e.type !== 'AssignmentExpression') continue;
            const nombre = e.left.type === 'Identifier' ? e.left.name : nombreEnVentana(e.left);
            if (nombre) leido.declarados.push(nombre);
          }
          const global = ctx.sourceCode.getScope(programa);
          for (const r of global.through) leido.nombres.push([r.identifier.name, r.identifier.loc.start.line]);
        },
      };
    },
  };
  const mensajes = new Linter({ configType: 'flat' }).verify(codigo, [{
    plugins: { areas: { rules: { usos: regla } } },
    rules: { 'areas/usos': 'error' },
    languageOptions: { ecmaVersion: 2022, sourceType: 'script' },
  }], archivo);
  const fatal = mensajes.find((m) => m.fatal);
  if (fatal) throw new Error(archivo + ':' + fatal.line + ': ' + fatal.message);
  return leido;
}

// guiones: [ruta bajo web/, código]. Answers every use of a name of another area:
// {de, a, nombre, donde}. A window name no script gives at the top is the area's whose script
// first assigns it.
function usosEntreAreas(guiones) {
  const leidos = guiones.map(([ruta, codigo]) => [ruta, ruta.split('/')[0], leerGuion(codigo, ruta)]);
  const areaDe = new Map();
  for (const [, area, l] of leidos) for (const f of l.declarados) areaDe.set(f, area);
  for (const [, area, l] of leidos) for (const f of l.escritosEnVentana) if (!areaDe.has(f)) areaDe.set(f, area);
  const usos = [];
  for (const [ruta, area, l] of leidos) {
    for (const [nombre, linea] of l.nombres.concat(l.textos)) {
      const a = areaDe.get(nombre);
      if (a && a !== area) usos.push({ de: area, a, nombre, donde: ruta + ':' + linea });
    }
  }
  return usos;
}

function contraLaTabla(usos) {
  return usos.filter((u) => !(PUEDE_USAR[u.de] || []).includes(u.a));
}

function guionesDePagina() {
  const html = fs.readFileSync(path.join(WEB, 'index.html'), 'utf8');
  return [...html.matchAll(/<script src="([^"/][^"]*)"><\/script>/g)]
    .map((m) => [m[1], fs.readFileSync(path.join(WEB, m[1]), 'utf8')]);
}

test('every area of the page is in the table of directions', () => {
  const areas = new Set(guionesDePagina().map(([ruta]) => ruta.split('/')[0]));
  assert.deepEqual([...areas].filter((a) => !PUEDE_USAR[a]), []);
});

test('the page uses the names of other areas only down the table; the shell uses none', () => {
  const contra = contraLaTabla(usosEntreAreas(guionesDePagina()));
  assert.deepEqual(contra.map((u) => u.de + '->' + u.a + ': ' + u.nombre + ' (' + u.donde + ')'), []);
});

test('the check: calls up from the shell, by name or by text, are found; local names, properties and calls down are not', () => {
  const guiones = [
    ['shell/base.js', 'function _baseComun() { return 1; }\n'],
    ['books/libro.js', 'function genLibro() { return _baseComun(); }\n'],
    ['shell/plantado.js', [
      'function a() { genLibro(); }',
      "function b() { _llamar('genLibro'); }",
      'const TABLA = [["libroPrintable", "genLibro"]];',
      'function c(genLibro) { return genLibro(); }',
      'function d(o) { return o.genLibro(); }',
      'function e() { const genLibro = 1; return genLibro; }',
    ].join('\n')],
  ];
  const usos = usosEntreAreas(guiones).map((u) => u.de + '->' + u.a + ': ' + u.nombre + ' ' + u.donde);
  assert.deepEqual(usos, [
    'books->shell: _baseComun books/libro.js:1',
    'shell->books: genLibro shell/plantado.js:1',
    'shell->books: genLibro shell/plantado.js:2',
    'shell->books: genLibro shell/plantado.js:3',
  ]);
  assert.deepEqual(contraLaTabla(usosEntreAreas(guiones)).map((u) => u.donde),
    ['shell/plantado.js:1', 'shell/plantado.js:2', 'shell/plantado.js:3']);
});

test('the check: a constant, a variable, a class or a window name of an area above, read from the shell, is found; a local one is not', () => {
  const guiones = [
    ['books/tipos.js', [
      "const _TIPOS_LIBRO = ['03'];",
      'let _filtroLibro = "";',
      'var _folio = 1;',
      'class _Hoja {}',
      'window.ventas = [];',
      '_sinDeclarar = 0;',
      'function g() { window._indice = {}; }',
    ].join('\n')],
    ['shell/plantado.js', [
      "function a(t) { return _TIPOS_LIBRO.indexOf(t) >= 0; }",
      'function b() { return _filtroLibro + _folio; }',
      'function c() { return new _Hoja(); }',
      'function d() { return window.ventas.length + ventas.length; }',
      'function e() { return _sinDeclarar; }',
      'function f(ventas) { const _folio = 2; return ventas + _folio + window.otro; }',
      "function h() { return window['_indice']; }",
    ].join('\n')],
  ];
  assert.deepEqual(contraLaTabla(usosEntreAreas(guiones)).map((u) => u.donde + ' ' + u.nombre).sort(), [
    'shell/plantado.js:1 _TIPOS_LIBRO',
    'shell/plantado.js:2 _filtroLibro',
    'shell/plantado.js:2 _folio',
    'shell/plantado.js:3 _Hoja',
    'shell/plantado.js:4 ventas',
    'shell/plantado.js:4 ventas',
    'shell/plantado.js:5 _sinDeclarar',
    'shell/plantado.js:7 _indice',
    'shell/plantado.js:7 _indice',
  ]);
});
