// Backups: the page's stored configuration packed by the engine with the whole archive into one
// ZIP, downloaded, made silently after each archiving, and restored: the archive by the engine,
// the configuration back into local storage. Of the mail secrets only the protected forms
// travel, which open for this user on this computer alone: a restore here gives the accounts
// back usable, one elsewhere asks for their secrets again.

import { velarixNotify } from '../shell/avisos.js';
import { _bytesBase64, _postJson, dlBRaw } from '../shell/helpers.js';
import { _nodo, _porId, _vaciar } from '../shell/nodos.js';
import { _alCargar } from '../shell/inicio.js';
import { _archTam } from './tamano_archivo.js';

// The local-storage keys of this page that a restore may write back; "dte_folio_" is a prefix
// (one folio per taxpayer and book).
const _RESP_CLAVES = ['dte_perfiles', 'dte_perfil_activo', 'dte_access_hash', 'dte_logo', 'dte_cuentas',
  'dte_proveedores', 'dte_receptores'];
const _RESP_PREFIJOS = ['dte_folio_'];
const _RESP_SECRETOS = ['passObs', 'refrObs'];
// The protected form of an account secret, as the engine writes it.
const _RESP_PROTEGIDO = 'prot1:';

// Whether a stored secret is in the protected form.
function _respProtegido(v) {
  return typeof v === 'string' && v.indexOf(_RESP_PROTEGIDO) === 0;
}

// Every local-storage key with its text; the saved mail accounts keep only protected secrets.
export function _respConfig() {
  const conf = {};
  try {
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      conf[k] = localStorage.getItem(k);
    }
  } catch (e) {
    // Storage the browser stops reading midway gives the keys read so far.
    console.error(e);
  }
  if (Object.prototype.hasOwnProperty.call(conf, 'dte_cuentas')) {
    try {
      const lista = JSON.parse(conf.dte_cuentas);
      if (!Array.isArray(lista)) throw new Error('no es una lista');
      for (const c of lista) if (c && typeof c === 'object') _RESP_SECRETOS.forEach((s) => { if (!_respProtegido(c[s])) delete c[s]; });
      conf.dte_cuentas = JSON.stringify(lista);
    } catch (e) {
      // An account list that cannot be read travels not at all, so no plain secret goes with it.
      delete conf.dte_cuentas;
    }
  }
  return conf;
}

export async function _respApi(d) {
  const r = await _postJson('/api/respaldo', d || {});
  return JSON.parse(await r.text());
}

function _respNombreDescarga(fecha) {
  const f = fecha || new Date();
  const dos = (n) => String(n).padStart(2, '0');
  return 'Velarix_Respaldo_' + f.getFullYear() + '-' + dos(f.getMonth() + 1) + '-' + dos(f.getDate()) + '.zip';
}

export async function _respDescargar() {
  velarixNotify('Preparando la copia de seguridad…', 'info');
  try {
    const j = await _respApi({ accion: 'crear', configuracion: _respConfig() });
    if (!j || j.ok !== true) {
      alert('No se pudo crear la copia.');
      return;
    }
    dlBRaw(_bytesBase64(j.zip), 'application/zip', _respNombreDescarga());
    if (j.ruta) velarixNotify('✓ Copia creada con ' + j.archivos + ' archivos. También quedó guardada en su computadora.', 'ok');
    else {
      velarixNotify('Copia descargada con ' + j.archivos + ' archivos, pero no quedó guardada en su computadora. ' +
        (j.mensaje || ''), 'err');
    }
  } catch (e) {
    alert('No se pudo crear la copia de seguridad.');
  }
}

const _RESP_SIN_RESPUESTA = 'Velarix no respondió.';

// Silent while it works; a backup that could not be saved is said, since none was made, whether
// the engine refused it or did not answer.
export function _respAuto() {
  const noGuardada = (motivo) => { velarixNotify('⚠ La copia de seguridad automática no se guardó. ' + motivo, 'err'); };
  try {
    _respApi({ accion: 'auto', configuracion: _respConfig() })
      .then((j) => {
        if (j && j.ok === false && j.mensaje) noGuardada(j.mensaje);
      }, () => { noGuardada(_RESP_SIN_RESPUESTA); });
  } catch (e) {
    noGuardada(_RESP_SIN_RESPUESTA);
  }
}


