// The registers of the period kept on disk as they change, so that a reload, a closed window or
// a browser that died loses none of the work: the engine keeps one copy per taxpayer (its NIT,
// or its profile when it has none) and period being worked (whose and which month the work is,
// by the shell's rule in periodo_trabajo.js), apart from the archive, and offers each copy back
// under the period its records belong to, or lets the user discard it, once no open window
// holds it (trabajo_ofertas.js). This file is what changed: a save measures the lists and sends
// what differs from the copy; when to look is trabajo_vigilancia.js, the requests
// trabajo_envio.js, and the copy goes in pieces, each written again only when one of its
// records changes (trabajo_tramos.js). Archiving a period settles its copies; archiving stays
// the user's own act.

import { bandejaCorreo } from '../shell/estado.js';
import { _alRedibujar, _docsCompras, _ventasLista } from '../shell/servicios.js';
import { _periodoDelTrabajo, _titularDelTrabajo } from '../shell/periodo_trabajo.js';
import { _trabCopia, _trabIdentidad } from './trabajo_tramos.js';
import { _trabEnCola, _trabEnviarIndice, _trabEnviarTramos, _trabFalla, _trabIdsTenidos, _trabLlave, _trabMisma, _trabMismoTitular,
  _trabPost, _trabTener, _trabTenida, _trabTramos, _trabVentana } from './trabajo_envio.js';
import { _registrarGuardadoTrabajo, _trabMirarCompleto } from './trabajo_vigilancia.js';
import { _trabHayOferta, _trabNombre, _trabOfrecer, _trabPeriodoTexto, _trabSinOferta } from './trabajo_ofertas.js';
import { saldosDe } from '../books/saldos_liquidacion.js';

// The PDF text the kept registers carry at most, as the copy takes it.
export const _TRAB_PDF_MAX = _trabTramos.pdfMax;

// Whose and which month the work is, the records counted by month as the copy last measured
// them (no pass over the lists of its own).
function _trabClaveActual() {
  return _periodoDelTrabajo(_trabTramos.meses);
}

// What goes with the registers besides their pieces: the settlement's typed carry-overs of the
// period, and what the authority said of the inbox's documents, which the engine's download
// does not hold.
function _trabExtra(clave) {
  const saldos = saldosDe(clave.anio, clave.mes);
  const mh = _trabBandejaMH().map((d) => _trabCopia(d, false));
  return JSON.stringify({ ...(saldos ? { saldos } : {}), ...(mh.length ? { bandejaMH: mh } : {}) });
}

// The inbox's records the authority's look-up or verification has answered for.
function _trabBandejaMH() {
  return (Array.isArray(bandejaCorreo) ? bandejaCorreo : []).filter((d) => d && (d.origenMH || d.estadoMH || d.anuladoMH));
}

// The registers were emptied: by the user in the period being worked, whose copy goes too; for
// another taxpayer or period, whose copy stays on disk for later.
async function _trabVaciados(clave) {
  _trabTramos.olvidar();
  const tenida = _trabTenida();
  if (!tenida) return;
  if (_trabMisma(tenida, clave)) {
    const j = await _trabPost({ accion: 'descartar', ..._trabLlave(tenida) });
    if (!j || j.ok !== true) return;
  } else {
    await _trabPost({ accion: 'latido', ventana: _trabVentana });
  }
  _trabTener(null);
}

// Whether the lists hold every record of the last save: the same work moved to another period.
function _trabContieneAnterior(compras, ventas) {
  const ahora = new Set(compras.concat(ventas).map(_trabIdentidad).filter(Boolean));
  return _trabIdsTenidos().every((k) => ahora.has(k));
}

// The extras last measured (measured again only when an event announced changes, or the copy
// starts afresh).
let _trabExtraVisto = null;

// The key's copy is this page's from now on: the same work moved to another period of its
// taxpayer takes the copy under the old key away; work of another period or taxpayer that
// these lists replaced stays, and is offered.
async function _trabTomada(clave, compras, ventas) {
  const anterior = _trabTenida();
  const movida = anterior && !_trabMisma(anterior, clave) && _trabMismoTitular(anterior, clave) && _trabContieneAnterior(compras, ventas);
  _trabTener(clave, _trabTramos.identidades());
  if (movida) await _trabPost({ accion: 'descartar', ..._trabLlave(anterior) });
  else if (anterior && !_trabMisma(anterior, clave)) _trabOfrecer();
}

