// Period of a book or annex, the income-tax codes Q/R/S/T, the code texts of the annex files,
// the book header and the branch filter shared by the three VAT books.

import { docIncompleto, estaAnulado } from '../shell/helpers.js';
import { velarixNotify } from '../shell/avisos.js';
import { _nodo, _porId } from '../shell/nodos.js';
import {
  _folioActual, _perfilActivoKey, _perfiles, _sucFiltroLibro, ponerFolioActual, ponerSucFiltroLibro,
} from '../shell/estado.js';
import { _alCambiarContribuyente, _alRedibujar, _docsCompras } from '../shell/servicios.js';
import { _paneles } from '../shell/paneles.js';
import { getCfgEfectiva } from '../shell/perfiles.js';
import { sucursalDe, sucursalesActivas } from '../shell/sucursales.js';
import { _alCargar } from '../shell/inicio.js';
import { _apartadoDeCompras } from '../authority/titular_documento.js';
import { _contarPorMes, _declaradoEnOtroMes } from '../shell/archivo_declarados.js';

// The branch the three VAT books are filtered on (empty means consolidated) and the folio of the
// book being printed (empty outside printing) are the page's state (web/shell/estado.js).

function _sucFiltroLibroConsolidado() {
  ponerSucFiltroLibro('');
}

// A new taxpayer's books start consolidated, with the branch selectors of that taxpayer.
_alRedibujar(['contribuyente'], () => { _sucFiltroLibroConsolidado(); });
_alRedibujar(['contribuyente'], () => { _sucRefrescarSelectores(); });
_alCargar(() => { _sucRefrescarSelectores(); });

// The books' and the sales register's "Incluir meses anteriores".
const _CAJAS_MESES_ANTERIORES = ['lIncluirAnt', 'a3IncluirAnt', 'vcsfIncluirAnt', 'vccfIncluirAnt', 'vIncluirAnt'];

// A new taxpayer starts with consolidated books and no book or annex view of the last one: the
// panel table's views are hidden and its printed books emptied.
_alCambiarContribuyente(() => {
  _sucFiltroLibroConsolidado();
  ponerFolioActual('');
  for (const { vista } of _paneles('vista')) {
    const el = _porId(vista);
    if (el) el.style.display = 'none';
  }
  for (const { salida } of _paneles('libro')) {
    const el = _porId(salida);
    if (el) el.replaceChildren();
  }
  // "Incluir meses anteriores" is a choice made for one taxpayer's month.
  for (const id of _CAJAS_MESES_ANTERIORES) {
    const el = _porId(id);
    if (el) el.checked = false;
  }
});

export const MH_CLASE = { '1': '1', '2': '2', '3': '3', '4': '4' };
export const MH_TIPO = { '01': '01', '03': '03', '05': '05', '06': '06', '11': '11', '12': '12', '13': '13', '14': '14' };
export const MH_TIPOQ = { '0': '0', '1': '1', '2': '2', '3': '3', '4': '4', '9': '9' };
export const MH_CLASIF = { '0': '0', '1': '1', '2': '2', '9': '9' };
export const MH_SECTOR = { '0': '0', '1': '1', '2': '2', '3': '3', '4': '4', '9': '9' };
export const MH_TCOSTO = { '0': '0', '1': '1', '2': '2', '3': '3', '4': '4', '5': '5', '6': '6', '7': '7', '9': '9' };
export const PAISES_CA = ['GT', 'HN', 'NI', 'CR'];

export function _valorDe(id) {
  const el = document.getElementById(id);
  return el ? String(el.value == null ? '' : el.value) : '';
}

export function _cfgEfectiva(cfg) {
  if (cfg) return cfg;
  try {
    return getCfgEfectiva() || {};
  } catch (e) { /* no profile to read yet: the codes most purchases carry */ }
  return { q: '1', r: '2', s: '2', t: '2' };
}

// The months a period covers: the chosen one, or it and the three before it.
export function _mesesPeriodo(anio, mes, incluirAnteriores) {
  if (!incluirAnteriores) return [anio + '-' + mes];
  const y = parseInt(anio, 10), m = parseInt(mes, 10), lista = [];
  for (let k = 0; k < 4; k++) {
    let mm = m - k, yy = y;
    if (mm <= 0) { mm += 12; yy -= 1; }
    lista.push(yy + '-' + String(mm).padStart(2, '0'));
  }
  return lista;
}

