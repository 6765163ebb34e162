// The take-away animations of tile mode.
#pragma once

void takeAwayOnes();
void takeAwayTens();
void takeAwayTensAfterBorrow();
void takeAwayTensAfterDoubleBorrow();
void takeAwayHundreds();
