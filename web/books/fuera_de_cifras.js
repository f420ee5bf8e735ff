// What a month holds outside the figures of its books, annexes and settlement: inbox documents
// of the month that no register or annex took in, documents set apart for the user's choice, and
// documents never checked with the tax authority. The settlement, its ZIP and the archive name
// them, each with the action that takes them in or checks them.

import { esParaCompras, estaAnulado, fmt } from '../shell/helpers.js';
import { _nodo } from '../shell/nodos.js';
import { bandejaCorreo, ventasDocs } from '../shell/estado.js';
import { _contar, _docsCompras, _hayFuncion, _llamar, _redibujarAreas, _registrarFunciones } from '../shell/servicios.js';
import { velarixNotify } from '../shell/avisos.js';
import { sp } from '../shell/navegacion.js';
import { importarDesdeCorreo } from './compras_bandeja.js';
import { genLibro } from './libro_compras.js';
import { revisarVentasAjenas, ventaDeOtroEmisor } from './verificacion_receptor.js';
import { importarRetencionesDesdeCorreo } from './retenciones.js';
import { importarAnticiposDesdeCorreo } from './anticipos.js';
import { importarSujetosDesdeCorreo } from './sujetos_excluidos.js';
import {
  _compraAjenaPendiente, _esPosibleVenta, esDeOtroContribuyente, esEmitidoPorContribuyente,
} from '../authority/titular_documento.js';
import { revisarComprasAjenas, revisarPosiblesVentas } from '../authority/apartados_compras.js';
import { completarDesdeMH } from '../authority/consulta_lote.js';
import {
  _pendientesDelPeriodoMH, validarComprasMH, validarVentasMH,
} from '../authority/verificacion.js';
import {
  _clavesIdentidad, _contarPorMes, _declaradoEnOtroMes, _mesArchivado, _mesesQueDeclararon, _nombreMesId, _textoYaDeclarados,
} from '../shell/archivo_declarados.js';
import { _mesesPeriodo, _motivoFalla } from './periodo.js';
import { _textoAnulacionDeclarada, anulacionesDeclaradas } from './anulaciones_declaradas.js';

// Where an inbox document of each kind is taken in: its panel, and that panel's import.
const _FUERA_DESTINOS = [
  { es: (d) => String(d.tipoDte || '') === '07', nombre: 'Retenciones', panel: 'retenciones', accion: 'importarRetencionesDesdeCorreo' },
  { es: (d) => String(d.tipoDte || '') === '09' || !!d.esAnticipo, nombre: 'Anticipo 2%', panel: 'anticipo-cuenta', accion: 'importarAnticiposDesdeCorreo' },
  { es: (d) => String(d.tipoDte || '') === '14' || !!d.esSujetoExcluido, nombre: 'Sujetos Excluidos', panel: 'anexo5', accion: 'importarSujetosDesdeCorreo' },
  { es: (d) => esParaCompras(String(d.tipoDte || '')), nombre: 'Compras', panel: 'compras', accion: 'importarDesdeCorreo' },
];

// The actions the summary's buttons name.
_registrarFunciones({
  importarRetencionesDesdeCorreo, importarAnticiposDesdeCorreo, importarSujetosDesdeCorreo, importarDesdeCorreo,
  revisarPosiblesVentas, revisarComprasAjenas, revisarVentasAjenas, validarComprasMH, validarVentasMH, completarDesdeMH,
});

function _fueraDelMes(d, prefijo) {
  return !!d && String(d.fecha || '').slice(0, 7) === prefijo;
}

function _fueraMesDe(d) {
  return d ? String(d.fecha || '').slice(0, 7) : '';
}

function _incluyeAnteriores() {
  const caja = document.getElementById('lIncluirAnt');
  return !!(caja && caja.checked);
}

