// Purchases entering `docs` from the inbox, with the choice of the receivers whose documents
// are taken.

import { esParaCompras, estaAnulado } from '../shell/helpers.js';
import { _insignia, _nodo, _porId, _vaciar } from '../shell/nodos.js';
import { agregarCompra, bandejaCorreo, cuentasGuardadas } from '../shell/estado.js';
import { _contar, _docsCompras } from '../shell/servicios.js';
import { cerrarVal, sp } from '../shell/navegacion.js';
import { renderDocs } from '../documents/bandeja.js';
import { _recNormCompras } from './compras_servicios.js';
import { _sellado } from './compras_registro.js';
import { _compraAjenaPendiente, esDeOtroContribuyente, esEmitidoPorContribuyente } from '../authority/titular_documento.js';
import { aprenderReceptorDeDocs, dirProvAprender } from '../authority/directorio.js';
import { marcarVentasPropias } from '../authority/apartados_compras.js';
import {
  _clavesIdentidad, _contarPorMes, _declaradosPendiente, _mesesQueDeclararon, _textosYaDeclarados,
} from '../shell/archivo_declarados.js';
import { _msgCompras, _refrescarTrasCarga } from './compras_vistas.js';
import { _clavesCargadas } from './compras_carga.js';

// Receiver-choice dialog state, from its opening until it is confirmed: the groups in display
// order (those addressed to another taxpayer last, offered unticked); the documents the
// taxpayer itself issued go along with any choice, marked as possible own sales.
let _impGrupos = null, _impSinJSON = 0, _impPropios = [];

function _bandeja() {
  return Array.isArray(bandejaCorreo) ? bandejaCorreo : [];
}

// The question of an empty inbox names the mail accounts the download would read: the ticked
// ones, or every saved one when none is ticked.
function _preguntaBandejaVacia() {
  const lista = Array.isArray(cuentasGuardadas) ? cuentasGuardadas : [];
  const marcadas = lista.filter((c) => c && c.activa !== false && c.email);
  const nombres = (marcadas.length ? marcadas : lista.filter((c) => c && c.email)).map((c) => String(c.email));
  let pregunta = '¿Ir al panel Correo para agregar una cuenta y descargar?';
  if (nombres.length === 1) pregunta = '¿Ir al correo ' + nombres[0] + ' para descargar?';
  else if (nombres.length > 1) pregunta = '¿Ir al panel Correo para descargar de ' + nombres.join(', ') + '?';
  return 'La Bandeja de Entrada está vacía.\n\n' + pregunta;
}

// The archived month that declared a record the register does not hold; '' otherwise.
function _declaradoSinCargar(d, cargadas) {
  const meses = _mesesQueDeclararon(d);
  return meses.length && !_clavesIdentidad(d).some((k) => cargadas.has(k)) ? meses[0] : '';
}

// What the archived months declared is known before the inbox is imported.
export function importarDesdeCorreo() {
  const pendiente = _declaradosPendiente();
  if (pendiente) return pendiente.then(_importarDesdeCorreo);
  return _importarDesdeCorreo();
}

