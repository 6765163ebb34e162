// The status the host shows beside the screen (HostStatus): the keys the
// screen takes, and the program's own status, which the machine passes on.
#pragma once

#include <any>
#include <string>
#include <vector>

#include "machine/sjis.h"

namespace machine {

// The program's status from now on, shown to the host as it is.
void showProgramStatus(std::any status);

// A key the screen takes: its key text as readKey gives it (KeyText's for the
// special keys), GRPH held with it, and what it does there (UTF-8).
struct OfferedKey {
  Text key;
  bool graph = false;
  std::string label;
};
// The keys the screen takes from now on, for a host's on-screen keypad; none
// while the screen takes none.
void offerKeys(const std::vector<OfferedKey>& keys);

}  // namespace machine
