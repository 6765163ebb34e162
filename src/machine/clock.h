// The wall clock as the old run time shows it.
#pragma once

#include "machine/sjis.h"

namespace machine {

// "HH:MM:SS"; hundredths of 50 or more count as one more second.
Text timeText();
// "YYYY-MM-DD", ten characters whatever the clock says: the year's last four digits.
Text dateText();

}  // namespace machine
