// The handler of the inbox panel's "Verificar Receptor" button.

import { _porId } from '../shell/nodos.js';
import { verificarReceptor } from './verificacion_receptor.js';

_porId('btnBandejaVerificarReceptor').addEventListener('click', () => { verificarReceptor(); });
