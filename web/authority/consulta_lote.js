// The completion of PDF-only documents at the tax authority, through the engine: the progress
// box, the batch sender, the inbox flow, the result report, the problem documents window and
// the manual look-up of a typed code and date.

import { velarixNotify } from '../shell/avisos.js';
import { _postJson, esParaLibro, estaAnulado, fmt } from '../shell/helpers.js';
import { _dinSuma } from '../shell/dinero.js';
import { agregarCompra } from '../shell/estado.js';
import { _icono, _nodo, _porId, _vaciar } from '../shell/nodos.js';
import { _alCambiarContribuyente, _alRedibujar, _contar, _docsCompras, _redibujarAreas } from '../shell/servicios.js';
import { _abrirValContenido, cerrarVal } from '../shell/navegacion.js';
import { _autoSetPeriodo } from '../shell/periodo_auto.js';
import { _actualizarBotonSucursales } from '../shell/sucursales_compras.js';
import { _idxVigenteEn, _listaServidor, actualizarMetricasLocal, renderDocs } from '../documents/bandeja.js';
import {
  _altoLista, _bandejaLista, _provPendientes, aprenderReceptorDeDocs, dirProvCompletar, limpiarReceptoresConocidos,
} from './directorio.js';
import { _ventaPropiaPendiente } from './titular_documento.js';
import { _actualizarBotonVentas, marcarVentasPropias } from './apartados_compras.js';
import { _mhDepurarReceptor, depurarPorReceptoresConocidos, identificarProveedores } from './reglas_receptor.js';
import { _mhDiag, _qrLeidos, _sinLectorQR } from './diagnostico_ingreso.js';

export let _mhFallosGuardados = [];

const _MSG_SIN_CONEXION_MH = 'No se pudo conectar con el Ministerio de Hacienda.';

// "Detener" of the progress box: the batch under way ends after the group it is waiting for,
// and what was not asked yet is reported as stopped, not as failed.
let _mhDetenido = false;

function _mhDetenerLote() {
  _mhDetenido = true;
  const b = _porId('mhDetener');
  if (b) { b.disabled = true; b.textContent = 'Deteniendo…'; }
}

export function _mhDetencionPedida() {
  return _mhDetenido;
}

export function _mhBarra(actual, total, texto) {
  let caja = _porId('mhProgreso');
  // A box that was closed (or never shown) starts a new batch, with no stop pending.
  if (!caja || caja.style.display === 'none') _mhDetenido = false;
  if (!caja) {
    caja = _nodo('div', {
      id: 'mhProgreso',
      style: 'position:fixed;top:50%;left:50%;transform:translate(-50%,-50%);background:#fff;border:1px solid #cdd6e4;' +
        'border-radius:12px;padding:22px 26px;box-shadow:0 12px 40px rgba(0,0,0,.25);z-index:10000;min-width:340px;text-align:center',
    });
    document.body.appendChild(caja);
  }
  caja.style.display = '';
  const pct = total ? Math.round(actual / total * 100) : 0;
  _vaciar(caja);
  [
    _nodo('div', { style: 'font-weight:bold;color:#1a3a6b' }, [_icono('cloud-download'), ' Consultando al Ministerio de Hacienda']),
    _nodo('div', { style: 'font-size:12px;color:#777;margin:6px 0', text: texto || '' }),
    _nodo('div', { style: 'height:14px;background:#eef1f6;border-radius:10px;overflow:hidden' }, [
      _nodo('div', { className: 'mhBarraRelleno', style: 'height:100%;width:' + pct + '%;background:linear-gradient(90deg,#1a3a6b,#3d78c4);transition:width .3s' }),
    ]),
    _nodo('div', { className: 'mhBarraCuenta', style: 'font-weight:bold;color:#1a3a6b;margin-top:6px', text: actual + ' de ' + total + '  (' + pct + '%)' }),
    _nodo('div', { style: 'font-size:11px;color:#999', text: 'No cierre esta ventana' }),
    _nodo('button', { type: 'button', id: 'mhDetener', className: 'btn btn-danger', style: 'margin-top:10px',
      text: _mhDetenido ? 'Deteniendo…' : 'Detener', disabled: _mhDetenido, onclick: () => { _mhDetenerLote(); } }),
  ].forEach((n) => caja.appendChild(n));
}

export function _mhBarraCerrar() {
  const caja = _porId('mhProgreso');
  if (caja) caja.style.display = 'none';
}