// Other work seen by a look whose save was held back: the save that goes is a new series.
let _trabOtrasVistas = false;

async function _trabGuardarUnaVez() {
  if (_trabPorAsentar) return;
  const compras = _docsCompras();
  const ventas = _ventasLista();
  if (!compras.length && !ventas.length) {
    await _trabVaciados(_trabClaveActual());
    return;
  }
  const completo = _trabMirarCompleto();
  const copia = _trabTramos;
  // The look first: the period of the work is the one its records, as measured, belong to.
  const otras = await copia.mirar(compras, ventas, completo) || _trabOtrasVistas;
  const clave = _trabClaveActual();
  // A copy offered at start and not yet recovered is not written over.
  if (_trabHayOferta(clave)) {
    _trabOtrasVistas = otras;
    _trabFalla('Hay trabajo sin archivar de ' + _trabNombre(clave) + ', ' + _trabPeriodoTexto(clave) +
      ' que no ha recuperado: mientras no lo recupere o lo descarte, lo que carga ahora no se guarda en el disco.', 'info');
    return;
  }
  _trabOtrasVistas = false;
  const misma = _trabMisma(clave, copia.clave);
  if (completo || !misma || otras || _trabExtraVisto === null) _trabExtraVisto = _trabExtra(clave);
  const extra = _trabExtraVisto;
  // The archived registers, unchanged, are not kept again.
  if (misma && copia.asentado !== null && !otras && !copia.haySucios() && extra === copia.asentado) return;
  // Another key, other work in the lists or the archived registers changed: a new series,
  // every piece and its index; the key's earlier copy stays until that index is in.
  if (!misma || otras || copia.asentado !== null) copia.empezada(clave);
  if (!await _trabEnviarTramos(clave)) return;
  const nueva = !copia.indiceHecho;
  if (await _trabEnviarIndice(clave, extra) && nueva) await _trabTomada(clave, compras, ventas);
}
_registrarGuardadoTrabajo(_trabGuardarUnaVez);

// The registers in the lists are what the archive holds, when the work's period (measured
// afresh) is `archivado` or, without it, whatever it is: not kept until they change. Saves
// queued before wait for it.
let _trabPorAsentar = false;
async function _trabAsentarYa(archivado) {
  try {
    await _trabTramos.mirar(_docsCompras(), _ventasLista(), true);
    const clave = _trabClaveActual();
    if (archivado && !_trabMisma(clave, archivado)) return;
    _trabExtraVisto = _trabExtra(clave);
    _trabTramos.asentar(clave, _trabExtraVisto);
  } finally {
    _trabPorAsentar = false;
  }
}

// A period of the active taxpayer was archived: every copy of it is settled, since the archive
// holds the period now. When the work on screen still belongs to it (the shell's rule has let
// the archived month's choice go), the same registers are not kept again until they change;
// otherwise the next save keeps them under the period they belong to now.
async function _trabArchivado(mes, anio) {
  const archivado = { ..._titularDelTrabajo(), anio: String(anio), mes: String(mes).padStart(2, '0') };
  _trabPorAsentar = true;
  await _trabEnCola(async () => {
    // A look that fails (a record that cannot be written out) leaves the registers to the next
    // save, which says why they are not kept; the archive's copy is settled all the same.
    await _trabAsentarYa(archivado).catch(() => {});
    const j = await _trabPost({ accion: 'descartar', ..._trabLlave(archivado) }).catch(() => null);
    if (j && j.ok === true && _trabMisma(_trabTenida(), archivado)) _trabTener(null);
    if (j && j.ok === true) _trabSinOferta(archivado);
  });
}
_alRedibujar(['periodo-archivado'], _trabArchivado);

// A reopened month holds what its archive holds: nothing unarchived until it changes. The copy
// of the work it replaced stays on disk, under its own period, and is offered.
_alRedibujar(['periodo-reabierto'], () => {
  _trabPorAsentar = true;
  if (_trabTenida()) _trabPost({ accion: 'latido', ventana: _trabVentana }).then(_trabOfrecer, () => {});
  _trabTener(null);
  _trabEnCola(() => _trabAsentarYa(null)).catch(() => {});
});
