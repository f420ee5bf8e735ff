import { _valorPuesto } from '../shell/helpers.js';
import { _dinIva, _dinPor, _dinSuma, _montoDe } from '../shell/dinero.js';

/* DTE JSON files loaded from disk: the tolerant text reader and the record builder. What is
   set and what an amount reads as come from the shell's helpers, as for every panel. */

// The first set value of the list, else undefined.
export function _dteElse() {
  for (let i = 0; i < arguments.length; i++) if (_valorPuesto(arguments[i])) return arguments[i];
  return undefined;
}

// The first set value, else the empty text.
function _dteTxt() {
  const v = _dteElse.apply(null, arguments);
  return v === undefined ? '' : v;
}

function _dteObj(v) { return typeof v === 'object' && v !== null; }

function _dteDe(o, k) { return _dteObj(o) ? o[k] : undefined; }

function _dteTiene(o, k) { return _dteObj(o) && Object.prototype.hasOwnProperty.call(o, k); }

// The text with two slips of issuing systems mended, outside strings: a member whose value is
// missing ("clave": , or "clave": }) gets null, and a comma just before a closing brace or
// bracket goes. Null when the text has neither.
export function _jsonReparado(t) {
  let out = '';
  let cambio = false, enTexto = false, escape = false, desde = 0;
  for (let i = 0; i < t.length; i++) {
    const c = t[i];
    if (enTexto) {
      if (escape) escape = false;
      else if (c === '\\') escape = true;
      else if (c === '"') enTexto = false;
      continue;
    }
    if (c === '"') { enTexto = true; continue; }
    if (c !== ':' && c !== ',') continue;
    let j = i + 1;
    while (j < t.length && /[ \t\n\r]/.test(t[j])) j++;
    const sig = t[j];
    const faltaValor = c === ':' && (sig === ',' || sig === '}');
    const comaFinal = c === ',' && (sig === '}' || sig === ']');
    if (!faltaValor && !comaFinal) continue;
    out += t.slice(desde, i) + (faltaValor ? ': null' : '');
    desde = i + 1;
    cambio = true;
  }
  return cambio ? out + t.slice(desde) : null;
}

export function _jsonDTETolerante(txt) {
  const t = (_valorPuesto(txt) ? String(txt) : '').replace(/^[\s\uFEFF]+|[\s\uFEFF]+$/g, '');
  if (!t) throw new Error('El archivo esta vacio');
  try {
    return _jsonDTETexto(t);
  } catch (e) {
    // Real files end a member with no value ("observaciones": ,) or leave a comma before a
    // closing brace, with every amount in place.
    const mendado = _jsonReparado(t);
    if (mendado === null) throw e;
    return _jsonDTETexto(mendado);
  }
}

// Why a file's text could not be read, for the message that names the file.
export function _motivoIlegible(e) {
  const m = e && e.message ? String(e.message) : '';
  if (m === 'El archivo esta vacio') return 'el archivo está vacío';
  return 'no es JSON válido';
}

function _jsonDTETexto(t) {
  try { return JSON.parse(t); } catch (e) { /* damaged text: read it piece by piece */ }

  // Several objects glued with commas: the DTE, the authority's answer, the seal.
  let lista = null;
  try { lista = JSON.parse('[' + t + ']'); } catch (e) { lista = null; /* not glued objects either: the readings below try the rest */ }
  if (Array.isArray(lista)) {
    let dte = null, sello = null;
    for (let i = 0; i < lista.length; i++) {
      const it = lista[i];
      if (!_valorPuesto(it) || !_dteObj(it)) continue;
      if (!dte && (_valorPuesto(it.identificacion) || _valorPuesto(it.dteJson) || _valorPuesto(it.documento))) dte = it;
      const s = _dteElse(it.selloRecibido, it.sello, it.selloRecepcion);
      if (typeof s === 'string' && s.length > 5) sello = s;
    }
    if (dte) {
      if (sello && !_valorPuesto(dte.selloRecibido)) dte.selloRecibido = sello;
      return dte;
    }
  }

  // The first balanced object, and a seal among the loose pairs after it.
  const ini = t.indexOf('{');
  if (ini >= 0) {
    let prof = 0, enTexto = false, escape = false;
    for (let j = ini; j < t.length; j++) {
      const c = t[j];
      if (enTexto) {
        if (escape) escape = false;
        else if (c === '\\') escape = true;
        else if (c === '"') enTexto = false;
        continue;
      }
      if (c === '"') enTexto = true;
      else if (c === '{') prof++;
      else if (c === '}' && --prof === 0) {
        const obj = JSON.parse(t.slice(ini, j + 1));
        const m = /"sello(?:Recibido|Recepcion)?"\s*:\s*"([^"]{6,})"/.exec(t.slice(j + 1));
        if (m && _valorPuesto(obj) && !_valorPuesto(obj.selloRecibido)) obj.selloRecibido = m[1];
        return obj;
      }
    }
  }
  throw new Error('El archivo no tiene un JSON valido');
}

