// Branches of a taxpayer: establishment codes, the branch a document belongs to, and the
// branch rows of the profile editor.

function _sucNormCodigo(v) {
  if (v === undefined || v === null) return '';
  return String(v).toUpperCase().replace(/[^0-9A-Z]/g, '').substring(0, 12);
}

// The establishment code in the middle block of a control number, or the empty text.
function _sucCodigoDe(numControl) {
  var m = /^\s*DTE-\d{2}-([A-Za-z0-9]{4,10})-/.exec(numControl === undefined || numControl === null ? '' : String(numControl));
  return m ? _sucNormCodigo(m[1]) : '';
}

function sucursalesActivas() {
  try {
    var c = _hayFuncion('getClienteActivo') ? getClienteActivo() : null;
    var lista = c && Array.isArray(c.sucursales) ? c.sucursales : [];
    if (!c) {
      var p = _perfilActivo();
      lista = p && Array.isArray(p.sucursales) ? p.sucursales : [];
    }
    return lista.filter(function (s) { return s && String(s.nombre || '').trim() !== ''; });
  } catch (e) {
    return [];
  }
}

function sucursalDe(d, esVenta) {
  if (!d) return '';
  if (d.sucursal) return String(d.sucursal);
  if (!esVenta) return '';
  var codigo = _sucCodigoDe(d.numControl);
  if (!codigo) return '';
  var s = sucursalesActivas().find(function (x) { return x.codigo && _sucNormCodigo(x.codigo) === codigo; });
  return s ? String(s.nombre) : '';
}

function _sucRender(lista) {
  var cont = document.getElementById('sucLista');
  if (!cont) return;
  while (cont.firstChild) cont.removeChild(cont.firstChild);
  (Array.isArray(lista) ? lista : []).forEach(function (s) { _sucAgregarFila(s); });
}

function _sucAgregarFila(s) {
  var cont = document.getElementById('sucLista');
  if (!cont) return;
  s = s || {};
  var fila = document.createElement('div');
  fila.className = 'sucFila';
  var campo = function (clase, marca, valor) {
    var i = document.createElement('input');
    i.type = 'text';
    i.className = clase;
    i.placeholder = marca;
    i.value = valor === undefined || valor === null ? '' : String(valor);
    fila.appendChild(i);
  };
  campo('sucNombre', 'Nombre de la sucursal', s.nombre);
  campo('sucCodigo', 'Código (S158P005)', s.codigo);
  campo('sucDireccion', 'Dirección', s.direccion);
  var quitar = document.createElement('button');
  quitar.type = 'button';
  quitar.className = 'btn btn-danger';
  quitar.title = 'Quitar esta sucursal';
  quitar.setAttribute('aria-label', 'Quitar esta sucursal');
  var icono = document.createElement('i');
  icono.className = 'ti ti-trash';
  quitar.appendChild(icono);
  quitar.onclick = function () { fila.remove(); };
  fila.appendChild(quitar);
  cont.appendChild(fila);
}

function _sucLeer() {
  var out = [];
  document.querySelectorAll('#sucLista .sucFila').forEach(function (fila) {
    var v = function (clase) { var i = fila.querySelector('.' + clase); return i ? String(i.value) : ''; };
    var nombre = v('sucNombre').trim();
    if (!nombre) return;
    out.push({ nombre: nombre, codigo: _sucNormCodigo(v('sucCodigo')), direccion: v('sucDireccion').trim() });
  });
  return out;
}
