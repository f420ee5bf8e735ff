// Error banners for uncaught script errors, and the notices (toasts) that also stand in for
// the browser's alert. Set up first, so that every later module's errors and alerts land here;
// being first, it builds its nodes by hand (it imports nothing, so nothing it needs can fail).

const _COLORES_AVISO = {
  ok: { fondo: '#e7f7ec', borde: '#1f8a4c', texto: '#14542f', signo: '✓', ms: 6000 },
  err: { fondo: '#fdecee', borde: '#c0303f', texto: '#7a1722', signo: '!', ms: 9000 },
  info: { fondo: '#eaf1fb', borde: '#1a3a6b', texto: '#16335f', signo: 'i', ms: 6000 },
  // Done, but not all of it: the amber of the page's warning boxes.
  aviso: { fondo: '#fff8e1', borde: '#c98a00', texto: '#6d4c00', signo: '!', ms: 9000 },
};
const _PALABRAS_OK = ['✓', 'correctamente', 'guardad', 'conectad', 'actualizad', 'reconectad', 'cambiada'];
const _PALABRAS_ERR = ['error', 'incorrect', 'no se', 'falta', 'inválid', 'invalid', '✗', 'venci', 'muy corta', 'no coinciden'];

// The kind of a notice given without one: "ok" words win over "err" words.
export function _tipoAviso(msg) {
  const t = String(msg).toLowerCase();
  if (_PALABRAS_OK.some((p) => t.indexOf(p) >= 0)) return 'ok';
  if (_PALABRAS_ERR.some((p) => t.indexOf(p) >= 0)) return 'err';
  return 'info';
}

function _contenedorAvisos() {
  let c = document.getElementById('velarixToasts');
  if (c && document.body.contains(c)) return c;
  c = document.createElement('div');
  c.id = 'velarixToasts';
  c.style.cssText = 'position:fixed;top:18px;left:50%;transform:translateX(-50%);display:flex;flex-direction:column;' +
    'gap:10px;align-items:center;max-width:92vw;z-index:2147483647;pointer-events:none';
  document.body.appendChild(c);
  return c;
}

function _mostrarAviso(msg, tipo) {
  const texto = msg === undefined || msg === null ? '' : String(msg);
  const clase = tipo ? String(tipo) : _tipoAviso(texto);
  const conocida = Object.prototype.hasOwnProperty.call(_COLORES_AVISO, clase);
  const k = conocida ? _COLORES_AVISO[clase] : _COLORES_AVISO.info;
  const ms = k.ms;

  const aviso = document.createElement('div');
  aviso.className = 'velarix-toast';
  aviso.setAttribute('role', clase === 'err' || clase === 'aviso' ? 'alert' : 'status');
  aviso.dataset.tipo = conocida ? clase : 'info';
  aviso.style.cssText = 'display:flex;align-items:flex-start;gap:10px;min-width:240px;max-width:460px;' +
    'background:' + k.fondo + ';color:' + k.texto + ';border:1.5px solid ' + k.borde + ';border-left-width:5px;' +
    'padding:12px 14px;border-radius:10px;box-shadow:0 10px 30px rgba(13,34,70,.22);font-size:13.5px;line-height:1.4;' +
    "font-family:'Segoe UI',Arial,sans-serif;pointer-events:auto;opacity:0;transform:translateY(-8px);" +
    'transition:opacity .18s,transform .18s';

  const signo = document.createElement('span');
  signo.textContent = k.signo;
  signo.style.cssText = 'flex:none;width:20px;height:20px;border-radius:50%;background:' + k.borde + ';color:#fff;' +
    'font-weight:700;font-size:13px;display:flex;align-items:center;justify-content:center';
  const cuerpo = document.createElement('div');
  cuerpo.className = 'velarix-toast-msg';
  cuerpo.textContent = texto;
  cuerpo.style.cssText = 'flex:1;white-space:pre-wrap;word-break:break-word;overflow-wrap:anywhere';
  const cerrar = document.createElement('button');
  cerrar.type = 'button';
  cerrar.textContent = '×';
  cerrar.setAttribute('aria-label', 'Cerrar');
  cerrar.style.cssText = 'flex:none;border:0;background:transparent;cursor:pointer;font-size:18px;line-height:1;' +
    'color:' + k.texto + ';opacity:.7;padding:0 2px';

  aviso.appendChild(signo);
  aviso.appendChild(cuerpo);
  aviso.appendChild(cerrar);
  _contenedorAvisos().appendChild(aviso);

  let cerrado = false;
  let temporizador = null;
  function quitar() {
    if (cerrado) return;
    cerrado = true;
    clearTimeout(temporizador);
    aviso.style.opacity = '0';
    aviso.style.transform = 'translateY(-8px)';
    setTimeout(() => { if (aviso.parentNode) aviso.parentNode.removeChild(aviso); }, 200);
  }
  cerrar.addEventListener('click', quitar);
  temporizador = setTimeout(quitar, ms);
  function entrar() { aviso.style.opacity = '1'; aviso.style.transform = 'translateY(0)'; }
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(entrar); else setTimeout(entrar, 16);
}

