/*
 * Holds one constant form description and no behaviour of its own.
 */
#include "shell/speed_form.h"
const FormDescription Sp_s{"Sp_s", "", 3, 8, 21, 54, {}, nullptr, {}};
