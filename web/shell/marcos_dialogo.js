// The handler of the shared validation window's close control.
document.querySelector('#valModal [data-cerrar]').addEventListener('click', () => { cerrarVal(); });
