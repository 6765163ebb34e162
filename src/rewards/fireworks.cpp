/*
 * Both fireworks calls have empty bodies: they return at once, changing nothing.
 */
#include "rewards/fireworks.h"
void fireworksLeft() {}
void fireworksRight() {}
