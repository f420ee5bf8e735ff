// Archiving a month of the active taxpayer: the question, the collection (workbooks and annex
// files from the panels' own exporters, the PDF books printed by the engine, a copy of the books
// per branch, the source documents and the work state) and the one "guardar" request, then the
// report and a silent backup.

import { _callarAvisos, velarixNotify } from '../shell/avisos.js';
import { _mesNombre, _postJson } from '../shell/helpers.js';
import { _porId } from '../shell/nodos.js';
import { _folioActual, _sucFiltroLibro, ponerFolioActual, ponerSucFiltroLibro } from '../shell/estado.js';
import { _llamar, _redibujarAreas } from '../shell/servicios.js';
import { _librosPeriodo, _selectoresPeriodo } from '../shell/paneles.js';
import { _archApi, _archB64, _archBaseNombre, _archNitDigitos, _srvCaido } from '../shell/archivo_comun.js';
import { _hayArchivoDePeriodos } from '../shell/perfiles.js';
import { _declaradosAnotarMes, _declaradosPendiente } from '../shell/archivo_declarados.js';
import { sucursalesActivas } from '../shell/sucursales.js';
import { getClienteActivo } from '../books/periodo.js';
import { _libroPrintHTMLPorPartes } from '../books/impresion.js';
import { fueraDeCifras, fueraDeCifrasLineas } from '../books/fuera_de_cifras.js';
import { _archivosDelPeriodo, _textoFallosPeriodo } from '../books/zip_periodo.js';
import { _respAuto } from './respaldo.js';
import { _archAnotarGuardados, _archDeclarados, _archPrefijo, _archSesion } from './sesion_periodo.js';
import { _archDocumentos } from './documentos_soporte.js';
import { _ARCH_MAX_ITEMS, _ARCH_SIN_PDF, _archInforme } from './informe_archivo.js';

// The engine answered that it has no browser to print the PDF books with.
export let _pdfSinNavegador = false;

// With the archive in the page, a change of taxpayer can promise that archived work stays.
_hayArchivoDePeriodos('Lo que ya archivó no se toca: sigue guardado en Archivos.');

// The month name of a month number, or the text itself when it names none.
export function _archMesNombre(mes) {
  return _mesNombre(mes) || String(mes);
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
    // Branches that cannot be read give the consolidated books alone, and the question names no
    // branch copies.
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
  // An archived month is never replaced by a screen that holds none of its records: that would
  // empty it, whatever the questions that follow say.
  if (perdidos > 0 && _archSinNadaDelMes(mes, anio)) {
    alert(_archTextoSinNadaDelMes(nombre + ' (NIT ' + String(c.nit).trim() + ')', mes, anio, perdidos));
    return;
  }
  let fuera = null;
  try {
    fuera = fueraDeCifras(mes, anio);
  } catch (e) {
    // The question stands, but without the list it cannot warn of what the books leave out.
    velarixNotify('No se pudo revisar qué deja fuera de sus libros este período: ' + _archMotivo(e), 'err');
  }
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

// The reason of a failure in the page's words: its message, or the failure itself.
function _archMotivo(e) {
  return String((e && e.message) || e);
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
    // The engine that has just answered "existe" fails here only when it is gone, and then the
    // "guardar" that follows fails and says so.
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

// Whether the screen holds no record the month would declare.
function _archSinNadaDelMes(mes, anio) {
  const d = _archDeclarados(mes, anio);
  return !d.compras.length && !d.ventas.length;
}

function _archTextoSinNadaDelMes(titular, mes, anio, n) {
  const periodo = _archMesNombre(mes) + ' ' + anio;
  return ['No se archivó: ' + periodo + ' de ' + titular + ' ya está archivado con ' + n + ' documento(s), y lo que tiene en pantalla no tiene ninguno de ese mes.', '',
    'Archivarlo ahora lo dejaría vacío. Para trabajar en ' + periodo + ', ábralo desde Archivos.'].join('\n');
}

function _archTextoPerdida(n, mes, anio, titular) {
  return ['⚠ Se PERDERÁN ' + n + ' documento(s) archivados de ' + _archMesNombre(mes) + ' ' + anio + ' de ' + titular + ' que no están cargados ahora.', '',
    '¿Confirma que quiere perderlos y reemplazar el período por lo que tiene en pantalla?', '',
    'Si cancela, el período sigue archivado como estaba.'].join('\n');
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
    for (const { generador, titulo } of libros) {
      try {
        hechos.push(await _llamar(generador) !== false);
      } catch (e) {
        // What the book shows is printed, and the accountant is told it may not be this month's.
        velarixNotify('El ' + titulo + ' no se pudo generar para el archivo; su PDF es el que estaba en pantalla: ' + _archMotivo(e), 'err');
        hechos.push(true);
      }
    }
    for (const [k, { salida, titulo }] of libros.entries()) {
      if (!hechos[k]) continue;
      const html = await _libroPrintHTMLPorPartes(salida, titulo);
      if (html) trabajos.push({ nombre: titulo + '.pdf', html });
    }
  } catch (e) {
    // A book that cannot be printed goes without its PDF; the report counts the books archived.
    console.error(e);
  }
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
    } catch (e) {
      // A print that fails goes without its PDF, as one the engine refuses; the report counts the
      // books archived.
      console.error(e);
    }
  }
  return items;
}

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
    } catch (e) {
      // Without its work state the month cannot be reopened from the archive: said before it is sent.
      velarixNotify('Este período se archiva sin su estado de trabajo: no se podrá abrir desde Archivos. ' + _archMotivo(e), 'err');
    }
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
    if (sesion) {
      _declaradosAnotarMes(_archPrefijo(mes, anio), sesion.docs, sesion.ventas);
      _archAnotarGuardados(sesion);
    }
    // When nothing else failed, "everything else was archived" is true and is said apart.
    if (sinPDF && informe.tipo === 'ok') alert(_ARCH_SIN_PDF);
    _redibujarAreas('periodo-archivado', mes, anio);
    _respAuto();
  } catch (e) {
    devolver();
    await _srvCaido('No se pudo archivar: ' + _archMotivo(e));
  }
}
