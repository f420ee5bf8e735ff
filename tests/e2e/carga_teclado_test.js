// Every load button works by keyboard alone: Tab reaches it, the focus shows on it, and a key
// opens the file chooser whose files are then loaded as a click would load them.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { motorYNavegadorPorArchivo, paginaDentro } = require('./sesion');

let motor;
let navegador;
motorYNavegadorPorArchivo((m, n) => { motor = m; navegador = n; });

const CARPETA = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-teclado-'));
test.after(() => fs.rmSync(CARPETA, { recursive: true, force: true }));

const CCF = {
  identificacion: { version: 3, ambiente: '01', tipoDte: '03', numeroControl: 'DTE-03-M001P001-000000000000031',
    codigoGeneracion: '7A7A7A7A-0003-4000-8000-000000000031', fecEmi: '2025-03-10' },
  emisor: { nit: '06140101901011', nrc: '12345', nombre: 'PROVEEDOR DEL TECLADO, S.A. DE C.V.' },
  receptor: { nit: '06142020202022', nrc: '54321', nombre: 'EMPRESA QUE COMPRA' },
  cuerpoDocumento: [{ numItem: 1, descripcion: 'Papel', ventaGravada: 100 }],
  resumen: { totalGravada: 100, tributos: [{ codigo: '20', valor: 13 }], montoTotalOperacion: 113, totalPagar: 113 },
  selloRecibido: '2025AAAA0000000000000000000000000031',
};

// Panel, the file input inside its load button, the button's text.
const BOTONES = [
  ['compras', 'fileCompras', 'Cargar JSON, PDF o imagen'],
  ['ventas', 'ventasFileInput', 'Seleccionar JSONs'],
  ['retenciones', 'retFile', 'Subir JSONs tipo 07'],
  ['anticipo-cuenta', 'antFile', 'Subir JSONs'],
  ['anexo5', 'a5File', 'Subir JSONs tipo 14'],
];

test('los botones de carga se alcanzan con Tab, muestran el foco y abren el selector con el teclado', { timeout: 120000 }, async () => {
  const ruta = path.join(CARPETA, 'ccf.json');
  fs.writeFileSync(ruta, JSON.stringify(CCF));
  const { contexto, pagina, errores } = await paginaDentro(navegador, motor, { width: 1366, height: 768 }, 'compras');
  // The chooser is intercepted from the start: an interception asked for only as the key goes
  // may reach the browser after the chooser opened, and its event would never come.
  const selectores = [];
  let avisar = null;
  pagina.on('filechooser', (s) => { selectores.push(s); if (avisar) avisar(); });
  const siguienteSelector = (panel) => new Promise((listo, fallo) => {
    if (selectores.length) { listo(selectores.shift()); return; }
    const plazo = setTimeout(() => fallo(new Error(panel + ': la tecla no abrió el selector de archivos')), 10000);
    avisar = () => { clearTimeout(plazo); avisar = null; listo(selectores.shift()); };
  });
  try {
    for (const [panel, id, texto] of BOTONES) {
      await pagina.evaluate((p) => { sp(p, null); document.activeElement.blur(); window.scrollTo(0, 0); }, panel);
      let llegó = false;
      for (let i = 0; i < 120 && !llegó; i++) {
        await pagina.keyboard.press('Tab');
        llegó = await pagina.evaluate((x) => document.activeElement && document.activeElement.id === x, id);
      }
      assert.ok(llegó, panel + ': Tab no llega a "' + texto + '"');
      const foco = await pagina.evaluate((x) => {
        const boton = document.getElementById(x).closest('label');
        const e = getComputedStyle(boton);
        return { texto: boton.textContent.trim(), estilo: e.outlineStyle, ancho: parseFloat(e.outlineWidth) };
      }, id);
      assert.equal(foco.texto, texto);
      assert.notEqual(foco.estilo, 'none', panel + ': el foco no se ve');
      assert.ok(foco.ancho >= 2, panel + ': el foco no se ve');
      // Enter on the first button, Space on the others: both open the chooser.
      const tecla = panel === 'compras' ? 'Enter' : 'Space';
      const espera = siguienteSelector(panel);
      await pagina.keyboard.press(tecla);
      const selector = await espera;
      assert.equal(await selector.element().evaluate((e) => e.id), id);
      if (panel === 'compras') {
        await selector.setFiles(ruta);
        await pagina.waitForFunction(() => docs.length === 1, null, { timeout: 20000 });
      } else {
        await selector.setFiles([]);
      }
    }
    assert.deepEqual(errores, []);
  } finally {
    await contexto.close();
  }
});
