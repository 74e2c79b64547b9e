// What the colour-layer stages share in their creates: the test of a plain
// 8-bit link, the create of the one-input mask stages, and the building of
// several consumers over one tee of a mask.
#pragma once

#include <cstdint>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/geometry/RstDivide.h"

// The most bytes a layer stage holds for its block row or window: far above
// what any page needs (a 16-line block row of a 600 dpi A4 L*a*b* page takes
// under 1 MiB), and refused as a failed allocation beyond, so that a block
// size far beyond the page never makes the stage claim memory it would only
// fill with padding.
inline constexpr uint64_t kRstLayerMostBytes = uint64_t{1} << 30;

// 8 bits by `samples` integer samples, raw lines that fit, no colour map.
inline bool rst_plain_8bit(const RstHeader& h, uint32_t samples) {
  return h.bits_per_sample == 8 && h.samples_per_pixel == samples &&
         h.sample_format == RstSampleFormat::kUnsigned && h.encode_type == RstEncodeType::kRaw &&
         !h.colormap && h.line_fits();
}

// The create of a stage over one widened mask (8 bits, 1 sample, raw
// integer lines without colour map, one byte a pixel): a null input reports
// -2 with `text`, another input -3.
template <class Node>
RstRead* rst_create_mask_stage(RstRead* input, const char* text) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  const RstHeader h(*input);
  if (!rst_plain_8bit(h, 1) || input->line_bytes() != h.width) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) Node(input), guard);
}

// Hangs the consumers that `build` makes (from the tee, by its readers) on a
// tee of `lines` line buffers over `source`, a node made by the calling
// create. A spare reader keeps the tee alive while they are made. Returns
// what `build` returns; on any failure everything made over `source`, and
// `source` itself, is ended (the caller's inputs below it stay with the
// caller through its guard).
template <class Build>
RstRead* rst_build_over_tee(RstRead* source, int lines, Build build) {
  RstNodeHolder<RstRead> held_source(source);
  RstDivide* tee = RstDivide::create(source, 2, lines);
  if (!tee) return nullptr;
  held_source.release();
  RstNodeHolder<RstDivide> held_tee(tee);
  RstNodeHolder<RstRead> spare(tee->create_reader());
  if (!spare) return nullptr;
  RstRead* result = build(tee);
  if (!result) return nullptr;
  held_tee.release();
  spare.reset();
  return result;
}
