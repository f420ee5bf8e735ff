// Perceptions annex, box 163 of the F-07: every purchase whose supplier, as perception
// agent, charged the 1% VAT perception. It has no records of its own: it reads `docs`.

import { ffecha, fmt } from '../shell/helpers.js';
import { _dinPor, _dinSuma, _dinTexto, _montoDe } from '../shell/dinero.js';
import { _nodo } from '../shell/nodos.js';
import { _codigoAnexo } from './anexos_comun.js';
import {
  _anxCeldaCorta, _anxDescargarCSV, _anxDescargarExcel, _anxDocsDelMes, _anxFilaPie, _anxFilas, _anxFiltrar,
  _anxIniciarVista, _anxNoticia,
} from './anexos_cuadro.js';

// One annex row: agent NIT, date, type, series, document number, subject amount,
// perception, agent DUI, annex number. Amounts always positive (the portal subtracts
// credit notes by their type); the subject amount is the inverse of the agent's 1%.
function _percepFila(d) {
  const perc = Math.abs(_montoDe(d.percepcion));
  return [
    String(d.nitProv || '').replace(/-/g, ''),
    d.fecha ? ffecha(d.fecha) : '',
    d.tipoDte == null ? '' : String(d.tipoDte),
    String(d.selloRecep || d.selloRecibido || '').replace(/\s/g, ''),
    _codigoAnexo(d.codigoGen),
    _dinTexto(_dinPor(perc, 1, 0.01)),
    _dinTexto(perc),
    d.duiProv || '',
    8,
  ];
}

// The annex: its rows are a pure function of the documents and the declared month.
export const ANEXO_PERCEPCIONES = {
  mesId: 'pMes', anioId: 'pAnio', vacio: 'Sin percepciones',
  filas(docs, periodo) {
    // Only the few records with a perception are judged for the month.
    const conPercepcion = (docs || []).filter((d) => d && _montoDe(d.percepcion) > 0);
    return _anxDocsDelMes(conPercepcion, periodo).map((d) => ({ doc: d, campos: _percepFila(d) }));
  },
  nombre(p, ext) { return 'Percepcion_Cas163_F07_' + p.anio + p.mes + ext; },
  libro(p, filas) {
    return {
      hoja: 'Percepciones_Cas163', anchos: null,
      aoa: [['A:NIT Agente', 'B:Fecha', 'C:Tipo Doc', 'D:Serie', 'E:N Documento', 'F:Monto Sujeto',
        'G:Monto Percepcion 1%', 'H:DUI Agente', 'I:N Anexo']].concat(filas.map((f) => f.campos)),
    };
  },
};

export function getPercepRows(periodo) {
  const { p, filas } = _anxFilas(ANEXO_PERCEPCIONES, periodo);
  return { p, rows: filas.map((f) => f.campos) };
}

export function dlPercepCSV(periodo) { _anxDescargarCSV(ANEXO_PERCEPCIONES, periodo); }

export function dlPercepExcel(periodo) { _anxDescargarExcel(ANEXO_PERCEPCIONES, periodo); }

export function genPercep() {
  const { p, rows } = getPercepRows();
  const vista = _anxIniciarVista({ vista: 'prevPercep', titulo: 'pTit', cuerpo: 'tbPercepBody', pie: 'tbPercepFoot' },
    p, rows.length, 9, 'Sin percepciones');
  if (!vista) return;
  const { cuerpo, pie } = vista;
  let sumF = 0;
  let sumG = 0;
  let notas = 0;
  for (const r of rows) {
    const nc = r[2] === '05';
    sumF = _dinSuma(sumF, _montoDe(r[5]));
    sumG = _dinSuma(sumG, _montoDe(r[6]));
    if (nc) notas = _dinSuma(notas, _montoDe(r[6]));
    const tr = _nodo('tr');
    if (nc) tr.style.color = '#c0392b';
    tr.appendChild(_nodo('td', { style: 'font-family:monospace;font-size:10px', text: r[0] }));
    tr.appendChild(_nodo('td', { text: r[1] }));
    const tdTipo = _nodo('td');
    tdTipo.appendChild(_nodo('span', { className: 'cod', text: r[2] }));
    tr.appendChild(tdTipo);
    tr.appendChild(_anxCeldaCorta(r[3], 22, 5));
    tr.appendChild(_anxCeldaCorta(r[4], 22, 5));
    tr.appendChild(_nodo('td', { className: 'num', style: 'text-align:right', text: fmt(r[5]) }));
    tr.appendChild(_nodo('td', { className: 'num', style: 'text-align:right;font-weight:700;color:#155724', text: fmt(r[6]) }));
    tr.appendChild(_nodo('td', { text: r[7] }));
    tr.appendChild(_nodo('td', { style: 'text-align:center;font-weight:700', text: '8' }));
    cuerpo.appendChild(tr);
  }
  if (pie) {
    function filaPie(texto, f, g, estilo) { return _anxFilaPie(pie, texto, 5, [f, g], 2, estilo); }
    filaPie('TOTALES Anexo 163 — CCF y NC en positivo (MH resta las NC)', fmt(sumF), fmt(sumG));
    if (notas > 0) {
      filaPie('⚠ NC incluidas en positivo (tipo 05) — MH las resta al procesar',
        '-' + fmt(_dinPor(notas, 1, 0.01)), '-' + fmt(notas), 'color:#c0392b');
      filaPie('✓ NETO percepción (= columna Perc.1% del Libro)', '', fmt(sumG - 2 * notas), 'color:#155724');
    }
  }
  _anxFiltrar('tbPercep');
}

export function limpiarPercepciones() {
  const prev = document.getElementById('prevPercep');
  if (prev) prev.style.display = 'none';
  _anxNoticia(['Vista de Percepciones limpiada.', '',
    'Nota: las percepciones provienen de las compras cargadas (CCF con IVA percibido), por eso no se borran desde aquí. Para quitarlas, elimine la compra correspondiente en la pestaña Compras.'].join('\n'));
}
