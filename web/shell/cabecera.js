// The handlers of the header's and the nav bar's markup that belong to the shell; each nav button
// names its panel in data-panel.

import { _porId } from './nodos.js';
import { abrirContacto, cerrarSesion, sp } from './navegacion.js';
import { toggleMenuContribuyente } from './perfiles_menu.js';

_porId('headerContribBtn').addEventListener('click', (ev) => { toggleMenuContribuyente(ev); });
_porId('headerCfgBtn').addEventListener('click', () => { sp('config', null); });
_porId('headerContactoBtn').addEventListener('click', () => { abrirContacto(); });
_porId('headerSalirBtn').addEventListener('click', () => { cerrarSesion(); });
for (const b of document.querySelectorAll('.nav .nb[data-panel]')) {
  b.addEventListener('click', (ev) => { sp(ev.currentTarget.dataset.panel, ev.currentTarget); });
}
