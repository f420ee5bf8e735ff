// Reading the taxpayer's own sales from DTE JSON files and entering them into the sales list:
// the record of one document, the merge of a re-read one, the batch load and its message.

import { _fusionarDoc, _valorPuesto, _vTieneTexto } from '../shell/helpers.js';
import { _dinIva, _dinPor, _dinSuma, _montoDe } from '../shell/dinero.js';
import { _nodo, _porId, _vaciar } from '../shell/nodos.js';
import { _ceder, _cederSiToca, _nuevaPorcion } from '../shell/porciones.js';
import { _leerTextosJuntos } from '../shell/lectura_archivos.js';
import {
  _eventosInval, _invalAplicados, _invalSinEfecto, agregarVenta, ponerInvalidaciones, ponerVRenderSuspendido, ventasDocs,
} from '../shell/estado.js';
import { _contar } from '../shell/servicios.js';
import { _autoSetPeriodo } from '../shell/periodo_auto.js';
import {
  _dteDescuento, _dteFovialCotrans, _dteSello, _dteSobre, _jsonDTETolerante, _motivoIlegible, esDocumentoDTE,
} from '../documents/lector_dte.js';
import { _vCodigo, _vMontoExport, _vObj, _vPrimero, _vSinGuion, _vTxt } from './ventas_comun.js';
import { _vAplicarEvento, _vMarcarSiPendiente, esEventoInvalidacion } from './ventas_invalidacion.js';
import { actualizarSummVentas, renderVentas } from './ventas_registro.js';
import { _vrTextoAjenas, revisarVentasAjenas, ventaDeOtroEmisor } from './verificacion_receptor.js';
import { _anulacionesNuevoLote, _textoAnulacionDeclarada, anulacionesDeclaradas } from './anulaciones_declaradas.js';
import { _declaradosPendiente } from '../shell/archivo_declarados.js';

function _vExpServicio(emisor, raiz) {
  try {
    if (parseInt(emisor.tipoItemExpor, 10) === 2) return true;
    const cuerpo = raiz.cuerpoDocumento;
    if (Array.isArray(cuerpo) && cuerpo.length > 0) {
      return cuerpo.every((it) => it && parseInt(it.tipoItem, 10) === 2);
    }
  } catch (e) { /* a document of another shape reads as no services export */ }
  return false;
}

// The seal where the purchases reader finds it (the root, `respuestaHacienda`, the
// identification, an issuer's `responseMH` beside the document); a document inside an
// envelope may carry its answer inside the envelope too.
function _vSelloDocumento(o, raiz, ident) {
  const s = _dteSello(o, _dteSobre(o), ident);
  if (_valorPuesto(s) || raiz === o) return s;
  return _dteSello(raiz, raiz, ident);
}

// The total of the operation, before the customer's withholdings and without perceptions:
// what the customer paid is not the sale, and the VAT of a consumer invoice is taken from it.
function _vTotalOperacion(res, retenido, percibido) {
  const op = _montoDe(_vPrimero(res, ['montoTotalOperacion']));
  if (op !== 0) return op;
  const pagar = _montoDe(_vPrimero(res, ['totalPagar']));
  if (pagar !== 0) return _dinSuma(pagar, retenido, -percibido);
  return _montoDe(_vPrimero(res, ['total']));
}

// The document inside the value, through the same envelopes the purchases reader opens (an
// answer such as {"success": true, "data": {...}} among them); a signed token in `documento`
// is no document.
function _vRaizVenta(o) {
  const w = _dteSobre(o);
  return _vObj(w) && !Array.isArray(w) ? w : o;
}

