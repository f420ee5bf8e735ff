// The archive explorer: one level of the archive at a time (taxpayers, years, months, the
// month's subfolders, their child folders, files), with downloads of any level or file,
// deleting a month, reopening a month into the registers, and the backup buttons.
// Every name from the archive goes in as text and reaches its action as a bound value.

import { velarixNotify } from '../shell/avisos.js';
import { _bytesBase64, dlBRaw } from '../shell/helpers.js';
import { _nodo, _porId, _vaciar } from '../shell/nodos.js';
import { _perfilActivoKey, _perfiles, ponerDocs, ponerPerfilActivoKey, ponerVentasDocs } from '../shell/estado.js';
import { _alRedibujar, _contar, _docsCompras, _llamar, _redibujarAreas, _ventasLista } from '../shell/servicios.js';
import { _selectoresPeriodo } from '../shell/paneles.js';
import { _archApi, _archNitDigitos, _srvCaido } from '../shell/archivo_comun.js';
import { _declaradosCargar, _declaradosQuitarMes } from '../shell/archivo_declarados.js';
import { _marcarDialogo } from '../shell/dialogos.js';
import { _regenerarSalidas, _renderHeaderContribLabel, _savePerfiles } from '../shell/perfiles.js';
import { _actualizarBotonSucursales } from '../shell/sucursales_compras.js';
import { actualizarMetricasLocal } from '../documents/bandeja.js';
import { _sucRefrescarSelectores } from '../books/periodo.js';
import { renderCompras } from '../books/compras_registro.js';
import { actualizarSummVentas, renderVentas } from '../books/ventas_registro.js';
import { ventaDeOtroEmisor } from '../books/verificacion_receptor.js';
import { _archQuitarOfertas } from './oferta_archivar.js';
import { _respDescargar, _respListar, _respRestaurar } from './respaldo.js';
import { _archTam } from './tamano_archivo.js';
import { _archEstaGuardado } from './sesion_periodo.js';
import { _compraAjenaPendiente } from '../authority/titular_documento.js';
import { _actualizarBotonVentas } from '../authority/apartados_compras.js';
import { _actualizarBotonFallos } from '../authority/consulta_lote.js';
import { ponerSaldos } from '../books/saldos_liquidacion.js';

export let _expRuta = [];
export let _expArbol = { arbol: [] };

const _EXP_CLAVES = ['contribuyente', 'anio', 'mes', 'sub', 'sub2'];

const _EXP_REDIBUJAR = [renderCompras, renderVentas, actualizarSummVentas, actualizarMetricasLocal,
  _renderHeaderContribLabel, _actualizarBotonFallos, _actualizarBotonVentas, _actualizarBotonSucursales,
  _sucRefrescarSelectores];

// Redraws every view of the registers, each on its own.
export function _expRedibujar() {
  for (const f of _EXP_REDIBUJAR) _llamar(f);
}

export function abrirExplorador() {
  let m = _porId('expModal');
  if (!m) {
    m = _nodo('div', {
      id: 'expModal',
      style: 'position:fixed;top:0;right:0;bottom:0;left:0;background:rgba(12,20,35,.55);z-index:400;' +
        'display:none;align-items:center;justify-content:center;padding:18px',
    });
    m.addEventListener('click', (ev) => { if (ev.target === m) cerrarExplorador(); });
    // Escape closes it like every other dialog of the page; the click outside is its own.
    _marcarDialogo(m, '');
    document.body.appendChild(m);
  }
  m.style.display = 'flex';
  _expRuta = [];
  _expCargar();
}

export function cerrarExplorador() {
  const m = _porId('expModal');
  if (m) m.style.display = 'none';
}

function _expCaja(texto, color) {
  const m = _porId('expModal');
  if (!m) return;
  _vaciar(m).appendChild(_nodo('div', {
    style: 'background:#fff;border-radius:10px;padding:18px 26px;font-size:14px;color:' + (color || '#333'),
    text: texto,
  }));
}

export async function _expCargar() {
  _expCaja('Cargando…');
  try {
    const j = await _archApi({ accion: 'arbol' });
    _expArbol = j || { arbol: [] };
    _expPintar();
  } catch (e) {
    _expCaja('No se pudo leer el archivo.', '#a02020');
    _srvCaido();
  }
}

