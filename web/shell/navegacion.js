// Panel switching, the shared dialog's close, the contact dialog, "Salir" and the header logo.

import { _nodo, _porId, _vaciar } from './nodos.js';
import { _redibujarAreas } from './servicios.js';

export function sp(id, btn) {
  document.querySelectorAll('.panel').forEach((p) => { p.classList.remove('active'); });
  document.querySelectorAll('.nb').forEach((b) => { b.classList.remove('active'); });
  const panel = document.getElementById('panel-' + id);
  if (panel) panel.classList.add('active');
  if (id === 'compras') setTimeout(() => { _redibujarAreas('compras'); }, 50);
  if (btn) btn.classList.add('active');
  const cfg = document.getElementById('headerCfgBtn');
  if (cfg) cfg.style.background = id === 'config' ? '#dce9fb' : '#fff';
}

// The validation window opened empty: its content element, or null when the page lacks it.
export function _abrirValContenido() {
  const m = _porId('valModal');
  const c = _porId('valContent');
  if (!m || !c) return null;
  _vaciar(c);
  m.style.display = 'flex';
  return c;
}

export function cerrarVal() {
  const m = document.getElementById('valModal');
  if (m) m.style.display = 'none';
}

export function abrirContacto() {
  let capa = document.getElementById('contactoOverlay');
  if (!capa) {
    capa = _nodo('div', { id: 'contactoOverlay' });
    capa.style.cssText = 'position:fixed;inset:0;background:rgba(13,34,70,.55);z-index:100000;display:flex;' +
      'align-items:center;justify-content:center';
    capa.setAttribute('data-dialogo', 'fuera');
    const card = _nodo('div');
    card.style.cssText = 'position:relative;background:#fff;border-radius:14px;padding:26px 30px;max-width:380px;width:92%;' +
      'box-shadow:0 20px 60px rgba(0,0,0,.35);text-align:center';
    const x = _nodo('button', { type: 'button', className: 'capa-x', text: '×', title: 'Cerrar' });
    x.setAttribute('aria-label', 'Cerrar');
    x.setAttribute('data-cerrar', '');
    x.onclick = () => { capa.style.display = 'none'; };
    card.appendChild(x);
    function linea(texto, estilo) {
      const d = _nodo('div', { text: texto });
      d.style.cssText = estilo;
      card.appendChild(d);
    }
    linea('Velarix', 'font-size:18px;font-weight:800;color:#1a3a6b');
    linea('Libros de IVA, anexos F-07 y liquidación para contadores de El Salvador', 'font-size:12px;color:#888;margin:4px 0 16px');
    linea('Contáctenos', 'font-size:13px;font-weight:700;color:#444;margin-bottom:6px');
    linea('Para soporte, consultas o sugerencias, comuníquese con su proveedor de Velarix. ' +
      'Indique la versión (1.7) y una breve descripción de lo que necesita.',
      'font-size:12.5px;color:#555;line-height:1.5;margin-bottom:18px');
    const cerrar = _nodo('button', { type: 'button', text: 'Cerrar' });
    cerrar.style.cssText = 'width:100%;background:#1a3a6b;color:#fff;font-size:13px;font-weight:700;border:0;' +
      'border-radius:8px;padding:10px;cursor:pointer';
    cerrar.onclick = () => { capa.style.display = 'none'; };
    card.appendChild(cerrar);
    capa.appendChild(card);
    document.body.appendChild(capa);
  }
  capa.style.display = 'flex';
}

export function cerrarSesion() {
  const pass = document.getElementById('loginPass');
  if (pass) pass.value = '';
  const app = document.getElementById('mainApp');
  if (app) app.style.display = 'none';
  const lock = document.getElementById('loginScreen');
  if (lock) lock.style.display = 'flex';
  try { window.scrollTo(0, 0); } catch (e) { console.error(e); /* nothing to scroll */ }
}

export function aplicarLogo(dataUrl) {
  if (!dataUrl) return;
  const img = document.getElementById('headerLogo');
  if (!img) return;
  img.src = dataUrl;
  img.style.display = '';
}

// A load button is a label around its file input; the input holds the keyboard focus, and
// Enter opens the file chooser as Space and a click do.
document.addEventListener('keydown', (ev) => {
  const t = ev.target;
  if (ev.key !== 'Enter' || ev.defaultPrevented || !t || !t.matches || !t.matches('label.btn > input[type="file"]')) return;
  ev.preventDefault();
  t.click();
});
