// Settings of the page that the access lock reads before anything else.

// Local-storage key of the access password's verifier.
var PASS_KEY = 'dte_access_hash';
// First-use password: opens the lock only while no password has been chosen.
var PASS_INICIAL = 'iva2025';