function _expSuma(meses) {
  return (meses || []).reduce((s, m) => s + (Number(m && m.total) || 0), 0);
}

function _expBuscar(lista, clave, nombre) {
  return (Array.isArray(lista) ? lista : []).find((x) => x && x[clave] === nombre) || null;
}

// The items of the current level, from the listing held.
export function _expContenido() {
  const r = _expRuta;
  const arbol = _expArbol && Array.isArray(_expArbol.arbol) ? _expArbol.arbol : [];
  const carpeta = (nombre, icono, detalle, args, borrable) => ({ tipo: 'carpeta', nombre, icono, detalle, args, borrable: !!borrable });
  if (r.length === 0) {
    // Two taxpayers of one name are told apart by the NIT their folders record.
    return arbol.map((c) => ({
      ...carpeta(c.contribuyente, 'ti-user',
        _expSuma((c.anios || []).flatMap((a) => a.meses || [])) + ' archivos', { contribuyente: c.contribuyente }),
      nit: c.nit ? String(c.nit) : '',
    }));
  }
  const c = _expBuscar(arbol, 'contribuyente', r[0]);
  if (!c) return [];
  if (r.length === 1) {
    return (c.anios || []).map((a) => carpeta(a.anio, 'ti-calendar',
      _contar((a.meses || []).length, 'mes', 'meses') + ' · ' + _contar(_expSuma(a.meses), 'archivo', 'archivos'), { contribuyente: r[0], anio: a.anio }));
  }
  const a = _expBuscar(c.anios, 'anio', r[1]);
  if (!a) return [];
  if (r.length === 2) {
    return (a.meses || []).map((m) => carpeta(m.mes, 'ti-folder',
      (Number(m.total) || 0) + ' archivos · ' + _archTam(Number(m.peso) || 0),
      { contribuyente: r[0], anio: r[1], mes: m.mes }, true));
  }
  const m = _expBuscar(a.meses, 'mes', r[2]);
  if (!m) return [];
  const base = { contribuyente: r[0], anio: r[1], mes: r[2] };
  const archivosDe = (s) => (s.archivos || []).length;
  if (r.length === 3) {
    return (m.subs || []).filter((s) => archivosDe(s) > 0 || (s.hijos || []).length > 0)
      .map((s) => carpeta(s.nombre, 'ti-folder',
        (archivosDe(s) + (s.hijos || []).reduce((n, h) => n + archivosDe(h), 0)) + ' archivos', { ...base, sub: s.nombre }));
  }
  const s = _expBuscar(m.subs, 'nombre', r[3]);
  if (!s) return [];
  const archivo = (f, args) => ({ tipo: 'archivo', nombre: f.nombre, icono: '', detalle: _archTam(Number(f.tam) || 0), args, borrable: false });
  if (r.length === 4) {
    const conSub = { ...base, sub: r[3] };
    return (s.hijos || []).map((h) => carpeta(h.nombre, 'ti-folder', archivosDe(h) + ' archivos', { ...conSub, sub2: h.nombre }))
      .concat((s.archivos || []).map((f) => archivo(f, { ...conSub, nombre: f.nombre })));
  }
  const h = _expBuscar(s.hijos, 'nombre', r[4]);
  if (!h) return [];
  return (h.archivos || []).map((f) => archivo(f, { ...base, sub: r[3], sub2: r[4], nombre: f.nombre }));
}

export function _expIconoArchivo(nom) {
  const n = String(nom || '').toLowerCase();
  if (n.endsWith('.pdf')) return { icono: 'ti-file-type-pdf', color: '#a02020' };
  if (n.endsWith('.xlsx') || n.endsWith('.xls')) return { icono: 'ti-file-spreadsheet', color: '#157347' };
  if (n.endsWith('.csv')) return { icono: 'ti-file-text', color: '#8a5a00' };
  if (n.endsWith('.json')) return { icono: 'ti-code', color: '#1a3a6b' };
  return { icono: 'ti-file', color: '#666' };
}