export function _parseVentaJSON(obj, fn) {
  try {
    const o = _vObj(obj) || {};
    const raiz = _vRaizVenta(o);
    function seccion(k) { return _vObj(raiz[k]) || _vObj(o[k]) || {}; }
    const ident = seccion('identificacion');
    const emisor = seccion('emisor');
    const receptor = seccion('receptor');
    const res = seccion('resumen');

    const tipo = _vPrimero(ident, ['tipoDte', 'tipoDocumento']);
    const tipoDte = tipo === undefined ? '01' : String(tipo);
    const codigoGen = _vCodigo(_vPrimero(ident, ['codigoGeneracion', 'codigoGen']));
    const numControl = _vTxt(_vPrimero(ident, ['numeroControl', 'numControl']));
    const fecha = _vTxt(_vPrimero(ident, ['fecEmi', 'fechaEmision']));

    const sello = _vTxt(_vSelloDocumento(o, raiz, ident));

    const nitRec = _vSinGuion(_vPrimero(receptor, ['nit', 'numDocumento']));
    const nrcRec = _vSinGuion(_vPrimero(receptor, ['nrc']));
    const nomR = _vPrimero(receptor, ['nombre', 'nombreComercial']);
    const nombreRec = nomR === undefined ? 'Consumidor Final' : String(nomR);
    const nitEmi = _vSinGuion(_vPrimero(emisor, ['nit']));
    const nrcEmi = _vSinGuion(_vPrimero(emisor, ['nrc']));
    const nombreEmi = _vTxt(_vPrimero(emisor, ['nombre', 'nombreComercial']));

    function num(claves) { return _montoDe(_vPrimero(res, claves)); }
    const D = _dteDescuento(res, raiz.cuerpoDocumento, ['totalDescu', 'descuento', 'montoDescuento']);

    let G;
    if ('totalGravada' in res) G = _montoDe(res.totalGravada);
    else if ('gravadas' in res) G = _montoDe(res.gravadas);
    else G = Math.max(0, _montoDe(res.subTotalVentas) - _montoDe(res.totalExenta) - _montoDe(res.totalNoSuj));

    let iva20 = 0;
    if (Array.isArray(res.tributos)) {
      for (const t of res.tributos) if (t && String(t.codigo) === '20') iva20 = _dinSuma(iva20, _montoDe(t.valor));
    }
    const V = iva20 !== 0 ? iva20 : _montoDe(res.totalIva);

    let N;
    if (V > 0 && D > 0) {
      const A = _dinIva(G);
      const B = _dinIva(_dinSuma(G, -D));
      // A tie means the discount is already inside G; cents make exact ties come out a hair apart.
      N = Math.abs(V - A) <= Math.abs(V - B) + 1e-9 ? G : Math.max(0, G - D);
    } else {
      N = D > 0 ? Math.max(0, G - D) : Math.max(0, G);
    }

    const E = num(['totalExenta', 'exentas']);
    // Fuel contributions are non-subject amounts of the sale, as they are of a purchase.
    const fovial = _dteFovialCotrans(res);
    const nsResumen = num(['totalNoSuj', 'totalNoSujeta', 'totalNoSujetas', 'noSujetas']);
    const NS = fovial !== 0 ? _dinSuma(nsResumen, fovial) : nsResumen;
    let X = num(['totalExportacion', 'montoTotalExportacion', 'exportaciones']);
    let F = iva20 !== 0 ? iva20 : num(['totalIva', 'debitoFiscal', 'tributosIVA']);
    const retencion = num(['reteRenta', 'retencionRenta']);
    const ivaRetenido = num(['ivaRete1', 'totalIVAretenido', 'reteIva']);
    const ivaPercibido = num(['ivaPerci1', 'totalIVAperci', 'percIva']);
    let T = _vTotalOperacion(res, retencion + ivaRetenido, ivaPercibido);

    if (tipoDte === '11') {
      // Zero-rated: its taxed amount is exported, and so is the rest of its operation.
      const vendido = [X, N].find((v) => v !== 0) || 0;
      X = _vMontoExport({ tipoDte, totalExport: vendido, totalVenta: T, totalExentas: E, totalNoSuj: NS });
      N = 0;
      F = 0;
    }
    const paisV = _vPrimero(receptor, ['codPais', 'pais']);
    const expPais = paisV === undefined ? '' : String(paisV).toUpperCase();
    const expServicio = _vExpServicio(emisor, raiz);

    const ivaEncima = tipoDte === '03' || tipoDte === '05' || tipoDte === '06';
    // VAT on top is derived before a missing total is summed, so that total includes it.
    if (ivaEncima && F === 0 && N > 0) F = _dinIva(N);
    if (T === 0 && (N !== 0 || E !== 0 || NS !== 0 || X !== 0)) T = _dinSuma(N, E, NS, F, X);

    if (tipoDte === '01' || tipoDte === '14') {
      const S = T !== 0 ? T : _dinSuma(N, F, E, NS);
      const GI = Math.max(0, _dinSuma(S, -E, -NS));
      F = _dinPor(GI, 0.13, 1.13);
      N = _dinPor(GI, 1, 1.13);
      T = S;
    } else if (ivaEncima) {
      if (T === 0) T = _dinSuma(N, F, E, NS);
    }

    return {
      tipoDte, codigoGen, numControl, fecha, sello, nitRec, nrcRec, nombreRec, nitEmi, nrcEmi, nombreEmi,
      totalGravadas: N, totalExentas: E, totalNoSuj: NS, totalExport: X, debitoFiscal: F, totalVenta: T,
      retencion, ivaRetenido, ivaPercibido,
      expDestino: '', expPais, expServicio,
      tieneJSON: true, tienePDF: false, jsonFile: fn, jsonData: obj,
      tipoOp: '', clasif: '', sector: '', tipoCG: '',
    };
  } catch (e) {
    // A file of another shape is no sale; the intake counts it among the files it names.
    return null;
  }
}

