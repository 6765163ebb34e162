/*
 * Starts the program by passing the Brelix form to runForms.
 */
#include "shell/program.h"

#include "platform/forms.h"
#include "shell/main_menu.h"
void resetProgram() {}
void runProgram() { runForms(Brelix); }
