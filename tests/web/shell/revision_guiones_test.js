// The page's lint: the project's own configuration, run on small planted scripts as if they
// were page scripts, refuses what it is there to refuse and accepts the page's shared names.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { ESLint } = require('eslint');

const RAIZ = path.resolve(__dirname, '..', '..', '..');

async function revisar(codigo) {
  const eslint = new ESLint({ cwd: RAIZ, overrideConfigFile: path.join(RAIZ, 'eslint.config.js') });
  const [r] = await eslint.lintText(codigo, { filePath: path.join(RAIZ, 'web', 'shell', 'plantado.js') });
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