// Merges a re-read sale into the one held. Choices the user made (codes, export class) are not
// wiped by the empty values every fresh reading carries.
function _vFusionarVenta(ex, nuevo) {
  for (const k of ['tipoOp', 'clasif', 'sector', 'tipoCG', 'expDestino']) {
    if (!_vTieneTexto(nuevo[k]) && _vTieneTexto(ex[k])) delete nuevo[k];
  }
  return _fusionarDoc(ex, nuevo);
}

// One file of a batch: 'evento', 'ok', 'dup' or 'err'. `indice` maps the codes of the list to
// their records, so a batch of thousands of files does not scan the list for each one.
function _vIngresarTexto(texto, nombre, indice, cuenta) {
  const obj = _jsonDTETolerante(texto);
  if (esEventoInvalidacion(obj, nombre)) {
    _vAplicarEvento(obj, nombre);
    return 'evento';
  }
  // A JSON that parses but holds no DTE would become a dateless sale shown in no period.
  if (!esDocumentoDTE(obj)) return 'nodte';
  const rec = _parseVentaJSON(obj, nombre);
  if (!rec) return 'err';
  const falta = _vFaltaIdentidad(obj, rec);
  if (falta) return { incompleto: falta };
  if (rec.codigoGen) {
    const ex = indice ? indice.get(rec.codigoGen) : ventasDocs.find((v) => v && v.codigoGen === rec.codigoGen);
    if (ex) {
      _vFusionarVenta(ex, rec);
      return 'dup';
    }
  }
  _vMarcarSiPendiente(rec);
  agregarVenta(rec);
  if (cuenta && ventaDeOtroEmisor(rec)) cuenta.ajenas++;
  if (indice && rec.codigoGen) indice.set(rec.codigoGen, rec);
  return 'ok';
}

// What a read sale lacks to be one: its type, its date or its generation code; '' when
// nothing. A record without them would sit in no period, or merge with any other.
function _vFaltaIdentidad(obj, rec) {
  const raiz = _vRaizVenta(_vObj(obj) || {});
  const ident = _vObj(raiz.identificacion) || _vObj((_vObj(obj) || {}).identificacion) || {};
  const faltan = [];
  if (_vPrimero(ident, ['tipoDte', 'tipoDocumento']) === undefined) faltan.push('el tipo de documento');
  if (!_vTieneTexto(rec.fecha)) faltan.push('la fecha');
  if (!_vTieneTexto(rec.codigoGen)) faltan.push('el código de generación');
  if (!faltan.length) return '';
  const ultimo = faltan.pop();
  return 'sin ' + (faltan.length ? faltan.join(', ') + ' ni ' : '') + ultimo;
}