// The DTE inside the value: envelopes, lists and wrappers of issuing systems.
export function _dteSobre(obj) {
  let w;
  if (_valorPuesto(_dteDe(obj, 'dteJson')) && _dteObj(obj.dteJson)) w = obj.dteJson;
  else if (_valorPuesto(_dteDe(obj, 'dte')) && _dteObj(obj.dte)) w = obj.dte;
  else if (_valorPuesto(_dteDe(obj, 'documento')) && _dteObj(obj.documento)) w = obj.documento;
  else if (_valorPuesto(_dteDe(obj, 'data')) && _dteObj(obj.data)) w = _valorPuesto(obj.data.dteJson) ? obj.data.dteJson : obj.data;
  else if (Array.isArray(obj) && obj.length >= 1) w = obj[0];
  else if (_valorPuesto(_dteDe(obj, 'identificacion'))) w = obj;
  else if (_dteObj(obj)) {
    const ks = Object.keys(obj);
    for (let i = 0; i < ks.length; i++) {
      const v = obj[ks[i]];
      if (_valorPuesto(v) && _dteObj(v) && _valorPuesto(v.identificacion)) { w = v; break; }
    }
  }
  return _valorPuesto(w) ? w : obj;
}

function _dteIdentificacion(w) {
  let id = _valorPuesto(_dteDe(w, 'identificacion')) ? w.identificacion : {};
  if (_dteObj(id) && Object.keys(id).length === 0) {
    id = {};
    if (_dteObj(w)) {
      const ks = Object.keys(w);
      for (let i = 0; i < ks.length; i++) {
        const v = w[ks[i]];
        if (_valorPuesto(v) && _dteObj(v) && (_valorPuesto(v.tipoDte) || _valorPuesto(v.codigoGeneracion))) { id = v; break; }
      }
    }
  }
  return id;
}

// The IVA of the tributes coded "20", else totalIva / ivaCobrado.
function _dteIvaDoc(tot) {
  let suma = 0;
  const tr = _dteDe(tot, 'tributos');
  if (Array.isArray(tr)) {
    tr.forEach((x) => {
      if (_valorPuesto(x) && String(_dteDe(x, 'codigo')) === '20') suma = _dinSuma(suma, _montoDe(_dteElse(_dteDe(x, 'valor'), _dteDe(x, 'monto'))));
    });
  }
  if (suma === 0) suma = _montoDe(_dteElse(_dteDe(tot, 'totalIva'), _dteDe(tot, 'ivaCobrado')));
  return suma;
}

// The retained VAT of a summary: totalIVAretenido, or totalIvaRetenido as retention receipts of
// the current version write it.
export function _dteIvaRetenido(tot) {
  return _dteElse(_dteDe(tot, 'totalIVAretenido'), _dteDe(tot, 'totalIvaRetenido'));
}

// A member of an object whose name is written in any case; the exact name wins.
function _dteDeSinCaso(o, k) {
  if (!_dteObj(o) || Array.isArray(o)) return undefined;
  if (_dteTiene(o, k)) return o[k];
  const kl = k.toLowerCase();
  const ks = Object.keys(o);
  for (let i = 0; i < ks.length; i++) if (ks[i].toLowerCase() === kl) return o[ks[i]];
  return undefined;
}