// The lines that tell which archive files a restore did not put back, and why.
function _respLineasOmitidos(j) {
  const motivos = j && Array.isArray(j.motivos) ? j.motivos : [];
  return motivos.map((m) => {
    const n = Number(m.archivos) || 0;
    const ejemplos = Array.isArray(m.ejemplos) ? m.ejemplos.map(String) : [];
    const cuales = ejemplos.length ? ': ' + ejemplos.join(', ') + (n > ejemplos.length ? '…' : '') : '';
    return '• ' + n + ' ' + String(m.motivo || '') + cuales;
  });
}

// The lines that tell which taxpayer folders of the backup were put beside a folder of the
// same name that belongs to another NIT here.
function _respLineasAparte(j) {
  const apartes = j && Array.isArray(j.aparte) ? j.aparte : [];
  return apartes.map((a) => '• «' + String(a.copia || '') + '» de la copia es del NIT ' + String(a.nit || '') +
    ' y la carpeta de ese nombre en esta computadora es del NIT ' + String(a.nitEquipo || '') +
    ': se repuso aparte, en «' + String(a.carpeta || '') + '».');
}

// Whether a restored key is one of this page's own.
function _respClaveConocida(k) {
  return _RESP_CLAVES.indexOf(k) >= 0 || _RESP_PREFIJOS.some((p) => k.indexOf(p) === 0 && k.length > p.length);
}

// The keys of a restored configuration that may be written: this page's own, with text values.
function _respFiltrar(conf) {
  const r = {};
  if (!conf || typeof conf !== 'object' || Array.isArray(conf)) return r;
  for (const k of Object.keys(conf)) if (_respClaveConocida(k) && typeof conf[k] === 'string') r[k] = conf[k];
  return r;
}

// The plain text of an older plain-form secret (base64 of its UTF-8), or null.
function _respSecretoPlano(v) {
  try {
    if (!/^[A-Za-z0-9+/]+={0,2}$/.test(v) || v.length % 4 !== 0) return null;
    const t = new TextDecoder('utf-8', { fatal: true }).decode(_bytesBase64(v));
    return t ? t : null;
  } catch (e) {
    // A value that is not base64 of UTF-8 text is no plain secret.
    return null;
  }
}

// The protected form of a plain secret through the engine, or null.
async function _respProteger(plano) {
  try {
    const r = await _postJson('/api/proteger-secreto', { secreto: plano });
    const j = JSON.parse(await r.text());
    return j && j.ok === true && typeof j.protegido === 'string' && j.protegido.indexOf(_RESP_PROTEGIDO) === 0 ? j.protegido : null;
  } catch (e) {
    // The secret is dropped, and its account asks for it again.
    return null;
  }
}

// Where an account's secret goes, as the download reaches it: a Gmail account always to
// Google's server, an IMAP one to its host and port (Google's and 993 when not given), a
// Microsoft one to the sign-in of its application and tenant.
function _respServidor(c) {
  const prov = String(c.provider || 'gmail');
  if (prov === 'm365') return ['m365', String(c.clientId || ''), String(c.tenant || '') || 'common'];
  if (prov !== 'imap') return ['gmail'];
  const port = String(c.port === undefined || c.port === null ? '' : c.port);
  return ['imap', String(c.host || '') || 'imap.gmail.com', port === '' || port === '0' ? '993' : port];
}

// The server as the restore's summary names it.
function _respServidorTexto(c) {
  const s = _respServidor(c);
  if (s[0] === 'm365') return 'Microsoft 365 (inquilino ' + s[2] + (s[1] ? ', aplicación ' + s[1] : '') + ')';
  return s[0] === 'imap' ? s[1] + ':' + s[2] : 'Gmail';
}