function _expI(clase, estilo) {
  return _nodo('i', { className: 'ti ' + clase, style: estilo || null });
}

function _expBoton(texto, icono, accion, titulo, estilo) {
  return _nodo('button', { type: 'button', className: 'btn', title: titulo || null, style: estilo || null, onclick: accion },
    [_expI(icono), texto]);
}

function _expEnlace(hijos, accion, titulo, estilo) {
  return _nodo('a', {
    href: '#', title: titulo || null, style: 'cursor:pointer;text-decoration:none;' + (estilo || ''),
    onclick: (ev) => { ev.preventDefault(); accion(); },
  }, hijos);
}

function _expCabeza() {
  return _nodo('div', { style: 'background:#0B3D78;color:#fff;padding:12px 16px;display:flex;align-items:center;gap:10px;flex:none' }, [
    _expI('ti-folders', 'font-size:20px'),
    _nodo('b', { style: 'font-size:15px;flex:1', text: 'Archivos guardados' }),
    _nodo('button', {
      type: 'button', title: 'Cerrar', 'aria-label': 'Cerrar', text: '×', 'data-cerrar': '',
      style: 'background:none;border:0;color:#fff;font-size:22px;cursor:pointer;line-height:1',
      onclick: cerrarExplorador,
    }),
  ]);
}

function _expHerramientas(items) {
  const barra = _nodo('div', { style: 'display:flex;align-items:center;gap:10px;padding:10px 16px;border-bottom:1px solid #e3e8f0;flex:none;flex-wrap:wrap' });
  if (_expRuta.length) barra.appendChild(_expBoton('Atrás', 'ti-arrow-left', () => _expIr(_expRuta.length - 1)));
  const miga = _nodo('div', { style: 'flex:1;display:flex;align-items:center;gap:6px;min-width:0;overflow:hidden;white-space:nowrap' });
  const actual = (n) => (n === _expRuta.length ? '#333' : '#1a3a6b');
  miga.appendChild(_expEnlace([_expI('ti-folders'), ' Archivos'], () => _expIr(0), null, 'font-weight:700;color:' + actual(0)));
  _expRuta.forEach((nombre, i) => {
    miga.appendChild(_nodo('span', { style: 'color:#999', text: '›' }));
    miga.appendChild(_expEnlace([nombre], () => _expIr(i + 1), null, 'color:' + actual(i + 1)));
  });
  barra.appendChild(miga);
  if (items.length) {
    const args = {};
    _expRuta.forEach((v, i) => { args[_EXP_CLAVES[i]] = v; });
    barra.appendChild(_expBoton('Descargar ' + (_expRuta.length ? 'esta carpeta' : 'todo'), 'ti-download', () => _archBajar(args)));
  }
  return barra;
}

function _expFila(it) {
  const icono = it.tipo === 'carpeta' ? { icono: it.icono, color: '#e0a800' } : _expIconoArchivo(it.nombre);
  const nombre = it.tipo === 'carpeta'
    ? _expEnlace([it.nombre], () => _expEntrar(it.nombre), null, 'font-weight:700;color:#1a3a6b')
    : _nodo('span', { title: it.nombre, text: it.nombre });
  const fila = _nodo('div', { className: 'exp-fila', style: 'display:flex;align-items:center;gap:10px;padding:8px 16px;border-bottom:1px solid #f0f2f5' }, [
    _expI(icono.icono, 'font-size:18px;color:' + icono.color),
    _nodo('div', { style: 'flex:1;min-width:0;overflow:hidden;text-overflow:ellipsis;white-space:nowrap' },
      it.nit ? [nombre, _nodo('span', { className: 'exp-nit', style: 'margin-left:8px;font-size:11px;color:#666', text: 'NIT ' + it.nit })] : [nombre]),
    _nodo('div', { style: 'width:118px;text-align:right;font-size:11px;color:#888;flex:none', text: it.detalle }),
  ]);
  if (it.borrable) {
    fila.appendChild(_expBoton('Abrir', 'ti-folder-open', () => _expAbrirPeriodo(it.args), 'Cargar este período en las tablas para trabajarlo'));
  }
  fila.appendChild(_expEnlace([_expI('ti-download')], () => _archBajar(it.args), 'Descargar', 'color:#1a3a6b;font-size:17px'));
  if (it.borrable) {
    fila.appendChild(_expEnlace([_expI('ti-trash')], () => _expBorrar(it.args), 'Borrar este período', 'color:#a02020;font-size:17px'));
  }
  return fila;
}

