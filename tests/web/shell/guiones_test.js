// The page is one global scope and one document assembled from many files: a top-level name
// declared by two scripts silently replaces the first, an id given twice finds only the first
// element. Every script of web/index.html declares its names alone, and every id stands once.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { Linter } = require('eslint');
const { JSDOM } = require('jsdom');

const WEB = path.resolve(__dirname, '..', '..', '..', 'web');

function guionesDePagina() {
  const html = fs.readFileSync(path.join(WEB, 'index.html'), 'utf8');
  return [...html.matchAll(/<script src="([^"/][^"]*)"><\/script>/g)].map((m) => m[1]);
}

function nombresDe(codigo) {
  const nombres = [];
  const declaracion = /^(?:async\s+)?function\s*\*?\s*([A-Za-z_$][\w$]*)|^(?:var|let|const)\s+([A-Za-z_$][\w$]*)|^window\.([A-Za-z_$][\w$]*)\s*=/gm;
  for (const m of codigo.matchAll(declaracion)) {
    nombres.push(m[1] || m[2] || m[3]);
  }
  return nombres;
}

test('no two page scripts declare the same top-level name', () => {
  const guiones = guionesDePagina();
  assert.ok(guiones.includes('shell/helpers.js'));
  const donde = new Map();
  const repetidos = [];
  for (const g of guiones) {
    const archivo = path.join(WEB, g);
    assert.ok(fs.existsSync(archivo), g + ' falta');
    for (const n of new Set(nombresDe(fs.readFileSync(archivo, 'utf8')))) {
      if (donde.has(n)) repetidos.push(`${n}: ${donde.get(n)} y ${g}`);
      else donde.set(n, g);
    }
  }
  assert.deepEqual(repetidos, []);
});

// Every name given to _llamar, _hayFuncion or a typeof guard must be declared by a page script.
// Names of the browser and of the two served libraries.
const DEL_NAVEGADOR = ['window', 'event', 'alert', 'Blob', 'TextDecoder', 'requestAnimationFrame', 'MessageChannel', 'BarcodeDetector',
  'XLSX', 'JSZip'];

// Names a file declares for itself (variables and parameters), which its typeof tests may check.
function localesDe(codigo) {
  const locales = new Set();
  for (const m of codigo.matchAll(/\b(?:const|let|var)\s+([A-Za-z_$][\w$]*)/g)) locales.add(m[1]);
  for (const m of codigo.matchAll(/function\s*[\w$]*\s*\(([^)]*)\)|\(([^()]*)\)\s*=>/g)) {
    for (const p of (m[1] || m[2] || '').split(',')) {
      const n = p.trim().replace(/^\.\.\./, '').split('=')[0].trim();
      if (n) locales.add(n);
    }
  }
  for (const m of codigo.matchAll(/([A-Za-z_$][\w$]*)\s*=>/g)) locales.add(m[1]);
  return locales;
}

function textosDePagina() {
  const textos = guionesDePagina().map((g) => [g, fs.readFileSync(path.join(WEB, g), 'utf8')]);
  for (const f of fs.readdirSync(WEB, { recursive: true }).filter((f) => f.endsWith('.html')).sort()) {
    textos.push([f, fs.readFileSync(path.join(WEB, f), 'utf8')]);
  }
  return textos;
}

// Ids the page's markup and scripts give to elements.
function idsDePagina(textos) {
  const ids = new Set();
  for (const [, codigo] of textos) {
    for (const m of codigo.matchAll(/\bid(?:="|:\s*')([\w-]+)['"]/g)) ids.add(m[1]);
  }
  return ids;
}

