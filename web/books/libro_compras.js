// The purchases book ("Libro de Compras"): one row record per document of the book's period,
// the one source of the printable book and of its workbook, plus the technical table that
// shows the Anexo 3 of the same period.

import { _impGravVal, _mesNombre, docIncompleto, estaAnulado, ffecha, fmt } from '../shell/helpers.js';
import { SumaEnCentavos, _dinR2, _dinSuma, _dinTexto, _montoDe } from '../shell/dinero.js';
import { _celda, _nodo, _porId, _vaciar } from '../shell/nodos.js';
import { _tablaVentana } from '../shell/tabla_ventana.js';
import { _ceder, _cederSiToca, _mapaPorPartes, _nuevaPorcion } from '../shell/porciones.js';
import { _enUnPaso } from '../shell/pasos.js';
import { _sucFiltroLibro } from '../shell/estado.js';
import { _alRedibujar, _docsCompras, _redibujarAreas } from '../shell/servicios.js';
import { sp } from '../shell/navegacion.js';
import { _quitarGuiones } from './anexos_comun.js';
import {
  _cfgEfectiva, _encabezadoLibroNodo, _mesesPeriodo, getClienteActivo, getPeriodo, pasaFiltroSucursal, periodoDe,
  periodoDeDocs, qrst,
} from './periodo.js';
import { _abrirImpresion } from './impresion.js';
import { _conFolio } from './folio.js';
import { _libroGeneracion, _libroGenerando } from './generacion_libro.js';
import { _htmlLibroImpresoPorPartes, _libroEnVentana } from './libro_ventana.js';
import { filtrarLibroTabla } from './filtros_libro.js';
import { _xHojaDeFilas, _xput, _XSTY, _xstyleData, _xstyleRange } from './celdas_xlsx.js';
import { _xLibroExcel } from './escritura_xlsx.js';
import {
  _a3AvisoFueraDelAnexo, _a3DesdeLibro, _a3RowsPorPartes, _credito13, _esExportRecibida, _esImportacion,
  _sinDuplicados,
} from './anexo3.js';
import { renderCompras } from './compras_registro.js';
import { _compraAjenaPendiente, _ventaPropiaPendiente } from '../authority/titular_documento.js';
import { revisarComprasAjenas } from '../authority/apartados_compras.js';
import { identificarProveedores } from '../authority/reglas_receptor.js';
import { _declaradosPendiente, _textoYaDeclarados } from '../shell/archivo_declarados.js';

const _LIBRO_TIPOS = ['03', '05', '06', '08', '11', '12', '13', '14'];
const _LIBRO_TITULOS = ['N° CORR.', 'FECHA', 'CÓDIGO GENERACIÓN / N° CORRELATIVO', 'NRC', 'NIT / DUI',
  'NOMBRE DEL PROVEEDOR', 'COMPRAS NO SUJETAS', 'COMPRAS EXENTAS', 'GRAVADAS LOCALES', 'INTERNACIONALES',
  'IMPORTACIONES', 'CRÉDITO FISCAL', 'PERCEPCIÓN 1%', 'IVA RETENIDO 2%', 'RETENCIÓN A TERCEROS',
  'COMPRAS A SUJETOS EXCLUIDOS', 'TOTAL COMPRAS'];
const _LIBRO_ANCHOS = [2.5, 5, 9, 4.5, 6.5, 11, 5.5, 5.5, 6, 5.5, 5.5, 5.5, 5, 5.5, 5.5, 6, 6];
// Two headings are single words wider than their printed column: a soft hyphen lets them break
// in two lines instead of running over the next heading.
const _LIBRO_TITULOS_CORTES = { INTERNACIONALES: 'INTERNA\u00ADCIONALES', IMPORTACIONES: 'IMPORTA\u00ADCIONES' };
const _LIBRO_ANCHOS_XLSX = [8, 11, 34, 10, 16, 30, 11, 11, 13, 13, 13, 12, 11, 13, 14, 16, 13];

