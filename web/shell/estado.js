// The page's shared state: the registers and the lists, flags and marks that more than one file
// writes. Every file reads them by name; only the setters here replace them, so each change of
// the state is a call a reader (and a search) can follow.

let docs = [];             // purchase-side document records
let bandejaCorreo = [];    // inbox: records of the last mail download
let ventasDocs = [];       // the taxpayer's own sales
let cuentasGuardadas = []; // saved mail accounts
let logTimer = null;       // timer of the download's status poll
let descargando = false;   // a download is running
let numCuentas = 1;        // number of mail account rows
let _perfiles = {};        // the stored taxpayer profiles, by key
let _perfilActivoKey = ''; // the key of the active profile
let _serverDocsIndex = null; // the engine's saved documents of the inbox, by key
let _folioActual = '';     // the first folio of the book being printed
let _sucFiltroLibro = '';  // the branch the books are filtered by ('' for all)
let _vRenderSuspendido = false; // the sales register is not redrawn while the period is set
let _eventosInval = 0;     // invalidation events read in the last sales load
let _invalAplicados = 0;   // sales those events annulled
let _invalSinEfecto = [];  // events whose annulled document was not found
let _zipCap = null;        // where the exporters deliver their files instead of downloading

function ponerDocs(lista) { docs = lista; }
function ponerBandejaCorreo(lista) { bandejaCorreo = lista; }
function ponerVentasDocs(lista) { ventasDocs = lista; }
function ponerCuentasGuardadas(lista) { cuentasGuardadas = lista; }
function ponerLogTimer(t) { logTimer = t; }
function ponerDescargando(si) { descargando = si; }
function ponerPerfiles(perfiles) { _perfiles = perfiles; }
function ponerPerfilActivoKey(clave) { _perfilActivoKey = clave; }
function ponerServerDocsIndex(indice) { _serverDocsIndex = indice; }
function ponerFolioActual(folio) { _folioActual = folio; }
function ponerSucFiltroLibro(nombre) { _sucFiltroLibro = nombre; }
function ponerVRenderSuspendido(si) { _vRenderSuspendido = si; }
function ponerInvalidaciones(eventos, aplicados, sinEfecto) {
  _eventosInval = eventos;
  _invalAplicados = aplicados;
  _invalSinEfecto = sinEfecto;
}
function ponerZipCap(destino) { _zipCap = destino; }
