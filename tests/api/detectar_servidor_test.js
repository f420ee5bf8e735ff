// POST /api/detectar-servidor against the real engine, with a DNS stand-in for the MX look-up.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { iniciarMotor, pedir } = require('./motor');
const { iniciarDns } = require('./dns_prueba');

test('detectar-servidor: cuerpo vacio, dominios conocidos, MX y fallos', async () => {
  const dns = await iniciarDns({ 'empresa.test': ['mx1.hostinger.com'], 'propia.test': ['mail.propia.test'] });
  const motor = await iniciarMotor({ env: { VELARIX_DNS: dns.direccion } });
  try {
    const detectar = async (cuerpo) => {
      const r = await pedir(motor.puerto, 'POST', '/api/detectar-servidor', { cuerpo });
      return { status: r.status, texto: r.cuerpo.toString('utf8') };
    };
    assert.deepStrictEqual(await detectar(undefined),
      { status: 200, texto: '{"ok": false, "msg": "Escriba un correo válido."}' });
    assert.deepStrictEqual(await detectar('{"email": null}'),
      { status: 200, texto: '{"ok": false, "msg": "Escriba un correo válido."}' });

    let r = await detectar(JSON.stringify({ email: '  Ana@Empresa.TEST ' }));
    assert.strictEqual(r.status, 200);
    assert.deepStrictEqual(JSON.parse(r.texto), {
      ok: true, tipo: 'imap', host: 'imap.hostinger.com', port: 993, mx: ['mx1.hostinger.com'],
      msg: 'Detectado: su correo está en Hostinger. Servidor: imap.hostinger.com',
    });
    r = await detectar(JSON.stringify({ email: 'x@propia.test' }));
    assert.strictEqual(JSON.parse(r.texto).host, 'mail.propia.test');

    const antes = dns.consultas();
    r = await detectar(JSON.stringify({ email: 'x@live.com' }));
    assert.deepStrictEqual(Object.keys(JSON.parse(r.texto)), ['ok', 'tipo', 'host', 'port', 'msg']);
    assert.strictEqual(dns.consultas(), antes);

    r = await detectar(JSON.stringify({ email: 'x@nadie.test' }));
    assert.deepStrictEqual(JSON.parse(r.texto), {
      ok: false, tipo: 'imap', host: '', port: 993,
      msg: 'No se pudo consultar el dominio (sin internet o dominio nuevo). Escriba el servidor de su hosting (ej: imap.hostinger.com o mail.nadie.test).',
    });

    for (const cuerpo of ['no json', '[]', '{"email": 5}']) {
      r = await detectar(cuerpo);
      assert.strictEqual(r.status, 500, cuerpo);
      const j = JSON.parse(r.texto);
      assert.strictEqual(j.ok, false);
      assert.match(j.msg, /^Error: /);
    }
  } finally {
    await motor.parar();
    await dns.parar();
  }
});
