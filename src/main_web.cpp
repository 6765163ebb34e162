// Velkora in the browser: the page's host runs the program.
#include "host/web/web_host.h"
#include "program/shell/program.h"

using namespace machine;

int main() { runOnPage(PageProgram{resetProgram, runProgram}); }
