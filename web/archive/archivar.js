// Archiving a month of the active taxpayer: the offer under each generated book, the question,
// the collection (workbooks and annex files from the panels' own exporters, the PDF books
// printed by the engine, a copy of the books per branch, the source documents and the work
// state) and the one "guardar" request, then the report and a silent backup.

import { _callarAvisos, velarixNotify } from '../shell/avisos.js';
import { _mesNombre, _postJson } from '../shell/helpers.js';
import { _icono, _nodo, _porId } from '../shell/nodos.js';
import { _folioActual, _sucFiltroLibro, ponerFolioActual, ponerSucFiltroLibro } from '../shell/estado.js';
import { _alCambiarContribuyente, _alRedibujar, _docsCompras, _llamar, _redibujarAreas, _ventasLista } from '../shell/servicios.js';
import { _librosPeriodo, _paneles, _selectoresPeriodo } from '../shell/paneles.js';
import {
  _archApi, _archB64, _archBaseNombre, _archCarpetasDe, _archNitDigitos, _archTraerDoc, _srvCaido,
} from '../shell/archivo_comun.js';
import { _hayArchivoDePeriodos } from '../shell/perfiles.js';
import { _declaradoEnOtroMes, _declaradosAnotarMes, _declaradosPendiente } from '../shell/archivo_declarados.js';
import { sucursalesActivas } from '../shell/sucursales.js';
import { _idxVigenteEn, _listaServidor, _serverIdx } from '../documents/bandeja.js';
import { _mesesPeriodo, getClienteActivo } from '../books/periodo.js';
import { _libroPrintHTMLPorPartes } from '../books/impresion.js';
import { fueraDeCifras, fueraDeCifrasLineas } from '../books/fuera_de_cifras.js';
import { saldosDe } from '../books/saldos_liquidacion.js';
import { _archivosDelPeriodo, _textoFallosPeriodo } from '../books/zip_periodo.js';
import { ventaDeOtroEmisor } from '../books/verificacion_receptor.js';
import { _compraAjenaPendiente } from '../authority/titular_documento.js';
import { _archRenderPanel } from './explorador.js';
import { _respAuto } from './respaldo.js';

// Items the store writes from one request; the rest are left out.
const _ARCH_MAX_ITEMS = 1200;

// The engine answered that it has no browser to print the PDF books with.
export let _pdfSinNavegador = false;

// With the archive in the page, a change of taxpayer can promise that archived work stays.
_hayArchivoDePeriodos('Lo que ya archivó no se toca: sigue guardado en Archivos.');

// The archive offers under the books belong to the taxpayer and the month they were made for.
export function _archQuitarOfertas() {
  for (const { mes } of _paneles('libro')) {
    const el = _porId('archBtn_' + mes);
    if (el) el.remove();
  }
}

_alCambiarContribuyente(_archQuitarOfertas);

function _archMesNombre(mes) {
  return _mesNombre(mes) || String(mes);
}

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
  const boton = _nodo('button', {
    type: 'button', className: 'btn',
    style: 'background:#157347;color:#fff;border-color:#157347',
    onclick: () => { archivarPeriodo(mes, anio); },
  }, [_icono('device-floppy'), 'Archivar ' + _archMesNombre(mes) + ' ' + anio]);
  host.appendChild(_nodo('div', {
    id: 'archBtn_' + idMes,
    style: 'margin-top:12px;background:#eef7f0;border:1px solid #bfe3cd;border-radius:9px;padding:10px 14px;' +
      'display:flex;flex-wrap:wrap;align-items:center;gap:10px',
  }, [
    _nodo('span', { style: 'font-weight:700;color:#157347' }, [_icono('archive'), ' ¿Guardar este período en el archivo?']),
    _nodo('span', { style: 'font-size:12px;color:#4a5a4f', text: 'Se archivan los tres libros, los anexos y los documentos que los formaron.' }),
    _nodo('span', { style: 'flex:1' }),
    boton,
  ]));
}

