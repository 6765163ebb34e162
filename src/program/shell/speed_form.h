// The speed form Sp_s (module SP_S).
#pragma once

#include "machine/forms.h"

extern const machine::FormDescription Sp_s;
