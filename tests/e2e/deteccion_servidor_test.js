// The server detection of a new IMAP account in headless Chromium, against the real engine and
// a stand-in DNS: the host field after an address is typed on past a domain that has its own
// mail somewhere else.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { iniciarMotor } = require('../api/motor');
const { iniciarDns } = require('../api/dns_prueba');
const { abrirNavegador } = require('./navegador');
const { paginaDentro } = require('./sesion');

const ESPERA = 15000;

// The answer of the engine to the detection of `email`, awaited from before the action that
// asks for it.
const respuestaPara = (pagina, email) => pagina.waitForResponse((r) => r.url().endsWith('/api/detectar-servidor') &&
  JSON.parse(r.request().postData() || '{}').email === email, { timeout: ESPERA });

test('la deteccion no deja en el servidor el de otro dominio', { timeout: 120000 }, async () => {
  // "contadores.com" is an unrelated domain hosted at Hostinger; "contadores.com.sv" has no mail records.
  const dns = await iniciarDns({ 'contadores.com': ['mx1.hostinger.com'] });
  let motor, navegador;
  try {
    motor = await iniciarMotor({ env: { VELARIX_DNS: dns.direccion } });
    navegador = await abrirNavegador();
    const { pagina, errores } = await paginaDentro(navegador, motor, { width: 1280, height: 800 }, 'correo');
    await pagina.click('#btnAddCta');
    await pagina.selectOption('#newProv', 'imap');
    await pagina.click('#newEmail');

    // A pause on "luis@contadores.com": that address is detected at Hostinger.
    let respuesta = respuestaPara(pagina, 'luis@contadores.com');
    await pagina.keyboard.type('luis@contadores.com', { delay: 15 });
    await respuesta;
    await pagina.waitForFunction(() => /Hostinger/.test(document.getElementById('srvDetectMsg').textContent), null, { timeout: ESPERA });
    assert.equal(await pagina.inputValue('#newHost'), 'imap.hostinger.com');

    // Typing on to "luis@contadores.com.sv": no server is found, and the other domain's is gone.
    respuesta = respuestaPara(pagina, 'luis@contadores.com.sv');
    await pagina.keyboard.type('.sv', { delay: 15 });
    assert.equal((await (await respuesta).json()).host, '');
    await pagina.waitForFunction(() => /^No se pudo consultar el dominio/.test(document.getElementById('srvDetectMsg').textContent),
      null, { timeout: ESPERA });
    assert.equal(await pagina.inputValue('#newHost'), '');

    // The server typed by hand stays through the detection on leaving the field.
    await pagina.fill('#newHost', 'mail.contadores.com.sv');
    await pagina.focus('#newEmail');
    respuesta = respuestaPara(pagina, 'luis@contadores.com.sv');
    await pagina.click('#newAlias');
    await respuesta;
    await pagina.waitForFunction(() => /^No se pudo consultar el dominio/.test(document.getElementById('srvDetectMsg').textContent),
      null, { timeout: ESPERA });
    assert.equal(await pagina.inputValue('#newHost'), 'mail.contadores.com.sv');
    assert.deepEqual(errores, []);
  } finally {
    if (navegador) await navegador.close();
    if (motor) await motor.parar();
    await dns.parar();
  }
});
