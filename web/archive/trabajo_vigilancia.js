// When the unarchived copy is looked at again: a quiet time after each change the page's events
// or announcements tell of, a timer for records that come without one, and an intake let run
// before its records are measured. One save at a time, in the copy's queue.

import { _alRedibujar, _docsCompras, _ventasLista } from '../shell/servicios.js';
import { _trabEnCola, _trabFalla } from './trabajo_envio.js';

// Quiet time after a change before the registers are written.
const _TRAB_ESPERA_MS = 1000;
// How often the lists are looked at for records that came, went or were replaced without an
// event (a load that ends later); records changed in place are looked for when an event says so.
const _TRAB_VIGILANCIA_MS = 4000;
// While the lists grow from one such look to the next (an intake under way), the look waits for
// the intake to pause, so that the two do not share the page's time; after this long of growth
// it saves all the same.
const _TRAB_CRECIENDO_MAX_MS = 60000;

let _trabReloj = null;
let _trabEnEspera = false;     // a save is queued and not yet started
let _trabMirarTodo = false;    // an event announced changes in place: every record is compared
let _trabQuieto = false;       // once the changes have paused, so that a long load measures once
let _trabDentro = false;       // the page is unlocked: nothing is read or written behind the lock
let _trabTamanoVisto = -1;
let _trabCreceDesde = 0;

// The save itself, handed in by trabajo_sin_archivar.js at its load: it looks with this file's
// answer of how, so this file cannot import it.
let _trabGuardarUnaVez = async () => {};

export function _registrarGuardadoTrabajo(guardar) {
  _trabGuardarUnaVez = guardar;
}

// Whether this save compares every record (an event announced changes in place and they have
// paused since); asked once a save, which takes the answer.
export function _trabMirarCompleto() {
  const completo = _trabMirarTodo && _trabQuieto;
  if (completo) _trabMirarTodo = false;
  _trabQuieto = false;
  return completo;
}

// The timer's look: it saves unless the lists grew since the last look.
function _trabVigilar() {
  const n = _docsCompras().length + _ventasLista().length;
  const ahora = Date.now();
  if (n !== _trabTamanoVisto) {
    _trabTamanoVisto = n;
    if (!_trabCreceDesde) _trabCreceDesde = ahora;
    if (ahora - _trabCreceDesde < _TRAB_CRECIENDO_MAX_MS) return;
  }
  _trabCreceDesde = 0;
  _trabGuardar();
}

// One save at a time; a change during a save is saved once that one ends.
function _trabGuardar() {
  if (!_trabDentro || _trabEnEspera) return;
  _trabEnEspera = true;
  _trabEnCola(async () => {
    _trabEnEspera = false;
    try {
      await _trabGuardarUnaVez();
    } catch (e) {
      _trabFalla('⚠ No se pudo guardar el trabajo sin archivar: el programa no respondió.');
    }
  });
}

// `todo`: the change may be inside records (an event said so), not only in which records there are.
export function _trabCambio(todo) {
  if (todo !== false) _trabMirarTodo = true;
  if (_trabReloj) clearTimeout(_trabReloj);
  _trabReloj = setTimeout(() => { _trabReloj = null; _trabQuieto = true; _trabGuardar(); }, _TRAB_ESPERA_MS);
}

['change', 'input', 'drop'].forEach((tipo) => document.addEventListener(tipo, () => _trabCambio(true), true));
// An intake has ended: its records are kept after the quiet time, not once the timer has seen
// the lists stop growing, so that a browser killed seconds later loses none of them.
_alRedibujar(['ingreso-terminado'], () => {
  _trabTamanoVisto = _docsCompras().length + _ventasLista().length;
  _trabCreceDesde = 0;
  _trabCambio(true);
});
document.addEventListener('click', () => _trabCambio(false), true);
_alRedibujar(['registros', 'contribuyente', 'perfil', 'compras', 'compras-cambiadas', 'compras-filtradas', 'compras-vaciadas',
  'compras-verificadas', 'ventas-cambiadas', 'ventas-filtradas', 'ventas-verificadas', 'anticipos-verificados',
  'retenciones-verificadas', 'sujetos-verificados', 'invalidados-correo'], () => _trabCambio(true));

// Once the user is in, the registers are kept.
_alRedibujar(['dentro'], () => {
  if (!_trabDentro) setInterval(_trabVigilar, _TRAB_VIGILANCIA_MS);
  _trabDentro = true;
});