function _expVacio() {
  const hijos = [_expI('ti-folder-off', 'font-size:30px;display:block;margin-bottom:8px')];
  if (_expRuta.length) hijos.push(_nodo('div', { text: 'Esta carpeta está vacía.' }));
  else {
    hijos.push(_nodo('div', { text: 'Todavía no ha archivado ningún período.' }));
    hijos.push(_nodo('div', null, ['Genere un libro y use el botón ', _nodo('b', { text: 'Archivar' }), ' que aparece bajo su mes y año.']));
  }
  return _nodo('div', { style: 'text-align:center;color:#999;padding:60px 20px' }, hijos);
}

function _expPie(n) {
  const archivo = _nodo('input', { type: 'file', accept: '.zip', style: 'display:none' });
  archivo.addEventListener('change', () => _respRestaurar(archivo));
  return _nodo('div', { style: 'display:flex;align-items:center;gap:8px;padding:10px 16px;border-top:1px solid #e3e8f0;background:#f8f9fb;flex:none' }, [
    _nodo('span', { style: 'flex:1;font-size:12px;color:#666', text: n + ' elemento(s)' }),
    _expBoton('Copias guardadas', 'ti-list', () => _respListar(), 'Las copias de seguridad que quedaron en esta computadora'),
    _expBoton('Copia de seguridad', 'ti-shield-lock', () => _respDescargar(), 'Un solo archivo con todo, para pasarse a otra computadora'),
    _expBoton('Restaurar', 'ti-upload', () => archivo.click(), 'Reponer desde una copia de seguridad'),
    archivo,
    _expBoton('Actualizar', 'ti-refresh', () => _expCargar()),
  ]);
}

export function _expPintar() {
  const m = _porId('expModal');
  if (!m) return;
  const items = _expContenido();
  const lista = _nodo('div', { id: 'expLista', style: 'flex:1;overflow-y:auto;overflow-x:hidden;min-height:0' },
    items.length ? items.map(_expFila) : [_expVacio()]);
  const ventana = _nodo('div', {
    id: 'expVentana',
    style: 'background:#fff;border-radius:12px;width:900px;max-width:96vw;height:560px;max-height:92vh;' +
      'display:flex;flex-direction:column;overflow:hidden;box-shadow:0 20px 60px rgba(0,0,0,.35)',
  }, [_expCabeza(), _expHerramientas(items), lista, _expPie(items.length)]);
  _vaciar(m).appendChild(ventana);
  lista.scrollTop = 0;
}

export function _expEntrar(nombre) {
  _expRuta.push(nombre);
  _expPintar();
}

export function _expIr(n) {
  _expRuta = _expRuta.slice(0, Math.max(0, n));
  _expPintar();
}

export function _archRenderPanel() {
  try {
    const m = _porId('expModal');
    if (m && m.style.display !== 'none') _expCargar();
  } catch (e) {
    // The explorer keeps the listing it shows until it is opened again or refreshed.
    console.error(e);
  }
}

// A month just archived shows in the explorer when it is open.
_alRedibujar(['periodo-archivado'], () => { _archRenderPanel(); });

// The download name of a level: "Velarix" and the level's names, each run of other characters
// than letters and digits made one "_", cut to 110 characters.
export function _archNombreZip(args) {
  const partes = ['Velarix'];
  for (const k of _EXP_CLAVES) {
    if (args && args[k] !== undefined && args[k] !== null && String(args[k]) !== '') partes.push(String(args[k]).replace(/[^A-Za-z0-9]+/g, '_'));
  }
  return partes.join('_').substring(0, 110) + '.zip';
}