// Notices are shown as toasts; while silenced (the archive writes every workbook of a month) they
// are dropped. A test hands in where they go instead.
let _mostrarAvisos = _mostrarAviso;
let _avisosCallados = false;

export function velarixNotify(msg, tipo) {
  if (_avisosCallados) return;
  try { _mostrarAvisos(msg, tipo); } catch (e) { console.error(e); /* a notice never fails its caller */ }
}

export function _callarAvisos(si) {
  _avisosCallados = !!si;
}

export function _ponerMostradorAvisos(mostrar) {
  _mostrarAvisos = typeof mostrar === 'function' ? mostrar : _mostrarAviso;
}

if (!window.__velarixToastReady) {
  window.__velarixToastReady = true;
  window.alert = function (msg) { velarixNotify(msg); };
}

function _bannerCache(libreria) {
  if (document.getElementById('_cacheWarn')) return;
  const b = document.createElement('div');
  b.id = '_cacheWarn';
  const base = 'position:fixed;top:10px;left:10px;right:10px;padding:12px 16px;border-radius:8px;' +
    'font-family:sans-serif;font-size:13px;z-index:99999;';
  if (libreria) {
    b.style.cssText = base + 'background:#f8d7da;color:#721c24;border:1px solid #f5c6cb';
    const fuerte = document.createElement('b');
    fuerte.textContent = 'No se pudo cargar un componente para generar Excel/ZIP.';
    b.appendChild(fuerte);
    b.appendChild(document.createTextNode(' Cierre y vuelva a abrir la aplicación. Si continúa, reinicie el programa.'));
  } else {
    b.style.cssText = base + 'background:#fff3cd;color:#856404;border:1px solid #ffc107;display:flex;align-items:center;gap:12px';
    const signo = document.createElement('span');
    signo.textContent = '⚠️';
    signo.style.fontSize = '20px';
    const texto = document.createElement('span');
    texto.style.flex = '1';
    const f = document.createElement('b');
    f.textContent = 'Versión en caché desactualizada.';
    const tecla = document.createElement('kbd');
    tecla.textContent = 'Ctrl+Shift+R';
    tecla.style.cssText = 'background:#fff;border:1px solid #ccc;border-radius:3px;padding:0 4px;font-family:monospace';
    texto.appendChild(f);
    texto.appendChild(document.createTextNode(' Presione '));
    texto.appendChild(tecla);
    texto.appendChild(document.createTextNode(' para recargar correctamente.'));
    const boton = document.createElement('button');
    boton.type = 'button';
    boton.textContent = 'Recargar ahora';
    boton.style.cssText = 'background:#856404;color:#fff;font-size:12px;border:0;border-radius:6px;padding:6px 14px;cursor:pointer';
    boton.onclick = () => { location.reload(); };
    b.appendChild(signo);
    b.appendChild(texto);
    b.appendChild(boton);
  }
  (document.body || document.documentElement).appendChild(b);
}

