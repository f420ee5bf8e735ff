// The names the page gives code outside its modules, on window under the same names: its
// functions as they are, its registers and state as read-only views of the modules that hold them.
import { velarixNotify } from './shell/avisos.js';
import { PASS_INICIAL, PASS_KEY } from './shell/ajustes.js';
import {
  _ayudaZonaFranca, _dlBlob, _fusionarDoc, _gravT, _impGravVal, _kk, _mesNombre, _recibeExportaciones, dlB, dlBRaw,
  docIncompleto, esParaCompras, esParaLibro, estaAnulado, ffecha, fmt, mapT, MESES,
} from './shell/helpers.js';
import {
  _eventosInval, _folioActual, _invalAplicados, _perfilActivoKey, _perfiles, _serverDocsIndex, _sucFiltroLibro,
  _zipCap, agregarCompra, agregarVenta, bandejaCorreo, cuentasGuardadas, descargando, docs, logTimer, numCuentas,
  ponerBandejaCorreo, ponerCuentasGuardadas, ponerDescargando, ponerDocs, ponerFolioActual, ponerInvalidaciones,
  ponerLogTimer, ponerPerfil, ponerPerfilActivoKey, ponerPerfiles, ponerServerDocsIndex, ponerSucFiltroLibro,
  ponerVentasDocs, ponerVRenderSuspendido, ponerZipCap, quitarCompra, quitarPerfil, quitarVenta, vaciarBandeja,
  vaciarVentas, ventasDocs,
} from './shell/estado.js';
import { _archApi, _archB64, _archCarpetaDe, _archTraerDoc, _srvAvisado, _srvCaido } from './shell/archivo_comun.js';
import { abrirContacto, aplicarLogo, cerrarSesion, cerrarVal, sp } from './shell/navegacion.js';
import { pedirContrasena } from './shell/dialogos.js';
import { _autoSetPeriodo } from './shell/periodo_auto.js';
import {
  cambiarContrasenaForm, comprobarPass, guardarPass, hashPass, showLoginErr, toggleLoginPass, verificarAcceso,
} from './shell/acceso.js';
import {
  _hayDatosCargados, _limpiarTodoPorCambioContribuyente, _refrescarPorContribuyente, _renderHeaderContribLabel,
  _savePerfiles, getCfg, getCfgEfectiva, seleccionarContribuyente,
} from './shell/perfiles.js';
import {
  _filtrarContribuyentes, _renderMenuContribuyente, cerrarMenuContribuyente, toggleMenuContribuyente,
} from './shell/perfiles_menu.js';
import {
  _renderPerfilActivoLabel, _renderPerfilSelect, abrirNuevoPerfil, cargarPerfil, editarPerfilSeleccionado,
  eliminarPerfil, guardarPerfil,
} from './shell/perfiles_editor.js';
import {
  _sucAgregarFila, _sucLeer, _sucNormCodigo, _sucRender, sucursalDe, sucursalesActivas,
} from './shell/sucursales.js';
import {
  _actualizarBotonSucursales, _celdaSucursal, _sucAsignar, _sucAsignarMarcadas, _sucMarcadas, _sucMarcar,
  _sucMarcarTodas, _sucQuitarFila, _sucSel, _sucVerFiltro, abrirAsignarSucursal,
} from './shell/sucursales_compras.js';
import {
  _actualizarInfoCuentas, _deobf, cambiarProvCuenta, cargarCuentasGuardadas, editarPass, eliminarCuenta, getCuentas,
  guardarCuenta, guardarCuentasEnStorage, renderCuentas, showAddCuenta, toggleActivaCuenta, toggleNewPass,
  toggleTodasCuentas,
} from './mail/cuentas.js';
import { detectarServidorAuto } from './mail/deteccion.js';
import { conectarMicrosoft, reconectarMicrosoft } from './mail/microsoft.js';
import {
  _arrancarDescarga, _retomada, confirmarModo, detenerDescarga, iniciarDescarga, limpiarTodoSinBuscar, pollLog,
  resetBtns, showMsg,
} from './mail/descarga.js';
import { _jsonDTETolerante, parseJSON } from './documents/lector_dte.js';
import {
  _cargarBandejaServidor, _motivoNoPasa, _serverIdx, actualizarMetricas, actualizarMetricasLocal, buscarDocs, delDoc,
  getEstadoLibroBadge, limpiarDocs, limpiarFiltrosDocs, renderDocs, verMotivoNoPasa,
} from './documents/bandeja.js';
import {
  _carpetaSegura, _lastValUrl, _recCarpeta, _recNorm, _setPdfFrame, _zipDocsJSON, _zipDocsPDF, cerrarPDF, dlJSON,
  dlJSONBandeja, dlPDFBandeja, dlTodoJSON, dlTodoPDF, validarMHBandeja, validarMHDoc, validarMHUrl, verPDF,
  verPDFBandeja,
} from './documents/archivos.js';
import {
  _abrirDescargaBandeja, _dlbConfirmar, _dlbGrupos, _dlbLista, _dlbTipo, _dlbToggle, _zipDescargaFinal,
  dlTodoJSONBandeja, dlTodoPDFBandeja,
} from './documents/descarga_bandeja.js';
import {
  _folioLibro, _setPeriodoDesdeFecha, _sucFiltroCambio, _sucRefrescarSelectores, clasificarExport, encabezadoLibro,
  getClienteActivo, getPeriodo, MH_CLASE, MH_CLASIF, MH_SECTOR, MH_TCOSTO, MH_TIPO, MH_TIPOQ, mhClase, mhQ, mhR, mhS,
  mhT, mhTipo, needsZero, nombreDestinoExport, PAISES_CA, pasaFiltroSucursal, qrst, qrst_se, qrst_ventas,
} from './books/periodo.js';
import { _abrirImpresion, _docImpresion, _libroPrintHTML, _libroPrintHTMLPorPartes } from './books/impresion.js';
import { _conFolio, _folioKey, _folioRecordar, _folioSiguiente } from './books/folio.js';
import { _filtrarTablaCols, filtrarLibroTabla } from './books/filtros_libro.js';
import { _xbd, _xput, _XSTY, _xstyleData, _xstyleRange } from './books/celdas_xlsx.js';
import { dlA3CSV, dlAnexo3ComprasCSV, getA3Rows } from './books/anexo3.js';
import {
  _avisoExcluidos, dlLibroExcel, genLibro, genLibroPrintable, getLibroRows, imprimirLibro,
} from './books/libro_compras.js';
import {
  _actualizarBotonIdentProv, _selQRSTCompras, eliminarDoc, limpiarCompras, limpiarFiltrosCompras, limpiarVistaLibro,
  limpiarVistasCompras, renderCompras, setQRSTCompra,
} from './books/compras_registro.js';
import { _avisoJSON, handleFilesCompras } from './books/compras_ingreso.js';
import { _impConfirmar, _importarDocsACompras, _impToggleTodos, importarDesdeCorreo } from './books/compras_bandeja.js';
import { _refrescarVentas } from './books/compras_vistas.js';
import { _stem } from './books/compras_carga.js';
import {
  abrirAgregarManual, agregarManual, calcTotalesManual, deseleccionarTodosEdit, editarDoc, editSeleccionados,
  eliminarSeleccionados, eliminarUno, guardarEdicionDoc, limpiarFiltrosEdit, limpiarFormManual, renderEdit,
  seleccionarTodosEdit, showMsgM, toggleSelEdit, toggleTodosEdit,
} from './books/compra_manual.js';
import { _codigoInvalidadoDe, _invalPendientes, esEventoInvalidacion } from './books/ventas_invalidacion.js';
import { _parseVentaJSON, cargarVentasJSON } from './books/ventas_ingreso.js';
import {
  actualizarSummVentas, dlVentasExcel, eliminarVenta, getVentasPeriodo, limpiarFiltrosVentas, limpiarVentas,
  limpiarVistasVentas, renderVentas, setQRVenta,
} from './books/ventas_registro.js';
import { _vDebitoDe, _vRecalc, agregarVentaManual, editarVenta } from './books/venta_manual.js';
import { imprimirLibroGen } from './books/ventas_libros_comun.js';
import {
  dlLibroVentasCsfExcel, genLibroVentasCsf, genLibroVentasCsfPrintable, getVentasCsfRows, htmlLibroVentasCsf,
  limpiarLibroVentasCsf,
} from './books/libro_csf.js';
import {
  _calcResumenCCF, dlLibroVentasCcfExcel, genLibroVentasCcf, genLibroVentasCcfPrintable, getVentasCcfRows,
  limpiarLibroVentasCcf,
} from './books/libro_ccf.js';
import { dlAnexoCsfCSV } from './books/anexo_csf.js';
import { dlAnexoCcfCSV } from './books/anexo_ccf.js';
import {
  _renderVerReceptor, eliminarPorReceptor, eliminarPorReceptorTipo, verificarEmisor, verificarReceptor,
} from './books/verificacion_receptor.js';
import { _anxMarcado } from './books/anexos_cuadro.js';
import { dlPercepCSV, dlPercepExcel, genPercep, getPercepRows, limpiarPercepciones } from './books/percepciones.js';
import {
  abrirAgregarRetencion, cargarRetencionesJSON, dlRetCSV, dlRetExcel, editarRetencion, eliminarRetencion, genRet, getRetRows,
  importarRetencionesDesdeCorreo, limpiarRetenciones,
} from './books/retenciones.js';
import {
  abrirAgregarAnticipo, cargarAnticiposJSON, dlAntCSV, dlAntExcel, eliminarAnticipo, genAnt, getAntRows,
  importarAnticiposDesdeCorreo, limpiarAnticipos,
} from './books/anticipos.js';
import {
  _guardarSEQrst, _parseSujetoExcluidoJSON, abrirAgregarSujeto, cargarSujetosJSON, dlA5CSV, dlA5Excel, editarSEQrst,
  eliminarSujetoExcl, genA5, getA5Rows, importarSujetosDesdeCorreo, limpiarSujetosExcl,
} from './books/sujetos_excluidos.js';
import {
  _elimDeAnexo, _impAnexo, _impAnexoAplicar, _impAnexoConfirmar, _impAnexoToggle, _limpiarAnexo,
} from './books/anexos_bandeja.js';
import {
  _liqCalcular, _liqCompras, _liqCore, _liqRecalc, _liqVentas, abrirLiquidacionIVA, calcularLiquidacion,
  cerrarLiquidacionIVA,
} from './books/liquidacion.js';
import { _addLibrosPDF, _finalizarZip, descargarLibrosYAnexos } from './books/zip_periodo.js';
import { _archEjecutar, _archLibrosPDF, _archRecolectar, _pdfSinNavegador, archivarPeriodo } from './archive/archivar.js';
import { _archBotonEn } from './archive/oferta_archivar.js';
import { _archDocumentos } from './archive/documentos_soporte.js';
import { _archTam } from './archive/tamano_archivo.js';
import {
  _archBajar, _archBorrar, _archRenderPanel, _expAbrirPeriodo, _expArbol, _expBorrar, _expCargar,
  _expContenido, _expEntrar, _expIconoArchivo, _expIr, _expPintar, _expRuta, abrirExplorador, cerrarExplorador,
} from './archive/explorador.js';
import { _respApi, _respAuto, _respConfig, _respDescargar, _respRestaurar } from './archive/respaldo.js';
import { _leerQRImagen, _qrDisponibleNavegador } from './pdfread/qr_imagen.js';
import { _leerQRPagina } from './pdfread/qr_pagina.js';
import { _llaveDeQR } from './pdfread/llave_qr.js';
import {
  _dirProvCargar, _dirProvGuardar, _docContribuyente, _provPendientes, _recClave, _receptoresCargar,
  _receptoresDistintos, _receptorNorm, aprenderReceptorDeDocs, dirProvAprender, dirProvCompletar, dirProvRecordar,
  esNombreReceptor, limpiarReceptoresConocidos, receptorMarcar,
} from './authority/directorio.js';
import { _nitClave } from './authority/titular_documento.js';
import {
  _actualizarBotonVentas, _posiblesVentas, _quitarPosiblesVentas, revisarPosiblesVentas,
} from './authority/apartados_compras.js';
import {
  _mhDepurarReceptor, _mhDepurarReceptorGrupo, _mismoNombre, _nombresReceptorConocidos, _provClaves, _provEnBandeja,
  _provGrupos, _provGuardar, _provVerDoc, depurarPorReceptoresConocidos, identificarProveedores,
} from './authority/reglas_receptor.js';
import {
  _actualizarBotonFallos, _codGenConGuiones, _contarProblemas, _mhBarra, _mhBarraCerrar, _mhConsultaManual, _mhConsultarLote,
  _mhFallosGuardados, _mhFormatearCod, _mhInforme, _verDiagnostico, completarDesdeMH, verDocumentosConProblema,
} from './authority/consulta_lote.js';
import {
  _ejecutarValidacionMH, _listaFallidosMH, _probarFechaMH, _reintentarValidacionMH, _valMHCfg,
  _valMHFallidos, _valMHMotivo, _valMHPend, _verFallidoEnTabla, validarAnticipoMH, validarComprasMH,
  validarRetencionesMH, validarSujetosMH, validarTodosMH, validarVentanaMH, validarVentasMH, verificarTodosEnMH,
} from './authority/verificacion.js';
import { _continuarConMH, _qrDeLasPaginas } from './authority/ingreso_pdf.js';
import { _mhDiag, _qrLeidos, _sinLectorQR } from './authority/diagnostico_ingreso.js';