function _importarDesdeCorreo() {
  const bandeja = _bandeja();
  if (!bandeja.length) {
    if (confirm(_preguntaBandejaVacia())) {
      sp('correo', document.querySelector('.nb'));
    }
    return;
  }
  const cuenta = { sinJSON: 0, anulados: 0, noLibro: 0, duplicados: 0, sinSelloImp: 0, sinSelloBandeja: 0, declarados: [] };
  const cargadas = _clavesCargadas();
  const declarados = [];
  const usables = bandeja.filter((d) => {
    const ok = d && (d.tieneJSON || (d.origenMH && d.fecha));
    if (!ok) cuenta.sinJSON++;
    return ok;
  });
  cuenta.anulados = bandeja.filter((d) => estaAnulado(d)).length;
  const vistos = new Set();
  let aptos = usables.filter((d) => {
    if (estaAnulado(d)) return false;
    if (!esParaCompras(String(d.tipoDte || '')) || !d.fecha) { cuenta.noLibro++; return false; }
    const cg = String(d.codigoGen || '').toUpperCase();
    if (cg.length > 5) {
      if (vistos.has(cg)) { cuenta.duplicados++; return false; }
      vistos.add(cg);
    }
    // A record an archived month declared is that month's: it is not taken again.
    const declarado = _declaradoSinCargar(d, cargadas);
    if (declarado) { declarados.push(declarado); return false; }
    return true;
  });
  cuenta.declarados = _contarPorMes(declarados);
  const sinSello = aptos.filter((d) => !_sellado(d));
  if (sinSello.length) {
    const si = confirm('ATENCIÓN: ' + sinSello.length + ' documento(s) están SIN SELLO DE RECEPCIÓN de Hacienda.\n\n' +
      'Un DTE sin sello NO tiene validez fiscal (no respalda crédito). Sin embargo, a veces la copia que envía el emisor viene sin el sello aunque el documento SÍ esté sellado en Hacienda.\n\n' +
      'RECOMENDACIÓN: déjelos en la bandeja (Cancelar). Para UBICARLOS: en la Bandeja de Entrada aparecen con la etiqueta amarilla "SIN SELLO", o use el filtro de la columna Archivos → "Sin sello". Compruebe su estado real con el botón "Validar MH" de cada fila.\n\n' +
      '• Aceptar = importarlos de todas formas\n' +
      '• Cancelar = dejarlos en la bandeja (recomendado)');
    if (si) cuenta.sinSelloImp = sinSello.length;
    else { cuenta.sinSelloBandeja = sinSello.length; aptos = aptos.filter(_sellado); }
  }
  if (!aptos.length) {
    const lineas = ['No hay documentos aptos para el Libro de Compras en la bandeja.'];
    if (cuenta.sinJSON) lineas.push('• ' + cuenta.sinJSON + ' solo tienen PDF y todavía no se han validado.', '   Use el botón "Completar desde Hacienda" y vuelva a importar.');
    if (cuenta.sinSelloBandeja) lineas.push('• ' + cuenta.sinSelloBandeja + ' sin sello de recepción (quedaron en bandeja — use "Validar MH")');
    if (cuenta.noLibro) lineas.push('• ' + cuenta.noLibro + (cuenta.noLibro === 1 ? ' es de un tipo que no va al Libro o no tiene fecha' : ' son de tipos que no van al Libro o no tienen fecha'));
    if (cuenta.duplicados) lineas.push('• ' + cuenta.duplicados + (cuenta.duplicados === 1 ? ' es duplicado' : ' son duplicados'));
    if (cuenta.declarados.length) lineas.push('• ' + _textosYaDeclarados(cuenta.declarados) + ': un crédito se toma una sola vez.');
    alert(lineas.join('\n'));
    return;
  }
  const propios = aptos.filter(_emitidoPorContribuyente);
  const resto = aptos.filter((d) => propios.indexOf(d) < 0);
  const ajenos = resto.filter((d) => esDeOtroContribuyente(d));
  const grupos = _impAgruparPorReceptor(resto.filter((d) => ajenos.indexOf(d) < 0), false)
    .concat(_impAgruparPorReceptor(ajenos, true));
  const modal = _porId('valModal');
  if (!ajenos.length && (grupos.length <= 1 || !modal)) { _importarDocsACompras(aptos, cuenta); return; }
  if (!modal) { _importarDocsACompras(aptos.filter((d) => ajenos.indexOf(d) < 0), cuenta); return; }
  _impGrupos = grupos;
  _impSinJSON = cuenta;
  _impPropios = propios;
  _dialogoReceptores(grupos, propios.length, ajenos.length, cuenta.declarados);
}

// Groups by receiver name, largest first (ties in order of first appearance); `ajeno` marks
// the groups addressed to another taxpayer.
function _impAgruparPorReceptor(lista, ajeno) {
  const grupos = new Map();
  lista.forEach((d) => {
    const r = _recNormCompras(d) || '(SIN NOMBRE DE RECEPTOR)';
    if (!grupos.has(r)) grupos.set(r, []);
    grupos.get(r).push(d);
  });
  return Array.from(grupos.keys()).map((r, i) => ({ r: r, i: i, docs: grupos.get(r), ajeno: ajeno }))
    .sort((a, b) => b.docs.length - a.docs.length || a.i - b.i);
}

function _emitidoPorContribuyente(d) {
  return !!esEmitidoPorContribuyente(d);
}

function _avisoPropios(n) {
  return _nodo('div', { className: 'alert aw', style: 'margin:6px 0' }, [
    _nodo('b', { text: _contar(n, 'documento lo emitió', 'documentos los emitió') + ' usted mismo: son ventas suyas, no compras.' }),
    ' Entran a Compras marcados «¿venta?», fuera del libro, del Anexo 3 y de la liquidación, hasta que usted decida con el botón «¿Son ventas?».']);
}

