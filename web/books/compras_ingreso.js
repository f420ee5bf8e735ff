// Purchases entering `docs` from the files the user chooses: DTE JSON read in the page,
// unreadable ones rescued by the engine, PDFs and images queued for the tax authority's
// look-up, and the load's badges.


import { velarixNotify } from '../shell/avisos.js';
import { _ayudaZonaFranca, _esVentaParaCompras, _postJson, _recibeExportaciones } from '../shell/helpers.js';
import { _nodo, _porId } from '../shell/nodos.js';
import { _cederSiToca, _nuevaPorcion } from '../shell/porciones.js';
import { _leerTextosJuntos } from '../shell/lectura_archivos.js';
import { _alRedibujar, _contar } from '../shell/servicios.js';
import { _renderVerReceptor } from './verificacion_receptor.js';
import { _leerQRImagen } from '../pdfread/qr_imagen.js';
import { _llaveDeQR } from '../pdfread/llave_qr.js';
import { _continuarIngresoPDF } from '../authority/ingreso_pdf.js';
import { _contarPorMes, _declaradosPendiente, _textosYaDeclarados } from '../shell/archivo_declarados.js';
import { _textoAnulacionDeclarada } from './anulaciones_declaradas.js';
import { _msgCompras, _refrescarPorPasos } from './compras_vistas.js';
import {
  _apartarSiPropia, _codigoHexDe, _compraPorClave, _eventoRescatado, _guardarCompraRescatada, _leerJSONCompra, _noSeTomaDeNuevo,
  _nuevaCarga, _recordarClaves, _stem,
} from './compras_carga.js';

function _leerDataURL(file) {
  return new Promise((ok, mal) => {
    const r = new FileReader();
    r.onload = () => { ok(r.result); };
    r.onerror = () => { mal(r.error); };
    r.readAsDataURL(file);
  });
}

async function _encolarArchivo(carga, file, ext) {
  let datos;
  try {
    datos = await _leerDataURL(file);
  } catch (e) {
    // The load's message names it among the files omitted.
    carga.omitidos.push(file.name);
    return;
  }
  if (ext !== 'pdf') {
    try {
      const texto = await _leerQRImagen(datos);
      const llave = texto ? _llaveDeQR(texto) : null;
      if (llave && llave.codigoGen) { carga.cola.push({ nombre: file.name, llave: llave }); return; }
    } catch (e) { /* an unreadable QR leaves the whole image to be looked up, queued below */ }
  }
  carga.cola.push({ nombre: file.name, datos: datos });
}

const _SIN_RESCATE = 'no se pudo recuperar: el programa no respondió';

async function _rescatarJSON(carga) {
  const enviados = carga.fallidos;
  if (!enviados.length) return;
  _msgCompras(['Recuperando ' + enviados.length + ' JSON con formato irregular...']);
  let resultados = null;
  try {
    const r = await _postJson('/api/rescatar-json', { archivos: enviados.map((f) => ({ nombre: f.nombre, texto: f.texto })) });
    const j = await r.json();
    resultados = j && Array.isArray(j.resultados) ? j.resultados : [];
  } catch (e) {
    resultados = null;
  }
  // Without the engine's answer no text was tried: each file says so, not that it is broken.
  const sinRespuesta = resultados === null ? _SIN_RESCATE : '';
  // Hundreds of rescued files into a month of tens of thousands: in slices, each file found
  // through the load's index of generation codes.
  const porcion = _nuevaPorcion();
  for (let i = 0; i < enviados.length; i++) {
    const turno = _cederSiToca(porcion);
    if (turno) await turno;
    const f = enviados[i];
    const res = resultados ? resultados[i] : null;
    if (!res || !res.ok || !(res.doc || res.evento)) {
      // The engine says why a text is not JSON; the badge names each file with it.
      const motivo = res && res.motivo ? res.motivo : sinRespuesta;
      carga.ilegibles.push(f.nombre + (motivo ? ' (' + motivo + ')' : ''));
      continue;
    }
    if (res.evento) { _eventoRescatado(carga, f.nombre, res); continue; }
    const doc = res.doc;
    carga.rescatados++;
    _recordarClaves(carga, f.nombre, doc);
    if (_esVentaParaCompras(doc)) { carga.ventasOmitidas++; continue; }
    const cod = _codigoHexDe(doc);
    if (!(cod && _compraPorClave(carga, 'indiceHex', _codigoHexDe, cod)) && _noSeTomaDeNuevo(carga, f.nombre, doc)) continue;
    _apartarSiPropia(carga, _guardarCompraRescatada(carga, doc));
  }
}

