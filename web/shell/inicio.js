// Start-up defaults of the page, run once when the document has been parsed (behind the lock).

import { MESES } from './helpers.js';
import { _nodo } from './nodos.js';
import { _selectoresPeriodo } from './paneles.js';
import { aplicarLogo } from './navegacion.js';
import { _paso, _renderHeaderContribLabel } from './perfiles.js';
import { _renderPerfilSelect } from './perfiles_editor.js';
import { _actualizarBotonSucursales } from './sucursales_compras.js';

function _dosDigitos(n) {
  return (n < 10 ? '0' : '') + n;
}

// "aaaa-mm-dd" of a date in the local calendar.
function _fechaLocal(f) {
  return f.getFullYear() + '-' + _dosDigitos(f.getMonth() + 1) + '-' + _dosDigitos(f.getDate());
}

// The month selects still holding the engine's placeholder, and the period's month selects
// the markup leaves empty, get the twelve months of the page's one list.
function _llenarMeses() {
  document.querySelectorAll('select').forEach((sel) => {
    const vacio = sel.options.length === 0 && sel.closest('.periodo-mes');
    if (sel.innerHTML !== 'MESES' && !vacio) return;
    sel.textContent = '';
    for (let i = 1; i <= 12; i++) {
      const op = _nodo('option');
      op.value = _dosDigitos(i);
      op.textContent = MESES[i];
      sel.appendChild(op);
    }
    sel.selectedIndex = 0;
  });
}

export function _inicioPagina(hoy) {
  hoy = hoy || new Date();
  _paso(_llenarMeses);
  const mes = _dosDigitos(hoy.getMonth() + 1);
  const anio = String(hoy.getFullYear());
  for (const [idMes, idAnio] of _selectoresPeriodo('hoyAlIniciar')) {
    const m = document.getElementById(idMes);
    if (m) m.value = mes;
    const a = document.getElementById(idAnio);
    if (a) a.value = anio;
  }
  const desde = document.getElementById('correoDesde');
  if (desde) desde.value = _fechaLocal(new Date(hoy.getFullYear(), hoy.getMonth(), 1));
  const hasta = document.getElementById('correoHasta');
  if (hasta) hasta.value = _fechaLocal(hoy);
  let logo = '';
  try { logo = localStorage.getItem('dte_logo') || ''; } catch (e) { logo = ''; /* storage refused: the page keeps its own logo */ }
  if (logo) aplicarLogo(logo);
  const pass = document.getElementById('loginPass');
  if (pass) pass.focus();
}

// Profiles and branches: picker, status line, header label and the branch button; each area
// starts its own views from its own start-up handler.
function _inicioPerfiles() {
  _paso(_renderPerfilSelect);
  _paso(_renderHeaderContribLabel);
  _paso(_actualizarBotonSucursales);
}

export function _alCargar(f) {
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', f);
  else f();
}

_alCargar(() => { _inicioPagina(); });
_alCargar(_inicioPerfiles);
