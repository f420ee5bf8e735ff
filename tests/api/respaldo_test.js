// POST /api/respaldo against the real engine with its data folder in a temporary folder: a
// backup's entries and copies, ten dated copies kept, the listing, and restores of crafted
// ZIP files that write nothing outside the archive.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const JSZip = require('jszip');
const { motorConDatos, post, recorrer, b64 } = require('./archivo_comun');

const respaldo = (m, c) => post(m, '/api/respaldo', c);

async function zipDe(archivos) {
  const z = new JSZip();
  for (const [n, d] of archivos) z.file(n, d, { createFolders: false });
  return (await z.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' })).toString('base64');
}
const MARCA = ['VELARIX.txt', 'xx VELARIX_RESPALDO_V1 yy'];

test('respaldo: crear, copias en disco, diez fechadas, info', async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    await post(m, '/api/archivo', { accion: 'guardar', contribuyente: 'ACME', anio: 2024, mes: 7, archivos: [
      { nombre: 'libro.xlsx', datos: b64('L') }, { carpeta: '_raiz', nombre: '_sesion.json', datos: b64('{}') }] });
    const r = (await respaldo(m, { accion: 'crear', configuracion: { dte_logo: 'Ñ', dte_perfiles: '{"a":1}' } })).json;
    assert.strictEqual(r.ok, true);
    assert.strictEqual(r.archivos, 2);
    const dir = path.join(a.datos, 'Respaldos');
    assert.strictEqual(r.ruta, path.join(dir, 'Velarix_Respaldo.zip'));
    const z = await JSZip.loadAsync(Buffer.from(r.zip, 'base64'));
    assert.deepStrictEqual(Object.keys(z.files), ['VELARIX.txt', 'configuracion.json',
      'Archivo/ACME/2024/07 Julio/_sesion.json', 'Archivo/ACME/2024/07 Julio/Libros/libro.xlsx']);
    const marca = await z.file('VELARIX.txt').async('string');
    assert.match(marca, /^VELARIX_RESPALDO_V1\r\nCopia de seguridad de Velarix\.\r\nCreada: \d{4}-\d\d-\d\d \d\d:\d\d\r\n\r\n/);
    assert.ok(marca.endsWith('vaya a Config > Copia de Seguridad y elija "Restaurar".\r\n'));
    assert.strictEqual(await z.file('configuracion.json').async('string'), '{\n "dte_logo": "Ñ",\n "dte_perfiles": "{\\"a\\":1}"\n}');
    const dia = fs.readdirSync(dir).filter((n) => /^Velarix_Respaldo_\d{4}-\d\d-\d\d\.zip$/.test(n));
    assert.strictEqual(dia.length, 1);
    assert.ok(fs.readFileSync(path.join(dir, dia[0])).equals(fs.readFileSync(r.ruta)));
    assert.ok(fs.readFileSync(r.ruta).equals(Buffer.from(r.zip, 'base64')));

    for (let d = 1; d <= 11; d++) fs.writeFileSync(path.join(dir, `Velarix_Respaldo_2020-01-${String(d).padStart(2, '0')}.zip`), 'viejo');
    fs.writeFileSync(path.join(dir, 'Velarix_Respaldo_zzz.zip'), 'raro');
    fs.writeFileSync(path.join(dir, 'nota.txt'), 'n');
    fs.writeFileSync(path.join(dir, 'OTRA.ZIP'), 'o');
    const auto = (await respaldo(m, { accion: 'auto' })).json;
    assert.deepStrictEqual(Object.keys(auto), ['ok', 'ruta', 'archivos']);
    const quedan = fs.readdirSync(dir).filter((n) => n.startsWith('Velarix_Respaldo_')).sort();
    assert.strictEqual(quedan.length, 10);
    assert.deepStrictEqual(quedan.slice(0, 8), ['03', '04', '05', '06', '07', '08', '09', '10', '11'].slice(1).map((d) => `Velarix_Respaldo_2020-01-${d}.zip`));
    assert.ok(quedan.includes('Velarix_Respaldo_zzz.zip'));
    assert.ok(fs.existsSync(path.join(dir, 'Velarix_Respaldo.zip')));
    const vacio = await JSZip.loadAsync(Buffer.from((await respaldo(m, { accion: 'crear', configuracion: null })).json.zip, 'base64'));
    assert.strictEqual(await vacio.file('configuracion.json').async('string'), '{}');

    const info = (await respaldo(m, { accion: 'info' })).json;
    assert.strictEqual(info.carpeta, dir);
    const nombres = info.respaldos.map((x) => x.nombre);
    assert.strictEqual(nombres[0], 'Velarix_Respaldo_zzz.zip');
    assert.strictEqual(nombres[nombres.length - 2], 'Velarix_Respaldo.zip');
    assert.strictEqual(nombres[nombres.length - 1], 'OTRA.ZIP');
    assert.ok(!nombres.includes('nota.txt'));
    assert.match(info.respaldos[0].fecha, /^\d{4}-\d\d-\d\d \d\d:\d\d$/);
    for (const c of [undefined, { accion: 'CREAR' }])
      assert.deepStrictEqual((await respaldo(m, c)).json, { ok: false, mensaje: 'Acción no reconocida.' });
  } finally {
    await a.parar();
  }
});

