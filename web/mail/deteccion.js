// The IMAP server of a new "imap" account, asked of the engine when the address field is left.

async function detectarServidorAuto() {
  const prov = document.getElementById('newProv').value;
  const email = document.getElementById('newEmail').value.trim();
  const msg = document.getElementById('srvDetectMsg');
  if (!email || !email.includes('@') || prov !== 'imap') {
    msg.textContent = '';
    return;
  }
  msg.textContent = 'Detectando servidor del correo...';
  try {
    const r = await _postJson('/api/detectar-servidor', { email });
    const j = await r.json();
    msg.textContent = (j && j.msg) || '';
    const campo = document.getElementById('newHost');
    if (j && j.tipo === 'imap' && j.host && (!campo.value.trim() || campo.getAttribute('data-auto') === '1')) {
      campo.value = j.host;
      campo.setAttribute('data-auto', '1');
    }
  } catch (e) {
    msg.textContent = '';
  }
}
