/*
 * The borrowing steps return at once and change no shared state.
 */
#include "board/borrowing.h"
void borrowFromTens() {}
void borrowThroughHundreds() {}
void borrowHundredForTens() {}
void breakHundred() {}
