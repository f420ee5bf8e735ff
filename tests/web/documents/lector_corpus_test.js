// Both DTE readers over the shared corpus: the page's record must match the engine's record
// of the same file, key by key, except where each side keeps its own rule (a retention
// receipt's base, an export invoice made exempt, imports, the 2% advance).
// The engine's records come from the engine's test program (test_api, LectorCorpus.*).
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { cargarPagina, RAIZ } = require('../pagina');

const CORPUS = path.resolve(RAIZ, '..', 'shared', 'corpus', 'dte-samples');
const PROGRAMA = process.env.VELARIX_TEST_API ||
  path.join(path.dirname(process.env.VELARIX_BIN || path.join(RAIZ, 'build', 'velarix')), 'test_api');
const SOLO_MOTOR = ['nitReceptor', 'anticipoAcc', 'montoSujetoAnticipo', 'esAnticipo'];
const PROPIAS = {
  '07': ['comprasIntGravadas', 'totalCompras', 'creditoFiscal', 'totalSujetoRetencion', 'totalIVAretenido'],
  '09': ['comprasIntGravadas', 'totalCompras', 'creditoFiscal'],
  '11': ['comprasIntGravadas', 'comprasIntExentas', 'creditoFiscal'],
  '12': ['comprasIntGravadas', 'importacionesGravadas'],
  '13': ['comprasIntGravadas', 'importacionesGravadas'],
};

function registrosMotor() {
  const carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-corpus-'));
  try {
    const salida = path.join(carpeta, 'motor.json');
    execFileSync(PROGRAMA, ['--gtest_filter=LectorCorpus.*'], { env: { ...process.env, VELARIX_CORPUS_SALIDA: salida }, stdio: 'ignore' });
    return JSON.parse(fs.readFileSync(salida, 'utf8'));
  } finally {
    fs.rmSync(carpeta, { recursive: true, force: true });
  }
}

test('el lector de la página y el del motor dan el mismo registro', { skip: !fs.existsSync(CORPUS) ? 'sin el corpus de muestras en ' + CORPUS : !fs.existsSync(PROGRAMA) ? 'sin el programa ' + PROGRAMA : false }, async () => {
  const motor = registrosMotor();
  const { window: w } = await cargarPagina({ librerias: false });
  try {
    const archivos = fs.readdirSync(CORPUS).filter((f) => f.endsWith('.json'));
    assert.ok(archivos.length >= 10);
    for (const f of archivos) {
      const m = motor[f];
      assert.ok(m, f + ': el motor lo lee');
      const p = JSON.parse(JSON.stringify(w.parseJSON(w._jsonDTETolerante(fs.readFileSync(path.join(CORPUS, f), 'utf8')), f)));
      const esperadas = Object.keys(m).filter((k) => !SOLO_MOTOR.includes(k)).concat('estadoMH').sort();
      assert.deepEqual(Object.keys(p).sort(), esperadas, f + ': claves');
      const propias = PROPIAS[p.tipoDte] || [];
      for (const k of Object.keys(p)) {
        if (k === 'estadoMH' || propias.includes(k)) continue;
        assert.deepEqual(p[k], m[k], `${f}: ${k}`);
      }
      if (p.tipoDte === '11') {
        assert.equal(p.comprasIntExentas, m.comprasIntExentas + m.comprasIntGravadas, f + ': exportación exenta');
        assert.equal(p.creditoFiscal, 0);
      }
    }
  } finally {
    w.close();
  }
});
