// The page's shared state: the registers and the lists, flags and marks that more than one file
// writes. Every file reads them by name; only the setters here replace them, so each change of
// the state is a call a reader (and a search) can follow.

export let docs = [];             // purchase-side document records
export let bandejaCorreo = [];    // inbox: records of the last mail download
export let ventasDocs = [];       // the taxpayer's own sales
export let cuentasGuardadas = []; // saved mail accounts
export let logTimer = null;       // timer of the download's status poll
export let descargando = false;   // a download is running
export let numCuentas = 1;        // number of mail account rows
export let _perfiles = {};        // the stored taxpayer profiles, by key
export let _perfilActivoKey = ''; // the key of the active profile
export let _serverDocsIndex = null; // the engine's saved documents of the inbox, by key
export let _folioActual = '';     // the first folio of the book being printed
export let _sucFiltroLibro = '';  // the branch the books are filtered by ('' for all)
export let _vRenderSuspendido = false; // the sales register is not redrawn while the period is set
export let _eventosInval = 0;     // invalidation events read in the last sales load
export let _invalAplicados = 0;   // sales those events annulled
export let _invalSinEfecto = [];  // events whose annulled document was not found
export let _zipCap = null;        // where the exporters deliver their files instead of downloading

export function ponerDocs(lista) { docs = lista; }
export function ponerBandejaCorreo(lista) { bandejaCorreo = lista; }
export function ponerVentasDocs(lista) { ventasDocs = lista; }
export function ponerCuentasGuardadas(lista) { cuentasGuardadas = lista; }
export function ponerLogTimer(t) { logTimer = t; }
export function ponerDescargando(si) { descargando = si; }
export function ponerPerfiles(perfiles) { _perfiles = perfiles; }
export function ponerPerfilActivoKey(clave) { _perfilActivoKey = clave; }
export function ponerServerDocsIndex(indice) { _serverDocsIndex = indice; }
export function ponerFolioActual(folio) { _folioActual = folio; }
export function ponerSucFiltroLibro(nombre) { _sucFiltroLibro = nombre; }
export function ponerVRenderSuspendido(si) { _vRenderSuspendido = si; }
export function ponerInvalidaciones(eventos, aplicados, sinEfecto) {
  _eventosInval = eventos;
  _invalAplicados = aplicados;
  _invalSinEfecto = sinEfecto;
}
export function ponerZipCap(destino) { _zipCap = destino; }

// The books: records added to and taken from the purchases and sales lists in place, so that a
// caller holding a list sees the change.
function _quitarDeLista(lista, quitar) {
  let n = 0;
  for (const d of lista) if (!quitar(d)) lista[n++] = d;
  lista.length = n;
}
export function agregarCompra(d) { docs.push(d); } // a purchase appended to `docs`
export function quitarCompra(i) { docs.splice(i, 1); } // the purchase at position i removed
export function quitarCompras(quitar) { _quitarDeLista(docs, quitar); } // those `quitar` picks, removed
export function agregarVenta(d) { ventasDocs.push(d); } // a sale appended to `ventasDocs`
export function quitarVenta(i) { ventasDocs.splice(i, 1); } // the sale at position i removed
export function quitarVentas(quitar) { _quitarDeLista(ventasDocs, quitar); } // those `quitar` picks, removed
export function vaciarVentas() { ventasDocs.length = 0; } // every sale removed
export function anotarInvalidacionSinEfecto(evento) { _invalSinEfecto.push(evento); } // an event that annulled nothing

// The documents and the authority: the inbox changed in place, so that a view holding the list
// sees the change.
export function quitarDeBandeja(i) { bandejaCorreo.splice(i, 1); }
export function vaciarBandeja() { bandejaCorreo.length = 0; }
export function llenarBandeja(lista) { bandejaCorreo.length = 0; lista.forEach((d) => { bandejaCorreo.push(d); }); }

// The shell's and mail's changes in place: each keeps the list or map it changes the same one.
export function agregarCuenta(cuenta) { cuentasGuardadas.push(cuenta); }      // a new saved mail account
export function capturarArchivo(archivo) { _zipCap.push(archivo); }            // a file into the open capture
export function ponerPerfil(clave, perfil) { _perfiles[clave] = perfil; }      // a profile stored under its key
export function quitarPerfil(clave) { delete _perfiles[clave]; }              // a profile removed

// The unarchived work: the authority's answers `r` written into the inbox record `d`, whose
// place in the engine's download stays its own.
export function completarEnBandeja(d, r) {
  const idx = d._idxServidor;
  Object.assign(d, r);
  if (idx !== undefined) d._idxServidor = idx;
}
