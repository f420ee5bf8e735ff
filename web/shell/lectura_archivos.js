// Reading many chosen files: the texts of a group of files are asked for together, one read of
// each file's own data. A Blob made of the group would be one read, but making a Blob is a
// synchronous call into the browser, which on a busy machine held the page for seconds.

function _leerTexto(file) {
  if (file.text) return file.text();
  return new Promise((ok, mal) => {
    const r = new FileReader();
    r.onload = () => { ok(r.result); };
    r.onerror = () => { mal(r.error); };
    r.readAsText(file, 'utf-8');
  });
}

// The texts of several files (null entries skipped) as [{t} or {e}]; one unreadable file fails
// alone.
export function _leerTextosJuntos(archivos) {
  return Promise.all(archivos.map((f) => {
    return f ? _leerTexto(f).then((t) => ({ t: t }), (e) => ({ e: e })) : null;
  }));
}
