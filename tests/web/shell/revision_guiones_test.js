// The tree's lint: the project's own configuration, run on small planted scripts as if they
// were page modules or test, benchmark or tool scripts, refuses what it is there to refuse and accepts
// the names each kind of script shares.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { ESLint } = require('eslint');

const RAIZ = path.resolve(__dirname, '..', '..', '..');

// `como`: the file, from the tree's root, the text is linted as (a page module by default).
async function revisar(codigo, como = 'web/shell/plantado.js') {
  const eslint = new ESLint({ cwd: RAIZ, overrideConfigFile: path.join(RAIZ, 'eslint.config.js') });
  const [r] = await eslint.lintText(codigo, { filePath: path.join(RAIZ, como) });
  return r.messages.map((m) => m.ruleId + ':' + m.message.split("'")[1]);
}

test('lint of page modules: undefined names and unused imports or declarations refused, imported names accepted', async () => {
  const casos = [
    ['export function f() { return nombreQueNadieDefine + 1; }', ['no-undef:nombreQueNadieDefine']],
    // Another module's name, even one published on window, is seen only through an import.
    ['export function f() { return _nodo("p") || velarixNotify("x"); }', ['no-undef:_nodo', 'no-undef:velarixNotify']],
    ["import { _nodo, _porId } from './nodos.js';\nexport function f() { return _nodo('p'); }", ['no-unused-vars:_porId']],
    ['export function f() { const sobra = 1; return 2; }', ['no-unused-vars:sobra']],
    // A top-level name nothing exports or uses is dead code.
    ['function sinUso() { return 1; }\nexport const x = 2;', ['no-unused-vars:sinUso']],
    // Imported names, the browser's and the two libraries'; arguments and caught errors may go unused.
    ["import { _nodo } from './nodos.js';\nimport { velarixNotify } from './avisos.js';\n" +
      'export function f(a, b) { try { velarixNotify("x"); localStorage.clear(); return _nodo("p") || XLSX || JSZip; } catch (e) { return null; } }', []],
  ];
  for (const [codigo, esperado] of casos) assert.deepEqual(await revisar(codigo), esperado, codigo);
});

test('lint of page modules: the recommended rules hold, a module\'s own name may repeat another module\'s or the browser\'s', async () => {
  const casos = [
    ['export function f(x, y) { if (x = y) return { a: 1, a: 2 }; }', ['no-cond-assign:undefined', 'no-dupe-keys:a']],
    ['export function f() { return 1; foo(); }', ['no-undef:foo', 'no-unreachable:undefined']],
    ["import { a } from './x.js';\nimport { a as b } from './y.js';\nexport const c = a + b;\nexport function a2() { a = 1; }", ['no-import-assign:a']],
    ['export function _nodo() { return null; }\nexport const _porId = 1;\nexport function close() { return 2; }', []],
  ];
  for (const [codigo, esperado] of casos) assert.deepEqual(await revisar(codigo), esperado, codigo);
});

test('lint of tests, benchmarks and tools: Node names; page names only where a page evaluates the code', async () => {
  const casos = [
    ['const fs = require("node:fs");\nmodule.exports = fs.readFileSync(__dirname + process.argv[2]);', 'tests/api/plantado_test.js', []],
    ['const sobra = 1;\nmodule.exports = 2;', 'bench/plantado.js', ['no-unused-vars:sobra']],
    ['module.exports = () => _nodo("p") || document.title;', 'tools/plantado.js', ['no-undef:_nodo', 'no-undef:document']],
    // Functions handed to Playwright run in the page: the names it publishes on window and the
    // browser's are known there; the names its modules keep are not.
    ['module.exports = (p) => p.evaluate(() => renderDocs() || docs.length || document.title || require);', 'tests/e2e/sesion.js', []],
    ['module.exports = (p) => p.evaluate(() => _nodo("p"));', 'tests/e2e/sesion.js', ['no-undef:_nodo']],
    ['module.exports = (p) => p.evaluate(() => nombreQueNadieDefine);', 'tests/e2e/sesion.js', ['no-undef:nombreQueNadieDefine']],
    // A published name is the page's, not a test's own.
    ['module.exports = () => renderDocs();', 'tests/api/plantado_test.js', ['no-undef:renderDocs']],
  ];
  for (const [codigo, como, esperado] of casos) assert.deepEqual(await revisar(codigo, como), esperado, como + ': ' + codigo);
});