const FUNCIONES = {
  _abrirDescargaBandeja, _abrirImpresion, _actualizarBotonFallos, _actualizarBotonIdentProv,
  _actualizarBotonSucursales, _actualizarBotonVentas, _actualizarInfoCuentas, _addLibrosPDF, _anxMarcado, _archApi,
  _archB64, _archBajar, _archBorrar, _archBotonEn, _archCarpetaDe, _archDocumentos, _archEjecutar, _archLibrosPDF,
  _archRecolectar, _archRenderPanel, _archTam, _archTraerDoc, _arrancarDescarga, _autoSetPeriodo, _avisoExcluidos,
  _avisoJSON, _ayudaZonaFranca, _calcResumenCCF, _cargarBandejaServidor, _carpetaSegura, _celdaSucursal,
  _codGenConGuiones, _codigoInvalidadoDe, _conFolio, _contarProblemas, _continuarConMH, _deobf, _dirProvCargar,
  _dirProvGuardar, _dlBlob, _dlbConfirmar, _dlbToggle, _docContribuyente, _docImpresion, _ejecutarValidacionMH,
  _elimDeAnexo, _expAbrirPeriodo, _expBorrar, _expCargar, _expContenido, _expEntrar, _expIconoArchivo, _expIr,
  _expPintar, _filtrarContribuyentes, _filtrarTablaCols, _finalizarZip, _folioKey, _folioLibro, _folioRecordar,
  _folioSiguiente, _fusionarDoc, _gravT, _guardarSEQrst, _hayDatosCargados, _impAnexo, _impAnexoAplicar,
  _impAnexoConfirmar, _impAnexoToggle, _impConfirmar, _impGravVal, _impToggleTodos, _importarDocsACompras,
  _jsonDTETolerante, _kk, _leerQRImagen, _leerQRPagina, _libroPrintHTML, _libroPrintHTMLPorPartes, _limpiarAnexo,
  _limpiarTodoPorCambioContribuyente, _liqCalcular, _liqCompras, _liqCore, _liqRecalc, _liqVentas, _listaFallidosMH,
  _llaveDeQR, _mesNombre, _mhBarra, _mhBarraCerrar, _mhConsultaManual, _mhConsultarLote, _mhDepurarReceptor,
  _mhDepurarReceptorGrupo, _mhFormatearCod, _mhInforme, _mismoNombre, _motivoNoPasa, _nitClave,
  _nombresReceptorConocidos, _parseSujetoExcluidoJSON, _parseVentaJSON, _posiblesVentas, _probarFechaMH,
  _provGuardar, _provPendientes, _provVerDoc, _qrDeLasPaginas, _qrDisponibleNavegador, _quitarPosiblesVentas,
  _recCarpeta, _recClave, _recNorm, _receptorNorm, _receptoresCargar, _receptoresDistintos, _recibeExportaciones,
  _refrescarPorContribuyente, _refrescarVentas, _reintentarValidacionMH, _renderHeaderContribLabel,
  _renderMenuContribuyente, _renderPerfilActivoLabel, _renderPerfilSelect, _renderVerReceptor, _respApi, _respAuto,
  _respConfig, _respDescargar, _respRestaurar, _savePerfiles, _selQRSTCompras, _serverIdx, _setPdfFrame,
  _setPeriodoDesdeFecha, _srvCaido, _stem, _sucAgregarFila, _sucAsignar, _sucAsignarMarcadas, _sucFiltroCambio,
  _sucLeer, _sucMarcar, _sucMarcarTodas, _sucNormCodigo, _sucQuitarFila, _sucRefrescarSelectores, _sucRender,
  _vDebitoDe, _vRecalc, _verDiagnostico, _verFallidoEnTabla, _xbd, _xput, _xstyleData, _xstyleRange,
  _zipDescargaFinal, _zipDocsJSON, _zipDocsPDF, abrirAgregarAnticipo, abrirAgregarManual, abrirAgregarRetencion,
  abrirAgregarSujeto, abrirAsignarSucursal, abrirContacto, abrirExplorador, abrirLiquidacionIVA, abrirNuevoPerfil,
  actualizarMetricas, actualizarMetricasLocal, actualizarSummVentas, agregarCompra, agregarManual, agregarVenta,
  agregarVentaManual, aplicarLogo,
  aprenderReceptorDeDocs, archivarPeriodo, buscarDocs, calcTotalesManual, calcularLiquidacion, cambiarContrasenaForm,
  cambiarProvCuenta, cargarAnticiposJSON, cargarCuentasGuardadas, cargarPerfil, cargarRetencionesJSON,
  cargarSujetosJSON, cargarVentasJSON, cerrarExplorador, cerrarLiquidacionIVA, cerrarMenuContribuyente, cerrarPDF,
  cerrarSesion, cerrarVal, clasificarExport, completarDesdeMH, comprobarPass, conectarMicrosoft, confirmarModo,
  delDoc, depurarPorReceptoresConocidos, descargarLibrosYAnexos, deseleccionarTodosEdit, detectarServidorAuto,
  detenerDescarga, dirProvAprender, dirProvCompletar, dirProvRecordar, dlA3CSV, dlA5CSV, dlA5Excel,
  dlAnexo3ComprasCSV, dlAnexoCcfCSV, dlAnexoCsfCSV, dlAntCSV, dlAntExcel, dlB, dlBRaw, dlJSON, dlJSONBandeja,
  dlLibroExcel, dlLibroVentasCcfExcel, dlLibroVentasCsfExcel, dlPDFBandeja, dlPercepCSV, dlPercepExcel, dlRetCSV,
  dlRetExcel, dlTodoJSON, dlTodoJSONBandeja, dlTodoPDF, dlTodoPDFBandeja, dlVentasExcel, docIncompleto, editarDoc,
  editarPass, editarPerfilSeleccionado, editarRetencion, editarSEQrst, editarVenta, eliminarAnticipo, eliminarCuenta,
  eliminarDoc, eliminarPerfil, eliminarPorReceptor, eliminarPorReceptorTipo, eliminarRetencion,
  eliminarSeleccionados, eliminarSujetoExcl, eliminarUno, eliminarVenta, encabezadoLibro, esEventoInvalidacion,
  esNombreReceptor, esParaCompras, esParaLibro, estaAnulado, ffecha, filtrarLibroTabla, fmt, genA5, genAnt, genLibro,
  genLibroPrintable, genLibroVentasCcf, genLibroVentasCcfPrintable, genLibroVentasCsf, genLibroVentasCsfPrintable,
  genPercep, genRet, getA3Rows, getA5Rows, getAntRows, getCfg, getCfgEfectiva, getClienteActivo, getCuentas,
  getEstadoLibroBadge, getLibroRows, getPercepRows, getPeriodo, getRetRows, getVentasCcfRows, getVentasCsfRows,
  getVentasPeriodo, guardarCuenta, guardarCuentasEnStorage, guardarEdicionDoc, guardarPass, guardarPerfil,
  handleFilesCompras, hashPass, htmlLibroVentasCsf, identificarProveedores, importarAnticiposDesdeCorreo,
  importarDesdeCorreo, importarRetencionesDesdeCorreo, importarSujetosDesdeCorreo, imprimirLibro, imprimirLibroGen,
  iniciarDescarga, limpiarAnticipos, limpiarCompras, limpiarDocs, limpiarFiltrosCompras, limpiarFiltrosDocs,
  limpiarFiltrosEdit, limpiarFiltrosVentas, limpiarFormManual, limpiarLibroVentasCcf, limpiarLibroVentasCsf,
  limpiarPercepciones, limpiarReceptoresConocidos, limpiarRetenciones, limpiarSujetosExcl, limpiarTodoSinBuscar,
  limpiarVentas, limpiarVistaLibro, limpiarVistasCompras, limpiarVistasVentas, mapT, mhClase, mhQ, mhR, mhS, mhT,
  mhTipo, needsZero, nombreDestinoExport, parseJSON, pasaFiltroSucursal, pedirContrasena, pollLog,
  ponerBandejaCorreo, ponerCuentasGuardadas, ponerDescargando, ponerDocs, ponerFolioActual, ponerInvalidaciones,
  ponerLogTimer, ponerPerfil, ponerPerfilActivoKey, ponerPerfiles, ponerServerDocsIndex, ponerSucFiltroLibro,
  ponerVRenderSuspendido, ponerVentasDocs, ponerZipCap, qrst, qrst_se, qrst_ventas, quitarCompra, quitarPerfil,
  quitarVenta, receptorMarcar,
  reconectarMicrosoft, renderCompras, renderCuentas, renderDocs, renderEdit, renderVentas, resetBtns,
  revisarPosiblesVentas, seleccionarContribuyente, seleccionarTodosEdit, setQRSTCompra, setQRVenta, showAddCuenta,
  showLoginErr, showMsg, showMsgM, sp, sucursalDe, sucursalesActivas, toggleActivaCuenta, toggleLoginPass,
  toggleMenuContribuyente, toggleNewPass, toggleSelEdit, toggleTodasCuentas, toggleTodosEdit, vaciarBandeja,
  vaciarVentas, validarAnticipoMH,
  validarComprasMH, validarMHBandeja, validarMHDoc, validarMHUrl, validarRetencionesMH, validarSujetosMH,
  validarTodosMH, validarVentanaMH, validarVentasMH, velarixNotify, verDocumentosConProblema, verMotivoNoPasa,
  verPDF, verPDFBandeja, verificarAcceso, verificarEmisor, verificarReceptor, verificarTodosEnMH,
};

