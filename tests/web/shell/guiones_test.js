// The page is one global scope and one document assembled from many files: a top-level name
// declared by two scripts silently replaces the first, an id given twice finds only the first
// element. Every script of web/index.html declares its names alone, and every id stands once.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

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
  assert.ok(guiones.includes('documents/helpers.js'));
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
