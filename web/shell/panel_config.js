// The handlers of the settings panel's markup: the password change and the profile editor.
for (const [id, evento, manejador] of [
  ['btnCambiarPass', 'click', () => { cambiarContrasenaForm(); }],
  ['perfilSelect', 'change', () => { cargarPerfil(); }],
  ['btnPerfilEditar', 'click', () => { editarPerfilSeleccionado(); }],
  ['btnPerfilNuevo', 'click', () => { abrirNuevoPerfil(); }],
  ['btnPerfilEliminar', 'click', () => { eliminarPerfil(); }],
  ['btnSucAgregar', 'click', () => { _sucAgregarFila(); }],
  ['btnPerfilGuardar', 'click', () => { guardarPerfil(); }],
]) _porId(id).addEventListener(evento, manejador);
