#include "engine/lifecycle.h"
namespace velarix {
int main_engine() { return 0; }
}  // namespace velarix
