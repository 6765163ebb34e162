// Key events of f·1 to f·10 and the timer event, served only at poll points.
#pragma once

namespace machine {

using Handler = void (*)();

void onKey(int n, Handler handler);
void enableKey(int n);
// A press of a disabled key is not remembered.
void disableKey(int n);
bool keyEnabled(int n);

// A period of 1 to 86400 seconds; anything else is a run-time error.
void onTimer(int seconds, Handler handler);
void enableTimer();
void disableTimer();

}  // namespace machine
