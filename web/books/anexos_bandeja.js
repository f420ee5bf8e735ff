// Annex intake from the mail inbox and removal from an annex, shared by the retentions, 2%
// advance and excluded-subject annexes, whose files hand in what is their own (document type,
// amounts, generator). The inbox is only read: imported copies are
// independent records, so removing them makes the same documents importable again.

import { _bytesBase64, fmt } from '../shell/helpers.js';
import { _nodo } from '../shell/nodos.js';
import { agregarCompra, bandejaCorreo, ponerDocs, quitarCompra } from '../shell/estado.js';
import { _contar, _docsCompras, _redibujarAreas } from '../shell/servicios.js';
import { cerrarVal } from '../shell/navegacion.js';
import { _autoSetPeriodo } from '../shell/periodo_auto.js';
import { _jsonDTETolerante } from '../documents/lector_dte.js';
import { _idxVigenteEn, _listaServidor, actualizarMetricasLocal } from '../documents/bandeja.js';
import { _traerDelArchivo } from '../documents/archivos.js';
import { _anxMensaje, _anxNoticia } from './anexos_cuadro.js';
import { _vistaNoRedibujada } from './periodo.js';
import { esDeOtroContribuyente, titularNorm } from '../authority/titular_documento.js';

// The open chooser: groups by receiver, their order and the annex configuration.
let _impAnexoEstado = null;

function _impBandeja() {
  return Array.isArray(bandejaCorreo) ? bandejaCorreo : [];
}

// Candidates grouped by the taxpayer each belongs to (the receiver, or the issuer of an
// excluded-subject invoice), largest group first, ties in order of first appearance. The
// documents of another taxpayer form groups of their own, marked `ajeno`, after the others.
function _impAgrupar(candidatos) {
  const grupos = new Map();
  const ajenos = new Set();
  for (const d of candidatos) {
    const ajeno = esDeOtroContribuyente(d);
    const nombre = titularNorm(d) || '(SIN NOMBRE DE RECEPTOR)';
    const r = ajeno ? nombre + ' — otro contribuyente' : nombre;
    if (ajeno) ajenos.add(r);
    if (!grupos.has(r)) grupos.set(r, []);
    grupos.get(r).push(d);
  }
  const orden = Array.from(grupos.keys());
  orden.sort((a, b) => (ajenos.has(a) ? 1 : 0) - (ajenos.has(b) ? 1 : 0) || grupos.get(b).length - grupos.get(a).length);
  return { grupos, orden, ajenos };
}

export function _impAnexo(cfg) {
  const bandeja = _impBandeja();
  if (!bandeja.length) {
    _anxNoticia('La bandeja está vacía. Descargue primero los correos en la pestaña Correo.');
    return;
  }
  // Usable as in the purchases' import: with its JSON, or completed from the tax authority.
  const candidatos = bandeja.filter((d) => d && cfg.esDelTipo(d) && (d.tieneJSON || (d.origenMH && d.fecha)));
  if (!candidatos.length) {
    _anxNoticia('No hay ' + cfg.etiqueta + ' en la bandeja.\n\nSugerencia: en la Bandeja de Entrada use el filtro de la columna Tipo → "' +
      cfg.filtroTxt + '" para revisar qué se descargó.');
    return;
  }
  const { grupos, orden, ajenos } = _impAgrupar(candidatos);
  _impAnexoEstado = { grupos, orden, cfg };
  const modal = document.getElementById('valModal');
  const cont = document.getElementById('valContent');
  if (!modal || !cont) {
    // Without the chooser only the active taxpayer's documents are taken.
    const propios = candidatos.filter((d) => !esDeOtroContribuyente(d));
    if (cfg.originales) return _impConOriginales(propios, cfg);
    _impAnexoAplicar(propios, cfg);
    return;
  }
  cont.replaceChildren();
  cont.appendChild(_nodo('b', { text: (orden.length === 1 ? 'Se encontró ' : 'Se encontraron ') + _contar(orden.length, 'receptor', 'receptores') + ' con ' + cfg.etiqueta + ' en la Bandeja.' }));
  cont.appendChild(_nodo('div', { style: 'font-size:12px;margin:6px 0', text: 'Marque los receptores que desea importar ahora. Los demás se quedan en la bandeja (no se borran).' }));
  const botones = _nodo('div', { className: 'row' });
  const todos = _nodo('button', { className: 'btn', text: 'Marcar todos' });
  todos.type = 'button';
  todos.addEventListener('click', () => _impAnexoToggle(true));
  const ninguno = _nodo('button', { className: 'btn', text: 'Desmarcar todos' });
  ninguno.type = 'button';
  ninguno.addEventListener('click', () => _impAnexoToggle(false));
  botones.appendChild(todos);
  botones.appendChild(ninguno);
  cont.appendChild(botones);
  const lista = _nodo('div', { style: 'overflow:auto;max-height:min(31vh,400px);border:1px solid #dde3ec;border-radius:8px;padding:6px' });
  orden.forEach((r, i) => {
    const fila = _nodo('label', { style: 'display:flex;align-items:center;gap:8px;padding:4px 2px;font-size:12px' });
    const chk = _nodo('input', { type: 'checkbox', className: 'impAnxChk' });
    // Another taxpayer's documents are offered, never ticked for the active one.
    chk.checked = !ajenos.has(r);
    if (ajenos.has(r)) chk.dataset.ajeno = '1';
    chk.dataset.idx = String(i);
    fila.appendChild(chk);
    fila.appendChild(_nodo('span', { style: 'flex:1', text: r }));
    fila.appendChild(_nodo('span', { className: 'badge bi', text: _contar(grupos.get(r).length, 'doc', 'docs') }));
    lista.appendChild(fila);
  });
  cont.appendChild(lista);
  const pie = _nodo('div', { className: 'row', style: 'justify-content:flex-end;margin-top:10px' });
  const cancelar = _nodo('button', { className: 'btn', text: 'Cancelar' });
  cancelar.type = 'button';
  cancelar.addEventListener('click', () => { cerrarVal(); });
  const importar = _nodo('button', { className: 'btn btn-primary', text: 'Importar seleccionados' });
  importar.type = 'button';
  importar.addEventListener('click', _impAnexoConfirmar);
  pie.appendChild(cancelar);
  pie.appendChild(importar);
  cont.appendChild(pie);
  modal.style.display = 'flex';
}

