// A decoder of the lossless band-image stream for tests and the fuzz
// target, written from the format's description alone (its code tables are
// spelled out here as bit strings, apart from the coder's): it gives back
// the pixels and the list of coded events, and refuses any stream that does
// not decode to exactly width x height pixels followed by the end code and
// its 1-bit padding.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lossless_test {

// The pixel that reference kind `kind` predicts for the pixel at (x, y):
// left; above-left, above, above-right; and the fourth neighbour, 8 to the
// left for 1-byte pixels, 2 to the right in the row above for 3-byte ones.
inline void ReferencePosition(int kind, int bytesPerPixel, int x, int y, int* rx, int* ry) {
  *rx = x;
  *ry = y;
  switch (kind) {
    case 0:
      *rx = x - 1;
      break;
    case 1:
      *rx = x - 1;
      *ry = y - 1;
      break;
    case 2:
      *ry = y - 1;
      break;
    case 3:
      *rx = x + 1;
      *ry = y - 1;
      break;
    default:
      if (bytesPerPixel == 1) {
        *rx = x - 8;
      } else {
        *rx = x + 2;
        *ry = y - 1;
      }
  }
}

struct Event {
  enum Type { kLiteral, kRun, kSwitch, kEnd } type;
  int command = 0;          // 0 to 5 for literals and runs
  int kind = 0;             // reference kind of a run
  int length = 0;           // run length
  std::vector<int> deltas;  // decoded differences of a literal, per byte
  int mode = 0;             // code-table mode after the event
  std::size_t pixel = 0;    // index of the event's first pixel
};

class Decoder {
 public:
  // bytesPerPixel: 1, or 3 (blue, green, red).
  Decoder(int width, int height, int bytesPerPixel)
      : width_(width), height_(height), bpp_(bytesPerPixel), fill_(bytesPerPixel == 1 ? 0 : 255) {}

  // False with a message in error() when the stream is not a whole image.
  bool decode(const std::uint8_t* data, std::size_t size) {
    data_ = data;
    size_ = size;
    bit_ = 0;
    pixels_.assign(static_cast<std::size_t>(width_) * height_ * bpp_, 0);
    events_.clear();
    std::array<int, 5> k = {0, 2, 1, 3, 4};
    int h = 0, mode = 0;
    std::size_t at = 0;
    const std::size_t total = static_cast<std::size_t>(width_) * height_;
    static const std::vector<std::string> kCommands[2] = {
        {"10", "0", "110", "11100", "11101", "11110", "11111"},
        {"0", "10", "110", "11100", "11101", "11110", "11111"}};
    for (;;) {
      int command = 0;
      if (!match(kCommands[mode], &command)) return fail("bad command");
      if (command == 6) {
        int b = 0;
        if (!bit(&b)) return fail("cut control");
        if (b == 0) {
          mode = 1 - mode;
          events_.push_back(Event{Event::kSwitch, 6, 0, 0, {}, mode, at});
          continue;
        }
        int b2 = 0, b3 = 0;
        if (!bit(&b2) || !bit(&b3) || b2 != 1 || b3 != 1) return fail("bad control");
        events_.push_back(Event{Event::kEnd, 6, 0, 0, {}, mode, at});
        break;
      }
      if (command == 0) {
        if (at >= total) return fail("literal past the image");
        Event e{Event::kLiteral, 0, 0, 0, {}, mode, at};
        const int x = static_cast<int>(at % width_), y = static_cast<int>(at / width_);
        for (int c = 0; c < bpp_; ++c) {
          int d = 0;
          if (!difference(&d)) return fail("bad difference");
          e.deltas.push_back(d);
          pixels_[at * bpp_ + c] = static_cast<std::uint8_t>(sample(x - 1, y, c) + d);
        }
        events_.push_back(std::move(e));
        h = 0;
        ++at;
        continue;
      }
      const int j = command + h;
      if (j > 5) return fail("run index above 5");
      int length = 0;
      if (!runLength(&length)) return fail("bad length");
      const int kind = k[j - 1];
      if (length > static_cast<int>(total - at)) return fail("run past the image");
      events_.push_back(Event{Event::kRun, command, kind, length, {}, mode, at});
      for (int i = 0; i < length; ++i, ++at) {
        const int x = static_cast<int>(at % width_), y = static_cast<int>(at / width_);
        int rx = 0, ry = 0;
        ReferencePosition(kind, bpp_, x, y, &rx, &ry);
        for (int c = 0; c < bpp_; ++c) pixels_[at * bpp_ + c] = sample(rx, ry, c);
      }
      for (int i = j - 1; i > 0; --i) std::swap(k[i], k[i - 1]);
      h = length == 17057 ? 0 : 1;
    }
    if (at != total) return fail("image incomplete");
    // Padding: 1 bits to the byte boundary, then nothing.
    while (bit_ % 8 != 0) {
      int b = 0;
      if (!bit(&b) || b != 1) return fail("bad padding");
    }
    if (bit_ / 8 != size_) return fail("bytes after the end");
    return true;
  }

  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  const std::vector<Event>& events() const { return events_; }
  const std::string& error() const { return error_; }