// The authority's reply beside the document, under the names issuing systems give it, in any
// case (a bank's acknowledgement among them).
const _DTE_RESPUESTAS = ['respuestaHacienda', 'responseMH', 'responseHacienda', 'acuseMH'];
export function _dteRespuesta(o) {
  for (let i = 0; i < _DTE_RESPUESTAS.length; i++) {
    const v = _dteDeSinCaso(o, _DTE_RESPUESTAS[i]);
    if (_valorPuesto(v) && _dteObj(v)) return v;
  }
  return undefined;
}

// The seal an authority's reply holds, its member names in any case.
export function _dteSelloDeRespuesta(rh) {
  return _dteElse(_dteDeSinCaso(rh, 'selloRecibido'), _dteDeSinCaso(rh, 'selloCertificacion'), _dteDeSinCaso(rh, 'numValidacion'));
}

// The fuel contributions (FOVIAL, COTRANS) among the summary's tributes: non-subject amounts
// of the document, on the purchases side and on the sales side alike.
export function _dteFovialCotrans(tot) {
  let suma = 0;
  const tr = _dteDe(tot, 'tributos');
  if (!Array.isArray(tr)) return 0;
  tr.forEach((x) => {
    if (!_valorPuesto(x)) return;
    const cod = _valorPuesto(_dteDe(x, 'codigo')) ? String(x.codigo) : '';
    const desc = String(_dteElse(_dteDe(x, 'descripcion'), _dteDe(x, 'nombreTributo')) || '').toUpperCase();
    if (['D1', 'C5', 'D5', 'C6'].indexOf(cod) >= 0 || /FOVIAL|COTRANS|CONTRANS/.test(desc)) {
      suma = _dinSuma(suma, _montoDe(_dteElse(_dteDe(x, 'valor'), _dteDe(x, 'monto'))));
    }
  });
  return suma;
}

// The discount a summary takes off its taxed amount: its `descuGravada`, else the first set
// of `claves`. A `totalDescu` counts the items' own discounts as well, which the items'
// amounts, and so the summary's taxed total, already leave out: with such items it is passed
// over for the summary's own global discount, so that no discount counts twice.
export function _dteDescuento(tot, cuerpo, claves) {
  const dg = _montoDe(_dteDe(tot, 'descuGravada'));
  if (dg !== 0) return dg;
  const conItems = Array.isArray(cuerpo) && cuerpo.some((x) => _montoDe(_dteDe(x, 'montoDescu')) > 0);
  const k = claves.find((c) => !(conItems && c === 'totalDescu') && _valorPuesto(_dteDe(tot, c)));
  return k === undefined ? 0 : _montoDe(tot[k]);
}

export function _dteSello(obj, w, id) {
  const rh = _dteElse(_dteRespuesta(obj), _dteRespuesta(w)) || {};
  const s = _dteElse(_dteDe(obj, 'selloRecibido'), _dteDe(obj, 'sello'), _dteSelloDeRespuesta(rh),
    _dteDe(id, 'selloRecibido'), _dteDe(id, 'selloCertificacion'), _dteSelloDeRespuesta(_dteRespuesta(w)));
  if (_valorPuesto(s)) return s;
  if (_dteObj(obj)) {
    const ks = Object.keys(obj);
    for (let i = 0; i < ks.length; i++) {
      const v = obj[ks[i]];
      if (!_valorPuesto(v) || !_dteObj(v) || Array.isArray(v)) continue;
      const c = _dteElse(v.selloRecibido, v.selloCertificacion, v.sello);
      if (typeof c === 'string' && c.length > 10) return c;
    }
  }
  return '';
}

