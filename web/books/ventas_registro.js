// Sales register: the page-wide list of the taxpayer's own sales, their reading from DTE JSON
// files, the invalidation events that annul them, and the register table of the month.
'use strict';

// A property of window like the purchases list: a change of taxpayer replaces it whole.
window.ventasDocs = [];
// Events and marks of the batch being loaded; the pending codes live as long as the page, so a
// sale that arrives after the event that annuls it is marked on arrival.
let _eventosInval = 0;
let _invalAplicados = 0;
const _invalPendientes = [];

// ---- invalidation events ----

// Content shaped like an invalidation event (every rule but the file name's).
function _vContenidoEvento(obj) {
  if (!_vObj(obj)) return false;
  if (_vTieneTexto(obj.codigoDteInvalidado) || _vTieneTexto(obj.codigoGeneracionInvalidado)) return true;
  const mot = _vObj(obj.motivo);
  if (mot && ('tipoAnulacion' in mot || 'motivoAnulacion' in mot)) return true;
  const ident = _vObj(obj.identificacion);
  if (ident && (_vTieneTexto(ident.tipoEvento) || _vTieneTexto(ident.codigoGeneracionEvento))) return true;
  const doc = _vObj(obj.documento);
  const sinCuerpo = !('cuerpoDocumento' in obj) && !('resumen' in obj);
  if (doc && _vTieneTexto(doc.codigoGeneracion) && sinCuerpo) return true;
  if ('emisor' in obj && 'documento' in obj && sinCuerpo) return true;
  return false;
}

// A document of its own: an identification with a type and a summary or a body, in the file or in
// its envelope. A file named "anulacion" that holds one is that document, not an event.
function _vDocumentoRegular(obj) {
  const o = _vObj(obj);
  if (!o) return false;
  const raiz = _vObj(o.dteJson) || _vObj(o.dte) || (_vObj(o.documento) && _vObj(o.documento.identificacion) ? o.documento : null) || o;
  const ident = _vObj(raiz.identificacion);
  if (!ident || !_vTieneTexto(ident.tipoDte)) return false;
  if (!_vObj(raiz.resumen) && !Array.isArray(raiz.cuerpoDocumento)) return false;
  return !_vContenidoEvento(o) && !_vContenidoEvento(raiz);
}

function esEventoInvalidacion(obj, nombre) {
  try {
    const n = _vTxt(nombre).toLowerCase();
    if (/invalidaci[oó]n|anulaci[oó]n/.test(n) && !_vDocumentoRegular(obj)) return true;
    return _vContenidoEvento(obj);
  } catch (e) {
    return false;
  }
}

function _codigoInvalidadoDe(obj) {
  try {
    if (!_vObj(obj)) return '';
    const c = _vPrimero(obj, ['codigoGeneracionInvalidado', 'codigoDteInvalidado']);
    if (c !== undefined) return String(c);
    const doc = _vObj(obj.documento);
    if (doc && _vPresente(doc.codigoGeneracion)) return String(doc.codigoGeneracion);
    return '';
  } catch (e) {
    return '';
  }
}

// ---- reading a sales document ----

function _vExpServicio(emisor, raiz) {
  try {
    if (parseInt(emisor.tipoItemExpor, 10) === 2) return true;
    const cuerpo = raiz.cuerpoDocumento;
    if (Array.isArray(cuerpo) && cuerpo.length > 0) {
      return cuerpo.every((it) => it && parseInt(it.tipoItem, 10) === 2);
    }
  } catch (e) { /* not a services export */ }
  return false;
}

