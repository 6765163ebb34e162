// The program as a whole.
#pragma once

// Puts every program-wide variable into its state at program start.
void resetProgram();
// Runs the program from start-up on the machine started before: the main menu
// until the program ends.
void runProgram();
