// The fireworks: fireworksLeft (module HANABI) and fireworksRight (module HANABI2).
#pragma once

void fireworksLeft();
void fireworksRight();
