// The handlers of the inbox panel's buttons that call the tax authority: validation, completion
// of PDF-only documents, the suppliers it does not name and the documents it could not give.

import { _porId } from '../shell/nodos.js';
import { identificarProveedores } from './reglas_receptor.js';
import { completarDesdeMH, verDocumentosConProblema } from './consulta_lote.js';
import { validarTodosMH } from './verificacion.js';

_porId('btnBandejaValidarMH').addEventListener('click', () => { validarTodosMH(); });
_porId('btnCompletarMH').addEventListener('click', () => { completarDesdeMH(); });
_porId('btnIdentProvB').addEventListener('click', () => { identificarProveedores(true); });
_porId('btnDocProblemaB').addEventListener('click', () => { verDocumentosConProblema(); });
