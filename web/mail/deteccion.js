// The IMAP server of a new "imap" account, asked of the engine while the address is typed
// (once the user pauses on a complete-looking address) and when the address field is left.

const _DETECCION_PAUSA_MS = 600;
let _deteccionTimer = null;
// Each question takes a turn; a reply whose turn has passed (the address changed meanwhile)
// is dropped, so a slow answer for an older address never fills the host field.
let _deteccionTurno = 0;

async function detectarServidorAuto() {
  clearTimeout(_deteccionTimer);
  const prov = document.getElementById('newProv').value;
  const email = document.getElementById('newEmail').value.trim();
  const msg = document.getElementById('srvDetectMsg');
  const turno = ++_deteccionTurno;
  if (!email || !email.includes('@') || prov !== 'imap') {
    msg.textContent = '';
    return;
  }
  msg.textContent = 'Detectando servidor del correo...';
  try {
    const r = await _postJson('/api/detectar-servidor', { email });
    const j = await r.json();
    if (turno !== _deteccionTurno) return;
    msg.textContent = (j && j.msg) || '';
    const campo = document.getElementById('newHost');
    if (j && j.tipo === 'imap' && j.host && (!campo.value.trim() || campo.getAttribute('data-auto') === '1')) {
      campo.value = j.host;
      campo.setAttribute('data-auto', '1');
    }
  } catch (e) {
    if (turno === _deteccionTurno) msg.textContent = '';
  }
}

// While typing: only an address whose domain already has a dot and two letters after it, and
// only after a pause, so that each keystroke does not ask the engine.
function _detectarAlEscribir() {
  clearTimeout(_deteccionTimer);
  const campo = document.getElementById('newEmail');
  const email = campo ? campo.value.trim() : '';
  if (!/@[^@\s]+\.[^.@\s]{2,}$/.test(email)) return;
  _deteccionTimer = setTimeout(detectarServidorAuto, _DETECCION_PAUSA_MS);
}

_alCargar(() => {
  const campo = document.getElementById('newEmail');
  if (campo) campo.addEventListener('input', _detectarAlEscribir);
});