// A period as the panels' selectors hold it: {mes, anio, incluirAnt}. Computing functions take
// a period like this as an argument, so that the settlement ZIP and the archive can ask for a
// month without touching any panel.
export function periodoDe(mesId, anioId, cajaId) {
  const caja = cajaId ? document.getElementById(cajaId) : null;
  return { mes: _valorDe(mesId), anio: _valorDe(anioId), incluirAnt: !!(caja && caja.checked) };
}

// The period record of `lista` for a period: its month (and the three before with incluirAnt),
// without annulled documents, documents without a supplier name, the taxpayer's own sales
// and the purchases addressed to another taxpayer that wait for the user's choice, and the
// records another archived month declared already (counted by that month in `yaDeclarados`:
// [{mes: "aaaa-mm", n}]).
export function periodoDeDocs(lista, periodo) {
  const m = String(periodo.mes || ''), a = String(periodo.anio || '');
  const meses = _mesesPeriodo(a, m, !!periodo.incluirAnt);
  const propio = a + '-' + m.padStart(2, '0');
  const otros = [];
  const fdocs = (lista || []).filter((d) => {
    if (!d || !d.fecha) return false;
    const f = String(d.fecha);
    const entra = meses.some((pre) => f.indexOf(pre) === 0);
    if (!entra || estaAnulado(d) || docIncompleto(d) || _apartadoDeCompras(d)) return false;
    const otro = _declaradoEnOtroMes(d, propio);
    if (otro) otros.push(otro);
    return !otro;
  });
  return { mes: m, anio: a, periodo: a + '-' + m, fdocs: fdocs, yaDeclarados: _contarPorMes(otros) };
}

export function getPeriodo(mesId, anioId) {
  const idCaja = mesId === 'lMes' ? 'lIncluirAnt' : mesId === 'a3Mes' ? 'a3IncluirAnt' : '';
  return periodoDeDocs(_docsCompras(), periodoDe(mesId, anioId, idCaja));
}

export function needsZero(anio, mes) {
  const y = parseInt(anio, 10), m = parseInt(mes, 10);
  return y < 2024 || (y === 2024 && m < 2);
}

// The first value that is not empty, 0 or missing.
function _primerCodigo() {
  for (let i = 0; i < arguments.length; i++) if (arguments[i]) return arguments[i];
  return arguments[arguments.length - 1];
}

export function qrst(d, cfg, anio, mes) {
  if (needsZero(anio, mes)) return { q: '0', r: '0', s: '0', t: '0' };
  const c = _cfgEfectiva(cfg);
  d = d || {};
  return {
    q: _primerCodigo(d.tipoOp, c.q, '1'),
    r: _primerCodigo(d.clasif, c.r, '2'),
    s: _primerCodigo(d.sector, c.s, '4'),
    t: _primerCodigo(d.tipoCG, c.t, '2'),
  };
}

export function qrst_se(d, cfg, anio, mes) {
  if (needsZero(anio, mes)) return { q: '0', r: '0', s: '0', t: '0' };
  const c = _cfgEfectiva(cfg);
  d = d || {};
  return {
    q: _primerCodigo(d.tipoOp, c.eq, c.q, '1'),
    r: _primerCodigo(d.clasif, c.er, c.r, '2'),
    s: _primerCodigo(d.sector, c.es, c.s, '4'),
    t: _primerCodigo(d.tipoCG, c.et, c.t, '2'),
  };
}

export function qrst_ventas(d, cfg, anio, mes) {
  if (needsZero(anio, mes)) return { q: '0', r: '0', s: '0', t: '0' };
  const c = _cfgEfectiva(cfg);
  d = d || {};
  return {
    q: _primerCodigo(d.tipoOp, c.vq, c.q, '01'),
    r: _primerCodigo(d.clasif, c.vr, c.r, '03'),
    s: '',
    t: '',
  };
}

function _textoDeCodigo(v) {
  return v === null || v === undefined ? '' : String(v);
}

function _codigoTabla(tabla, v) {
  const t = _textoDeCodigo(v);
  return Object.prototype.hasOwnProperty.call(tabla, t) ? tabla[t] : t;
}

export function mhClase(c) { return _codigoTabla(MH_CLASE, c); }
export function mhQ(v) { return _codigoTabla(MH_TIPOQ, v); }
export function mhR(v) { return _codigoTabla(MH_CLASIF, v); }
export function mhS(v) { return _codigoTabla(MH_SECTOR, v); }
export function mhT(v) { return _codigoTabla(MH_TCOSTO, v); }