function _vIndiceCodigos() {
  const m = new Map();
  for (const v of ventasDocs) if (v && v.codigoGen && !m.has(v.codigoGen)) m.set(v.codigoGen, v);
  return m;
}

function _vMensajeCarga(caja, c) {
  _vaciar(caja);
  const declaradas = _eventosInval > 0 ? anulacionesDeclaradas({ delLote: true }) : [];
  const aviso = _nodo('div', { className: c.ajenas || declaradas.length ? 'alert alert-warning' : 'alert alert-success as' });
  // One span, so that a flex alert box does not space the bold parts apart.
  const texto = aviso.appendChild(_nodo('span'));
  let txt = _contar(c.ok, 'cargado', 'cargados');
  if (c.dup > 0) txt += ', ' + _contar(c.dup, 'duplicado', 'duplicados');
  if (c.err > 0) txt += ', ' + _contar(c.err, 'error', 'errores');
  if (c.noDTE.length > 0) txt += ', ' + _contar(c.noDTE.length, 'no reconocido como DTE', 'no reconocidos como DTE');
  if (c.incompletos.length > 0) txt += ', ' + _contar(c.incompletos.length, 'no cargado por datos faltantes', 'no cargados por datos faltantes');
  texto.appendChild(document.createTextNode(txt + '.'));
  if (c.ajenas > 0) {
    // Named at once: a purchase loaded here by mistake must not pass for a sale.
    texto.appendChild(_nodo('br'));
    texto.appendChild(_nodo('b', { text: _vrTextoAjenas(c.ajenas) }));
    texto.appendChild(document.createTextNode(': fuera de los libros de ventas y de la liquidación hasta que usted decida. '));
    texto.appendChild(_nodo('button', { className: 'btn btn-sm', id: 'btnRevisarVentasAjenas', text: 'Revisar', onclick: () => { revisarVentasAjenas(); } }));
  }
  if (_eventosInval > 0) {
    texto.appendChild(_nodo('br'));
    texto.appendChild(_nodo('b', { text: _contar(_eventosInval, 'evento de invalidación', 'eventos de invalidación') }));
    texto.appendChild(document.createTextNode(_eventosInval === 1 ? ' detectado (no es una venta): ' : ' detectados (no son ventas): '));
    if (_invalAplicados > 0) {
      texto.appendChild(document.createTextNode(_eventosInval === 1 ? 'marcó ' : 'marcaron '));
      texto.appendChild(_nodo('b', { text: _contar(_invalAplicados, 'documento', 'documentos') + ' como ANULADOS' }));
      texto.appendChild(document.createTextNode('.'));
    } else if (!declaradas.length) {
      texto.appendChild(document.createTextNode('sus documentos no están en esta lista.'));
    }
    // Each event whose document an archived month declared, by that document and month.
    for (const a of declaradas) {
      texto.appendChild(_nodo('br'));
      texto.appendChild(_nodo('b', { text: _textoAnulacionDeclarada(a) + '.' }));
    }
    // Each event that annulled nothing, by its file, with the reason.
    for (const s of _invalSinEfecto) {
      texto.appendChild(_nodo('br'));
      texto.appendChild(document.createTextNode('Sin efecto: ' + (s.nombre || 'evento sin nombre') + ' — ' + s.motivo + '.'));
    }
  }
  for (const [lista, uno, varios] of [[c.noDTE, 'No reconocido como DTE: ', 'No reconocidos como DTE: '],
    [c.incompletos, 'No cargado: ', 'No cargados: '], [c.fallidos, 'No se pudo leer: ', 'No se pudieron leer: ']]) {
    if (!lista.length) continue;
    texto.appendChild(_nodo('br'));
    const mas = lista.length > 20 ? ' y ' + (lista.length - 20) + ' más' : '';
    texto.appendChild(document.createTextNode((lista.length === 1 ? uno : varios) + lista.slice(0, 20).join(', ') + mas));
  }
  caja.appendChild(aviso);
}

