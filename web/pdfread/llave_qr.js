// The key in the text of a DTE QR code: {codigoGen, fecha, ambiente}, or null.

export function _llaveDeQR(txt) {
  try {
    if (!txt) return null;
    const t = String(txt).replace(/\s+/g, '');
    let codigo = null;
    const p = t.indexOf('codGen=');
    if (p >= 0) {
      const tras = t.substr(p + 7, 36);
      if (/^[0-9A-Fa-f-]{36}$/.test(tras)) codigo = tras;
    }
    if (!codigo) {
      const m = /[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}/.exec(t);
      if (m) codigo = m[0];
    }
    if (!codigo) return null;
    const f = /fechaEmi=(\d{4}-\d{2}-\d{2})/.exec(t);
    const a = /ambiente=(\d{2})/.exec(t);
    return { codigoGen: codigo.toUpperCase(), fecha: f ? f[1] : '', ambiente: a ? a[1] : '01' };
  } catch (e) {
    return null; // a text that cannot be read holds no key: the document is looked for by other means
  }
}
