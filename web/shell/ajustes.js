// Settings of the page that the access lock reads before anything else.

// Local-storage key of the access password's verifier.
export const PASS_KEY = 'dte_access_hash';
// First-use password: opens the lock only while no password has been chosen.
export const PASS_INICIAL = 'iva2025';
