// A small month of sales (March 2025) for the books' tests: consumer invoices, exports inside and
// outside Central America and of services, a manual range, a manual return, CCF, credit and debit
// notes, an annulled CCF with its invalidation event, and a sale of another month.
'use strict';

const cod = (c) => `${c.repeat(8)}-${c.repeat(4)}-${c.repeat(4)}-${c.repeat(4)}-${c.repeat(12)}`;
const CLIENTE = { nit: '0614-123456-789-0', nrc: '123-4', nombre: 'Cliente; S.A.\nDe C.V.' };
const EMISOR = { nit: '0614-010101-101-1', nrc: '100-1', nombre: 'MI EMPRESA, S.A. DE C.V.' };

function dte(tipo, letra, fecha, ctrl, resumen, extra = {}) {
  const o = {
    identificacion: { version: 1, tipoDte: tipo, numeroControl: `DTE-${tipo}-M001P001-${String(ctrl).padStart(15, '0')}`, codigoGeneracion: cod(letra), fecEmi: fecha },
    emisor: Object.assign({}, EMISOR, extra.emisor || {}),
    receptor: extra.receptor || { nombre: 'Consumidor Final', numDocumento: null },
    cuerpoDocumento: extra.cuerpo || [{ numItem: 1, tipoItem: 1 }],
    resumen,
  };
  if (extra.sello) o.selloRecibido = extra.sello;
  return o;
}

function mesDeVentas() {
  const archivos = [
    ['fc_b.json', dte('01', '2', '2025-03-05', 2, { totalGravada: 113, totalIva: 13, totalPagar: 113 })],
    ['fc_a.json', dte('01', '1', '2025-03-05', 1, { totalGravada: 56.5, totalNoSuj: 10, totalPagar: 66.5 })],
    ['fex_gt.json', dte('11', '3', '2025-03-07', 1, { totalGravada: 500 }, { receptor: { nombre: 'Cliente GT', codPais: 'GT' } })],
    ['fex_us.json', dte('11', '4', '2025-03-07', 2, { totalPagar: 300 }, { receptor: { nombre: 'Client US', codPais: 'US' } })],
    ['fex_serv.json', dte('11', '5', '2025-03-07', 3, { totalPagar: 200 }, { emisor: { tipoItemExpor: 2 }, receptor: { nombre: 'Client US', codPais: 'US' } })],
    ['ccf.json', dte('03', '6', '2025-03-12', 1, { totalGravada: 1000, tributos: [{ codigo: '20', valor: 130 }], totalPagar: 1130 }, { receptor: CLIENTE, sello: '2025ABC DEF' })],
    ['nc.json', dte('05', '7', '2025-03-15', 1, { totalGravada: 50, totalIva: 6.5, totalPagar: 56.5 }, { receptor: CLIENTE })],
    ['nd.json', dte('06', '8', '2025-03-20', 1, { totalGravada: 20 }, { receptor: CLIENTE })],
    ['ccf_anulado.json', dte('03', '9', '2025-03-21', 2, { totalGravada: 400, totalPagar: 452 }, { receptor: CLIENTE })],
    ['anulacion_ccf.json', { identificacion: { version: 2, codigoGeneracion: cod('E') }, emisor: EMISOR, documento: { tipoDte: '03', codigoGeneracion: cod('9') }, motivo: { tipoAnulacion: 2 } }],
    ['fc_abril.json', dte('01', 'A', '2025-04-02', 3, { totalPagar: 50 })],
  ];
  const manuales = [
    { fecha: '2025-03-10', tipoDte: '01', claseDoc: '4', codigoGen: 'INI-0001', numControl: 'DTE-01-M001P001-000000000000100', selloRecep: '',
      nitRec: '', nrcRec: '', nombreRec: '', totalGravadas: 450 - 51.77, totalExentas: 0, totalNoSuj: 25, totalExport: 0, debitoFiscal: 51.77,
      totalVenta: 475, noSujProporc: true, expDestino: '', expPais: '', expServicio: false, tipoOp: '', clasif: '', sector: '', tipoCG: '',
      origen: 'manual', esManual: true, esRango: true, codigoGenFin: 'FIN-0009', numControlFin: '', gravadasConIVA: 450 },
    // A return typed by hand on the range's day, without a control number of its own.
    { fecha: '2025-03-10', tipoDte: '01', claseDoc: '4', codigoGen: '', numControl: '', nombreRec: 'Devolución', totalGravadas: -100,
      totalExentas: 0, totalNoSuj: 0, totalExport: 0, debitoFiscal: -13, totalVenta: -113, origen: 'manual', esManual: true },
  ];
  return { archivos, manuales };
}

