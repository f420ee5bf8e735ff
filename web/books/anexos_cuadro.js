// Shared pieces of the perceptions, retentions, 2% advance and excluded-subject annexes:
// the period window, file lines, preview cells, dialogs and plain workbooks. Amounts are
// read, rounded and written with the shared annex steps (_montoDe, and the money helpers _dinR2 and _dinTexto).

import { _capturaAbierta, _fusionarDoc, _mesNombre, dlB, dlBRaw } from '../shell/helpers.js';
import { _icono, _nodo } from '../shell/nodos.js';
import { agregarCompra } from '../shell/estado.js';
import { _contar, _docsCompras } from '../shell/servicios.js';
import { _autoSetPeriodo } from '../shell/periodo_auto.js';
import { _motivoIlegible } from '../documents/lector_dte.js';
import { actualizarMetricasLocal } from '../documents/bandeja.js';
import { _camposConNegativo, _lineaAnexo, _rechazarPorNegativos } from './anexos_comun.js';
import { _setPeriodoDesdeFecha, _vistaNoRedibujada, periodoDe, periodoDeDocs } from './periodo.js';
import { esDeOtroContribuyente } from '../authority/titular_documento.js';
import { filtrarLibroTabla } from './filtros_libro.js';

export function _anxMarcado(id) {
  const el = document.getElementById(id);
  return !!(el && el.checked);
}

// The documents of an annex for a period given as an argument: the declared month only (the
// portal takes dates of that month and year alone), without annulled documents or documents
// without a supplier name.
export function _anxDocsDelMes(docs, periodo) {
  return periodoDeDocs(docs, { mes: periodo.mes, anio: periodo.anio }).fdocs;
}

// One exporter for the annexes described by a record {filas(docs, periodo, cfg), nombre(p, ext),
// vacio, libro(p, filas) -> {aoa, hoja, anchos}}: the rows are pure, the files and the notice
// come from here. A period passed by a caller (the settlement ZIP, the archive) is used as it
// is; without one, the panel's selectors give it, and an empty month gives the notice.
export function _anxFilas(anexo, periodo) {
  const p = periodo || periodoDe(anexo.mesId, anexo.anioId);
  return { p, filas: anexo.filas(_docsCompras(), p, null) };
}

function _anxArchivoCSV(anexo, periodo) {
  const { p, filas } = _anxFilas(anexo, periodo);
  if (!filas.length) return null;
  const negativos = filas.filter((f) => _camposConNegativo(f.campos.map(String))).map((f) => f.doc);
  return { nombre: anexo.nombre(p, '.csv'), texto: _anxTextoArchivo(filas.map((f) => f.campos)), negativos };
}

export function _anxDescargarCSV(anexo, periodo) {
  const f = _anxArchivoCSV(anexo, periodo);
  if (!f) { if (!periodo) _anxNoticia(anexo.vacio); return; }
  if (f.negativos.length) { _rechazarPorNegativos(f.nombre, f.negativos, !!_capturaAbierta(), _anxNoticia); return; }
  dlB(f.texto, 'text/csv', f.nombre);
}

export function _anxDescargarExcel(anexo, periodo) {
  const { p, filas } = _anxFilas(anexo, periodo);
  if (!filas.length) { if (!periodo) _anxNoticia(anexo.vacio); return; }
  const l = anexo.libro(p, filas);
  _anxLibro(l.aoa, l.hoja, l.anchos, anexo.nombre(p, '.xlsx'));
}

// The whole file: one line per row, a line feed between lines, none after the last.
function _anxTextoArchivo(filas) {
  return filas.map(_lineaAnexo).join('\n');
}

const _ANX_XLSX = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

// A plain workbook of one sheet from rows of values; `anchos` in characters.
function _anxLibro(aoa, hoja, anchos, nombre) {
  const ws = XLSX.utils.aoa_to_sheet(aoa);
  if (anchos) ws['!cols'] = anchos.map((w) => ({ wch: w }));
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, ws, hoja);
  const datos = XLSX.write(wb, { bookType: 'xlsx', type: 'array' });
  dlBRaw(datos, _ANX_XLSX, nombre);
}

