#pragma once
namespace velarix {
// Start-up, serving and exit of the engine process; answers the exit status.
int main_engine();
}  // namespace velarix