export async function _archBajar(args) {
  velarixNotify('Preparando la descarga…', 'info');
  try {
    const j = await _archApi(args || {}, '/api/archivo-zip');
    if (!j || j.ok !== true) {
      alert((j && j.mensaje) || 'No se pudo generar la descarga.');
      return;
    }
    const bytes = _bytesBase64(j.archivo || j.zip);
    if (j.archivo) dlBRaw(bytes, 'application/octet-stream', j.nombre || 'archivo');
    else dlBRaw(bytes, 'application/zip', _archNombreZip(args || {}));
  } catch (e) {
    alert('No se pudo generar la descarga.');
  }
}

// The month number a month folder name begins with ("07 Julio" gives 7), else null.
export function _archNumeroMes(nombre) {
  const m = /^\d+/.exec(String(nombre || '').substring(0, 2));
  return m ? parseInt(m[0], 10) : null;
}

export async function _archBorrar(args) {
  if (!confirm('¿Borrar del archivo el período ' + args.mes + ' ' + args.anio + ' de ' + args.contribuyente + '?\n\n' +
    'Se elimina de esta computadora y no se puede deshacer.')) return false;
  try {
    const j = await _archApi({ accion: 'borrar', contribuyente: args.contribuyente, anio: args.anio, mes: _archNumeroMes(args.mes) });
    if (j && j.ok === true) {
      velarixNotify('Período borrado del archivo.', 'ok');
      _declaradosQuitarMes(args.anio + '-' + String(args.mes).substring(0, 2));
      _archRenderPanel();
    } else {
      alert((j && j.mensaje) || 'No se pudo borrar.');
    }
  } catch (e) {
    alert('No se pudo borrar.');
  }
  return true;
}

export function _expBorrar(args) {
  const hecho = _archBorrar(args);
  setTimeout(() => { if (_porId('expModal') && _porId('expModal').style.display !== 'none') _expCargar(); }, 600);
  return hecho;
}

// The confirmation of a reopening; `cargados` are the records loaded now.
function _expTextoAbrir(nombre, args, nC, nV, cargados, nit) {
  const l = ['¿Abrir este período para trabajarlo?', '', 'Contribuyente: ' + nombre + (nit ? ' (NIT ' + nit + ')' : ''),
    'Período: ' + args.mes + ' ' + args.anio, '',
    'Se cargarán ' + nC + ' compra(s) y ' + nV + ' venta(s).'];
  if (cargados.length) {
    const nCompras = _docsCompras().length;
    l.push('', '⚠ Lo que tiene cargado ahora (' + nCompras + ' compra(s) y ' + (cargados.length - nCompras) + ' venta(s)) se quita de la pantalla.');
    // A record reopened from the archive, or archived from here and unchanged since, is in it.
    const nitActivo = _archNitDigitos(_perfiles && _perfilActivoKey ? _perfiles[_perfilActivoKey] : null);
    const sinArchivar = cargados.filter((d, i) => !d || (!d._archRef && !_archEstaGuardado(d, i >= nCompras, nitActivo))).length;
    if (sinArchivar) {
      l.push('De ellos, ' + sinArchivar + ' no están en el archivo: quedan en el disco como trabajo sin archivar de su período, y se le ofrece para recuperarlo.');
    }
  }
  l.push('', 'Los PDF y JSON originales siguen guardados en Archivos.');
  return l.join('\n');
}

// "Fuera de estas cifras" reopens the archived month its late documents belong to.
_alRedibujar(['reabrir-mes-archivado'], (args) => { _expAbrirPeriodo(args); });

