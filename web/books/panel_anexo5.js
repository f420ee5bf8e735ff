// The handlers of the excluded-subjects annex panel's markup.

import { _enlazarManejadores } from '../shell/nodos.js';
import { _enlazarFiltrosLibro } from './filtros_libro.js';
import {
  abrirAgregarSujeto, cargarSujetosJSON, dlA5CSV, dlA5Excel, genA5, importarSujetosDesdeCorreo, limpiarSujetosExcl,
} from './sujetos_excluidos.js';
import { validarSujetosMH } from '../authority/verificacion.js';

const _MANEJO_PANEL_ANEXO5 = [
  ['btnGenA5', 'click', () => genA5()],
  ['btnA5CSV', 'click', () => dlA5CSV()],
  ['btnA5Excel', 'click', () => dlA5Excel()],
  ['a5File', 'change', (ev) => cargarSujetosJSON(ev.currentTarget)],
  ['btnImportarSujetosCorreo', 'click', () => importarSujetosDesdeCorreo()],
  ['btnAgregarSujeto', 'click', () => abrirAgregarSujeto()],
  ['btnValidarSujetosMH', 'click', () => validarSujetosMH()],
  ['btnLimpiarSujetos', 'click', () => limpiarSujetosExcl()],
];
_enlazarManejadores(_MANEJO_PANEL_ANEXO5);

_enlazarFiltrosLibro('tbA5');