test('respaldo: restaurar copias hechas a mano no escribe nada fuera', async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    const restaurar = async (zip) => (await respaldo(m, { accion: 'restaurar', zip })).json;
    assert.deepStrictEqual(await restaurar(undefined), { ok: false, mensaje: 'El archivo no es una copia de seguridad válida.' });
    assert.deepStrictEqual(await restaurar(b64('%PDF-1.4 no soy zip')), { ok: false, mensaje: 'El archivo no es una copia de seguridad válida.' });
    assert.deepStrictEqual(await restaurar(await zipDe([['x/VELARIX.txt', 'VELARIX_RESPALDO_V1'], ['velarix.txt', 'VELARIX_RESPALDO_V1']])),
      { ok: false, mensaje: 'Ese archivo no es una copia de seguridad de Velarix.' });
    assert.deepStrictEqual(await restaurar(await zipDe([['VELARIX.txt', 'otra cosa']])),
      { ok: false, mensaje: 'La copia de seguridad tiene un formato desconocido.' });

    fs.mkdirSync(path.join(a.tmp, 'fuera'));
    const antes = recorrer(a.tmp).filter((p) => !p.startsWith('local/'));
    const zip = await zipDe([MARCA,
      ['configuracion.json', JSON.stringify({ dte_perfiles: '{}', dte_folio_x_compras: '7', ajeno: 'x', dte_logo: 5 })],
      ['Archivo/../x', 'sube'], ['Archivo/../../fuera/y', 'fuera'], ['Archivo/A/b\\c:d', 'barra'],
      ['Archivo//A//2024/ok.txt', 'ok'], ['archivo/A/minus.txt', 'no'], ['Otra/cosa.txt', 'no'], ['Archivo/A/carpeta/', '']]);
    const r = await restaurar('data:application/zip;base64,' + zip);
    assert.deepStrictEqual(r, {
        ok: true,
        configuracion: {dte_perfiles: '{}', dte_folio_x_compras: '7'},
        archivos: 4,
        omitidos: 0,
        motivos: []
    });
    assert.deepStrictEqual(recorrer(a.tmp).filter((p) => !p.startsWith('local/')), antes);
    assert.deepStrictEqual(recorrer(a.raiz), ['A/', 'A/2024/', 'A/2024/ok.txt', 'A/b-c-d', 'Sin nombre/', 'Sin nombre/Sin nombre/',
      'Sin nombre/Sin nombre/fuera/', 'Sin nombre/Sin nombre/fuera/y', 'Sin nombre/x']);
    // A link inside the archive that leads out is never written through.
    fs.symlinkSync(path.join(a.tmp, 'fuera'), path.join(a.raiz, 'Enlace'));
    // Nor one that stands at a file's place, in a folder whose other files were just written.
    fs.writeFileSync(path.join(a.tmp, 'externo.txt'), 'externo');
    fs.symlinkSync(path.join(a.tmp, 'externo.txt'), path.join(a.raiz, 'A', '2024', 'salida'));
    const r2 = await restaurar(await zipDe([MARCA, ['Archivo/Enlace/z.txt', 'z'], ['Archivo/A/2024/ok.txt', 'nuevo'],
      ['Archivo/A/2024/salida', 'x']]));
    assert.strictEqual(r2.archivos, 1);
    assert.deepStrictEqual(
        r2.motivos,
        [{motivo: 'con una ruta fuera del archivo', archivos: 2, ejemplos: ['Enlace/z.txt', 'A/2024/salida']}]);
    assert.deepStrictEqual(fs.readdirSync(path.join(a.tmp, 'fuera')), []);
    assert.strictEqual(fs.readFileSync(path.join(a.tmp, 'externo.txt'), 'utf8'), 'externo');
    fs.unlinkSync(path.join(a.raiz, 'A', '2024', 'salida'));
    assert.strictEqual(fs.readFileSync(path.join(a.raiz, 'A', '2024', 'ok.txt'), 'utf8'), 'nuevo');

    // What the engine's own backup carries comes back whole.
    const hecho = (await respaldo(m, { accion: 'crear', configuracion: {} })).json;
    fs.rmSync(a.raiz, { recursive: true });
    assert.strictEqual((await restaurar(hecho.zip)).archivos, hecho.archivos);
    assert.strictEqual(fs.readFileSync(path.join(a.raiz, 'A', 'b-c-d'), 'utf8'), 'barra');
  } finally {
    await a.parar();
  }
});