function retencionMarzo() {
  return { tipoDte: '07', fecha: '2025-03-12', codigoGen: 'RET-0001', numControl: 'DTE-07-X', selloRecep: 'SR1', nitProv: '0614-123456-789-0',
    nrcProv: '123-4', proveedor: 'Cliente, S.A. de C.V.', totalIVAretenido: 10, retencion: 10 };
}

const K = (c) => c.repeat(32);

// The two annex files of the month. No sale carries its own income-tax codes and no profile is
// active: Q and R are the register's defaults, 01 and 03. The portal takes no negative amount,
// so the consumer annex of this month is the one per day, where the return is netted into its
// day's line (per document, no file is written: the return would be a negative line).
const ANEXO_CSF_MARZO = [
  `05/03/2025;4;01;N/A;N/A;N/A;N/A;${K('1')};${K('2')};;0.00;0.00;10.00;169.50;0.00;0.00;0.00;0.00;0.00;179.50;01;03;2`,
  `07/03/2025;4;11;N/A;N/A;N/A;N/A;${K('3')};${K('5')};;0.00;0.00;0.00;0.00;500.00;300.00;200.00;0.00;0.00;1000.00;01;03;2`,
  '10/03/2025;4;01;N/A;N/A;N/A;N/A;INI0001;FIN0009;;0.00;25.00;0.00;337.00;0.00;0.00;0.00;0.00;0.00;362.00;01;03;2',
].join('\n');
// Per document, the same month without the return.
const ANEXO_CSF_MARZO_DOC = [
  `05/03/2025;4;01;N/A;N/A;N/A;N/A;${K('1')};${K('1')};;0.00;0.00;10.00;56.50;0.00;0.00;0.00;0.00;0.00;66.50;01;03;2`,
  `05/03/2025;4;01;N/A;N/A;N/A;N/A;${K('2')};${K('2')};;0.00;0.00;0.00;113.00;0.00;0.00;0.00;0.00;0.00;113.00;01;03;2`,
  `07/03/2025;4;11;N/A;N/A;N/A;N/A;${K('3')};${K('3')};;0.00;0.00;0.00;0.00;500.00;0.00;0.00;0.00;0.00;500.00;01;03;2`,
  `07/03/2025;4;11;N/A;N/A;N/A;N/A;${K('4')};${K('4')};;0.00;0.00;0.00;0.00;0.00;300.00;0.00;0.00;0.00;300.00;01;03;2`,
  `07/03/2025;4;11;N/A;N/A;N/A;N/A;${K('5')};${K('5')};;0.00;0.00;0.00;0.00;0.00;0.00;200.00;0.00;0.00;200.00;01;03;2`,
  '10/03/2025;4;01;N/A;N/A;N/A;N/A;INI0001;FIN0009;;0.00;25.00;0.00;450.00;0.00;0.00;0.00;0.00;0.00;475.00;01;03;2',
].join('\n');
const ANEXO_CCF_MARZO = [
  `12/03/2025;4;03;DTE03M001P001000000000000001;2025ABCDEF;${K('6')};;06141234567890;Cliente  S.A. De C.V.;0.00;0.00;1000.00;130.00;0.00;0.00;1130.00;;01;03;1`,
  `15/03/2025;4;05;DTE05M001P001000000000000001;;${K('7')};;06141234567890;Cliente  S.A. De C.V.;0.00;0.00;50.00;6.50;0.00;0.00;56.50;;01;03;1`,
  `20/03/2025;4;06;DTE06M001P001000000000000001;;${K('8')};;06141234567890;Cliente  S.A. De C.V.;0.00;0.00;20.00;2.60;0.00;0.00;22.60;;01;03;1`,
].join('\n');

module.exports = { mesDeVentas, retencionMarzo, cod, ANEXO_CSF_MARZO, ANEXO_CSF_MARZO_DOC, ANEXO_CCF_MARZO };
