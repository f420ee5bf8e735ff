// The handlers of the access lock's markup: Enter in the password field enters as the button does.

import { _porId } from './nodos.js';
import { toggleLoginPass, verificarAcceso } from './acceso.js';

_porId('loginPass').addEventListener('keydown', (ev) => { if (ev.key === 'Enter') verificarAcceso(); });
_porId('btnLoginOjo').addEventListener('click', () => { toggleLoginPass(); });
_porId('btnLoginEntrar').addEventListener('click', () => { verificarAcceso(); });
