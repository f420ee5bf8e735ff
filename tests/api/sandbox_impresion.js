// Whether the engine's print browser can start here. It runs sandboxed for an ordinary user,
// and inside a chroot the kernel refuses the user namespaces its sandbox needs (on a real
// machine an ordinary user's print works): the print tests are then skipped with that reason,
// never run with the sandbox turned off.
'use strict';
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

let motivo;

// The reason to skip, or false when the print browser starts (or fails for another reason,
// which the print tests themselves then show).
function sinSandboxDeImpresion() {
  if (motivo !== undefined) return motivo;
  motivo = false;
  if (typeof process.getuid !== 'function' || process.getuid() === 0) return motivo;
  const exe = process.env.VELARIX_CHROMIUM || '/usr/bin/chromium';
  if (!fs.existsSync(exe)) return motivo;
  const perfil = fs.mkdtempSync(path.join(os.tmpdir(), 'velarix-sandbox-'));
  try {
    const r = spawnSync(exe, ['--headless=new', '--disable-gpu', '--no-first-run', '--user-data-dir=' + perfil,
      '--dump-dom', 'data:text/html,<p>listo</p>'], { encoding: 'utf8', timeout: 60000 });
    if (r.status === 0 && /listo/.test(r.stdout || '')) return motivo;
    const linea = String(r.stderr || '').split('\n').find((l) => /sandbox|namespace/i.test(l));
    if (linea) motivo = 'el navegador de impresión no puede iniciar su sandbox aquí: ' + linea.trim().slice(0, 200);
  } finally {
    fs.rmSync(perfil, { recursive: true, force: true });
  }
  return motivo;
}

module.exports = { sinSandboxDeImpresion };
