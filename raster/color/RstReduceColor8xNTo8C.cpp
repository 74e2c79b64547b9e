/*
 * Turns raw lines of 8-bit three- or four-sample pixels into lines of one index byte per pixel.
 * The general entry point checks input and map against each other and picks a path. The
 * three-channel forms feed one another: a plain map is copied into a shared one, a shared one
 * becomes a lookup table, and the stage then does one lookup per pixel. The four-channel path
 * converts pixels and map to RGB, runs the three-channel reducer and relabels its output.
 * initiate() must succeed before read(), which relies on the line buffer and length set there.
 */
#include "raster/color/RstReduceColor8xNTo8C.h"

#include <new>
#include <utility>

#include "raster/codec/RstReadRawFromByteArray.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstCreateGuard.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/pixelops/RstReinterpret.h"

namespace {

constexpr const char* kCreate3 = "RstReduceColor8x3To8CCmap::create()";
constexpr const char* kCreate4 = "RstReduceColor8x4To8CCmap::create()";
constexpr const char* kCreateN = "RstReduceColor8xNTo8CCmap::create()";
// Five bits give 32 cells per channel, 32 x 32 x 32 = 32768 in the table. A sample of 205 falls in
// cell 205 >> 3 = 25, which covers 200 to 207.
constexpr int kIndexBits = 5;

bool map_is(const RstColormap* map, std::uint32_t channels) {
  return map && map->valid() && map->bits() == 8 && map->channels() == channels;
}

bool input_is(const RstHeader& h, std::uint32_t samples) {
  return h.bits_per_sample == 8 && h.samples_per_pixel == samples &&
         h.encode_type == RstEncodeType::kRaw;
}

// The checks every form of the three-channel reducer makes: a null input or
// a map that is not 8 bits x 3 channels: -2; an input that is not 8 bits x 3
// samples of raw lines: -3. False after the report.
bool reducer3_accepts(RstRead* input, const RstColormap* map) {
  // The null test must come first, as the next step reads the header through the pointer. The
  // input is judged before the map, so when both are wrong the report is -3.
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate3);
    return false;
  }
  if (!input_is(RstHeader(*input), 3)) {
    rst_report(RST_STATUS_BAD_LINK, kCreate3);
    return false;
  }
  if (!map_is(map, 3)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate3);
    return false;
  }
  return true;
}

// A shared copy of `map`, or an empty handle after -1 `text`.
CountedPointer<RstColormap> copy_of(const RstColormap& map, const char* text) {
  CountedPointer<RstColormap> copy(
      new (std::nothrow) RstColormap(map.bits(), map.channels(), map.entries(), map.data()));
  // The object can exist and still not be valid(), so both are tested; the local handle drops its
  // reference to such a map on return.
  if (!copy || !copy->valid()) {
    rst_report(RST_STATUS_NO_MEMORY, text);
    return CountedPointer<RstColormap>();
  }
  return copy;
}

}  // namespace

// The input is dereferenced for its width here, so a null input has to be refused before
// construction.
RstReduceColor8xNTo8C::RstReduceColor8xNTo8C(RstRead* input, CountedPointer<RstColormap> map)
    : RstProcess(input), width_(RstHeader(*input).width), map_(std::move(map)) {}

// The input fills in its own description first and two fields are then overwritten; in the other
// order the input could undo them.
void RstReduceColor8xNTo8C::header(RstHeader& header) {
  link()->header(header);
  header.samples_per_pixel = 1;
  header.colormap = map_;
}

bool RstReduceColor8xNTo8C::initiate() {
  in_line_bytes_ = link()->line_bytes();
  line_.reset(new (std::nothrow) std::uint8_t[in_line_bytes_ == 0 ? 1 : in_line_bytes_]);
  if (!line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstReduceColor8xNTo8C::RstReduceColor8xNTo8C()");
    return false;
  }
  return true;
}

bool RstReduceColor8x3To8CCmap::initiate() {
  // A copy of the table that could not be had has reported why.
  if (!table_.valid() || !RstReduceColor8xNTo8C::initiate()) return false;
  // read() takes three bytes per pixel from the buffer, so a shorter line would be overrun. The
  // product is formed in 64 bits: 1431655766 x 3 is 4294967298, which would wrap to 2 in 32 bits
  // and pass.
  if (in_line_bytes_ < std::uint64_t{width_} * 3) {
    rst_report(RST_STATUS_BAD_LINK, kCreate3);
    return false;
  }
  return true;
}

unsigned RstReduceColor8x3To8CCmap::read(void* line) {
  // A short input line gives 0 before anything is written to the caller's buffer. Input bytes
  // beyond 3 x width are read but not used.
  if (link()->read(line_.get()) != in_line_bytes_) return 0;
  const std::uint8_t* in = line_.get();
  auto* out = static_cast<std::uint8_t*>(line);
  for (std::uint32_t x = 0; x < width_; ++x, in += 3) out[x] = table_.index(in[0], in[1], in[2]);
  return width_;
}

