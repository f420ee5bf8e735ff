// The handlers of the mail download panel's markup: start, stop and clear.

import { _porId } from '../shell/nodos.js';
import { detenerDescarga, iniciarDescarga, limpiarTodoSinBuscar } from './descarga.js';

_porId('btnIniciar').addEventListener('click', () => { iniciarDescarga(); });
_porId('btnDetener').addEventListener('click', () => { detenerDescarga(); });
_porId('btnLimpiarTodo').addEventListener('click', () => { limpiarTodoSinBuscar(); });
