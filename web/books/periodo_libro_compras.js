// The handler of the purchases book's branch selector in its period card: a new branch redraws the book.
_porId('sucSel_lAnio').addEventListener('change', (ev) => { _sucFiltroCambio(ev.currentTarget.value, genLibro); });
