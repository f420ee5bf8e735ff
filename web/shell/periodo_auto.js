// Sets every period selector to the month most of the loaded documents belong to.

import { _periodoIngresoTerminado, _periodoMoviendoSelectores } from './periodo_trabajo.js';
import { bandejaCorreo, docs } from './estado.js';
import { _ventasLista } from './servicios.js';
import { _selectoresPeriodo } from './paneles.js';
import { velarixNotify } from './avisos.js';
import { MESES } from './helpers.js';

// The most frequent "aaaa-mm" among the records of the lists, in their order; a tie goes to
// the period seen first. Null when no record has a date.
export function _periodoMasFrecuente(listas) {
  const cuentas = {};
  const orden = [];
  listas.forEach((lista) => {
    (Array.isArray(lista) ? lista : []).forEach((d) => {
      if (!d || d.fecha === undefined || d.fecha === null || d.fecha === '') return;
      const p = String(d.fecha).substring(0, 7);
      if (!Object.prototype.hasOwnProperty.call(cuentas, p)) { cuentas[p] = 0; orden.push(p); }
      cuentas[p]++;
    });
  });
  let mejor = null;
  orden.forEach((p) => { if (mejor === null || cuentas[p] > cuentas[mejor]) mejor = p; });
  return mejor;
}

// The page moves the selectors: their change events are no choice of the user's.
export function _ponerPeriodo(ids, valor) {
  _periodoMoviendoSelectores(() => ids.forEach((id) => {
    const el = document.getElementById(id);
    if (!el) return;
    el.value = valor;
    try { el.dispatchEvent(new Event('change')); } catch (e) { console.error(e); /* a listener's failure is its own */ }
  }));
}

// Every intake ends here: the areas hear of it whether or not a selector moves.
export function _autoSetPeriodo() {
  _periodoIngresoTerminado();
  const listas = [
    docs,
    _ventasLista(),
    bandejaCorreo,
  ];
  const periodo = _periodoMasFrecuente(listas);
  if (periodo === null) return;
  const partes = periodo.split('-');
  const anio = partes[0];
  const mes = partes.length > 1 ? partes[1] : '';
  // Every panel of the table: the months first, then the years.
  const pares = _selectoresPeriodo();
  const antes = _periodoMostrado(pares);
  _ponerPeriodo(pares.map((p) => p[0]), mes);
  _ponerPeriodo(pares.map((p) => p[1]), anio);
  // The books, annexes and settlement now show another month: the user is told which, so that
  // work meant for the month they had is not done in this one unseen.
  if (antes && antes !== periodo) {
    velarixNotify('Período cambiado a ' + (MESES[parseInt(mes, 10)] || mes) + ' ' + anio + ' (antes ' + _nombrePeriodo(antes) +
      '): es el mes de la mayoría de los documentos cargados. Si trabaja otro mes, elíjalo en el libro.', 'info');
  }
}

// The period the first panel's selectors show, "aaaa-mm"; null when they show none.
function _periodoMostrado(pares) {
  for (const [idMes, idAnio] of pares) {
    const m = document.getElementById(idMes);
    const a = document.getElementById(idAnio);
    if (m && a && m.value && a.value) return String(a.value) + '-' + String(m.value).padStart(2, '0');
  }
  return null;
}

function _nombrePeriodo(p) {
  return (MESES[parseInt(p.slice(5, 7), 10)] || p.slice(5, 7)) + ' ' + p.slice(0, 4);
}
