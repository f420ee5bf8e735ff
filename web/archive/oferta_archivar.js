// The offer under each generated book to archive its month: made each time a book is generated,
// only for a period that holds something to archive, and removed when the taxpayer changes.

import { _icono, _nodo, _porId } from '../shell/nodos.js';
import { _alCambiarContribuyente, _alRedibujar, _docsCompras, _ventasLista } from '../shell/servicios.js';
import { _paneles } from '../shell/paneles.js';
import { _mesesPeriodo } from '../books/periodo.js';
import { _mesArchivado } from '../shell/archivo_declarados.js';
import { _archMesNombre, archivarPeriodo } from './archivar.js';
import { _archPrefijo } from './sesion_periodo.js';

// The archive offers under the books belong to the taxpayer and the month they were made for.
export function _archQuitarOfertas() {
  for (const { mes } of _paneles('libro')) {
    const el = _porId('archBtn_' + mes);
    if (el) el.remove();
  }
}

_alCambiarContribuyente(_archQuitarOfertas);

// The offer under the book whose month selector is idMes: "Archivar <mes> <año>", made each time
// a book is generated.
_alRedibujar(['libro-generado'], (idMes, idAnio) => { _archBotonEn(idMes, idAnio); });

// Whether the period holds anything to archive: a purchase, annex or sales record dated in it,
// or in the earlier months the purchases book takes in when asked to.
function _archPeriodoConDocumentos(mes, anio) {
  const caja = _porId('lIncluirAnt');
  const meses = _mesesPeriodo(String(anio), String(mes), !!(caja && caja.checked));
  const dentro = (d) => !!d && !!d.fecha && meses.some((pre) => String(d.fecha).indexOf(pre) === 0);
  return _docsCompras().some(dentro) || _ventasLista().some(dentro);
}

export function _archBotonEn(idMes, idAnio) {
  const selMes = _porId(idMes);
  const selAnio = _porId(idAnio);
  if (!selMes || !selAnio || !selMes.value || !selAnio.value) return;
  const mes = selMes.value;
  const anio = selAnio.value;
  const host = selMes.closest('.card') || (selMes.parentNode && selMes.parentNode.parentNode);
  if (!host) return;
  const previo = _porId('archBtn_' + idMes);
  if (previo) previo.remove();
  // A period with nothing in it has nothing to archive, and archiving it would only replace an
  // archived month of the same name with empty books.
  if (!_archPeriodoConDocumentos(mes, anio)) return;
  host.appendChild(_archOferta(idMes, mes, anio, !!_mesArchivado(_archPrefijo(mes, anio))));
}

// The offer box of the period under the book of idMes; once the period is archived it says so,
// and its button archives it again.
function _archOferta(idMes, mes, anio, archivado) {
  const periodo = _archMesNombre(mes) + ' ' + anio;
  const boton = _nodo('button', {
    type: 'button', className: 'btn',
    style: 'background:#157347;color:#fff;border-color:#157347',
    onclick: () => { archivarPeriodo(mes, anio); },
  }, [_icono('device-floppy'), (archivado ? 'Archivar de nuevo ' : 'Archivar ') + periodo]);
  const caja = _nodo('div', {
    id: 'archBtn_' + idMes,
    style: 'margin-top:12px;background:#eef7f0;border:1px solid #bfe3cd;border-radius:9px;padding:10px 14px;' +
      'display:flex;flex-wrap:wrap;align-items:center;gap:10px',
  }, archivado ? [
    _nodo('span', { style: 'font-weight:700;color:#157347' }, [_icono('circle-check'), ' ' + periodo + ' está archivado.']),
    _nodo('span', { style: 'font-size:12px;color:#4a5a4f', text: 'Si cambia algo de este período, archívelo de nuevo: se reemplaza lo archivado.' }),
    _nodo('span', { style: 'flex:1' }),
    boton,
  ] : [
    _nodo('span', { style: 'font-weight:700;color:#157347' }, [_icono('archive'), ' ¿Guardar este período en el archivo?']),
    _nodo('span', { style: 'font-size:12px;color:#4a5a4f', text: 'Se archivan los tres libros, los anexos y los documentos que los formaron.' }),
    _nodo('span', { style: 'flex:1' }),
    boton,
  ]);
  caja.dataset.mes = String(mes);
  caja.dataset.anio = String(anio);
  return caja;
}

// The offers of a period just archived say that it is, where they stand.
_alRedibujar(['periodo-archivado'], (mes, anio) => {
  for (const { mes: idMes } of _paneles('libro')) {
    const el = _porId('archBtn_' + idMes);
    if (el && el.dataset.mes === String(mes) && el.dataset.anio === String(anio)) el.replaceWith(_archOferta(idMes, mes, anio, true));
  }
});
