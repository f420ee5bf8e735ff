// Building page elements for the purchases panels. Every text goes in as a text node, so a
// name or code taken from a document can never become markup.

// _nodo('td', {className: 'num', title: t, style: 'color:red', onclick: fn}, ['texto', otroNodo])
function _nodo(tag, props, hijos) {
  var el = document.createElement(tag);
  if (props) {
    Object.keys(props).forEach(function (k) {
      var v = props[k];
      if (v === undefined || v === null) return;
      if (k === 'style') el.setAttribute('style', v);
      else if (k === 'className') el.className = v;
      else if (k.indexOf('on') === 0 && typeof v === 'function') el.addEventListener(k.substring(2), v);
      else if (k === 'text') el.textContent = v;
      else if (k in el && k !== 'list' && k !== 'form') el[k] = v;
      else el.setAttribute(k, v);
    });
  }
  (hijos || []).forEach(function (h) {
    if (h === null || h === undefined || h === false) return;
    el.appendChild(typeof h === 'object' ? h : document.createTextNode(String(h)));
  });
  return el;
}

function _vaciar(el) {
  if (!el) return el;
  while (el.firstChild) el.removeChild(el.firstChild);
  return el;
}

function _porId(id) {
  return document.getElementById(id);
}
