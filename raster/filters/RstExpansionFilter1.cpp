#include "raster/filters/RstExpansionFilter1.h"

#include <algorithm>
#include <climits>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/filters/RstFilter1RLE.h"
#include "raster/filters/RstPixelBinaryOperationCommand.h"
#include "raster/geometry/RstDivide.h"
#include "raster/pixelops/RstPixelBinaryOperation.h"

namespace {

// Combines `chain` with a new reader of `tee` at (x, y); false when a node
// could not be made (what was built hangs on the tee, which the caller ends).
bool combine_shifted(RstRead*& chain, RstDivide* tee, RstPixelBinaryOperationCommand& op, int x,
                     int y) {
  RstRead* reader = tee->create_reader();
  if (!reader) return false;
  RstRead* next = RstPixelBinaryOperation::create(chain, reader, op, x, y);
  if (!next) return false;
  chain = next;
  return true;
}

// The raw composition over `input`, which the caller's guard holds. Shifts
// of a whole width or height or more cover nothing and are left out.
RstRead* compose(RstRead* input, unsigned n, RstPixelBinaryOperationCommand& op, const char* text) {
  const RstHeader h(*input);
  constexpr uint64_t kMost = (INT_MAX - 1) / 2;
  const int nx = static_cast<int>(std::min<uint64_t>({n, h.width, kMost}));
  const int ny = static_cast<int>(std::min<uint64_t>({n, h.height, kMost}));
  RstNodeHolder<RstDivide> rows(RstDivide::create(input, 1, 0));
  if (!rows) {
    rst_report(RST_STATUS_NO_MEMORY, text);
    return nullptr;
  }
  RstRead* a = rows->create_reader();
  if (!a) return nullptr;
  for (int i = 1; i <= nx; ++i) {
    if (!combine_shifted(a, rows.get(), op, i, 0) || !combine_shifted(a, rows.get(), op, -i, 0)) {
      return nullptr;
    }
  }
  // The readers of the second tee stand up to 2n rows apart.
  RstDivide* window = RstDivide::create(a, 2, 2 * ny + 1);
  if (!window) {
    rst_report(RST_STATUS_NO_MEMORY, text);
    return nullptr;
  }
  rows.release();
  RstNodeHolder<RstDivide> columns(window);
  RstRead* b = window->create_reader();
  if (!b) return nullptr;
  for (int i = 1; i <= ny; ++i) {
    if (!combine_shifted(b, window, op, 0, i) || !combine_shifted(b, window, op, 0, -i)) {
      return nullptr;
    }
  }
  columns.release();
  return b;
}

bool format_ok(const RstHeader& h) {
  return h.bits_per_sample == 1 && h.samples_per_pixel == 1 &&
         h.sample_format == RstSampleFormat::kUnsigned &&
         (h.encode_type == RstEncodeType::kRaw || h.encode_type == RstEncodeType::kRunLength);
}

template <class RunLength>
RstRead* create_1bit(RstRead* input, unsigned n, RstPixelBinaryOperationCommand& op,
                     const char* text) {
  RstCreateGuard guard(input);
  if (!input || n == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  const RstHeader h(*input);
  if (!format_ok(h)) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  if (h.encode_type == RstEncodeType::kRunLength) {
    const int half = static_cast<int>(std::min<unsigned>(n, INT_MAX));
    return rst_create_end_inner(RunLength::create(input, half), guard);
  }
  return rst_create_end_inner(compose(input, n, op, text), guard);
}

}  // namespace

RstRead* RstExpansionFilter1::create(RstRead* input, unsigned n) {
  RstPixelOrCommand op;
  return create_1bit<RstExpansionFilter1RLE>(input, n, op, "RstExpansionFilter1::create()");
}

RstRead* RstShrinkFilter1::create(RstRead* input, unsigned n) {
  RstPixelAndCommand op;
  return create_1bit<RstShrinkFilter1RLE>(input, n, op, "RstShrinkFilter1::create()");
}