function _parseVentaJSON(obj, fn) {
  try {
    const o = _vObj(obj) || {};
    const raiz = _vObj(o.dteJson) || _vObj(o.dte) || o;
    function seccion(k) { return _vObj(raiz[k]) || _vObj(o[k]) || {}; }
    const ident = seccion('identificacion');
    const emisor = seccion('emisor');
    const receptor = seccion('receptor');
    const res = seccion('resumen');

    const tipo = _vPrimero(ident, ['tipoDte', 'tipoDocumento']);
    const tipoDte = tipo === undefined ? '01' : String(tipo);
    const codigoGen = _vCodigo(_vPrimero(ident, ['codigoGeneracion', 'codigoGen']));
    const numControl = _vTxt(_vPrimero(ident, ['numeroControl', 'numControl']));
    const fecha = _vTxt(_vPrimero(ident, ['fecEmi', 'fechaEmision']));

    const rh = _vObj(o.respuestaHacienda) || {};
    const rhDte = _vObj(o.dteJson) && _vObj(o.dteJson.respuestaHacienda) ? o.dteJson.respuestaHacienda : {};
    const sellos = [o.sello, rh.selloRecibido, rhDte.selloRecibido, ident.selloRecibido, ident.selloCertificacion, o.selloRecibido];
    const selloV = sellos.find(_vPresente);
    const sello = _vTxt(selloV);

    const nitRec = _vSinGuion(_vPrimero(receptor, ['nit', 'numDocumento']));
    const nrcRec = _vSinGuion(_vPrimero(receptor, ['nrc']));
    const nomR = _vPrimero(receptor, ['nombre', 'nombreComercial']);
    const nombreRec = nomR === undefined ? 'Consumidor Final' : String(nomR);
    const nitEmi = _vSinGuion(_vPrimero(emisor, ['nit']));
    const nrcEmi = _vSinGuion(_vPrimero(emisor, ['nrc']));
    const nombreEmi = _vTxt(_vPrimero(emisor, ['nombre', 'nombreComercial']));

    function num(claves) { return _vNum(_vPrimero(res, claves)); }
    const dg = _vNum(res.descuGravada);
    const D = dg !== 0 ? dg : num(['totalDescu', 'descuento', 'montoDescuento']);

    let G;
    if ('totalGravada' in res) G = _vNum(res.totalGravada);
    else if ('gravadas' in res) G = _vNum(res.gravadas);
    else G = Math.max(0, _vNum(res.subTotalVentas) - _vNum(res.totalExenta) - _vNum(res.totalNoSuj));

    let iva20 = 0;
    if (Array.isArray(res.tributos)) {
      for (const t of res.tributos) if (t && String(t.codigo) === '20') iva20 += _vNum(t.valor);
    }
    const V = iva20 !== 0 ? iva20 : _vNum(res.totalIva);

    let N;
    if (V > 0 && D > 0) {
      const A = _vR2(G * 0.13);
      const B = _vR2((G - D) * 0.13);
      // A tie means the discount is already inside G; cents make exact ties come out a hair apart.
      N = Math.abs(V - A) <= Math.abs(V - B) + 1e-9 ? G : Math.max(0, G - D);
    } else {
      N = D > 0 ? Math.max(0, G - D) : Math.max(0, G);
    }

    const E = num(['totalExenta', 'exentas']);
    const NS = num(['totalNoSuj', 'totalNoSujeta', 'totalNoSujetas', 'noSujetas']);
    let X = num(['totalExportacion', 'montoTotalExportacion', 'exportaciones']);
    let F = iva20 !== 0 ? iva20 : num(['totalIva', 'debitoFiscal', 'tributosIVA']);
    let T = num(['totalPagar', 'montoTotalOperacion', 'total']);
    const retencion = num(['reteRenta', 'retencionRenta']);
    const ivaRetenido = num(['ivaRete1', 'totalIVAretenido', 'reteIva']);
    const ivaPercibido = num(['ivaPerci1', 'totalIVAperci', 'percIva']);

    if (tipoDte === '11') {
      X = [X, N, T].find((v) => v !== 0) || 0;
      N = 0;
      F = 0;
    }
    const paisV = _vPrimero(receptor, ['codPais', 'pais']);
    const expPais = paisV === undefined ? '' : String(paisV).toUpperCase();
    const expServicio = _vExpServicio(emisor, raiz);

    const ivaEncima = tipoDte === '03' || tipoDte === '05' || tipoDte === '06';
    // VAT on top is derived before a missing total is summed, so that total includes it.
    if (ivaEncima && F === 0 && N > 0) F = _vR2(N * 0.13);
    if (T === 0 && (N !== 0 || E !== 0 || NS !== 0 || X !== 0)) T = N + E + NS + F + X;

    if (tipoDte === '01' || tipoDte === '14') {
      const S = T !== 0 ? T : N + F + E + NS;
      const GI = Math.max(0, _vR2(S - E - NS));
      F = _vR2(GI * 0.13 / 1.13);
      N = _vR2(GI / 1.13);
      T = S;
    } else if (ivaEncima) {
      if (T === 0) T = N + F + E + NS;
    }

    return {
      tipoDte, codigoGen, numControl, fecha, sello, nitRec, nrcRec, nombreRec, nitEmi, nrcEmi, nombreEmi,
      totalGravadas: N, totalExentas: E, totalNoSuj: NS, totalExport: X, debitoFiscal: F, totalVenta: T,
      retencion, ivaRetenido, ivaPercibido,
      expDestino: '', expPais, expServicio,
      tieneJSON: true, tienePDF: false, jsonFile: fn, jsonData: obj,
      tipoOp: '', clasif: '', sector: '', tipoCG: '',
    };
  } catch (e) {
    return null;
  }
}

