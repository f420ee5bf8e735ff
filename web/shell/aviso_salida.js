// The registers live only in this page: leaving or reloading it while the purchases or the
// sales register holds records asks first, with the browser's own leave prompt. The inbox and
// a running download stay in the engine and come back by themselves.

import { docs, ventasDocs } from './estado.js';

function _registrosCargados() {
  const n = (l) => (Array.isArray(l) ? l.length : 0);
  return n(docs) + n(ventasDocs);
}

window.addEventListener('beforeunload', (ev) => {
  if (!_registrosCargados()) return;
  ev.preventDefault();
  ev.returnValue = '';
});