// The accounts saved on this computer now (address and kind), each with its server and its
// protected secrets.
function _respCuentasActuales() {
  const r = {};
  let lista;
  try {
    lista = JSON.parse(localStorage.getItem('dte_cuentas') || '[]');
  } catch (e) {
    // Accounts stored unreadable hold no secret to keep.
    return r;
  }
  if (!Array.isArray(lista)) return r;
  for (const c of lista) {
    if (!c || typeof c !== 'object') continue;
    const k = _respCuentaClave(c);
    const secretos = {};
    for (const s of _RESP_SECRETOS) if (_respProtegido(c[s])) secretos[s] = c[s];
    (r[k] = r[k] || []).push({ servidor: JSON.stringify(_respServidor(c)), secretos, cuenta: c });
  }
  return r;
}

function _respCuentaClave(c) {
  return JSON.stringify([String(c.email || ''), String(c.provider || 'gmail')]);
}

// The saved accounts of a restored configuration with every secret in protected form. A secret
// stays with the server it was given for: this computer's secret of the same account (address
// and kind) on the same server is kept, the one the user typed last here. The same account that
// the backup puts on another server takes no secret at all, neither this computer's nor the
// backup's (which would be this computer's from an earlier day), and is named in `cambiadas`
// ({email, copia, aqui}) so that the user decides. Otherwise the backup's protected form stays
// (the engine has dropped those that do not open on this computer), and an older plain one is
// protected by the engine, or dropped when it cannot be. Null when the value is not a list of
// accounts.
async function _respCuentasProtegidas(texto, cambiadas) {
  let lista;
  try {
    lista = JSON.parse(texto);
  } catch (e) {
    // Not a list of accounts: the backup's accounts are not restored.
    return null;
  }
  if (!Array.isArray(lista)) return null;
  const actuales = _respCuentasActuales();
  for (const c of lista) {
    if (!c || typeof c !== 'object') continue;
    const aqui = actuales[_respCuentaClave(c)] || [];
    const servidor = JSON.stringify(_respServidor(c));
    const igual = aqui.find((a) => a.servidor === servidor);
    if (aqui.length && !igual) {
      _RESP_SECRETOS.forEach((s) => { delete c[s]; });
      cambiadas.push({ email: String(c.email || ''), copia: _respServidorTexto(c), aqui: _respServidorTexto(aqui[0].cuenta) });
      continue;
    }
    for (const s of _RESP_SECRETOS) {
      if (igual && igual.secretos[s]) { c[s] = igual.secretos[s]; continue; }
      const v = c[s];
      if (v === undefined || v === null || v === '') continue;
      if (_respProtegido(v)) continue;
      const plano = typeof v === 'string' ? _respSecretoPlano(v) : null;
      const protegido = plano ? await _respProteger(plano) : null;
      if (protegido) c[s] = protegido;
      else delete c[s];
    }
  }
  return JSON.stringify(lista);
}

// The lines of the restore's summary that name the accounts left without their secret because
// the backup gives them another server.
function _respLineasCambiadas(cambiadas) {
  if (!cambiadas.length) return '';
  return '\nCuentas de correo que la copia pone en otro servidor que el de esta computadora; quedaron sin ' +
    'contraseña (ingrésela solo si ese servidor es el suyo):\n' +
    cambiadas.map((c) => '• ' + c.email + ': en la copia ' + c.copia + ', aquí ' + c.aqui).join('\n');
}

// What a restore writes into local storage.
// `cambiadas`, when given, receives the accounts the backup puts on another server.
export async function _respConfigRestaurada(conf, cambiadas) {
  const r = _respFiltrar(conf);
  if (Object.prototype.hasOwnProperty.call(r, 'dte_cuentas')) {
    const cuentas = await _respCuentasProtegidas(r.dte_cuentas, cambiadas || []);
    if (cuentas === null) delete r.dte_cuentas;
    else r.dte_cuentas = cuentas;
  }
  return r;
}