// ---- intake ----

function _vLeerTexto(archivo) {
  if (archivo && typeof archivo.text === 'function') return archivo.text();
  return new Promise((listo, fallo) => {
    const r = new FileReader();
    r.onload = () => listo(String(r.result));
    r.onerror = () => fallo(r.error || new Error('lectura'));
    r.readAsText(archivo, 'utf-8');
  });
}

// Merges a re-read sale into the one held. Choices the user made (codes, export class) are not
// wiped by the empty values every fresh reading carries.
function _vFusionarVenta(ex, nuevo) {
  for (const k of ['tipoOp', 'clasif', 'sector', 'tipoCG', 'expDestino']) {
    if (!_vTieneTexto(nuevo[k]) && _vTieneTexto(ex[k])) delete nuevo[k];
  }
  return _fusionarDoc(ex, nuevo);
}

function _vMarcarInvalidadas(codigo) {
  let n = 0;
  for (const v of ventasDocs) {
    if (v && _vCodigo(v.codigoGen) === codigo) {
      v.anuladoMH = true;
      v.estadoMH = 'Invalidado';
      n++;
    }
  }
  return n;
}

// One file of a batch: 'evento', 'ok', 'dup' or 'err'. `indice` maps the codes of the list to
// their records, so a batch of thousands of files does not scan the list for each one.
function _vIngresarTexto(texto, nombre, indice) {
  const obj = _jsonDTETolerante(texto);
  if (esEventoInvalidacion(obj, nombre)) {
    _eventosInval++;
    const c = _vCodigo(_codigoInvalidadoDe(obj));
    if (c) {
      _invalAplicados += _vMarcarInvalidadas(c);
      _invalPendientes.push(c);
    }
    return 'evento';
  }
  const rec = _parseVentaJSON(obj, nombre);
  if (!rec) return 'err';
  if (rec.codigoGen) {
    const ex = indice ? indice.get(rec.codigoGen) : ventasDocs.find((v) => v && v.codigoGen === rec.codigoGen);
    if (ex) {
      _vFusionarVenta(ex, rec);
      return 'dup';
    }
  }
  if (rec.codigoGen && _invalPendientes.indexOf(rec.codigoGen) >= 0) {
    rec.anuladoMH = true;
    rec.estadoMH = 'Invalidado';
  }
  ventasDocs.push(rec);
  if (indice && rec.codigoGen) indice.set(rec.codigoGen, rec);
  return 'ok';
}

function _vIndiceCodigos() {
  const m = new Map();
  for (const v of ventasDocs) if (v && v.codigoGen && !m.has(v.codigoGen)) m.set(v.codigoGen, v);
  return m;
}

