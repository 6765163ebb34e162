/*
 * Holds the pools; building leaves them alone and picking reports false.
 */
#include "tests/problem_pools.h"
PoolVariables Pools;
void buildProblemPools() {}
bool pickProblem() { return false; }
