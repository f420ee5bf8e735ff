// The handler of the purchases book's branch selector in its period card: a new branch redraws the book.

import { _porId } from '../shell/nodos.js';
import { _sucFiltroCambio } from './periodo.js';
import { genLibro } from './libro_compras.js';

_porId('sucSel_lAnio').addEventListener('change', (ev) => { _sucFiltroCambio(ev.currentTarget.value, genLibro); });