// Files are read ahead a group at a time, each group as one blob: the browser ends a group's
// reading in one task of its own, so a group is kept small.
const _V_LECTURAS = 64;

// The code index of the list, rebuilt only when the list was replaced or changed length by
// something else during a turn of the browser.
function _vIndiceVigente(indice) {
  if (indice && indice.lista === ventasDocs && indice.largo === ventasDocs.length) return indice;
  return { lista: ventasDocs, largo: ventasDocs.length, m: _vIndiceCodigos() };
}

export async function cargarVentasJSON(input) {
  const lista = input && input.files ? Array.prototype.slice.call(input.files) : [];
  if (lista.length === 0) return;
  const caja = _porId('ventasUploadMsg');
  if (caja) {
    _vaciar(caja);
    caja.appendChild(_nodo('i', { className: 'ti ti-loader' }));
    caja.appendChild(document.createTextNode(' Procesando ' + lista.length + ' archivo(s)...'));
    caja.style.display = '';
  }
  const c = { ok: 0, dup: 0, err: 0, fallidos: [], noDTE: [], incompletos: [], ajenas: 0 };
  ponerInvalidaciones(0, 0, []);
  _anulacionesNuevoLote();
  try { input.value = ''; } catch (e) { console.error(e); /* some inputs refuse */ }
  // An event is told from what the archived months declared: that is known first.
  if (_declaradosPendiente()) await _declaradosPendiente();
  // Files are entered strictly in the order they were chosen; the next group is read while
  // this one is entered.
  const porcion = _nuevaPorcion();
  let indice = null;
  let lectura = _leerTextosJuntos(lista.slice(0, _V_LECTURAS));
  for (let i = 0; i < lista.length; i += _V_LECTURAS) {
    const grupo = lista.slice(i, i + _V_LECTURAS);
    const textos = await lectura;
    lectura = i + _V_LECTURAS < lista.length ? _leerTextosJuntos(lista.slice(i + _V_LECTURAS, i + 2 * _V_LECTURAS)) : null;
    for (let k = 0; k < grupo.length; k++) {
      // A turn for the browser now and then; the list may change during it.
      const turno = _cederSiToca(porcion);
      if (turno) await turno;
      indice = _vIndiceVigente(indice);
      const archivo = grupo[k];
      const nombre = archivo && archivo.name ? archivo.name : '';
      let r = 'err';
      let motivo = 'el navegador no pudo leer el archivo';
      try {
        const leido = textos[k];
        if (leido && leido.e === undefined) {
          motivo = 'no se pudo leer como documento de venta';
          r = _vIngresarTexto(leido.t, nombre, indice.m, c);
        }
      } catch (e) {
        r = 'err';
        motivo = _motivoIlegible(e);
      }
      indice.largo = ventasDocs.length;
      if (r === 'ok') c.ok++;
      else if (r === 'dup') c.dup++;
      else if (r === 'err') { c.err++; c.fallidos.push(nombre + ' (' + motivo + ')'); }
      else if (r === 'nodte') c.noDTE.push(nombre);
      else if (r && r.incompleto) c.incompletos.push(nombre + ' (' + r.incompleto + ')');
    }
  }
  if (caja) _vMensajeCarga(caja, c);
  actualizarSummVentas();
  // Moving the period selectors fires their change handlers, each of which would repaint the
  // register; it is painted once, for the period they end on.
  ponerVRenderSuspendido(true);
  try { _autoSetPeriodo(); } finally { ponerVRenderSuspendido(false); }
  // The repaint is a task of its own: each of these steps goes over the whole list.
  await _ceder();
  renderVentas();
  const huboEventos = _eventosInval > 0;
  // A message that names sales set apart stays until the user looks at them.
  if (caja && !c.ajenas) setTimeout(() => { caja.style.display = 'none'; }, huboEventos ? 9000 : 4000);
  return c;
}
