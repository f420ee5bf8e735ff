// Sales register over the sales list of web/shell/estado.js: the periods of the sales panels,
// the register table of the month with its filters and codes, its workbook, and
// deleting and clearing.

import { _mesNombre, _vTieneTexto, dlBRaw, estaAnulado, ffecha, fmt } from '../shell/helpers.js';
import { _dinR2, _dinSuma, _montoDe } from '../shell/dinero.js';
import { _nodo, _porId, _vaciar } from '../shell/nodos.js';
import { _tablaVentana } from '../shell/tabla_ventana.js';
import { _vRenderSuspendido, ponerVentasDocs, quitarVenta, vaciarVentas, ventasDocs } from '../shell/estado.js';
import { _alCambiarContribuyente, _alRedibujar, _contar } from '../shell/servicios.js';
import { _mesesPeriodo, periodoDe } from './periodo.js';
import { _libroPararGeneracion } from './generacion_libro.js';
import { _vCfgEfectiva, _vNotificar, _vSinGuion, _vTxt, _vValor } from './ventas_comun.js';
import { _actualizarBotonVentasAjenas, ventaDeOtroEmisor } from './verificacion_receptor.js';
import { _contarPorMes, _declaradoEnOtroMes } from '../shell/archivo_declarados.js';

// A change of taxpayer replaces the sales list of web/shell/estado.js whole.
_alCambiarContribuyente(() => { ponerVentasDocs([]); });
_alRedibujar(['registros', 'contribuyente'], () => { renderVentas(); });
_alRedibujar(['registros', 'contribuyente'], () => { actualizarSummVentas(); });
// Sales the areas below added or removed change the summary and the table; sales they verified
// at the tax authority or filtered for, the table.
_alRedibujar(['ventas-cambiadas'], () => { actualizarSummVentas(); renderVentas(); });
_alRedibujar(['ventas-verificadas', 'ventas-filtradas'], () => { renderVentas(); });

// The manual editor's edit of a row, handed in by venta_manual.js at its load: the editor redraws
// this register, so this file cannot import it.
let _editarVenta = () => {};

export function _registrarEditorVentas(editar) {
  _editarVenta = editar;
}

function _vEnPeriodos(d, periodos) {
  const f = d && d.fecha ? String(d.fecha) : '';
  if (!f) return false;
  for (const p of periodos) if (f.startsWith(p)) return true;
  return false;
}

// The sales of `lista` in a period {mes, anio, incluirAnt}, in list order; annulled ones, those
// another taxpayer issued (until the user keeps them) and those another archived month of the
// taxpayer declared left out, as the purchases are.
export function ventasDelPeriodo(lista, periodo) {
  return _ventasDelPeriodoConDeclaradas(lista, periodo).docs;
}

// The same, with the sales another archived month declared: {docs, declaradas: [{d, mes
// ("aaaa-mm" of the month that declared it)}]}.
export function _ventasDelPeriodoConDeclaradas(lista, periodo) {
  const mes = String(periodo.mes), anio = String(periodo.anio);
  const periodos = _mesesPeriodo(anio, mes, !!periodo.incluirAnt);
  const propio = anio + '-' + mes.padStart(2, '0');
  const declaradas = [];
  const docs = (lista || []).filter((d) => {
    const otro = _vDeclaracionDe(d, periodos, propio);
    if (otro) declaradas.push({ d, mes: otro });
    return otro === '';
  });
  return { docs, declaradas };
}

// For a sale of the months `periodos` that the books take (not annulled, not another
// taxpayer's): the archived month ("aaaa-mm") that declared it when that is not `propio` (by
// default the first of `periodos`, the declared month), else ''. null for any other sale.
export function _vDeclaracionDe(d, periodos, propio) {
  if (!_vEnPeriodos(d, periodos) || estaAnulado(d) || ventaDeOtroEmisor(d)) return null;
  return _declaradoEnOtroMes(d, propio || periodos[0], true);
}

// How many sales of the types `tipos` another archived month declared, by month: [{mes, n}].
export function _vDeclaradasDe(declaradas, tipos) {
  return _contarPorMes((declaradas || []).filter((x) => tipos.indexOf(String(x.d.tipoDte)) >= 0).map((x) => x.mes));
}

