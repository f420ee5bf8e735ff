// Mail messages for the download tests: one multipart/mixed message with text parts and
// base64 attachments, as a supplier's invoicing system sends them.
'use strict';

function mensaje(para, asunto, id, partes, de = 'Proveedor <ventas@proveedor.com.sv>') {
  let m = `MIME-Version: 1.0\r\nFrom: ${de}\r\nTo: ${para}\r\nSubject: ${asunto}\r\nMessage-ID: ${id}\r\n` +
    'Content-Type: multipart/mixed; boundary="B"\r\n\r\n';
  for (const p of partes) m += '--B\r\n' + p + '\r\n';
  return m + '--B--\r\n';
}

const texto = (t) => `Content-Type: text/plain; charset=utf-8\r\n\r\n${t}\r\n`;

const adjunto = (nombre, tipo, datos) =>
  `Content-Type: ${tipo}; name="${nombre}"\r\nContent-Disposition: attachment; filename="${nombre}"\r\n` +
  `Content-Transfer-Encoding: base64\r\n\r\n${Buffer.from(datos).toString('base64').replace(/.{76}/g, '$&\r\n')}`;

module.exports = { mensaje, texto, adjunto };
