// The program as a whole: the top of the program layer (src/program: shell, drill,
// records, board, rewards, timing, screens, problem), which reaches
// the learner's files in src/files and the machine in src/machine, never a host.
// main hands runProgram to the host that runs it.
#pragma once

// Puts every program-wide variable into its state at program start.
void resetProgram();
// Runs the program from start-up on the machine started before: the main menu
// until the program ends.
void runProgram();
