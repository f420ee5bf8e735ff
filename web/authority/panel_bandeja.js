// The handlers of the inbox panel's buttons that call the tax authority: validation, completion
// of PDF-only documents, the suppliers it does not name and the documents it could not give.
_porId('btnBandejaValidarMH').addEventListener('click', () => { validarTodosMH(); });
_porId('btnCompletarMH').addEventListener('click', () => { completarDesdeMH(); });
_porId('btnIdentProvB').addEventListener('click', () => { identificarProveedores(true); });
_porId('btnDocProblemaB').addEventListener('click', () => { verDocumentosConProblema(); });
