// The sanitizer and unit stages of scripts/test.sh, run against stand-ins for cmake, ninja and
// ctest: a reader's test program missing from the sanitizer build fails the stage by its name,
// instead of the stage passing with one program fewer, and a skipped test says why.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const RAIZ = path.resolve(__dirname, '..', '..');
const QUERIDOS = ['test_documents', 'test_pdfread', 'test_mail', 'test_download', 'test_archive'];

// Runs the stage in a copy of the script, in a folder of its own, where the build lists
// `objetivos` and every build and test run succeeds, ctest leaving `registro` as its log of the
// run. Answers its exit code, its output and whether ctest ran.
function etapa(objetivos, { nombre = 'sanitizers', registro = '' } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-etapa-'));
  fs.mkdirSync(path.join(dir, 'scripts'));
  fs.mkdirSync(path.join(dir, 'bin'));
  fs.mkdirSync(path.join(dir, 'build-asan'));
  fs.copyFileSync(path.join(RAIZ, 'scripts', 'test.sh'), path.join(dir, 'scripts', 'test.sh'));
  const lista = objetivos.map((t) => t + ': CXX_EXECUTABLE_LINKER__' + t + '_Debug').concat(['all: phony']).join('\n');
  const guion = (nombre, cuerpo) => fs.writeFileSync(path.join(dir, 'bin', nombre), '#!/bin/sh\n' + cuerpo + '\n', { mode: 0o755 });
  guion('cmake', 'exit 0');
  guion('ninja', 'cat <<FIN\n' + lista + '\nFIN');
  guion('ctest', 'echo ctest "$@" > "' + path.join(dir, 'ctest.txt') + '"\n' +
    'while [ $# -gt 0 ]; do [ "$1" = --test-dir ] && d=$2; shift; done\n' +
    'mkdir -p "$d/Testing/Temporary" && cat > "$d/Testing/Temporary/LastTest.log" <<\'FIN\'\n' + registro + '\nFIN');
  const r = spawnSync('bash', [path.join(dir, 'scripts', 'test.sh'), nombre], {
    env: { ...process.env, PATH: path.join(dir, 'bin') + ':' + process.env.PATH, JOBS: '1' }, encoding: 'utf8', timeout: 60000,
  });
  const ctest = fs.existsSync(path.join(dir, 'ctest.txt'));
  fs.rmSync(dir, { recursive: true, force: true });
  return { codigo: r.status, salida: r.stdout + r.stderr, ctest };
}

test('the sanitizer stage fails naming each reader test program the build lacks, and passes with all', () => {
  const todos = etapa(QUERIDOS.concat(['test_api', 'test_engine']));
  assert.equal(todos.codigo, 0, todos.salida);
  assert.ok(todos.ctest);
  for (const falta of [['test_pdfread'], ['test_documents', 'test_archive'], QUERIDOS]) {
    const r = etapa(QUERIDOS.filter((t) => !falta.includes(t)));
    assert.equal(r.codigo, 1, falta.join(' '));
    assert.match(r.salida, new RegExp('ausentes para los sanitizers: ' + falta.join(' ')), r.salida);
    assert.ok(!r.ctest, falta.join(' '));
  }
});

// ctest's log of a run as it writes it: one test skipped with its reason, one without, one passed.
const REGISTRO = [
  '1/3 Testing: Corpus.CadaMuestraDaSuRegistro',
  'Output:',
  '----------------------------------------------------------',
  '[ RUN      ] Corpus.CadaMuestraDaSuRegistro',
  '/tmp/velarix/tests/documents/corpus_test.cpp:58: Skipped',
  'sin el corpus de muestras en /tmp/velarix/../shared/corpus/dte-samples',
  '[  SKIPPED ] Corpus.CadaMuestraDaSuRegistro (0 ms)',
  '[  SKIPPED ] 1 test, listed below:',
  '[  SKIPPED ] Corpus.CadaMuestraDaSuRegistro',
  '<end of output>',
  '2/3 Testing: Sockets.Ipv6',
  '[ RUN      ] Sockets.Ipv6',
  '/tmp/velarix/tests/platform/sockets_test.cpp:56: Skipped',
  '',
  '[  SKIPPED ] Sockets.Ipv6 (0 ms)',
  '<end of output>',
  '3/3 Testing: Corpus.Otra',
  '[ RUN      ] Corpus.Otra',
  '[       OK ] Corpus.Otra (0 ms)',
  '<end of output>',
].join('\n');

test('the unit and sanitizer stages name each skipped test with its reason', () => {
  for (const nombre of ['unit', 'sanitizers']) {
    const r = etapa(QUERIDOS, { nombre, registro: REGISTRO });
    assert.equal(r.codigo, 0, nombre + ': ' + r.salida);
    const omitidas = r.salida.split('\n').filter((l) => l.startsWith('omitida: '));
    assert.deepEqual(omitidas, [
      'omitida: Corpus.CadaMuestraDaSuRegistro: sin el corpus de muestras en /tmp/velarix/../shared/corpus/dte-samples',
      'omitida: Sockets.Ipv6: (sin motivo)',
    ], nombre);
  }
});
