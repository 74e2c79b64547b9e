// Drawn pictures of the resource compiler: a bitmap or an icon described in
// the source by a few shapes over named colours, so that the small pictures
// of the setting pages are kept as readable text. A picture block is
//   PICTURE BITMAP ID WIDTH HEIGHT [COLOURS N]   24 bits a pixel, or 8 bits with
//                                                a colour table of N entries
//   PICTURE ICON ID WIDTH HEIGHT                 an icon; magenta is transparent
//     COLOUR k RRGGBB [AT i]    names colour k (one character); in a colour
//                               table it takes the next free entry, or entry i
//     FILL k                    the whole picture
//     BOX X Y W H k             a filled rectangle
//     FRAME X Y W H k           a rectangle's one-pixel outline
//     LINE X0 Y0 X1 Y1 k        a straight line, both ends drawn
//     ROW Y "text"              pixels from x = 0, one colour character
//                               each ("." keeps the pixel)
//   END
// The picture starts in the first colour named. Coordinates count from the
// top-left corner; a shape must lie inside the picture.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text/line_tokens.h"

struct ResPictureError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ResPicture {
 public:
  // An icon's sides fit its directory's bytes; a bitmap may be as large as
  // a dialog's picture (a model picture of driver data).
  inline static constexpr int kMaxSide = 256;
  inline static constexpr int kMaxBitmapSide = 1024;

  // Throws ResPictureError for a side outside 1-256 (icons) or 1-1024
  // (bitmaps), or a colour count outside 2-256 (0: no colour table).
  ResPicture(bool icon, int width, int height, int colours);

  // One line of the block (not END); throws ResPictureError.
  void Add(const std::vector<platform::LineToken>& line);

  // The resource bytes: a packed bitmap (header, colour table, bottom-up
  // rows), or a whole ICO file of one image with its mask.
  std::vector<std::uint8_t> Bytes() const;

 private:
  struct Colour {
    char key;
    std::uint32_t rgb;  // 0xRRGGBB
    int entry;          // in the colour table
  };

  const Colour& Find(const platform::LineToken& t) const;
  int Coordinate(const platform::LineToken& t, int limit, const char* what) const;
  void Put(int x, int y, const Colour& c);
  std::vector<std::uint8_t> Packed(int height_field) const;

  bool icon_;
  int width_;
  int height_;
  int colours_;
  std::vector<Colour> named_;
  std::vector<std::uint32_t> table_;  // colour table entries, 0xRRGGBB
  std::vector<bool> used_;            // table entries taken
  std::vector<int> pixels_;           // index into named_, -1 before any colour
};