export function mhTipo(t) {
  const texto = _textoDeCodigo(t);
  const relleno = texto.padStart(2, '0');
  return Object.prototype.hasOwnProperty.call(MH_TIPO, relleno) ? MH_TIPO[relleno] : texto;
}

// The Central American country a name stands for ("Guatemala", "COSTA RICA", "Panamá"...):
// its code in PAISES_CA, else the empty text.
const _NOMBRES_CA = { GUATEMALA: 'GT', HONDURAS: 'HN', NICARAGUA: 'NI', 'COSTA RICA': 'CR' };

function _paisCentroamericano(nombre) {
  const t = String(nombre || '').normalize('NFD').replace(/[\u0300-\u036f]/g, '').toUpperCase()
    .replace(/[^A-Z ]+/g, ' ').replace(/\s+/g, ' ').trim();
  for (const n of Object.keys(_NOMBRES_CA)) if (t === n || t.indexOf(n + ' ') === 0) return _NOMBRES_CA[n];
  return '';
}

// The receiver's country name in the sale's own JSON (at its root or in its envelope).
function _nombrePaisVenta(d) {
  const j = d && d.jsonData;
  if (!j || typeof j !== 'object') return '';
  for (const w of [j, j.dteJson, j.dte, j.documento, j.data]) {
    if (w && typeof w === 'object' && w.receptor && typeof w.receptor === 'object' && w.receptor.nombrePais) {
      return String(w.receptor.nombrePais);
    }
  }
  return '';
}

export function clasificarExport(d) {
  d = d || {};
  if (d.expDestino) return String(d.expDestino);
  if (d.expServicio) return '3';
  let pais = d.expPais ? String(d.expPais).toUpperCase() : '';
  // Real export invoices carry the authority's numeric country codes ("9300" is El Salvador)
  // beside the country's name: the name tells the area then.
  if (/^\d+$/.test(pais)) {
    const nombre = _nombrePaisVenta(d);
    if (nombre) pais = _paisCentroamericano(nombre) || pais;
  }
  if (pais && PAISES_CA.indexOf(pais) < 0) return '2';
  return '1';
}

export function nombreDestinoExport(c) {
  const n = {
    '1': 'Dentro del Área Centroamericana',
    '2': 'Fuera del Área Centroamericana',
    '3': 'Exportación de Servicios',
    '4': 'Zonas Francas y DPA (tasa cero)',
  };
  return n[_textoDeCodigo(c)] || '—';
}

export function _setPeriodoDesdeFecha(mesId, anioId, fecha) {
  if (!fecha) return;
  const f = String(fecha);
  const mes = parseInt(f.substring(5, 7), 10);
  const anio = f.substring(0, 4);
  const dos = String(mes).padStart(2, '0');
  const sel = document.getElementById(mesId);
  if (sel) {
    let elegido = false;
    for (let i = 0; i < sel.options.length; i++) {
      const v = sel.options[i].value;
      if (v === dos || v === String(mes)) { sel.selectedIndex = i; elegido = true; break; }
    }
    if (!elegido) sel.value = dos;
  }
  const inp = document.getElementById(anioId);
  if (inp && anio) inp.value = anio;
}

export function getClienteActivo() {
  const vacio = { nombre: 'CLIENTE', nit: '', nrc: '', direccion: '', contador: '', giro: '', sucursales: [] };
  try {
    const p = _perfilActivoKey && _perfiles ? _perfiles[_perfilActivoKey] : null;
    if (!p) return vacio;
    return {
      nombre: p.nombre || 'CLIENTE',
      nit: p.nit || '',
      nrc: p.nrc || '',
      direccion: p.direccion || '',
      contador: p.contador || '',
      giro: p.giro || '',
      sucursales: Array.isArray(p.sucursales) ? p.sucursales : [],
    };
  } catch (e) {
    // A stored profile of another shape heads the books as no taxpayer, for the user to see.
    return vacio;
  }
}

export function _folioLibro() {
  const f = _folioActual;
  if (f === '' || f === null || f === undefined) return '';
  return String(f);
}

function _lineaEncabezado(texto, estilo) {
  const div = _nodo('div');
  div.setAttribute('style', estilo);
  div.textContent = texto;
  return div;
}