function _esSujetoExcl(d) {
  return !!d.esSujetoExcluido || String(d.tipoDte || '') === '14';
}

// An advance record whose type is not a book type: it adds nothing but its 2% withheld.
function _esAnticipoPuro(d) {
  return !!d.esAnticipo && _LIBRO_TIPOS.indexOf(String(d.tipoDte || '')) < 0;
}

// For a credit note the negative of the absolute value, for every other type the value.
function _firmado(d, v) {
  const n = _montoDe(v);
  return String(d.tipoDte || '') === '05' ? -Math.abs(n) : n;
}

function _libroFila(d, pos, cfg, p) {
  const imp = _esImportacion(d), exp = _esExportRecibida(d), puro = _esAnticipoPuro(d);
  const exento = exp ? _firmado(d, _dinSuma(d.comprasIntExentas, d.comprasIntGravadas)) : _firmado(d, d.comprasIntExentas);
  const gravLocal = imp || exp ? 0 : _firmado(d, d.comprasIntGravadas);
  const credito = imp ? _montoDe(d.creditoFiscal) : exp ? 0 : _credito13(gravLocal);
  const c = qrst(d, cfg, p.anio, p.mes);
  function m(v) { return puro ? '0.00' : _dinTexto(v); }
  return [
    pos,
    ffecha(d.fecha),
    d.claseDoc === undefined || d.claseDoc === null ? '' : String(d.claseDoc),
    puro ? '09' : String(d.tipoDte || ''),
    String(d.codigoGen || d.numControl || d.numDTE || ''),
    String(d.numControl || ''),
    String(d.selloRecep || ''),
    d.duiProv ? '' : _quitarGuiones(d.nrcProv || d.nitProv || ''),
    d.proveedor === undefined || d.proveedor === null ? '' : String(d.proveedor),
    m(exento),
    m(d.internacionesExentas),
    m(d.importacionesExentas),
    m(gravLocal),
    m(d.internacionesGravadas),
    m(imp ? _impGravVal(d) : d.importacionesGravadas),
    m(d.importacionesServicios),
    m(credito),
    m(_firmado(d, d.percepcion)),
    m(_firmado(d, d.totalCompras)),
    d.duiProv ? String(d.duiProv) : '',
    c.q, c.r, c.s, c.t,
    3,
    _dinTexto(d.anticipoAcc),
    _quitarGuiones(d.nrcProv || ''),
    _quitarGuiones(d.nitProv || ''),
    '0.00',
    m(_firmado(d, d.comprasIntNoSuj)),
  ];
}

function _filasLibro(p) {
  const cfg = _cfgEfectiva();
  return _docsLibro(p).map((d, i) => _libroFila(d, i + 1, cfg, p));
}

// The same rows made in slices; null when a newer generation took over.
function _filasLibroPorPartes(p, sigue, previa) {
  const cfg = _cfgEfectiva();
  return _mapaPorPartes(_docsLibro(p), (d, i) => _libroFila(d, i + 1, cfg, p), sigue, previa);
}

// The documents of the book, in book order: purchases by date, then the excluded subjects.
function _docsLibro(p) {
  const entran = p.fdocs.filter((d) => {
    if (!pasaFiltroSucursal(d, false)) return false;
    return _LIBRO_TIPOS.indexOf(String(d.tipoDte || '')) >= 0 || (!!d.esAnticipo && _montoDe(d.anticipoAcc) > 0);
  });
  const unicos = _sinDuplicados(entran);
  function porFecha(a, b) {
    const fa = String(a.fecha || ''), fb = String(b.fecha || '');
    return fa < fb ? -1 : fa > fb ? 1 : 0;
  }
  const compras = unicos.filter((d) => !_esSujetoExcl(d)).sort(porFecha);
  const excluidos = unicos.filter(_esSujetoExcl).sort(porFecha);
  return compras.concat(excluidos);
}