function _vMensajeCarga(caja, c) {
  _vVaciar(caja);
  const aviso = _nodo('div', { className: 'alert alert-success as' });
  // One span, so that a flex alert box does not space the bold parts apart.
  const texto = aviso.appendChild(document.createElement('span'));
  let txt = c.ok + ' cargados';
  if (c.dup > 0) txt += ', ' + c.dup + ' duplicados';
  if (c.err > 0) txt += ', ' + c.err + ' errores';
  texto.appendChild(document.createTextNode(txt + '.'));
  if (_eventosInval > 0) {
    texto.appendChild(document.createElement('br'));
    texto.appendChild(_nodo('b', { text: _eventosInval + ' evento(s) de invalidación' }));
    texto.appendChild(document.createTextNode(' detectados (no son ventas): '));
    if (_invalAplicados > 0) {
      texto.appendChild(document.createTextNode('marcaron '));
      texto.appendChild(_nodo('b', { text: _invalAplicados + ' documento(s) como ANULADOS' }));
      texto.appendChild(document.createTextNode('.'));
    } else {
      texto.appendChild(document.createTextNode('sus documentos no están en esta lista.'));
    }
  }
  if (c.fallidos.length > 0) {
    texto.appendChild(document.createElement('br'));
    const mas = c.fallidos.length > 20 ? ' y ' + (c.fallidos.length - 20) + ' más' : '';
    texto.appendChild(document.createTextNode('No se pudieron leer: ' + c.fallidos.slice(0, 20).join(', ') + mas));
  }
  caja.appendChild(aviso);
}

const _V_LECTURAS = 512;

async function cargarVentasJSON(input) {
  const lista = input && input.files ? Array.prototype.slice.call(input.files) : [];
  if (lista.length === 0) return;
  const caja = _porId('ventasUploadMsg');
  if (caja) {
    _vVaciar(caja);
    caja.appendChild(_nodo('i', { className: 'ti ti-loader' }));
    caja.appendChild(document.createTextNode(' Procesando ' + lista.length + ' archivo(s)...'));
    caja.style.display = '';
  }
  const c = { ok: 0, dup: 0, err: 0, fallidos: [] };
  _eventosInval = 0;
  _invalAplicados = 0;
  try { input.value = ''; } catch (e) { /* some inputs refuse */ }
  // Files are read a group at a time but entered strictly in the order they were chosen. The
  // code index is rebuilt after each wait: the list may have changed meanwhile.
  for (let i = 0; i < lista.length; i += _V_LECTURAS) {
    const grupo = lista.slice(i, i + _V_LECTURAS);
    const textos = await Promise.all(grupo.map((a) => _vLeerTexto(a).then((t) => ({ t }), () => ({ fallo: true }))));
    const indice = _vIndiceCodigos();
    grupo.forEach((archivo, k) => {
      const nombre = archivo && archivo.name ? archivo.name : '';
      let r = 'err';
      try {
        if (!textos[k].fallo) r = _vIngresarTexto(textos[k].t, nombre, indice);
      } catch (e) {
        r = 'err';
      }
      if (r === 'ok') c.ok++;
      else if (r === 'dup') c.dup++;
      else if (r === 'err') { c.err++; c.fallidos.push(nombre); }
    });
  }
  if (caja) _vMensajeCarga(caja, c);
  actualizarSummVentas();
  // Moving the period selectors fires their change handlers, each of which would repaint the
  // register; it is painted once, for the period they end on.
  _vRenderSuspendido = true;
  try { _vLlamar('_autoSetPeriodo'); } finally { _vRenderSuspendido = false; }
  renderVentas();
  const huboEventos = _eventosInval > 0;
  if (caja) setTimeout(() => { caja.style.display = 'none'; }, huboEventos ? 9000 : 4000);
  return c;
}

// ---- period ----

function _vPeriodos(mes, anio, incluirAnteriores) {
  if (!incluirAnteriores) return [anio + '-' + mes];
  const m = parseInt(mes, 10);
  const y = parseInt(anio, 10);
  const out = [];
  for (let k = 0; k <= 3; k++) {
    let mm = m - k;
    let yy = y;
    if (mm <= 0) { mm += 12; yy -= 1; }
    out.push(yy + '-' + String(mm).padStart(2, '0'));
  }
  return out;
}

function _vEnPeriodos(d, periodos) {
  const f = d && d.fecha ? String(d.fecha) : '';
  if (!f) return false;
  for (const p of periodos) if (f.indexOf(p) === 0) return true;
  return false;
}

function getVentasPeriodo(mesId, anioId, inclAntId) {
  const mes = _vValor(mesId);
  const anio = _vValor(anioId);
  const chk = inclAntId ? _porId(inclAntId) : null;
  const periodos = _vPeriodos(mes, anio, !!(chk && chk.checked));
  const docs = ventasDocs.filter((d) => _vEnPeriodos(d, periodos) && !estaAnulado(d));
  return { mes, anio, docs };
}

