// What the download tests put in their mailboxes: a small CCF and a one-page PDF with a text.
'use strict';

function dte(codigo, control) {
  return JSON.stringify({
    identificacion: { version: 3, ambiente: '01', tipoDte: '03', numeroControl: control, codigoGeneracion: codigo, fecEmi: '2025-01-06', horEmi: '10:00:00', tipoMoneda: 'USD' },
    emisor: { nit: '06141234567890', nrc: '1234567', nombre: 'PROVEEDOR DE PRUEBA' },
    receptor: { nit: '06149876543210', nrc: '7654321', nombre: 'CONTRIBUYENTE' },
    cuerpoDocumento: [{ numItem: 1, descripcion: 'Servicio', cantidad: 1, precioUni: 100, ventaGravada: 100 }],
    resumen: { totalNoSuj: 0, totalExenta: 0, totalGravada: 100, subTotal: 100, tributos: [{ codigo: '20', descripcion: 'IVA', valor: 13 }], montoTotalOperacion: 113, totalPagar: 113, ivaRete1: 0, ivaPerci1: 0 },
  });
}

// A one-page PDF whose text layer holds `texto`.
function pdf(texto) {
  const contenido = `BT /F1 12 Tf 40 700 Td (${texto}) Tj ET`;
  const obj = ['<< /Type /Catalog /Pages 2 0 R >>', '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${contenido.length} >>\nstream\n${contenido}\nendstream`, '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>'];
  let s = '%PDF-1.4\n';
  const pos = [];
  obj.forEach((o, i) => { pos.push(s.length); s += `${i + 1} 0 obj\n${o}\nendobj\n`; });
  const xref = s.length;
  s += `xref\n0 ${obj.length + 1}\n0000000000 65535 f \n` + pos.map((p) => String(p).padStart(10, '0') + ' 00000 n \n').join('');
  return Buffer.from(s + `trailer\n<< /Size ${obj.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`, 'latin1');
}

module.exports = { dte, pdf };
