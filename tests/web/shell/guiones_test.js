// The page is modules assembled into one script and one document assembled from many files.
// Each module's name is its own unless exported, and an export is for a module that imports it,
// for the names published on window, or for the tests (a `_poner...` setter); a function reached
// by name must be registered under that name; every module is reached from web/pagina.js; an id
// given twice finds only the first element.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { Linter } = require('eslint');
const globals = require('globals');
const { JSDOM } = require('jsdom');
const { WEB, leerModulo, modulosDeLaPagina } = require('../modulos.js');

const ENTRADA = 'pagina.js';
const PUBLICADOR = 'publicos.js';

function leidos(modulos = modulosDeLaPagina()) {
  return modulos.map(([ruta, codigo]) => leerModulo(ruta, codigo));
}

function marcadoDePagina() {
  return fs.readdirSync(WEB, { recursive: true }).map((f) => f.split(path.sep).join('/')).filter((f) => f.endsWith('.html')).sort()
    .map((f) => [f, fs.readFileSync(path.join(WEB, f), 'utf8')]);
}

// Names exported by two modules: an import of the wrong one reads well and does something else,
// and the names published on window stand for one function each.
function exportadosDosVeces(modulos) {
  const donde = new Map();
  const repetidos = [];
  for (const m of leidos(modulos)) {
    for (const n of m.exportados.keys()) {
      if (donde.has(n)) repetidos.push(`${n}: ${donde.get(n)} y ${m.ruta}`);
      else donde.set(n, m.ruta);
    }
  }
  return repetidos;
}

test('no two page modules export the same name', () => {
  const modulos = modulosDeLaPagina();
  assert.ok(modulos.some(([r]) => r === 'shell/helpers.js'));
  assert.deepEqual(exportadosDosVeces(modulos), []);
});

// The keys under which the page's tables (the panel table, the summary of what a month holds
// outside the figures) name a function to be called by name.
const CLAVES_DE_FUNCION = ['generador', 'html', 'accion'];

// Every name a module hands to _llamar, _hayFuncion or _funcionPorNombre as a text, and every
// function a table of a registering module names (under one of the keys above, or as any text
// that is a function's name), that no _registrarFunciones call registers; and every
// registration that names no function: `nombre (archivo:línea)`.
function sinRegistrar(modulos) {
  const todos = leidos(modulos);
  const porRuta = new Map(todos.map((m) => [m.ruta, m]));
  const registrados = new Set();
  const faltan = [];
  for (const m of todos) {
    for (const r of m.registros) {
      const origen = porRuta.get(r.definidoEn);
      const existe = origen && (r.definidoEn === m.ruta ? origen.declarados.has(r.funcion) : origen.exportados.has(r.funcion));
      if (r.nombre && existe) registrados.add(r.nombre);
      else faltan.push(`registro ${r.nombre || '?'} (${m.ruta}:${r.linea})`);
    }
  }
  const funciones = new Set(todos.flatMap((m) => [...m.funciones]));
  for (const m of todos) {
    const nombres = m.porNombre.map((p) => [p.nombre, p.linea]);
    if (m.registros.length) {
      for (const c of m.claves) if (CLAVES_DE_FUNCION.includes(c.clave) && c.valor) nombres.push([c.valor, c.linea]);
      for (const t of m.textos) if (funciones.has(t.valor)) nombres.push([t.valor, t.linea]);
    }
    for (const [n, linea] of nombres) if (!registrados.has(n)) faltan.push(`${n} (${m.ruta}:${linea})`);
  }
  return [...new Set(faltan)];
}

test('every name called by name, or named by a table of names, is registered, and every registration names a function', () => {
  assert.deepEqual(sinRegistrar(modulosDeLaPagina()), []);
});

