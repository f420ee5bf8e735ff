// Excluded subjects annex (Anexo 5), box 66 of the F-07: purchases from people outside the
// VAT system, each documented by the excluded-subject invoice (type 14) the taxpayer
// issues; the records live in `docs`, marked esSujetoExcluido.

import { _fusionarDoc, ffecha, fmt } from '../shell/helpers.js';
import { _dinPor, _dinSuma, _dinTexto, _montoDe } from '../shell/dinero.js';
import { _nodo } from '../shell/nodos.js';
import { agregarCompra } from '../shell/estado.js';
import { _alRedibujar, _docsCompras } from '../shell/servicios.js';
import { _dteSobre, _jsonDTETolerante } from '../documents/lector_dte.js';
import { _codigoAnexo } from './anexos_comun.js';
import { qrst_se } from './periodo.js';
import {
  _anxAjenosCargados, _anxBotonesDialogo, _anxBotonFila, _anxCabeceraDialogo, _anxCampoDialogo, _anxCeldaAcciones, _anxDescargarCSV,
  _anxDescargarExcel, _anxDialogo, _anxDocsDelMes, _anxFilas, _anxFiltrar, _anxIniciarVista, _anxLeerArchivos,
  _anxLeerTexto, _anxRegistroBase, _anxSeccion, _anxTomarNuevo, _anxTrasCambio, _anxTrasCarga,
} from './anexos_cuadro.js';
import { _elimDeAnexo, _impAnexo, _limpiarAnexo } from './anexos_bandeja.js';

// Rows of the last preview, for the coding dialog.
let _a5Filas = [];

// Expense codes I, J, K, L of a record for the period: its own, else the profile's.
function _a5Codigos(d, anio, mes) {
  let c = null;
  try { c = qrst_se(d, null, anio, mes); } catch (e) { c = null; /* the record's own codes below */ }
  if (!c) c = { q: d.tipoOp || '', r: d.clasif || '', s: d.sector || '', t: d.tipoCG || '' };
  return [c.q, c.r, c.s, c.t].map((v) => (v == null ? '' : String(v)));
}

// The screen row (table and workbook): thirteen fields and its record.
function _a5FilaPantalla(d, anio, mes) {
  const tipo = d.nitProv ? '1' : d.duiProv ? '2' : '3';
  const fila = [
    tipo,
    String(d.nitProv || d.duiProv || '').replace(/-/g, ''),
    d.proveedor || '',
    d.fecha ? ffecha(d.fecha) : '',
    d.selloRecep || d.selloRecibido || '',
    String(d.numDTE || '').replace(/-/g, ''),
    _montoDe(d.totalCompras),
    '',
  ].concat(_a5Codigos(d, anio, mes), [5]);
  return { fila, doc: d };
}

// The portal's line: DUI first, its kind by length, the date DD/MM/AAAA as the portal asks for
// every date, the codes I, J, K, L the screen shows for the period, and annex 5.
function _a5FilaArchivo(d, anio, mes) {
  const num = String(d.duiProv || d.nitProv || '').replace(/-/g, '');
  return [
    num.length >= 10 ? '1' : '2',
    num,
    d.proveedor || '',
    String(d.fecha || '').split('-').length === 3 ? ffecha(d.fecha) : '',
    String(d.selloRecep || d.selloRecibido || '').replace(/\s/g, ''),
    _codigoAnexo(d.codigoGen),
    _dinTexto(d.totalCompras),
    '0.00',
  ].concat(_a5Codigos(d, anio, mes), [5]);
}

// Each row holds the portal's line (`campos`), the screen row (`pantalla`) and its record.
export const ANEXO_SUJETOS = {
  mesId: 'a5Mes', anioId: 'a5Anio', vacio: 'Sin sujetos excluidos',
  filas(docs, periodo) {
    return _anxDocsDelMes(docs, periodo).filter((d) => d.esSujetoExcluido).map((d) => ({
      doc: d, campos: _a5FilaArchivo(d, periodo.anio, periodo.mes), pantalla: _a5FilaPantalla(d, periodo.anio, periodo.mes).fila,
    }));
  },
  nombre(p, ext) { return (ext === '.csv' ? 'SujetosExcluidos_Cas66_' : 'Anexo5_SE_F07_') + p.anio + p.mes + ext; },
  libro(p, filas) {
    return {
      hoja: 'Anexo5_F07', anchos: null,
      aoa: [['A:TipoDoc', 'B:NIT/DUI', 'C:Nombre', 'D:Fecha', 'E:Serie', 'F:N Doc', 'G:Monto', 'H:Desc',
        'I:TipoOp', 'J:Clasif', 'K:Sector', 'L:TipoCG', 'M:Anx']].concat(filas.map((f) => f.pantalla)),
    };
  },
};

