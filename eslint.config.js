// Lint of the page's scripts: a name that neither the browser, the two served libraries nor
// any page script defines, and a variable or function that is never used.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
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

const REGLAS = {
  'no-undef': 'error',
  'no-unused-vars': ['error', { vars: 'local', args: 'none', caughtErrors: 'none' }],
};

module.exports = [
  {
    files: ['web/**/*.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'script',
      globals: { ...globals.browser, XLSX: 'readonly', JSZip: 'readonly', ...nombresDeLaPagina() },
    },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: REGLAS,
  },
];
