// The batch sender, the inbox completion (with the files a record holds kept), the report's
// refusal box, the code formatting and the manual look-up, with a stand-in of the engine.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { cargarPagina, importar } = require('../pagina');

// The page's own Blob, which its FileReader reads.
let ventana = null;
const respuesta = (j, ok = true) => ({ ok, status: ok ? 200 : 500, json: async () => j, blob: async () => new ventana.Blob(['%PDF-1.4']) });

test('lote: grupos de 4 en orden, y los archivos de un grupo fallido quedan en su lugar', async () => {
  const cuerpos = [];
  let n = 0;
  const { window: w } = await cargarPagina({
    librerias: false,
    fetch: async (url, op) => {
      const cuerpo = JSON.parse(op.body);
      cuerpos.push(cuerpo);
      if (n++ === 0) throw new Error('sin red');
      return respuesta({ resultados: cuerpo.archivos.map((a) => ({ ok: true, archivo: a.nombre, doc: {} })), capacidades: {}, aviso: '' });
    },
  });
  const items = [];
  for (let i = 0; i < 9; i++) items.push({ nombre: 'f' + i + '.pdf', datos: i === 8 ? undefined : 'data:x' });
  const r = await w._mhConsultarLote(items, null, false);
  assert.deepEqual(cuerpos.map((c) => c.archivos.length), [4, 4, 1]);
  assert.deepEqual(cuerpos[2].archivos[0], { nombre: 'f8.pdf', datos: '', llave: null });
  assert.equal(r.length, 9);
  assert.deepEqual(Array.from(r.slice(0, 4), (x) => x.motivo), ['red', 'red', 'red', 'red']);
  assert.equal(r[0].mensaje, 'No se pudo conectar con el Ministerio de Hacienda.');
  assert.equal(r[4].archivo, 'f4.pdf');
  assert.equal(r[8].archivo, 'f8.pdf');
});

test('bandeja: el registro completado conserva su PDF, sus banderas y el nombre de archivo', async () => {
  const enviados = [], pedidosPdf = [];
  const { window: w, document: doc } = await cargarPagina({
    librerias: false,
    fetch: async (url, op) => {
      if (url.startsWith('/api/docs')) return respuesta({ docs: [{ codigoGen: 'C-1' }, { codigoGen: 'c-2' }] });
      if (url.startsWith('/api/pdf/')) { pedidosPdf.push(url); return respuesta(null); }
      const cuerpo = JSON.parse(op.body);
      enviados.push(...cuerpo.archivos.map((a) => a.nombre));
      return respuesta({
        resultados: cuerpo.archivos.map((a, i) => (i === 1
          ? { ok: false, motivo: 'bloqueado', archivo: a.nombre, codigoGen: 'C-2', mensaje: 'rechazo' }
          : { ok: true, archivo: a.nombre, estado: 'PROCESADO', anulado: false,
            doc: { codigoGen: 'C-1', proveedor: 'PROV', tieneJSON: true, tienePDF: false, jsonData: { a: 1 }, jsonFile: 'C-1.json', pdfData: null, pdfFile: null } })),
      });
    },
  });
  ventana = w;
  w.ponerBandejaCorreo([...w.bandejaCorreo,
    { codigoGen: 'C-1', tienePDF: true, tieneJSON: false, pdfData: 'JVBERi0xLjQK'.repeat(10), pdfFile: 'factura.pdf', _idxServidor: 0 },
    { codigoGen: 'C-2', tienePDF: true, tieneJSON: false, _idxServidor: 1 },
    // A position from an earlier engine list, now holding another document: not sent.
    { codigoGen: 'C-3', tienePDF: true, tieneJSON: false, _idxServidor: 0 },
  ]);
  await w.completarDesdeMH();
  assert.deepEqual(enviados, ['factura.pdf', 'C-2.pdf'], 'a record without pdfFile goes as its code + .pdf');
  assert.deepEqual(pedidosPdf, ['/api/pdf/0', '/api/pdf/1']);
  const d = w.bandejaCorreo[0];
  assert.equal(d.pdfFile, 'factura.pdf');
  assert.ok(d.pdfData.startsWith('JVBERi0xLjQK'));
  assert.equal(d.tieneJSON, false);
  assert.equal(d.tienePDF, true);
  assert.equal(d.origenMH, true);
  assert.equal(d.estadoMH, 'PROCESADO');
  assert.equal(d.proveedor, 'PROV');
  assert.equal(w._mhFallosGuardados.length, 1);
  const texto = doc.getElementById('valContent').textContent;
  assert.ok(texto.includes('Hacienda no está aceptando consultas ahora'));
  assert.ok(texto.includes('Obtenidos de Hacienda y agregados'));
});

