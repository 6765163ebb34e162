/*
 * Encodes the text with libqrencode and draws the dark modules of each row as runs in one SVG
 * path, measured in modules.
 */
#include "server/qr_code.h"

#include <qrencode.h>

#include <memory>

namespace {
constexpr int QuietZone = 4;
}

std::string qrCodeSvg(const std::string& text) {
  // Level M: a screen seen from the back of the room may be partly glared.
  const std::unique_ptr<QRcode, void (*)(QRcode*)> code(QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M),
                                                        QRcode_free);
  if (!code) return "";
  const int width = code->width;
  // The smallest code, 21 modules wide, makes a picture of 29 by 29.
  const int side = width + 2 * QuietZone;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(side) + " " +
                    std::to_string(side) + "\" shape-rendering=\"crispEdges\">";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/><path fill=\"#000\" d=\"";
  for (int y = 0; y < width; ++y) {
    for (int x = 0; x < width;) {
      // Only the lowest bit tells dark from light; libqrencode keeps other flags above it.
      if (!(code->data[y * width + x] & 1)) {
        ++x;
        continue;
      }
      int run = 1;
      while (x + run < width && (code->data[y * width + x + run] & 1)) ++run;
      // Three dark modules at 0, 0 become "M4 4h3v1h-3z".
      svg += "M" + std::to_string(x + QuietZone) + " " + std::to_string(y + QuietZone) + "h" + std::to_string(run) +
             "v1h-" + std::to_string(run) + "z";
      x += run;
    }
  }
  svg += "\"/></svg>";
  return svg;
}