// The confirmation text; `existe` is the reply of the "existe" question.
function _archTextoConfirmar(nombre, mes, anio, sucursales, existe, nit, perdidos, fuera) {
  const l = [
    '¿Guardar el trabajo de este período en el archivo de Velarix?', '',
    'Contribuyente: ' + nombre + (nit ? ' (NIT ' + nit + ')' : ''),
    'Período: ' + _archMesNombre(mes) + ' ' + anio, '',
    'Se guardarán:',
    '  · Los tres libros de IVA (Excel y PDF), sin número de folio',
    '  · Los anexos del F-07 (CSV)',
    '  · Los documentos que formaron cada libro y cada anexo',
  ];
  if (sucursales > 0) l.push('  · Además, una copia de los libros por cada sucursal (' + sucursales + ')');
  // What the month holds that its books leave out is said before it is archived without it.
  const fueraLineas = fuera && fuera.total ? fueraDeCifrasLineas(fuera) : [];
  if (fueraLineas.length) {
    l.push('', '⚠ Los libros y anexos de este período NO incluyen:');
    fueraLineas.forEach((x) => { l.push('  · ' + x); });
    l.push('Cancele para tomarlos o verificarlos antes con esos botones; si continúa, se archiva sin ellos.');
  }
  if (existe && existe.existe === true) {
    // The month on disk is named by its taxpayer, so that a replacement is never of someone else's.
    const de = _archMesNombre(mes) + ' ' + anio + ' de ' + nombre + (nit ? ' (NIT ' + nit + ')' : '');
    l.push('', '⚠ ATENCIÓN: ' + de + ' YA está archivado (' + existe.archivos + ' archivos).',
      'Si continúa, se REEMPLAZA por lo que tiene ahora en pantalla.');
    if (perdidos > 0) l.push('De lo archivado, ' + perdidos + ' documento(s) no están cargados ahora: se perderían.');
  }
  return l.map((x) => x + '\n').join('');
}

function _archSucursales() {
  try {
    const s = sucursalesActivas();
    return Array.isArray(s) ? s : [];
  } catch (e) {
    return [];
  }
}

export async function archivarPeriodo(mes, anio) {
  const c = getClienteActivo();
  const nombre = c && c.nombre ? String(c.nombre) : '';
  if (!nombre || nombre === 'CLIENTE') {
    alert('Seleccione primero el contribuyente en Config → Perfiles de Cliente.\n\nEl archivo se organiza por contribuyente.');
    return;
  }
  const nit = _archNitDigitos(c);
  if (!nit) {
    alert(_archTextoSinNit(nombre));
    return;
  }
  const quien = { contribuyente: nombre, nit };
  if (_declaradosPendiente()) await _declaradosPendiente();
  let existe;
  try {
    existe = await _archApi({ accion: 'existe', ...quien, anio, mes });
  } catch (e) {
    await _srvCaido('No se pudo consultar el archivo. Intente de nuevo.');
    return;
  }
  const perdidos = existe && existe.existe === true ? await _archPerdidos(quien, mes, anio) : 0;
  let fuera = null;
  try { fuera = fueraDeCifras(mes, anio); } catch (e) { console.error(e); /* the question stands without the list */ }
  const titular = nombre + ' (NIT ' + String(c.nit).trim() + ')';
  if (!confirm(_archTextoConfirmar(nombre, mes, anio, _archSucursales().length, existe, String(c.nit).trim(), perdidos, fuera))) return;
  // Records the archive holds and the page does not are kept unless the loss is confirmed
  // on its own.
  if (perdidos > 0 && !confirm(_archTextoPerdida(perdidos, mes, anio, titular))) {
    velarixNotify('No se archivó: ' + _archMesNombre(mes) + ' ' + anio + ' sigue archivado como estaba.', 'info');
    return;
  }
  await _archEjecutar(nombre, mes, anio, nit);
}

// A taxpayer who files an F-07 has a NIT, and its archive is kept under it.
function _archTextoSinNit(nombre) {
  return 'El perfil de ' + nombre + ' no tiene NIT: no se archivó nada.\n\n' +
    'Cada contribuyente se archiva con su NIT. Escríbalo en Config → Perfiles de Cliente y vuelva a archivar.';
}

// The key of a record across the archive and the page: its side and its base name.
function _archClaveRegistro(d, esVenta) {
  return (esVenta ? 'v|' : 'c|') + _archBaseNombre(d);
}

