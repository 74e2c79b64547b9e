/*
 * Places a stage behind a raw-line reader that turns stored differences back into sample values in
 * the caller's buffer. RstUndiffHorizontal::create() picks the class from the header's bits and
 * samples, and each class's own create() checks that layout again, so it can also be called
 * directly. The shared read() fetches a line, checks its length against the size cached by
 * initiate(), and passes it to the virtual undo().
 */
#include "raster/codec/RstUndiffHorizontal.h"

#include <algorithm>
#include <new>

#include "raster/codec/RstHorizontalUndiff.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

namespace {

// Null input: -2; a layout other than bits x samples: -3; else the node.
template <class Make>
RstRead* create_node(RstRead* input, uint32_t bits, uint32_t samples, const char* text,
                     Make make) {
  RstCreateGuard guard(input);
  if (input == nullptr) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.bits_per_sample != bits || h.samples_per_pixel != samples) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  // The node is built by a callback because the constructors are protected: a lambda written
  // inside a class's create() may call them, this free function may not.
  return rst_create_end(make(input), guard);
}

}  // namespace

RstRead* RstUndiffHorizontal::create(RstRead* input) {
  static const char kText[] = "RstUndiffHorizontal::create()";
  RstCreateGuard guard(input);
  if (input == nullptr) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader h(*input);
  // The four conditions exclude one another, so at most one sets the pointer. If it stays null,
  // the refusal is reported under this function's name, not under that of a layout class.
  RstRead* (*make)(RstRead*) = nullptr;
  if (h.bits_per_sample == 1 && h.samples_per_pixel == 1) make = RstUndiffHorizontal1x1::create;
  if (h.bits_per_sample == 8 && h.samples_per_pixel == 1) make = RstUndiffHorizontal8xN<1>::create;
  if (h.bits_per_sample == 8 && h.samples_per_pixel == 3) make = RstUndiffHorizontal8xN<3>::create;
  if (h.bits_per_sample == 8 && h.samples_per_pixel == 4) make = RstUndiffHorizontal8xN<4>::create;
  if (make == nullptr) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  RstRead* node = make(input);
  // The chosen create() works with a guard of its own; this one must be committed separately, and
  // only once a node exists.
  if (node != nullptr) guard.commit();
  return node;
}

RstUndiffHorizontal::RstUndiffHorizontal(RstRead* input) : RstProcess(input) {}

RstUndiffHorizontal::~RstUndiffHorizontal() = default;

bool RstUndiffHorizontal::initiate() {
  line_bytes_ = line_bytes();
  width_ = RstHeader(*this).width;
  return true;
}

unsigned RstUndiffHorizontal::read(void* line) {
  const unsigned n = link()->read(line);
  // A partial line is not undone: the buffer may hold raw differences, and the caller must go by
  // the returned 0.
  if (n != line_bytes_ || n == 0) return 0;
  undo(static_cast<unsigned char*>(line));
  return line_bytes_;
}

RstRead* RstUndiffHorizontal1x1::create(RstRead* input) {
  return create_node(input, 1, 1, "RstUndiffHorizontal1x1::create()", [](RstRead* in) {
    return new (std::nothrow) RstUndiffHorizontal1x1(in);
  });
}

void RstUndiffHorizontal1x1::undo(unsigned char* line) {
  // The line is handed over by bytes, not pixels, so the padding bits of a width that is no
  // multiple of 8 go in as well.
  RstHorizontalUndiff::undo_1x1(line, line_bytes_);
}

template <int N>
RstRead* RstUndiffHorizontal8xN<N>::create(RstRead* input) {
  return create_node(input, 8, N, "RstUndiffHorizontal8xN::create()", [](RstRead* in) {
    return new (std::nothrow) RstUndiffHorizontal8xN<N>(in);
  });
}

template <int N>
void RstUndiffHorizontal8xN<N>::undo(unsigned char* line) {
  // Never past the line the input delivered, whatever the header says.
  const uint32_t pixels = std::min<uint32_t>(width_, line_bytes_ / N);
  // For N = 3 and a 10-byte line, at most 10 / 3 = 3 pixels are undone, even if the width is 4.
  RstHorizontalUndiff::undo_8xN<N>(line, pixels);
}

// The template bodies live in this source file and the header declares these instances extern, so
// another N needs a line in both places as well as a branch in RstUndiffHorizontal::create().
template class RstUndiffHorizontal8xN<1>;
template class RstUndiffHorizontal8xN<3>;
template class RstUndiffHorizontal8xN<4>;
