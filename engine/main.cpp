/*
 * Process entry point; its exit code is whatever main_engine returns.
 */
#include "engine/ciclo_vida.h"

int main() { return velarix::main_engine(); }