function _vOrdenarPorFecha(lista) {
  return lista.slice().sort((a, b) => {
    const fa = _vTxt(a.fecha);
    const fb = _vTxt(b.fecha);
    return fa < fb ? -1 : fa > fb ? 1 : 0;
  });
}

// ---- register table ----

const _V_FILTROS_MONTO = [
  ['vFEx', 'totalExentas'], ['vFNoSuj', 'totalNoSuj'], ['vFGr', 'totalGravadas'],
  ['vFExp', 'totalExport'], ['vFIva', 'debitoFiscal'], ['vFTot', 'totalVenta'],
];

function _vFiltrosRegistro() {
  const f = {
    tipo: _vValor('vTipo'),
    cliente: _vValor('vFCliente').toLowerCase(),
    nit: _vValor('vFNIT').toLowerCase().replace(/-/g, ''),
    fecha: _vValor('vFFecha'),
    control: _vValor('vFDTE').toLowerCase(),
    codigo: _vValor('vFCod').toLowerCase(),
    montos: [],
  };
  for (const [id, campo] of _V_FILTROS_MONTO) {
    const t = _vValor(id).trim().replace(/,/g, '');
    if (t) f.montos.push([campo, t]);
  }
  return f;
}

function _vPasaFiltros(d, f) {
  if (f.tipo && _vTxt(d.tipoDte) !== f.tipo) return false;
  if (f.cliente && _vTxt(d.nombreRec).toLowerCase().indexOf(f.cliente) < 0) return false;
  if (f.nit && (_vSinGuion(d.nitRec) + _vSinGuion(d.nrcRec)).toLowerCase().indexOf(f.nit) < 0) return false;
  if (f.fecha && _vTxt(d.fecha).indexOf(f.fecha) < 0) return false;
  if (f.control && _vTxt(d.numControl).toLowerCase().indexOf(f.control) < 0) return false;
  if (f.codigo && _vTxt(d.codigoGen).toLowerCase().indexOf(f.codigo) < 0) return false;
  for (const [campo, t] of f.montos) {
    if (fmt(d[campo]).replace(/,/g, '').indexOf(t) < 0) return false;
  }
  return true;
}

const _V_OPC_Q = [['01', 'Gravada'], ['02', 'No gravada/exenta'], ['03', 'Excluido'], ['04', 'Mixta'],
  ['12', 'Retención F910'], ['13', 'Excluidos ISR']];
const _V_OPC_R = [['01', 'Profesiones/Artes/Oficios'], ['02', 'Servicios'], ['03', 'Comerciales'],
  ['04', 'Industriales'], ['05', 'Agropecuarias'], ['06', 'Utilidades/Dividendos'], ['07', 'Exportaciones'],
  ['08', 'Servicios Exterior'], ['10', 'Otras rentas'], ['12', 'Retención F910'], ['13', 'Excluidos ISR']];

// A row's select carries only its chosen option until the user opens it: five thousand rows of
// full lists would be most of the register's drawing time. Each (field, value) select is built
// once and cloned.
let _vModelosQR = null;

function _vSelectQR(campo, val) {
  if (!_vModelosQR || _vModelosQR.doc !== document) _vModelosQR = { doc: document, m: new Map() };
  const clave = campo + '|' + val;
  let modelo = _vModelosQR.m.get(clave);
  if (!modelo) {
    const opciones = campo === 'q' ? _V_OPC_Q : _V_OPC_R;
    modelo = document.createElement('select');
    modelo.className = 'qr-sel';
    modelo.style.cssText = 'font-size:11px;max-width:90px';
    modelo.title = campo === 'q' ? 'Q - Tipo de Operación' : 'R - Tipo de Ingreso';
    modelo.setAttribute('data-campo', campo);
    const elegida = opciones.find(([v]) => v === val);
    if (elegida) modelo.appendChild(_nodo('option', { value: elegida[0], defaultSelected: 'selected', text: elegida[0] + ' — ' + elegida[1] }));
    _vModelosQR.m.set(clave, modelo);
  }
  const s = modelo.cloneNode(true);
  if (!s.options.length) s.selectedIndex = -1;
  return s;
}