// How many records the archived month holds that an archiving now would not: 0 when its work
// state cannot be read.
async function _archPerdidos(quien, mes, anio) {
  let j;
  try {
    j = await _archApi({ accion: 'sesion', ...quien, anio, mes });
  } catch (e) {
    return 0;
  }
  const s = j && j.ok === true && j.sesion && typeof j.sesion === 'object' ? j.sesion : null;
  if (!s) return 0;
  const ahora = _archDeclarados(mes, anio);
  const claves = new Set(ahora.compras.map((d) => _archClaveRegistro(d, false))
    .concat(ahora.ventas.map((d) => _archClaveRegistro(d, true))));
  const lista = (l, esVenta) => (Array.isArray(l) ? l : []).filter((d) => d && typeof d === 'object' && !claves.has(_archClaveRegistro(d, esVenta)));
  return lista(s.docs, false).length + lista(s.ventas, true).length;
}

function _archTextoPerdida(n, mes, anio, titular) {
  return ['⚠ Se PERDERÁN ' + n + ' documento(s) archivados de ' + _archMesNombre(mes) + ' ' + anio + ' de ' + titular + ' que no están cargados ahora.', '',
    '¿Confirma que quiere perderlos y reemplazar el período por lo que tiene en pantalla?', '',
    'Si cancela, el período sigue archivado como estaba.'].join('\n');
}

// The period prefix of record dates: "aaaa-mm".
function _archPrefijo(mes, anio) {
  return String(anio) + '-' + String(mes).padStart(2, '0');
}

function _archEnPeriodo(d, prefijo) {
  return !!d && d.fecha !== undefined && d.fecha !== null && String(d.fecha).substring(0, 7) === prefijo;
}

// The boxes "Incluir meses anteriores" that widen what the month declares: the purchases
// book's widens the purchases book, Anexo 3 and the settlement's purchases; each
// sales book's widens that book.
const _ARCH_CAJAS_COMPRAS = ['lIncluirAnt'];
const _ARCH_CAJAS_VENTAS = ['vcsfIncluirAnt', 'vccfIncluirAnt'];

function _archCajas() {
  const r = {};
  for (const id of new Set(_ARCH_CAJAS_COMPRAS.concat(_ARCH_CAJAS_VENTAS))) {
    const c = _porId(id);
    if (c) r[id] = !!c.checked;
  }
  return r;
}

// The months whose records the books and annexes of the period declared: the month, and the
// three before it on a side whose box was ticked.
function _archMesesDeclarados(mes, anio, cajas) {
  const mm = String(mes).padStart(2, '0');
  const ancho = (ids) => ids.some((id) => !!cajas[id]);
  return {
    compras: _mesesPeriodo(String(anio), mm, ancho(_ARCH_CAJAS_COMPRAS)),
    ventas: _mesesPeriodo(String(anio), mm, ancho(_ARCH_CAJAS_VENTAS)),
  };
}

function _archEnMeses(d, meses) {
  return !!d && d.fecha !== undefined && d.fecha !== null && meses.indexOf(String(d.fecha).substring(0, 7)) >= 0;
}

// The records of each register the month declared, in list order: {compras, ventas}. A
// document set apart as another taxpayer's (a purchase addressed to it, a sale it issued) is
// none of this taxpayer's and is not archived with its month; a purchase another archived month
// declared is that month's.
function _archDeclarados(mes, anio, cajas) {
  const meses = _archMesesDeclarados(mes, anio, cajas || _archCajas());
  const propio = _archPrefijo(mes, anio);
  return {
    compras: _docsCompras().filter(
      (d) => _archEnMeses(d, meses.compras) && !_compraAjenaPendiente(d) && !_declaradoEnOtroMes(d, propio),
    ),
    ventas: _ventasLista().filter((d) => _archEnMeses(d, meses.ventas) && !ventaDeOtroEmisor(d)),
  };
}