// The documents of the page dated in an archived month before `prefijo` that no archived month
// declared, by month: [{mes, n, alcance (the month is within "Incluir meses anteriores" of
// `prefijo`), enBandeja (some is only in the inbox), archivo (the month's archive)}]. A record
// of the register that the period takes in already is not counted.
function _llegadosDespues(compras, bandeja, prefijo, meses) {
  const alcance = _mesesPeriodo(prefijo.slice(0, 4), prefijo.slice(5, 7), true);
  const vistos = new Set();
  const porMes = new Map();
  const tomar = (d, enBandeja) => {
    const mes = _fueraMesDe(d);
    if (!d || !mes || mes >= prefijo || estaAnulado(d) || !_mesArchivado(mes)) return;
    const claves = _clavesIdentidad(d);
    if (!claves.length || claves.some((k) => vistos.has(k))) return;
    claves.forEach((k) => vistos.add(k));
    if (_mesesQueDeclararon(d).length || (!enBandeja && meses.indexOf(mes) >= 0)) return;
    const x = porMes.get(mes) || { mes, n: 0, alcance: alcance.indexOf(mes) >= 0, enBandeja: false, archivo: _mesArchivado(mes) };
    x.n++;
    x.enBandeja = x.enBandeja || enBandeja;
    porMes.set(mes, x);
  };
  compras.forEach((d) => tomar(d, false));
  bandeja.forEach((d) => tomar(d, true));
  return Array.from(porMes.keys()).sort().map((m) => porMes.get(m));
}

// An inbox document as the summary names it: its supplier, its date and its amount when the
// document gives one.
function _fueraNombrado(d) {
  const total = Number(d.totalCompras);
  const nombre = String(d.proveedor || '').trim();
  return {
    nombre: nombre && nombre !== 'Sin nombre' ? nombre : String(d.pdfFile || d.jsonFile || d.numDTE || 'Sin nombre'),
    fecha: String(d.fecha || ''),
    total: Number.isFinite(total) && total > 0 ? total : null,
  };
}

// "FERRETERIA EL SOL, 2025-03-05, $310.40"; "factura.pdf, sin monto" for one whose amount is unknown.
function _fueraTextoNombrado(x) {
  return [x.nombre, x.fecha, x.total === null ? 'sin monto' : '$' + fmt(x.total)].filter(Boolean).join(', ');
}

// The inbox's documents that came as a PDF alone and were never completed from the tax
// authority: without a date their month is unknown, so every month names them.
function _fueraSinFecha(bandeja) {
  const docs = bandeja.filter((d) => d && !d.fecha && !d.tieneJSON && d.tienePDF && !d.origenMH && !estaAnulado(d)).map(_fueraNombrado);
  return docs.length ? [{ n: docs.length, docs }] : [];
}

function _fueraClave(d) {
  return String(d.codigoGen || d.numDTE || '').toUpperCase().replace(/[^0-9A-Z]/g, '');
}


