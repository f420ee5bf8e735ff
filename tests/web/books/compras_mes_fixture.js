// A month of purchase-side records (March 2025) with one of each kind the book and the annex
// treat apart, and the lines and rows they must give.
'use strict';

function mes() {
  return [
    { fecha: '2025-03-05', claseDoc: '4', tipoDte: '03', codigoGen: '11111111-2222-3333-4444-555555555555', numDTE: '11111111-2222-3333-4444-555555555555',
      numControl: 'DTE-03-M001P001-000000000000011', selloRecep: '2025ABCDEF', nitProv: '0614-010101-101-1', nrcProv: '123-4',
      proveedor: 'DISTRIBUIDORA, S.A.', comprasIntGravadas: 1000, comprasIntExentas: 0, creditoFiscal: 130, percepcion: 10, totalCompras: 1140 },
    { fecha: '2025-03-06', claseDoc: '4', tipoDte: '05', codigoGen: '22222222-2222-3333-4444-555555555555', numDTE: '22222222-2222-3333-4444-555555555555',
      nrcProv: '555', proveedor: 'NOTAS "EL SOL"', comprasIntGravadas: 100, comprasIntNoSuj: 5, creditoFiscal: 13, totalCompras: 118 },
    { fecha: '2025-03-07', claseDoc: '4', tipoDte: '06', codigoGen: '', numControl: 'DTE-06-M001P001-000000000000001', numDTE: 'DTE-06-M001P001-000000000000001',
      nitProv: '0614-999999-999-9', proveedor: 'LINEA\r\nDOS', comprasIntGravadas: 19.5, creditoFiscal: 2.54, totalCompras: 22.04, tipoOp: '4' },
    { fecha: '2025-03-08', claseDoc: '2', tipoDte: '12', numDTE: 'DM-2025-0001', proveedor: 'ADUANA', creditoFiscal: 26, totalCompras: 226 },
    { fecha: '2025-03-09', claseDoc: '4', tipoDte: '14', esSujetoExcluido: true, codigoGen: 'EEEEEEEE-2222-3333-4444-555555555555',
      proveedor: 'JUAN PEREZ', duiProv: '01234567-8', totalCompras: 50, comprasIntExentas: 50 },
    { fecha: '2025-03-10', claseDoc: '4', tipoDte: '03', codigoGen: 'FFFFFFFF-2222-3333-4444-555555555555', proveedor: 'ANULADO SA',
      comprasIntGravadas: 50, creditoFiscal: 6.5, totalCompras: 56.5, estadoMH: 'ANULADO' },
    { fecha: '2025-03-11', claseDoc: '4', tipoDte: '03', codigoGen: '99999999-2222-3333-4444-555555555555', proveedor: '  ',
      comprasIntGravadas: 10, creditoFiscal: 1.3, totalCompras: 11.3 },
    { fecha: '2025-03-14', claseDoc: '4', tipoDte: '03', codigoGen: '11111111-2222-3333-4444-555555555555', proveedor: 'COPIA',
      comprasIntGravadas: 1, creditoFiscal: 0.13, totalCompras: 1.13 },
    { fecha: '2025-03-04', claseDoc: '4', tipoDte: '03', codigoGen: '33333333-2222-3333-4444-555555555555', duiProv: '01234567-8',
      nitProv: '0614-123456-101-1', nrcProv: '88', proveedor: 'MARIA; LOPEZ', comprasIntGravadas: 50, creditoFiscal: 6.5, totalCompras: 56.5 },
    { fecha: '2025-03-12', claseDoc: '4', tipoDte: '11', codigoGen: '44444444-2222-3333-4444-555555555555', nrcProv: '777',
      proveedor: 'ZONA FRANCA SA', comprasIntGravadas: 500, comprasIntExentas: 20, comprasIntNoSuj: 5, totalCompras: 525 },
    { fecha: '2025-03-13', claseDoc: '4', tipoDte: '09', esAnticipo: true, anticipoAcc: 20, proveedor: '',
      codigoGen: '55555555-2222-3333-4444-555555555555', totalCompras: 1000 },
    { fecha: '2025-02-28', claseDoc: '4', tipoDte: '03', codigoGen: '66666666-2222-3333-4444-555555555555', proveedor: 'FEBRERO SA',
      comprasIntGravadas: 10, creditoFiscal: 1.3, totalCompras: 11.3 },
  ];
}

// Anexo 3 of March 2025 as downloaded from the book panel (a ";" or '"' of a name becomes a
// blank). Column O is the total of G to M, the purchases before their tax credit.
const ANEXO3_LIBRO = [
  '05/03/2025;4;03;11111111222233334444555555555555;1234;DISTRIBUIDORA, S.A.;0.00;0.00;0.00;1000.00;0.00;0.00;0.00;130.00;1000.00;;1;2;2;2;3',
  '06/03/2025;4;05;22222222222233334444555555555555;555;NOTAS  EL SOL ;5.00;0.00;0.00;100.00;0.00;0.00;0.00;13.00;105.00;;1;2;2;2;3',
  '07/03/2025;4;06;DTE06M001P001000000000000001;06149999999999;LINEA  DOS;0.00;0.00;0.00;19.50;0.00;0.00;0.00;2.54;19.50;;4;2;2;2;3',
  '08/03/2025;2;12;DM20250001;;ADUANA;0.00;0.00;0.00;0.00;0.00;200.00;0.00;26.00;200.00;;1;2;2;2;3',
  '04/03/2025;4;03;33333333222233334444555555555555;;MARIA  LOPEZ;0.00;0.00;0.00;50.00;0.00;0.00;0.00;6.50;50.00;01234567-8;1;2;2;2;3',
  '12/03/2025;4;11;44444444222233334444555555555555;777;ZONA FRANCA SA;525.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;525.00;;1;2;2;2;3',
].join('\n');

module.exports = { mes, ANEXO3_LIBRO };