// A record as the work state keeps it: every key but the PDF data and the engine index; a
// record of an earlier month that the month declared says so in `_mesAnterior`.
function _archCopiaRegistro(d, prefijo) {
  const r = {};
  for (const k of Object.keys(d)) if (k !== 'pdfData' && k !== '_idxServidor' && k !== '_mesAnterior') r[k] = d[k];
  if (prefijo && !_archEnPeriodo(d, prefijo)) r._mesAnterior = true;
  return r;
}

// The work state of the month (SesionPeriodo), with the boxes that widened it, so that a
// reopening declares the same records again.
function _archSesion(contrib, mes, anio, nit) {
  const prefijo = _archPrefijo(mes, anio);
  const cajas = _archCajas();
  const declarados = _archDeclarados(mes, anio, cajas);
  return {
    version: 1,
    guardado: new Date().toISOString(),
    contribuyente: contrib,
    nit,
    anio: String(anio),
    mes: String(mes),
    docs: declarados.compras.map((d) => _archCopiaRegistro(d, prefijo)),
    ventas: declarados.ventas.map((d) => _archCopiaRegistro(d, prefijo)),
    incluirAnteriores: cajas,
    ...(saldosDe(anio, mes) ? { saldos: saldosDe(anio, mes) } : {}),
  };
}

// Sets the selectors of the panels the archive takes to the period; answers a function that
// puts them back.
function _archFijarSelectores(mes, anio) {
  const sel = _selectoresPeriodo('archivo').map(([m, a]) => [_porId(m), _porId(a)]);
  const antes = sel.map(([m, a]) => [m ? m.value : null, a ? a.value : null]);
  for (const [m, a] of sel) {
    if (m) m.value = mes;
    if (a) a.value = anio;
  }
  return () => sel.forEach(([m, a], i) => {
    if (m) m.value = antes[i][0];
    if (a) a.value = antes[i][1];
  });
}

// Workbooks and annex files of the period, from the panels' exporters, notices silenced until
// every workbook has been written. The files that could not be made are added to `fallos`
// when it is given.
export async function _archRecolectar(mes, anio, fallos) {
  const restaurar = _archFijarSelectores(mes, anio);
  const alertaPrevia = window.alert;
  try {
    window.alert = () => {};
    _callarAvisos(true);
    const r = await _archivosDelPeriodo(mes, anio, 'archivo');
    if (Array.isArray(fallos)) fallos.push(...r.fallos);
    return r.archivos.map((c) => ({ carpeta: c.carpeta, nombre: c.nombre, datos: _archB64(c.content) }));
  } finally {
    window.alert = alertaPrevia;
    _callarAvisos(false);
    restaurar();
  }
}

// The three books printed to PDF by the engine, in book order.
export async function _archLibrosPDF(mes, anio) {
  const restaurar = _archFijarSelectores(mes, anio);
  const libros = _librosPeriodo('archivo');
  const conts = libros.map((l) => _porId(l.salida));
  const antes = conts.map((c) => (c ? Array.from(c.childNodes) : null));
  const trabajos = [];
  try {
    // The generators and the print text work in slices: each book is awaited whole. A book
    // whose generation a newer one took over (the accountant pressed "Generar" meanwhile)
    // holds another period and is not printed.
    const hechos = [];
    for (const { generador } of libros) {
      try { hechos.push(await _llamar(generador) !== false); } catch (e) { console.error(e); hechos.push(true); /* print what is there */ }
    }
    for (const [k, { salida, titulo }] of libros.entries()) {
      if (!hechos[k]) continue;
      const html = await _libroPrintHTMLPorPartes(salida, titulo);
      if (html) trabajos.push({ nombre: titulo + '.pdf', html });
    }
  } catch (e) { console.error(e); /* printing goes on with the books made so far */ }
  conts.forEach((c, i) => {
    if (c && antes[i]) {
      c.textContent = '';
      antes[i].forEach((n) => c.appendChild(n));
    }
  });
  restaurar();
  const items = [];
  for (const t of trabajos) {
    try {
      const r = await _postJson('/api/libro-pdf', t);
      if (!r.ok) continue;
      const j = await r.json();
      if (j && j.ok === true && j.pdf) items.push({ carpeta: 'Libros', nombre: t.nombre, datos: j.pdf });
      else if (j && j.error === 'no-browser') _pdfSinNavegador = true;
    } catch (e) { console.error(e); /* that book goes without its PDF */ }
  }
  return items;
}