function _respLeerArchivo(f) {
  return new Promise((listo, fallo) => {
    const lector = new FileReader();
    lector.onload = () => listo(String(lector.result || ''));
    lector.onerror = () => fallo(lector.error || new Error('no se pudo leer'));
    lector.readAsDataURL(f);
  });
}

export async function _respRestaurar(input) {
  const f = input && input.files && input.files[0];
  if (!f) return;
  if (!confirm('¿Restaurar desde esta copia de seguridad?\n\nArchivo: ' + f.name + '\n\n' +
    'Se repondrán los contribuyentes, su configuración y todo el archivo de libros,\n' +
    'anexos y documentos. Lo que tenga ahora con el mismo nombre será reemplazado.\n\n' +
    'Las contraseñas del correo no van en la copia: en una computadora nueva hay que\n' +
    'escribirlas otra vez (y volver a conectar las cuentas de Microsoft 365) en Correo.')) {
    input.value = '';
    return;
  }
  const lectura = _respLeerArchivo(f);
  input.value = '';
  let j;
  try {
    const url = await lectura;
    velarixNotify('Restaurando…', 'info');
    j = await _respApi({ accion: 'restaurar', zip: url.substring(url.lastIndexOf(',') + 1) });
  } catch (e) {
    alert('No se pudo restaurar la copia.');
    return;
  }
  if (!j || j.ok !== true) {
      const lineas = _respLineasOmitidos(j);
      alert(((j && j.mensaje) || 'No se pudo restaurar.') + (lineas.length ? '\n\nNo repuestos:\n' + lineas.join('\n') : ''));
      return;
  }
  const cambiadas = [];
  const conf = await _respConfigRestaurada(j.configuracion || {}, cambiadas);
  let escritas = 0;
  let sinEscribir = 0;
  for (const k of Object.keys(conf)) {
    try {
      localStorage.setItem(k, conf[k]);
      escritas++;
    } catch (e) {
      // A full browser storage skips that key, and the restore is told as incomplete.
      sinEscribir++;
    }
  }
  const omitidos = Number(j.omitidos) || 0;
  const incompleta = omitidos > 0 || sinEscribir > 0;
  let cabeza = '✓ Restauración completa.';
  if (omitidos) cabeza = '⚠ Restauración incompleta: ' + omitidos + (omitidos === 1 ? ' archivo no se repuso.' : ' archivos no se repusieron.');
  else if (sinEscribir) cabeza = '⚠ Restauración incompleta: ' + sinEscribir + ' dato(s) de configuración no se repusieron.';
  const lineas = omitidos ? '\n' + _respLineasOmitidos(j).join('\n') : '';
  const aparte = _respLineasAparte(j);
  const resumen = 'Archivos repuestos: ' + j.archivos + lineas +
    (aparte.length ? '\nCarpetas de otro contribuyente, repuestas aparte sin tocar las de esta computadora:\n' + aparte.join('\n') : '') +
    '\nDatos de configuración: ' + escritas +
    (sinEscribir ? ' (' + sinEscribir + ' no cupieron en el almacenamiento del navegador)' : '') +
    _respLineasCambiadas(cambiadas);
  alert(cabeza + '\n\n' + resumen + '\n\nLa página se va a recargar para aplicar todo.');
  _respAnotarRestauracion(incompleta ? cabeza + '\n' + resumen : resumen, !incompleta);
  _respRecargar();
}

// The reload wipes every notice at once: the word that the restore happened is kept for this
// tab and shown by the reloaded page.
const _RESP_NOTA = 'velarix_restauracion';

export function _respAnotarRestauracion(resumen, completa) {
  try {
    sessionStorage.setItem(_RESP_NOTA, JSON.stringify({ resumen, completa }));
  } catch (e) {
    // Without the note the reloaded page says nothing more; the alert has told the outcome.
    console.error(e);
  }
}

