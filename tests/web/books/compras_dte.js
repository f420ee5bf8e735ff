// Small DTE JSON documents in the shape the tax authority publishes, built for the purchases
// tests (identification, issuer, receiver, body and summary; amounts as given).
'use strict';

function dte(o) {
  const tipo = o.tipo || '03';
  return {
    identificacion: {
      version: 3, ambiente: '01', tipoDte: tipo, numeroControl: o.control || `DTE-${tipo}-M001P001-${String(o.n || 1).padStart(15, '0')}`,
      codigoGeneracion: o.codigo, tipoModelo: 1, tipoOperacion: 1, fecEmi: o.fecha || '2025-03-10', horEmi: '10:00:00', tipoMoneda: 'USD',
    },
    emisor: { nit: o.nit || '06140101011011', nrc: o.nrc || '1234', nombre: o.emisor === undefined ? 'PROVEEDOR DE PRUEBA S.A. DE C.V.' : o.emisor },
    receptor: { nit: '06149999999999', nrc: '9999', nombre: o.receptor || 'CONTRIBUYENTE RECEPTOR S.A.' },
    cuerpoDocumento: [{ numItem: 1, descripcion: 'Servicio', cantidad: 1, precioUni: o.gravada || 0, ventaGravada: o.gravada || 0 }],
    resumen: {
      totalNoSuj: o.noSuj || 0, totalExenta: o.exenta || 0, totalGravada: o.gravada || 0,
      tributos: o.iva ? [{ codigo: '20', descripcion: 'Impuesto al Valor Agregado 13%', valor: o.iva }] : [],
      ivaPerci1: o.percepcion || 0, ivaRete1: 0,
      totalPagar: o.total !== undefined ? o.total : (o.gravada || 0) + (o.exenta || 0) + (o.noSuj || 0) + (o.iva || 0) + (o.percepcion || 0),
    },
    ...(o.sello === null ? {} : { selloRecibido: o.sello || '2025A1B2C3D4E5F6A7B8C9D0E1F2A3B4C5D6' }),
  };
}

// An invalidation event for a generation code, without body or summary.
function evento(codigo) {
  return {
    identificacion: { version: 2, ambiente: '01', codigoGeneracion: 'ABCDEF01-0000-0000-0000-000000000001', fecAnula: '2025-03-20' },
    emisor: { nit: '06140101011011', nombre: 'PROVEEDOR DE PRUEBA S.A. DE C.V.' },
    documento: { tipoDte: '03', codigoGeneracion: codigo, selloRecibido: '2025XYZXYZXYZ' },
    motivo: { tipoAnulacion: 2, motivoAnulacion: 'Error en el documento' },
  };
}

module.exports = { dte, evento };