function _archPdfEnMemoria(d) {
  return d.pdfData !== undefined && d.pdfData !== null && String(d.pdfData).length > 50;
}

// The engine position of a record in its current download, -1 when it holds none.
function _archPosicion(d, lista) {
  try {
    if (lista) return _idxVigenteEn(d, lista);
    return _serverIdx(d);
  } catch (e) {
    return -1;
  }
}

async function _archDelMotor(p, faltaJSON, faltaPDF) {
  const pedir = async (ruta, leer) => {
    try {
      const r = await fetch(ruta);
      return r.ok ? await leer(r) : null;
    } catch (e) {
      return null;
    }
  };
  const [json, pdf] = await Promise.all([
    faltaJSON ? pedir('/api/json/' + p, async (r) => { const t = await r.text(); return t.charAt(0) === '{' ? _archB64(t) : null; }) : null,
    faltaPDF ? pedir('/api/pdfview/' + p, async (r) => { const b = new Uint8Array(await r.arrayBuffer()); return b.length > 100 ? _archB64(b) : null; }) : null,
  ]);
  return { json, pdf };
}

// The document's JSON held in memory: the file it was read from, or the answer of the tax
// authority that completed a PDF-only document.
function _archJsonEnMemoria(d) {
  return !!d.jsonData && typeof d.jsonData === 'object';
}

function _archCodigoPlano(v) {
  return v === undefined || v === null ? '' : String(v).replace(/[-\s]/g, '').toUpperCase();
}

// The engine position of a sale whose PDF the engine's download holds: sales keep their
// generation code without hyphens, so it is matched that way; -1 when there is none.
function _archVentaEnMotor(d, lista) {
  const cod = _archCodigoPlano(d.codigoGen);
  if (!cod || !Array.isArray(lista)) return -1;
  return lista.findIndex((m) => !!m && (m.tienePDF === true || !!m.pdfFile) && _archCodigoPlano(m.codigoGen) === cod);
}

// The period's source documents, each under every kind that counts it: the files held in
// memory first, then those fetched from the engine's download or from the archive, one record
// at a time.
export async function _archDocumentos(mes, anio) {
  const items = [];
  const vistos = new Set();
  const cola = [];
  const declarados = _archDeclarados(mes, anio);
  const registros = declarados.compras.map((d) => [d, false]).concat(declarados.ventas.map((d) => [d, true]));
  let lista = null;
  // Each file once per kind folder and base name, whichever record brings it first.
  const poner = (carpetas, base, ext, datos) => {
    for (const k of carpetas) {
      const carpeta = 'Documentos Soporte/' + k;
      if (vistos.has(carpeta + '|' + base + ext)) continue;
      vistos.add(carpeta + '|' + base + ext);
      items.push({ carpeta, nombre: base + ext, datos });
    }
  };
  for (const [d, esVenta] of registros) {
    try {
      const carpetas = _archCarpetasDe(d, esVenta);
      const base = _archBaseNombre(d);
      if (_archJsonEnMemoria(d)) poner(carpetas, base, '.json', _archB64(JSON.stringify(d.jsonData, null, 2)));
      if (_archPdfEnMemoria(d)) {
        const t = String(d.pdfData);
        poner(carpetas, base, '.pdf', t.substring(t.lastIndexOf(',') + 1));
      }
      const faltaJSON = (d.tieneJSON === true || d.origenMH === true) && !_archJsonEnMemoria(d);
      const faltaPDF = (d.tienePDF === true || !!d.pdfFile) && !_archPdfEnMemoria(d);
      // A sale read from its JSON file may have its PDF in the engine's download.
      const buscarPDF = esVenta && !faltaPDF && !_archPdfEnMemoria(d);
      if (faltaJSON || faltaPDF || buscarPDF) cola.push({ d, esVenta, carpetas, faltaJSON, faltaPDF, buscarPDF });
    } catch (e) { console.error(e); /* that record is skipped */ }
  }
  if (cola.some((c) => c.buscarPDF || _archPosicion(c.d, null) >= 0)) {
    try { lista = await _listaServidor(); } catch (e) { lista = null; }
  }
  for (const c of cola) {
    const base = _archBaseNombre(c.d);
    let p = _archPosicion(c.d, lista);
    if (p < 0 && c.esVenta) p = _archVentaEnMotor(c.d, lista);
    const enMotor = p >= 0 && Array.isArray(lista) ? lista[p] : null;
    const faltaPDF = c.faltaPDF || (c.buscarPDF && !!enMotor && (enMotor.tienePDF === true || !!enMotor.pdfFile));
    if (p >= 0 && !c.faltaJSON && !faltaPDF) continue;
    let r = { json: null, pdf: null };
    if (p >= 0) {
      r = await _archDelMotor(p, c.faltaJSON, faltaPDF);
    } else if (c.d._archRef) {
      const [json, pdf] = await Promise.all([c.faltaJSON ? _archTraerDoc(c.d, 'json') : null, faltaPDF ? _archTraerDoc(c.d, 'pdf') : null]);
      r = { json, pdf };
    }
    if (r.json) poner(c.carpetas, base, '.json', r.json);
    if (r.pdf) {
      poner(c.carpetas, base, '.pdf', r.pdf);
      // The work state says so, and an archived copy is fetched back when the month is
      // reopened and archived again.
      if (c.buscarPDF) c.d.tienePDF = true;
    }
  }
  return items;
}

