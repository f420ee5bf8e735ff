// The handler of the inbox panel's "Verificar Receptor" button.
_porId('btnBandejaVerificarReceptor').addEventListener('click', () => { verificarReceptor(); });
