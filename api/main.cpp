/*
 * Hands control to main_engine and returns its result as exit status.
 */
#include "api/ciclo_vida.h"

int main() { return velarix::main_engine(); }
