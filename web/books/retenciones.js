// Retentions annex, box 162 of the F-07: the 1% VAT that customers acting as retention
// agents withheld, one retention receipt (type 07) each, kept in `docs`.

import { _mesNombre, ffecha, fmt } from '../shell/helpers.js';
import { _dinPor, _dinSuma, _dinTexto, _montoDe } from '../shell/dinero.js';
import { _nodo } from '../shell/nodos.js';
import { _alRedibujar, _docsCompras } from '../shell/servicios.js';
import {
  _dteElse, _dteIvaRetenido, _dteRespuesta, _dteSelloDeRespuesta, _dteSobre, _jsonDTETolerante, parseJSON,
} from '../documents/lector_dte.js';
import { _codigoAnexo } from './anexos_comun.js';
import { periodoDeDocs } from './periodo.js';
import {
  _anxAjenosCargados, _anxBotonesDialogo, _anxBotonFila, _anxCabeceraDialogo, _anxCampoDialogo, _anxCeldaAcciones, _anxCeldaCorta,
  _anxDescargarCSV, _anxDescargarExcel, _anxDialogo, _anxFilaPie, _anxFilas, _anxFiltrar,
  _anxGuardar, _anxIniciarVista, _anxLeerArchivos, _anxLeerTexto, _anxRegistroBase, _anxSeccion, _anxTomarNuevo,
  _anxTrasCambio, _anxTrasCarga,
} from './anexos_cuadro.js';
import { _elimDeAnexo, _impAnexo, _limpiarAnexo } from './anexos_bandeja.js';

// The retained VAT of a receipt: totalIVAretenido, or retencion when that is 0.
export function _retRetenido(d) {
  return _montoDe(d.totalIVAretenido) || _montoDe(d.retencion);
}

// The amount subject to retention: as stated, else the taxed amount, else derived from
// the retained 1%.
function _retSujeto(d) {
  const ret = _retRetenido(d);
  let suj = _montoDe(d.totalSujetoRetencion) || _montoDe(d.comprasIntGravadas);
  if (!suj && ret > 0) suj = _dinPor(ret, 1, 0.01);
  return suj;
}

function _retFila(d) {
  return [
    String(d.nitProv || '').replace(/-/g, ''),
    d.fecha ? ffecha(d.fecha) : '',
    '07',
    String(d.selloRecep || d.selloRecibido || '').replace(/\s/g, ''),
    _codigoAnexo(d.codigoGen),
    _dinTexto(_retSujeto(d)),
    _dinTexto(_retRetenido(d)),
    d.duiProv || '',
    7,
  ];
}

// The retention receipts of a period {mes, anio, incluirAnt} that count, in list order: those of
// type 07 with a retained amount that the period's rule takes (annulled ones, nameless ones,
// those set apart as another taxpayer's and those another archived month declared left out),
// with the count of the declared ones by month. Box 162, its annex and the taxpayer sales book
// all ask here.
export function retencionesDelPeriodo(lista, periodo) {
  const p = periodoDeDocs((lista || []).filter((d) => d && String(d.tipoDte) === '07' && _retRetenido(d) > 0), periodo);
  return { recibos: p.fdocs, yaDeclarados: p.yaDeclarados };
}

export const ANEXO_RETENCIONES = {
  mesId: 'retMes', anioId: 'retAnio', vacio: 'Sin retenciones para este período.',
  filas(docs, periodo) {
    // The declared month only: the portal takes dates of that month and year alone.
    return retencionesDelPeriodo(docs, { mes: periodo.mes, anio: periodo.anio }).recibos.map((d) => ({ doc: d, campos: _retFila(d) }));
  },
  nombre(p, ext) { return (ext === '.csv' ? 'Retencion_Cas162_F07_' : 'Retencion_Cas162_') + p.anio + p.mes + ext; },
  libro(p, filas) {
    const rows = filas.map((f) => f.campos);
    const sumF = _dinSuma(rows.map((r) => r[5]));
    const sumG = _dinSuma(rows.map((r) => r[6]));
    return {
      hoja: 'Retenciones162', anchos: [16, 12, 8, 34, 34, 12, 14, 8, 8],
      aoa: [
        ['RETENCIONES IVA 1% — CASILLA 162 (F-07 V14)'],
        ['Período:', _mesNombre(p.mes).toUpperCase() + ' ' + p.anio],
        [],
        ['NIT AGENTE', 'FECHA', 'TIPO DOC', 'SERIE (SELLO RECEPCION)', 'N° DOCUMENTO (COD. GENERACION)',
          'MONTO SUJETO', 'IVA RETENIDO 1%', 'DUI', 'N° ANEXO'],
      ].concat(rows, [['', '', '', '', 'TOTALES', _dinTexto(sumF), _dinTexto(sumG)]]),
    };
  },
};

