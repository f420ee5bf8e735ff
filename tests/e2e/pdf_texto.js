// A one-page letter-size PDF holding the given lines of text in Helvetica, uncompressed, for
// tests that need PDFs with their own codes and names.
'use strict';

function escapar(t) {
  return String(t).replace(/[\\()]/g, (c) => '\\' + c);
}

// lineas: texts from the top of the page down, 14 points apart, starting 60 points from the top.
function pdfDeTexto(lineas) {
  const flujo = ['BT', '/F1 9 Tf', '40 726 Td', '14 TL']
    .concat(lineas.map((l, i) => (i ? 'T* ' : '') + '(' + escapar(l) + ') Tj'), ['ET']).join('\n');
  const contenido = Buffer.from(flujo, 'latin1');
  const objetos = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>',
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>',
    null,
  ];
  const partes = [Buffer.from('%PDF-1.4\n', 'latin1')];
  const posiciones = [];
  let largo = partes[0].length;
  objetos.forEach((o, i) => {
    posiciones.push(largo);
    const b = o === null
      ? Buffer.concat([Buffer.from(`${i + 1} 0 obj\n<< /Length ${contenido.length} >>\nstream\n`, 'latin1'), contenido, Buffer.from('\nendstream\nendobj\n', 'latin1')])
      : Buffer.from(`${i + 1} 0 obj\n${o}\nendobj\n`, 'latin1');
    partes.push(b);
    largo += b.length;
  });
  let xref = `xref\n0 ${objetos.length + 1}\n0000000000 65535 f \n`;
  for (const p of posiciones) xref += String(p).padStart(10, '0') + ' 00000 n \n';
  xref += `trailer\n<< /Size ${objetos.length + 1} /Root 1 0 R >>\nstartxref\n${largo}\n%%EOF\n`;
  partes.push(Buffer.from(xref, 'latin1'));
  return Buffer.concat(partes);
}

module.exports = { pdfDeTexto };