function _vCompletarSelectQR(s) {
  if (!s || s.dataset.completo) return;
  s.dataset.completo = '1';
  const opciones = s.getAttribute('data-campo') === 'q' ? _V_OPC_Q : _V_OPC_R;
  const actual = s.selectedIndex >= 0 ? s.value : null;
  _vVaciar(s);
  for (const [v, t] of opciones) s.appendChild(_nodo('option', { value: v, text: v + ' — ' + t }));
  if (actual === null) s.selectedIndex = -1;
  else s.value = actual;
}

function _vValoresQR(d, cfg) {
  const c = cfg || _vCfgEfectiva();
  return [
    _vTieneTexto(d.tipoOp) ? String(d.tipoOp) : (_vTieneTexto(c.vq) ? String(c.vq) : '01'),
    _vTieneTexto(d.clasif) ? String(d.clasif) : (_vTieneTexto(c.vr) ? String(c.vr) : '03'),
  ];
}

// The two cells of a row's Q and R selects (a fragment of two cells); the register's body
// handles their changes for every row, by the row's index.
function _selQRVentas(idx, d, cfg) {
  const [q, r] = _vValoresQR(d, cfg);
  const frag = document.createDocumentFragment();
  for (const [campo, val] of [['q', q], ['r', r]]) {
    const s = _vSelectQR(campo, val);
    s.setAttribute('data-idx', String(idx));
    const td = document.createElement('td');
    td.appendChild(s);
    frag.appendChild(td);
  }
  return frag;
}

function _vIdxFila(e) {
  const el = e.closest ? e.closest('[data-idx]') : null;
  return el ? parseInt(el.getAttribute('data-idx'), 10) : -1;
}

// Changes, clicks and openings of the register's rows, for the whole body at once.
function _vEventosRegistro(cuerpo) {
  if (!cuerpo || cuerpo._vEventos) return;
  cuerpo._vEventos = true;
  function abrir(e) { if (e.target && e.target.tagName === 'SELECT') _vCompletarSelectQR(e.target); }
  cuerpo.addEventListener('mousedown', abrir);
  cuerpo.addEventListener('focusin', abrir);
  cuerpo.addEventListener('keydown', abrir);
  cuerpo.addEventListener('change', (e) => {
    const s = e.target;
    if (s && s.tagName === 'SELECT' && s.getAttribute('data-campo')) setQRVenta(_vIdxFila(s), s.getAttribute('data-campo'), s.value);
  });
  cuerpo.addEventListener('click', (e) => {
    const b = e.target && e.target.closest ? e.target.closest('button[data-acc]') : null;
    if (!b) return;
    const idx = _vIdxFila(b);
    if (b.getAttribute('data-acc') === 'editar') editarVenta(idx);
    else if (b.getAttribute('data-acc') === 'eliminar') eliminarVenta(idx);
  });
}

function setQRVenta(idx, campo, val) {
  const d = ventasDocs[idx];
  if (!d) return;
  if (campo === 'q') d.tipoOp = val;
  else if (campo === 'r') d.clasif = val;
}

function _vCelda(texto, estilo, titulo) {
  const td = document.createElement('td');
  if (estilo) td.style.cssText = estilo;
  if (titulo !== undefined) td.title = String(titulo);
  td.textContent = texto === undefined || texto === null ? '' : String(texto);
  return td;
}

function _vBadge(texto, estilo, titulo) {
  const b = _nodo('span', { className: 'badge', style: estilo || '', text: texto });
  if (titulo) b.title = titulo;
  return b;
}

// The register's row, cloned from one model row: cloning is several times faster than building
// each of the five thousand rows of a busy month cell by cell.
let _vModeloFila = null;

