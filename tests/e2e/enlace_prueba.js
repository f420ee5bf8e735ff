// A local server for the file a mail links to, for the download tests: it answers at once, or
// holds its next answer until the test lets it go.
//
//   const enlace = await iniciarEnlace('/dte-5.json', texto);
//   const turno = enlace.retener();  ...  await turno.llego;  ...  turno.soltar();
//   enlace.cerrar();
'use strict';
const http = require('node:http');

// Serves `cuerpo` as JSON at `ruta` on 127.0.0.1 (any other path is 404); `url` is its address.
async function iniciarEnlace(ruta, cuerpo) {
  let turno = null;
  const servidor = http.createServer((q, r) => {
    if (q.url !== ruta) { r.statusCode = 404; r.end('no'); return; }
    r.writeHead(200, { 'Content-Type': 'application/json' });
    const t = turno;
    turno = null;
    if (!t) { r.end(cuerpo); return; }
    // While it holds, a blank every half second (blanks before a JSON text are part of it), so
    // the engine's slow-link limit does not give up on it under load.
    r.write(' ');
    const goteo = setInterval(() => r.write(' '), 500);
    t.llegar();
    t.suelto.then(() => { clearInterval(goteo); r.end(cuerpo); });
  });
  await new Promise((listo) => servidor.listen(0, '127.0.0.1', listo));
  return {
    url: `http://127.0.0.1:${servidor.address().port}${ruta}`,
    // The next request waits: `llego` resolves when it has come, `soltar()` lets it go.
    retener() {
      let llegar, soltar;
      const llego = new Promise((ok) => { llegar = ok; });
      const suelto = new Promise((ok) => { soltar = ok; });
      turno = { llegar, suelto };
      return { llego, soltar };
    },
    cerrar: () => servidor.close(),
  };
}

module.exports = { iniciarEnlace };
