// One month of a taxpayer for the end-to-end walks: the three annex documents loaded through
// their panels as JSON files, and the purchases and sales the registers hold.
'use strict';

const RET = '0A0A0A0A-1111-2222-3333-444444444444';
const ANT = '0B0B0B0B-1111-2222-3333-444444444444';
const SE = '0C0C0C0C-1111-2222-3333-444444444444';

const receptor = { nit: '06140101901011', nrc: '12345', nombre: 'EMPRESA DEL MES, S.A. DE C.V.' };

const ARCHIVOS = {
  'retencion.json': {
    identificacion: { version: 1, ambiente: '01', tipoDte: '07', numeroControl: 'DTE-07-M001P001-000000000000001', codigoGeneracion: RET, fecEmi: '2025-03-10' },
    emisor: { nit: '06141111111111', nrc: '1', nombre: 'AGENTE RETENEDOR, S.A.' },
    receptor,
    cuerpoDocumento: [{ numItem: 1, tipoDte: '03', montoSujetoGrav: 1000, ivaRetenido: 10 }],
    resumen: { totalSujetoRetencion: 1000, totalIVAretenido: 10 },
    selloRecibido: '2025RET0000000000000000000000000001',
  },
  'anticipo.json': {
    identificacion: { version: 1, ambiente: '01', tipoDte: '09', numeroControl: 'DTE-09-M001P001-000000000000001', codigoGeneracion: ANT, fecEmi: '2025-03-15' },
    emisor: { nit: '06142222222222', nrc: '2', nombre: 'BANCO EMISOR, S.A.' },
    receptor,
    cuerpoDocumento: { periodoLiquidacionFechaInicio: '2025-03-01', ivaPercibido: 20, montoSujetoPercepcion: 1000 },
    resumen: {},
    selloRecibido: '2025ANT0000000000000000000000000001',
  },
  'sujeto.json': {
    identificacion: { version: 1, ambiente: '01', tipoDte: '14', numeroControl: 'DTE-14-M001P001-000000000000001', codigoGeneracion: SE, fecEmi: '2025-03-20' },
    emisor: receptor,
    sujetoExcluido: { nombre: 'José Pérez; jardinero', numDocumento: '01234567-8' },
    resumen: { totalCompra: 300, reteRenta: 30 },
    selloRecibido: '2025SE00000000000000000000000000001',
  },
};

// The month's purchases and sales, as their registers hold them. A February purchase enters
// the March credit through "Incluir meses anteriores"; its perception was declared in February.
const COMPRAS = [{ numDTE: 'C1', codigoGen: 'C1', tipoDte: '03', claseDoc: '4', fecha: '2025-03-05', proveedor: 'PROVEEDOR UNO, S.A.',
  nitProv: '06143333333333', nrcProv: '3', comprasIntGravadas: 1000, creditoFiscal: 130, totalCompras: 1140, percepcion: 10 },
{ numDTE: 'C0', codigoGen: 'C0', tipoDte: '03', claseDoc: '4', fecha: '2025-02-20', proveedor: 'PROVEEDOR CERO',
  nitProv: '06144444444444', nrcProv: '4', comprasIntGravadas: 100, creditoFiscal: 13, totalCompras: 117, percepcion: 4 }];
const VENTAS = [
  { codigoGen: 'V1', tipoDte: '01', fecha: '2025-03-07', totalGravadas: 2000, debitoFiscal: 260, totalVenta: 2260 },
  { codigoGen: 'V2', tipoDte: '03', fecha: '2025-03-08', totalGravadas: 1000, debitoFiscal: 130, totalVenta: 1130 },
];

module.exports = { receptor, SE, ARCHIVOS, COMPRAS, VENTAS };
