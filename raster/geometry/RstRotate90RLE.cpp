/*
 * Turns 1-bit run-length lines by quarter or half turns and keeps the result as runs. create()
 * checks the node and the angle; initiate() fixes the output size, makes one edge vector for each
 * output line and fills them through rotate_quarter() or rotate180(). Both append runs in
 * ascending input position, and mirror_all() then reverses them where the output runs the other
 * way. read() copies out the vector at current_line_, a position it shares with skip() and
 * reset(), so initiate() has to succeed before lines can be served.
 */
#include "raster/geometry/RstRotate90RLE.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "raster/codec/RstRLELine.h"
#include "raster/codec/RstRunListReader.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/geometry/RstBitTranspose.h"
#include "raster/geometry/RstImageBytes.h"
#include "raster/geometry/RstRotate90.h"

// ------------------------------------------------------------ edge vector

EdgeVector::~EdgeVector() = default;

bool EdgeVector::push() {
  if (!open_) return true;
  // The run is marked closed before it is appended, so a second push() adds nothing and returns
  // true.
  open_ = false;
  return append(first_, last_);
}

bool EdgeVector::grow() {
  // 128 values at first, then doubling; realloc often grows in place.
  const uint64_t wanted = capacity_ < 128 ? 128 : uint64_t{capacity_} * 2;
  const uint64_t grown = std::min<uint64_t>(wanted, limit_);
  void* bigger = nullptr;
  // The limit can leave no room to grow: with limit and count both 128, grown stays 128, less than
  // the 130 needed, so bigger stays null and the failure is reported with the old values
  // untouched.
  if (grown >= uint64_t{count_} + 2) bigger = std::realloc(storage_.get(), grown * sizeof(int32_t));
  if (!bigger) {
    rst_report(RST_STATUS_NO_MEMORY, "EdgeVector::push()");
    return false;
  }
  // realloc has already freed or reused the old block, so the pointer is released without freeing
  // it; a plain reset() would free that block a second time.
  static_cast<void>(storage_.release());
  storage_.reset(static_cast<int32_t*>(bigger));
  capacity_ = static_cast<uint32_t>(grown);
  return true;
}

void EdgeVector::mirror(int32_t m) {
  int32_t* v = storage_.get();
  const uint32_t runs = count_ / 2;
  // Runs are swapped from both ends. With an odd number of runs the last pass has a == b, which
  // works because the four values are read before the first write: the middle run (9, 9) with m =
  // 20 becomes (11, 11).
  for (uint32_t a = 0, b = runs; a < b;) {
    --b;
    const int32_t af = v[2 * a];
    const int32_t al = v[2 * a + 1];
    const int32_t bf = v[2 * b];
    const int32_t bl = v[2 * b + 1];
    v[2 * a] = m - bl;
    v[2 * a + 1] = m - bf;
    v[2 * b] = m - al;
    v[2 * b + 1] = m - af;
    ++a;
  }
}

RstEdgeList::RstEdgeList(uint32_t n) {
  vectors_.reset(new (std::nothrow) EdgeVector[n == 0 ? 1 : n]);
  if (!vectors_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstEdgeList::RstEdgeList()");
    return;
  }
  count_ = n;
}

// ------------------------------------------------------------------- node

RstRotate90RLE::RstRotate90RLE(RstRead* input, int32_t angle) : RstProcess(input), angle_(angle) {
  input->header(header_);
}

RstRotate90RLE::~RstRotate90RLE() = default;

