// The handlers of the access lock's markup: Enter in the password field enters as the button does.
_porId('loginPass').addEventListener('keydown', (ev) => { if (ev.key === 'Enter') verificarAcceso(); });
_porId('btnLoginOjo').addEventListener('click', () => { toggleLoginPass(); });
_porId('btnLoginEntrar').addEventListener('click', () => { verificarAcceso(); });
