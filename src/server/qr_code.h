// A QR code as an SVG picture, for the pupils' address on the classroom screen.
#pragma once

#include <string>

// Black modules on white with the four-module quiet zone, scaled by the
// viewer; empty when the text cannot be encoded.
std::string qrCodeSvg(const std::string& text);
