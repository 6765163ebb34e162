/*
 * Defines the Brelix form and calls activities through non-null function pointers.
 */
#include "shell/main_menu.h"
const FormDescription Brelix{"Brelix", "Velkora Ver2.0", 3, 12, 17, 47, {}, nullptr, {}};
void runActivity(void (*activity)()) { activity(); }
