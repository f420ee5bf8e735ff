// Hostile requests against the real engine: each gets its route's own reply or has its
// connection closed, and "/api/ping" still answers after every one of them.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');
const { iniciarMotor, pedir, leerRespuesta } = require('./motor');

const PROFUNDO = '['.repeat(100000);
const PROFUNDO_OBJETO = '{"a":'.repeat(100000);

async function pingResponde(motor) {
  const r = await pedir(motor.puerto, 'GET', '/api/ping');
  assert.equal(r.status, 200, 'ping tras la petición hostil');
  assert.deepEqual(JSON.parse(r.cuerpo.toString('utf8')), { ok: true });
}

function json(r) {
  return JSON.parse(r.cuerpo.toString('utf8'));
}

// [name, method, target, body, check of the reply]
const PROFUNDOS = [
  ['completar-mh, lista profunda', 'POST', '/api/completar-mh', PROFUNDO, (r) => {
    assert.equal(r.status, 500);
    assert.match(json(r).error, /anidamiento/);
  }],
  ['completar-mh, mapa profundo', 'POST', '/api/completar-mh', PROFUNDO_OBJETO, (r) => {
    assert.equal(r.status, 500);
    assert.ok(json(r).error.length > 0);
  }],
  ['completar-mh, archivos profundos', 'POST', '/api/completar-mh', '{"soloLlave":1,"archivos":' + PROFUNDO, (r) => {
    assert.equal(r.status, 500);
    assert.match(json(r).error, /anidamiento/);
  }],
  ['rescatar-json, lista profunda', 'POST', '/api/rescatar-json', PROFUNDO, (r) => {
    assert.equal(r.status, 200);
    const c = json(r);
    assert.deepEqual(c.resultados, []);
    assert.ok(c.error.length > 0 && c.error.length <= 200);
  }],
  ['rescatar-json, texto profundo dentro de un archivo', 'POST', '/api/rescatar-json',
    JSON.stringify({ archivos: [{ nombre: 'p.json', texto: PROFUNDO_OBJETO + '1' + '}'.repeat(100000) }] }), (r) => {
      assert.equal(r.status, 200);
      assert.deepEqual(json(r).resultados, [
        { ok: false, archivo: 'p.json', mensaje: 'El archivo no tiene una estructura DTE reconocible.', motivo: 'no es JSON válido' }]);
    }],
  ['validar_mh, cuerpo profundo', 'GET', '/api/validar_mh', PROFUNDO, (r) => {
    assert.equal(r.status, 500);
    assert.match(json(r).error, /^validar_mh: /);
  }],
  ['validar_mh, consulta profunda', 'GET', '/api/validar_mh?q=' + '%5B'.repeat(2000) + '['.repeat(20000), undefined, (r) => {
    assert.equal(r.status, 500);
    assert.match(json(r).error, /^validar_mh: /);
  }],
];

test('JSON anidado de más: la respuesta de error de cada ruta, y el motor sigue', async () => {
  const motor = await iniciarMotor();
  try {
    for (const [nombre, metodo, ruta, cuerpo, revisar] of PROFUNDOS) {
      const r = await pedir(motor.puerto, metodo, ruta, cuerpo === undefined ? {} : { cuerpo });
      try {
        revisar(r);
      } catch (e) {
        e.message = nombre + ': ' + e.message;
        throw e;
      }
      await pingResponde(motor);
    }
  } finally {
    await motor.parar();
  }
});

function conectar(puerto) {
  return new Promise((listo, fallo) => {
    const s = net.connect(puerto, '127.0.0.1', () => listo(s));
    s.once('error', fallo);
  });
}

// Resolves with the bytes the engine sent once it has closed the connection.
function hastaElCierre(s) {
  return new Promise((listo) => {
    const partes = [];
    s.on('data', (d) => partes.push(d));
    s.on('error', () => {});
    s.on('close', () => listo(Buffer.concat(partes)));
  });
}

const espera = (ms) => new Promise((r) => setTimeout(r, ms));

