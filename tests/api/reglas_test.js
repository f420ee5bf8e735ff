// The handler core and the GET and POST routers, byte for byte on the real engine.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { iniciarMotor, pedir, crudo, leerRespuesta, RAIZ } = require('./motor');

let motor;
let latido;
const DOCS = [
  { codigoGeneracion: 'A', tieneJSON: true, tienePDF: false, retencion: 0, jsonData: { x: 1 }, pdfData: 'data:', emailAsunto: 'Factura' },
  { codigoGeneracion: 'B', tieneJSON: false, tienePDF: true, retencion: 0.01, pdfData: 'x', _pdfHash: 'h' },
  { codigoGeneracion: 'C', tieneJSON: true, tienePDF: true, retencion: -3 },
];

const carpeta = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-docs-'));

test.before(async () => {
  const archivo = path.join(carpeta, 'docs.json');
  fs.writeFileSync(archivo, JSON.stringify(DOCS));
  motor = await iniciarMotor({ env: { VELARIX_PRUEBA_DOCS: archivo } });
  // Several cases send close notices: keep pinging as the page would, so the engine stays.
  latido = setInterval(() => pedir(motor.puerto, 'GET', '/api/ping').catch(() => {}), 2000);
});
test.after(async () => {
  clearInterval(latido);
  await motor.parar();
  fs.rmSync(carpeta, { recursive: true, force: true });
});

const nombres = (r) => r.cabeceras.map(([k]) => k);
const valor = (r, k) => (r.cabeceras.find(([n]) => n.toLowerCase() === k.toLowerCase()) || [])[1];

test('{"ok": true} con Content-Length 12 y solo las cabeceras de la respuesta JSON', async () => {
  const r = await pedir(motor.puerto, 'GET', '/api/ping');
  assert.strictEqual(r.linea, 'HTTP/1.0 200 OK');
  assert.deepStrictEqual(nombres(r), ['Server', 'Date', 'Content-Type', 'Content-Length']);
  assert.strictEqual(valor(r, 'Content-Type'), 'application/json; charset=utf-8');
  assert.strictEqual(valor(r, 'Content-Length'), '12');
  assert.strictEqual(r.cuerpo.toString(), '{"ok": true}');
  assert.match(valor(r, 'Date'), /^[A-Z][a-z]{2}, \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d GMT$/);
});

test('regla del 404: ruta desconocida, barra final, mayúsculas, sin cuerpo ni Content-Type', async () => {
  for (const [metodo, ruta] of [['GET', '/nada'], ['GET', '/index.html/'], ['GET', '/INDEX.HTML'],
    ['GET', '/index.htm'], ['GET', '/api/status/'], ['GET', '/lib/otra.js'], ['POST', '/api/stop/'],
    ['POST', '/API/QUIT'], ['POST', '/nada']]) {
    const r = await pedir(motor.puerto, metodo, ruta, metodo === 'POST' ? { cuerpo: '0123456789' } : {});
    assert.strictEqual(r.linea, 'HTTP/1.0 404 Not Found', `${metodo} ${ruta}`);
    assert.deepStrictEqual(nombres(r), ['Server', 'Date'], `${metodo} ${ruta}`);
    assert.strictEqual(r.cuerpo.length, 0);
  }
});

test('regla de origen local: 403 sin cuerpo por Host u Origin ajenos, antes de cualquier ruta', async () => {
  const p = motor.puerto;
  const casos = [
    ['GET', '/api/ping', { Host: 'example.com:' + p }],
    ['GET', '/api/ping', { Host: '127.0.0.1:' + (p + 1) }],
    ['GET', '/api/ping', { Host: null }],
    ['GET', '/', { Origin: 'http://evil.example' }],
    ['GET', '/api/ping', { Origin: 'null' }],
    ['GET', '/api/ping', { Origin: 'http://127.0.0.1:' + (p + 1) }],
    ['OPTIONS', '/api/ping', { Origin: 'https://evil.example' }],
    ['POST', '/api/cerrar-ventana', { Origin: 'http://evil.example' }],
    ['POST', '/nada', { Host: 'evil:' + p }],
  ];
  for (const [metodo, ruta, cabeceras] of casos) {
    const r = await pedir(p, metodo, ruta, { cabeceras });
    assert.strictEqual(r.linea, 'HTTP/1.0 403 Forbidden', JSON.stringify(cabeceras));
    assert.deepStrictEqual(nombres(r), ['Server', 'Date']);
    assert.strictEqual(r.cuerpo.length, 0);
  }
  const st = JSON.parse((await pedir(p, 'GET', '/api/status')).cuerpo);
  assert.strictEqual(st.activo, false);
});

