// The handler of the nav bar's settlement button, which opens the F-07 settlement dialog.

import { _porId } from '../shell/nodos.js';
import { abrirLiquidacionIVA } from './liquidacion.js';

_porId('navLiquidacionBtn').addEventListener('click', () => { abrirLiquidacionIVA(); });