// The book rows of a period {mes, anio, incluirAnt}; without one, of the book's selectors.
export function getLibroRows(periodo) {
  return _filasLibro(_periodoLibro(periodo));
}

function _periodoLibro(periodo) {
  return periodo ? periodoDeDocs(_docsCompras(), periodo) : getPeriodo('lMes', 'lAnio');
}

// The seventeen columns of the printable book and the workbook, as numbers, from a book row.
function _montosImpresos(f) {
  function n(i) { return _montoDe(f[i]); }
  const v = {
    noSuj: n(29), exento: n(9), gravado: n(12), intern: _dinSuma(f[13], f[10]), imports: _dinSuma(f[14], f[15], f[11]),
    credito: n(16), percep: n(17), ret2: n(25), terceros: n(28), excluido: 0, total: n(18),
  };
  if (String(f[3]) === '14') {
    v.excluido = v.total;
    v.noSuj = v.exento = v.gravado = v.intern = v.imports = v.credito = 0;
  }
  return [v.noSuj, v.exento, v.gravado, v.intern, v.imports, v.credito, v.percep, v.ret2, v.terceros, v.excluido, v.total];
}

function _conComas(texto) {
  const partes = texto.split('.');
  const signo = partes[0].charAt(0) === '-' ? '-' : '';
  let ent = signo ? partes[0].substring(1) : partes[0];
  ent = ent.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  return signo + ent + (partes.length > 1 ? '.' + partes[1] : '');
}

// Printed amounts: 0 is "-", anything else US format with two decimals.
function _fmtLibro(v) {
  const t = _dinTexto(v);
  return t === '0.00' ? '-' : _conComas(t);
}

function _sumarColumnas(filas, ancho) {
  const tot = new Array(ancho).fill(0);
  filas.forEach((f) => { f.forEach((v, i) => { tot[i] = _dinSuma(tot[i], v); }); });
  return tot;
}

function _estiloLibroImpreso() {
  const s = '#libroCompTabla{border-collapse:collapse;width:100%;font-size:7.5px;font-family:Arial,sans-serif;table-layout:fixed}' +
    '#libroCompTabla th,#libroCompTabla td{border:1px solid #333;padding:1px 2px}' +
    '#libroCompTabla th{background:#e8e8e8;text-align:center;font-weight:bold;font-size:6.8px;white-space:normal}' +
    '#libroCompTabla td.num{text-align:right;white-space:nowrap}' +
    '#libroCompTabla td.ltot{font-weight:bold}' +
    '#libroCompTabla td.lcod{font-family:monospace;font-size:6px;word-break:break-all}' +
    '#libroCompTabla .libro-colf th{background:#eaf3fb}' +
    '#libroCompTabla .lcolf{width:100%;box-sizing:border-box;font-size:7px}' +
    '@media print{#libroCompTabla .libro-colf{display:none}}';
  return _nodo('style', { text: s });
}

// The printable book's row without its texts, cloned for each row: tens of thousands of rows
// built cell by cell cost seconds more than their clones.
function _filaModeloLibroImpreso() {
  const tr = _nodo('tr');
  for (let k = 0; k < 17; k++) {
    const td = tr.appendChild(_nodo('td'));
    if (k === 0) td.style.textAlign = 'center';
    else if (k === 2) td.className = 'lcod';
    else if (k === 16) td.className = 'num ltot';
    else if (k >= 6) td.className = 'num';
  }
  return tr;
}