function _avisoAjenos(n) {
  return _nodo('div', { className: 'alert aw', id: 'impAvisoAjenos', style: 'margin:6px 0' }, [
    _nodo('b', { text: _contar(n, 'documento está dirigido', 'documentos están dirigidos') + ' a otro contribuyente' }),
    ': el NIT, DUI o NRC de su receptor no es el del contribuyente activo. Van aparte y sin marcar; si los marca, entran a Compras fuera del libro, de los anexos y de la liquidación hasta que usted elija «Dejarlos en Compras» en el botón «Otro contribuyente».']);
}

function _filaReceptor(g, i) {
  return _nodo('label', { style: 'display:flex;gap:6px;align-items:center;padding:3px 0' }, [
    _nodo('input', { type: 'checkbox', className: 'impRec', checked: !g.ajeno, 'data-i': String(i) }),
    _nodo('span', { text: g.r }),
    _nodo('span', { className: 'pill', style: 'background:#e8eef7;border-radius:9px;padding:0 6px', text: _contar(g.docs.length, 'doc', 'docs') }),
  ]);
}

function _avisoDeclarados(declarados) {
  return _nodo('div', { className: 'alert aw', id: 'impAvisoDeclarados', style: 'margin:6px 0' }, [
    _nodo('b', { text: _textosYaDeclarados(declarados) }),
    ': se quedan en la bandeja y no se importan, porque un crédito se toma una sola vez. Para revisarlos, reabra ese mes en Archivos.']);
}

function _dialogoReceptores(grupos, nPropios, nAjenos, declarados) {
  const cont = _vaciar(_porId('valContent'));
  if (!cont) return;
  const estilo = 'max-height:260px;overflow:auto;border:1px solid #ddd;border-radius:6px;padding:6px;margin:8px 0';
  const lista = _nodo('div', { id: 'impLista', style: estilo });
  const aparte = _nodo('div', { id: 'impListaAjenos', style: estilo + ';background:#fff8e1' });
  grupos.forEach((g, i) => { (g.ajeno ? aparte : lista).appendChild(_filaReceptor(g, i)); });
  [
    _nodo('b', { text: (grupos.length === 1 ? 'Se encontró ' : 'Se encontraron ') + _contar(grupos.length, 'receptor', 'receptores') + ' en la Bandeja de Entrada.' }),
    _nodo('p', null, ['Marque los receptores cuyos documentos desea importar a Compras. Los demás se quedan en la bandeja (no se borran) para importarlos después. ',
      _nodo('b', { text: 'Solo se muestran documentos de compra.' }),
      ' Las retenciones (07), el anticipo 2% (09) y los sujetos excluidos (14) se importan desde su propia pestaña.']),
    nPropios ? _avisoPropios(nPropios) : null,
    declarados && declarados.length ? _avisoDeclarados(declarados) : null,
    _nodo('div', null, [
      _nodo('button', { className: 'btn btn-sm', text: 'Marcar todos', onclick: () => { _impToggleTodos(true); } }),
      ' ',
      _nodo('button', { className: 'btn btn-sm', text: 'Desmarcar todos', onclick: () => { _impToggleTodos(false); } }),
    ]),
    lista,
    nAjenos ? _avisoAjenos(nAjenos) : null,
    nAjenos ? aparte : null,
    _nodo('div', { style: 'text-align:right' }, [
      _nodo('button', { className: 'btn', text: 'Cancelar', onclick: () => { cerrarVal(); } }),
      ' ',
      _nodo('button', { className: 'btn btn-primary', id: 'impConfirmar', text: 'Importar seleccionados', onclick: () => { _impConfirmar(); } }),
    ]),
  ].forEach((n) => { if (n) cont.appendChild(n); });
  _porId('valModal').style.display = 'flex';
}

// "Marcar todos" leaves the documents addressed to another taxpayer as they are: those are
// ticked one by one.
export function _impToggleTodos(v) {
  document.querySelectorAll(v ? '#impLista .impRec' : '#valContent .impRec').forEach((c) => { c.checked = !!v; });
}

