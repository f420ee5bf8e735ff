// The handlers of the mail accounts panel's markup: the saved accounts and the new-account form.

import { _enlazarManejadores } from '../shell/nodos.js';
import {
  cambiarProvCuenta, guardarCuenta, ocultarFormCuenta, showAddCuenta, toggleNewPass, toggleTodasCuentas,
} from './cuentas.js';
import { detectarServidorAuto } from './deteccion.js';
import { conectarMicrosoft } from './microsoft.js';

_enlazarManejadores([
  ['btnAddCta', 'click', () => { showAddCuenta(); }],
  ['btnToggleCuentas', 'click', () => { toggleTodasCuentas(); }],
  ['newProv', 'change', () => { cambiarProvCuenta(); }],
  ['newEmail', 'blur', () => { detectarServidorAuto(); }],
  ['btnNewPassOjo', 'click', () => { toggleNewPass(); }],
  ['btnMsConn', 'click', () => { conectarMicrosoft(); }],
  ['btnMsCancelar', 'click', () => { ocultarFormCuenta(); }],
  ['btnGuardarCuenta', 'click', () => { guardarCuenta(); }],
  ['btnCuentaCancelar', 'click', () => { ocultarFormCuenta(); }],
]);