// A name handed to _llamar from a variable comes from a table walked next to the call: a list
// written in place (`[...].forEach`) or a top-level `const TABLA = [...]` walked by `for ... of`
// or `.forEach`. Every name-shaped text of such a table is a name it may call, unless it is an
// element's id.
function nombresEnTablas(codigo, ids) {
  const tablas = [];
  const recorrido = /(?:for\s*\(\s*const\s+[^;]*?\s+of\s+([A-Za-z_$][\w$]*)\s*\)|\b([A-Za-z_$][\w$]*)\.forEach\()[^}]{0,200}?\b_llamar\(\s*[A-Za-z_$]/g;
  for (const m of codigo.matchAll(recorrido)) {
    const def = new RegExp('^const\\s+' + (m[1] || m[2]).replace(/\$/g, '\\$') + '\\s*=\\s*\\[([\\s\\S]*?)\\];', 'm').exec(codigo);
    if (def) tablas.push(def[1]);
  }
  for (const m of codigo.matchAll(/\[([^;\]]*)\]\.forEach\(\s*\(?\s*[\w$]+\s*\)?\s*=>\s*\{?\s*_llamar\(/g)) tablas.push(m[1]);
  const nombres = [];
  for (const tabla of tablas) {
    for (const t of tabla.matchAll(/'([A-Za-z_$][\w$]*)'/g)) if (!ids.has(t[1])) nombres.push(t[1]);
  }
  return nombres;
}

test('every name reached through _llamar or a typeof guard exists', () => {
  const textos = textosDePagina();
  const ids = idsDePagina(textos);
  const declarados = new Set(DEL_NAVEGADOR);
  for (const [, codigo] of textos) {
    for (const n of nombresDe(codigo)) declarados.add(n);
    for (const m of codigo.matchAll(/\bwindow\.([A-Za-z_$][\w$]*)\s*=[^=]/g)) declarados.add(m[1]);
  }
  const faltan = [];
  for (const [archivo, codigo] of textos) {
    const nombres = new Set();
    for (const m of codigo.matchAll(/\b(?:_llamar|_hayFuncion)\(\s*'([\w$]+)'/g)) nombres.add(m[1]);
    const locales = localesDe(codigo);
    const guardas = /typeof\s+(?:window\.)?([A-Za-z_$][\w$]*)\s*[!=]==?\s*'(?:function|undefined)'|typeof\s+window\[\s*'([\w$]+)'\s*\]/g;
    for (const m of codigo.matchAll(guardas)) {
      const n = m[1] || m[2];
      if (m[2] || !locales.has(n)) nombres.add(n);
    }
    for (const n of nombresEnTablas(codigo, ids)) nombres.add(n);
    for (const n of nombres) if (!declarados.has(n)) faltan.push(`${n} (${archivo})`);
  }
  assert.deepEqual(faltan, []);
});

// Functions the page offers the tests and benchmarks to read its books and batches by, which
// no page script calls itself.
const PARA_LAS_PRUEBAS = ['getLibroRows', 'getA3Rows', 'getVentasPeriodo', 'getVentasCsfRows', 'getVentasCcfRows',
  '_libroPrintHTML', '_mhConsultarLote'];

// The uses of top-level page functions: each script's identifiers and the words of its strings
// (names handed to _llamar, tables of exporters, markup built in code) outside the function's
// own body, and every word of the page's markup (the page and its panel fragments).
function funcionesSinUso(textos) {
  const linter = new Linter({ configType: 'flat' });
  const usos = new Map();
  const usar = (n) => usos.set(n, (usos.get(n) || 0) + 1);
  const funciones = [];
  for (const [archivo, codigo] of textos) {
    if (!archivo.endsWith('.js')) {
      for (const m of codigo.matchAll(/[A-Za-z_$][\w$]*/g)) usar(m[0]);
      continue;
    }
    const errores = linter.verify(codigo, { languageOptions: { ecmaVersion: 2022, sourceType: 'script' } });
    assert.deepEqual(errores.filter((e) => e.fatal).map((e) => e.message), [], archivo);
    const { ast } = linter.getSourceCode();
    const cuerpos = ast.body.filter((n) => n.type === 'FunctionDeclaration');
    for (const f of cuerpos) funciones.push([f.id.name, archivo]);
    for (const t of ast.tokens) {
      if (cuerpos.some((f) => f.range[0] <= t.range[0] && t.range[1] <= f.range[1] && t.value === f.id.name)) continue;
      if (t.type === 'Identifier') usar(t.value);
      else if (t.type === 'String' || t.type === 'Template') for (const m of t.value.matchAll(/[A-Za-z_$][\w$]*/g)) usar(m[0]);
    }
  }
  return funciones.filter(([n]) => !usos.has(n)).map(([n, archivo]) => `${n} (${archivo})`);
}

test('every top-level page function is called by the page; only the listed ones are there for the tests', () => {
  const sinUso = funcionesSinUso(textosDePagina());
  assert.deepEqual(sinUso.filter((f) => !PARA_LAS_PRUEBAS.includes(f.split(' ')[0])), []);
  assert.deepEqual(sinUso.map((f) => f.split(' ')[0]).sort(), [...PARA_LAS_PRUEBAS].sort(), 'the list names only unused functions');
});

test('each page script is listed once', () => {
  const guiones = guionesDePagina();
  assert.deepEqual(guiones.filter((g, i) => guiones.indexOf(g) !== i), []);
});

test('the assembled page: ids unique, fourteen panels in order, nine month placeholders', () => {
  const archivo = process.env.VELARIX_PAGINA || path.join(WEB, '..', 'build', 'generated', 'pagina.html');
  const html = fs.readFileSync(archivo, 'utf8');
  const ids = [...html.matchAll(/\sid="([^"]+)"/g)].map((m) => m[1]);
  assert.deepEqual(ids.filter((id, i) => ids.indexOf(id) !== i), []);
  const paneles = ids.filter((id) => id.startsWith('panel-')).map((id) => id.substring(6));
  assert.deepEqual(paneles, ['correo', 'bandeja', 'compras', 'editar', 'libro', 'anexo3', 'anexo5', 'percepciones', 'ventas',
    'lib-ventas-csf', 'lib-ventas-ccf', 'retenciones', 'anticipo-cuenta', 'config']);
  assert.equal(html.split('>MESES<').length - 1, 9);
  assert.equal(html.split('__IMG_LOGO__').length - 1, 1);
  assert.equal(html.split('__IMG_MAP__').length - 1, 1);
});

// Handlers are bound from the scripts, where a reader finds each use of a function; an inline
// on...= attribute would hide one in the markup. Each markup file is read on its own, so a
// fault names its file, and the assembled page too, so nothing the build adds escapes.
test('no element of the markup carries an inline handler', () => {
  const archivo = process.env.VELARIX_PAGINA || path.join(WEB, '..', 'build', 'generated', 'pagina.html');
  const marcados = [['pagina.html', fs.readFileSync(archivo, 'utf8')]].concat(textosDePagina().filter(([f]) => f.endsWith('.html')));
  const enLinea = [];
  for (const [nombre, html] of marcados) {
    // A fragment is read as a template's content, where rows and cells stand without their table.
    const documento = /^<!DOCTYPE/i.test(html) ? new JSDOM(html).window.document
      : new JSDOM('<template>' + html + '</template>').window.document.querySelector('template').content;
    for (const el of documento.querySelectorAll('*')) {
      for (const a of el.attributes) {
        if (/^on/i.test(a.name)) enLinea.push(`${nombre}: <${el.localName}${el.id ? ' id=' + el.id : ''}> ${a.name}="${a.value}"`);
      }
    }
  }
  assert.deepEqual(enLinea, []);
});
