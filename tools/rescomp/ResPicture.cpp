/*
 * Draws a small picture from text commands and packs it as a bitmap resource or a one-image icon
 * file. The constructor fixes the size and kind, Add carries out one line of tokens at a time, and
 * Bytes packs the result at the end. The pixels hold indexes into the list of named colours, so a
 * colour must be named before it is drawn with, and the list only grows. Bad input is thrown as
 * ResPictureError without a line number, which is left to the caller.
 */
#include "tools/rescomp/ResPicture.h"

#include <algorithm>
#include <cstdlib>

namespace {

using Token = platform::LineToken;

// In an icon this colour marks the transparent pixels; in a bitmap it is a colour like the others.
constexpr std::uint32_t kMagenta = 0xFF00FF;

// Writes the low byte first, so the colour C01020 in 3 bytes becomes 20 10 C0: blue, green, red,
// as a DIB wants it.
void PutBytes(std::vector<std::uint8_t>& b, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Base 0 also accepts 0x10 for 16 and 010 for 8. A number too long for a long is clamped by strtol
// and then fails the range check.
long Number(const Token& t, long low, long high, const std::string& what) {
  char* end = nullptr;
  const long v = t.quoted || t.text.empty() ? 0 : std::strtol(t.text.c_str(), &end, 0);
  // The order matters: end is still null for quoted or empty tokens, so these are ruled out before
  // it is read.
  if (t.quoted || t.text.empty() || *end != 0 || v < low || v > high)
    throw ResPictureError(what + " expected");
  return v;
}

// The count includes the command word itself, so BOX needs 6.
void Count(const std::vector<Token>& t, std::size_t n, const char* what) {
  if (t.size() != n)
    throw ResPictureError(std::string(what) + (t.size() < n ? " needs more" : " has too much"));
}

}  // namespace

ResPicture::ResPicture(bool icon, int width, int height, int colours)
    : icon_(icon), width_(width), height_(height), colours_(colours) {
  const int most = icon ? kMaxSide : kMaxBitmapSide;
  if (width < 1 || width > most || height < 1 || height > most)
    throw ResPictureError(icon ? "icon sides 1-256 expected" : "bitmap sides 1-1024 expected");
  if (colours != 0 && (colours < 2 || colours > 256 || icon))
    throw ResPictureError("a colour table of 2-256 entries (bitmaps only) expected");
  table_.assign(static_cast<std::size_t>(colours), 0);
  used_.assign(static_cast<std::size_t>(colours), false);
  // -1 means that no colour has been named yet.
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), -1);
}

// Returns the element itself and not a copy, because callers work out its index from its address.
// The reference holds only until the next COLOUR, which may move the list.
const ResPicture::Colour& ResPicture::Find(const Token& t) const {
  for (const Colour& c : named_)
    if (!t.quoted && t.text.size() == 1 && t.text[0] == c.key) return c;
  throw ResPictureError("colour \"" + t.text + "\" is not named");
}

int ResPicture::Coordinate(const Token& t, int limit, const char* what) const {
  return static_cast<int>(Number(t, 0, limit - 1, std::string(what) + " inside the picture"));
}

// Rows are stored from the top. There is no range check here, so callers must have checked x and
// y, and c must be an element of named_.
void ResPicture::Put(int x, int y, const Colour& c) {
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
          static_cast<std::size_t>(x)] = static_cast<int>(&c - named_.data());
}