// The printable book into `destino` (the panel's container when none is given); `montos`, the
// rows' printed amounts when already made.
export function genLibroPrintable(rows, p, destino, montos) {
  const cont = _vaciar(destino || _porId('libroPrintable'));
  if (!cont) return;
  cont.appendChild(_estiloLibroImpreso());
  cont.appendChild(_encabezadoLibroNodo(getClienteActivo(), 'LIBRO DE COMPRAS', _mesNombre(p.mes).toUpperCase(), p.anio, _sucFiltroLibro));
  const tabla = _nodo('table', { id: 'libroCompTabla' });
  const grupo = _nodo('colgroup');
  _LIBRO_ANCHOS.forEach((a) => { grupo.appendChild(_nodo('col', { style: 'width:' + a + '%' })); });
  tabla.appendChild(grupo);
  const cab = _nodo('thead');
  cab.appendChild(_nodo('tr', null, _LIBRO_TITULOS.map((t) => _nodo('th', { text: _LIBRO_TITULOS_CORTES[t] || t }))));
  const filtros = _nodo('tr', { className: 'libro-colf' }, [_nodo('th')]);
  const marcas = ['fecha', 'código', 'nrc', 'nit/dui', 'nombre'];
  for (let c = 1; c <= 16; c++) {
    filtros.appendChild(_nodo('th', null, [_nodo('input', {
      className: 'lcolf', 'data-col': String(c), placeholder: marcas[c - 1] || '',
      oninput: () => { filtrarLibroTabla('libroCompTabla'); },
    })]));
  }
  cab.appendChild(filtros);
  tabla.appendChild(cab);
  const cuerpo = _nodo('tbody');
  if (!montos) montos = rows.map(_montosImpresos);
  const tot = _sumarColumnas(montos, 11);
  const filaTot = _nodo('tr', { className: 'libro-keep', style: 'background:#e8e8e8;font-weight:bold' }, [
    _nodo('td', { colSpan: 6, style: 'text-align:right', text: 'TOTALES' }),
  ]);
  tot.forEach((v) => { filaTot.appendChild(_nodo('td', { className: 'num', text: _fmtLibro(v) })); });
  tabla.appendChild(cuerpo);
  cont.appendChild(tabla);
  const cli = getClienteActivo();
  cont.appendChild(_nodo('div', { className: 'libro-firma', style: 'margin-top:45px;font-size:10px' }, [
    _nodo('div', null, ['F: ', _nodo('span', { style: 'display:inline-block;width:240px;border-bottom:1px solid #000' })]),
    cli.contador ? _nodo('div', { style: 'font-weight:600', text: cli.contador }) : null,
    _nodo('div', { style: 'font-size:9px', text: 'Nombre y firma del contribuyente o contador' }),
  ]));
  _libroEnVentana(cont, tabla, cuerpo, filaTot, rows.length, (i) => _textosLibroImpreso(rows[i], montos[i]), _filaModeloLibroImpreso());
}

// The texts of a printable row's seventeen cells.
function _textosLibroImpreso(f, m) {
  const t = [String(f[0]), f[1], f[4], f[26], f[27] || f[19], f[8]].map((v) => (v === undefined || v === null ? '' : String(v)));
  for (let k = 0; k < 11; k++) t.push(_fmtLibro(m[k]));
  return t;
}

const _TECNICA_CABECERAS = [
  ['Fecha', 'A: Fecha emisión DD/MM/YYYY'], ['Clase', 'B: Clase documento (4=DTE)'],
  ['Tipo', 'C: Tipo documento (03=CCF, 05=NC...)'], ['Cód. Generación', 'N° Documento = Código generación sin guiones (DTE)'],
  ['NIT/NRC', 'NIT o NRC del proveedor sin guiones'], ['Proveedor', 'Nombre del proveedor emisor'],
  ['C.Int.Ex', 'Compras internas exentas/NS'], ['Int.Ex', 'Internaciones exentas'], ['Imp.Ex', 'Importaciones exentas'],
  ['C.Int.Grav', 'Compras internas gravadas'], ['Int.GravBn', 'Internaciones gravadas bienes'],
  ['Imp.GravBn', 'Importaciones gravadas bienes'], ['Imp.GravSv', 'Importaciones gravadas servicios'],
  ['IVA CF', 'Crédito fiscal 13%'], ['Total', 'Total compras'], ['DUI', 'DUI del proveedor persona natural'],
  ['Q', 'Q: Tipo operación Renta'], ['R', 'R: Clasificación Renta'], ['S', 'S: Sector Renta'],
  ['T', 'T: Tipo CG Renta'], ['Anx', 'Número de anexo (3)'],
];