test('the check: an unregistered name handed by text or named by a table is found, a registered one is not', () => {
  const modulos = [
    ['shell/servicios.js', 'export function _registrarFunciones() {}\nexport function _llamar() {}\nexport function _hayFuncion() {}\n'],
    ['books/libro.js', 'export function genLibro() {}\nexport function validarCompras() {}\nexport function sinNombrar() {}\n'],
    ['books/tabla.js', [
      "import { _registrarFunciones, _llamar, _hayFuncion } from '../shell/servicios.js';",
      "import { genLibro } from './libro.js';",
      'function propia() {}',
      '_registrarFunciones({ genLibro, propia, fantasma, otra: genLibro });',
      "const T = [{ generador: 'genLibro', accion: 'validarCompras', html: 'htmlSinFuncion', salida: 'tbLibro' }];",
      "export function a() { return _llamar('propia') + _hayFuncion('perdida') + _llamar(T[0].accion) + ['sinNombrar', 'texto']; }",
    ].join('\n')],
    ['shell/otro.js', "import { _llamar } from './servicios.js';\nexport function b() { return _llamar('otra') + _llamar('nadie') + 'sinNombrar'; }\n"],
  ];
  assert.deepEqual(sinRegistrar(modulos), [
    'registro fantasma (books/tabla.js:4)',
    'perdida (books/tabla.js:6)',
    'validarCompras (books/tabla.js:5)',
    'htmlSinFuncion (books/tabla.js:5)',
    'sinNombrar (books/tabla.js:6)',
    'nadie (shell/otro.js:2)',
  ]);
});

// A name a typeof guard tests must still be one the module sees: ESLint's no-undef lets a
// typeof through, so a guard of a name nobody imports is always false and hides its branch.
function guardasSinNombre(modulos) {
  const linter = new Linter({ configType: 'flat' });
  const faltan = [];
  for (const [ruta, codigo] of modulos) {
    const errores = linter.verify(codigo, {
      languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: { ...globals.browser, XLSX: 'readonly', JSZip: 'readonly' } },
      rules: { 'no-undef': ['error', { typeof: true }] },
    }, ruta);
    for (const e of errores) if (e.ruleId === 'no-undef') faltan.push(`${e.message.split("'")[1]} (${ruta}:${e.line})`);
  }
  return faltan;
}

test('every name a typeof guard tests is one its module imports or declares, or the browser\'s', () => {
  assert.deepEqual(guardasSinNombre(modulosDeLaPagina()), []);
  assert.deepEqual(guardasSinNombre([['shell/plantado.js', [
    "import { _porId } from './nodos.js';",
    "export function f() { return typeof _porId === 'function' && typeof BarcodeDetector !== 'undefined' && typeof _sinImportar === 'function'; }",
  ].join('\n')]]), ['_sinImportar (shell/plantado.js:2)']);
});

// A test seam: a setter that hands a module its stand-in.
const ES_COSTURA = /^_poner[A-Z]/;

// The page tests' texts (tests/web), each with the modules it names by their path under web/.
function textosDePruebas() {
  const raiz = path.join(WEB, '..', 'tests', 'web');
  return fs.readdirSync(raiz, { recursive: true }).filter((f) => f.endsWith('.js')).map((f) => {
    const texto = fs.readFileSync(path.join(raiz, f), 'utf8');
    return { texto, rutas: new Set([...texto.matchAll(/'((?:[a-z]+\/)?[a-z_]+\.js)'/g)].map((m) => m[1])) };
  });
}