function _vFilaModelo() {
  if (_vModeloFila && _vModeloFila.ownerDocument === document) return _vModeloFila;
  const tr = document.createElement('tr');
  for (let i = 0; i < 17; i++) {
    const td = document.createElement('td');
    if (i === 3 || i === 4) td.className = 'vt-mono';
    else if (i >= 7 && i <= 12) td.className = 'vt-num';
    else if (i === 16) td.className = 'vt-acc';
    tr.appendChild(td);
  }
  tr.cells[16].appendChild(_nodo('button', { className: 'btn btn-sm', title: 'Editar', 'data-acc': 'editar', text: '✎' }));
  tr.cells[16].appendChild(_nodo('button', { className: 'btn btn-sm btn-danger', title: 'Eliminar', 'data-acc': 'eliminar', text: '🗑' }));
  _vModeloFila = tr;
  return tr;
}

function _vFilaRegistro(d, pos, idx, cfg) {
  const tr = _vFilaModelo().cloneNode(true);
  const c = tr.cells;
  if (d.tipoDte === '05') tr.style.color = '#c0392b';
  c[0].textContent = String(pos);
  c[1].textContent = ffecha(d.fecha || '');
  c[2].textContent = _vTxt(d.tipoDte);
  c[3].textContent = c[3].title = _vTxt(d.numControl);
  c[4].textContent = c[4].title = _vTxt(d.codigoGen);
  c[5].textContent = _vTieneTexto(d.nitRec) ? String(d.nitRec) : _vTxt(d.nrcRec);
  const nombre = _vTxt(d.nombreRec);
  c[6].textContent = nombre.slice(0, 22);
  c[6].title = nombre;
  for (let k = 0; k < 6; k++) c[7 + k].textContent = fmt(d[_V_FILTROS_MONTO[k][1]]);
  tr.setAttribute('data-idx', String(idx));
  const [q, r] = _vValoresQR(d, cfg);
  c[13].appendChild(_vSelectQR('q', q));
  c[14].appendChild(_vSelectQR('r', r));
  if (d.tieneJSON) c[15].appendChild(_vBadge('JSON', 'background:#e8f0ff;color:#0c447c'));
  const acc = c[16];
  if (estaAnulado(d)) {
    acc.insertBefore(_vBadge('⚠ ANULADO', 'background:#f8d7da;color:#721c24',
      'Documento ANULADO en el Ministerio de Hacienda: no viaja al libro ni a los anexos'), acc.firstChild);
  } else if (_vTieneTexto(d.estadoMH)) {
    acc.insertBefore(_vBadge('✓ MH', 'background:#d4edda;color:#155724', 'Verificado en el Ministerio de Hacienda'), acc.firstChild);
  }
  return tr;
}

let _vRenderSuspendido = false;

function renderVentas() {
  if (_vRenderSuspendido) return;
  const mes = _vValor('vMes', '01');
  const anio = _vValor('vAnio', '2026');
  const chk = _porId('vIncluirAnt');
  const periodos = _vPeriodos(mes, anio, !!(chk && chk.checked));
  const f = _vFiltrosRegistro();
  const pos = new Map();
  ventasDocs.forEach((d, i) => pos.set(d, i));
  const filas = _vOrdenarPorFecha(ventasDocs.filter((d) => d && _vEnPeriodos(d, periodos) && _vPasaFiltros(d, f)));
  const prev = _porId('prevVentas');
  if (filas.length === 0 && ventasDocs.length === 0) {
    if (prev) prev.style.display = 'none';
    return;
  }
  if (prev) prev.style.display = '';
  const tit = _porId('ventasTit');
  if (tit) tit.textContent = _vMesNombre(mes) + ' ' + anio + ' — ' + filas.length + ' reg.';
  const cuerpo = _porId('tbVentasBody');
  const pie = _porId('tbVentasFoot');
  const cfg = _vCfgEfectiva();
  const frag = document.createDocumentFragment();
  const sumas = [0, 0, 0, 0, 0, 0];
  filas.forEach((d, i) => {
    frag.appendChild(_vFilaRegistro(d, i + 1, pos.get(d), cfg));
    _V_FILTROS_MONTO.forEach(([, campo], k) => { sumas[k] += _vNum(d[campo]); });
  });
  if (cuerpo) {
    _vEventosRegistro(cuerpo);
    cuerpo.textContent = '';
    cuerpo.appendChild(frag);
  }
  if (pie) {
    _vVaciar(pie);
    const tr = document.createElement('tr');
    const tot = _vCelda('TOTALES', 'font-weight:bold;text-align:right');
    tot.colSpan = 7;
    tr.appendChild(tot);
    for (const s of sumas) tr.appendChild(_vCelda(fmt(s), 'text-align:right;font-weight:bold'));
    for (let i = 0; i < 4; i++) tr.appendChild(_vCelda(''));
    pie.appendChild(tr);
  }
}

