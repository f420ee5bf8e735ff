// Building page elements. Every text goes in as a text node, so a name or code taken from a
// document, a mail or an engine answer can never become markup.

// _nodo('td', { className: 'num', title: t, style: 'color:red', onclick: fn, 'data-i': 3, text: 'texto' }, [hijos])
// Keys are element properties (className, colSpan, onclick, defaultSelected...), except `text`,
// the element's text, `style`, its style text, and names with a dash, set as attributes.
// Unset values (undefined, null) are skipped; children are nodes or texts, and null,
// undefined and false among them are skipped.
export function _nodo(tag, props, hijos) {
  const el = document.createElement(tag);
  if (props) {
    for (const k of Object.keys(props)) {
      const v = props[k];
      if (v === undefined || v === null) continue;
      if (k === 'text') el.textContent = v;
      else if (k === 'style') el.setAttribute('style', v);
      else if (k.indexOf('-') >= 0) el.setAttribute(k, v);
      else el[k] = v;
    }
  }
  for (const h of hijos || []) {
    if (h === null || h === undefined || h === false) continue;
    el.appendChild(typeof h === 'object' ? h : document.createTextNode(String(h)));
  }
  return el;
}

// A Tabler icon.
export function _icono(nombre) {
  return _nodo('i', { className: 'ti ti-' + nombre });
}

// A badge with its text, its colour class and an optional tooltip.
export function _insignia(texto, clase, titulo) {
  const el = _nodo('span');
  el.className = 'badge ' + (clase || '');
  if (titulo) el.title = titulo;
  el.textContent = texto;
  return el;
}

// A table cell with a text (and an optional class).
export function _celda(texto, clase) {
  return _nodo('td', { className: clase || null, text: texto });
}

export function _vaciar(el) {
  if (!el) return el;
  el.textContent = '';
  return el;
}

export function _porId(id) {
  return document.getElementById(id);
}

// Binds each [id, event, handler] row of a markup's table of handlers.
export function _enlazarManejadores(filas) {
  for (const [id, evento, manejador] of filas) _porId(id).addEventListener(evento, manejador);
}
