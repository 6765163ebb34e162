/*
 * The take-away steps return at once, leaving tiles and problem digits unchanged.
 */
#include "board/take_away.h"
void takeAwayOnes() {}
void takeAwayTens() {}
void takeAwayTensAfterBorrow() {}
void takeAwayTensAfterDoubleBorrow() {}
void takeAwayHundreds() {}