test(
    'respaldo: una copia automática que no se guardó lo dice, y una copia a medio escribir no se lista',
    async () => {
        const a = await motorConDatos();
        try {
            const m = a.motor;
            const dir = path.join(a.datos, 'Respaldos');
            fs.mkdirSync(dir, {recursive: true});
            fs.writeFileSync(
                path.join(dir, '.velarix-abcdefghij-Velarix_Respaldo.zip'), 'PK a medias');
            fs.writeFileSync(path.join(dir, 'Velarix_Respaldo.zip'), 'PK');
            assert.deepStrictEqual(
                (await respaldo(m, {accion: 'info'})).json.respaldos.map((x) => x.nombre),
                ['Velarix_Respaldo.zip']);

            fs.rmSync(dir, {recursive: true});
            fs.writeFileSync(dir, 'un archivo donde va la carpeta');
            const auto = (await respaldo(m, {accion: 'auto', configuracion: {}})).json;
            assert.strictEqual(auto.ok, false);
            assert.match(auto.mensaje, /^No se pudo guardar la copia de seguridad en /);
            const crear = (await respaldo(m, {accion: 'crear', configuracion: {}})).json;
            assert.strictEqual(crear.ok, true);
            assert.strictEqual(crear.ruta, '');
            assert.match(crear.mensaje, /^No se pudo guardar la copia de seguridad en /);
        } finally {
            await a.parar();
        }
    });

test(
    'respaldo: con el disco lleno la copia automática falla y la restauración se detiene antes de escribir',
    async () => {
        const a = await motorConDatos({VELARIX_PRUEBA_ESPACIO_LIBRE: '0'});
        try {
            const m = a.motor;
            const auto = (await respaldo(m, {accion: 'auto', configuracion: {}})).json;
            assert.deepStrictEqual(auto, {
                ok: false,
                mensaje: 'No hay espacio suficiente en el disco para guardar la copia de seguridad.'
            });
            const zip =
                await zipDe([MARCA, ['Archivo/A/1.txt', 'uno'], ['Archivo/A/2.txt', 'dos']]);
            const r = (await respaldo(m, {accion: 'restaurar', zip})).json;
            assert.strictEqual(r.ok, false);
            assert.match(
                r.mensaje,
                /^No hay espacio suficiente en el disco: la restauración se detuvo antes de llenarlo\. Se repusieron 0 de 2 archivos/);
            assert.strictEqual(r.archivos, 0);
            assert.deepStrictEqual(r.motivos, [
                {motivo: 'sin espacio en el disco', archivos: 2, ejemplos: ['A/1.txt', 'A/2.txt']}
            ]);
            assert.deepStrictEqual(recorrer(a.raiz), []);
        } finally {
            await a.parar();
        }
    });

