// Reading the screen back for tests and scripted runs: the character layer as
// text, and the screen as shown as a PNG picture.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "host/headless/headless_host.h"
#include "machine/screen.h"

using namespace machine;

namespace {

// unique_ptr does not call its deleter on null, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Returns the pixels row by row from the top left. The vector gets its full size first because
// readBackFrame is handed only a bare pointer.
std::vector<uint32_t> shownScreen() {
  std::vector<uint32_t> rgba(static_cast<size_t>(ScreenWidth) * ScreenHeight);
  readBackFrame(rgba.data());
  return rgba;
}

// Finds the first palette entry equal to the colour; a colour outside the palette becomes index 0.
uint8_t paletteIndex(uint32_t colour) {
  for (size_t i = 0; i < Palette.size(); ++i)
    if (Palette[i] == colour) return static_cast<uint8_t>(i);
  return 0;
}

// The half-width font draws lines at some control codes (the forms' frames);
// in text they read as the box-drawing characters they show.
std::string rowUtf8(const Text& sjis) {
  std::string line;
  size_t start = 0;
  // Runs one step past the end so that the last stretch of ordinary text is flushed too. "AB",
  // 0x0b, "C" flushes "AB" at i = 2, adds the corner, and flushes "C" at i = 4. The second byte of
  // a Shift-JIS character is at least 0x40, so the split never cuts one in half.
  for (size_t i = 0; i <= sjis.size(); ++i) {
    const bool control = i < sjis.size() && static_cast<unsigned char>(sjis[i]) < 0x20;
    if (i < sjis.size() && !control) continue;
    line += sjisToUtf8(sjis.substr(start, i - start));
    start = i + 1;
    if (!control) continue;
    switch (sjis[i]) {
      case 0x0b: line += "┘"; break;
      case 0x0c: line += "┐"; break;
      case 0x0d: line += "┌"; break;
      case 0x0e: line += "└"; break;
      case 0x0f: line += "┼"; break;
      case 0x12: line += "─"; break;
      default: line += ' ';
    }
  }
  return line;
}

}  // namespace

std::string textLayerUtf8() {
  std::string out;
  for (int row = 1; row <= TextRows; ++row) {
    std::string line = rowUtf8(textRow(row));
    // On a line of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
    // is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  return out;
}

// A 4-bit indexed picture in the machine's palette: the screen shows nothing
// else, and it keeps the stored pictures small.
bool writeScreenPng(const std::string& path) {
  const std::vector<uint32_t> rgba = shownScreen();
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Made before setjmp, so that a jump back on an error does not skip its destructor. Each byte
  // holds two pixels.
  std::vector<png_byte> row(ScreenWidth / 2);
  // libpng reports an error by jumping back to this setjmp with a value other than zero, so a
  // failure in any png call below ends in this branch.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file.get());
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, ScreenWidth, ScreenHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[16];
  // Palette entries are 0xRRGGBBAA; the alpha byte is left out.
  for (size_t i = 0; i < Palette.size(); ++i)
    colours[i] = {static_cast<png_byte>(Palette[i] >> 24), static_cast<png_byte>(Palette[i] >> 16),
                  static_cast<png_byte>(Palette[i] >> 8)};
  png_set_PLTE(png, info, colours, 16);
  png_write_info(png, info);
  for (int y = 0; y < ScreenHeight; ++y) {
    const uint32_t* line = rgba.data() + static_cast<size_t>(y) * ScreenWidth;
    // The left pixel goes into the high four bits, as PNG wants it: indices 3 and 10 give 0x3A.
    for (int x = 0; x < ScreenWidth; x += 2)
      row[static_cast<size_t>(x / 2)] = static_cast<png_byte>(paletteIndex(line[x]) << 4 | paletteIndex(line[x + 1]));
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // FileCloser drops the result of fclose, so a failed write of buffered data has to be noticed
  // here.
  return std::fflush(file.get()) == 0;
}

// rgba, width and height are set only after the whole picture has been decoded, so they keep their
// old values when the result is false.
bool readPng(const std::string& path, std::vector<uint32_t>& rgba, int& width, int& height) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  png_byte signature[8];
  if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> pixels;
  std::vector<png_bytep> rows;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_init_io(png, file.get());
  // The signature has been read already; without this call libpng would look for it at the current
  // position.
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  // Whatever the stored form, read it as 8-bit RGBA.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Adds an opaque alpha byte to pictures that have none, so that each pixel takes the four bytes
  // the loop below steps by.
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  const size_t stride = png_get_rowbytes(png, info);
  pixels.resize(stride * h);
  rows.resize(h);
  // The row pointers are taken after the resize, which may move the buffer.
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + y * stride;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);

  rgba.assign(static_cast<size_t>(w) * h, 0);
  for (size_t i = 0; i < rgba.size(); ++i) {
    const png_byte* p = pixels.data() + i * 4;
    // Bytes 12 34 56 FF (hexadecimal) become 0x123456FF.
    rgba[i] =
        static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}