RstRead* RstRotate90RLE::create(RstRead* node, int32_t angle) {
  static const char* const kText = "RstRotate90RLE::create()";
  angle = rst_normalize_angle(angle);
  if (angle == 0) return node;
  RstCreateGuard guard(node);
  if (!node || angle % 90 != 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader h(*node);
  if (h.encode_type != RstEncodeType::kRunLength || h.bits_per_sample != 1 ||
      h.samples_per_pixel != 1) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  return rst_create_end(static_cast<RstRead*>(new (std::nothrow) RstRotate90RLE(node, angle)),
                        guard);
}

void RstRotate90RLE::header(RstHeader& header) {
  header = header_;
  // Both sizes are 0 until initiate() sets them; before that, quarter turns swap the input's width
  // and height here.
  if (out_height_ != 0 || out_width_ != 0) {
    header.width = out_width_;
    header.height = out_height_;
  } else if (angle_ != 180) {
    std::swap(header.width, header.height);
  }
}

unsigned RstRotate90RLE::line_bytes() {
  RstHeader h;
  header(h);
  const uint64_t bytes = rle_line_bytes(h.width);
  return bytes <= RstHeader::kMaxLineBytes ? static_cast<unsigned>(bytes) : 0;
}

uint64_t RstRotate90RLE::held_bytes() const {
  if (!edges_ || !edges_->vectors()) return 0;
  uint64_t bytes = sizeof(RstEdgeList) + uint64_t{edges_->count()} * sizeof(EdgeVector);
  for (uint32_t v = 0; v < edges_->count(); ++v) bytes += (*edges_)[v].capacity() * 4ull;
  return bytes;
}

uint32_t RstRotate90RLE::edge_value_limit() const {
  // Runs that do not touch need a gap between them, so a line of width w holds at most (w + 1) / 2
  // runs of two values. Width 9 gives 5 runs and a limit of 10.
  return static_cast<uint32_t>((uint64_t{out_width_} + 1) / 2 * 2);
}

bool RstRotate90RLE::initiate() {
  static const char* const kText = "RstRotate90RLE::initiate()";
  if (angle_ == 180) {
    out_width_ = header_.width;
    out_height_ = header_.height;
  } else {
    out_width_ = header_.height;
    out_height_ = header_.width;
  }
  // The vectors of the list are sized like any whole-image buffer; a line of
  // the output must fit a run-length line.
  uint64_t bytes = 0;
  if (!rst_image_bytes(out_height_, sizeof(EdgeVector), 0, bytes) ||
      rle_line_bytes(out_width_) > RstHeader::kMaxLineBytes) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    // With the position at the end, read() and skip() both return 0.
    current_line_ = out_height_;
    return false;
  }
  edges_.reset(new (std::nothrow) RstEdgeList(out_height_));
  if (!edges_) rst_report(RST_STATUS_NO_MEMORY, kText);
  bool ok = edges_ && edges_->vectors() != nullptr;
  if (ok) {
    const uint32_t limit = edge_value_limit();
    for (uint32_t v = 0; v < out_height_; ++v) (*edges_)[v].set_limit(limit);
    const char* step = angle_ == 90    ? "RstRotate90RLE::rotate90()"
                       : angle_ == 180 ? "RstRotate90RLE::rotate180()"
                                       : "RstRotate90RLE::rotate270()";
    // One input line, with room for whole pairs.
    in_line_bytes_ = link()->line_bytes();
    in_line_.reset(new (std::nothrow) int32_t[uint64_t{in_line_bytes_} / 4 + 2]);
    if (!in_line_) {
      rst_report(RST_STATUS_NO_MEMORY, step);
      ok = false;
    } else {
      ok = angle_ == 180 ? rotate180() : rotate_quarter(angle_ == 90);
    }
    in_line_.reset();
  }
  // The flag gathers over the whole input, so a damaged image gives one message here and not one
  // for each line.
  if (mended_) rst_report(this, 4, "RstRotate90RLE::initiate() - malformed run list mended.");
  if (!ok) {
    current_line_ = out_height_;
    return false;
  }
  // Every run is held: the upstream chain goes now.
  end_links();
  return true;
}

// The index is not used: the link hands out its next line, so callers must ask in order from 0.
// The result is capped at the buffer size, which bounds what the run reader is given.
unsigned RstRotate90RLE::read_input(uint32_t) {
  const unsigned n = link()->read(in_line_.get());
  return n < in_line_bytes_ ? n : in_line_bytes_;
}

namespace {

// Sets pixels first..last of a row of 32-bit words (pixel x is bit 31 - x % 32
// of word x / 32).
void set_bits(uint32_t* row, uint32_t first, uint32_t last) {
  const uint32_t fw = first / 32;
  const uint32_t lw = last / 32;
  // head covers first to the end of its word, tail the start of a word to last. Pixels 5..9 give
  // 0x07FFFFFF and 0xFFC00000, and their overlap 0x07C00000 is bits 26 to 22.
  const uint32_t head = UINT32_MAX >> (first % 32);
  const uint32_t tail = UINT32_MAX << (31 - last % 32);
  if (fw == lw) {
    row[fw] |= head & tail;
    return;
  }
  row[fw] |= head;
  for (uint32_t k = fw + 1; k < lw; ++k) row[k] = UINT32_MAX;
  row[lw] |= tail;
}

}  // namespace

