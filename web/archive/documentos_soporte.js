// The source documents of an archived month: the JSON and PDF files of every record it declared,
// from memory, from the engine's download or from the archive, each under every kind that
// counts it.

import { _archB64, _archBaseNombre, _archCarpetasDe, _archTraerDoc } from '../shell/archivo_comun.js';
import { _idxVigenteEn, _listaServidor, _serverIdx } from '../documents/bandeja.js';
import { _archDeclarados } from './sesion_periodo.js';

function _archPdfEnMemoria(d) {
  return d.pdfData !== undefined && d.pdfData !== null && String(d.pdfData).length > 50;
}

// The engine position of a record in its current download, -1 when it holds none.
function _archPosicion(d, lista) {
  try {
    if (lista) return _idxVigenteEn(d, lista);
    return _serverIdx(d);
  } catch (e) {
    // A record the download cannot place is fetched from the archive when it came from there.
    return -1;
  }
}

async function _archDelMotor(p, faltaJSON, faltaPDF) {
  const pedir = async (ruta, leer) => {
    try {
      const r = await fetch(ruta);
      return r.ok ? await leer(r) : null;
    } catch (e) {
      // A file the engine cannot give is left out, as one it does not have.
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
    } catch (e) {
      // A record that cannot be read for its files is archived in the work state without them.
      console.error(e);
    }
  }
  if (cola.some((c) => c.buscarPDF || _archPosicion(c.d, null) >= 0)) {
    try {
      lista = await _listaServidor();
    } catch (e) {
      // Without the download's list the records are found by the positions they keep.
      lista = null;
    }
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
