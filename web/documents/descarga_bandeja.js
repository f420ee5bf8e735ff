/* The inbox's "Todos los PDF" and "Todos los JSON": choose the receivers and the folder mode,
   then one ZIP of their files. */

// Receiver folders of the inbox in first-seen order, with their records.
function _gruposReceptor(lista) {
  const orden = [], grupos = {};
  lista.forEach((d) => {
    const k = _recCarpeta(d);
    if (!grupos[k]) { grupos[k] = []; orden.push(k); }
    grupos[k].push(d);
  });
  return orden.map((k) => ({ carpeta: k, docs: grupos[k] }));
}

function abrirDescargaBandeja(tipo) {
  const pdf = tipo === 'pdf';
  const caja = document.getElementById('valContent');
  if (!caja) return;
  const grupos = _gruposReceptor(bandejaCorreo.filter((d) => pdf ? d.tienePDF : d.tieneJSON));
  if (!grupos.length) { alert(pdf ? 'No hay PDFs disponibles.' : 'No hay JSONs disponibles.'); return; }
  caja.textContent = '';
  const h = document.createElement('h3');
  h.textContent = pdf ? 'Descargar todos los PDF' : 'Descargar todos los JSON';
  caja.appendChild(h);
  const marcas = grupos.map((g) => {
    const l = document.createElement('label');
    l.style.display = 'block';
    const c = document.createElement('input');
    c.type = 'checkbox';
    c.checked = true;
    l.appendChild(c);
    l.appendChild(document.createTextNode(' ' + g.carpeta + ' (' + g.docs.length + ')'));
    caja.appendChild(l);
    return c;
  });
  const modo = document.createElement('select');
  modo.id = 'descargaBandejaModo';
  [['receptor', 'Carpetas por receptor y tipo'], ['tipo', 'Carpetas por tipo']].forEach((o) => {
    const op = document.createElement('option');
    op.value = o[0];
    op.textContent = o[1];
    modo.appendChild(op);
  });
  caja.appendChild(modo);
  const ir = document.createElement('button');
  ir.type = 'button';
  ir.className = 'btn btn-primary';
  ir.textContent = 'Descargar ZIP';
  ir.addEventListener('click', async () => {
    let elegidos = [];
    grupos.forEach((g, k) => { if (marcas[k].checked) elegidos = elegidos.concat(g.docs); });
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
