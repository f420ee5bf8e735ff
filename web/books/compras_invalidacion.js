// Invalidation events applied to the purchases and sales already loaded: read from a file or
// named by the mail download.

import { velarixNotify } from '../shell/avisos.js';
import { estaAnulado } from '../shell/helpers.js';
import { _alRedibujar, _contar, _docsCompras, _ventasLista } from '../shell/servicios.js';
import { actualizarMetricasLocal } from '../documents/bandeja.js';
import { renderCompras } from './compras_registro.js';
import {
  _codigoInvalidadoDe, _eventoDelEmisor, _nitEmisorEvento, _vPendienteInvalidacion, esEventoInvalidacion,
} from './ventas_invalidacion.js';
import { _refrescarVentas } from './compras_vistas.js';
import { _anotarSiDeclarado } from './anulaciones_declaradas.js';

export function _hexCodigo(v) {
  return String(v || '').toUpperCase().replace(/[^0-9A-F]/g, '');
}

// A parsed file that carries a document's body or summary, at its root or in its envelope.
function _esDocumentoRegular(obj) {
  if (!obj || typeof obj !== 'object') return false;
  let candidatos = [obj];
  if (Array.isArray(obj)) candidatos = obj.slice(0, 1);
  ['dteJson', 'dte', 'documento', 'data'].forEach((k) => {
    if (obj[k] && typeof obj[k] === 'object') candidatos.push(obj[k]);
  });
  return candidatos.some((o) => {
    return o && typeof o === 'object' && (o.cuerpoDocumento !== undefined || o.resumen !== undefined);
  });
}

// An invalidation event. A file whose name speaks of an annulment ("anulacion",
// "invalidacion") but whose content is a regular document (it has a body or a summary) is
// that document, not an event.
export function _esEventoInvalidacionCompras(obj, nombre) {
  try {
    const porNombre = /invalidaci[oó]n|anulaci[oó]n/.test(String(nombre || '').toLowerCase());
    return !!esEventoInvalidacion(obj, porNombre && _esDocumentoRegular(obj) ? '' : nombre);
  } catch (e) {
    // A file the event check cannot take is read as a document, whose reader says what it is.
    return false;
  }
}

function _codigoInvalidado(obj) {
  try { return String(_codigoInvalidadoDe(obj) || ''); } catch (e) { /* an event the reader cannot take is read by its usual fields below */ }
  if (!obj || typeof obj !== 'object') return '';
  return String(obj.codigoGeneracionInvalidado || obj.codigoDteInvalidado || (obj.documento && obj.documento.codigoGeneracion) || '');
}

// Marks the purchases and sales whose generation code, reduced to its hexadecimal digits, is
// `cod` and whose issuer is the event's (NIT digits `nit`); how many were not annulled before.
function _marcarAnuladosPorCodigo(cod, nit) {
  if (!cod) return 0;
  let nuevos = 0;
  const marcar = (esVenta) => (d) => {
    if (!d || _hexCodigo(d.codigoGen) !== cod || !_eventoDelEmisor(nit, d, esVenta)) return;
    if (!estaAnulado(d)) nuevos++;
    d.anuladoMH = true;
    d.estadoMH = 'Invalidado';
  };
  _docsCompras().forEach(marcar(false));
  _ventasLista().forEach(marcar(true));
  return nuevos;
}

export function _aplicarInvalidacion(obj, nombre, carga) {
  return _anularOAnotar(carga, nombre, obj, _hexCodigo(_codigoInvalidado(obj)), _nitEmisorEvento(obj));
}

// An event of a load (file `nombre`, parsed `obj` when it could be read) annulling the code `cod`
// of the issuer `nit`: the loaded records it names are marked; when an archived month declared
// that document, the load (`carga.anulaDeclarados`) names it with that month. How many were
// not annulled before.
export function _anularOAnotar(carga, nombre, obj, cod, nit) {
  const n = _marcarAnuladosPorCodigo(cod, nit);
  const a = cod ? _anotarSiDeclarado(obj, nombre, cod, nit) : null;
  if (a && carga && Array.isArray(carga.anulaDeclarados)) carga.anulaDeclarados.push(a);
  return n;
}

// The inbox, loaded, announces the invalidation events its download met.
_alRedibujar(['invalidados-correo'], (codigos) => { _aplicarInvalidadosCorreo(codigos); });

// The generation codes that the mail download's invalidation events named. The download drops
// the annulled documents from the inbox, but a purchase or sale imported before its event
// arrived is still here: it is marked as a loaded event file marks it, and a sale still to come
// is marked on arrival.
export function _aplicarInvalidadosCorreo(codigos) {
  if (!Array.isArray(codigos)) return 0;
  let nuevos = 0;
  codigos.forEach((c) => {
    // Each {codigo, nit}: the annulled code and the NIT of the issuer whose event named it.
    const inv = c && typeof c === 'object' ? c : {};
    nuevos += _marcarAnuladosPorCodigo(_hexCodigo(inv.codigo), inv.nit);
    _vPendienteInvalidacion(inv.codigo, inv.nit);
  });
  if (nuevos > 0) {
    renderCompras();
    _refrescarVentas();
    actualizarMetricasLocal();
    velarixNotify(_contar(nuevos, 'documento ya importado quedó ANULADO', 'documentos ya importados quedaron ANULADOS') +
      ' por un evento de invalidación llegado en el correo: ya no cuentan en los libros, los anexos ni la liquidación.', 'err');
  }
  return nuevos;
}
