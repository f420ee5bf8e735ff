// The PDF and image intake of the purchases register, after the JSON of a file load: keys read
// by the engine (and improved with QR codes where the browser reads them), documents already
// loaded left out, the rest completed at the tax authority, cleaned and reported.

import { _esVentaParaCompras, _kk, _postJson } from '../shell/helpers.js';
import { _insignia, _vaciar } from '../shell/nodos.js';
import { _contar, _docsCompras, _redibujarAreas } from '../shell/servicios.js';
import { _autoSetPeriodo } from '../shell/periodo_auto.js';
import { actualizarMetricasLocal } from '../documents/bandeja.js';
import { _qrDisponibleNavegador } from '../pdfread/qr_imagen.js';
import { _leerQRPagina } from '../pdfread/qr_pagina.js';
import { _llaveDeQR } from '../pdfread/llave_qr.js';
import { _compraAjenaPendiente, _esPosibleVenta } from './titular_documento.js';
import { marcarVentasPropias } from './apartados_compras.js';
import { _mhBarra, _mhBarraCerrar, _mhInforme, _mhLimpiarTrasCompletar, _mhLote } from './consulta_lote.js';
import { agregarCompra } from '../shell/estado.js';
import { _mesesQueDeclararon } from '../shell/archivo_declarados.js';
import { _qrLeidos, ponerDiagnosticoIngreso, ponerQrLeidos, ponerSinLectorQR } from './diagnostico_ingreso.js';

function _mensajeIngreso(msg, hijos, ms) {
  if (!msg) return;
  _vaciar(msg);
  msg.style.display = '';
  (hijos || []).forEach((h) => { msg.appendChild(typeof h === 'object' ? h : document.createTextNode(String(h))); });
  clearTimeout(msg._temporizador);
  if (ms) msg._temporizador = setTimeout(() => { msg.style.display = 'none'; }, ms);
}

export async function _qrDeLasPaginas(llaves, msg) {
  const lista = Array.isArray(llaves) ? llaves : [];
  try {
    const conPagina = lista.filter((it) => it && it.pngPagina);
    // The engine reads QR codes itself: a key it found there counts as read from the QR, and
    // comes without the page's image.
    const delMotor = lista.filter((it) => it && it.via === 'QR' && it.codigoGen && !it.pngPagina).length;
    if (!conPagina.length) {
      ponerQrLeidos(delMotor);
      return lista;
    }
    if (!_qrDisponibleNavegador()) {
      ponerSinLectorQR(delMotor === 0);
      ponerQrLeidos(delMotor);
      conPagina.forEach((it) => { delete it.pngPagina; });
      return lista;
    }
    ponerSinLectorQR(false);
    ponerQrLeidos(delMotor);
    _mensajeIngreso(msg, ['Leyendo el código QR de ' + conPagina.length + ' documento(s)...']);
    for (let i = 0; i < conPagina.length; i++) {
      const it = conPagina[i];
      try {
        const texto = await _leerQRPagina(it.pngPagina);
        const k = texto ? _llaveDeQR(texto) : null;
        if (k && k.codigoGen) {
          ponerQrLeidos(_qrLeidos + 1);
          it.codigoGen = k.codigoGen;
          it.via = 'QR';
          const otras = (it.fechas || []).filter((f) => f !== k.fecha);
          it.fechas = k.fecha ? [k.fecha].concat(otras) : otras;
          it.ambiente = k.ambiente;
        }
      } catch (e) { console.error(e); /* this page keeps the key read from its text */ }
      delete it.pngPagina;
      _mhBarra(i + 1, conPagina.length, 'Leyendo códigos QR...');
    }
    _mhBarraCerrar();
  } catch (e) {
    // The keys read from the text stand; the pages' pictures are not kept.
    console.error(e);
    lista.forEach((it) => { if (it) delete it.pngPagina; });
  }
  return lista;
}

function _clavesConocidas(carga) {
  const conocidas = new Set(carga && carga.llaves ? Array.from(carga.llaves) : []);
  _docsCompras().forEach((d) => {
    [d && d.codigoGen, d && d.numControl].forEach((v) => { const k = _kk(v); if (k) conocidas.add(k); });
  });
  return conocidas;
}

