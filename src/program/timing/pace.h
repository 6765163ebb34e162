// The pace of the animations on a fast machine, here and nowhere else.
#pragma once

// One dot of movement: a slide of 400 steps lasts about two seconds.
constexpr int AnimationStepMs = 5;
// The pause of the animations, the empty loop of 5001 passes.
constexpr int AnimationPauseMs = 500;
// One burst of the fireworks.
constexpr int FireworksBurstMs = 5;

// After one step of a moving block.
void animationStep();
// The pause between the stages of an animation.
void animationPause();
// After one burst of the fireworks.
void fireworksBurstDelay();