// A cell cut to its first n characters with the whole text as tooltip, green when the
// text is longer than `umbral` characters (a real seal or code), red otherwise.
export function _anxCeldaCorta(texto, n, umbral) {
  const t = texto == null ? '' : String(texto);
  const td = _nodo('td', {
    title: t,
    style: 'font-family:monospace;font-size:10px;color:' + (t.length > umbral ? '#155724' : '#c0392b'), text: t.slice(0, n),
  });
  return td;
}

function _anxFilaVacia(cuerpo, columnas, texto) {
  const tr = _nodo('tr');
  const td = _nodo('td', { colSpan: columnas });
  const caja = _nodo('div', { className: 'empty' });
  caja.appendChild(_icono('inbox'));
  caja.appendChild(_nodo('div', { text: texto }));
  td.appendChild(caja);
  tr.appendChild(td);
  cuerpo.appendChild(tr);
}

export function _anxBotonFila(icono, titulo, clase, accion) {
  const b = _nodo('button', { className: 'btn ' + (clase || ''), title: titulo, style: 'padding:3px 7px' });
  b.type = 'button';
  b.appendChild(_icono(icono));
  b.addEventListener('click', accion);
  return b;
}

export function _anxFiltrar(tablaId) {
  try {
    filtrarLibroTabla(tablaId);
  } catch (e) { console.error(e); /* the filter only hides rows; a failure leaves them all shown */ }
}

// Heading badge of a preview: month name, year and row count.
function _anxTitulo(id, mes, anio, n) {
  const el = document.getElementById(id);
  if (el) el.textContent = _mesNombre(mes) + ' ' + anio + ' — ' + n + ' reg.';
}

function _anxMostrar(id) {
  const el = document.getElementById(id);
  if (el) el.style.display = '';
  return el;
}

// The upload message area of a panel: an icon and a text, hidden after `ms`.
export function _anxMensaje(id, clase, icono, texto, ms) {
  const el = document.getElementById(id);
  if (!el) return null;
  el.replaceChildren();
  const caja = _nodo('div', { className: 'alert ' + clase });
  caja.appendChild(_icono(icono));
  caja.appendChild(_nodo('span', { text: texto }));
  el.appendChild(caja);
  el.style.display = '';
  if (ms) {
    clearTimeout(el._anxReloj);
    el._anxReloj = setTimeout(() => { el.style.display = 'none'; }, ms);
  }
  return el;
}

export function _anxLeerTexto(archivo) {
  if (archivo && typeof archivo.text === 'function') return archivo.text();
  return new Promise((listo, fallo) => {
    const r = new FileReader();
    r.onload = () => listo(String(r.result));
    r.onerror = () => fallo(r.error);
    r.readAsText(archivo, 'utf-8');
  });
}

// The dialogs of the annexes: one overlay each, created on first use and kept; its box
// is emptied at each opening and rebuilt by the caller.
export function _anxDialogo(id, ancho) {
  let capa = document.getElementById(id);
  if (!capa) {
    capa = _nodo('div', {
      style: 'display:none;position:fixed;inset:0;background:rgba(13,34,70,.55);z-index:9000;' +
        'overflow:auto;padding:30px 12px',
    });
    capa.id = id;
    capa.setAttribute('data-dialogo', '');
    const caja = _nodo('div', {
      className: 'anx-caja',
      style: 'background:#fff;border-radius:12px;max-width:' + (ancho || 640) + 'px;margin:0 auto;' +
        'padding:18px 20px;box-shadow:0 20px 60px rgba(0,0,0,.35)',
    });
    capa.appendChild(caja);
    document.body.appendChild(capa);
  }
  const caja = capa.firstChild;
  caja.replaceChildren();
  return { capa, caja, cerrar: () => { capa.style.display = 'none'; }, abrir: () => { capa.style.display = 'block'; } };
}

// Title row of a dialog with its "×".
export function _anxCabeceraDialogo(dlg, titulo) {
  const fila = _nodo('div', { style: 'display:flex;align-items:center;justify-content:space-between;margin-bottom:12px' });
  fila.appendChild(_nodo('div', { style: 'font-size:15px;font-weight:700;color:#1a3a6b', text: titulo }));
  const x = _nodo('button', { className: 'btn', style: 'padding:2px 9px;font-size:16px', text: '×' });
  x.type = 'button';
  x.setAttribute('data-cerrar', '');
  x.addEventListener('click', dlg.cerrar);
  fila.appendChild(x);
  dlg.caja.appendChild(fila);
}

