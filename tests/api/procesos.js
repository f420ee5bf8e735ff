// Processes a test looks for by what their command line names (the print browser runs with
// its profile inside the engine's temporary folder).
'use strict';
const fs = require('node:fs');
const { seCumple } = require('../espera');

// Whether the process runs (a zombie no longer does).
function vivo(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const estado = stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3);
    return estado !== 'Z' && estado !== 'X';
  } catch { return false; }
}

// Live processes whose command line names the folder.
function procesosDe(carpeta) {
  return fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n)).map(Number).filter((pid) => {
    try { return vivo(pid) && fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(carpeta); } catch { return false; }
  });
}

// After the engine was killed its print browser follows it; what still runs after the wait
// is killed by its pid, so that the folder can go.
async function acabarProcesosDe(carpeta, ms = 15000) {
  await seCumple(() => procesosDe(carpeta).length === 0, ms, 50);
  for (const pid of procesosDe(carpeta)) try { process.kill(pid, 'SIGKILL'); } catch { /* gone */ }
  await seCumple(() => procesosDe(carpeta).length === 0, ms, 50);
}

module.exports = { vivo, procesosDe, acabarProcesosDe };