function _estiloColumnaTecnica(i) {
  if (i === 13) return 'font-weight:bold;background:#e8f6ec';
  if (i === 14) return 'font-weight:bold;background:#e8f0fb';
  if (i === 9) return 'font-weight:bold';
  return null;
}

function _cabeceraTecnica() {
  const tabla = _porId('tbLibro');
  if (!tabla || !tabla.tHead || tabla.tHead.rows.length) return;
  tabla.tHead.appendChild(_nodo('tr', null, _TECNICA_CABECERAS.map((h, i) => {
    const st = i === 13 ? 'background:#1e7e34;color:#fff' : i === 14 ? 'background:#1f3a68;color:#fff' : null;
    return _nodo('th', { title: h[1], style: st, text: h[0] });
  })));
}

function _filaTecnica(f) {
  const tr = _nodo('tr');
  if (String(f[2]) === '05') tr.style.color = '#c0392b';
  for (let i = 0; i < f.length; i++) {
    const texto = String(f[i]);
    let td;
    if (i >= 6 && i <= 14) {
      td = _celda(fmt(f[i]), 'num');
      const st = _estiloColumnaTecnica(i);
      if (st) td.setAttribute('style', st);
    } else if (i === 3) {
      td = _celda(texto);
      td.title = texto;
      td.setAttribute('style', 'font-family:monospace;font-size:10px');
    } else if (i === 5) {
      td = _celda(texto.substring(0, 22));
      td.title = texto;
    } else if (i >= 16 && i <= 19) {
      td = _nodo('td');
      td.appendChild(_nodo('code', { text: texto }));
    } else {
      td = _celda(texto);
    }
    tr.appendChild(td);
  }
  return tr;
}

// The technical table's rows are drawn when its collapsed section is open (at once when it
// already is, else when the user opens it); its totals and summary always are.
function _tablaTecnica(a3, p) {
  _cabeceraTecnica();
  const cuerpo = _porId('tbLibroBody'), pie = _vaciar(_porId('tbLibroFoot'));
  if (!cuerpo) return;
  // The rows of an earlier generation leave the window, so scrolling cannot bring them back.
  _tablaVentana(cuerpo, [], null, 21);
  if (!a3.rows.length) {
    cuerpo._filasPendientes = null;
    cuerpo.appendChild(_nodo('tr', null, [_nodo('td', { colSpan: 21, style: 'text-align:center', text: 'Sin documentos' })]));
    return;
  }
  const sumas = Array.from({ length: 9 }, () => new SumaEnCentavos());
  // The annex writes credit notes positive, as the portal expects; its totals count them
  // negative, as the printed book does.
  a3.rows.forEach((f) => {
    const signo = String(f[2]) === '05' ? -1 : 1;
    for (let i = 6; i <= 14; i++) sumas[i - 6].sumar(signo * _montoDe(f[i]));
  });
  const tot = sumas.map((x) => x.valor());
  cuerpo._filasPendientes = a3.rows;
  const seccion = cuerpo.closest ? cuerpo.closest('details') : null;
  if (seccion && !seccion._tecnicaEnlazada) {
    seccion._tecnicaEnlazada = true;
    seccion.addEventListener('toggle', () => { if (seccion.open) _dibujarTecnica(); });
  }
  if (!seccion || seccion.open) _dibujarTecnica();
  if (pie) {
    const incl = _porId('lIncluirAnt');
    const filaPie = _nodo('tr', { style: 'font-weight:bold' }, [_nodo('td', {
      colSpan: 6, text: 'TOTALES — ' + _mesNombre(p.mes) + ' ' + p.anio + (incl && incl.checked ? ' + meses ant.' : ''),
    })]);
    tot.forEach((v, k) => { filaPie.appendChild(_nodo('td', { className: 'num', style: _estiloColumnaTecnica(k + 6), text: fmt(v) })); });
    filaPie.appendChild(_nodo('td', { colSpan: 6 }));
    pie.appendChild(filaPie);
  }
  const summ = _porId('libroSumm');
  if (summ) {
    summ.textContent = 'Registros (anexo): ' + a3.rows.length + ' | Total: $' + fmt(tot[8]) +
      ' | IVA CF: $' + fmt(tot[7]) + ' | Gravadas: $' + fmt(tot[3] + tot[4] + tot[5] + tot[6]);
  }
}

