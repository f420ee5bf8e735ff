// The handlers of the settings panel's markup: the password change and the profile editor.

import { _enlazarManejadores } from './nodos.js';
import { cambiarContrasenaForm } from './acceso.js';
import {
  abrirNuevoPerfil, cargarPerfil, editarPerfilSeleccionado, eliminarPerfil, guardarPerfil,
} from './perfiles_editor.js';
import { _sucAgregarFila } from './sucursales.js';

_enlazarManejadores([
  ['btnCambiarPass', 'click', () => { cambiarContrasenaForm(); }],
  ['perfilSelect', 'change', () => { cargarPerfil(); }],
  ['btnPerfilEditar', 'click', () => { editarPerfilSeleccionado(); }],
  ['btnPerfilNuevo', 'click', () => { abrirNuevoPerfil(); }],
  ['btnPerfilEliminar', 'click', () => { eliminarPerfil(); }],
  ['btnSucAgregar', 'click', () => { _sucAgregarFila(); }],
  ['btnPerfilGuardar', 'click', () => { guardarPerfil(); }],
]);