test('respaldo: un guardado enviado durante la restauración de una configuración enorme se contesta',
  { timeout: 300000 }, async () => {
    const a = await motorConDatos();
    try {
      const m = a.motor;
      // 200,000 folio keys: every one is a key the page writes, so each reaches the reply.
      const config = {};
      for (let i = 0; i < 200000; i++) config[`dte_folio_${i}_compras`] = String(i);
      const zip = await zipDe([MARCA, ['configuracion.json', JSON.stringify(config)], ['Archivo/A/2024/ok.txt', 'ok']]);
      const guardar = { accion: 'guardar', contribuyente: 'OTRO', anio: 2025, mes: 1, archivos: [{ nombre: 'libro.xlsx', datos: b64('L') }] };
      // Saves one after another for as long as the restore runs: with the configuration worked
      // under the archive lock, one of them waited for all of it (over a minute on this machine).
      const LIMITE_MS = 15000;
      let fin = false;
      let lenta = null;
      const guardando = (async () => {
        while (!fin && lenta === null) {
          let reloj;
          const plazo = new Promise((listo) => { reloj = setTimeout(listo, LIMITE_MS, null); });
          const r = await Promise.race([post(m, '/api/archivo', guardar), plazo]);
          clearTimeout(reloj);
          if (r === null) lenta = LIMITE_MS;
          else assert.strictEqual(r.json.ok, true);
          await new Promise((listo) => setTimeout(listo, 20));
        }
      })();
      const restaurado = respaldo(m, { accion: 'restaurar', zip });
      restaurado.catch(() => {});  // an engine stopped mid-restore by a failure below
      const r = await Promise.race([restaurado, guardando.then(() => null)]);
      fin = true;
      await guardando;
      assert.strictEqual(lenta, null, `un guardado no tuvo respuesta en ${LIMITE_MS} ms`);
      assert.strictEqual(r.json.ok, true);
      assert.strictEqual(r.json.archivos, 1);
      const claves = Object.keys(r.json.configuracion);
      assert.strictEqual(claves.length, 200000);
      assert.deepStrictEqual([claves[0], claves[199999]], ['dte_folio_0_compras', 'dte_folio_199999_compras']);
      assert.strictEqual(r.json.configuracion.dte_folio_123_compras, '123');
    } finally {
      await a.parar();
    }
  });