export async function _expAbrirPeriodo(args) {
  let j;
  try {
    j = await _archApi({ accion: 'sesion', contribuyente: args.contribuyente, anio: args.anio, mes: args.mes });
  } catch (e) {
    alert('No se pudo abrir ese período.');
    return;
  }
  if (!j || j.ok !== true) {
    alert((j && j.mensaje) || 'No se pudo abrir ese período.');
    return;
  }
  const s = j.sesion && typeof j.sesion === 'object' ? j.sesion : {};
  const nombre = s.contribuyente ? String(s.contribuyente) : args.contribuyente;
  const nit = s.nit ? String(s.nit) : '';
  // A month archived with documents set apart as another taxpayer's gives back its own only.
  const { compras, ventas } = _expConPerfil(_expPerfilDe(nombre, nit), () => ({
    compras: (Array.isArray(s.docs) ? s.docs : []).filter((d) => d && typeof d === 'object' && !_compraAjenaPendiente(d)),
    ventas: (Array.isArray(s.ventas) ? s.ventas : []).filter((d) => d && typeof d === 'object' && !ventaDeOtroEmisor(d)),
  }));
  if (!compras.length && !ventas.length) {
    alert('Ese período no tiene documentos guardados.');
    return;
  }
  const cargados = _docsCompras().concat(_ventasLista());
  if (!confirm(_expTextoAbrir(nombre, args, compras.length, ventas.length, cargados, nit))) return;
  _expActivarPerfil(nombre, nit);
  const marca = { contribuyente: nombre, carpeta: String(args.contribuyente), anio: String(args.anio), mes: String(args.mes) };
  ponerDocs(compras.map((d) => Object.assign(d, { _archRef: marca, _archVenta: false })));
  ponerVentasDocs(ventas.map((d) => Object.assign(d, { _archRef: marca, _archVenta: true })));
  const mesSel = String(args.mes).substring(0, 2);
  for (const [m, a] of _selectoresPeriodo('alReabrir')) {
    if (_porId(m)) _porId(m).value = mesSel;
    if (_porId(a)) _porId(a).value = String(args.anio);
  }
  _expPonerCajas(s.incluirAnteriores);
  ponerSaldos(String(args.anio), mesSel, s.saldos);
  cerrarExplorador();
  _expRedibujar();
  // The books and annexes on screen are those of the reopened month, as after a change of
  // taxpayer: no panel keeps the figures, or the archive offer, of the month shown before.
  _archQuitarOfertas();
  _regenerarSalidas();
  _redibujarAreas('periodo-reabierto');
  velarixNotify('✓ Período abierto: ' + compras.length + ' compras y ' + ventas.length + ' ventas de ' + args.mes + ' ' + args.anio + '.', 'ok');
}

// The boxes "Incluir meses anteriores" as the month was archived with them; a month archived
// before they were kept leaves them as they are.
function _expPonerCajas(cajas) {
  if (!cajas || typeof cajas !== 'object') return;
  for (const id of Object.keys(cajas)) {
    const c = /^[A-Za-z0-9]+IncluirAnt$/.test(id) ? _porId(id) : null;
    if (c) c.checked = !!cajas[id];
  }
  // The purchases annex follows the purchases book's box.
  if (cajas.lIncluirAnt !== undefined && _porId('a3IncluirAnt')) _porId('a3IncluirAnt').checked = !!cajas.lIncluirAnt;
}

// The key of the profile of the month's NIT when the work state names one, else of the first
// of its name; null when there is none.
function _expPerfilDe(nombre, nit) {
  if (!_perfiles) return null;
  const claves = Object.keys(_perfiles);
  const porNit = nit ? claves.find((k) => _perfiles[k] && _archNitDigitos(_perfiles[k]) === nit) : undefined;
  if (porNit) return porNit;
  return claves.find((k) => _perfiles[k] && _perfiles[k].nombre === nombre) || null;
}

// `fn` answered as the profile `k` would see it (the active one when `k` is null); the active
// profile is given back afterwards.
function _expConPerfil(k, fn) {
  const antes = _perfilActivoKey;
  if (k) ponerPerfilActivoKey(k);
  try {
    return fn();
  } finally {
    ponerPerfilActivoKey(antes);
  }
}

function _expActivarPerfil(nombre, nit) {
  try {
    const k = _expPerfilDe(nombre, nit);
    if (k && _perfilActivoKey !== k) {
      ponerPerfilActivoKey(k);
      _savePerfiles();
      // What that taxpayer's archived months declared is asked for it.
      _declaradosCargar();
    }
  } catch (e) {
    // The month is loaded under the active taxpayer, who is not the month's: the accountant is told.
    console.error(e);
    velarixNotify('No se pudo activar el perfil de ' + nombre + ': el período se abre con el perfil activo.', 'err');
  }
}