bool RstRotate90RLE::rotate_quarter(bool clockwise) {
  const uint32_t w = header_.width;
  const uint32_t h = header_.height;
  RstEdgeList& edges = *edges_;
  // The input goes through one band of 32 lines as bits; each 32 x 32 tile is
  // transposed, so that every column's runs within the band come out of one
  // word and each edge vector is visited once a band, not once a line.
  const uint64_t words = (uint64_t{w} + 31) / 32;
  std::unique_ptr<uint32_t[]> band(new (std::nothrow) uint32_t[words * 32]);
  if (!band) {
    rst_report(RST_STATUS_NO_MEMORY,
               clockwise ? "RstRotate90RLE::rotate90()" : "RstRotate90RLE::rotate270()");
    return false;
  }
  for (uint32_t top = 0; top < h; top += 32) {
    const uint32_t rows = h - top < 32 ? h - top : 32;
    // set_bits() only adds bits, so the previous band must be wiped. In a last band of fewer than
    // 32 lines this also keeps the rows below the image blank.
    std::memset(band.get(), 0, words * 32 * sizeof(uint32_t));
    for (uint32_t r = 0; r < rows; ++r) {
      const unsigned n = read_input(top + r);
      if (n == 0) return false;
      RstRunListReader runs(in_line_.get(), n, w);
      int32_t first;
      int32_t last;
      uint32_t* row = band.get() + r * words;
      while (runs.next(first, last)) {
        set_bits(row, static_cast<uint32_t>(first), static_cast<uint32_t>(last));
      }
      mended_ = mended_ || runs.mended();
    }
    for (uint64_t t = 0; t < words; ++t) {
      uint32_t a[32];
      uint32_t any = 0;
      for (unsigned r = 0; r < 32; ++r) any |= a[r] = band[r * words + t];
      if (any == 0) continue;
      rst_transpose_bits(a);
      for (unsigned k = 0; k < 32; ++k) {
        const uint64_t x = t * 32 + k;
        // The last word of a row may reach past the width; those columns have no edge vector.
        if (x >= w) break;
        uint32_t column = a[k];  // row j of the band is bit 31 - j
        if (column == 0) continue;
        EdgeVector& v =
            edges[clockwise ? static_cast<uint32_t>(x) : w - 1 - static_cast<uint32_t>(x)];
        while (column != 0) {
          // j is the first set row and ones the length of the run there. For 0x38000000 that is j
          // = 2 and ones = 3, so input lines top + 2 to top + 4.
          const int j = std::countl_zero(column);
          const int ones = std::countl_one(column << j);
          const auto first = static_cast<int32_t>(top + j);
          if (!v.add_run(first, first + ones - 1)) return false;
          // A run that reaches row 31 ends the column; the test also avoids a shift by 32, which
          // is undefined in C++.
          column = j + ones >= 32 ? 0 : column & (UINT32_MAX >> (j + ones));
        }
      }
    }
  }
  // The last run of a vector is still open after the final band and is stored only by this push.
  for (uint32_t v = 0; v < out_height_; ++v) {
    if (!edges[v].push()) return false;
  }
  // At 90 degrees input line i is output position H - 1 - i.
  if (clockwise) return mirror_all();
  // At 270 degrees input line i is already output position i, so the runs stay as they are.
  return true;
}

// Input line k becomes output line h - 1 - k. Its runs are appended directly, so no run is left
// open and no push() is needed; the mirroring then reverses the positions within the line.
bool RstRotate90RLE::rotate180() {
  const uint32_t w = header_.width;
  const uint32_t h = header_.height;
  RstEdgeList& edges = *edges_;
  for (uint32_t k = 0; k < h; ++k) {
    const unsigned n = read_input(k);
    if (n == 0) return false;
    RstRunListReader runs(in_line_.get(), n, w);
    EdgeVector& v = edges[h - 1 - k];
    int32_t first;
    int32_t last;
    while (runs.next(first, last)) {
      if (!v.append(first, last)) return false;
    }
    mended_ = mended_ || runs.mended();
  }
  return mirror_all();
}

bool RstRotate90RLE::mirror_all() {
  const auto m = static_cast<int32_t>(out_width_ - 1);
  for (uint32_t v = 0; v < out_height_; ++v) (*edges_)[v].mirror(m);
  return true;
}

unsigned RstRotate90RLE::read(void* line) {
  if (current_line_ >= out_height_ || !edges_) return 0;
  const EdgeVector& v = (*edges_)[current_line_++];
  auto* out = static_cast<int32_t*>(line);
  if (v.count() != 0) std::memcpy(out, v.values(), v.count() * sizeof(int32_t));
  // Two end values follow the runs, so an empty line is 8 bytes long. The caller's buffer must
  // have room for them beyond the runs.
  out[v.count()] = kRLEEnd;
  out[v.count() + 1] = kRLEEnd;
  return (v.count() + 2) * 4;
}

unsigned RstRotate90RLE::skip(unsigned n) {
  if (n == 0) return 0;
  const uint32_t left = out_height_ > current_line_ ? out_height_ - current_line_ : 0;
  if (n > left) n = left;
  current_line_ += n;
  return n;
}
