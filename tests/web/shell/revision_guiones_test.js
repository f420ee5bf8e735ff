// The tree's lint: the project's own configuration, run on small planted scripts as if they
// were page, test, benchmark or tool scripts, refuses what it is there to refuse and accepts
// the names each kind of script shares.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { ESLint } = require('eslint');

const RAIZ = path.resolve(__dirname, '..', '..', '..');

// `como`: the file, from the tree's root, the text is linted as (a page script by default).
async function revisar(codigo, como = 'web/shell/plantado.js') {
  const eslint = new ESLint({ cwd: RAIZ, overrideConfigFile: path.join(RAIZ, 'eslint.config.js') });
  const [r] = await eslint.lintText(codigo, { filePath: path.join(RAIZ, como) });
  return r.messages.map((m) => m.ruleId + ':' + m.message.split("'")[1]);
}

test('lint of page scripts: undefined and unused names refused, shared page names accepted', async () => {
  const casos = [
    ['function f() { return nombreQueNadieDefine + 1; }\nf();', ['no-undef:nombreQueNadieDefine']],
    ['function f() { const sobra = 1; return 2; }\nf();', ['no-unused-vars:sobra']],
    // A page script's function, a name set on window, a browser and a library name.
    ['function f() { _nodo("p"); velarixNotify("x"); localStorage.clear(); return XLSX; }\nf();', []],
    // Top-level names are for the other scripts; arguments and caught errors may go unused.
    ['function paraOtroGuion(a, b) { try { return a; } catch (e) { return null; } }', []],
  ];
  for (const [codigo, esperado] of casos) assert.deepEqual(await revisar(codigo), esperado, codigo);
});

test('lint of page scripts: the recommended rules hold, a page name defined again is no redeclaration', async () => {
  const casos = [
    ['function f(x, y) { if (x = y) return { a: 1, a: 2 }; }\nf();', ['no-cond-assign:undefined', 'no-dupe-keys:a']],
    ['function f() { return 1; foo(); }\nf();', ['no-unreachable:undefined', 'no-undef:foo']],
    ['function _nodo() { return null; }\nconst _porId = 1;', []],
  ];
  for (const [codigo, esperado] of casos) assert.deepEqual(await revisar(codigo), esperado, codigo);
});

test('lint of tests, benchmarks and tools: Node names; page names only where a page evaluates the code', async () => {
  const casos = [
    ['const fs = require("node:fs");\nmodule.exports = fs.readFileSync(__dirname + process.argv[2]);', 'tests/api/plantado_test.js', []],
    ['const sobra = 1;\nmodule.exports = 2;', 'bench/plantado.js', ['no-unused-vars:sobra']],
    ['module.exports = () => _nodo("p") || document.title;', 'tools/plantado.js', ['no-undef:_nodo', 'no-undef:document']],
    // Functions handed to Playwright run in the page: its names and the browser's are known there.
    ['module.exports = (p) => p.evaluate(() => _nodo("p") || document.title || require);', 'tests/e2e/sesion.js', []],
    ['module.exports = (p) => p.evaluate(() => nombreQueNadieDefine);', 'tests/e2e/sesion.js', ['no-undef:nombreQueNadieDefine']],
  ];
  for (const [codigo, como, esperado] of casos) assert.deepEqual(await revisar(codigo, como), esperado, como + ': ' + codigo);
});