test('pasan el origen propio, localhost en cualquier caja y las peticiones sin Origin', async () => {
  const p = motor.puerto;
  for (const cabeceras of [{ Origin: 'http://127.0.0.1:' + p }, { Origin: 'http://localhost:' + p },
    { Host: 'LocalHost:' + p }, { Host: 'localhost:' + p, Origin: 'http://localhost:' + p }]) {
    const r = await pedir(p, 'GET', '/api/ping', { cabeceras });
    assert.strictEqual(r.status, 200, JSON.stringify(cabeceras));
  }
});

test('OPTIONS: 200 con las dos cabeceras Allow y sin Allow-Origin ni cuerpo', async () => {
  const r = await pedir(motor.puerto, 'OPTIONS', '/cualquier/cosa');
  assert.strictEqual(r.linea, 'HTTP/1.0 200 OK');
  assert.deepStrictEqual(r.cabeceras.slice(2), [
    ['Access-Control-Allow-Methods', 'GET,POST,OPTIONS'],
    ['Access-Control-Allow-Headers', 'Content-Type'],
  ]);
  assert.deepStrictEqual(nombres(r).slice(0, 2), ['Server', 'Date']);
  assert.strictEqual(r.cuerpo.length, 0);
});

test('otros métodos: 501; una petición ilegible: 400', async () => {
  for (const metodo of ['PUT', 'HEAD', 'DELETE', 'PATCH']) {
    const r = await pedir(motor.puerto, metodo, '/api/ping');
    assert.strictEqual(r.status, 501, metodo);
    assert.deepStrictEqual(nombres(r), ['Server', 'Date', 'Connection', 'Content-Type', 'Content-Length',
      'X-Frame-Options', 'Content-Security-Policy']);
    if (metodo === 'HEAD') assert.strictEqual(r.cuerpo.length, 0);
  }
  const r = leerRespuesta(await crudo(motor.puerto, Buffer.from('ESTO NO ES HTTP\r\n\r\n')));
  assert.strictEqual(r.status, 400);
});

test('Content-Length que no es un entero ≥ 0 o pasa de 1 GiB: conexión cerrada sin respuesta', async () => {
  for (const largo of ['abc', '-5', '1.5', String(2 ** 30 + 1), '99999999999999999999999']) {
    const bytes = `POST /api/cerrar-ventana HTTP/1.1\r\nHost: 127.0.0.1:${motor.puerto}\r\nContent-Length: ${largo}\r\n\r\n`;
    const r = await crudo(motor.puerto, Buffer.from(bytes));
    assert.strictEqual(r.length, 0, largo);
  }
  const st = JSON.parse((await pedir(motor.puerto, 'GET', '/api/status')).cuerpo);
  assert.strictEqual(st.docs_count, 3);
});

test('el cuerpo de un POST se lee aunque llegue en trozos, y la consulta no cambia la ruta', async () => {
  const p = motor.puerto;
  const r = await new Promise((listo, fallo) => {
    const net = require('node:net');
    const s = net.connect(p, '127.0.0.1');
    const partes = [];
    s.on('data', (d) => partes.push(d));
    s.on('close', () => listo(leerRespuesta(Buffer.concat(partes))));
    s.on('error', fallo);
    s.write(`POST /api/cerrar-ventana?x=1 HTTP/1.1\r\nHost: 127.0.0.1:${p}\r\nContent-Length: 4\r\n\r\n1`);
    setTimeout(() => s.write('234'), 300);
  });
  assert.strictEqual(r.status, 200);
  assert.strictEqual(r.cuerpo.toString(), '{"ok": true}');
});

test('GET /api/cerrar-ventana desde otro sitio: 403', async () => {
  const r = await pedir(motor.puerto, 'GET', '/api/cerrar-ventana', { cabeceras: { 'Sec-Fetch-Site': 'cross-site' } });
  assert.strictEqual(r.status, 403);
  assert.strictEqual(r.cuerpo.length, 0);
  for (const sitio of ['same-origin', 'none', undefined]) {
    const c = sitio ? { 'Sec-Fetch-Site': sitio } : {};
    assert.strictEqual((await pedir(motor.puerto, 'GET', '/api/cerrar-ventana', { cabeceras: c })).status, 200);
  }
  await pedir(motor.puerto, 'GET', '/api/ping');
});