// Whether a parsed JSON holds a DTE at all: an identification, an issuer, a receiver (or an
// excluded subject) or a summary, at its root or inside an envelope. Anything else, such as
// {"hola": "mundo"}, is no DTE, as the engine's reader also decides.
export function esDocumentoDTE(obj) {
  if (!_dteObj(obj)) return false;
  const w = _dteSobre(obj);
  if (!_dteObj(w)) return false;
  const partes = ['identificacion', 'emisor', 'receptor', 'sujetoExcluido', 'resumen', 'totales', 'resumenDocumento'];
  if (partes.some((k) => _valorPuesto(_dteDe(w, k)) && _dteObj(w[k]))) return true;
  return _valorPuesto(_dteDe(w, 'codigoGeneracion')) || _valorPuesto(_dteDe(w, 'numeroControl'));
}

// The tax authority's contingency event: an issuer's notice of the documents it sent late
// (its list detalleDTE and its reason motivo), with no body or summary of its own. It names
// documents but is none, as the engine also decides.
export function esEventoContingencia(obj) {
  if (!_dteObj(obj) || Array.isArray(obj) || _dteTiene(obj, 'cuerpoDocumento') || _dteTiene(obj, 'resumen')) return false;
  if (Array.isArray(obj.detalleDTE)) return true;
  const m = obj.motivo;
  return _dteObj(m) && (_valorPuesto(m.tipoContingencia) || _valorPuesto(m.motivoContingencia));
}