export async function _continuarIngresoPDF(carga, msg) {
  const cola = carga.cola || [];
  ponerDiagnosticoIngreso(null);
  ponerSinLectorQR(undefined);
  ponerQrLeidos(0);
  _mensajeIngreso(msg, ['Revisando ' + cola.length + ' archivo(s)...']);
  _mhBarra(0, cola.length, 'Revisando los archivos...');
  let llaves;
  try {
    const r = await _postJson('/api/completar-mh',
      { soloLlave: true, archivos: cola.map((it) => ({ nombre: it.nombre, datos: it.llave ? '' : (it.datos || '') })) });
    const j = await r.json();
    if (!j || !Array.isArray(j.llaves)) throw new Error('respuesta sin llaves');
    llaves = j.llaves;
  } catch (e) {
    // Without the engine's keys every file is asked at the authority as it is.
    _mhBarraCerrar();
    await _continuarConMH(cola, msg, carga.agregados, carga.pdfOmitidos, carga);
    return;
  }
  llaves = await _qrDeLasPaginas(llaves, msg);
  const conocidas = _clavesConocidas(carga);
  const pend = [];
  const detalle = [];
  let duplicados = 0;
  cola.forEach((it, i) => {
    const item = llaves[i] || {};
    if (!it.llave && item.codigoGen && (item.fechas || []).length) {
      it.llave = {
        codigoGen: item.codigoGen, fecha: item.fechas[0], ambiente: item.ambiente || '01',
        via: item.via || 'texto', fechasAlt: item.fechas.slice(1, 4),
      };
    }
    const codigo = (it.llave && it.llave.codigoGen) || item.codigoGen || '';
    const control = item.numControl || '';
    const kc = _kk(codigo);
    const kn = _kk(control);
    let estado;
    if ((kc && conocidas.has(kc)) || (kn && conocidas.has(kn))) {
      estado = 'omitido: ya cargado';
      duplicados++;
    } else if (_yaDeclarado(carga, { codigoGen: codigo, numControl: control })) {
      estado = 'omitido: ya declarado en un mes archivado';
    } else {
      if (kc) conocidas.add(kc);
      if (kn) conocidas.add(kn);
      estado = kc || kn ? 'se consulta' : 'sin código legible';
      pend.push(it);
    }
    detalle.push({ archivo: it.nombre, codigo: codigo || control || '(no se pudo leer)', numControl: control, estado: estado });
  });
  ponerDiagnosticoIngreso({
    pdfs: cola.length, jsonEnCompras: conocidas.size,
    codigosJSON: _docsCompras().map((d) => d && d.codigoGen).filter(Boolean), detalle: detalle,
  });
  _mhBarraCerrar();
  const omitidos = carga.pdfOmitidos + duplicados;
  if (!pend.length) {
    _mensajeIngreso(msg, ['✓ ' + _contar(carga.agregados, 'doc cargado', 'docs cargados') + ' desde JSON ',
      _insignia(omitidos + ' PDF omitidos: son los mismos documentos', 'b-info')], 9000);
    _redibujarAreas('carga-informada', _cargaSinPdfContados(carga), msg);
    _autoSetPeriodo();
    _redibujarAreas('compras-cambiadas');
    actualizarMetricasLocal();
    _redibujarAreas('ventas-cambiadas');
    return;
  }
  await _continuarConMH(pend, msg, carga.agregados, omitidos, carga);
}

// The load's own badges after this message, which already counts the PDFs the load paired with
// their JSON: each file is counted once.
function _cargaSinPdfContados(carga) {
  return Object.assign({}, carga, { pdfOmitidos: 0 });
}

// A document an archived month declared is not taken again: the load counts it by that month
// and names it in its message.
function _yaDeclarado(carga, d) {
  const mes = _mesesQueDeclararon(d)[0];
  if (mes && carga && Array.isArray(carga.declarados)) carga.declarados.push(mes);
  return !!mes;
}

export async function _continuarConMH(pend, msg, docsCargados, omitidosDup, carga) {
  _mensajeIngreso(msg, ['Consultando ' + pend.length + ' documento(s) al Ministerio de Hacienda...']);
  _mhBarra(0, pend.length, 'Obteniendo documentos oficiales...');
  const resultados = await _mhLote(pend);
  _mhBarraCerrar();
  const nuevos = [];
  const fallos = [];
  let dup = 0;
  let ventas = 0;
  resultados.forEach((res) => {
    if (!(res && res.ok && res.doc)) { fallos.push(res); return; }
    const doc = res.doc;
    const kc = _kk(doc.codigoGen);
    const kn = _kk(doc.numControl);
    if (_docsCompras().some((d) => d && ((kc && _kk(d.codigoGen) === kc) || (kn && _kk(d.numControl) === kn)))) { dup++; return; }
    if (_esVentaParaCompras(doc)) { ventas++; return; }
    if (_yaDeclarado(carga, doc)) return;
    agregarCompra(doc);
    nuevos.push(doc);
  });
  let limpios = 0;
  // The documents are loaded whatever the cleaning of their names does.
  try { limpios = _mhLimpiarTrasCompletar(nuevos); } catch (e) { console.error(e); limpios = 0; }
  // The taxpayer's own documents among them are set aside as possible sales, as every intake does.
  // So are those whose supplier the cleaning found to be the receiver: every document set apart
  // is named once in the load's message, never counted as loaded alone.
  const propios = marcarVentasPropias(nuevos) || 0;
  if (carga && carga.propiosDocs) {
    nuevos.forEach((d) => {
      if (!_esPosibleVenta(d) || carga.propiosDocs.has(d)) return;
      carga.propiosDocs.add(d);
      carga.propios = (carga.propios || 0) + 1;
    });
  } else if (carga) carga.propios = (carga.propios || 0) + propios;
  // Those addressed to another taxpayer are named in the load's message, as its JSON files are.
  if (carga && carga.ajenos) nuevos.forEach((d) => { if (_compraAjenaPendiente(d)) carga.ajenos.add(d); });
  _autoSetPeriodo();
  _redibujarAreas('compras-cambiadas');
  actualizarMetricasLocal();
  _redibujarAreas('ventas-cambiadas');
  const insignias = ['✓ ' + _contar((docsCargados || 0) + nuevos.length, 'doc cargado', 'docs cargados')];
  function poner(n, uno, varios, clase, titulo) { if (n > 0) insignias.push(' ', _insignia(_contar(n, uno, varios), clase, titulo)); }
  poner(nuevos.length, 'obtenido de Hacienda', 'obtenidos de Hacienda', 'b-ok');
  poner(omitidosDup, 'PDF omitido: ya venía en su JSON', 'PDF omitidos: ya venían en su JSON', 'b-info');
  poner(ventas, 'era venta (no va a Compras)', 'eran ventas (no van a Compras)', 'b-info', 'Los documentos tipo 01 y 11 son ventas: no pertenecen al libro de compras');
  poner(dup, 'ya estaba cargado', 'ya estaban cargados', 'b-info');
  poner(fallos.length, 'no se pudo', 'no se pudieron', 'b-err');
  _mensajeIngreso(msg, insignias, 9000);
  if (carga) _redibujarAreas('carga-informada', _cargaSinPdfContados(carga), msg);
  _mhInforme(pend.length, nuevos.length, dup, fallos, limpios, ventas);
}