// "Marcar todos" leaves another taxpayer's documents as they are: those are ticked one by one.
export function _impAnexoToggle(v) {
  document.querySelectorAll('#valContent .impAnxChk').forEach((c) => { if (!v || !c.dataset.ajeno) c.checked = !!v; });
}

export function _impAnexoConfirmar() {
  const est = _impAnexoEstado;
  if (!est) return;
  const marcados = Array.from(document.querySelectorAll('#valContent .impAnxChk'))
    .filter((c) => c.checked).map((c) => parseInt(c.dataset.idx, 10)).sort((a, b) => a - b);
  if (!marcados.length) {
    _anxNoticia('Marque al menos un receptor para importar.');
    return;
  }
  const lista = [];
  for (const i of marcados) {
    const g = est.grupos.get(est.orden[i]);
    if (g) lista.push(...g);
  }
  const modal = document.getElementById('valModal');
  const cont = document.getElementById('valContent');
  if (modal) modal.style.display = 'none';
  if (cont) cont.replaceChildren();
  if (est.cfg.originales) return _impConOriginales(lista, est.cfg);
  _impAnexoAplicar(lista, est.cfg);
}

// The document's own JSON: in memory, else the engine's copy from the mail download, else the
// archived period's; null when none can be read.
async function _anxJsonOriginal(d, listaMotor) {
  if (d.jsonData && typeof d.jsonData === 'object') return d.jsonData;
  let texto = null;
  try {
    const p = _idxVigenteEn(d, listaMotor);
    const r = p >= 0 ? await fetch('/api/json/' + p) : null;
    if (r && r.status === 200) texto = await r.text();
  } catch (e) { texto = null; /* an engine that cannot answer leaves the archived copy to try */ }
  if (texto === null && d._archRef) {
    const b64 = await _traerDelArchivo(d, 'json');
    if (b64) texto = new TextDecoder().decode(_bytesBase64(b64));
  }
  return texto === null ? null : _jsonDTETolerante(texto);
}

// Imports the candidates read through their own JSON; those whose JSON cannot be had any more
// are left out and named in the report, never taken with the engine's figures.
async function _impConOriginales(candidatos, cfg) {
  const cargadas = _impClavesCargadas();
  const nuevos = candidatos.filter((d) => !cargadas.has(_impClave(d)) || !_impClave(d));
  const listaMotor = nuevos.some((d) => !d.jsonData) ? await _listaServidor() : null;
  // Those already loaded go on as they are, to be counted as such.
  const legibles = candidatos.filter((d) => nuevos.indexOf(d) < 0);
  let sinJSON = 0;
  for (const d of nuevos) {
    let obj = null;
    try { obj = await _anxJsonOriginal(d, listaMotor); } catch (e) { obj = null; /* counted below and named in the report */ }
    if (obj && typeof obj === 'object') legibles.push(Object.assign({}, d, { jsonData: obj }));
    else sinJSON++;
  }
  return _impAnexoAplicar(legibles, cfg, sinJSON);
}

