// The handler of the header's "Archivos" button, which opens the archive explorer.
_porId('headerArchBtn').addEventListener('click', () => { abrirExplorador(); });