export function _esperar(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

function _falloRed(nombre) {
  return { ok: false, motivo: 'red', archivo: nombre, mensaje: _MSG_SIN_CONEXION_MH };
}

function _noConsultado(nombre) {
  return { ok: false, motivo: 'detenido', archivo: nombre, mensaje: 'No se consultó: la consulta se detuvo antes de llegar a este archivo.' };
}

// An item as the engine takes it; one of the inbox names its place in the engine's list, where
// the engine keeps what the authority gave it.
function _itemPedido(it) {
  const p = { nombre: it.nombre, datos: it.datos || '', llave: it.llave || null };
  if (Number.isInteger(it.posicion) && it.posicion >= 0) p.posicion = it.posicion;
  return p;
}

// One request per group of 4, one after the other: the engine then queries the files of a
// group one by one with its own pauses; parallel bursts are what the authority refuses.
export async function _mhLote(archivos, conBarra) {
  const lista = archivos || [];
  const resultados = [];
  for (let i = 0; i < lista.length; i += 4) {
    const grupo = lista.slice(i, i + 4);
    if (_mhDetenido) {
      grupo.forEach((it) => { resultados.push(_noConsultado(it.nombre)); });
      continue;
    }
    let recibidos = [];
    try {
      const r = await _postJson('/api/completar-mh',
        { archivos: grupo.map(_itemPedido) });
      const j = await r.json();
      if (j && Array.isArray(j.resultados)) recibidos = j.resultados;
    } catch (e) {
      // Every file of the group is then reported as not reached, and can be asked again.
      recibidos = [];
    }
    grupo.forEach((it, k) => { resultados.push(recibidos[k] && typeof recibidos[k] === 'object' ? recibidos[k] : _falloRed(it.nombre)); });
    if (conBarra !== false) _mhBarra(Math.min(i + 4, lista.length), lista.length, 'Obteniendo documentos oficiales...');
    if (i + 4 < lista.length) await _esperar(10);
  }
  return resultados;
}

export function _mhConsultarLote(archivos, cb, conBarra) {
  return _mhLote(archivos, conBarra).then((r) => { if (typeof cb === 'function') cb(r); return r; });
}

function _leerBlobComoDataURL(blob) {
  return new Promise((ok, mal) => {
    const r = new FileReader();
    r.onload = () => { ok(r.result); };
    r.onerror = () => { mal(r.error); };
    r.readAsDataURL(blob);
  });
}

// The item of one inbox record: its PDF from the engine as a data URL, or null. `lista` is the
// engine's document list as it is now: a position it no longer holds for this record is not used.
async function _itemDeBandeja(d, lista) {
  try {
    const idx = _idxVigenteEn(d, lista);
    if (idx < 0) return null;
    const r = await fetch('/api/pdf/' + idx);
    if (!r.ok) return null;
    const datos = await _leerBlobComoDataURL(await r.blob());
    // A record without its file name is sent as a PDF under its code, so that the engine
    // reads it as the PDF it is.
    const nombre = d.pdfFile || (d.codigoGen ? d.codigoGen + '.pdf' : 'doc.pdf');
    return { nombre: nombre, datos: datos, posicion: idx, rec: d };
  } catch (e) {
    // The record stays in the inbox as it was, pending for the next completion.
    return null;
  }
}

// The completion's values written into an inbox record; its file situation and the files it
// holds stay as they were.
function _fusionarCompletado(d, res) {
  const teniaJSON = !!(d.tieneJSON || d.jsonData);
  const teniaPDF = !!(d.tienePDF || d.pdfData);
  const pdfData = d.pdfData;
  const pdfFile = d.pdfFile;
  Object.keys(res.doc).forEach((k) => { d[k] = res.doc[k]; });
  if (!res.doc.pdfData && pdfData) d.pdfData = pdfData;
  if (!res.doc.pdfFile && pdfFile) d.pdfFile = pdfFile;
  d.origenMH = true;
  d.estadoMH = res.estado || '';
  d.anuladoMH = !!res.anulado;
  d.tieneJSON = teniaJSON;
  d.tienePDF = teniaPDF;
}

// The cleaning of supplier names after a completion; the number of names cleared.
export function _mhLimpiarTrasCompletar(nuevos) {
  // A step that fails leaves the names as the PDFs gave them, which the report asks to check;
  // the other steps still run.
  try { aprenderReceptorDeDocs(_docsCompras()); } catch (e) { console.error(e); }
  let limp = _mhDepurarReceptor(nuevos);
  try { limp += depurarPorReceptoresConocidos(_docsCompras()); } catch (e) { console.error(e); }
  try { limp += limpiarReceptoresConocidos(_docsCompras()); } catch (e) { console.error(e); }
  try { dirProvCompletar(nuevos); } catch (e) { console.error(e); }
  return limp;
}

export async function completarDesdeMH() {
  const bandeja = _bandejaLista();
  if (!bandeja.length) { alert('La bandeja está vacía. Descargue primero los correos.'); return; }
  const pendientes = bandeja.filter((d) => d && !d.tieneJSON && d.tienePDF && !d.origenMH);
  if (!pendientes.length) {
    alert('No hay documentos pendientes.\n\nTodos los documentos de la bandeja ya tienen su información completa.');
    return;
  }
  if (pendientes.length > 50 && !confirm('Se van a consultar ' + pendientes.length +
    ' documentos al Ministerio de Hacienda.\n\nEsto puede tardar varios minutos. ¿Continuar?')) return;
  const boton = _porId('btnCompletarMH');
  const antes = boton ? Array.from(boton.childNodes) : [];
  if (boton) {
    boton.disabled = true;
    _vaciar(boton);
    boton.appendChild(_icono('loader'));
    boton.appendChild(document.createTextNode(' Consultando...'));
  }
  const total = pendientes.length;
  _mhBarra(0, total, 'Preparando documentos...');
  const pares = [];
  const lista = await _listaServidor();
  let consultados = 0;
  for (let pos = 0; pos < total && !_mhDetenido; pos += 5) {
    consultados = Math.min(pos + 5, total);
    const items = (await Promise.all(pendientes.slice(pos, pos + 5).map((d) => _itemDeBandeja(d, lista)))).filter(Boolean);
    if (items.length) {
      const res = await _mhLote(items.map((it) => ({ nombre: it.nombre, datos: it.datos, posicion: it.posicion })), false);
      items.forEach((it, k) => { pares.push({ rec: it.rec, res: res[k] }); });
    }
    _mhBarra(Math.min(pos + 5, total), total, 'Obteniendo documentos oficiales...');
    if (items.length && pos + 5 < total) await _esperar(10);
  }
  // What the stop left unasked stays in the inbox as it was: not a failure of the authority.
  const noConsultados = pares.filter((p) => p.res && p.res.motivo === 'detenido').length;
  const detenida = _mhDetenido && (consultados < total || noConsultados > 0);
  const sinConsultar = total - consultados + noConsultados;
  const obtenidos = [];
  const fallos = [];
  let anulados = 0;
  pares.forEach((p) => {
    if (p.res && p.res.motivo === 'detenido') return;
    if (p.res && p.res.ok && p.res.doc) {
      _fusionarCompletado(p.rec, p.res);
      obtenidos.push(p.rec);
      if (p.res.anulado) anulados++;
    } else {
      fallos.push(p.res);
    }
  });
  let limp = 0;
  // The documents are completed whatever the cleaning of their names does.
  try { limp = _mhLimpiarTrasCompletar(obtenidos); } catch (e) { console.error(e); limp = 0; }
  if (boton) {
    _vaciar(boton);
    antes.forEach((n) => boton.appendChild(n));
    boton.disabled = false;
  }
  _mhBarraCerrar();
  renderDocs();
  actualizarMetricasLocal();
  if (obtenidos.length) {
    let msg = obtenidos.length + ' documento(s) obtenido(s) del Ministerio de Hacienda.';
    if (anulados) msg += '\n\n⚠ ' + anulados + ' están ANULADOS en Hacienda — revíselos antes de declarar.';
    if (obtenidos.some((d) => d.provDesdePDF || d.provPendiente)) {
      msg += '\n\nNota: los montos y el sello son oficiales de Hacienda. El NOMBRE DEL PROVEEDOR se leyó del PDF (Hacienda no lo entrega), así que conviene revisarlo.';
    }
    if (fallos.length) msg += '\n\n' + fallos.length + ' no se pudieron obtener.';
    velarixNotify(msg, anulados ? 'err' : 'ok');
  }
  if (detenida) {
    velarixNotify('Consulta detenida por el usuario: ' + _contar(sinConsultar, 'documento quedó', 'documentos quedaron') +
      ' sin consultar en la bandeja. Puede seguir después con el mismo botón.', 'info');
  }
  _mhInforme(total, obtenidos.length, 0, fallos, limp);
}

function _filaInforme(color, signo, texto, numero) {
  return _nodo('div', { style: 'display:flex;gap:8px;padding:4px 8px;border-bottom:1px solid #f0f2f5;color:' + color }, [
    _nodo('span', { text: signo }), _nodo('span', { style: 'flex:1;color:#333', text: texto }), _nodo('b', { text: String(numero) }),
  ]);
}

export function _cajaAviso(fondo, hijos) {
  return _nodo('div', { style: 'background:' + fondo + ';border-radius:6px;padding:8px 10px;margin:8px 0' }, hijos);
}

function _cajaConsultaManual() {
  const cod = _nodo('input', { type: 'text', id: 'mhCod', placeholder: 'Código de generación (con o sin guiones)', style: 'font-family:monospace;flex:2;border:1px solid #ccd3de' });
  cod.oninput = () => { _mhFormatearCod(cod); };
  return _nodo('div', { className: 'mhManual', style: 'border-top:1px solid #e0e4ea;margin-top:8px;padding-top:8px' }, [
    _nodo('b', { text: 'CONSULTA MANUAL' }),
    _nodo('div', { style: 'display:flex;gap:6px;margin-top:6px' }, [
      cod,
      _nodo('input', { type: 'date', id: 'mhFec', style: 'flex:1' }),
      _nodo('button', { className: 'btn btn-primary', id: 'btnMhConsultar', text: 'Consultar', onclick: () => { _mhConsultaManual(); } }),
    ]),
  ]);
}

function _bloqueFallo(f, conCopia) {
  const hijos = [_nodo('b', { style: 'color:#1a3a6b', text: String(f.archivo || '') })];
  if (f.codigoGen) {
    const codigo = String(f.codigoGen);
    const attrs = { style: 'font-size:11px;color:#777;font-family:monospace', text: codigo };
    if (conCopia) {
      attrs.title = 'Clic para copiarlo al formulario de abajo';
      attrs.style += ';cursor:pointer';
      attrs.onclick = () => {
        const campo = _porId('mhCod');
        if (!campo) return;
        campo.value = codigo;
        _mhFormatearCod(campo);
        campo.focus();
      };
    }
    hijos.push(_nodo('div', attrs, conCopia ? [_icono('copy'), ' '] : null));
  }
  hijos.push(_nodo('div', { style: 'font-size:12px;color:#777', text: String(f.mensaje || '') }));
  return _nodo('div', { className: 'mhFallo', style: 'border:1px solid #f0d0d0;border-radius:6px;padding:6px 8px;margin-bottom:5px' }, hijos);
}

// `ventas`: the files that came back as sales, which no purchase list takes.
export function _mhInforme(total, ok, dup, fallos, limpiados, ventas) {
  _mhFallosGuardados = Array.isArray(fallos) ? fallos.slice() : [];
  _actualizarBotonFallos();
  const lista = _mhFallosGuardados;
  let noLibro = 0;
  // A count the report can do without: its line is left out.
  try { noLibro = _docsCompras().filter((d) => d && d.origenMH && !esParaLibro(String(d.tipoDte || ''))).length; } catch (e) { noLibro = 0; }
  const c = _abrirValContenido();
  if (!c) return;
  c.appendChild(_nodo('h3', null, [_icono('file-check'), ' Resultado de la consulta']));
  const tabla = _nodo('div', { className: 'mhTabla', style: 'border:1px solid #e0e4ea;border-radius:6px' }, [
    _filaInforme('#1a3a6b', '📄', 'Archivos procesados', total),
    _filaInforme('#155724', '✓', 'Obtenidos de Hacienda y agregados', ok),
    dup ? _filaInforme('#856404', '⧉', 'Ya estaban cargados (no se duplican)', dup) : null,
    ventas ? _filaInforme('#1a3a6b', 'ⓘ', 'Eran ventas (no van a Compras)', ventas) : null,
    lista.length ? _filaInforme('#a02020', '✗', 'No se pudieron obtener', lista.length) : null,
    noLibro ? _filaInforme('#856404', '⚠', 'De tipos que no entran al Libro de Compras', noLibro) : null,
  ]);
  c.appendChild(tabla);
  if (_sinLectorQR === true) {
    c.appendChild(_cajaAviso('#fff3cd', [_nodo('b', { text: 'Este navegador no lee códigos QR' }), _nodo('br'),
      'Los documentos se resolvieron leyendo el texto del PDF, que es fiable pero depende del diseño de cada emisor. Para la máxima certeza, abra Velarix en ',
      _nodo('b', { text: 'Chrome o Microsoft Edge' }), '.']));
  } else if (_qrLeidos) {
    c.appendChild(_nodo('p', { style: 'color:#155724' }, ['✓ ', _nodo('b', { text: String(_qrLeidos) }), ' documento(s) identificados leyendo su ',
      _nodo('b', { text: 'código QR' }), ' (el dato que puso el emisor, independiente del diseño del PDF).']));
  }
  const nBloq = lista.filter((f) => f && f.motivo === 'bloqueado').length;
  if (nBloq) {
    c.appendChild(_cajaAviso('#fff3cd', [_nodo('b', { text: '⏳ Hacienda no está aceptando consultas ahora' }), _nodo('br'),
      'El servidor del Ministerio de Hacienda rechazó ', _nodo('b', { text: String(nBloq) }), ' consulta(s) con error 403. ',
      _nodo('b', { text: 'Sus documentos están bien' }), ' — el problema no es de ellos. Suele pasar al hacer muchas consultas seguidas.', _nodo('br'),
      _nodo('b', { text: 'Qué hacer:' }), ' espere entre 10 y 15 minutos y vuelva a intentar con el botón "Completar desde Hacienda". Si son muchos documentos, hágalo por tandas. Los que ya se obtuvieron no se vuelven a consultar.']));
  }
  if (limpiados) {
    c.appendChild(_cajaAviso('#fff8e1', [_icono('info-circle'), ' En ' + limpiados + ' documento(s) el nombre leído del PDF correspondía al ',
      _nodo('b', { text: 'receptor' }), ' (su propia empresa), no al proveedor. Se dejó en blanco para que lo complete usted.']));
  }
  c.appendChild(_nodo('p', { style: 'color:#777;font-size:12px' }, [_nodo('b', { text: 'Montos, IVA, fecha y sello:' }), ' oficiales del Ministerio de Hacienda.', _nodo('br'),
    _nodo('b', { text: 'Nombre del proveedor:' }), ' leído del PDF (Hacienda no lo entrega) — conviene revisarlo.']));
  if (lista.length) {
    c.appendChild(_nodo('h4', { style: 'color:#a02020', text: 'DOCUMENTOS CON PROBLEMA' }));
    c.appendChild(_nodo('div', { style: 'max-height:' + _altoLista(0.28, 310) + ';overflow:auto' }, lista.map((f) => _bloqueFallo(f || {}, false))));
    c.appendChild(_cajaConsultaManual());
  }
  let pend = 0;
  // Without the count the report leaves out its note on the names to write.
  try { pend = _provPendientes().size; } catch (e) { pend = 0; }
  if (pend) {
    c.appendChild(_cajaAviso('#fff8e1', [_icono('address-book'), ' ', _nodo('b', { text: pend + ' proveedor(es) sin nombre.' }),
      ' Hacienda no entrega el nombre del emisor. Escríbalos una sola vez y quedarán guardados para siempre.']));
  }
  if (_mhDiag) {
    c.appendChild(_nodo('button', { className: 'btn', style: 'width:100%', text: 'Ver por qué se procesó cada archivo', onclick: () => { _verDiagnostico(); } }));
  }
  c.appendChild(_nodo('div', { style: 'text-align:right;margin-top:8px' }, [
    pend ? _nodo('button', { className: 'btn btn-primary', onclick: () => { identificarProveedores(); } }, [_icono('address-book'), ' Identificar proveedores']) : null,
    ' ',
    _nodo('button', { className: pend ? 'btn' : 'btn btn-primary', text: pend ? 'Después' : 'Entendido', onclick: () => { cerrarVal(); } }),
  ]));
}

export function _verDiagnostico() {
  const diag = _mhDiag;
  if (!diag) return;
  const c = _abrirValContenido();
  if (!c) return;
  c.appendChild(_nodo('h3', { text: 'Diagnóstico de la comparación' }));
  c.appendChild(_nodo('p', { text: 'Se compara el código de generación leído de cada PDF contra los que ya están cargados en esta pestaña. Si coinciden, el PDF se descarta.' }));
  const codigos = diag.codigosJSON || [];
  c.appendChild(_nodo('div', { style: 'border:1px solid #e0e4ea;border-radius:6px;padding:6px 8px' }, [
    _nodo('b', { text: 'PDF recibidos:' }), ' ' + (diag.pdfs || 0), _nodo('br'),
    _nodo('b', { text: 'Documentos ya cargados en Compras:' }), ' ' + codigos.length,
  ]));
  if (codigos.length) {
    c.appendChild(_nodo('h4', { text: 'CÓDIGOS YA CARGADOS (de los JSON)' }));
    c.appendChild(_nodo('div', { style: 'max-height:120px;overflow:auto;font-family:monospace;font-size:11px;white-space:pre', text: codigos.slice(0, 40).join('\n') }));
  }
  c.appendChild(_nodo('h4', { text: 'CÓDIGOS LEÍDOS DE CADA PDF' }));
  c.appendChild(_nodo('div', { style: 'max-height:220px;overflow:auto' }, (diag.detalle || []).map((e) => {
    const estado = String(e.estado || '');
    const color = estado.indexOf('omitido') >= 0 ? '#155724' : estado.indexOf('sin código') >= 0 ? '#a02020' : '#856404';
    return _nodo('div', { style: 'padding:3px 0;border-bottom:1px solid #f0f2f5' }, [
      _nodo('div', { text: String(e.archivo || '') }),
      _nodo('div', { style: 'font-family:monospace;font-size:11px', text: String(e.codigo || '') }),
      _nodo('div', { style: 'color:' + color, text: estado }),
    ]);
  })));
  c.appendChild(_nodo('div', { style: 'text-align:right' }, [_nodo('button', { className: 'btn btn-primary', text: 'Cerrar', onclick: () => { cerrarVal(); } })]));
}

// Purchases without a supplier name: the authority's annex refuses them.
function _sinProveedor() {
  return _docsCompras().filter((d) => d && !String(d.proveedor || '').trim() && !d.esAnticipo && !estaAnulado(d) && !_ventaPropiaPendiente(d));
}

export function verDocumentosConProblema() {
  const f = _mhFallosGuardados || [];
  const sinProv = _sinProveedor();
  const c = _abrirValContenido();
  if (!c) return;
  if (!f.length && !sinProv.length) {
    [
      _nodo('div', { style: 'font-size:42px;text-align:center;color:#155724', text: '✓' }),
      _nodo('p', { style: 'text-align:center' }, [_nodo('b', { style: 'color:#155724', text: 'Sin documentos pendientes' })]),
      _nodo('p', { style: 'text-align:center;color:#777', text: 'Todos los archivos se obtuvieron correctamente.' }),
      _nodo('div', { style: 'text-align:right' }, [_nodo('button', { className: 'btn btn-primary', text: 'Cerrar', onclick: () => { cerrarVal(); } })]),
    ].forEach((n) => c.appendChild(n));
    return;
  }
  c.appendChild(_nodo('h3', { style: 'color:#a02020' }, [_icono('alert-triangle'), ' ' + (f.length + sinProv.length) + ' documento(s) requieren su atención']));
  if (sinProv.length) {
    const suma = _dinSuma(sinProv.map((d) => d.totalCompras));
    c.appendChild(_cajaAviso('#fff8e1', [_icono('address-book'), ' ', _nodo('b', { text: sinProv.length + ' documento(s) sin nombre de proveedor' }),
      ' (total $' + fmt(suma) + '). El anexo del Ministerio de Hacienda ', _nodo('b', { text: 'rechaza' }),
      ' los registros sin nombre, así que hay que completarlos antes de declarar.',
      _nodo('button', { className: 'btn btn-primary', style: 'width:100%;margin-top:6px', onclick: () => { cerrarVal(); identificarProveedores(); } },
        [_icono('address-book'), ' Completar los ' + sinProv.length + ' proveedores que faltan'])]));
  }
  if (f.length) {
    c.appendChild(_nodo('h4', { style: 'color:#a02020', text: 'NO SE PUDIERON OBTENER DE HACIENDA (' + f.length + ')' }));
    c.appendChild(_nodo('p', { style: 'color:#777', text: 'Puede consultarlos manualmente escribiendo su código de generación y su fecha, que vienen impresos en el documento.' }));
    c.appendChild(_nodo('div', { style: 'max-height:' + _altoLista(0.28, 370) + ';overflow:auto' }, f.map((x) => _bloqueFallo(x || {}, true))));
  }
  c.appendChild(_cajaConsultaManual());
  c.appendChild(_nodo('div', { style: 'text-align:right;margin-top:8px' }, [_nodo('button', { className: 'btn', text: 'Cerrar', onclick: () => { cerrarVal(); } })]));
}

export function _contarProblemas() {
  let n = (_mhFallosGuardados || []).length;
  try { n += _sinProveedor().length; } catch (e) { console.error(e); /* the button counts the authority's failures alone */ }
  return n;
}

_alRedibujar(['registros'], () => { _actualizarBotonFallos(); });
// The files the last completion could not obtain were the last taxpayer's.
_alCambiarContribuyente(() => { _mhFallosGuardados = []; });

export function _actualizarBotonFallos() {
  _actualizarBotonVentas();
  _actualizarBotonSucursales();
  try {
    const b = _porId('btnDocProblema');
    if (!b) return;
    const n = _contarProblemas();
    b.style.display = n ? '' : 'none';
    const c = _porId('docProblemaN');
    if (!c) return;
    _vaciar(c);
    if (n) c.appendChild(_nodo('span', { style: 'background:#a02020;color:#fff;border-radius:9px;padding:0 6px;font-size:11px', text: String(n) }));
  } catch (e) { console.error(e); /* only the button's count is stale: the register is drawn all the same */ }
}

// A generation code upper-cased, with its dashes where it has its 32 hex digits.
export function _codGenConGuiones(v) {
  const t = String(v === undefined || v === null ? '' : v).toUpperCase();
  const h = t.replace(/[^0-9A-F]/g, '');
  if (h.length !== 32) return t;
  return h.slice(0, 8) + '-' + h.slice(8, 12) + '-' + h.slice(12, 16) + '-' + h.slice(16, 20) + '-' + h.slice(20);
}

export function _mhFormatearCod(inp) {
  if (!inp) return;
  const h = String(inp.value || '').toUpperCase().replace(/[^0-9A-F]/g, '').slice(0, 32);
  let v = '';
  for (let i = 0; i < h.length; i++) {
    if ((i === 8 || i === 12 || i === 16 || i === 20)) v += '-';
    v += h[i];
  }
  inp.value = v;
  inp.style.borderColor = h.length === 32 ? '#66bb6a' : '#ccd3de';
}

export async function _mhConsultaManual() {
  const campoCod = _porId('mhCod');
  const campoFec = _porId('mhFec');
  const c = campoCod ? String(campoCod.value || '') : '';
  const f = campoFec ? String(campoFec.value || '') : '';
  const hex = c.replace(/[^0-9A-Fa-f]/g, '');
  if (hex.length !== 32) {
    alert('El código de generación debe tener 32 caracteres (letras A-F y números).\n\nLleva ' + hex.length +
      '. Puede escribirlo con o sin guiones; el programa le da formato solo.\n\nEjemplo: 7037A33B-C3B4-4856-8A4F-60CE67073904');
    return;
  }
  if (!f) { alert('Indique la fecha de emisión del documento.'); return; }
  let j;
  try {
    const r = await _postJson('/api/completar-mh', { codigoGen: _codGenConGuiones(c.trim()), fecha: f, nombre: 'consulta manual' });
    j = await r.json();
  } catch (e) {
    alert(_MSG_SIN_CONEXION_MH);
    return;
  }
  const res = (j && Array.isArray(j.resultados) && j.resultados[0]) || {};
  if (!(res.ok && res.doc)) { alert(res.mensaje || 'No se pudo obtener el documento.'); return; }
  const doc = res.doc;
  const cod = String(doc.codigoGen || '');
  if (cod && _docsCompras().some((d) => d && d.codigoGen && String(d.codigoGen) === cod)) {
    alert('Ese documento ya está cargado.');
    return;
  }
  marcarVentasPropias([doc]);
  agregarCompra(doc);
  _autoSetPeriodo();
  _redibujarAreas('compras-cambiadas');
  actualizarMetricasLocal();
  _redibujarAreas('ventas-cambiadas');
  cerrarVal();
  velarixNotify('Documento obtenido de Hacienda: ' + (doc.proveedor || '') + ' — $' + fmt(doc.totalCompras), 'ok');
}