// The exports no module imports, web/publicos.js does not publish, are no seam and no page test
// reaches through its module (a test imports the module it tests: the name stands in a test that
// names the module's path).
function exportadosSinUso(modulos, pruebas = textosDePruebas()) {
  const todos = leidos(modulos);
  const importados = new Set();
  for (const m of todos) {
    for (const i of m.importaciones) for (const [n] of i.nombres) importados.add(i.de + ' ' + n);
  }
  const publicador = todos.find((m) => m.ruta === PUBLICADOR);
  const publicados = new Set();
  for (const [ruta, codigo] of modulos) {
    if (ruta !== PUBLICADOR) continue;
    for (const [, bloque] of codigo.matchAll(/^const (?:FUNCIONES|VISTAS) = \{\n([\s\S]*?)\n\};/gm)) {
      for (const [n] of bloque.matchAll(/\b[A-Za-z_$][\w$]*(?=[,:])/g)) publicados.add(n);
    }
  }
  const sinUso = [];
  for (const m of todos) {
    for (const n of m.exportados.keys()) {
      if (importados.has(m.ruta + ' ' + n) || importados.has(m.ruta + ' *')) continue;
      const publicado = publicados.has(n) && publicador.importaciones.some((i) => i.de === m.ruta && i.nombres.some(([x]) => x === n));
      const probado = pruebas.some((p) => p.rutas.has(m.ruta) && new RegExp('\\b' + n.replace(/\$/g, '\\$') + '\\b').test(p.texto));
      if (!publicado && !probado && !ES_COSTURA.test(n)) sinUso.push(`${n} (${m.ruta})`);
    }
  }
  return sinUso;
}

test('every exported name is imported by a module, published on window, a seam, or reached by a page test through its module', () => {
  assert.deepEqual(exportadosSinUso(modulosDeLaPagina()), []);
});

test('the check: an export nobody imports is found; an imported, published or seam export is not', () => {
  const modulos = [
    ['shell/a.js', [
      'export function usada() {}', 'export function publicada() {}', 'export function _ponerMostrador() {}',
      'export function sobra() {}', 'export const DATOS = 1;', 'export let ponerSinGuion = 1;',
    ].join('\n')],
    ['shell/b.js', "import { usada } from './a.js';\nexport const x = usada();\n"],
    ['publicos.js', "import { publicada } from './shell/a.js';\nimport { x } from './shell/b.js';\nconst FUNCIONES = {\n  publicada, x,\n};\nvoid FUNCIONES;\n"],
  ];
  const pruebas = [
    { texto: "importar(w, 'shell/a.js').DATOS; sobra();", rutas: new Set(['shell/a.js']) },
    { texto: "importar(w, 'shell/b.js').ponerSinGuion;", rutas: new Set(['shell/b.js']) },
  ];
  assert.deepEqual(exportadosSinUso(modulos, []), ['sobra (shell/a.js)', 'DATOS (shell/a.js)', 'ponerSinGuion (shell/a.js)']);
  assert.deepEqual(exportadosSinUso(modulos, pruebas), ['ponerSinGuion (shell/a.js)']);
});

// The modules web/pagina.js does not reach through imports (dead code, or a file the bundle
// leaves out), and the imports that name no module of the page.
function sinAlcanzar(modulos) {
  const porRuta = new Map(leidos(modulos).map((m) => [m.ruta, m]));
  const faltan = [];
  const alcanzados = new Set();
  const pendientes = [ENTRADA];
  while (pendientes.length) {
    const ruta = pendientes.pop();
    if (alcanzados.has(ruta)) continue;
    alcanzados.add(ruta);
    for (const i of porRuta.get(ruta).importaciones) {
      if (porRuta.has(i.de)) pendientes.push(i.de);
      // A text file the bundle takes in whole (a script the page writes into a window of its own).
      else if (i.de.endsWith('.txt') && fs.existsSync(path.join(WEB, i.de))) continue;
      else faltan.push(`${i.de} no existe (${ruta}:${i.linea})`);
    }
  }
  for (const ruta of porRuta.keys()) if (!alcanzados.has(ruta)) faltan.push(`${ruta} sin importar`);
  return faltan;
}

test('the page loads one script, and every module under web/ is reached from it through imports', () => {
  const html = fs.readFileSync(path.join(WEB, 'index.html'), 'utf8');
  const guiones = [...html.matchAll(/<script\b[^>]*\bsrc="([^"]+)"/g)].map((m) => m[1]).filter((s) => !s.startsWith('/lib/'));
  assert.deepEqual(guiones, [ENTRADA]);
  assert.deepEqual(sinAlcanzar(modulosDeLaPagina()), []);
  assert.deepEqual(sinAlcanzar([
    ['pagina.js', "import './shell/a.js';\n"],
    ['shell/a.js', "import { b } from './b.js';\nimport './falta.js';\nexport const a = b;\n"],
    ['shell/b.js', 'export const b = 1;\n'],
    ['shell/muerto.js', "import { b } from './b.js';\nexport const m = b;\n"],
  ]), ['shell/falta.js no existe (shell/a.js:2)', 'shell/muerto.js sin importar']);
});

