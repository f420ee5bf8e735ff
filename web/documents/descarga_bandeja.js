import { _nodo, _porId } from '../shell/nodos.js';
import { bandejaCorreo } from '../shell/estado.js';
import { _contar } from '../shell/servicios.js';
import { cerrarVal } from '../shell/navegacion.js';
import { _abrirVal } from './bandeja.js';
import { _recCarpeta, _zipDocsJSON, _zipDocsPDF } from './archivos.js';

/* The inbox's "Todos los PDF" and "Todos los JSON": a dialog that lists the receivers of the
   inbox's files, lets the user choose them and the ZIP's layout, then builds one ZIP. */

// The open dialog: receiver name to its records, the names in display order, "json" or "pdf".
export let _dlbGrupos = {};
export let _dlbLista = [];
export let _dlbTipo = 'json';

export function dlTodoJSONBandeja() { _abrirDescargaBandeja('json'); }
export function dlTodoPDFBandeja() { _abrirDescargaBandeja('pdf'); }

// The candidates grouped by receiver, each group in list order; the receivers by the size of
// their group, largest first, equal sizes in the order they first occur.
function _gruposPorReceptor(candidatos) {
  const grupos = {};
  const orden = [];
  candidatos.forEach((d) => {
    const k = _recCarpeta(d);
    if (!Object.prototype.hasOwnProperty.call(grupos, k)) { grupos[k] = []; orden.push(k); }
    grupos[k].push(d);
  });
  const lista = orden.map((k, n) => ({ k, n })).sort((a, b) => grupos[b.k].length - grupos[a.k].length || a.n - b.n)
    .map((x) => x.k);
  return { grupos, lista };
}

function _dlbEleccion(valor, titulo, resto, marcada) {
  const r = _nodo('input', { type: 'radio', name: 'dlbModo', value: valor, checked: !!marcada });
  return _nodo('label', { style: 'display:block;margin:4px 0;cursor:pointer' }, [r, ' ', _nodo('b', null, [titulo]), resto]);
}

function _dlbFilaReceptor(nombre, n, cuantos) {
  const c = _nodo('input', { type: 'checkbox', className: 'dlbChk', checked: true, value: String(n), 'data-i': String(n) });
  return _nodo('label', { style: 'display:flex;align-items:center;gap:8px;padding:5px 8px;border-bottom:1px solid #eef1f5;cursor:pointer' }, [
    c,
    _nodo('span', { style: 'flex:1;word-break:break-word' }, [nombre]),
    _nodo('span', { className: 'pill' }, [_contar(cuantos, 'doc', 'docs')]),
  ]);
}

function _dlbBoton(texto, clase, fn) {
  const b = _nodo('button', { type: 'button', className: clase }, [texto]);
  b.addEventListener('click', fn);
  return b;
}

export function _abrirDescargaBandeja(tipo) {
  const pdf = tipo === 'pdf';
  const nombreTipo = pdf ? 'PDFs' : 'JSONs';
  const candidatos = bandejaCorreo.filter((d) => d && (pdf ? d.tienePDF : d.tieneJSON));
  if (!candidatos.length) { alert('No hay ' + nombreTipo + ' en la bandeja.'); return; }
  const { grupos, lista } = _gruposPorReceptor(candidatos);
  _dlbGrupos = grupos;
  _dlbLista = lista;
  _dlbTipo = pdf ? 'pdf' : 'json';

  const caja = _porId('valContent');
  if (!caja) return;
  caja.textContent = '';
  caja.appendChild(_nodo('div', { style: 'font-weight:bold;font-size:16px;margin-bottom:4px' },
    ['Descargar ' + nombreTipo + ' de la Bandeja']));
  caja.appendChild(_nodo('div', { style: 'color:#555;font-size:12px;margin-bottom:10px' },
    [_contar(candidatos.length, 'documento disponible', 'documentos disponibles') + ' en ' + _contar(lista.length, 'receptor', 'receptores') + '.']));
  caja.appendChild(_nodo('div', { className: 'alert ai', style: 'display:block' }, [
    _nodo('div', { className: 'st', style: 'margin-bottom:4px' }, ['¿CÓMO ORGANIZAR EL ARCHIVO ZIP?']),
    _dlbEleccion('carpetas', 'Separado por carpetas', ' — una carpeta por receptor, con subcarpetas por tipo de documento', true),
    _dlbEleccion('unica', 'Todo en una sola carpeta', ' — todos los receptores juntos, separados solo por tipo de documento', false),
  ]));
  caja.appendChild(_nodo('div', { style: 'display:flex;align-items:center;gap:6px;margin:10px 0 6px' }, [
    _nodo('div', { className: 'st', style: 'flex:1;margin:0' }, ['¿QUÉ RECEPTORES DESCARGAR?']),
    _dlbBoton('Marcar todos', 'btn btn-sm', () => { _dlbToggle(true); }),
    _dlbBoton('Desmarcar todos', 'btn btn-sm', () => { _dlbToggle(false); }),
  ]));
  caja.appendChild(_nodo('div', { id: 'dlbReceptores', style: 'max-height:min(28vh, 360px);overflow-y:auto;border:1px solid #e0e4ea;border-radius:6px' },
    lista.map((k, n) => _dlbFilaReceptor(k, n, grupos[k].length))));
  caja.appendChild(_nodo('div', { style: 'display:flex;justify-content:flex-end;gap:8px;margin-top:12px' }, [
    _dlbBoton('Cancelar', 'btn', () => { cerrarVal(); }),
    _dlbBoton('Descargar ZIP', 'btn btn-primary', () => { _dlbConfirmar(); }),
  ]));
  _abrirVal();
}

export function _dlbToggle(v) {
  document.querySelectorAll('.dlbChk').forEach((c) => { c.checked = !!v; });
}

export function _dlbConfirmar() {
  let elegidos = [];
  document.querySelectorAll('.dlbChk').forEach((c) => {
    const k = _dlbLista[Number(c.getAttribute('data-i'))];
    if (c.checked && k !== undefined && _dlbGrupos[k]) elegidos = elegidos.concat(_dlbGrupos[k]);
  });
  if (!elegidos.length) { alert('Marque al menos un receptor para descargar.'); return; }
  const marcado = document.querySelector('input[name="dlbModo"]:checked');
  const modo = marcado ? marcado.value : 'carpetas';
  cerrarVal();
  const caja = _porId('valContent');
  if (caja) caja.textContent = '';
  return _zipDescargaFinal(elegidos, _dlbTipo, modo === 'unica' ? 'tipo' : true);
}

export async function _zipDescargaFinal(docsSel, tipo, porCarpetas) {
  try {
    if (tipo === 'pdf') await _zipDocsPDF(docsSel, 'PDFs_Bandeja.zip', porCarpetas);
    else await _zipDocsJSON(docsSel, 'JSONs_Bandeja.zip', porCarpetas);
  } catch (e) {
    alert('Error al generar ZIP: ' + (e && e.message ? e.message : e));
  }
}
