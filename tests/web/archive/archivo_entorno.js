// The page for the archive tests, against a stand-in engine that answers through
// `rutas[path](cuerpo, path)`: every request is kept in `pedidos`, the page's notices and alerts
// in `avisos`, and a route that throws is an engine that does not answer.
'use strict';
const { cargarPagina, importar } = require('../pagina');

function respuesta(cuerpo, status = 200) {
  const texto = typeof cuerpo === 'string' ? cuerpo : Buffer.isBuffer(cuerpo) ? cuerpo.toString('latin1') : JSON.stringify(cuerpo);
  const bytes = Buffer.isBuffer(cuerpo) ? cuerpo : Buffer.from(texto);
  return {
    ok: status >= 200 && status < 300, status,
    text: async () => texto, json: async () => JSON.parse(texto),
    arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length),
  };
}

// A route key ending in "/" answers every path below it.
async function pagina(rutas) {
  const pedidos = [];
  const pag = await cargarPagina({
    fetch: async (url, op) => {
      const ruta = new URL(url, 'http://127.0.0.1/').pathname;
      const cuerpo = op && op.body ? JSON.parse(op.body) : null;
      pedidos.push({ ruta, cuerpo });
      const f = rutas[ruta] || Object.entries(rutas).find(([k]) => k.endsWith('/') && ruta.startsWith(k))?.[1];
      if (!f) return respuesta({ error: 'no' }, 404);
      const r = await f(cuerpo, ruta);
      return r && r.text ? r : respuesta(r);
    },
  });
  const w = pag.window;
  pag.avisos = [];
  importar(w, 'shell/avisos.js')._ponerMostradorAvisos((m, t) => { pag.avisos.push([String(m), t || '']); });
  w.alert = (m) => { pag.avisos.push([String(m), 'alert']); };
  // The page's start-up look at the mail download is not the archive's.
  await w._retomada;
  pedidos.length = 0;
  pag.pedidos = pedidos;
  return pag;
}

module.exports = { respuesta, pagina };