function _dibujarTecnica() {
  const cuerpo = _porId('tbLibroBody');
  if (!cuerpo || !cuerpo._filasPendientes) return;
  const filas = cuerpo._filasPendientes;
  cuerpo._filasPendientes = null;
  _tablaVentana(cuerpo, filas, _filaTecnica, 21);
}

// Purchases verified at the tax authority: their table is redrawn and the book made again.
_alRedibujar(['compras-verificadas'], () => { renderCompras(); genLibro(); });

// "Generar": the rows, the annex rows and the printed amounts are made in slices, so the page
// answers meanwhile; resolves to false when a newer generation took over.
// A step the user waits for: the page's work on its own behalf holds back while it runs.
export function genLibro() {
  return _enUnPaso(_generarLibroCompras);
}

async function _generarLibroCompras() {
  const sigue = _libroGeneracion('compras');
  setTimeout(() => { _redibujarAreas('libro-generado', 'lMes', 'lAnio'); }, 60);
  // What the archived months declared is known before the period's records are chosen.
  if (_declaradosPendiente()) await _declaradosPendiente();
  if (!sigue()) return false;
  const p = getPeriodo('lMes', 'lAnio');
  _a3DesdeLibro();
  const pA3 = periodoDe('lMes', 'lAnio', 'lIncluirAnt');
  _libroGenerando('libroTit');
  const rows = await _filasLibroPorPartes(p, sigue);
  const a3 = rows && await _a3RowsPorPartes(pA3, sigue);
  const montos = a3 && await _mapaPorPartes(rows, _montosImpresos, sigue);
  if (!montos || !sigue()) return false;
  const prev = _porId('libroPreview');
  if (prev) prev.style.display = '';
  _avisoExcluidos('libroPreview', Object.assign({}, pA3, { yaDeclarados: p.yaDeclarados }));
  const tit = _porId('libroTit');
  if (tit) tit.textContent = _mesNombre(p.mes) + ' ' + p.anio + ' — ' + rows.length + ' reg.';
  _tablaTecnica(a3, p);
  // Each drawing of a month of tens of thousands of records is a task of its own, so that none
  // holds the page long.
  await _ceder();
  if (!sigue()) return false;
  _a3AvisoFueraDelAnexo('libroPreview', pA3);
  await _ceder();
  if (!sigue()) return false;
  genLibroPrintable(rows, p, null, montos);
  return true;
}