test('la página: "/" y "/index.html" iguales, con consulta también, y sus cabeceras', async () => {
  const a = await pedir(motor.puerto, 'GET', '/');
  const b = await pedir(motor.puerto, 'GET', '/index.html');
  const c = await pedir(motor.puerto, 'GET', '/index.html?v=2#x');
  assert.strictEqual(a.status, 200);
  assert.ok(a.cuerpo.equals(b.cuerpo) && a.cuerpo.equals(c.cuerpo));
  assert.deepStrictEqual(a.cabeceras.slice(2), [
    ['Content-Type', 'text/html; charset=utf-8'],
    ['Content-Length', String(a.cuerpo.length)],
    ['Cache-Control', 'no-store, no-cache, must-revalidate, max-age=0'],
    ['Pragma', 'no-cache'],
    ['Expires', '0'],
    ['Content-Security-Policy', valor(a, 'Content-Security-Policy')],
    ['X-Frame-Options', 'DENY'],
  ]);
});

// The SHA-256 source a policy names an inline script by.
const fuenteHash = (texto) => "'sha256-" + require('node:crypto').createHash('sha256').update(texto, 'utf8').digest('base64') + "'";

test('la página se sirve con una política que solo deja correr sus propios guiones', async () => {
  const r = await pedir(motor.puerto, 'GET', '/');
  const html = r.cuerpo.toString('utf8');
  const directivas = new Map(valor(r, 'Content-Security-Policy').split(';').map((d) => d.trim().split(/\s+/)).map(([k, ...v]) => [k, v]));
  // Every inline script the page carries, and the one its print window writes, by its hash;
  // the libraries from the engine's own origin; nothing inline by permission, no eval.
  const enLinea = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => fuenteHash(m[1]));
  assert.strictEqual(enLinea.length, 1);
  const impresion = fuenteHash(fs.readFileSync(path.join(RAIZ, 'web', 'books', 'boton_impresion.txt'), 'utf8'));
  assert.deepStrictEqual(directivas.get('script-src'), ["'self'", ...enLinea, impresion]);
  assert.ok(/<script src="\/lib\/xlsx-js-style\.js"><\/script>/.test(html) && /<script src="\/lib\/jszip\.js"><\/script>/.test(html));
  assert.deepStrictEqual(directivas.get('default-src'), ["'self'"]);
  assert.deepStrictEqual(directivas.get('object-src'), ["'none'"]);
  assert.deepStrictEqual(directivas.get('base-uri'), ["'none'"]);
  assert.deepStrictEqual(directivas.get('frame-ancestors'), ["'none'"]);
  for (const [k, v] of directivas) {
    assert.ok(!v.includes("'unsafe-eval'") && !v.includes('*'), k);
    if (k.startsWith('script-src') || k === 'default-src') assert.ok(!v.includes("'unsafe-inline'") && !v.includes('data:') && !v.includes('blob:'), k);
  }
  // The page holds no inline handler for the policy to refuse.
  assert.ok(!/<[^>]+\son[a-z]+\s*=/i.test(html.replace(/<script>[\s\S]*?<\/script>/g, '')));
});

test('ninguna respuesta de marcado se deja enmarcar por otro sitio', async () => {
  const respuestas = [
    ['la página', await pedir(motor.puerto, 'GET', '/')],
    ['la vuelta del inicio de sesión', await pedir(motor.puerto, 'GET', '/oauth/callback?error=x')],
    ['el error estándar', leerRespuesta(await crudo(motor.puerto, Buffer.from('ESTO NO ES HTTP\r\n\r\n')))],
  ];
  for (const [que, r] of respuestas) {
    assert.match(String(new Map(r.cabeceras).get('Content-Type')), /^text\/html/, que);
    const nombres = r.cabeceras.map(([k]) => k.toLowerCase());
    assert.strictEqual(nombres.filter((k) => k === 'x-frame-options').length, 1, que);
    assert.strictEqual(nombres.filter((k) => k === 'content-security-policy').length, 1, que);
    assert.strictEqual(new Map(r.cabeceras).get('X-Frame-Options'), 'DENY', que);
    assert.match(new Map(r.cabeceras).get('Content-Security-Policy'), /frame-ancestors 'none'/, que);
  }
  const json = await pedir(motor.puerto, 'GET', '/api/ping');
  assert.ok(!json.cabeceras.some(([k]) => /^x-frame-options$/i.test(k)));
});

test('">MESES<" reemplazado en los selectores de mes (al menos los nueve de libros y anexos)', async () => {
  const html = (await pedir(motor.puerto, 'GET', '/')).cuerpo.toString('utf8');
  assert.ok(!html.includes('>MESES<'));
  assert.ok(!html.includes('__IMG_LOGO__') && !html.includes('__IMG_MAP__'));
  const meses = ['Enero', 'Febrero', 'Marzo', 'Abril', 'Mayo', 'Junio', 'Julio', 'Agosto', 'Septiembre',
    'Octubre', 'Noviembre', 'Diciembre'];
  const opciones = meses.map((m, i) => `<option value="${String(i + 1).padStart(2, '0')}">${m}</option>`).join('');
  const selects = html.match(/<select[^>]*>([\s\S]*?)<\/select>/g) || [];
  const conMeses = selects.filter((s) => s.includes('<option value="01">Enero</option>'));
  assert.ok(conMeses.length >= 9, `${conMeses.length} selectores con meses`);
  for (const s of conMeses) assert.ok(s.includes('>' + opciones + '</select>'), s.slice(0, 80));
  const otra = (await pedir(motor.puerto, 'GET', '/')).cuerpo.toString('utf8');
  assert.strictEqual(otra, html);
});