// The report of a "guardar" reply: {ok, texto, tipo}. A partial save is a failure with the
// names of what was not written, never a success; a month archived without some of its files
// (`sinHacer`: the exporters that failed) is told in the warning colour, naming each with its
// reason, and with `sinPDF` (no browser printed the PDF books) saying that too, in the same
// notice.
function _archInforme(j, enviados, sinHacer, sinPDF) {
  let faltan = Array.isArray(sinHacer) && sinHacer.length ? '\n' + _textoFallosPeriodo(sinHacer) : '';
  if (faltan && sinPDF) faltan += '\n' + _ARCH_SIN_PDF_PARTE;
  if (!j || j.ok !== true) {
    const fallos = j && Array.isArray(j.fallos) && j.fallos.length && !(j && j.mensaje) ? ' (' + _archListaCorta(j.fallos) + ')' : '';
    return { ok: false, texto: 'No se pudo guardar: ' + ((j && j.mensaje) || 'error desconocido') + fallos + faltan };
  }
  const fallos = Array.isArray(j.fallos) ? j.fallos : [];
  const omitidos = Number(j.omitidos) || 0;
  if (fallos.length || omitidos > 0) {
    const partes = ['Error: el período quedó archivado solo en parte.'];
    if (fallos.length) partes.push('No se guardaron ' + fallos.length + ' archivo(s): ' + _archListaCorta(fallos) + '.');
    if (omitidos > 0) partes.push('Quedaron fuera ' + omitidos + ' de ' + enviados + ' archivos: el archivo guarda hasta ' + _ARCH_MAX_ITEMS + ' por período.');
    return { ok: false, texto: partes.join('\n') + faltan };
  }
  let libros = 0;
  let anexos = 0;
  let documentos = 0;
  for (const e of Array.isArray(j.escritos) ? j.escritos : []) {
    const t = String(e);
    if (t.indexOf('Libros/') === 0) libros++;
    else if (t.indexOf('Anexos/') === 0) anexos++;
    else documentos++;
  }
  const cuenta = libros + ' libros, ' + anexos + ' anexos y ' + documentos + ' documentos.';
  if (faltan) return { ok: true, tipo: 'aviso', texto: 'Archivado en parte: ' + cuenta + faltan };
  return { ok: true, tipo: 'ok', texto: '✓ Archivado: ' + cuenta };
}

function _archListaCorta(nombres) {
  const primeros = nombres.slice(0, 10).map(String).join(', ');
  return nombres.length > 10 ? primeros + '… (' + nombres.length + ' en total)' : primeros;
}

// The same, as a line of a notice that already names other files not archived.
const _ARCH_SIN_PDF_PARTE = 'Los libros tampoco se guardaron en PDF: Velarix necesita Microsoft Edge o Google Chrome ' +
  'instalado en esta computadora, y no se encontró ninguno.';