test('respaldo: una copia no cambia el dueño de una carpeta de este equipo: la suya se repone aparte', async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    const X = '06140101901011';
    const FALSO = '06149999991019';
    const Z = '06140303903033';
    const sesion = (nit, quien) => JSON.stringify({ version: 1, ...(nit ? { nit } : {}), docs: [{ numDTE: quien }] });
    const mes = (quien) => [{ carpeta: 'Anexos', nombre: 'Anexo3.csv', datos: b64(quien) },
      { carpeta: '_raiz', nombre: '_sesion.json', datos: b64(sesion(X, quien)) }];
    const g = await post(m, '/api/archivo', { accion: 'guardar', contribuyente: 'EMPRESA S.A.', nit: X, anio: 2025, mes: 1, archivos: mes('de X') });
    assert.strictEqual(g.json.ok, true);
    // More folders of X, as copies made by hand leave them (a save of X goes to X's folder).
    for (const nombre of ['SIN REGISTRO', 'ROTO', 'PROPIA', 'DOS']) fs.cpSync(path.join(a.raiz, 'EMPRESA S.A'), path.join(a.raiz, nombre), { recursive: true });
    // A folder of before, without an owner record, whose months are X's.
    fs.mkdirSync(path.join(a.raiz, 'VIEJA', '2025', '01 Enero'), { recursive: true });
    fs.writeFileSync(path.join(a.raiz, 'VIEJA', '2025', '01 Enero', '_sesion.json'), sesion(X, 'de X'));

    const carpeta = (c, titular, quien, nitSesion = titular) => [
      ...(titular === undefined ? [] : [[`Archivo/${c}/_titular.json`, titular === null ? '{no es json' : JSON.stringify({ nit: titular })]]),
      [`Archivo/${c}/2025/01 Enero/_sesion.json`, sesion(nitSesion, quien)],
      [`Archivo/${c}/2025/01 Enero/Anexos/Anexo3.csv`, quien]];
    const zip = await zipDe([MARCA,
      ...carpeta('EMPRESA S.A', FALSO, 'falso'),
      ...carpeta('VIEJA', FALSO, 'falso en vieja'),
      ...carpeta('SIN REGISTRO', undefined, 'sesiones de otro', FALSO),
      ...carpeta('ROTO', null, 'registro roto', ''),
      ...carpeta('PROPIA', X, 'copia de X'),
      // The first goes to "DOS FALSO"; the copy's own "DOS FALSO", of a third NIT, may not join it.
      ...carpeta('DOS', FALSO, 'dos falso'),
      ...carpeta('DOS ' + FALSO, Z, 'dos z')]);
    const r = (await respaldo(m, { accion: 'restaurar', zip })).json;
    assert.strictEqual(r.ok, true, JSON.stringify(r));
    assert.deepStrictEqual(r.aparte, [
      { copia: 'EMPRESA S.A', carpeta: 'EMPRESA S.A ' + FALSO, nit: FALSO, nitEquipo: X },
      { copia: 'VIEJA', carpeta: 'VIEJA ' + FALSO, nit: FALSO, nitEquipo: X },
      { copia: 'SIN REGISTRO', carpeta: 'SIN REGISTRO ' + FALSO, nit: FALSO, nitEquipo: X },
      { copia: 'DOS', carpeta: 'DOS ' + FALSO, nit: FALSO, nitEquipo: X },
      { copia: 'DOS ' + FALSO, carpeta: `DOS ${FALSO} ${Z}`, nit: Z, nitEquipo: FALSO },
    ]);
    assert.deepStrictEqual(r.motivos, [{ motivo: 'que darían la carpeta de un contribuyente a otro NIT', archivos: 1, ejemplos: ['ROTO/_titular.json'] }]);
    assert.strictEqual(r.archivos, 19);

    const dueno = (c) => JSON.parse(fs.readFileSync(path.join(a.raiz, c, '_titular.json'), 'utf8')).nit;
    const docs = async (contribuyente, nit) => (await post(m, '/api/archivo', { accion: 'sesion', contribuyente, nit, anio: 2025, mes: 1 })).json.sesion.docs;
    // The real owner still finds its months where they were; the copy's are beside them.
    for (const [nombre, nit, quien, carpetaDueno] of [
      ['EMPRESA S.A.', X, 'de X', 'EMPRESA S.A'], ['EMPRESA S.A', FALSO, 'falso', 'EMPRESA S.A ' + FALSO],
      ['VIEJA', X, 'de X'], ['VIEJA', FALSO, 'falso en vieja', 'VIEJA ' + FALSO],
      ['SIN REGISTRO', X, 'de X', 'SIN REGISTRO'], ['SIN REGISTRO', FALSO, 'sesiones de otro'],
      ['ROTO', X, 'registro roto', 'ROTO'], ['PROPIA', X, 'copia de X', 'PROPIA'],
      ['DOS', X, 'de X', 'DOS'], ['DOS', FALSO, 'dos falso', 'DOS ' + FALSO], ['DOS ' + FALSO, Z, 'dos z', `DOS ${FALSO} ${Z}`]]) {
      assert.deepStrictEqual(await docs(nombre, nit), [{ numDTE: quien }], `${nombre} ${nit}`);
      if (carpetaDueno) assert.strictEqual(dueno(carpetaDueno), nit, carpetaDueno);
    }
    const e = (await post(m, '/api/archivo', { accion: 'existe', contribuyente: 'EMPRESA S.A.', nit: X, anio: 2025, mes: 1 })).json;
    assert.strictEqual(e.existe, true);
    assert.strictEqual(fs.readFileSync(path.join(a.raiz, 'EMPRESA S.A', '2025', '01 Enero', 'Anexos', 'Anexo3.csv'), 'utf8'), 'de X');
    assert.ok(!fs.existsSync(path.join(a.raiz, 'VIEJA', '_titular.json')));
  } finally {
    await a.parar();
  }
});