export function getA5Rows(periodo) {
  const { p, filas } = _anxFilas(ANEXO_SUJETOS, periodo);
  return { p, rows: filas.map((f) => ({ fila: f.pantalla, doc: f.doc })) };
}

export function dlA5CSV(periodo) { _anxDescargarCSV(ANEXO_SUJETOS, periodo); }

export function dlA5Excel(periodo) { _anxDescargarExcel(ANEXO_SUJETOS, periodo); }

// Excluded-subject documents verified at the tax authority: the annex is made again with their
// states.
_alRedibujar(['sujetos-verificados'], () => { genA5(); });

export function genA5() {
  const { p, rows } = getA5Rows();
  _a5Filas = rows;
  const vista = _anxIniciarVista({ vista: 'prevA5', titulo: 'a5Tit', cuerpo: 'tbA5Body', pie: 'tbA5Foot' },
    p, rows.length, 14, 'Sin sujetos excluidos');
  if (!vista) return;
  const { cuerpo, pie } = vista;
  const lista = _docsCompras();
  let suma = 0;
  rows.forEach((r, ri) => {
    const f = r.fila;
    const pos = lista.indexOf(r.doc);
    suma = _dinSuma(suma, _montoDe(f[6]));
    const tr = _nodo('tr');
    tr.dataset.pos = String(pos);
    for (let c = 0; c < 6; c++) {
      const t = String(f[c]);
      tr.appendChild(_nodo('td', { title: t.length > 18 ? t : '', text: t.slice(0, 18) }));
    }
    tr.appendChild(_nodo('td', { className: 'num', style: 'text-align:right;font-weight:700', text: fmt(f[6]) }));
    tr.appendChild(_nodo('td', { style: 'color:#aaa', text: '—' }));
    for (let c = 8; c < 12; c++) {
      const td = _nodo('td', { style: 'text-align:center' });
      td.appendChild(_nodo('span', { className: 'cod', text: f[c] }));
      tr.appendChild(td);
    }
    tr.appendChild(_nodo('td', { text: String(f[12]) }));
    const ed = _anxBotonFila('adjustments', 'Editar la codificación de gastos (I,J,K,L) de este documento', '', () => editarSEQrst(ri));
    const qu = _anxBotonFila('trash', 'Quitar del anexo de sujetos excluidos', 'btn-danger', () => eliminarSujetoExcl(pos));
    ed.dataset.fila = String(ri);
    qu.dataset.pos = String(pos);
    tr.appendChild(_anxCeldaAcciones(ed, qu));
    cuerpo.appendChild(tr);
  });
  if (pie) {
    const tr = _nodo('tr');
    tr.appendChild(_nodo('td', { colSpan: 6, text: 'TOTALES' }));
    tr.appendChild(_nodo('td', { style: 'text-align:right', text: fmt(suma) }));
    tr.appendChild(_nodo('td', { style: 'color:#aaa', text: '—' }));
    tr.appendChild(_nodo('td', { colSpan: 6 }));
    pie.appendChild(tr);
  }
  _anxFiltrar('tbA5');
}

const _A5_CODIGOS = [
  ['se_q', 'tipoOp', 'I — Tipo Operación', ['1 — Gravada', '2 — No gravada', '3 — Excluido', '4 — Mixta']],
  ['se_r', 'clasif', 'J — Clasificación', ['1 — Costo', '2 — Gasto']],
  ['se_s', 'sector', 'K — Sector', ['1 — Industria', '2 — Comercio', '3 — Agropecuaria', '4 — Servicios']],
  ['se_t', 'tipoCG', 'L — Tipo Costo/Gasto', ['1 — Gto.Venta', '2 — Gto.Admin', '3 — Gto.Financiero', '4 — Costo Imp.',
    '5 — Costo Int.', '6 — Costo Indir.', '7 — Mano obra']],
];