const _ARCH_SIN_PDF = [
  'Aviso: los libros se guardaron en Excel, pero NO en PDF.', '',
  'Para generar los PDF, Velarix necesita Microsoft Edge o Google Chrome',
  'instalado en esta computadora, y no se encontró ninguno.', '',
  'Todo lo demás quedó archivado correctamente.',
].join('\n');

// The books of one branch's run under that branch's folder: the annexes are archived once,
// consolidated.
function _archDeSucursal(lista, carpeta) {
  return lista.filter((x) => x.carpeta === 'Libros').map((x) => ({ ...x, carpeta }));
}

// Everything of the month: consolidated books and annexes, then each branch's books (the
// work state goes first, so that the store's cap never leaves it out). The workbooks and annex
// files that could not be made are added to `fallos`.
async function _archColeccion(mes, anio, sucursales, fallos) {
  const items = await _archRecolectar(mes, anio, fallos);
  items.push(...await _archLibrosPDF(mes, anio));
  for (const s of sucursales) {
    const carpeta = 'Libros/' + s.nombre;
    ponerSucFiltroLibro(s.nombre);
    const sinHacer = [];
    items.push(..._archDeSucursal(await _archRecolectar(mes, anio, sinHacer), carpeta));
    fallos.push(..._archDeSucursal(sinHacer, carpeta));
    for (const it of await _archLibrosPDF(mes, anio)) items.push({ ...it, carpeta });
  }
  return items;
}

// `nit`: the taxpayer's NIT digits, as the question was asked for; the active taxpayer's when
// not given.
export async function _archEjecutar(contrib, mes, anio, nit) {
  if (nit === undefined) nit = _archNitDigitos(getClienteActivo());
  if (!nit) {
    alert(_archTextoSinNit(contrib));
    return;
  }
  velarixNotify('Preparando el archivo del período…', 'info');
  const folio = _folioActual;
  const filtro = _sucFiltroLibro || '';
  const devolver = () => {
    ponerSucFiltroLibro(filtro);
    ponerFolioActual(folio);
  };
  ponerFolioActual('');
  const sucursales = _archSucursales();
  try {
    ponerSucFiltroLibro('');
    const fallos = [];
    const items = await _archColeccion(mes, anio, sucursales, fallos);
    devolver();
    items.push(...await _archDocumentos(mes, anio));
    let sesion = null;
    try {
      sesion = _archSesion(contrib, mes, anio, nit);
      items.unshift({ carpeta: '_raiz', nombre: '_sesion.json', datos: _archB64(JSON.stringify(sesion)) });
    } catch (e) { console.error(e); /* archived without its work state */ }
    if (!items.length) {
      alert(fallos.length ? 'No se pudo archivar nada de este período.\n' + _textoFallosPeriodo(fallos) : 'No hay nada que archivar en este período.');
      return;
    }
    if (items.length > _ARCH_MAX_ITEMS) {
      velarixNotify('Este período tiene ' + items.length + ' archivos y el archivo guarda hasta ' + _ARCH_MAX_ITEMS +
        ' por período: ' + (items.length - _ARCH_MAX_ITEMS) + ' quedarán fuera.', 'err');
    }
    const j = await _archApi({ accion: 'guardar', contribuyente: contrib, nit, anio, mes, archivos: items });
    const sinPDF = !!_pdfSinNavegador;
    _pdfSinNavegador = false;
    const informe = _archInforme(j, items.length, fallos, sinPDF);
    if (!informe.ok) {
      if (j && j.ok === true) velarixNotify(informe.texto, 'err');
      else alert(informe.texto);
      return;
    }
    velarixNotify(informe.texto, informe.tipo);
    if (sesion) _declaradosAnotarMes(_archPrefijo(mes, anio), sesion.docs);
    // When nothing else failed, "everything else was archived" is true and is said apart.
    if (sinPDF && informe.tipo === 'ok') alert(_ARCH_SIN_PDF);
    _archRenderPanel();
    _redibujarAreas('periodo-archivado', mes, anio);
    _respAuto();
  } catch (e) {
    devolver();
    await _srvCaido('No se pudo archivar: ' + ((e && e.message) || e));
  }
}