export function _anxSeccion(dlg, titulo) {
  dlg.caja.appendChild(_nodo('div', { className: 'st', style: 'margin-top:8px', text: titulo }));
  const fila = _nodo('div', { className: 'row' });
  dlg.caja.appendChild(fila);
  return fila;
}

// A labelled input inside a row; returns the input.
export function _anxCampoDialogo(fila, etiqueta, id, tipo, valor, opciones) {
  const o = opciones || {};
  const campo = _nodo('div', { className: 'field' });
  const lab = _nodo('label', { text: etiqueta });
  lab.htmlFor = id;
  campo.appendChild(lab);
  const inp = _nodo('input');
  inp.id = id;
  inp.type = tipo || 'text';
  if (o.placeholder) inp.placeholder = o.placeholder;
  if (o.step) inp.step = o.step;
  if (o.estilo) inp.style.cssText = o.estilo;
  inp.value = valor == null ? '' : String(valor);
  campo.appendChild(inp);
  fila.appendChild(campo);
  return inp;
}

export function _anxBotonesDialogo(dlg, textoGuardar, guardar) {
  const fila = _nodo('div', { className: 'row', style: 'justify-content:flex-end;margin-top:14px' });
  const cancelar = _nodo('button', { className: 'btn', text: 'Cancelar' });
  cancelar.type = 'button';
  cancelar.addEventListener('click', dlg.cerrar);
  const ok = _nodo('button', { className: 'btn btn-primary' });
  ok.type = 'button';
  ok.appendChild(_icono('device-floppy'));
  ok.appendChild(document.createTextNode(' ' + textoGuardar));
  ok.addEventListener('click', guardar);
  fila.appendChild(cancelar);
  fila.appendChild(ok);
  dlg.caja.appendChild(fila);
  return ok;
}

// What an annex change leaves behind: the panel's period on the record's month, the
// preview rebuilt and the counters refreshed.
export function _anxTrasCambio(mesId, anioId, fecha, regenerar) {
  _setPeriodoDesdeFecha(mesId, anioId, fecha);
  try { regenerar(); } catch (e) { _vistaNoRedibujada(e); }
  try { actualizarMetricasLocal(); } catch (e) { console.error(e); /* counters only */ }
}

// Position in `docs` of the record with the same non-empty numDTE, -1 when none.
export function _anxPosNumDTE(num) {
  if (!num) return -1;
  return _docsCompras().findIndex((d) => d && d.numDTE && d.numDTE === num);
}

// Notices of the annexes go through alert (a toast in this page), so that the period
// archive and the settlement ZIP can silence them while they collect files.
export function _anxNoticia(msg) {
  alert(msg);
}

// A hand-entered annex record: every purchase amount 0, no files, no codes.
export function _anxRegistroBase(tipo) {
  return {
    numDTE: '', numControl: '', selloRecep: '', codigoGen: '', tipoDte: tipo, claseDoc: '4', fecha: '',
    proveedor: '', nitProv: '', nrcProv: '', duiProv: '',
    comprasIntExentas: 0, comprasIntNoSuj: 0, comprasIntGravadas: 0, internacionesExentas: 0,
    internacionesGravadas: 0, importacionesExentas: 0, importacionesGravadas: 0, importacionesServicios: 0,
    creditoFiscal: 0, totalCompras: 0, retencion: 0, percepcion: 0,
    tipoOp: '', clasif: '', sector: '', tipoCG: '',
    tieneJSON: false, tienePDF: false, jsonData: null, jsonFile: null, pdfData: null, pdfFile: null,
    esSujetoExcluido: false, estadoMH: '', totalSujetoRetencion: 0, totalIVAretenido: 0,
  };
}

// Editing merges onto the existing record (its files and archive keys stay); adding appends.
export function _anxGuardar(pos, rec) {
  const lista = _docsCompras();
  if (pos >= 0 && lista[pos]) {
    _fusionarDoc(lista[pos], rec);
  } else {
    agregarCompra(rec);
  }
}

