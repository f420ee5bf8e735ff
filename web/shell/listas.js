// Page-wide lists and flags that several areas share; declared here once.

var docs = [];             // purchase-side document records
var bandejaCorreo = [];    // inbox: records of the last mail download
var cuentasGuardadas = []; // saved mail accounts
var logTimer = null;       // timer of the download's status poll
var descargando = false;   // a download is running
var numCuentas = 1;        // number of mail account rows
