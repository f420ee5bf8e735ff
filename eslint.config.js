// Lint of every script of the tree: the page's, the tests', the benchmarks' and the tools'. A
// name that nothing defines, a variable or function never used, and ESLint's recommended rules.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const js = require('@eslint/js');
const globals = require('globals');

const WEB = path.join(__dirname, 'web');

// The page is one global scope: every script that web/index.html lists sees the top-level
// names of all the others, and the names they set on window.
function nombresDeLaPagina() {
  const html = fs.readFileSync(path.join(WEB, 'index.html'), 'utf8');
  const nombres = {};
  for (const [, guion] of html.matchAll(/<script src="([^"/][^"]*)"><\/script>/g)) {
    const codigo = fs.readFileSync(path.join(WEB, guion), 'utf8');
    const declaracion = /^(?:async\s+)?function\s*\*?\s*([A-Za-z_$][\w$]*)|^(?:let|var)\s+([A-Za-z_$][\w$]*)|^const\s+([A-Za-z_$][\w$]*)|^window\.([A-Za-z_$][\w$]*)\s*=/gm;
    for (const m of codigo.matchAll(declaracion)) {
      if (m[1] || m[2] || m[4]) nombres[m[1] || m[2] || m[4]] = 'writable';
      else if (!(m[3] in nombres)) nombres[m[3]] = 'readonly';
    }
    for (const m of codigo.matchAll(/\bwindow\.([A-Za-z_$][\w$]*)\s*=[^=]/g)) nombres[m[1]] = 'writable';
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

const DE_LA_PAGINA = { ...globals.browser, XLSX: 'readonly', JSZip: 'readonly', ...nombresDeLaPagina() };

// The recommended rules, save one that clashes with the page's one global scope: the other
// scripts' top-level names are declared here as globals, so a script's own declaration of its
// names is not a redeclaration. Arguments and caught errors may go unused (a callback's shape,
// an error that only means "not there").
const REGLAS = {
  ...js.configs.recommended.rules,
  'no-redeclare': ['error', { builtinGlobals: false }],
  'no-undef': 'error',
  'no-unused-vars': ['error', { vars: 'local', args: 'none', caughtErrors: 'none' }],
};

module.exports = [
  { ignores: ['build*/**', 'tests/artefactos/**', 'fuzz-*/**'] },
  {
    files: ['web/**/*.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'script', globals: DE_LA_PAGINA },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: REGLAS,
  },
  {
    files: ['tests/**/*.js', 'bench/**/*.js', 'tools/**/*.js', 'eslint.config.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'commonjs', globals: globals.node },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: { ...REGLAS, 'no-unused-vars': ['error', { vars: 'all', args: 'none', caughtErrors: 'none' }] },
  },
  {
    files: guionesQueEvaluanLaPagina(),
    languageOptions: { globals: { ...globals.node, ...DE_LA_PAGINA } },
  },
];
