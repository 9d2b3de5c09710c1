#pragma once
// The program's start-up on the UI thread, shared by every platform's main.

namespace app {

// Runs the program; returns the process exit code (the caller ends the process with it at once).
int run_program();

}  // namespace app
