// The handlers of the excluded-subjects annex panel's markup.

const _MANEJO_PANEL_ANEXO5 = [
  ['btnGenA5', 'click', () => genA5()],
  ['btnA5CSV', 'click', () => dlA5CSV()],
  ['btnA5Excel', 'click', () => dlA5Excel()],
  ['a5File', 'change', (ev) => cargarSujetosJSON(ev.currentTarget)],
  ['btnImportarSujetosCorreo', 'click', () => importarSujetosDesdeCorreo()],
  ['btnAgregarSujeto', 'click', () => abrirAgregarSujeto()],
  ['btnValidarSujetosMH', 'click', () => validarSujetosMH()],
  ['btnLimpiarSujetos', 'click', () => limpiarSujetosExcl()],
];
for (const [id, evento, manejador] of _MANEJO_PANEL_ANEXO5) document.getElementById(id).addEventListener(evento, manejador);

document.querySelectorAll('#tbA5 tr.libro-colf input.colf').forEach((el) => el.addEventListener('input', () => filtrarLibroTabla('tbA5')));