export function getVentasPeriodo(mesId, anioId, inclAntId) {
  const p = periodoDe(mesId, anioId, inclAntId);
  return { mes: p.mes, anio: p.anio, docs: ventasDelPeriodo(ventasDocs, p) };
}

// A stable sort by date text, done by grouping: a month holds a few dozen dates, so the
// records are dealt to their date in list order and only the dates are sorted. `fechaDe`
// gives an item's date (by default the record's own).
export function _vOrdenarPorFecha(lista, fechaDe) {
  const grupos = new Map();
  for (const d of lista) {
    const f = fechaDe ? fechaDe(d) : _vTxt(d.fecha);
    const g = grupos.get(f);
    if (g) g.push(d);
    else grupos.set(f, [d]);
  }
  const fechas = Array.from(grupos.keys()).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  const orden = [];
  for (const f of fechas) for (const d of grupos.get(f)) orden.push(d);
  return orden;
}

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

function _vHayFiltro(f) {
  return !!(f.tipo || f.cliente || f.nit || f.fecha || f.control || f.codigo || f.montos.length);
}

const _V_OPC_Q = [['01', 'Gravada'], ['02', 'No gravada/exenta'], ['03', 'Excluido'], ['04', 'Mixta'],
  ['12', 'Retención F910'], ['13', 'Excluidos ISR']];
const _V_OPC_R = [['01', 'Profesiones/Artes/Oficios'], ['02', 'Servicios'], ['03', 'Comerciales'],
  ['04', 'Industriales'], ['05', 'Agropecuarias'], ['06', 'Utilidades/Dividendos'], ['07', 'Exportaciones'],
  ['08', 'Servicios Exterior'], ['09', 'Export. Servicios'], ['10', 'Otras rentas'], ['12', 'Retención F910'], ['13', 'Excluidos ISR']];

// A row's select carries only its chosen option until the user opens it: five thousand rows of
// full lists would be most of the register's drawing time. Each (field, value) select is built
// once and cloned.
let _vModelosQR = null;