export function getRetRows(periodo) {
  const { p, filas } = _anxFilas(ANEXO_RETENCIONES, periodo);
  return { p, rows: filas.map((f) => f.campos), recs: filas.map((f) => f.doc) };
}

export function dlRetCSV(periodo) { _anxDescargarCSV(ANEXO_RETENCIONES, periodo); }

export function dlRetExcel(periodo) { _anxDescargarExcel(ANEXO_RETENCIONES, periodo); }

// Withholdings verified at the tax authority: the annex is made again with their states.
_alRedibujar(['retenciones-verificadas'], () => { genRet(); });

export function genRet() {
  const { p, rows, recs } = getRetRows();
  const vista = _anxIniciarVista({ vista: 'prevRet', titulo: 'retTit', cuerpo: 'tbRetBody', pie: 'tbRetFoot' },
    p, rows.length, 10, 'Sin retenciones (tipo 07) en este período');
  if (!vista) return;
  const { cuerpo, pie } = vista;
  const lista = _docsCompras();
  let sumF = 0;
  let sumG = 0;
  rows.forEach((r, k) => {
    const pos = lista.indexOf(recs[k]);
    sumF = _dinSuma(sumF, _montoDe(r[5]));
    sumG = _dinSuma(sumG, _montoDe(r[6]));
    const tr = _nodo('tr');
    tr.dataset.pos = String(pos);
    tr.appendChild(_nodo('td', { style: 'font-family:monospace;font-size:10px', text: r[0] }));
    tr.appendChild(_nodo('td', { text: r[1] }));
    const tdTipo = _nodo('td');
    tdTipo.appendChild(_nodo('span', { className: 'cod', text: '07' }));
    tr.appendChild(tdTipo);
    tr.appendChild(_anxCeldaCorta(r[3], 28, 5));
    tr.appendChild(_anxCeldaCorta(r[4], 22, 5));
    tr.appendChild(_nodo('td', { className: 'num', style: 'text-align:right;font-weight:700', text: fmt(r[5]) }));
    tr.appendChild(_nodo('td', { className: 'num', style: 'text-align:right;font-weight:700;color:#0c447c', text: fmt(r[6]) }));
    tr.appendChild(_nodo('td', { text: r[7] }));
    tr.appendChild(_nodo('td', { style: 'text-align:center;font-weight:700', text: '7' }));
    const ed = _anxBotonFila('edit', 'Editar esta retención', '', () => editarRetencion(pos));
    const qu = _anxBotonFila('trash', 'Quitar del anexo de retenciones', 'btn-danger', () => eliminarRetencion(pos));
    ed.dataset.pos = qu.dataset.pos = String(pos);
    tr.appendChild(_anxCeldaAcciones(ed, qu));
    cuerpo.appendChild(tr);
  });
  if (pie) _anxFilaPie(pie, 'TOTALES', 5, [fmt(sumF), fmt(sumG)], 3);
  _anxFiltrar('tbRet');
}

export function editarRetencion(idx) {
  if (typeof idx === 'number' && idx >= 0) abrirAgregarRetencion(idx);
}

// A receipt file's record: the reader's record completed with what type 07 carries.
export function _retDesdeJSON(raiz, nombre) {
  const d = parseJSON(raiz, nombre);
  if (!d) return null;
  // The receipt where the record builder found it: at the root or inside an answer envelope.
  const w = _dteSobre(raiz);
  const ident = (w && w.identificacion) || (raiz && raiz.identificacion) || {};
  if (String(d.tipoDte) !== '07' && String(ident.tipoDte) === '07') d.tipoDte = '07';
  const res = (w && w.resumen) || (raiz && raiz.resumen) || {};
  d.totalIVAretenido = _montoDe(_dteIvaRetenido(res));
  d.totalSujetoRetencion = _montoDe(res.totalSujetoRetencion);
  if (!d.selloRecep) d.selloRecep = _dteSelloDeRespuesta(_dteElse(_dteRespuesta(raiz), _dteRespuesta(w))) || '';
  if (String(d.tipoDte) === '07' && !d.totalIVAretenido) d.totalIVAretenido = _montoDe(d.retencion);
  return d;
}

export async function cargarRetencionesJSON(input) {
  const antes = _docsCompras().length;
  const n = await _anxLeerArchivos(input, 'retUploadMsg',
    async (f) => _anxTomarNuevo(_retDesdeJSON(_jsonDTETolerante(await _anxLeerTexto(f)), f.name)));
  // A receipt addressed to another taxpayer is loaded set apart, and the message says so.
  if (n) _anxTrasCarga('retUploadMsg', n, _anxAjenosCargados(antes, 'dirigido a otro contribuyente: queda aparte', 'dirigidos a otro contribuyente: quedan aparte'), 4000, genRet);
}