export function _impConfirmar() {
  if (!_impGrupos) return;
  let elegidos = [];
  document.querySelectorAll('#valContent .impRec').forEach((c) => {
    const g = c.checked ? _impGrupos[parseInt(c.getAttribute('data-i'), 10)] : null;
    if (g) elegidos = elegidos.concat(g.docs);
  });
  if (!elegidos.length) { alert('Marque al menos un receptor para importar.'); return; }
  const cuenta = _impSinJSON;
  elegidos = elegidos.concat(_impPropios);
  cerrarVal();
  _vaciar(_porId('valContent'));
  _impGrupos = null;
  _impPropios = [];
  _importarDocsACompras(elegidos, cuenta);
}

// sinJSON: the counts of the import (records without JSON and the other omissions).
export function _importarDocsACompras(aptos, sinJSON) {
  const cuenta = typeof sinJSON === 'object' && sinJSON ? sinJSON : { sinJSON: sinJSON || 0 };
  aprenderReceptorDeDocs(aptos);
  dirProvAprender(aptos);
  const lista = _docsCompras();
  const ya = new Set(lista.map((d) => String(d.numDTE || '')).filter(Boolean));
  let importados = 0, yaEstaban = 0, propios = 0, ajenas = 0;
  aptos.forEach((d) => {
    const n = String(d.numDTE || '');
    if (n && ya.has(n)) { yaEstaban++; return; }
    const copia = Object.assign({}, d, { fromCorreo: true });
    propios += marcarVentasPropias([copia]) || 0;
    if (_compraAjenaPendiente(copia)) ajenas++;
    agregarCompra(copia);
    if (n) ya.add(n);
    importados++;
  });
  _refrescarTrasCarga();
  renderDocs(_bandeja());
  const badges = [_insignia('✓ ' + _contar(importados, 'importado', 'importados'), 'b-ok')];
  // Each badge's words agree with its count: [singular, plural].
  function mas(n, texto, titulo, clase) {
    if (n > 0) badges.push(' ', _insignia(n + ' ' + (n === 1 ? texto[0] : texto[1]), clase || 'b-info', titulo));
  }
  mas(yaEstaban, ['ya estaba en Compras', 'ya estaban en Compras']);
  mas(propios, ['emitido por usted (posible venta, fuera del libro — revise «¿Son ventas?»)', 'emitidos por usted (posibles ventas, fuera del libro — revise «¿Son ventas?»)'],
    'Usted es el emisor de estos documentos: son ventas suyas. No cuentan en el Libro de Compras ni en el Anexo 3 hasta que usted decida.', 'b-err');
  mas(ajenas, ['dirigido a otro contribuyente (fuera del libro — revise «Otro contribuyente»)', 'dirigidos a otro contribuyente (fuera del libro — revise «Otro contribuyente»)'],
    'El NIT, DUI o NRC del receptor no es el del contribuyente activo: no cuentan en el libro, los anexos ni la liquidación hasta que usted elija «Dejarlos en Compras».', 'b-err');
  mas(cuenta.noLibro, ['no-Libro (queda en bandeja)', 'no-Libro (quedan en bandeja)'], 'Tipos que no van al Libro de Compras o sin fecha — se quedan en la bandeja');
  mas(cuenta.duplicados, ['duplicado omitido', 'duplicados omitidos']);
  mas(cuenta.sinSelloImp, ['sin sello (importado — verifíquelo con Validar MH)', 'sin sello (importados — verifíquelos con Validar MH)'],
    'Se importaron con su autorización. Verifique su estado real con el botón Validar MH.', 'b-warn');
  mas(cuenta.sinSelloBandeja, ['sin sello (quedó en bandeja)', 'sin sello (quedaron en bandeja)'],
    'Sin sello de recepción: quedaron en la bandeja. Use Validar MH para comprobar su estado real.', 'b-warn');
  mas(cuenta.anulados, ['anulado en Hacienda (no se importó)', 'anulados en Hacienda (no se importaron)'],
    'Hacienda los reporta como ANULADOS: no respaldan crédito fiscal y no deben declararse.', 'b-err');
  mas(cuenta.sinJSON, ['sin JSON (omitido)', 'sin JSON (omitidos)']);
  (cuenta.declarados || []).forEach((x) => {
    badges.push(' ', _insignia(_textosYaDeclarados([x]), 'b-warn', 'Se quedan en la bandeja: un crédito se toma una sola vez. Reabra ese mes en Archivos para revisarlos.'));
  });
  _msgCompras(badges, 8000);
  return { importados: importados, yaEstaban: yaEstaban, propios: propios, ajenas: ajenas };
}