// The generation codes and numDTE of `docs`, upper-cased: an inbox record with one of them is
// already loaded.
function _impClavesCargadas() {
  const claves = new Set();
  for (const d of _docsCompras()) {
    if (!d) continue;
    if (d.codigoGen) claves.add(String(d.codigoGen).toUpperCase());
    if (d.numDTE) claves.add(String(d.numDTE).toUpperCase());
  }
  return claves;
}

function _impClave(d) {
  return String(d.codigoGen || d.numDTE || '').toUpperCase();
}

// Copies the candidates into `docs` (duplicates by generation code or numDTE skipped,
// those without a valid amount left out) and reports: {nuevos, duplicados, omitidos}.
// `sinJSON` counts the candidates left out before, for want of their own JSON.
export function _impAnexoAplicar(candidatos, cfg, sinJSON) {
  const claves = _impClavesCargadas();
  let nuevos = 0;
  let duplicados = 0;
  let omitidos = 0;
  for (const d of candidatos) {
    const clave = _impClave(d);
    if (clave && claves.has(clave)) { duplicados++; continue; }
    const copia = cfg.preparar(Object.assign({}, d, { fromCorreo: true }));
    if (!copia) { omitidos++; continue; }
    agregarCompra(copia);
    if (copia.codigoGen) claves.add(String(copia.codigoGen).toUpperCase());
    if (copia.numDTE) claves.add(String(copia.numDTE).toUpperCase());
    nuevos++;
  }
  _autoSetPeriodo();
  try { cfg.refrescar(); } catch (e) { _vistaNoRedibujada(e); }
  try { actualizarMetricasLocal(); } catch (e) { console.error(e); /* counters only */ }
  let texto = nuevos + ' ' + cfg.etiqueta + ' importada(s) desde el correo';
  if (duplicados) texto += ' · ' + duplicados + ' ya estaban cargadas';
  if (omitidos) texto += ' · ' + omitidos + ' sin monto válido (omitidas)';
  if (sinJSON) texto += ' · ' + sinJSON + ' sin su JSON (no se importaron: vuelva a descargar el correo)';
  if (!_anxMensaje(cfg.msgId, 'as', 'check', texto, 7000)) {
    _anxNoticia(nuevos + ' ' + cfg.etiqueta + ' importada(s).' + (duplicados ? ' ' + duplicados + ' ya estaban cargadas.' : ''));
  }
  return { nuevos, duplicados, omitidos };
}

function _anxRepintarCompras() {
  try { actualizarMetricasLocal(); } catch (e) { console.error(e); /* counters only */ }
  _redibujarAreas('compras-cambiadas');
}

export function _elimDeAnexo(i, titulo, monto, regenerar) {
  const lista = _docsCompras();
  if (typeof i !== 'number' || !(i >= 0) || i >= lista.length) return;
  const d = lista[i];
  const pregunta = '¿Eliminar ' + titulo + '?\n\n' + (d.proveedor || '') + ' · ' + (d.fecha || '') + ' · $' + fmt(monto(d)) +
    '\n\nSe quita de este anexo. Si vino del correo, sigue disponible en la Bandeja de Entrada.';
  if (!confirm(pregunta)) return;
  quitarCompra(i);
  try { regenerar(); } catch (e) { _vistaNoRedibujada(e); }
  _anxRepintarCompras();
}

// Removes every record of the annex, of all periods; `docs` becomes the list without them.
export function _limpiarAnexo(prueba, etiqueta, regenerar, previa) {
  const lista = _docsCompras();
  const n = lista.filter((d) => d && prueba(d)).length;
  const prev = document.getElementById(previa);
  if (!n) {
    if (prev) prev.style.display = 'none';
    _anxNoticia('No hay ' + etiqueta + ' cargados.');
    return;
  }
  if (!confirm('¿Limpiar ' + n + ' ' + etiqueta + '?\n\nSe quitan de esta pestaña y de sus anexos.\n' +
    'Los que vinieron del correo siguen disponibles en la Bandeja de Entrada para volver a importarlos.')) return;
  ponerDocs(lista.filter((d) => !(d && prueba(d))));
  if (prev) prev.style.display = 'none';
  try { regenerar(); } catch (e) { _vistaNoRedibujada(e); }
  _anxRepintarCompras();
}