export function editarSEQrst(ri) {
  const r = _a5Filas[ri];
  if (!r || !r.doc) return;
  const d = r.doc;
  const dlg = _anxDialogo('seQrstModal', 520);
  dlg.capa.style.paddingTop = '12vh';
  _anxCabeceraDialogo(dlg, 'Codificación de gastos — Sujeto Excluido');
  const linea = _nodo('div', { style: 'font-size:12px;margin-bottom:10px' });
  linea.appendChild(_nodo('b', { text: d.proveedor || '' }));
  linea.appendChild(document.createTextNode(' · ' + (d.fecha || '') + ' · $' + fmt(d.totalCompras)));
  dlg.caja.appendChild(linea);
  const fila = _nodo('div', { className: 'row' });
  for (const [id, clave, etiqueta, opciones] of _A5_CODIGOS) {
    const campo = _nodo('div', { className: 'field' });
    const lab = _nodo('label', { text: etiqueta });
    lab.htmlFor = id;
    campo.appendChild(lab);
    const sel = _nodo('select');
    sel.id = id;
    sel.appendChild(new Option('Config del contribuyente', ''));
    for (const o of opciones) sel.appendChild(new Option(o, o.split(' ')[0]));
    sel.value = d[clave] == null ? '' : String(d[clave]);
    if (sel.selectedIndex < 0) sel.value = '';
    campo.appendChild(sel);
    fila.appendChild(campo);
  }
  dlg.caja.appendChild(fila);
  const nota = _nodo('div', { style: 'font-size:11px;color:#666;margin-top:6px' });
  nota.appendChild(document.createTextNode('Si deja "Config del contribuyente", se usa la codificación de '));
  nota.appendChild(_nodo('b', { text: 'Sujetos Excluidos' }));
  nota.appendChild(document.createTextNode(' definida en el perfil (o la de Compras si no configuró una propia).'));
  dlg.caja.appendChild(nota);
  _anxBotonesDialogo(dlg, 'Guardar', () => _guardarSEQrst(ri));
  dlg.abrir();
}

// The coding shows on the screen, in the workbook and in the portal file alike.
export function _guardarSEQrst(ri) {
  const r = _a5Filas[ri];
  if (r && r.doc) {
    for (const [id, clave] of _A5_CODIGOS) {
      const sel = document.getElementById(id);
      if (sel) r.doc[clave] = sel.value;
    }
  }
  const capa = document.getElementById('seQrstModal');
  if (capa) capa.style.display = 'none';
  genA5();
}

// The type 14 reader: the root object only; any failure gives no record.
export function _parseSujetoExcluidoJSON(raiz, nombre) {
  try {
    // The document at the root, or inside the envelope some issuing systems wrap it in.
    const w = raiz && raiz.identificacion ? raiz : _dteSobre(raiz);
    const ident = w && w.identificacion;
    if (!ident || String(ident.tipoDte) !== '14') return null;
    const x = w.sujetoExcluido || w.receptor || {};
    const e = w.emisor || {};
    const s = w.resumen || {};
    const sello = raiz.selloRecibido || raiz.sello || w.selloRecibido ||
      (raiz.responseMH && raiz.responseMH.selloRecibido) ||
      (raiz.respuestaHacienda && raiz.respuestaHacienda.selloRecibido) || '';
    const nit = String(x.nit || '').replace(/-/g, '');
    const rec = _anxRegistroBase('14');
    Object.assign(rec, {
      numDTE: ident.codigoGeneracion || ident.numeroControl || nombre,
      codigoGen: String(ident.codigoGeneracion || '').toUpperCase().replace(/-/g, ''),
      numControl: ident.numeroControl || '',
      selloRecep: sello,
      fecha: ident.fecEmi || '',
      proveedor: x.nombre || e.nombre || 'Sin nombre',
      nitProv: nit,
      duiProv: nit ? '' : String(x.numDocumento || x.numDoc || '').replace(/-/g, ''),
      totalCompras: _montoDe(s.totalCompra) || _montoDe(s.totalPagar),
      retencion: _montoDe(s.reteRenta),
      tieneJSON: true, jsonData: raiz, jsonFile: nombre,
      esSujetoExcluido: true,
    });
    return rec;
  } catch (err) {
    // A file of another shape is no record; its loader counts and names it.
    return null;
  }
}

export async function cargarSujetosJSON(input) {
  const antes = _docsCompras().length;
  const n = await _anxLeerArchivos(input, 'a5UploadMsg',
    async (f) => _anxTomarNuevo(_parseSujetoExcluidoJSON(_jsonDTETolerante(await _anxLeerTexto(f)), f.name)));
  if (!n) return;
  // Another taxpayer's invoices are loaded set apart, and the message says so.
  const extra = _anxAjenosCargados(antes, 'emitido por otro contribuyente: queda aparte', 'emitidos por otro contribuyente: quedan aparte');
  _anxTrasCarga('a5UploadMsg', n, extra, 4000, genA5);
}