// The note counts what this book's period left out, not what other months hold: with a period
// {mes, anio, incluirAnt}, only the records dated in the months the book covers; the records
// another archived month declared (`yaDeclarados`) are named by that month.
export function _avisoExcluidos(idContenedor, periodo) {
  const cont = _porId(idContenedor);
  const previo = _porId('avisoExcl_' + idContenedor);
  if (previo && previo.parentNode) previo.parentNode.removeChild(previo);
  if (!cont) return;
  let anulados = 0, sinNombre = 0, ajenas = 0;
  const meses = periodo ? _mesesPeriodo(String(periodo.anio || ''), String(periodo.mes || ''), !!periodo.incluirAnt) : null;
  const delPeriodo = (d) => !meses || (!!d && !!d.fecha && meses.some((pre) => String(d.fecha).indexOf(pre) === 0));
  _docsCompras().filter(delPeriodo).forEach((d) => {
    // An own sale is not a purchase without a name: «¿Son ventas?» decides about it.
    if (estaAnulado(d)) anulados++;
    else if (_compraAjenaPendiente(d)) ajenas++;
    else if (docIncompleto(d) && !_ventaPropiaPendiente(d)) sinNombre++;
  });
  const declarados = periodo && Array.isArray(periodo.yaDeclarados) ? periodo.yaDeclarados : [];
  const yaDeclarados = declarados.reduce((s, x) => s + x.n, 0);
  if (!anulados && !sinNombre && !ajenas && !yaDeclarados) return;
  const caja = _nodo('div', { id: 'avisoExcl_' + idContenedor, className: 'alert aw' }, [
    _nodo('b', { text: (anulados + sinNombre + ajenas + yaDeclarados) + ' documento(s) NO se incluyeron en este libro:' }),
  ]);
  declarados.forEach((x) => {
    caja.appendChild(_nodo('div', { className: 'aviso-declarados' }, ['• ', _nodo('b', { text: _textoYaDeclarados(x) }),
      ' — un crédito se toma una sola vez; reabra ese mes en Archivos para revisarlo.']));
  });
  if (ajenas) {
    caja.appendChild(_nodo('div', null, ['• ', _nodo('b', { text: String(ajenas) }),
      ' ' + (ajenas === 1 ? 'dirigido' : 'dirigidos') + ' a otro contribuyente — quedan fuera hasta que usted elija «Dejarlos en Compras». ',
      _nodo('a', { href: '#', text: 'Revisar', onclick: (ev) => { ev.preventDefault(); revisarComprasAjenas(); } })]));
  }
  if (sinNombre) {
    caja.appendChild(_nodo('div', null, ['• ', _nodo('b', { text: String(sinNombre) }),
      ' sin nombre de proveedor — el anexo de Hacienda los rechaza. ',
      _nodo('a', {
        href: '#', text: 'Completar ahora',
        onclick: (ev) => {
          ev.preventDefault();
          try { sp('compras'); } catch (e) { console.error(e); /* shell not ready */ }
          setTimeout(() => { identificarProveedores(); }, 300);
        },
      })]));
  }
  if (anulados) {
    caja.appendChild(_nodo('div', null, ['• ', _nodo('b', { text: String(anulados) }), ' ANULADOS en Hacienda — no deben declararse.']));
  }
  cont.insertBefore(caja, cont.firstChild);
}