 private:
  bool fail(const char* text) {
    error_ = text;
    return false;
  }
  bool bit(int* b) {
    if (bit_ >= size_ * 8) return false;
    *b = (data_[bit_ / 8] >> (7 - bit_ % 8)) & 1;
    ++bit_;
    return true;
  }
  bool bits(int n, int* value) {
    *value = 0;
    for (int i = 0; i < n; ++i) {
      int b = 0;
      if (!bit(&b)) return false;
      *value = *value * 2 + b;
    }
    return true;
  }
  // Reads bits until they spell one of the (prefix-free) codes.
  bool match(const std::vector<std::string>& codes, int* which) {
    std::string read;
    while (read.size() < 8) {
      int b = 0;
      if (!bit(&b)) return false;
      read += static_cast<char>('0' + b);
      for (std::size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == read) {
          *which = static_cast<int>(i);
          return true;
        }
    }
    return false;
  }
  bool runLength(int* length) {
    struct Class {
      const char* prefix;
      int base, extra;
    };
    static const Class kClasses[] = {{"00", 1, 0},       {"010", 2, 0},      {"011", 3, 0},
                                     {"100", 4, 1},      {"101", 6, 2},      {"110", 10, 4},
                                     {"111000", 26, 3},  {"111001", 34, 3},  {"111010", 42, 3},
                                     {"111011", 50, 4},  {"111100", 66, 5},  {"111101", 98, 6},
                                     {"111110", 162, 9}, {"111111", 674, 14}};
    static const std::vector<std::string> prefixes = [] {
      std::vector<std::string> list;
      for (const Class& c : kClasses) list.push_back(c.prefix);
      return list;
    }();
    int which = 0, extra = 0;
    if (!match(prefixes, &which) || !bits(kClasses[which].extra, &extra)) return false;
    *length = kClasses[which].base + extra;
    return true;
  }
  bool difference(int* d) {
    struct Class {
      const char* prefix;
      int value;  // for the classes without sign: the difference itself
      int base, extra;
      bool sign;
    };
    static const Class kClasses[] = {
        {"000", 0, 0, 0, false}, {"001", 1, 0, 0, false},  {"010", -1, 0, 0, false},
        {"011", 0, 2, 1, true},  {"100", 0, 4, 2, true},   {"101", 0, 8, 3, true},
        {"110", 0, 16, 5, true}, {"1110", 0, 48, 5, true}, {"1111", 0, 80, 6, true}};
    static const std::vector<std::string> prefixes = [] {
      std::vector<std::string> list;
      for (const Class& c : kClasses) list.push_back(c.prefix);
      return list;
    }();
    int which = 0;
    if (!match(prefixes, &which)) return false;
    const Class& c = kClasses[which];
    if (!c.sign) {
      *d = c.value;
      return true;
    }
    int s = 0, extra = 0;
    if (!bit(&s) || !bits(c.extra, &extra)) return false;
    const int magnitude = c.base + extra;
    if (magnitude > 128) return false;
    *d = s != 0 ? -magnitude : magnitude;
    return true;
  }
  std::uint8_t sample(int x, int y, int c) const {
    if (x < 0 || x >= width_ || y < 0) return fill_;
    return pixels_[(static_cast<std::size_t>(y) * width_ + x) * bpp_ + c];
  }

  int width_, height_, bpp_;
  std::uint8_t fill_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t bit_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::vector<Event> events_;
  std::string error_;
};

}  // namespace lossless_test
