// The handler of the shared validation window's close control.

import { cerrarVal } from './navegacion.js';

document.querySelector('#valModal [data-cerrar]').addEventListener('click', () => { cerrarVal(); });