void ResPicture::Add(const std::vector<Token>& t) {
  const std::string& word = t[0].text;
  if (word == "COLOUR") {
    if (t.size() != 3 && t.size() != 5) throw ResPictureError("COLOUR k RRGGBB [AT i] expected");
    // The dot is reserved, since ROW uses it for a pixel to leave alone.
    if (t[1].quoted || t[1].text.size() != 1 || t[1].text == ".")
      throw ResPictureError("one colour character expected");
    for (const Colour& c : named_)
      if (c.key == t[1].text[0]) throw ResPictureError("colour " + t[1].text + " named twice");
    const std::string hex = t[2].text;
    char* end = nullptr;
    const unsigned long rgb = hex.size() == 6 ? std::strtoul(hex.c_str(), &end, 16) : 0;
    if (t[2].quoted || hex.size() != 6 || *end != 0) throw ResPictureError("RRGGBB expected");
    int entry = -1;
    if (colours_ != 0) {
      if (t.size() == 5) {
        if (t[3].quoted || t[3].text != "AT") throw ResPictureError("AT expected");
        entry = static_cast<int>(Number(t[4], 0, colours_ - 1, "a colour table entry"));
        if (used_[static_cast<std::size_t>(entry)])
          throw ResPictureError("colour table entry " + t[4].text + " is taken");
      } else {
        // Without AT the colour takes the lowest free entry, which may lie below one claimed
        // earlier with AT.
        const auto free = std::find(used_.begin(), used_.end(), false);
        if (free == used_.end()) throw ResPictureError("the colour table is full");
        entry = static_cast<int>(free - used_.begin());
      }
      used_[static_cast<std::size_t>(entry)] = true;
      table_[static_cast<std::size_t>(entry)] = static_cast<std::uint32_t>(rgb);
    } else if (t.size() == 5) {
      throw ResPictureError("AT needs a colour table");
    }
    if (named_.size() >= 256) throw ResPictureError("too many colours");
    named_.push_back(Colour{t[1].text[0], static_cast<std::uint32_t>(rgb), entry});
    // The first colour becomes the background. Nothing can have been drawn before it, so no
    // drawing is lost.
    if (named_.size() == 1) std::fill(pixels_.begin(), pixels_.end(), 0);
  } else if (word == "FILL") {
    Count(t, 2, "FILL");
    std::fill(pixels_.begin(), pixels_.end(), static_cast<int>(&Find(t[1]) - named_.data()));
  } else if (word == "BOX" || word == "FRAME") {
    Count(t, 6, word.c_str());
    const int x = Coordinate(t[1], width_, "x");
    const int y = Coordinate(t[2], height_, "y");
    // The limit depends on x: in a picture 4 wide, a box at x 2 may be at most 2 wide.
    const int w = static_cast<int>(Number(t[3], 1, width_ - x, "a width inside the picture"));
    const int h = static_cast<int>(Number(t[4], 1, height_ - y, "a height inside the picture"));
    const Colour& c = Find(t[5]);
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i)
        if (word == "BOX" || j == y || j == y + h - 1 || i == x || i == x + w - 1) Put(i, j, c);
  } else if (word == "LINE") {
    Count(t, 6, "LINE");
    int x0 = Coordinate(t[1], width_, "x");
    int y0 = Coordinate(t[2], height_, "y");
    const int x1 = Coordinate(t[3], width_, "x");
    const int y1 = Coordinate(t[4], height_, "y");
    const Colour& c = Find(t[5]);
    // Bresenham's line, with dy kept negative. From 0,0 to 2,1 it starts with dx 2, dy -1 and
    // error 1, and paints 0,0, then 1,1, then 2,1.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
      Put(x0, y0, c);
      if (x0 == x1 && y0 == y1) break;
      // Both tests must use the value from before either step, or diagonal moves would go wrong.
      const int twice = 2 * error;
      if (twice >= dy) error += dy, x0 += sx;
      if (twice <= dx) error += dx, y0 += sy;
    }
  } else if (word == "ROW") {
    Count(t, 3, "ROW");
    const int y = Coordinate(t[1], height_, "y");
    if (!t[2].quoted) throw ResPictureError("pixels in quotes expected");
    if (t[2].text.size() > static_cast<std::size_t>(width_))
      throw ResPictureError("row wider than the picture");
    for (std::size_t x = 0; x < t[2].text.size(); ++x) {
      if (t[2].text[x] == '.') continue;
      Put(static_cast<int>(x), y, Find(Token{std::string(1, t[2].text[x]), false}));
    }
  } else {
    throw ResPictureError("COLOUR, FILL, BOX, FRAME, LINE, ROW or END expected");
  }
}