// The month `mes` of year `anio`: {bandeja: [{nombre, panel, accion, n}], apartados and
// sinVerificar: [{uno, varios, panel, accion, boton, n}], total}. Only counts above 0.
export function fueraDeCifras(mes, anio) {
  const prefijo = String(anio) + '-' + String(mes).padStart(2, '0');
  const compras = _docsCompras();
  const ventas = ventasDocs || [];
  // The keys of the loaded records, gathered only once an inbox document of the month asks.
  let cargados = null;
  const yaCargado = (k) => {
    if (!cargados) {
      cargados = new Set();
      for (const d of compras) if (d) cargados.add(_fueraClave(d));
      for (const d of ventas) if (d) cargados.add(_fueraClave(d));
      cargados.delete('');
    }
    return cargados.has(k);
  };
  const bandeja = _FUERA_DESTINOS.map((x) => ({ nombre: x.nombre, panel: x.panel, accion: x.accion, n: 0, docs: [] }));
  const vistos = new Set();
  const meses = _mesesPeriodo(String(anio), String(mes).padStart(2, '0'), _incluyeAnteriores());
  // Records another archived month declared: of the register within the period, and of the
  // inbox within the month, which no import takes in again. The register's, and its records of
  // the month set apart, are counted in one pass.
  const otros = [];
  let posiblesVentas = 0, ajenas = 0;
  for (const d of compras) {
    if (!d || estaAnulado(d)) continue;
    if (meses.indexOf(_fueraMesDe(d)) >= 0) otros.push(_declaradoEnOtroMes(d, prefijo));
    if (!_fueraDelMes(d, prefijo)) continue;
    if (_esPosibleVenta(d)) posiblesVentas++;
    if (_compraAjenaPendiente(d)) ajenas++;
  }
  const deLaBandeja = [];
  for (const d of (Array.isArray(bandejaCorreo) ? bandejaCorreo : [])) {
    if (!d || estaAnulado(d) || esDeOtroContribuyente(d) || esEmitidoPorContribuyente(d) || _FUERA_DESTINOS.every((x) => !x.es(d))) continue;
    deLaBandeja.push(d);
    if (!_fueraDelMes(d, prefijo)) continue;
    const k = _fueraClave(d);
    if (k && (vistos.has(k) || yaCargado(k))) continue;
    if (k) vistos.add(k);
    const declarado = _declaradoEnOtroMes(d, prefijo);
    if (declarado) { otros.push(declarado); continue; }
    const i = _FUERA_DESTINOS.findIndex((x) => x.es(d));
    if (i >= 0) { bandeja[i].n++; bandeja[i].docs.push(_fueraNombrado(d)); }
  }
  let ventasAjenas = 0;
  for (const d of ventas) if (_fueraDelMes(d, prefijo) && ventaDeOtroEmisor(d)) ventasAjenas++;
  const apartados = [
    { uno: 'documento emitido por usted en Compras (posible venta), apartado', varios: 'documentos emitidos por usted en Compras (posibles ventas), apartados',
      panel: 'compras', accion: 'revisarPosiblesVentas', boton: '«¿Son ventas?»', n: posiblesVentas },
    { uno: 'documento de Compras dirigido a otro contribuyente, apartado', varios: 'documentos de Compras dirigidos a otro contribuyente, apartados',
      panel: 'compras', accion: 'revisarComprasAjenas', boton: '«Otro contribuyente»', n: ajenas },
    { uno: 'documento de Ventas emitido por otro contribuyente, apartado', varios: 'documentos de Ventas emitidos por otro contribuyente, apartados',
      panel: 'ventas', accion: 'revisarVentasAjenas', boton: '«Otro emisor»', n: ventasAjenas },
  ];
  // Counted as the window its button opens, for this month, will count them.
  const periodo = { mes: String(mes).padStart(2, '0'), anio: String(anio) };
  const sinVerificar = [
    { uno: 'documento de Compras y anexos nunca verificado en Hacienda', varios: 'documentos de Compras y anexos nunca verificados en Hacienda',
      panel: 'compras', accion: 'validarComprasMH', periodo, boton: '«Validar MH» de Compras',
      n: _pendientesDelPeriodoMH(compras, periodo) },
    { uno: 'documento de Ventas nunca verificado en Hacienda', varios: 'documentos de Ventas nunca verificados en Hacienda',
      panel: 'ventas', accion: 'validarVentasMH', periodo, boton: '«Validar MH» de Ventas',
      n: _pendientesDelPeriodoMH(ventas, periodo) },
  ];
  const r = {
    bandeja: bandeja.filter((x) => x.n > 0),
    apartados: apartados.filter((x) => x.n > 0),
    sinVerificar: sinVerificar.filter((x) => x.n > 0),
    declarados: _contarPorMes(otros),
    tarde: _llegadosDespues(compras, deLaBandeja, prefijo, meses),
    sinFecha: _fueraSinFecha(Array.isArray(bandejaCorreo) ? bandejaCorreo : []),
  };
  r.total = r.bandeja.concat(r.apartados, r.sinVerificar, r.declarados, r.tarde, r.sinFecha).reduce((s, x) => s + x.n, 0);
  _fueraAnulacionesDeclaradas(r, prefijo);
  return r;
}