export function abrirAgregarRetencion(idxEditar) {
  const lista = _docsCompras();
  const edita = typeof idxEditar === 'number' && idxEditar >= 0 && idxEditar < lista.length;
  const d = edita ? lista[idxEditar] : {};
  const dlg = _anxDialogo('modalAddRet', 640);
  _anxCabeceraDialogo(dlg, (edita ? 'Editar' : 'Agregar') + ' Retención (tipo 07)');
  const mono = 'font-family:monospace';
  let fila = _anxSeccion(dlg, 'Identificación');
  _anxCampoDialogo(fila, 'Fecha Emisión', 'ar_fecha', 'date', d.fecha || '');
  _anxCampoDialogo(fila, 'N° Control', 'ar_numControl', 'text', d.numControl || '',
    { placeholder: 'DTE-07-M001P001-000000000005525', estilo: mono });
  fila = _nodo('div', { className: 'row' });
  dlg.caja.appendChild(fila);
  _anxCampoDialogo(fila, 'Cód. Generación', 'ar_codigoGen', 'text', d.codigoGen || '',
    { placeholder: 'UUID código generación', estilo: mono });
  _anxCampoDialogo(fila, 'Sello Recepción', 'ar_selloRecep', 'text', d.selloRecep || '',
    { placeholder: 'Sello de recepción MH', estilo: mono });
  fila = _anxSeccion(dlg, 'Agente Retenedor (quien emite el comprobante)');
  _anxCampoDialogo(fila, 'Nombre del agente', 'ar_proveedor', 'text', d.proveedor || '', { placeholder: 'Nombre o razón social' });
  _anxCampoDialogo(fila, 'NIT agente', 'ar_nitProv', 'text', d.nitProv || '', { placeholder: 'NIT sin guiones' });
  _anxCampoDialogo(fila, 'NRC', 'ar_nrcProv', 'text', d.nrcProv || '', { placeholder: 'NRC' });
  fila = _anxSeccion(dlg, 'Montos de la Retención');
  // The subject amount opens as the annex writes it, so that saving an edit does not
  // change the line of a receipt whose amount came from its taxed base.
  const suj = _anxCampoDialogo(fila, 'Monto Sujeto a Retención', 'ar_totalSujetoRetencion', 'number',
    _dinTexto(edita ? _retSujeto(d) : 0), { step: '0.01' });
  const ret = _anxCampoDialogo(fila, 'IVA Retenido 1% (auto)', 'ar_totalIVAretenido', 'number',
    _dinTexto(edita ? _retRetenido(d) : 0), { step: '0.01' });
  suj.addEventListener('input', () => { ret.value = _dinTexto(_dinPor(suj.value, 0.01)); });
  _anxBotonesDialogo(dlg, edita ? 'Guardar cambios' : 'Agregar retención', () => {
    function v(id) { return String(document.getElementById(id).value || '').trim(); }
    const sujeto = _montoDe(v('ar_totalSujetoRetencion'));
    const retenido = _montoDe(v('ar_totalIVAretenido')) || _dinPor(sujeto, 0.01);
    const rec = _anxRegistroBase('07');
    Object.assign(rec, {
      numDTE: v('ar_codigoGen') || v('ar_numControl') || 'RET-' + Date.now(),
      codigoGen: v('ar_codigoGen'), numControl: v('ar_numControl'), selloRecep: v('ar_selloRecep'),
      fecha: v('ar_fecha'), nitProv: v('ar_nitProv'), nrcProv: v('ar_nrcProv'),
      proveedor: v('ar_proveedor') || 'Sin nombre',
      totalCompras: retenido, totalIVAretenido: retenido, totalSujetoRetencion: sujeto,
    });
    _anxGuardar(edita ? idxEditar : -1, rec);
    dlg.cerrar();
    _anxTrasCambio('retMes', 'retAnio', rec.fecha, genRet);
  });
  dlg.abrir();
}

// The retention receipts of the mail inbox, taken into this annex.
const _IMP_RETENCIONES = {
  etiqueta: 'retenciones (tipo 07)',
  filtroTxt: '07 Retención',
  msgId: 'retUploadMsg',
  esDelTipo: (d) => String(d.tipoDte) === '07',
  refrescar: () => genRet(),
  preparar: (c) => {
    const ret = _montoDe(c.totalIVAretenido) || _montoDe(c.retencion);
    if (!(ret > 0)) return false;
    c.totalIVAretenido = ret;
    if (!_montoDe(c.totalSujetoRetencion)) c.totalSujetoRetencion = _montoDe(c.comprasIntGravadas) || _dinPor(ret, 1, 0.01);
    return c;
  },
};

export function importarRetencionesDesdeCorreo() { _impAnexo(_IMP_RETENCIONES); }

export function eliminarRetencion(i) {
  _elimDeAnexo(i, 'esta retención', _retRetenido, genRet);
}

export function limpiarRetenciones() {
  _limpiarAnexo((d) => String(d.tipoDte) === '07', 'retenciones', genRet, 'prevRet');
}
