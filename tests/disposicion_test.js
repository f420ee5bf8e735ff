// The README's Layout section is how a newcomer finds a file: every module of the tree is
// named under its folder's entry there, and every name it gives is a module that exists.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const RAIZ = path.resolve(__dirname, '..');
const AREAS = ['engine', 'api', 'documents', 'pdfread', 'authority', 'mail', 'download', 'archive', 'platform',
  'web/shell', 'web/mail', 'web/documents', 'web/books', 'web/archive', 'web/pdfread', 'web/authority'];

// A module is a source file's name without its extension and its seam suffix.
function modulosDe(area) {
  const archivos = execFileSync('git', ['ls-files', area + '/'], { cwd: RAIZ, encoding: 'utf8' })
    .split('\n').filter((f) => /\.(cpp|h|js)$/.test(f) && path.dirname(f) === area);
  return [...new Set(archivos.map((f) => path.basename(f).replace(/\.(cpp|h|js)$/, '').replace(/_linux$/, '')))].sort();
}

// The text of the Layout entry of one folder: from its "- `area/`" line to the next entry.
function entradaDe(disposicion, area) {
  const lineas = disposicion.split('\n');
  const ini = lineas.findIndex((l) => new RegExp('^\\s*- `' + area + '/`').test(l));
  if (ini < 0) return null;
  const sangria = lineas[ini].search(/\S/);
  let fin = ini + 1;
  while (fin < lineas.length && !(lineas[fin].trim().startsWith('- ') && lineas[fin].search(/\S/) <= sangria)) fin++;
  return lineas.slice(ini, fin).join('\n');
}

test('the README Layout names every module of each area, and only modules that exist', () => {
  const readme = fs.readFileSync(path.join(RAIZ, 'README.md'), 'utf8');
  const disposicion = readme.slice(readme.indexOf('## Layout'));
  const faltan = [];
  const sobran = [];
  for (const area of AREAS) {
    const entrada = entradaDe(disposicion, area);
    if (entrada === null) { faltan.push(area + '/'); continue; }
    const nombrados = new Set([...entrada.matchAll(/`([\w*.]+)`/g)].map((m) => m[1].replace(/\.(cpp|h|js)$/, '')));
    // `perfiles*` names a family: perfiles, perfiles_editor, perfiles_menu.
    const familias = [...nombrados].filter((n) => n.endsWith('*')).map((n) => n.slice(0, -1));
    const modulos = modulosDe(area);
    for (const m of modulos) {
      if (!nombrados.has(m) && !familias.some((f) => m.startsWith(f))) faltan.push(area + '/' + m);
    }
    for (const n of nombrados) {
      if (!/^[a-z][a-z0-9_]*$/.test(n) || modulos.includes(n)) continue;
      const existe = fs.existsSync(path.join(RAIZ, area, n)) || fs.existsSync(path.join(RAIZ, area, n + '.html'));
      if (!existe) sobran.push(area + '/' + n);
    }
  }
  assert.deepEqual({ faltan, sobran }, { faltan: [], sobran: [] });
});