// Badges of a file load, one per count above 0.
export function _avisoJSON(carga) {
  carga = carga || _ultimaCarga || _nuevaCarga();
  const caja = _nodo('span', { className: 'avisoJSON' });
  function poner(n, hijos, clase, titulo) {
    if (!(n > 0)) return;
    caja.appendChild(document.createTextNode(' '));
    caja.appendChild(_nodo('span', { className: 'badge ' + clase, title: titulo || null }, hijos));
  }
  poner(carga.rescatados, [_contar(carga.rescatados, 'JSON con formato irregular, recuperado', 'JSON con formato irregular, recuperados')], 'b-ok');
  poner(carga.propios, [_contar(carga.propios, 'emitido', 'emitidos') + ' por usted (posibles ventas, fuera del libro — revise «¿Son ventas?»)'], 'b-err',
    'Usted es el emisor de estos documentos: son ventas suyas. No cuentan en el Libro de Compras ni en el Anexo 3 hasta que usted decida.');
  if (carga.ajenos.size) {
    poner(carga.ajenos.size, [_contar(carga.ajenos.size, 'dirigido a otro contribuyente', 'dirigidos a otro contribuyente') + ' ',
      _nodo('a', { href: '#', text: 'Verificar receptor', onclick: (ev) => { ev.preventDefault(); _renderVerReceptor(false); } })], 'b-err',
      'El NIT, DUI o NRC del receptor de estos documentos no es el del contribuyente activo: quedan fuera del libro, de los anexos y de la liquidación hasta que usted elija «Dejarlos en Compras» en el botón «Otro contribuyente».');
  }
  // Documents loaded here that the register does not list: the panel that shows them.
  carga.destinos.forEach((n, panel) => {
    poner(n, [n + ' → ' + panel], 'b-info', 'Cargados en Compras; se ven y se declaran en la pestaña ' + panel + '.');
  });
  _contarPorMes(carga.declarados).forEach((x) => {
    poner(x.n, [_textosYaDeclarados([x])], 'b-warn', 'No se cargaron otra vez: un crédito se toma una sola vez. Reabra ese mes en Archivos para revisarlos.');
  });
  poner(carga.completados, [_contar(carga.completados, 'completado con su JSON', 'completados con su JSON')], 'b-ok');
  poner(carga.duplicados, [_contar(carga.duplicados, 'duplicado omitido', 'duplicados omitidos')], 'b-info',
    'Ya estaban cargados con los mismos datos.');
  poner(carga.reemplazados, [_contar(carga.reemplazados, 'reemplazado', 'reemplazados')], 'b-warn',
    'Otro archivo con el mismo código de generación: sus datos reemplazaron a los del documento ya cargado.');
  poner(carga.otroPeriodo.length, ['⚠ ' + _contar(carga.otroPeriodo.length, 'con fecha de otro período', 'con fecha de otro período')],
    'b-err', carga.otroPeriodo.slice(0, 20).join('\n'));
  poner(carga.noDTE.length, [_contar(carga.noDTE.length, 'no reconocido como DTE', 'no reconocidos como DTE')], 'b-err',
    'No tienen identificación, emisor, receptor ni resumen: ' + carga.noDTE.slice(0, 20).join(', ').replace(/"/g, ''));
  let recibe = false;
  // Without the profile's answer the badge offers the Free Zone help, which only adds a link.
  try { recibe = !!_recibeExportaciones(); } catch (e) { recibe = false; }
  const tituloVentas = 'La Factura (tipo 01) y la de Exportacion (tipo 11) son documentos de venta: no forman parte del libro de compras, por eso se omiten.';
  if (recibe) poner(carga.ventasOmitidas, [_contar(carga.ventasOmitidas, 'factura de consumidor final omitida', 'facturas de consumidor final omitidas')], 'b-info', tituloVentas);
  else {
    poner(carga.ventasOmitidas, [_contar(carga.ventasOmitidas, 'factura/exportación omitida', 'facturas/exportaciones omitidas') + ' ', _nodo('a', {
      href: '#', text: '¿es Zona Franca?', onclick: (ev) => { ev.preventDefault(); _ayudaZonaFranca(); },
    })], 'b-info', tituloVentas);
  }
  poner(carga.pdfOmitidos, ['PDF omitidos: ya venian con su JSON ' + carga.pdfOmitidos], 'b-info');
  poner(carga.eventos, [_contar(carga.eventos, 'evento de invalidación aplicado', 'eventos de invalidación aplicados')], 'b-warn',
    'Archivos de invalidación: marcaron como anulados los documentos que invalidan; no se cargan como documentos.');
  poner(carga.contingencias, [_contar(carga.contingencias, 'evento de contingencia (no es un documento)', 'eventos de contingencia (no son documentos)')], 'b-info',
    'Avisos del emisor sobre documentos que envió tarde a Hacienda: no son documentos y no se cargan.');
  poner(carga.ilegibles.length, [carga.ilegibles.length + (carga.ilegibles.length === 1 ? ' JSON no se pudo leer' : ' JSON no se pudieron leer')], 'b-err',
    carga.ilegibles.slice(0, 20).join(', ').replace(/"/g, ''));
  poner(carga.omitidos.length, [_contar(carga.omitidos.length, 'archivo omitido', 'archivos omitidos')], 'b-warn',
    'No se pudieron leer o no son JSON, PDF ni imagen: ' + carga.omitidos.slice(0, 20).join(', ').replace(/"/g, ''));
  poner(carga.sinConsulta.length, [carga.sinConsulta.length + ' PDF/imagen sin consultar en Hacienda'], 'b-warn',
    'La consulta a Hacienda de estos archivos no está disponible: ' + carga.sinConsulta.slice(0, 20).join(', ').replace(/"/g, ''));
  // An event whose document an archived month declared: that document and month, in the
  // message itself.
  for (const a of carga.anulaDeclarados || []) {
    caja.appendChild(_nodo('div', { className: 'avisoArchivos aviso-anulacion-declarada', text: _textoAnulacionDeclarada(a) + '.' }));
  }
  // The files that were not taken, by name, in the message itself: a badge's tooltip is not read.
  for (const [lista, uno, varios] of [[carga.noDTE, 'No reconocido como DTE: ', 'No reconocidos como DTE: '],
    [carga.ilegibles, 'No se pudo leer: ', 'No se pudieron leer: '],
    [carga.omitidos, 'Omitido (no es JSON, PDF ni imagen, o no se pudo leer): ', 'Omitidos (no son JSON, PDF ni imagen, o no se pudieron leer): ']]) {
    if (!lista.length) continue;
    const mas = lista.length > 20 ? ' y ' + (lista.length - 20) + ' más' : '';
    caja.appendChild(_nodo('div', { className: 'avisoArchivos', text: (lista.length === 1 ? uno : varios) + lista.slice(0, 20).join(', ') + mas }));
  }
  return caja;
}

// Whether some file of the load was not taken: its message then stays until the next load.
function _cargaConFallos(carga) {
  return !!(carga.noDTE.length || carga.ilegibles.length || carga.omitidos.length);
}

// The message of a load the tax authority's intake finished ends with the load's badges.
_alRedibujar(['carga-informada'], (carga, msg) => { if (msg) msg.appendChild(_avisoJSON(carga)); });

let _ultimaCarga = null;

async function _finCarga(carga) {
  const fallos = _cargaConFallos(carga);
  _msgCompras([(fallos && !carga.agregados ? '⚠ ' : '✓ ') + _contar(carga.agregados, 'doc cargado', 'docs cargados'), _avisoJSON(carga)],
    fallos ? 0 : 9000);
  if (carga.otroPeriodo.length) {
    velarixNotify('Atención: ' + _contar(carga.otroPeriodo.length, 'documento ya cargado fue reemplazado', 'documentos ya cargados fueron reemplazados') +
      ' por una copia con fecha de otro período (mismo código de generación):\n' + carga.otroPeriodo.slice(0, 5).join('\n'), 'err');
  }
  await _refrescarPorPasos();
}

export async function handleFilesCompras(input) {
  const archivos = input && input.files ? Array.prototype.slice.call(input.files) : [];
  if (!archivos.length) return;
  try { input.value = ''; } catch (e) { /* some inputs refuse it; the list of files is already copied */ }
  const carga = _nuevaCarga();
  _ultimaCarga = carga;
  _msgCompras(['Cargando ' + archivos.length + ' archivo(s)...']);
  if (_declaradosPendiente()) await _declaradosPendiente();
  function extension(f) {
    const p = f.name.lastIndexOf('.');
    return p >= 0 ? f.name.substring(p + 1).toLowerCase() : '';
  }
  // JSON texts are read ahead in groups of 64; they are still handled strictly one after the
  // other, in order.
  const lecturas = [];
  function leerHasta(n) {
    while (lecturas.length < Math.min(n, archivos.length)) {
      const desde = lecturas.length;
      const grupo = [];
      for (let k = desde; k < Math.min(desde + 64, archivos.length); k++) grupo.push(extension(archivos[k]) === 'json' ? archivos[k] : null);
      const textos = _leerTextosJuntos(grupo);
      grupo.forEach((f, j) => { lecturas.push(f ? textos.then((t) => t[j]) : null); });
    }
  }
  const porcion = _nuevaPorcion();
  for (let i = 0; i < archivos.length; i++) {
    const f = archivos[i];
    const ext = extension(f);
    leerHasta(i + 64);
    const turno = _cederSiToca(porcion);
    if (turno) await turno;
    if (ext === 'json') {
      const leido = await lecturas[i];
      lecturas[i] = null;
      try {
        if (leido.e) throw leido.e;
        _leerJSONCompra(carga, f.name, leido.t);
      } catch (e) {
        // The engine's rescue reads what the page could not, and names what it cannot.
        carga.fallidos.push({ nombre: f.name, texto: leido.t === undefined ? '' : leido.t });
      }
    } else if (['pdf', 'jpg', 'jpeg', 'png', 'webp', 'bmp', 'tif', 'tiff'].indexOf(ext) >= 0) {
      await _encolarArchivo(carga, f, ext);
    } else {
      carga.omitidos.push(f.name);
    }
  }
  await _rescatarJSON(carga);
  // A PDF whose JSON came in this same load is already loaded.
  const cola = carga.cola.filter((it) => !carga.stems.has(_stem(it.nombre)));
  carga.pdfOmitidos = carga.cola.length - cola.length;
  carga.cola = cola;
  if (cola.length) {
    try {
      await _continuarIngresoPDF(carga, _porId('comprasUploadMsg'));
      await _refrescarPorPasos();
      return;
    } catch (e) {
      // The load's message below names these files as not looked up at the tax authority.
      console.error(e);
    }
    carga.sinConsulta = cola.map((it) => it.nombre);
  }
  await _finCarga(carga);
}