test('respaldo: la copia se repone igual en un cuerpo grande y escrito de otras maneras', { timeout: 300000 }, async () => {
  const a = await motorConDatos();
  try {
    const m = a.motor;
    const crypto = require('node:crypto');
    // About 24 MB that do not compress: a body of some 32 MB.
    const archivos = {};
    for (let i = 0; i < 12; i++) archivos[`ACME/2025/03 Marzo/Documentos Soporte/Compras/f${i}.pdf`] = crypto.randomBytes(2 << 20);
    archivos['ACME/2025/03 Marzo/Libros/vacío.xlsx'] = Buffer.alloc(0);
    const zip = await zipDe([MARCA, ['configuracion.json', JSON.stringify({ dte_perfil_activo: 'a/b' })],
      ...Object.entries(archivos).map(([n, d]) => ['Archivo/' + n, d])]);
    const conEscapes = zip.replace(/\//g, '\\/').replace(/A/g, '\\u0041').replace(/\+/g, '\\u002b');
    const cuerpos = {
      'zip primero': `{"zip":"${zip}","accion":"restaurar"}`,
      'blancos alrededor': ` \r\n{\n\t"accion" :\t"restaurar" ,\r\n  "zip"\n:\n "${zip}"\n}\n `,
      'escapes en el texto': `{"accion":"restaurar","zip":"data:application\\/zip;base64,${conEscapes}"}`,
      'la clave en escapes': `{"accion":"restaurar","\\u007aip":"${zip}"}`,
      'zip repetido, vale el último': `{"zip":"no es base64 !","accion":"restaurar","zip":"${zip}"}`,
      'zip dentro de otro miembro': `{"accion":"restaurar","otro":{"zip":"no"},"zip":"${zip}","fin":[1,"}"]}`,
    };
    for (const [caso, cuerpo] of Object.entries(cuerpos)) {
      fs.rmSync(a.raiz, { recursive: true, force: true });
      const r = (await respaldo(m, cuerpo)).json;
      assert.strictEqual(r.ok, true, `${caso}: ${JSON.stringify(r).slice(0, 300)}`);
      assert.strictEqual(r.archivos, Object.keys(archivos).length, caso);
      assert.deepStrictEqual(r.configuracion, { dte_perfil_activo: 'a/b' }, caso);
      for (const [n, d] of Object.entries(archivos))
        assert.ok(fs.readFileSync(path.join(a.raiz, n)).equals(d), `${caso}: ${n}`);
    }
    // What is not a backup still says so.
    for (const [cuerpo, mensaje] of [
      ['{"accion":"restaurar","zip":"' + zip + '","zip":5}', 'zip no es un texto'],
      ['{"accion":"restaurar","zip":"\\x41"}', 'la copia no llegó como texto JSON válido'],
      ['{"accion":"restaurar","zip":""}', 'El archivo no es una copia de seguridad válida.'],
    ])
      assert.deepStrictEqual((await respaldo(m, cuerpo)).json, { ok: false, mensaje }, cuerpo.slice(0, 60));
    const roto = (await respaldo(m, '{"accion":"restaurar","zip":"' + zip.slice(0, 100))).json;
    assert.strictEqual(roto.ok, false);
  } finally {
    await a.parar();
  }
});
