// The handler of the shared PDF viewer's close control.
document.querySelector('#pdfModal [data-cerrar]').addEventListener('click', () => { cerrarPDF(); });