export function _respAvisoTrasRecarga() {
  let nota = null;
  try {
    nota = JSON.parse(sessionStorage.getItem(_RESP_NOTA));
    sessionStorage.removeItem(_RESP_NOTA);
  } catch (e) {
    // A note that cannot be read is none a restore of this tab left.
    console.error(e);
    return;
  }
  if (!nota || typeof nota.resumen !== 'string') return;
  velarixNotify((nota.completa === false ? '⚠ Copia de seguridad restaurada en parte.' : '✓ Copia de seguridad restaurada.') +
    '\n\n' + nota.resumen + '\n\nIngrese su contraseña de acceso para seguir trabajando.', nota.completa === false ? 'err' : 'ok');
}

_alCargar(_respAvisoTrasRecarga);

function _respRecargarPagina() {
  location.reload();
}

let _respRecargar = _respRecargarPagina;
// Where a test hands in its stand-in for the reload after a restore (null restores the reload).
export function _ponerRecargar(f) { _respRecargar = f || _respRecargarPagina; }

// The copies kept on this computer, shown in the explorer's list: name, size and date, with
// a button that shows their folder.
export async function _respListar() {
  const lista = _porId('expLista');
  if (!lista) return;
  let j;
  try {
    j = await _respApi({ accion: 'info' });
  } catch (e) {
    alert('No se pudo leer la lista de copias.');
    return;
  }
  const copias = j && Array.isArray(j.respaldos) ? j.respaldos : [];
  const filas = copias.map((c) => _nodo('div', { className: 'exp-fila', style: 'display:flex;align-items:center;gap:10px;padding:8px 16px;border-bottom:1px solid #f0f2f5' }, [
    _nodo('i', { className: 'ti ti-file-zip', style: 'font-size:18px;color:#1a3a6b' }),
    _nodo('div', { style: 'flex:1;min-width:0;overflow:hidden;text-overflow:ellipsis;white-space:nowrap', text: String(c.nombre || '') }),
    _nodo('div', { style: 'width:118px;text-align:right;font-size:11px;color:#888', text: _archTam(Number(c.tam) || 0) }),
    _nodo('div', { style: 'width:118px;text-align:right;font-size:11px;color:#888', text: String(c.fecha || '') }),
  ]));
  _vaciar(lista);
  lista.appendChild(_nodo('div', { style: 'display:flex;align-items:center;gap:10px;padding:10px 16px;background:#f4f8ff;border-bottom:1px solid #e3e8f0' }, [
    _nodo('i', { className: 'ti ti-shield-lock', style: 'font-size:18px;color:#1a3a6b' }),
    _nodo('b', { style: 'flex:1', text: 'Copias de seguridad en esta computadora' + (copias.length ? ' (' + copias.length + ')' : '') }),
    _nodo('button', { type: 'button', className: 'btn', onclick: () => { _respAbrirCarpeta(); } }, [_nodo('i', { className: 'ti ti-folder-open' }), 'Abrir carpeta']),
  ]));
  const cortada = j && j.restauracionInterrumpida;
  if (cortada) {
    lista.appendChild(_nodo('div', {
      className: 'exp-aviso',
      style: 'padding:10px 16px;background:#fff4e5;color:#8a4b00;border-bottom:1px solid #f0d9b5',
      text: '⚠ La restauración de una copia' + (cortada.inicio ? ' empezada el ' + String(cortada.inicio) : '') +
        ' no terminó: el archivo puede tener archivos anteriores y restaurados mezclados. Vuelva a restaurar esa copia.',
    }));
  }
  if (filas.length) filas.forEach((f) => lista.appendChild(f));
  else lista.appendChild(_nodo('div', { style: 'text-align:center;color:#999;padding:40px 20px', text: 'Todavía no hay copias guardadas. Se crea una cada vez que archiva un período.' }));
  if (j && j.carpeta) lista.appendChild(_nodo('div', { style: 'padding:10px 16px;font-size:11px;color:#888', text: 'Carpeta: ' + j.carpeta }));
}

async function _respAbrirCarpeta() {
  try {
    const j = await _respApi({ accion: 'abrir' });
    if (!j || j.ok !== true) alert((j && j.mensaje) || 'No se pudo abrir la carpeta.');
  } catch (e) {
    alert('No se pudo abrir la carpeta.');
  }
}
