/* The inbox's "Todos los PDF" and "Todos los JSON": choose the receivers and the folder mode,
   then one ZIP of their files. */

// Receiver folders of the inbox in first-seen order, with their records.
function _gruposReceptor(lista) {
  var orden = [], grupos = {};
  lista.forEach(function (d) {
    var k = _recCarpeta(d);
    if (!grupos[k]) { grupos[k] = []; orden.push(k); }
    grupos[k].push(d);
  });
  return orden.map(function (k) { return { carpeta: k, docs: grupos[k] }; });
}

function abrirDescargaBandeja(tipo) {
  var pdf = tipo === 'pdf';
  var caja = document.getElementById('valContent');
  if (!caja) return;
  var grupos = _gruposReceptor(bandejaCorreo.filter(function (d) { return pdf ? d.tienePDF : d.tieneJSON; }));
  if (!grupos.length) { alert(pdf ? 'No hay PDFs disponibles.' : 'No hay JSONs disponibles.'); return; }
  caja.textContent = '';
  var h = document.createElement('h3');
  h.textContent = pdf ? 'Descargar todos los PDF' : 'Descargar todos los JSON';
  caja.appendChild(h);
  var marcas = grupos.map(function (g) {
    var l = document.createElement('label');
    l.style.display = 'block';
    var c = document.createElement('input');
    c.type = 'checkbox';
    c.checked = true;
    l.appendChild(c);
    l.appendChild(document.createTextNode(' ' + g.carpeta + ' (' + g.docs.length + ')'));
    caja.appendChild(l);
    return c;
  });
  var modo = document.createElement('select');
  modo.id = 'descargaBandejaModo';
  [['receptor', 'Carpetas por receptor y tipo'], ['tipo', 'Carpetas por tipo']].forEach(function (o) {
    var op = document.createElement('option');
    op.value = o[0];
    op.textContent = o[1];
    modo.appendChild(op);
  });
  caja.appendChild(modo);
  var ir = document.createElement('button');
  ir.type = 'button';
  ir.className = 'btn btn-primary';
  ir.textContent = 'Descargar ZIP';
  ir.addEventListener('click', async function () {
    var elegidos = [];
    grupos.forEach(function (g, k) { if (marcas[k].checked) elegidos = elegidos.concat(g.docs); });
    if (!elegidos.length) { alert('Elija al menos un receptor.'); return; }
    _cerrarValModal();
    try {
      if (pdf) await _zipDocsPDF(elegidos, 'PDFs_Bandeja.zip', modo.value);
      else await _zipDocsJSON(elegidos, 'JSONs_Bandeja.zip', modo.value);
    } catch (e) {
      alert('Error al generar ZIP: ' + (e && e.message ? e.message : e));
    }
  });
  caja.appendChild(ir);
  _abrirVal();
}
