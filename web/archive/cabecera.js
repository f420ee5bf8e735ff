// The handler of the header's "Archivos" button, which opens the archive explorer.

import { _porId } from '../shell/nodos.js';
import { abrirExplorador } from './explorador.js';

_porId('headerArchBtn').addEventListener('click', () => { abrirExplorador(); });
