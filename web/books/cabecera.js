// The handler of the nav bar's settlement button, which opens the F-07 settlement dialog.
_porId('navLiquidacionBtn').addEventListener('click', () => { abrirLiquidacionIVA(); });
