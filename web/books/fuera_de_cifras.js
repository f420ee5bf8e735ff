// What a month holds outside the figures of its books, annexes and settlement: inbox documents
// of the month that no register or annex took in, documents set apart for the user's choice, and
// documents never checked with the tax authority. The settlement, its ZIP and the archive name
// them, each with the action that takes them in or checks them.

import { esParaCompras, estaAnulado } from '../shell/helpers.js';
import { _nodo } from '../shell/nodos.js';
import { bandejaCorreo, ventasDocs } from '../shell/estado.js';
import { _contar, _docsCompras, _hayFuncion, _llamar, _registrarFunciones } from '../shell/servicios.js';
import { sp } from '../shell/navegacion.js';
import { importarDesdeCorreo } from './compras_ingreso.js';
import { revisarVentasAjenas, ventaDeOtroEmisor } from './verificacion_receptor.js';
import {
  importarAnticiposDesdeCorreo, importarRetencionesDesdeCorreo, importarSujetosDesdeCorreo,
} from './anexos_bandeja.js';
import {
  _compraAjenaPendiente, _esPosibleVenta, esDeOtroContribuyente, esEmitidoPorContribuyente, revisarComprasAjenas,
  revisarPosiblesVentas,
} from '../authority/directorio.js';
import {
  _delPeriodoMH, _pendienteVerificarMH, validarComprasMH, validarVentasMH,
} from '../authority/verificacion.js';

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
  revisarPosiblesVentas, revisarComprasAjenas, revisarVentasAjenas, validarComprasMH, validarVentasMH,
});

function _fueraDelMes(d, prefijo) {
  return !!d && String(d.fecha || '').slice(0, 7) === prefijo;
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
  const cargados = new Set();
  for (const d of compras) if (d) cargados.add(_fueraClave(d));
  for (const d of ventas) if (d) cargados.add(_fueraClave(d));
  cargados.delete('');
  const bandeja = _FUERA_DESTINOS.map((x) => ({ nombre: x.nombre, panel: x.panel, accion: x.accion, n: 0 }));
  const vistos = new Set();
  for (const d of (Array.isArray(bandejaCorreo) ? bandejaCorreo : [])) {
    if (!_fueraDelMes(d, prefijo) || estaAnulado(d) || esDeOtroContribuyente(d) || esEmitidoPorContribuyente(d)) continue;
    const k = _fueraClave(d);
    if (k && (cargados.has(k) || vistos.has(k))) continue;
    if (k) vistos.add(k);
    const i = _FUERA_DESTINOS.findIndex((x) => x.es(d));
    if (i >= 0) bandeja[i].n++;
  }
  const delMes = compras.filter((d) => _fueraDelMes(d, prefijo) && !estaAnulado(d));
  const ventasMes = ventas.filter((d) => _fueraDelMes(d, prefijo) && !estaAnulado(d));
  const apartados = [
    { uno: 'documento emitido por usted en Compras (posible venta), apartado', varios: 'documentos emitidos por usted en Compras (posibles ventas), apartados',
      panel: 'compras', accion: 'revisarPosiblesVentas', boton: '«¿Son ventas?»', n: delMes.filter(_esPosibleVenta).length },
    { uno: 'documento de Compras dirigido a otro contribuyente, apartado', varios: 'documentos de Compras dirigidos a otro contribuyente, apartados',
      panel: 'compras', accion: 'revisarComprasAjenas', boton: '«Otro contribuyente»', n: delMes.filter(_compraAjenaPendiente).length },
    { uno: 'documento de Ventas emitido por otro contribuyente, apartado', varios: 'documentos de Ventas emitidos por otro contribuyente, apartados',
      panel: 'ventas', accion: 'revisarVentasAjenas', boton: '«Otro emisor»', n: ventasMes.filter(ventaDeOtroEmisor).length },
  ];
  // Counted as the window its button opens, for this month, will count them.
  const periodo = { mes: String(mes).padStart(2, '0'), anio: String(anio) };
  const sinVerificar = [
    { uno: 'documento de Compras y anexos nunca verificado en Hacienda', varios: 'documentos de Compras y anexos nunca verificados en Hacienda',
      panel: 'compras', accion: 'validarComprasMH', periodo, boton: '«Validar MH» de Compras',
      n: _delPeriodoMH(compras, periodo).filter(_pendienteVerificarMH).length },
    { uno: 'documento de Ventas nunca verificado en Hacienda', varios: 'documentos de Ventas nunca verificados en Hacienda',
      panel: 'ventas', accion: 'validarVentasMH', periodo, boton: '«Validar MH» de Ventas',
      n: _delPeriodoMH(ventas, periodo).filter(_pendienteVerificarMH).length },
  ];
  const r = {
    bandeja: bandeja.filter((x) => x.n > 0),
    apartados: apartados.filter((x) => x.n > 0),
    sinVerificar: sinVerificar.filter((x) => x.n > 0),
  };
  r.total = r.bandeja.concat(r.apartados, r.sinVerificar).reduce((s, x) => s + x.n, 0);
  return r;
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
  return lineas;
}

// Runs an action from a dialog: the dialog closes, its panel shows, the action opens its own.
function _fueraEjecutar(panel, accion, antes, args) {
  try { if (antes) antes(); } catch (e) { console.error(e); /* the dialog may be gone */ }
  try { sp(panel); } catch (e) { console.error(e); /* shell not ready */ }
  if (_hayFuncion(accion)) _llamar(accion, ...(args || []));
}

// The summary as a box with one button per line; null when the month holds nothing outside.
// `antes` runs before an action (the settlement modal closes so that the action's dialog shows).
export function fueraDeCifrasCaja(f, antes) {
  if (!f || !f.total) return null;
  const caja = _nodo('div', { className: 'alert aw fuera-cifras', style: 'margin-top:10px;font-size:12px' }, [
    _nodo('b', { text: 'Fuera de estas cifras quedan:' }),
  ]);
  function fila(texto, etiqueta, panel, accion, args) {
    caja.appendChild(_nodo('div', { className: 'fuera-fila', style: 'display:flex;gap:8px;align-items:center;margin-top:4px' }, [
      _nodo('span', { style: 'flex:1', text: '• ' + texto }),
      _nodo('button', { type: 'button', className: 'btn btn-sm', 'data-accion': accion, text: etiqueta, onclick: () => { _fueraEjecutar(panel, accion, antes, args); } }),
    ]));
  }
  f.bandeja.forEach((x) => { fila(_fueraDocs(x.n) + ' de la Bandeja de Entrada sin pasar a ' + x.nombre, 'Importar a ' + x.nombre, x.panel, x.accion); });
  f.apartados.forEach((x) => { fila(_fueraTexto(x), 'Revisar', x.panel, x.accion); });
  f.sinVerificar.forEach((x) => { fila(_fueraTexto(x), 'Validar MH', x.panel, x.accion, [x.periodo]); });
  return caja;
}