std::vector<std::uint8_t> ResPicture::Packed(int height_field) const {
  const int bits = colours_ != 0 ? 8 : 24;
  // Rows are padded to a multiple of 4 bytes: 6 pixels of 24 bits take 18, so 20.
  const std::uint32_t stride = (static_cast<std::uint32_t>(width_) * bits / 8 + 3) / 4 * 4;
  std::vector<std::uint8_t> b;
  PutBytes(b, 40, 4);
  PutBytes(b, static_cast<std::uint32_t>(width_), 4);
  PutBytes(b, static_cast<std::uint32_t>(height_field), 4);
  PutBytes(b, 1, 2);
  PutBytes(b, static_cast<std::uint64_t>(bits), 2);
  PutBytes(b, 0, 4);
  PutBytes(b, stride * static_cast<std::uint32_t>(height_), 4);
  PutBytes(b, 2835, 4);
  PutBytes(b, 2835, 4);
  PutBytes(b, static_cast<std::uint64_t>(colours_), 4);
  PutBytes(b, 0, 4);
  for (std::uint32_t rgb : table_) PutBytes(b, rgb, 4);  // blue, green, red, 0
  // A positive height in the header means that the bottom row comes first.
  for (int y = height_ - 1; y >= 0; --y) {
    const std::size_t start = b.size();
    for (int x = 0; x < width_; ++x) {
      const int p = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                            static_cast<std::size_t>(x)];
      const Colour& c = named_[static_cast<std::size_t>(p < 0 ? 0 : p)];
      if (bits == 8) {
        b.push_back(static_cast<std::uint8_t>(c.entry));
      } else {
        // Transparent pixels must be black, because the icon's colours are combined with the
        // background by XOR.
        const std::uint32_t rgb = icon_ && c.rgb == kMagenta ? 0 : c.rgb;
        PutBytes(b, rgb, 3);
      }
    }
    b.resize(start + stride, 0);
  }
  return b;
}

std::vector<std::uint8_t> ResPicture::Bytes() const {
  // Packed looks up a colour for each pixel, so the list must not be empty.
  if (named_.empty()) throw ResPictureError("a picture without colours");
  if (!icon_) return Packed(height_);
  // The icon image: colour rows, then the 1-bit mask (1 where magenta lets
  // the background through), in a DIB of twice the height.
  std::vector<std::uint8_t> image = Packed(2 * height_);
  // One bit per pixel, rounded up to 32 bits: 6 pixels take 4 bytes and 33 take 8.
  const std::uint32_t mask_stride = (static_cast<std::uint32_t>(width_) + 31) / 32 * 4;
  for (int y = height_ - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(mask_stride, 0);
    for (int x = 0; x < width_; ++x) {
      const int p = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                            static_cast<std::size_t>(x)];
      if (named_[static_cast<std::size_t>(p < 0 ? 0 : p)].rgb == kMagenta)
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    image.insert(image.end(), row.begin(), row.end());
  }
  std::vector<std::uint8_t> b;
  PutBytes(b, 0, 2);
  PutBytes(b, 1, 2);
  PutBytes(b, 1, 2);
  // The field is a single byte, so a side of 256 is written as 0.
  b.push_back(static_cast<std::uint8_t>(width_ == 256 ? 0 : width_));
  b.push_back(static_cast<std::uint8_t>(height_ == 256 ? 0 : height_));
  b.push_back(0);
  b.push_back(0);
  PutBytes(b, 1, 2);
  PutBytes(b, 24, 2);
  PutBytes(b, image.size(), 4);
  // The image starts after the 6-byte header and one 16-byte entry.
  PutBytes(b, 22, 4);
  b.insert(b.end(), image.begin(), image.end());
  return b;
}