// A module that imports one file on two lines: a reader of its import lines finds half.
test('no module imports one file twice', () => {
  const dobles = [];
  for (const m of leidos()) {
    const vistos = new Set();
    for (const i of m.importaciones) {
      if (i.nombres.some(([, local]) => !local)) continue;
      if (vistos.has(i.de)) dobles.push(`${i.de} (${m.ruta}:${i.linea})`);
      vistos.add(i.de);
    }
  }
  assert.deepEqual(dobles, []);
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
  const marcados = [['pagina.html', fs.readFileSync(archivo, 'utf8')]].concat(marcadoDePagina());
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

// The text an expression builds, each part computed at run time standing as U+E000; null when
// it builds no text (a literal, a template, or a sum with a text in it).
function textoArmado(n) {
  if (!n) return null;
  if (n.type === 'Literal') return typeof n.value === 'string' ? n.value : null;
  if (n.type === 'TemplateLiteral') return n.quasis.map((q) => q.value.cooked || '').join('\uE000');
  if (n.type === 'BinaryExpression' && n.operator === '+') {
    const a = textoArmado(n.left);
    const b = textoArmado(n.right);
    return a === null && b === null ? null : (a === null ? '\uE000' : a) + (b === null ? '\uE000' : b);
  }
  return null;
}

// An event handler's attribute or property name (onclick, oninput, ON + a computed part).
const NOMBRE_DE_MANEJADOR = /^on[a-z\uE000]/i;
// Markup text that carries one: inside a tag, or as an attribute whose value is quoted or computed.
const MANEJADOR_EN_MARCADO = [/<[a-z\uE000][^<>]*?[\s"'/\uE000]on[a-z\uE000]+\s*=/i, /(?:^|[\s"'/\uE000])on[a-z\uE000]+\s*=\s*["'`\uE000]/i];
// The methods that name an attribute, and the position of the name among their arguments.
const NOMBRAN_ATRIBUTO = { setAttribute: 0, setAttributeNS: 1, toggleAttribute: 0, createAttribute: 0, createAttributeNS: 1 };

function nombreEscrito(n, computado) {
  if (!computado && n.type === 'Identifier') return n.name;
  return textoArmado(n);
}

// The page's script policy runs no handler written as text: an on... attribute set by name, an
// on... property or object key given a text, or markup text (for innerHTML, a print document)
// with an on...= attribute. Each is a control that never answers: `archivo:línea forma`.
function manejadoresEnTexto(modulos) {
  const hallados = [];
  const regla = {
    create(contexto) {
      const ruta = contexto.filename;
      const anotar = (n, forma) => { hallados.push(`${ruta}:${n.loc.start.line} ${forma}`); };
      const esTextoMayor = (n) => !(n.parent && n.parent.type === 'BinaryExpression' && n.parent.operator === '+' && textoArmado(n.parent) !== null);
      const textoEnMarcado = (n) => {
        if (!esTextoMayor(n)) return;
        const t = textoArmado(n);
        if (t !== null && MANEJADOR_EN_MARCADO.some((re) => re.test(t))) anotar(n, 'marcado ' + JSON.stringify(t.replace(/\uE000/g, '…')));
      };
      return {
        Literal: textoEnMarcado,
        TemplateLiteral: textoEnMarcado,
        BinaryExpression: textoEnMarcado,
        CallExpression(n) {
          const c = n.callee;
          const metodo = c.type === 'MemberExpression' && !c.computed ? c.property.name : c.type === 'Identifier' ? c.name : '';
          if (!Object.prototype.hasOwnProperty.call(NOMBRAN_ATRIBUTO, metodo)) return;
          const nombre = textoArmado(n.arguments[NOMBRAN_ATRIBUTO[metodo]]);
          if (nombre !== null && NOMBRE_DE_MANEJADOR.test(nombre)) anotar(n, metodo + '(' + JSON.stringify(nombre.replace(/\uE000/g, '…')) + ')');
        },
        AssignmentExpression(n) {
          if (n.left.type !== 'MemberExpression') return;
          const nombre = nombreEscrito(n.left.property, n.left.computed);
          if (nombre !== null && NOMBRE_DE_MANEJADOR.test(nombre) && textoArmado(n.right) !== null) anotar(n, '.' + nombre + ' = texto');
        },
        Property(n) {
          const nombre = nombreEscrito(n.key, n.computed);
          if (nombre !== null && NOMBRE_DE_MANEJADOR.test(nombre) && textoArmado(n.value) !== null) anotar(n, nombre + ': texto');
        },
      };
    },
  };
  const linter = new Linter({ configType: 'flat' });
  for (const [ruta, codigo] of modulos) {
    const mensajes = linter.verify(codigo, [{
      plugins: { politica: { rules: { manejadores: regla } } },
      rules: { 'politica/manejadores': 'error' },
      languageOptions: { ecmaVersion: 2022, sourceType: 'module' },
    }], ruta);
    const fatal = mensajes.find((x) => x.fatal);
    if (fatal) throw new Error(ruta + ':' + fatal.line + ': ' + fatal.message);
  }
  return hallados;
}

test('no module writes an event handler as text, however it is written', () => {
  assert.deepEqual(manejadoresEnTexto(modulosDeLaPagina()), []);
});

test('the check: handlers written as text are found in every form; bound functions and look-alike texts are not', () => {
  const rechazados = [
    "el.setAttribute('oninput', \"filtrarLibroTabla('t')\");",
    "el.setAttribute('ONCLICK', 'f()');",
    'el.setAttributeNS(null, `onload`, "f()");',
    "el.setAttribute('on' + evento, 'f()');",
    "const a = document.createAttribute('onmouseover');",
    "caja.innerHTML = '<button class=\"btn\" onclick=\"f()\">x</button>';",
    "html += ' onchange=\\'g()\\'';",
    'const t = `<img src="${u}" onerror="${g}">`;',
    "const m = '<div ' + 'onclick=\"' + f + '\">';",
    "const n = '<td on' + ev + '=\"h()\">';",
    "el.insertAdjacentHTML('beforeend', '<a href=\"#\" onclick=f()>y</a>');",
    "_nodo('input', { oninput: \"filtrar('t')\" });",
    "b.onclick = 'f()';",
    "b['onkeyup'] = `g()`;",
  ];
  const aceptados = [
    "el.addEventListener('input', () => { filtrar('t'); });",
    "_nodo('button', { onclick: () => { f(); }, 'data-on': 'x', text: 'Guardar' });",
    'b.onclick = () => f(); c.oninput = null; d.onchange = manejar;',
    "el.setAttribute('data-col', '3'); el.setAttribute(k, v); el.setAttribute('role', 'button');",
    "const t = 'Haga clic en Guardar cuando termine: monto = 5, once = 11';",
    "const h = '<button class=\"btn\" data-accion=\"guardar\" id=\"bonito\">Guardar</button>';",
    "const e = { once: true }; w.addEventListener('load', f, e);",
  ];
  const hallados = manejadoresEnTexto(rechazados.map((c, i) => ['mal' + i + '.js', c]));
  assert.deepEqual(rechazados.map((c, i) => hallados.filter((h) => h.startsWith('mal' + i + '.js:')).length), rechazados.map(() => 1),
    hallados.join('\n'));
  assert.deepEqual(manejadoresEnTexto(aceptados.map((c, i) => ['bien' + i + '.js', c])), []);
});