// ---- documents an archived month declared and an invalidation event annulled after it ----

// Adds to the summary `r` of the month `prefijo` the events whose document an earlier archived
// month declared (`anulacionesDeclaradas`: [{documento, mes, archivo, n: 1, ...}]).
function _fueraAnulacionesDeclaradas(r, prefijo) {
  r.anulacionesDeclaradas = anulacionesDeclaradas({ despuesDe: prefijo }).map((a) => ({ ...a, n: 1, archivo: _mesArchivado(a.mes) }));
  r.total += r.anulacionesDeclaradas.length;
}

function _lineasAnulacionesDeclaradas(f) {
  return (f.anulacionesDeclaradas || []).map(_textoAnulacionDeclarada);
}

function _filasAnulacionesDeclaradas(f, fila) {
  (f.anulacionesDeclaradas || []).forEach((a) => {
    fila(_textoAnulacionDeclarada(a), a.archivo ? [['Reabrir ' + _nombreMesId(a.mes), 'libro', () => _fueraReabrir(a.archivo), 'reabrirMesArchivado']] : []);
  });
}

// "2 documentos de Octubre 2025 llegaron después de archivarlo".
function _textoTarde(x) {
  return x.n === 1 ? '1 documento de ' + _nombreMesId(x.mes) + ' llegó después de archivarlo'
    : x.n + ' documentos de ' + _nombreMesId(x.mes) + ' llegaron después de archivarlo';
}

function _tardeComo(x) {
  const reabrir = 'reabra ' + _nombreMesId(x.mes) + ' en Archivos';
  return x.alcance ? '(' + (x.n === 1 ? 'tómelo' : 'tómelos') + ' con «Incluir meses anteriores» de este mes o ' + reabrir + ')' : '(' + reabrir + ')';
}

// "Incluir meses anteriores" of the purchases book ticked, the late documents the inbox holds
// imported, and the book made again.
export function _fueraIncluirAnteriores(desdeBandeja) {
  for (const id of ['lIncluirAnt', 'a3IncluirAnt']) {
    const c = document.getElementById(id);
    if (c) c.checked = true;
  }
  if (desdeBandeja) _llamar(importarDesdeCorreo);
  return _llamar(genLibro);
}

// The archived month reopened: the archive, which reopens it, hears it announced.
function _fueraReabrir(archivo) {
  _redibujarAreas('reabrir-mes-archivado', { contribuyente: archivo.contribuyente, anio: archivo.anio, mes: archivo.carpeta });
}

function _fueraDocs(n) {
  return _contar(n, 'documento', 'documentos');
}

function _fueraTexto(x) {
  return _contar(x.n, x.uno, x.varios);
}

// The lines of the summary as plain text: the ZIP's file and the archive's question.
export function fueraDeCifrasLineas(f) {
  const lineas = [];
  f.bandeja.forEach((x) => {
    lineas.push(_fueraDocs(x.n) + ' de la Bandeja de Entrada sin pasar a ' + x.nombre + ' (botón «Importar desde correo» de ' + x.nombre + ')');
  });
  f.apartados.concat(f.sinVerificar).forEach((x) => { lineas.push(_fueraTexto(x) + ' (botón ' + x.boton + ')'); });
  (f.declarados || []).forEach((x) => { lineas.push(_textoYaDeclarados(x)); });
  (f.tarde || []).forEach((x) => { lineas.push(_textoTarde(x) + ' ' + _tardeComo(x)); });
  (f.sinFecha || []).forEach((x) => { lineas.push(_textoSinFecha(x) + ' (botón «Completar desde Hacienda» de la Bandeja de Entrada)'); });
  lineas.push(..._lineasAnulacionesDeclaradas(f));
  return lineas;
}

