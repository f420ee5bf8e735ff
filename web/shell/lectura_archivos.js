// Reading many chosen files: a group of files read as one blob is one wait on the browser and
// one task when it ends, where a read per file hands the page hundreds of completions at once.

function _leerTexto(file) {
  if (file.text) return file.text();
  return new Promise((ok, mal) => {
    const r = new FileReader();
    r.onload = () => { ok(r.result); };
    r.onerror = () => { mal(r.error); };
    r.readAsText(file, 'utf-8');
  });
}

// The texts of several files (null entries skipped) as [{t} or {e}], read as one blob; when
// that read fails each file is read on its own, so one unreadable file fails alone.
function _leerTextosJuntos(archivos) {
  const presentes = archivos.filter(Boolean);
  function unoPorUno() {
    return Promise.all(archivos.map((f) => {
      return f ? _leerTexto(f).then((t) => ({ t: t }), (e) => ({ e: e })) : null;
    }));
  }
  if (!presentes.length || typeof Blob === 'undefined' || typeof TextDecoder === 'undefined') return unoPorUno();
  const junto = new Blob(presentes);
  if (typeof junto.arrayBuffer !== 'function') return unoPorUno();
  return junto.arrayBuffer().then((buf) => {
    const bytes = new Uint8Array(buf);
    const decodificador = new TextDecoder('utf-8');
    let pos = 0;
    return archivos.map((f) => {
      if (!f) return null;
      const t = decodificador.decode(bytes.subarray(pos, pos + f.size));
      pos += f.size;
      return { t: t };
    });
  }, unoPorUno);
}
