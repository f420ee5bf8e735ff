// Page-wide lists and flags that several areas share; declared here once. The three document
// lists are properties of window, like the page's functions, because other scripts replace
// them whole and the tests reach them as window.docs; the rest are reassigned by the mail area.

window.docs = [];          // purchase-side document records
window.bandejaCorreo = []; // inbox: records of the last mail download
window.ventasDocs = [];    // the taxpayer's own sales
let cuentasGuardadas = []; // saved mail accounts
let logTimer = null;       // timer of the download's status poll
let descargando = false;   // a download is running
let numCuentas = 1;        // number of mail account rows
