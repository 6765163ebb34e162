/*
 * Defines the problem and generator state; draws give 0, seeding changes nothing.
 */
#include "tests/problem.h"
ProblemVariables Problem;
RandomGenerator Random;
float drawRandom() { return 0; }
void seedRandom(double) {}
void splitProblemDigits() {}