// Each view reads the module's binding, so it always shows the current value.
const VISTAS = {
  MESES: () => MESES,
  MH_CLASE: () => MH_CLASE,
  MH_CLASIF: () => MH_CLASIF,
  MH_SECTOR: () => MH_SECTOR,
  MH_TCOSTO: () => MH_TCOSTO,
  MH_TIPO: () => MH_TIPO,
  MH_TIPOQ: () => MH_TIPOQ,
  PAISES_CA: () => PAISES_CA,
  PASS_INICIAL: () => PASS_INICIAL,
  PASS_KEY: () => PASS_KEY,
  _XSTY: () => _XSTY,
  _dlbGrupos: () => _dlbGrupos,
  _dlbLista: () => _dlbLista,
  _dlbTipo: () => _dlbTipo,
  _eventosInval: () => _eventosInval,
  _expArbol: () => _expArbol,
  _expRuta: () => _expRuta,
  _folioActual: () => _folioActual,
  _invalAplicados: () => _invalAplicados,
  _invalPendientes: () => _invalPendientes,
  _lastValUrl: () => _lastValUrl,
  _mhDiag: () => _mhDiag,
  _mhFallosGuardados: () => _mhFallosGuardados,
  _pdfSinNavegador: () => _pdfSinNavegador,
  _perfilActivoKey: () => _perfilActivoKey,
  _perfiles: () => _perfiles,
  _provClaves: () => _provClaves,
  _provEnBandeja: () => _provEnBandeja,
  _provGrupos: () => _provGrupos,
  _qrLeidos: () => _qrLeidos,
  _retomada: () => _retomada,
  _serverDocsIndex: () => _serverDocsIndex,
  _sinLectorQR: () => _sinLectorQR,
  _srvAvisado: () => _srvAvisado,
  _sucFiltroLibro: () => _sucFiltroLibro,
  _sucMarcadas: () => _sucMarcadas,
  _sucSel: () => _sucSel,
  _sucVerFiltro: () => _sucVerFiltro,
  _valMHCfg: () => _valMHCfg,
  _valMHFallidos: () => _valMHFallidos,
  _valMHMotivo: () => _valMHMotivo,
  _valMHPend: () => _valMHPend,
  _zipCap: () => _zipCap,
  bandejaCorreo: () => bandejaCorreo,
  cuentasGuardadas: () => cuentasGuardadas,
  descargando: () => descargando,
  docs: () => docs,
  editSeleccionados: () => editSeleccionados,
  logTimer: () => logTimer,
  numCuentas: () => numCuentas,
  ventasDocs: () => ventasDocs,
};

for (const [nombre, f] of Object.entries(FUNCIONES)) Object.defineProperty(window, nombre, { value: f, enumerable: true });
for (const [nombre, leer] of Object.entries(VISTAS)) Object.defineProperty(window, nombre, { get: leer, enumerable: true });