RstRead* RstReduceColor8x3To8CCmap::create(RstRead* input, const RstColormapIndexTable& table) {
  RstCreateGuard guard(input);
  // An invalid table is passed on as a null map, which map_is() turns down with -2.
  if (!reducer3_accepts(input, table.valid() ? table.colormap().get() : nullptr)) return nullptr;
  return rst_create_end(
      static_cast<RstRead*>(new (std::nothrow) RstReduceColor8x3To8CCmap(input, table)), guard);
}

RstRead* RstReduceColor8x3To8CCmap::create(RstRead* input, CountedPointer<RstColormap> map) {
  RstCreateGuard guard(input);
  if (!reducer3_accepts(input, map.get())) return nullptr;
  const RstColormapIndexTable table(std::move(map), kIndexBits);
  // The checks above do not look at the entry count, so a map of 257 entries gets this far; the
  // table's constructor refuses it and makes the report.
  if (!table.valid()) return nullptr;
  return rst_create_end_inner(create(input, table), guard);
}

RstRead* RstReduceColor8x3To8CCmap::create(RstRead* input, const RstColormap& map) {
  RstCreateGuard guard(input);
  if (!reducer3_accepts(input, &map)) return nullptr;
  CountedPointer<RstColormap> copy = copy_of(map, kCreate3);
  if (!copy) return nullptr;
  return rst_create_end_inner(create(input, std::move(copy)), guard);
}

RstRead* RstReduceColor8x4To8CCmap::create(RstRead* input, const RstColormap& map) {
  RstCreateGuard guard(input);
  if (!input || !map_is(&map, 4)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate4);
    return nullptr;
  }
  const RstHeader h(*input);
  if (!input_is(h, 4)) {
    rst_report(RST_STATUS_BAD_LINK, kCreate4);
    return nullptr;
  }
  CountedPointer<RstColormap> copy = copy_of(map, kCreate4);
  if (!copy) return nullptr;

  // The map in RGB: a 1 x 1 index image of the map, converted through its
  // map. The zero byte outlives the temporary chain, which ends here.
  CountedPointer<RstColormap> rgb_map;
  {
    const std::uint8_t zero = 0;
    // The one-pixel image takes the pixels' colour type and sample format, so that map and pixels
    // start from the same description on their way to RGB.
    RstHeader one(1, 1, 8, 1, RstEncodeType::kRaw, h.color_type, copy);
    one.sample_format = h.sample_format;
    RstNodeHolder<RstRead> temporary(RstReadRawFromByteArray::create(&zero, one, 1, false, false));
    if (!temporary) return nullptr;
    RstRead* converted = RstTransformColorTo::create(temporary.get(), RstColorType::rgb());
    if (!converted) return nullptr;
    temporary.release();
    temporary.reset(converted);
    // The converted map is taken from the header, without reading a line. The handle holds its own
    // reference, which keeps the map after the chain is ended.
    rgb_map = RstHeader(*converted).colormap;
  }

  // The pixels in RGB, reduced there. The stages made are ended when a later
  // one fails, so the input goes back to the caller.
  RstRead* rgb = RstTransformColorTo::create(input, RstColorType::rgb());
  if (!rgb) return nullptr;
  // When the conversion hands back the input itself, the holder stays empty, because a later
  // failure must not end a node that still belongs to the caller.
  RstNodeHolder<RstRead> made(rgb != input ? rgb : nullptr);
  RstRead* reduced = RstReduceColor8x3To8CCmap::create(rgb, rgb_map);
  if (!reduced) return nullptr;
  made.release();
  made.reset(reduced);
  // The indices under the caller's exact entries and the input's colour
  // type.
  RstHeader out(*reduced);
  // An index picks the same position in either map, so the index bytes stay as they are while the
  // map is exchanged.
  out.colormap = copy;
  out.color_type = h.color_type;
  RstRead* result = RstReinterpret::create(reduced, out);
  if (!result) return nullptr;
  made.release();
  return rst_create_end(result, guard);
}

RstRead* RstReduceColor8xNTo8CCmap::create(RstRead* input, const RstColormap& map) {
  RstCreateGuard guard(input);
  if (!input || !(map_is(&map, 3) || map_is(&map, 4))) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateN);
    return nullptr;
  }
  const RstHeader h(*input);
  if (!input_is(h, 3) && !input_is(h, 4)) {
    rst_report(RST_STATUS_BAD_LINK, kCreateN);
    return nullptr;
  }
  // Both counts are 3 or 4 by now but can still differ, as with RGB pixels and a four-channel map.
  // Once they agree, the sample count alone picks the reducer.
  if (h.samples_per_pixel != map.channels()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateN);
    return nullptr;
  }
  RstRead* out = h.samples_per_pixel == 3 ? RstReduceColor8x3To8CCmap::create(input, map)
                                          : RstReduceColor8x4To8CCmap::create(input, map);
  return rst_create_end_inner(out, guard);
}

RstRead* RstReduceColor8xNTo8CCmap::create(RstRead* input, const CountedPointer<RstColormap>& map) {
  // The guard is made in this branch alone, since the form called below sets up its own.
  if (!map) {
    RstCreateGuard guard(input);
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateN);
    return nullptr;
  }
  return create(input, *map);
}
