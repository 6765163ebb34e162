// The borrowing animations of tile mode.
#pragma once

void borrowFromTens();
void borrowThroughHundreds();
void borrowHundredForTens();
void breakHundred();
