// Building page elements for the purchases panels. Every text goes in as a text node, so a
// name or code taken from a document can never become markup.

// _nodo('td', {className: 'num', title: t, style: 'color:red', onclick: fn, text: 'texto'}, [hijos])
function _nodo(tag, props, hijos) {
  const el = document.createElement(tag);
  if (props) {
    for (const k in props) {
      const v = props[k];
      if (v === undefined || v === null) continue;
      if (k === 'text') el.textContent = v;
      else if (k === 'className') el.className = v;
      else if (k === 'style') el.setAttribute('style', v);
      else if (k.charCodeAt(0) === 111 && k.charCodeAt(1) === 110 && typeof v === 'function') el.addEventListener(k.substring(2), v);
      else if (k.indexOf('-') >= 0) el.setAttribute(k, v);
      else el[k] = v;
    }
  }
  if (hijos) {
    for (let i = 0; i < hijos.length; i++) {
      const h = hijos[i];
      if (h === null || h === undefined || h === false) continue;
      el.appendChild(typeof h === 'object' ? h : document.createTextNode(String(h)));
    }
  }
  return el;
}

// A table cell with a text (and an optional class).
function _celda(texto, clase) {
  const td = document.createElement('td');
  if (clase) td.className = clase;
  td.textContent = texto;
  return td;
}

function _vaciar(el) {
  if (!el) return el;
  el.textContent = '';
  return el;
}

function _porId(id) {
  return document.getElementById(id);
}