export function abrirAgregarSujeto() {
  const dlg = _anxDialogo('modalAddSujeto', 640);
  _anxCabeceraDialogo(dlg, 'Agregar Sujeto Excluido (tipo 14)');
  let fila = _anxSeccion(dlg, 'Identificación');
  _anxCampoDialogo(fila, 'Fecha', 'as_fecha', 'date', '');
  _anxCampoDialogo(fila, 'N° Control', 'as_numControl', 'text', '', { placeholder: 'DTE-14-M001P001-000000000000025' });
  fila = _nodo('div', { className: 'row' });
  dlg.caja.appendChild(fila);
  _anxCampoDialogo(fila, 'Cód. Generación (sin guiones)', 'as_codigoGen', 'text', '', { placeholder: 'Código generación (sin guiones)' });
  _anxCampoDialogo(fila, 'Sello Recepción', 'as_selloRecep', 'text', '', { placeholder: 'Sello de recepción' });
  fila = _anxSeccion(dlg, 'Sujeto Excluido (prestador del servicio)');
  _anxCampoDialogo(fila, 'Nombre del sujeto excluido', 'as_proveedor', 'text', '', { placeholder: 'Nombre completo' });
  fila = _nodo('div', { className: 'row' });
  dlg.caja.appendChild(fila);
  _anxCampoDialogo(fila, 'DUI', 'as_duiProv', 'text', '', { placeholder: 'DUI sin guiones (si aplica)' });
  _anxCampoDialogo(fila, 'NIT (si tiene)', 'as_nitProv', 'text', '', { placeholder: 'NIT sin guiones' });
  fila = _anxSeccion(dlg, 'Montos');
  const monto = _anxCampoDialogo(fila, 'Total Compra (monto bruto)', 'as_totalCompras', 'number', '0.00', { step: '0.01' });
  const ret = _anxCampoDialogo(fila, 'Retención Renta 10% (auto)', 'as_retencion', 'number', '0.00',
    { step: '0.01', estilo: 'background:#fff8e1' });
  monto.addEventListener('input', () => { ret.value = _dinTexto(_dinPor(monto.value, 0.1)); });
  _anxBotonesDialogo(dlg, 'Agregar sujeto excluido', () => {
    function v(id) { return String(document.getElementById(id).value || '').trim(); }
    const total = _montoDe(v('as_totalCompras'));
    const rec = _anxRegistroBase('14');
    Object.assign(rec, {
      numDTE: v('as_codigoGen') || v('as_numControl') || 'SE-' + Date.now(),
      codigoGen: v('as_codigoGen'), numControl: v('as_numControl'), selloRecep: v('as_selloRecep'),
      fecha: v('as_fecha'), nitProv: v('as_nitProv'), duiProv: v('as_duiProv'),
      proveedor: v('as_proveedor') || 'Sin nombre',
      totalCompras: total, retencion: _montoDe(v('as_retencion')) || _dinPor(total, 0.1),
      esSujetoExcluido: true,
    });
    agregarCompra(rec);
    dlg.cerrar();
    _anxTrasCambio('a5Mes', 'a5Anio', rec.fecha, genA5);
  });
  dlg.abrir();
}

// The excluded-subject invoices of the mail inbox, taken into this annex.
const _IMP_SUJETOS = {
  etiqueta: 'sujetos excluidos (tipo 14)',
  filtroTxt: 'S.Excl',
  msgId: 'a5UploadMsg',
  esDelTipo: (d) => String(d.tipoDte) === '14' || !!d.esSujetoExcluido,
  refrescar: () => genA5(),
  // Each excluded-subject invoice is read again from its own JSON, as the panel's loader
  // reads it, so that both intakes give the same record.
  originales: true,
  preparar: (c) => {
    // Its own JSON read as the panel's loader reads it: the subject's name and the purchase
    // amount, not the buying company and the amount after the withholding.
    const propio = c.jsonData ? _parseSujetoExcluidoJSON(c.jsonData, c.jsonFile || c.numDTE) : null;
    if (propio) _fusionarDoc(c, propio);
    c.esSujetoExcluido = true;
    if (!_montoDe(c.totalCompras)) c.totalCompras = _montoDe(c.comprasIntGravadas) || _montoDe(c.comprasIntExentas) || 0;
    return _montoDe(c.totalCompras) > 0 ? c : false;
  },
};

export function importarSujetosDesdeCorreo() { _impAnexo(_IMP_SUJETOS); }

export function eliminarSujetoExcl(i) {
  _elimDeAnexo(i, 'este sujeto excluido', (d) => _montoDe(d.totalCompras), genA5);
}

export function limpiarSujetosExcl() {
  _limpiarAnexo((d) => !!d.esSujetoExcluido || String(d.tipoDte) === '14', 'sujetos excluidos', genA5, 'prevA5');
}
