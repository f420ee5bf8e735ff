// What the last PDF intake found, for its report: why each file was asked at the tax authority
// or left out, and how many keys came from QR codes (or that this browser reads none).

export let _mhDiag = null;
export let _sinLectorQR = undefined;
export let _qrLeidos = 0;

export function ponerDiagnosticoIngreso(diag) { _mhDiag = diag; }
export function ponerSinLectorQR(si) { _sinLectorQR = si; }
export function ponerQrLeidos(n) { _qrLeidos = n; }
