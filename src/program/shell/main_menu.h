// The main menu Brelix and its activity frame.
#pragma once

#include "machine/forms.h"

extern const machine::FormDescription Brelix;

// Hides the forms layer, switches to mode 1, runs the activity, switches back
// to mode 82 and shows the forms layer again.
void runActivity(void (*activity)());
