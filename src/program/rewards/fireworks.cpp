#include "program/rewards/fireworks.h"

#include <cmath>

#include "machine/numbers.h"
#include "machine/screen.h"
#include "program/timing/pace.h"

using namespace machine;

namespace {

constexpr float Pi = 3.14159F;

// The two modules draw the same rosette around their own centre.
struct Rosette {
  float centreX;
  float centreY;

  // Worked out in the run time's wider precision, stored as single precision.
  float polarX(float r, float theta) const {
    return static_cast<float>(centreX + static_cast<double>(r) * std::cos(static_cast<double>(theta)));
  }
  float polarY(float r, float theta) const {
    return static_cast<float>(centreY - static_cast<double>(r) * std::sin(static_cast<double>(theta)));
  }

  // A stem, three circles around the burst point and the fill of the smallest.
  void burst(float r, float a, float colour) const {
    const int c = roundHalfEven(colour);
    // Pi as the program writes it, the single-precision 3.14159.
    const auto theta = static_cast<float>(static_cast<double>(a) * static_cast<double>(Pi) / 180.0);
    line(centreX, centreY, polarX(30, theta), polarY(30, theta), c, LineKind::Plain);
    circle(polarX(r, theta), polarY(r, theta), r / 10, c);
    circle(polarX(r, theta), polarY(r, theta), r / 20, c);
    circle(polarX(r, theta), polarY(r, theta), r / 30, c);
    paint(polarX(r, theta), polarY(r, theta), c, c);
    fireworksBurstDelay();
  }

  // Radius outermost: every angle of radius 10 before any of radius 40.
  void burstSet(float firstAngle, float colour) const {
    for (float r = 10; r <= 130; r += 30)
      for (float a = firstAngle; a <= 360; a += 45) burst(r, a, colour);
  }

  void run(float colourA, float colourB) const {
    float pass = 0;
    do {
      colourA = colourA + 1;
      colourB = colourB + 1;
      burstSet(0, colourA);
      burstSet(20, colourB);
      pass = pass + 1;
    } while (pass != 6);
    burstSet(0, 0);
    burstSet(20, 0);
  }
};

}  // namespace

// Module HANABI.
void fireworksLeft() {
  setDisplayMode(2);
  clearScreen();
  Rosette{150, 200}.run(3, 8);
}

// Module HANABI2: draws on the screen as it finds it.
void fireworksRight() { Rosette{350, 180}.run(0, 0); }
