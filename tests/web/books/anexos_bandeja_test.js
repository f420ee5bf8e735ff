// Annex documents taken from the mail inbox: an excluded-subject invoice is read through its
// own JSON, as the panel's loader reads it, not taken with the figures of the engine's record.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarLiquidacion, ponerListas, ponerBandeja, leer, periodo, capturar } = require('./liquidacion_pagina');

const COD = '1A2B3C4D-0000-4000-8000-00000000AAAA';
const NIT_PROPIO = '06141507901019';

// The invoice the taxpayer issued to a seller outside the VAT system: 280.00 bought, 28.00 of
// income tax withheld, 252.00 paid.
const DTE14 = {
  identificacion: { version: 1, ambiente: '01', tipoDte: '14', numeroControl: 'DTE-14-M001P001-000000000000007', codigoGeneracion: COD, fecEmi: '2025-03-18' },
  emisor: { nit: NIT_PROPIO, nrc: '2345678', nombre: 'FARMACIA LA FE' },
  sujetoExcluido: { tipoDocumento: '13', numDocumento: '04567890-1', nombre: 'ROSA MARIBEL CRUZ' },
  cuerpoDocumento: [{ numItem: 1, descripcion: 'Servicio de limpieza', compra: 280 }],
  resumen: { totalCompra: 280, reteRenta: 28, totalPagar: 252 },
  selloRecibido: '2025SELLO14SELLO14SELLO14SELLO14XYZ',
};

// The engine's record of that file, as the download hands it to the inbox: its generic reader
// takes the issuer (the taxpayer) as supplier and the amount paid as the total.
const MOTOR = {
  numDTE: COD, codigoGen: COD, numControl: DTE14.identificacion.numeroControl, selloRecep: DTE14.selloRecibido,
  tipoDte: '14', claseDoc: '4', fecha: '2025-03-18', receptor: 'ROSA MARIBEL CRUZ', nitReceptor: '045678901',
  proveedor: 'FARMACIA LA FE', nitProv: NIT_PROPIO, nrcProv: '2345678', duiProv: '',
  comprasIntGravadas: 0, comprasIntExentas: 252, totalCompras: 252, retencion: 28,
  tieneJSON: true, tienePDF: false, jsonFile: 'dte14.json', esSujetoExcluido: true,
  emailMsgId: '<se@correo>', emailAsunto: 'Factura sujeto excluido', _idxServidor: 0,
};

function motor(pedidos) {
  return async (url) => {
    pedidos.push(url);
    if (url === '/api/docs') return { ok: true, status: 200, json: async () => ({ docs: [MOTOR] }) };
    if (url === '/api/json/0') return { ok: true, status: 200, text: async () => JSON.stringify(DTE14) };
    return { ok: false, status: 404, text: async () => '', json: async () => ({}) };
  };
}

// What the month declares of the record: annex line, book row total and box 66.
function declarado(window) {
  const linea = capturar(window, 'dlA5CSV')[0].content;
  const libro = window.getLibroRows({ mes: '03', anio: '2025', incluirAnt: false });
  const se = window._liqCompras(leer(window, 'docs'), ['2025-03'], false).SE;
  return { linea, libro: libro.map((f) => [f[8], f[18], f[19]]), se };
}

test('un sujeto excluido importado del correo es el mismo registro que da "Cargar JSON"', async () => {
  const pedidos = [];
  const pagina = await cargarLiquidacion({ fetch: motor(pedidos) });
  const { window, document } = pagina;
  try {
    periodo(document, [['a5Mes', 'a5Anio'], ['lMes', 'lAnio']], '03', '2025');
    ponerListas(window, []);
    ponerBandeja(window, [{ ...MOTOR }]);
    await window.importarSujetosDesdeCorreo();
    await window._impAnexoConfirmar();
    const delCorreo = leer(window, 'docs');
    assert.equal(delCorreo.length, 1);
    const r = delCorreo[0];
    assert.deepEqual([r.proveedor, r.duiProv, r.nitProv, r.totalCompras, r.retencion, r.fromCorreo],
      ['ROSA MARIBEL CRUZ', '045678901', '', 280, 28, true]);
    assert.ok(pedidos.includes('/api/json/0'), pedidos.join(' '));
    const correo = declarado(window);
    // Kind and number of the subject's document, its name, the amount bought (the date's form is the layout's own).
    const campos = correo.linea.split(';');
    assert.deepEqual([campos[0], campos[1], campos[2], campos[6]], ['2', '045678901', 'ROSA MARIBEL CRUZ', '280.00']);
    assert.deepEqual(correo.libro, [['ROSA MARIBEL CRUZ', '280.00', '045678901']]);
    assert.equal(correo.se, 280);
    assert.match(document.getElementById('a5UploadMsg').textContent, /^1 sujetos excluidos \(tipo 14\) importada\(s\) desde el correo$/);

    // The same file through "Subir JSONs tipo 14" declares the same.
    ponerListas(window, []);
    await window.cargarSujetosJSON({ files: [new window.File([JSON.stringify(DTE14)], 'dte14.json')], value: 'x' });
    assert.deepEqual(declarado(window), correo);

    // Imported again, it is already loaded; one whose JSON the engine no longer holds is left
    // out and named, never taken with the engine's figures.
    ponerListas(window, [r]);
    const otro = { ...MOTOR, numDTE: 'OTRO-14', codigoGen: 'OTRO14', _idxServidor: 5 };
    ponerBandeja(window, [{ ...MOTOR }, otro]);
    await window.importarSujetosDesdeCorreo();
    await window._impAnexoConfirmar();
    assert.equal(leer(window, 'docs').length, 1);
    assert.equal(document.getElementById('a5UploadMsg').textContent,
      '0 sujetos excluidos (tipo 14) importada(s) desde el correo · 1 ya estaban cargadas · 1 sin su JSON (no se importaron: vuelva a descargar el correo)');
  } finally {
    window.close();
  }
});