test('conexiones lentas, ociosas, cortadas o enormes: el motor contesta o cierra, y sigue', async (t) => {
  const motor = await iniciarMotor({ env: { VELARIX_PLAZO_CABECERA: '2' } });
  try {
    await t.test('300 conexiones ociosas, más que las que se atienden a la vez, y un ping', async () => {
      // Each close is listened for as its connection opens: on a loaded machine opening all
      // 300 can take longer than the head deadline, which closes the first ones meanwhile.
      const cierres = [];
      for (let i = 0; i < 300; i++) cierres.push(hastaElCierre(await conectar(motor.puerto)));
      await espera(700);
      await pingResponde(motor);
      // The head deadline frees every one of them without a reply.
      for (const b of await Promise.all(cierres)) assert.equal(b.length, 0);
      await pingResponde(motor);
    });

    await t.test('cabeceras de a un byte por segundo: cerrada al vencer el plazo', async () => {
      const s = await conectar(motor.puerto);
      const cierre = hastaElCierre(s);
      const texto = 'GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1:' + motor.puerto + '\r\n\r\n';
      let cerrada = false;
      cierre.then(() => { cerrada = true; });
      let enviados = 0;
      for (; enviados < texto.length && !cerrada; enviados++) {
        s.write(texto[enviados]);
        await pingResponde(motor);
        await espera(1000);
      }
      assert.equal((await cierre).length, 0);
      assert.ok(enviados < texto.length, 'el motor esperó la cabecera entera');
      await pingResponde(motor);
    });

    await t.test('cuerpo más corto que su Content-Length y el cliente cierra: la ruta lee lo recibido', async () => {
      const s = await conectar(motor.puerto);
      const cierre = hastaElCierre(s);
      s.end('POST /api/rescatar-json HTTP/1.1\r\nHost: 127.0.0.1:' + motor.puerto +
        '\r\nContent-Length: 1000\r\n\r\n{"archivos": [');
      const r = leerRespuesta(await cierre);
      assert.equal(r.status, 200);
      const c = json(r);
      assert.deepEqual(c.resultados, []);
      assert.ok(c.error.length > 0);
      await pingResponde(motor);
    });

    await t.test('cuerpo cortado por un cliente que se va de golpe', async () => {
      const s = await conectar(motor.puerto);
      s.on('error', () => {});
      s.write('POST /api/completar-mh HTTP/1.1\r\nHost: 127.0.0.1:' + motor.puerto +
        '\r\nContent-Length: 5000000\r\n\r\n' + '{"archivos": ['.padEnd(100000, ' '));
      await espera(100);
      s.resetAndDestroy ? s.resetAndDestroy() : s.destroy();
      await pingResponde(motor);
    });

    await t.test('una línea de cabecera de 64 KiB recibe el 400 del núcleo', async () => {
      for (const largo of [64 * 1024, 200 * 1024]) {
        const r = await pedir(motor.puerto, 'GET', '/api/ping', { cabeceras: { 'X-Relleno': 'a'.repeat(largo) } });
        assert.equal(r.status, 400, String(largo));
        assert.match(r.cuerpo.toString('utf8'), /<h1>Error 400<\/h1>/);
        await pingResponde(motor);
      }
    });

    await t.test('bytes detrás de la petición, ya llegados o tardíos: la respuesta llega entera y sin reinicio', async () => {
      const host = 'Host: 127.0.0.1:' + motor.puerto + '\r\n';
      // [name, what is sent first, what is sent 200 ms later, status, body]
      const casos = [
        ['una segunda petición pegada a la primera',
          'GET /api/ping HTTP/1.1\r\n' + host + '\r\nGET /api/ping HTTP/1.1\r\n' + host + '\r\n', '', 200, '{"ok": true}'],
        ['un cuerpo que la ruta no lee, enviado tarde',
          'GET /api/ping HTTP/1.1\r\n' + host + 'Content-Length: 5\r\n\r\n', 'hola!', 200, '{"ok": true}'],
        ['un POST de otro sitio con su cuerpo enviado tarde',
          'POST /api/rescatar-json HTTP/1.1\r\n' + host + 'Origin: http://otro.example\r\nContent-Length: 13\r\n\r\n',
          '{"archivos":[', 403, ''],
        ['un cuerpo en trozos, que no se lee',
          'GET /api/ping HTTP/1.1\r\n' + host + 'Transfer-Encoding: chunked\r\n\r\n', '5\r\nhola!\r\n0\r\n\r\n', 200, '{"ok": true}'],
      ];
      for (const [nombre, primero, despues, status, cuerpo] of casos) {
        const s = await conectar(motor.puerto);
        const partes = [];
        let error = null;
        s.on('error', (e) => { error = e; });
        const cierre = new Promise((listo) => s.on('close', listo));
        // The reply is read only after the late bytes have been sent: a reset that came first
        // would cost it.
        s.pause();
        s.write(primero);
        await espera(200);
        if (despues) s.write(despues);
        s.end();
        await espera(200);
        s.on('data', (d) => partes.push(d));
        s.resume();
        await cierre;
        assert.equal(error, null, nombre);
        const r = leerRespuesta(Buffer.concat(partes));
        assert.equal(r.status, status, nombre);
        assert.equal(r.cuerpo.toString('utf8'), cuerpo, nombre);
      }
      await pingResponde(motor);
    });

    await t.test('un ping de otro sitio se rechaza como el aviso de cierre', async () => {
      for (const ruta of ['/api/ping', '/api/cerrar-ventana']) {
        const r = await pedir(motor.puerto, 'GET', ruta, { cabeceras: { 'Sec-Fetch-Site': 'cross-site' } });
        assert.equal(r.status, 403, ruta);
        assert.equal(r.cuerpo.length, 0);
      }
      const propio = await pedir(motor.puerto, 'GET', '/api/ping', { cabeceras: { 'Sec-Fetch-Site': 'same-origin' } });
      assert.equal(propio.status, 200);
    });
  } finally {
    await motor.parar();
  }
});