// "1 documento de la Bandeja de Entrada solo en PDF, sin fecha ni montos: puede ser de este mes".
function _textoSinFecha(x) {
  return _fueraDocs(x.n) + ' de la Bandeja de Entrada solo en PDF, sin fecha ni montos: ' + (x.n === 1 ? 'puede ser' : 'pueden ser') + ' de este mes';
}

// The documents a line stands for, one under another.
function _fueraDetalle(docs) {
  return _nodo('div', { className: 'fuera-detalle', style: 'margin:2px 0 0 14px;color:#555' },
    docs.map((x) => _nodo('div', { text: '· ' + _fueraTextoNombrado(x) })));
}

// What the month holds outside its figures could not be worked out: the figures are shown, and the
// user is told they may leave something out unseen.
export function _fueraNoRevisado(e) {
  console.error(e);
  velarixNotify('No se pudo revisar qué queda fuera de las cifras de este mes (' + _motivoFalla(e) + ').', 'err');
}

// Runs an action from a dialog: the dialog closes, its panel shows, the action opens its own.
function _fueraEjecutar(panel, accion, antes, args) {
  try { if (antes) antes(); } catch (e) { console.error(e); /* the dialog may be gone */ }
  try { sp(panel); } catch (e) { console.error(e); /* shell not ready */ }
  if (typeof accion === 'function' || _hayFuncion(accion)) _llamar(accion, ...(args || []));
}

// The summary as a box with one button per line; null when the month holds nothing outside.
// `antes` runs before an action (the settlement modal closes so that the action's dialog shows).
export function fueraDeCifrasCaja(f, antes) {
  if (!f || !f.total) return null;
  const caja = _nodo('div', { className: 'alert aw fuera-cifras', style: 'margin-top:10px;font-size:12px' }, [
    _nodo('b', { text: 'Fuera de estas cifras quedan:' }),
  ]);
  // Each button: [label, panel, action (a registered name or a function), its name for tests,
  // the action's arguments].
  function fila(texto, botones) {
    caja.appendChild(_nodo('div', { className: 'fuera-fila', style: 'display:flex;gap:8px;align-items:center;margin-top:4px' }, [
      _nodo('span', { style: 'flex:1', text: '• ' + texto }),
      ...botones.map(([etiqueta, panel, accion, nombre, args]) => _nodo('button', {
        type: 'button', className: 'btn btn-sm', 'data-accion': nombre || accion, text: etiqueta,
        onclick: () => { _fueraEjecutar(panel, accion, antes, args); },
      })),
    ]));
  }
  f.bandeja.forEach((x) => {
    fila(_fueraDocs(x.n) + ' de la Bandeja de Entrada sin pasar a ' + x.nombre, [['Importar a ' + x.nombre, x.panel, x.accion]]);
    if (x.docs && x.docs.length) caja.appendChild(_fueraDetalle(x.docs));
  });
  f.apartados.forEach((x) => { fila(_fueraTexto(x), [['Revisar', x.panel, x.accion]]); });
  f.sinVerificar.forEach((x) => { fila(_fueraTexto(x), [['Validar MH', x.panel, x.accion, x.accion, [x.periodo]]]); });
  (f.declarados || []).forEach((x) => { fila(_textoYaDeclarados(x) + ' — un crédito se toma una sola vez', []); });
  (f.tarde || []).forEach((x) => {
    const botones = [];
    if (x.alcance) botones.push(['Incluir meses anteriores', 'libro', () => _fueraIncluirAnteriores(x.enBandeja), 'incluirMesesAnteriores']);
    botones.push(['Reabrir ' + _nombreMesId(x.mes), 'libro', () => _fueraReabrir(x.archivo), 'reabrirMesArchivado']);
    fila(_textoTarde(x) + ' ' + _tardeComo(x), botones);
  });
  (f.sinFecha || []).forEach((x) => {
    fila(_textoSinFecha(x), [['Completar desde Hacienda', 'bandeja', 'completarDesdeMH']]);
    caja.appendChild(_fueraDetalle(x.docs));
  });
  _filasAnulacionesDeclaradas(f, fila);
  return caja;
}