async function _libroHoja(rows, p, cli, previa) {
  // The line of business stands under the address, as on the screen and in print, only when
  // the profile has one; the rows below move down with it.
  const giro = cli.giro ? [['GIRO: ' + cli.giro]] : [];
  const aoa = [[cli.nombre], [cli.direccion ? 'DIRECCION: ' + cli.direccion : '']].concat(giro, [
    ['LIBRO DE COMPRAS'],
    ['N.I.T. : ' + (cli.nit || '________') + '    N.R.C. : ' + (cli.nrc || '________')],
    ['MES: ' + _mesNombre(p.mes).toUpperCase() + ' ' + p.anio],
    ['(VALORES EXPRESADOS EN DOLARES DE LOS ESTADOS UNIDOS DE AMÉRICA)'],
    [], _LIBRO_TITULOS.slice(),
  ]);
  const g = giro.length;
  const montos = [];
  const porcion = _nuevaPorcion(previa);
  for (const f of rows) {
    const turno = _cederSiToca(porcion);
    if (turno) await turno;
    const m = _montosImpresos(f);
    montos.push(m);
    aoa.push([f[0], f[1], f[4], f[26], f[27] || f[19], f[8]].concat(m));
  }
  const tot = _sumarColumnas(montos, 11).map(_dinR2);
  aoa.push(['', '', '', '', '', 'TOTALES'].concat(tot));
  aoa.push([], []);
  aoa.push(['F: ___________________________________________'], [cli.contador || ''], ['Nombre y firma del contribuyente o contador']);
  const ws = await _xHojaDeFilas(aoa, porcion);
  const ult = 16, filaDatos = 8 + g, filaTot = filaDatos + rows.length, filaFirma = filaTot + 3;
  ws['!merges'] = Array.from({ length: 6 + g }, (x, r) => ({ s: { r: r, c: 0 }, e: { r: r, c: ult } }))
    .concat([0, 1, 2].map((k) => ({ s: { r: filaFirma + k, c: 0 }, e: { r: filaFirma + k, c: 5 } })));
  [0, 2 + g, 5 + g].forEach((r) => { _xput(ws, r, 0, '', _XSTY.titleB); });
  [1, 3 + g, 4 + g].concat(g ? [2] : []).forEach((r) => { _xput(ws, r, 0, '', _XSTY.title); });
  _xstyleRange(ws, 7 + g, 0, 7 + g, ult, _XSTY.hdr);
  if (rows.length) await _xstyleData(ws, filaDatos, 0, filaTot - 1, ult, [2, 5], porcion);
  _xstyleRange(ws, filaTot, 0, filaTot, 5, _XSTY.totL);
  _xstyleRange(ws, filaTot, 6, filaTot, ult, _XSTY.totN);
  _xput(ws, filaFirma, 0, '', _XSTY.firma);
  _xput(ws, filaFirma + 1, 0, '', { font: { name: 'Arial', sz: 10, bold: true }, alignment: { horizontal: 'left' } });
  _xput(ws, filaFirma + 2, 0, '', _XSTY.firma);
  ws['!cols'] = _LIBRO_ANCHOS_XLSX.map((w) => ({ wch: w }));
  ws['!ref'] = XLSX.utils.encode_range({ s: { r: 0, c: 0 }, e: { r: filaFirma + 2, c: ult } });
  return ws;
}

export function dlLibroExcel(periodo) {
  return _xLibroExcel(periodo, (m) => alert(m), async () => {
    // The period, the profile and the documents are those of the click; the rows and the sheet
    // are made in slices of one job.
    if (_declaradosPendiente()) await _declaradosPendiente();
    const p = _periodoLibro(periodo);
    const cli = getClienteActivo();
    const porcion = _nuevaPorcion();
    const rows = await _filasLibroPorPartes(p, null, porcion);
    if (!rows.length) { if (!periodo) alert('Sin documentos en este periodo'); return null; }
    const wb = XLSX.utils.book_new();
    XLSX.utils.book_append_sheet(wb, await _libroHoja(rows, p, cli, porcion), 'LIBRO DE COMPRAS');
    return { wb, nombre: 'LibroCompras_' + p.anio + p.mes + '.xlsx' };
  });
}

// The printable book of a period as page text, built apart from the panel (the settlement ZIP
// prints it without touching what the panel shows). Empty when the period has no rows. Made in
// slices: a promise.
export async function htmlLibroCompras(periodo) {
  if (_declaradosPendiente()) await _declaradosPendiente();
  const p = _periodoLibro(periodo);
  const porcion = _nuevaPorcion();
  const rows = await _filasLibroPorPartes(p, null, porcion);
  if (!rows.length) return '';
  const montos = await _mapaPorPartes(rows, _montosImpresos, null, porcion);
  const cont = _nodo('div');
  genLibroPrintable(rows, p, cont, montos);
  return _htmlLibroImpresoPorPartes(cont, null, porcion);
}

export function imprimirLibro() {
  const cont = _porId('libroPrintable');
  if (!cont || !cont.innerHTML.trim()) { alert('Genere el libro primero.'); return; }
  return _conFolio(genLibro, async () => {
    _abrirImpresion(await _htmlLibroImpresoPorPartes(_porId('libroPrintable')), 'Libro de Compras');
  }, 'compras');
}