function actualizarSummVentas() {
  const e = _porId('ventasSumm');
  if (!e) return;
  function cuenta(t) { return ventasDocs.filter((d) => d && d.tipoDte === t).length; }
  e.textContent = 'Total: ' + ventasDocs.length + ' docs | CF: ' + cuenta('01') + ' | CCF: ' + cuenta('03') + ' | NC: ' + cuenta('05');
}

// ---- workbook of all sales ----

function _vFilasExcelVentas(lista) {
  const filas = [['N°', 'FECHA', 'TIPO', 'N° CONTROL', 'CÓD. GENERACIÓN', 'SELLO RECEPCIÓN', 'NIT/NRC CLIENTE',
    'CLIENTE', 'EXENTAS', 'NO SUJETAS', 'GRAVADAS', 'EXPORTACIONES', 'IVA DÉBITO', 'TOTAL']];
  const campos = ['totalExentas', 'totalNoSuj', 'totalGravadas', 'totalExport', 'debitoFiscal', 'totalVenta'];
  const sumas = [0, 0, 0, 0, 0, 0];
  _vOrdenarPorFecha(lista).forEach((d, i) => {
    const montos = campos.map((c) => _vNum(d[c]));
    montos.forEach((m, k) => { sumas[k] += m; });
    filas.push([i + 1, ffecha(d.fecha || ''), _vTxt(d.tipoDte), _vTxt(d.numControl), _vTxt(d.codigoGen), _vTxt(d.sello),
      _vSinGuion(_vTieneTexto(d.nitRec) ? d.nitRec : d.nrcRec), _vTxt(d.nombreRec)].concat(montos));
  });
  filas.push(['', '', '', '', '', '', '', 'TOTAL'].concat(sumas));
  return filas;
}

function dlVentasExcel() {
  if (ventasDocs.length === 0) { _vNotificar('No hay documentos de ventas cargados.'); return; }
  if (typeof XLSX === 'undefined') { _vNotificar('Componente Excel no disponible. Cierre y vuelva a abrir la aplicación.'); return; }
  const ws = XLSX.utils.aoa_to_sheet(_vFilasExcelVentas(ventasDocs));
  ws['!cols'] = [5, 11, 6, 32, 36, 42, 16, 28, 11, 11, 11, 13, 11, 12].map((w) => ({ wch: w }));
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, ws, 'Ventas');
  const bytes = XLSX.write(wb, { bookType: 'xlsx', type: 'array' });
  dlBRaw(new Uint8Array(bytes), 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', 'DocumentosVentas.xlsx');
}

// ---- deleting and clearing ----

function eliminarVenta(idx) {
  if (!ventasDocs[idx]) return;
  if (!confirm('¿Eliminar este documento de ventas?')) return;
  ventasDocs.splice(idx, 1);
  renderVentas();
  actualizarSummVentas();
}

function limpiarVentas() {
  if (ventasDocs.length === 0) { _vNotificar('No hay ventas cargadas.'); return; }
  if (!confirm('¿Eliminar los ' + ventasDocs.length + ' documentos de ventas?\n\nTambién se pondrán a cero los libros de ventas generados.')) return;
  ventasDocs.length = 0;
  renderVentas();
  actualizarSummVentas();
  const prev = _porId('prevVentas');
  if (prev) prev.style.display = 'none';
  _vLlamar('limpiarVistasVentas');
}

function limpiarFiltrosVentas() {
  for (const id of ['vFCliente', 'vFNIT', 'vFFecha', 'vFDTE', 'vFCod', 'vFEx', 'vFNoSuj', 'vFGr', 'vFExp', 'vFIva', 'vFTot']) {
    const e = _porId(id);
    if (e) e.value = '';
  }
  const t = _porId('vTipo');
  if (t) t.value = '';
  renderVentas();
}