export function _vSelectQR(campo, val) {
  if (!_vModelosQR || _vModelosQR.doc !== document) _vModelosQR = { doc: document, m: new Map() };
  const clave = campo + '|' + val;
  let modelo = _vModelosQR.m.get(clave);
  if (!modelo) {
    const opciones = campo === 'q' ? _V_OPC_Q : _V_OPC_R;
    modelo = _nodo('select', { className: 'qr-sel' });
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

export function _vCompletarSelectQR(s) {
  if (!s || s.dataset.completo) return;
  s.dataset.completo = '1';
  const opciones = s.getAttribute('data-campo') === 'q' ? _V_OPC_Q : _V_OPC_R;
  const actual = s.selectedIndex >= 0 ? s.value : null;
  _vaciar(s);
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

// Q and R of a sale in the sales annexes and their books: the income-tax pair exists from the
// January 2025 period; before it the portal asks "0" and "0".
export function _vCodigosRenta(d, cfg, anio, mes) {
  const y = parseInt(anio, 10);
  return y < 2025 ? ['0', '0'] : _vValoresQR(d, cfg);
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
    if (b.getAttribute('data-acc') === 'editar') _editarVenta(idx);
    else if (b.getAttribute('data-acc') === 'eliminar') eliminarVenta(idx);
  });
}

export function setQRVenta(idx, campo, val) {
  const d = ventasDocs[idx];
  if (!d) return;
  if (campo === 'q') d.tipoOp = val;
  else if (campo === 'r') d.clasif = val;
}

function _vCelda(texto, estilo, titulo) {
  const td = _nodo('td');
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
  const tr = _nodo('tr');
  for (let i = 0; i < 17; i++) {
    const td = _nodo('td');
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
  if (ventaDeOtroEmisor(d)) {
    acc.insertBefore(_vBadge('emitido por otro contribuyente', 'background:#f8d7da;color:#721c24',
      'El NIT o NRC del emisor no es el del contribuyente activo: queda fuera de los libros de ventas, de sus anexos y de la liquidación hasta que usted lo deje en Ventas.'), acc.firstChild);
  }
  if (estaAnulado(d)) {
    acc.insertBefore(_vBadge('⚠ ANULADO', 'background:#f8d7da;color:#721c24',
      'Documento ANULADO en el Ministerio de Hacienda: no viaja al libro ni a los anexos'), acc.firstChild);
  } else if (_vTieneTexto(d.estadoMH)) {
    acc.insertBefore(_vBadge('✓ MH', 'background:#d4edda;color:#155724', 'Verificado en el Ministerio de Hacienda'), acc.firstChild);
  }
  return tr;
}

// The register's rows of the period in one pass over the list: the records shown, in date
// order (equal dates in list order), their positions in `ventasDocs` (the rows' selects and
// actions use them) and the foot's sums of the six amounts, a credit note counting negative.
function _vRecorrerRegistro(periodos, f) {
  const filtrar = _vHayFiltro(f);
  const vistos = [];
  const sumas = [0, 0, 0, 0, 0, 0];
  for (let i = 0; i < ventasDocs.length; i++) {
    const d = ventasDocs[i];
    if (!d || !_vEnPeriodos(d, periodos) || (filtrar && !_vPasaFiltros(d, f))) continue;
    vistos.push(i);
    const signo = d.tipoDte === '05' ? -1 : 1;
    sumas[0] = _dinSuma(sumas[0], signo * _vMonto(d.totalExentas));
    sumas[1] = _dinSuma(sumas[1], signo * _vMonto(d.totalNoSuj));
    sumas[2] = _dinSuma(sumas[2], signo * _vMonto(d.totalGravadas));
    sumas[3] = _dinSuma(sumas[3], signo * _vMonto(d.totalExport));
    sumas[4] = _dinSuma(sumas[4], signo * _vMonto(d.debitoFiscal));
    sumas[5] = _dinSuma(sumas[5], signo * _vMonto(d.totalVenta));
  }
  const posiciones = _vOrdenarPorFecha(vistos, (i) => _vTxt(ventasDocs[i].fecha));
  return { filas: posiciones.map((i) => ventasDocs[i]), posiciones, sumas };
}

// An amount as the totals take it; a plain number, as records hold them, needs no parsing.
function _vMonto(v) {
  return typeof v === 'number' && isFinite(v) ? v : _montoDe(v);
}

export function renderVentas() {
  if (_vRenderSuspendido) return;
  const mes = _vValor('vMes', '01');
  const anio = _vValor('vAnio', '2026');
  const chk = _porId('vIncluirAnt');
  const periodos = _mesesPeriodo(anio, mes, !!(chk && chk.checked));
  const prev = _porId('prevVentas');
  if (ventasDocs.length === 0) {
    if (prev) prev.style.display = 'none';
    return;
  }
  const { filas, posiciones, sumas } = _vRecorrerRegistro(periodos, _vFiltrosRegistro());
  if (prev) prev.style.display = '';
  const tit = _porId('ventasTit');
  if (tit) tit.textContent = _mesNombre(mes) + ' ' + anio + ' — ' + filas.length + ' reg.';
  const cuerpo = _porId('tbVentasBody');
  const pie = _porId('tbVentasFoot');
  const cfg = _vCfgEfectiva();
  if (cuerpo) {
    _vEventosRegistro(cuerpo);
    // Only the rows in view are built; the totals are those of every row.
    _tablaVentana(cuerpo, filas, (d, i) => _vFilaRegistro(d, i + 1, posiciones[i], cfg), 17);
  }
  if (pie) {
    _vaciar(pie);
    const tr = _nodo('tr');
    const tot = _vCelda('TOTALES', 'font-weight:bold;text-align:right');
    tot.colSpan = 7;
    tr.appendChild(tot);
    for (const s of sumas) tr.appendChild(_vCelda(fmt(s), 'text-align:right;font-weight:bold'));
    for (let i = 0; i < 4; i++) tr.appendChild(_vCelda(''));
    pie.appendChild(tr);
  }
}

export function actualizarSummVentas() {
  _actualizarBotonVentasAjenas();
  const e = _porId('ventasSumm');
  if (!e) return;
  function cuenta(t) { return ventasDocs.filter((d) => d && d.tipoDte === t).length; }
  e.textContent = 'Total: ' + _contar(ventasDocs.length, 'doc', 'docs') + ' | CF: ' + cuenta('01') + ' | CCF: ' + cuenta('03') + ' | NC: ' + cuenta('05');
}

function _vFilasExcelVentas(lista) {
  const filas = [['N°', 'FECHA', 'TIPO', 'N° CONTROL', 'CÓD. GENERACIÓN', 'SELLO RECEPCIÓN', 'NIT/NRC CLIENTE',
    'CLIENTE', 'EXENTAS', 'NO SUJETAS', 'GRAVADAS', 'EXPORTACIONES', 'IVA DÉBITO', 'TOTAL']];
  const campos = ['totalExentas', 'totalNoSuj', 'totalGravadas', 'totalExport', 'debitoFiscal', 'totalVenta'];
  const sumas = [0, 0, 0, 0, 0, 0];
  _vOrdenarPorFecha(lista).forEach((d, i) => {
    const montos = campos.map((c) => _dinR2(d[c]));
    // A credit note keeps its positive amounts on its row; the totals count it negative.
    const signo = d.tipoDte === '05' ? -1 : 1;
    montos.forEach((m, k) => { sumas[k] = _dinSuma(sumas[k], signo * m); });
    filas.push([i + 1, ffecha(d.fecha || ''), _vTxt(d.tipoDte), _vTxt(d.numControl), _vTxt(d.codigoGen), _vTxt(d.sello),
      _vSinGuion(_vTieneTexto(d.nitRec) ? d.nitRec : d.nrcRec), _vTxt(d.nombreRec)].concat(montos));
  });
  filas.push(['', '', '', '', '', '', '', 'TOTAL'].concat(sumas));
  return filas;
}

export function dlVentasExcel() {
  if (ventasDocs.length === 0) { _vNotificar('No hay documentos de ventas cargados.'); return; }
  if (typeof XLSX === 'undefined') { _vNotificar('Componente Excel no disponible. Cierre y vuelva a abrir la aplicación.'); return; }
  const ws = XLSX.utils.aoa_to_sheet(_vFilasExcelVentas(ventasDocs));
  ws['!cols'] = [5, 11, 6, 32, 36, 42, 16, 28, 11, 11, 11, 13, 11, 12].map((w) => ({ wch: w }));
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, ws, 'Ventas');
  const bytes = XLSX.write(wb, { bookType: 'xlsx', type: 'array' });
  dlBRaw(new Uint8Array(bytes), 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', 'DocumentosVentas.xlsx');
}

export function eliminarVenta(idx) {
  if (!ventasDocs[idx]) return;
  if (!confirm('¿Eliminar este documento de ventas?')) return;
  quitarVenta(idx);
  renderVentas();
  actualizarSummVentas();
}

export function limpiarVentas() {
  if (ventasDocs.length === 0) { _vNotificar('No hay ventas cargadas.'); return; }
  if (!confirm('¿Eliminar los ' + ventasDocs.length + ' documentos de ventas?\n\nTambién se pondrán a cero los libros de ventas generados.')) return;
  vaciarVentas();
  renderVentas();
  actualizarSummVentas();
  const prev = _porId('prevVentas');
  if (prev) prev.style.display = 'none';
  limpiarVistasVentas();
}

export function limpiarVistasVentas() {
  _libroPararGeneracion('vcsf');
  _libroPararGeneracion('vccf');
  for (const id of ['prevVentas', 'prevLibVentasCsf', 'prevLibVentasCcf']) { const el = _porId(id); if (el) el.style.display = 'none'; }
  for (const id of ['tbLibVentasCsfBody', 'tbLibVentasCsfFoot', 'tbLibVentasCcfBody', 'tbLibVentasCcfFoot']) _vaciar(_porId(id));
}
// Another taxpayer's sales books are not shown for this one.
_alCambiarContribuyente(() => { limpiarVistasVentas(); });

export function limpiarFiltrosVentas() {
  for (const id of ['vFCliente', 'vFNIT', 'vFFecha', 'vFDTE', 'vFCod', 'vFEx', 'vFNoSuj', 'vFGr', 'vFExp', 'vFIva', 'vFTot']) {
    const e = _porId(id);
    if (e) e.value = '';
  }
  const t = _porId('vTipo');
  if (t) t.value = '';
  renderVentas();
}
