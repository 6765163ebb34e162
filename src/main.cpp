// Velkora: chooses the host from the command line and starts the program.
#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::cerr << "velkora: not built yet\n";
  return 1;
}
