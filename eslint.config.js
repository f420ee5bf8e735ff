// Lint of every script of the tree: the page's, the tests', the benchmarks' and the tools'. A
// name that nothing defines, a variable or function never used, and ESLint's recommended rules.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const js = require('@eslint/js');
const globals = require('globals');

const WEB = path.join(__dirname, 'web');

// The names the page gives code outside its modules (web/publicos.js): what a script that hands
// functions to the page may use besides the browser's.
function nombresPublicados() {
  const codigo = fs.readFileSync(path.join(WEB, 'publicos.js'), 'utf8');
  const nombres = {};
  for (const [, bloque] of codigo.matchAll(/^const (?:FUNCIONES|VISTAS) = \{\n([\s\S]*?)\n\};/gm)) {
    for (const [n] of bloque.matchAll(/\b[A-Za-z_$][\w$]*(?=[,:])/g)) nombres[n] = 'readonly';
  }
  return nombres;
}

// Node scripts that hand functions to a browser page (Playwright's evaluate and its kin): those
// functions run in the page, among its names and the browser's.
function guionesQueEvaluanLaPagina() {
  const llamada = /\.(?:evaluate|evaluateHandle|waitForFunction|addInitScript|\$eval|\$\$eval)\(/;
  const archivos = [];
  for (const carpeta of ['tests', 'bench', 'tools']) {
    for (const f of fs.readdirSync(path.join(__dirname, carpeta), { recursive: true })) {
      const ruta = path.join(carpeta, f);
      if (f.endsWith('.js') && llamada.test(fs.readFileSync(path.join(__dirname, ruta), 'utf8'))) archivos.push(ruta.split(path.sep).join('/'));
    }
  }
  return archivos;
}

// The page's modules see the browser and the two libraries the page loads before them; each
// other name is imported.
const DEL_NAVEGADOR = { ...globals.browser, XLSX: 'readonly', JSZip: 'readonly' };

// The recommended rules. Arguments and caught errors may go unused (a callback's shape, an error
// that only means "not there").
// Debian 12's Node 18 runs the tests and the page's modules under jsdom: the array copies of
// ES2023 (`with`, `toSorted`, `toReversed`, `toSpliced`) are not there, whatever a newer Node
// says.
const REGLAS = {
  ...js.configs.recommended.rules,
  'no-undef': 'error',
  'no-unused-vars': ['error', { vars: 'all', args: 'none', caughtErrors: 'none' }],
  'no-restricted-syntax': ['error', {
    selector: 'CallExpression > MemberExpression.callee[property.name=/^(with|toSorted|toReversed|toSpliced)$/]',
    message: 'Node 18 (Debian 12) has no ES2023 array copies: copy and change the list instead.',
  }],
};

module.exports = [
  { ignores: ['build*/**', 'tests/artefactos/**', 'fuzz-*/**'] },
  {
    files: ['web/**/*.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: DEL_NAVEGADOR },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: REGLAS,
  },
  {
    files: ['tests/**/*.js', 'bench/**/*.js', 'tools/**/*.js', 'eslint.config.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'commonjs', globals: globals.node },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: REGLAS,
  },
  {
    files: guionesQueEvaluanLaPagina(),
    languageOptions: { globals: { ...globals.node, ...DEL_NAVEGADOR, ...nombresPublicados() } },
  },
];