export function parseJSON(obj, fname) {
  if (obj === null || obj === undefined) throw new Error('El archivo no tiene un JSON valido');
  const w = _dteSobre(obj);
  const id = _dteIdentificacion(w);
  const em = _valorPuesto(_dteDe(w, 'emisor')) ? w.emisor : {};
  const rec = _valorPuesto(_dteDe(w, 'receptor')) ? w.receptor : {};
  const tot = _dteElse(_dteDe(w, 'resumen'), _dteDe(w, 'totales'), _dteDe(w, 'resumenDocumento')) || {};
  function T(k) { return _dteDe(tot, k); }

  let gBruto;
  if (_dteTiene(tot, 'totalGravada')) gBruto = _montoDe(tot.totalGravada);
  else if (_dteTiene(tot, 'comprasGravadas')) gBruto = _montoDe(tot.comprasGravadas);
  else gBruto = Math.max(0, _montoDe(T('subTotalVentas')) - _montoDe(T('totalExenta')) - _montoDe(T('totalNoSuj')));

  const cuerpo = _dteDe(w, 'cuerpoDocumento');
  const descu = _dteDescuento(tot, cuerpo, ['totalDescu', 'descuento']);

  const ivaDoc = _dteIvaDoc(tot);
  let g;
  if (ivaDoc > 0 && descu > 0) {
    const a = _dinIva(gBruto), b = _dinIva(_dinSuma(gBruto, -descu));
    g = Math.abs(ivaDoc - a) <= Math.abs(ivaDoc - b) ? gBruto : Math.max(0, gBruto - descu);
  } else {
    g = Math.max(0, gBruto - descu);
  }
  // A base that does not match the document's own IVA is rebuilt from that IVA.
  if (ivaDoc > 0 && Math.abs(_dinIva(g) - ivaDoc) > 0.03) {
    const c = _dinPor(ivaDoc, 1, 0.13);
    if (c > 0 && c <= gBruto + 0.05) g = c;
  }

  let ex = _montoDe(_dteElse(T('totalExenta'), T('comprasExentas')));
  let ns = _montoDe(_dteElse(T('totalNoSuj'), T('totalNoSujeta'), T('totalNoSujetas'), T('noSujetas')));

  const fovial = _dteFovialCotrans(tot);
  if (fovial !== 0) ns = _dinSuma(ns, fovial);

  let capital = 0;
  const noGravados = [];
  if (Array.isArray(cuerpo)) {
    cuerpo.forEach((x) => {
      if (!_valorPuesto(x)) return;
      const ng = _montoDe(_dteDe(x, 'noGravado'));
      if (ng <= 0) return;
      const desc = String(_dteElse(_dteDe(x, 'descripcion')) || '').toUpperCase();
      const cod = String(_dteElse(_dteDe(x, 'codigo')) || '').toUpperCase();
      if (desc.indexOf('CAPITAL') >= 0 || cod === '3225') capital = _dinSuma(capital, ng);
      else noGravados.push(ng);
    });
  }
  if (noGravados.length) ex = _dinSuma([ex].concat(noGravados));

  let iva = _dteIvaDoc(tot);
  if (iva === 0) iva = _dinIva(g);

  let tipo = String(_dteElse(_dteDe(id, 'tipoDte'), _dteDe(id, 'codigoTipoDte'), '03'));
  while (tipo.length < 2) tipo = '0' + tipo;

  // An excluded subject's invoice is bought for its gross amount: its total to pay is what is
  // left once the income tax has been withheld from the subject.
  const compra = tipo === '14' && _valorPuesto(T('totalCompra')) ? T('totalCompra') : undefined;
  const t = _montoDe(compra !== undefined ? compra : _dteElse(T('totalPagar'), T('montoTotalOperacion'), T('total')));
  let total;
  if (t !== 0 && capital > 0) total = _dinSuma(t, -capital);
  else if (t !== 0) total = t;
  else total = g + ex + ns + iva;

  // An excluded subject's invoice is issued by the buyer: the seller is the subject, whom some
  // issuing systems name under "receptor"; then the document has no other receiver.
  const seNodo = tipo === '14' ? _dteDe(w, 'sujetoExcluido') : undefined;
  const seEnReceptor = tipo === '14' && !_dteObj(seNodo) && _dteObj(_dteDe(w, 'receptor'));
  const se = seEnReceptor ? rec : seNodo;
  const nombreSe = _dteObj(se) ? _dteElse(_dteDe(se, 'nombre'), _dteDe(se, 'razonSocial')) : undefined;
  const vendedor = nombreSe !== undefined
    ? { nombre: nombreSe, nit: _dteTxt(_dteDe(se, 'nit'), _dteDe(se, 'numDocumento')), nrc: _dteTxt(_dteDe(se, 'nrc')) }
    : { nombre: _dteElse(_dteDe(em, 'nombre'), _dteDe(em, 'razonSocial'), 'Sin nombre'), nit: _dteTxt(_dteDe(em, 'nit'), _dteDe(em, 'documento')),
      nrc: _dteTxt(_dteDe(em, 'nrc')) };

  // An export invoice is taxed at rate zero and carries no input tax.
  if (tipo === '11') { ex = ex + g; g = 0; iva = 0; }

  return {
    numDTE: _dteElse(_dteDe(id, 'codigoGeneracion'), _dteDe(id, 'numeroControl'), fname),
    codigoGen: _dteTxt(_dteDe(id, 'codigoGeneracion')),
    numControl: _dteTxt(_dteDe(id, 'numeroControl')),
    selloRecep: _dteSello(obj, w, id),
    tipoDte: tipo,
    claseDoc: '4',
    fecha: _dteTxt(_dteDe(id, 'fecEmi'), _dteDe(id, 'fechaEmision')),
    proveedor: vendedor.nombre,
    receptor: seEnReceptor ? '' : _dteTxt(_dteDe(rec, 'nombre'), _dteDe(rec, 'razonSocial')),
    nitProv: vendedor.nit,
    nrcProv: vendedor.nrc,
    duiProv: '',
    comprasIntGravadas: g,
    comprasIntExentas: ex,
    comprasIntNoSuj: ns,
    internacionesExentas: 0,
    importacionesExentas: 0,
    internacionesGravadas: 0,
    importacionesGravadas: 0,
    importacionesServicios: 0,
    creditoFiscal: iva,
    totalCompras: total,
    retencion: _montoDe(_dteElse(T('ivaRete1'), _dteIvaRetenido(tot), T('reteIva'), T('montoReteRenta'))),
    percepcion: _montoDe(_dteElse(T('ivaPerci1'), T('percepcion'))),
    tipoOp: '',
    clasif: '',
    sector: '',
    tipoCG: '',
    tieneJSON: true,
    tienePDF: false,
    jsonData: obj,
    jsonFile: fname,
    pdfData: null,
    pdfFile: null,
    esSujetoExcluido: tipo === '14',
    estadoMH: '',
    totalSujetoRetencion: _montoDe(T('totalSujetoRetencion')),
    totalIVAretenido: _montoDe(_dteIvaRetenido(tot)),
  };
}