// The book header as an element; every text from the profile is set as text.
export function _encabezadoLibroNodo(cli, titulo, mes, anio, sucursal) {
  cli = cli || {};
  const caja = _nodo('div', { className: 'libro-encabezado' });
  caja.setAttribute('style', 'text-align:center;margin-bottom:8px;position:relative');
  const folio = _folioLibro();
  if (folio !== '') {
    const esquina = _nodo('div', { className: 'libro-folio' });
    esquina.setAttribute('style', 'position:absolute;top:0;right:0;font-size:12px;font-weight:bold');
    const pantalla = _nodo('span', { className: 'soloPantalla', text: folio });
    const corrido = _nodo('span', { className: 'folioCorrido' });
    esquina.appendChild(pantalla);
    esquina.appendChild(corrido);
    caja.appendChild(esquina);
  }
  caja.appendChild(_lineaEncabezado(cli.nombre || '', 'font-weight:bold;font-size:14px'));
  if (cli.direccion) caja.appendChild(_lineaEncabezado('DIRECCION: ' + cli.direccion, 'font-size:10px'));
  if (cli.giro) caja.appendChild(_lineaEncabezado('GIRO: ' + cli.giro, 'font-size:10px'));
  caja.appendChild(_lineaEncabezado(titulo || '', 'font-weight:bold;font-size:12px'));
  if (sucursal) caja.appendChild(_lineaEncabezado('SUCURSAL: ' + sucursal, 'font-weight:bold;font-size:10px'));
  caja.appendChild(_lineaEncabezado('N.I.T. : ' + (cli.nit || '________') + '    N.R.C. : ' + (cli.nrc || '________'), 'font-size:10px;white-space:pre'));
  caja.appendChild(_lineaEncabezado('MES: ' + mes + ' ' + anio, 'font-size:10px'));
  caja.appendChild(_lineaEncabezado('(VALORES EXPRESADOS EN DOLARES DE LOS ESTADOS UNIDOS DE AMÉRICA)', 'font-style:italic;font-size:9px'));
  return caja;
}

export function encabezadoLibro(cli, titulo, mes, anio, sucursal) {
  return _encabezadoLibroNodo(cli, titulo, mes, anio, sucursal).outerHTML;
}

export function pasaFiltroSucursal(d, esVenta) {
  if (!_sucFiltroLibro) return true;
  try {
    return sucursalDe(d, esVenta) === _sucFiltroLibro;
  } catch (e) {
    // A record whose branch cannot be told is in no single branch's book.
    return false;
  }
}

export function _sucursalesDelPerfil() {
  try {
    return sucursalesActivas() || [];
  } catch (e) {
    // Branches that cannot be read leave the books whole, without a branch selector.
    return [];
  }
}

export function _sucRefrescarSelectores() {
  const sucs = _sucursalesDelPerfil();
  // Each printed book of the panel table has its branch selector, named after its year input.
  _paneles('libro').map((p) => p.anio).forEach((anioId) => {
    const caja = document.getElementById('sucBox_' + anioId);
    const sel = document.getElementById('sucSel_' + anioId);
    if (!caja || !sel) return;
    while (sel.firstChild) sel.removeChild(sel.firstChild);
    if (!sucs.length) { caja.style.display = 'none'; return; }
    caja.style.display = '';
    const todas = _nodo('option');
    todas.value = '';
    todas.textContent = 'Todas (consolidado)';
    sel.appendChild(todas);
    sucs.forEach((s) => {
      const nombre = s && s.nombre !== undefined ? String(s.nombre) : String(s);
      const op = _nodo('option');
      op.value = nombre;
      op.textContent = nombre;
      if (nombre === _sucFiltroLibro) op.selected = true;
      sel.appendChild(op);
    });
  });
}

// Why a step failed, in the words of its error, for the message that names the step.
export function _motivoFalla(e) {
  const m = e && e.message ? e.message : String(e);
  return m || 'error desconocido';
}

// A view of figures that failed to draw again after a change that did take place: the change
// stands, and the user is told the figures on screen are behind it.
export function _vistaNoRedibujada(e) {
  console.error(e);
  velarixNotify('No se pudo actualizar la vista (' + _motivoFalla(e) + '). Los datos quedan como se cambiaron: pulse Generar para verlos.', 'err');
}

export function _sucFiltroCambio(valor, regenerar) {
  ponerSucFiltroLibro(valor ? String(valor) : '');
  _sucRefrescarSelectores();
  if (typeof regenerar === 'function') {
    try { return regenerar(); } catch (e) { _vistaNoRedibujada(e); }
  }
}