test('completar desde Hacienda: "Detener" termina el lote tras el grupo en curso y lo no consultado no es un fallo', async () => {
  const enviados = [];
  const { window: w, document: doc } = await cargarPagina({
    librerias: false,
    fetch: async (url, op) => {
      if (url.startsWith('/api/docs')) return respuesta({ docs: Array.from({ length: 12 }, (x, i) => ({ codigoGen: 'D-' + i })) });
      if (url.startsWith('/api/pdf/')) return respuesta(null);
      const cuerpo = JSON.parse(op.body);
      enviados.push(...cuerpo.archivos.map((a) => a.nombre));
      // The user presses "Detener" while the first group is being asked.
      const boton = doc.getElementById('mhDetener');
      assert.ok(boton, 'la barra de progreso tiene "Detener"');
      assert.equal(boton.textContent, 'Detener');
      boton.click();
      return respuesta({ resultados: cuerpo.archivos.map((a) => ({ ok: false, motivo: 'no_encontrado', archivo: a.nombre, mensaje: 'no' })) });
    },
  });
  ventana = w;
  w.ponerBandejaCorreo(Array.from({ length: 12 }, (_, i) => ({ codigoGen: 'D-' + i, tienePDF: true, tieneJSON: false, pdfFile: 'f' + i + '.pdf', _idxServidor: i })));
  await w.completarDesdeMH();
  assert.deepEqual(enviados, ['f0.pdf', 'f1.pdf', 'f2.pdf', 'f3.pdf']);
  assert.equal(doc.getElementById('mhProgreso').style.display, 'none');
  const avisos = [...doc.querySelectorAll('#velarixToasts .velarix-toast')].map((t) => t.textContent).join('\n');
  assert.match(avisos, /Consulta detenida por el usuario: 8 documentos quedaron sin consultar/);
  // Only the four asked count as failures; the others wait in the inbox untouched.
  assert.equal(w._mhFallosGuardados.length, 4);
  assert.equal(w.bandejaCorreo.filter((d) => !d.origenMH).length, 12);
  // A new batch starts with "Detener" ready again.
  w._mhBarra(0, 3, 'x');
  assert.equal(doc.getElementById('mhDetener').disabled, false);
});

test('código con guiones, formato del campo y consulta manual', async () => {
  const pedidos = [];
  const avisos = [];
  const { window: w, document: doc } = await cargarPagina({
    librerias: false,
    fetch: async (url, op) => {
      pedidos.push(JSON.parse(op.body));
      return respuesta({ resultados: [{ ok: true, doc: { codigoGen: '7037A33B-C3B4-4856-8A4F-60CE67073904', proveedor: '', totalCompras: 113 } }] });
    },
  });
  w.alert = (m) => avisos.push(m);
  assert.equal(w._codGenConGuiones('7037a33bc3b448568a4f60ce67073904'), '7037A33B-C3B4-4856-8A4F-60CE67073904');
  assert.equal(w._codGenConGuiones('7037a33b-c3b4'), '7037A33B-C3B4');
  const campo = doc.createElement('input');
  for (const [entrada, salida] of [['7037a33b-c3b4', '7037A33B-C3B4'], ['7037a33b', '7037A33B'], ['7037a33bc', '7037A33B-C'],
    ['7037a33bc3b448568a4f60ce67073904ffffffff', '7037A33B-C3B4-4856-8A4F-60CE67073904']]) {
    campo.value = entrada;
    w._mhFormatearCod(campo);
    assert.equal(campo.value, salida);
  }
  w.agregarCompra({ proveedor: '', totalCompras: 5 });
  w.verDocumentosConProblema();
  w.ponerDocs([]);
  doc.getElementById('mhCod').value = '7037a33bc3b448568a4f60ce6707390';
  doc.getElementById('mhFec').value = '2024-03-05';
  await w._mhConsultaManual();
  assert.equal(pedidos.length, 0, 'a code of 31 digits is refused before any request');
  assert.ok(avisos[0].includes('Lleva 31.'));
  doc.getElementById('mhCod').value = '7037a33bc3b448568a4f60ce67073904';
  await w._mhConsultaManual();
  assert.deepEqual(pedidos[0], { codigoGen: '7037A33B-C3B4-4856-8A4F-60CE67073904', fecha: '2024-03-05', nombre: 'consulta manual' });
  assert.equal(w.docs.length, 1);
  await w._mhConsultaManual();
  assert.equal(w.docs.length, 1);
  assert.equal(avisos[avisos.length - 1], 'Ese documento ya está cargado.');
});

test('totales: cada monto se lee como lo leen los libros (una lista no es monto), sumado al centavo', async () => {
  const avisos = [];
  const { window: w, document: doc } = await cargarPagina({
    librerias: false,
    fetch: async () => respuesta({ resultados: [{ ok: true, doc: { codigoGen: 'B7037A33-C3B4-4856-8A4F-60CE67073904', proveedor: 'LISTA SA', totalCompras: ['113.00'] } }] }),
  });
  importar(w, 'shell/avisos.js')._ponerMostradorAvisos((m) => { avisos.push(String(m)); });
  w.ponerDocs([{ proveedor: '', totalCompras: ['100.00'] }, { proveedor: '', totalCompras: '0.10' }, { proveedor: '', totalCompras: 0.2 }]);
  w.verDocumentosConProblema();
  assert.match(doc.getElementById('valContent').textContent, /3 documento\(s\) sin nombre de proveedor \(total \$0\.30\)/);
  doc.getElementById('mhCod').value = 'b7037a33c3b448568a4f60ce67073904';
  doc.getElementById('mhFec').value = '2024-03-05';
  await w._mhConsultaManual();
  assert.deepEqual(avisos, ['Documento obtenido de Hacienda: LISTA SA — $0.00']);
});
