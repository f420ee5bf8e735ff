#include "engine/lifecycle.h"

int main() { return velarix::main_engine(); }