// Starts an annex preview: the panel shown, its heading badge set, body and foot emptied,
// and the empty-period row when there are no rows. `ids` names the elements {vista, titulo,
// cuerpo, pie}. Returns {cuerpo, pie} to fill, or null when there is nothing to fill (no
// body in the page, or no rows).
export function _anxIniciarVista(ids, p, n, columnas, vacio) {
  _anxMostrar(ids.vista);
  _anxTitulo(ids.titulo, p.mes, p.anio, n);
  const cuerpo = document.getElementById(ids.cuerpo);
  const pie = document.getElementById(ids.pie);
  if (!cuerpo) return null;
  cuerpo.replaceChildren();
  if (pie) pie.replaceChildren();
  if (!n) {
    _anxFilaVacia(cuerpo, columnas, vacio);
    return null;
  }
  return { cuerpo, pie };
}

// The last cell of a preview row: its edit and remove buttons.
export function _anxCeldaAcciones(editar, quitar) {
  const acc = _nodo('td', { style: 'white-space:nowrap' });
  acc.appendChild(editar);
  acc.appendChild(quitar);
  return acc;
}

// A foot row of a preview: the label over `antes` columns, the totals right-aligned, and
// `despues` empty columns.
export function _anxFilaPie(pie, texto, antes, valores, despues, estilo) {
  const tr = _nodo('tr', { style: estilo });
  tr.appendChild(_nodo('td', { colSpan: antes, text: texto }));
  for (const v of valores) tr.appendChild(_nodo('td', { style: 'text-align:right', text: v }));
  tr.appendChild(_nodo('td', { colSpan: despues }));
  pie.appendChild(tr);
}

// Reads the DTE files picked in an annex's file input, one by one, and counts what `tomar`
// made of each: 'nuevo', 'duplicado', anything else (or a throw) an error. The panel's message
// area says that it is working. Returns the counts, or null when no file was picked.
export async function _anxLeerArchivos(input, msgId, tomar) {
  if (!input || !input.files || !input.files.length) return null;
  const archivos = Array.from(input.files);
  input.value = '';
  _anxMensaje(msgId, 'ai', 'loader', 'Procesando ' + archivos.length + ' archivo(s)...');
  const n = { archivos: archivos.length, nuevos: 0, dup: 0, errores: 0, ilegibles: [] };
  for (const f of archivos) {
    let r;
    try {
      r = await tomar(f);
    } catch (e) {
      r = 'error';
      n.ilegibles.push((f && f.name ? f.name : '') + ' (' + _motivoIlegible(e) + ')');
    }
    if (r === 'nuevo') n.nuevos++;
    else if (r === 'duplicado') n.dup++;
    else n.errores++;
  }
  return n;
}

// What a loader makes of a file's record: a new record is appended to `docs`; one whose
// numDTE is there already is a duplicate and is dropped; none is an error.
export function _anxTomarNuevo(d) {
  if (!d) return 'error';
  if (_anxPosNumDTE(d.numDTE) >= 0) return 'duplicado';
  agregarCompra(d);
  return 'nuevo';
}

// The words a load's message adds for the records it appended after the first `antes` that
// belong to another taxpayer (`uno` and `varios` say how, in the singular and the plural): they
// wait apart, outside the annex; '' when there are none.
export function _anxAjenosCargados(antes, uno, varios) {
  const n = _docsCompras().slice(antes).filter((d) => esDeOtroContribuyente(d)).length;
  return n ? ' ' + _contar(n, uno, varios) + ', fuera del anexo (botón «Otro contribuyente» de Compras).' : '';
}

// After a load: the counts in the message area (with `extra` after them, hidden after `ms`),
// the period on the loaded files and the preview rebuilt.
export function _anxTrasCarga(msgId, n, extra, ms, regenerar) {
  // Files whose text could not be read are named, each with why.
  const ilegibles = n.ilegibles && n.ilegibles.length
    ? (n.ilegibles.length === 1 ? ' No se pudo leer: ' : ' No se pudieron leer: ') + n.ilegibles.join(', ') + '.' : '';
  _anxMensaje(msgId, 'as', 'check', _contar(n.nuevos, 'cargado', 'cargados') + ', ' + _contar(n.dup, 'duplicado', 'duplicados') + ', ' + _contar(n.errores, 'error', 'errores') + '.' + extra + ilegibles, ms);
  _autoSetPeriodo();
  regenerar();
}