function _bannerError(msg, linea, col) {
  const b = document.createElement('div');
  b.className = 'velarix-error-js';
  b.style.cssText = 'position:fixed;top:10px;left:10px;right:10px;background:#f8d7da;color:#721c24;' +
    'border:1px solid #f5c6cb;padding:12px;border-radius:8px;font-family:monospace;font-size:12px;z-index:99999';
  const f = document.createElement('b');
  f.textContent = 'Error JS:';
  b.appendChild(f);
  b.appendChild(document.createTextNode(' ' + msg));
  b.appendChild(document.createElement('br'));
  b.appendChild(document.createTextNode('Línea: ' + linea + ', Col: ' + col));
  (document.body || document.documentElement).appendChild(b);
}

// The page's inline scripts (each begins with the comment naming its file), as one text:
// two copies of the page with the same scripts are the same page.
function _huellaGuiones(doc) {
  return Array.from(doc.querySelectorAll('script:not([src])'), (s) => s.text)
    .filter((t) => /^\s*\/\* [\w./-]+\.js \*\//.test(t)).join('\u0000');
}

// A name that is not defined means a stale page only when the engine serves another page
// now; otherwise it is a script error and is reported as one. Resolves to true or false.
async function _paginaDesactualizada() {
  try {
    const r = await fetch('/', { cache: 'no-store' });
    if (!r || !r.ok) return false;
    const otra = new DOMParser().parseFromString(await r.text(), 'text/html');
    return _huellaGuiones(otra) !== _huellaGuiones(document);
  } catch (e) {
    return false; // no engine to compare with: the error is reported as a script error
  }
}

function _reportarNoDefinido(t, linea, col) {
  _paginaDesactualizada().then((vieja) => {
    if (vieja) _bannerCache(false);
    else _bannerError(t, linea, col);
  }, () => { _bannerError(t, linea, col); });
}

// The page's one error report, for a script error and for a failed promise nobody waited on.
// Answers true when the error counts as handled (the browser reports nothing more).
function _reportarError(t, linea, col) {
  try {
    if (t.indexOf('not defined') >= 0 && (t.indexOf('XLSX') >= 0 || t.indexOf('JSZip') >= 0)) {
      _bannerCache(true);
      return true;
    }
    if (t.indexOf('not defined') >= 0) {
      _reportarNoDefinido(t, linea, col);
      return false;
    }
    _bannerError(t, linea, col);
  } catch (e) { console.error(e); /* the report itself must not fail */ }
  return false;
}

window.onerror = function (msg, fuente, linea, col) {
  return _reportarError(String(msg === undefined || msg === null ? '' : msg), linea, col);
};

// The line and column of the first frame of an error's stack, '?' where it gives none.
function _lugarEnLaPila(error) {
  const pila = error && typeof error.stack === 'string' ? error.stack.split('\n') : [];
  for (const l of pila) {
    const m = /:(\d+):(\d+)\)?\s*$/.exec(l);
    if (m && l !== String(error)) return [Number(m[1]), Number(m[2])];
  }
  return ['?', '?'];
}

// An error a caller isolates, so that the steps after it still run, still reaches the report.
export function _reportarFallo(e) {
  console.error(e);
  _reportarError(String(e), ..._lugarEnLaPila(e));
}

// An async step's error reaches the same report.
window.addEventListener('unhandledrejection', (ev) => {
  const motivo = ev.reason;
  const t = motivo === undefined || motivo === null ? 'Promesa rechazada' : String(motivo);
  if (_reportarError(t, ..._lugarEnLaPila(motivo))) ev.preventDefault();
});