test('las librerías: JavaScript con caché de un año; la fuente de iconos bajo /lib/', async () => {
  const nm = path.join(RAIZ, 'node_modules');
  const casos = [
    ['/lib/xlsx-js-style.js', 'application/javascript; charset=utf-8', 'xlsx-js-style/dist/xlsx.min.js'],
    ['/lib/jszip.js?v=1', 'application/javascript; charset=utf-8', 'jszip/dist/jszip.min.js'],
    ['/lib/tabler-icons.min.css', 'text/css; charset=utf-8', '@tabler/icons-webfont/tabler-icons.min.css'],
    ['/lib/fonts/tabler-icons.woff2', 'font/woff2', '@tabler/icons-webfont/fonts/tabler-icons.woff2'],
    ['/lib/fonts/tabler-icons.woff', 'font/woff', '@tabler/icons-webfont/fonts/tabler-icons.woff'],
  ];
  for (const [ruta, tipo, archivo] of casos) {
    const r = await pedir(motor.puerto, 'GET', ruta);
    const esperado = fs.readFileSync(path.join(nm, archivo));
    assert.strictEqual(r.status, 200, ruta);
    assert.deepStrictEqual(r.cabeceras.slice(2), [
      ['Content-Type', tipo], ['Content-Length', String(esperado.length)], ['Cache-Control', 'public, max-age=31536000'],
    ]);
    assert.ok(r.cuerpo.equals(esperado), ruta);
  }
});

test('/api/status y /api/docs: cuentas, orden y documentos sin sus archivos', async () => {
  const st = JSON.parse((await pedir(motor.puerto, 'GET', '/api/status?x=1')).cuerpo);
  assert.deepStrictEqual(Object.keys(st), ['activo', 'log', 'progreso', 'total', 'msg', 'docs_count',
    'json_count', 'pdf_count', 'ret_count', 'cuentas_fallidas', 'archivos_ilegibles', 'correos_con_error', 'detenido']);
  assert.deepStrictEqual([st.docs_count, st.json_count, st.pdf_count, st.ret_count], [3, 2, 2, 1]);
  const r = await pedir(motor.puerto, 'GET', '/api/docs');
  const texto = r.cuerpo.toString();
  const d = JSON.parse(texto);
  assert.deepStrictEqual(Object.keys(d), ['docs', 'total', 'json_count', 'pdf_count', 'ret_count']);
  assert.strictEqual(d.total, 3);
  assert.deepStrictEqual(d.docs.map((x) => x.codigoGeneracion), ['A', 'B', 'C']);
  assert.deepStrictEqual(Object.keys(d.docs[0]), ['codigoGeneracion', 'tieneJSON', 'tienePDF', 'retencion', 'emailAsunto']);
  assert.deepStrictEqual(Object.keys(d.docs[1]), ['codigoGeneracion', 'tieneJSON', 'tienePDF', 'retencion', '_pdfHash']);
  assert.ok(texto.includes('"retencion": 0.01'));
});

test('un cliente que se va a media respuesta no tumba al motor', async () => {
  const net = require('node:net');
  for (let i = 0; i < 5; i++) {
    await new Promise((listo) => {
      const s = net.connect(motor.puerto, '127.0.0.1', () => {
        s.write(`GET /lib/xlsx-js-style.js HTTP/1.1\r\nHost: 127.0.0.1:${motor.puerto}\r\n\r\n`);
        s.once('data', () => { s.resetAndDestroy(); listo(); });
      });
      s.on('error', () => listo());
    });
  }
  await new Promise((r) => setTimeout(r, 200));
  assert.strictEqual(motor.proceso.exitCode, null);
  assert.strictEqual((await pedir(motor.puerto, 'GET', '/api/ping')).status, 200);
});

test('un cuerpo grande se lee entero antes de elegir la ruta', async () => {
  const cuerpo = Buffer.alloc(8 * 1024 * 1024, 0x61);
  const r = await pedir(motor.puerto, 'POST', '/api/cerrar-ventana', { cuerpo });
  assert.strictEqual(r.status, 200);
  const n = await pedir(motor.puerto, 'POST', '/no/existe', { cuerpo });
  assert.strictEqual(n.status, 404);
  await pedir(motor.puerto, 'GET', '/api/ping');
});
