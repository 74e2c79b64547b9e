/*
 * Builds push writers for two JBIG-based codings on top of the generic encoder writer. Each create
 * checks the storage and pixel layout, copies the options and returns an initiated writer;
 * initiation calls back into create_encoder and encoder_header. Lines then go through the
 * inherited write. When the input stops early, input_ended fills the image up to its height with
 * lines from the subclass's white_line, since what counts as white depends on the colour type.
 */
#include "raster/codec/RstPushWriteJBIG.h"

#include <cstring>
#include <new>
#include <string>

#include "raster/codec/JbigCodecObjects.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

constexpr int kWarnShort = 3;

// The checks both creates make: a usable storage (-2) and a layout the
// scheme codes (-3), reported with `text`.
bool acceptable(OutputStorage* storage, bool layout_ok, const char* text) {
  // The null test has to come first, as fail() is called through the pointer.
  if (storage == nullptr || storage->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return false;
  }
  if (!layout_ok) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return false;
  }
  return true;
}

// The writer initiated, or null.
RstPushWrite* initiate_new(RstPushWrite* writer) {
  RstNodeHolder<RstPushWrite> holder(writer);
  return rst_create_end(holder);
}

}  // namespace

// ---- RstPushWriteJBIG ----

RstPushWriteJBIG::RstPushWriteJBIG(OutputStorage* storage, const RstHeader& header,
                                   bool reverse_bits, int32_t encode_type, int32_t value,
                                   const char* text)
    : RstPushWriteTamsel(storage, header, reverse_bits ? 1 : 0),
      encoder_header_(header, value),
      text_(text) {
  // Only header_, which describes the coded output, takes the new encode type. encoder_header_ was
  // built from the caller's header and so still describes the raw input lines the encoder will be
  // given.
  header_.encode_type = encode_type;
}

int32_t RstPushWriteJBIG::encoder_header() {
  TamselObject* e = encoder();
  TamselEncoderHeader* record = encoder_header_.data();
  // The error result makes initiate report it and fail, and the encoder's header callback is not
  // reached without a record.
  if (!record) return RST_STATUS_NO_MEMORY;
  return e->header(e, record);
}

void RstPushWriteJBIG::input_ended() {
  // There is no encoder before initiation or after finish, and then nothing can be completed. A
  // full image needs no filling and gives no warning.
  if (!encoder() || line_count() >= header_.height) return;
  rst_report(kWarnShort, std::string(text_) + " - input ended early; lines coded white.");
  const uint64_t bytes = header_.raw_line_bytes();
  std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[bytes]);
  if (!line) {
    rst_report(RST_STATUS_NO_MEMORY, text_);
    return;
  }
  // One buffer serves all missing lines: with height 100 and 60 lines written, it is pushed 40
  // times.
  white_line(line.get(), bytes);
  while (line_count() < header_.height) {
    // A refused line does not raise line_count(), so without this break the loop would not end.
    if (write(line.get()) == 0) break;
  }
}

// ---- RstPushWriteT85 ----

RstPushWrite* RstPushWriteT85::create(OutputStorage* storage, const RstHeader& header,
                                      const RstEncodeJBIGT85Option* option, bool reverse_bits) {
  // The product is taken in 64 bits so that it cannot wrap to an accepted depth: 65537 x
  // 4294901761 is 1 in 32 bits.
  const bool bilevel = uint64_t{header.bits_per_sample} * header.samples_per_pixel == 1 &&
                       header.encode_type == RstEncodeType::kRaw;
  if (!acceptable(storage, bilevel, "RstPushWriteT85:create()")) return nullptr;
  const RstEncodeJBIGT85Option defaults;
  // The writer keeps its own copy of the options, so neither the caller's object nor the local
  // defaults need to outlive this call.
  return initiate_new(new (std::nothrow) RstPushWriteT85(
      storage, header, option ? *option : defaults, reverse_bits));
}

RstPushWriteT85::RstPushWriteT85(OutputStorage* storage, const RstHeader& header,
                                 const RstEncodeJBIGT85Option& option, bool reverse_bits)
    : RstPushWriteJBIG(storage, header, reverse_bits, RstEncodeType::kJBIGT85, 0,
                       "RstPushWriteT85::write()"),
      option_(option) {}

// Called from initiate, not from a constructor, so option_ is already set when it is read here.
TamselObject* RstPushWriteT85::create_encoder() {
  return rstCreateJBIGT85Encoder(stream(), option_.stripe_lines, option_.max_at_shift,
                                 option_.options);
}

void RstPushWriteT85::white_line(uint8_t* line, uint64_t bytes) const {
  // 0 is white in a bi-level JBIG plane, whatever the link calls it.
  std::memset(line, 0, bytes);
}

// ---- RstPushWriteT43 ----

namespace {

// The layouts T.43 codes.
bool t43_layout(const RstHeader& h) {
  // A null colour type is refused here, which is what lets white_line use header_.color_type
  // without a test.
  if (h.encode_type != RstEncodeType::kRaw || !h.color_type) return false;
  const uint64_t bits = uint64_t{h.bits_per_sample} * h.samples_per_pixel;
  const RstColorType* t = h.color_type;
  if (t->is_rgb()) return bits == 3;
  if (t->is_cmyk()) return bits == 3 || bits == 4;
  if (t->is_cmy()) return bits == 3;
  if (t == RstColorType::itu_lab()) return bits == 8 || bits == 24;
  if (t->is_gray()) return bits == 8;
  return false;
}

}  // namespace

RstPushWrite* RstPushWriteT43::create(OutputStorage* storage, const RstHeader& header,
                                      const RstEncodeJBIGT43Option* option, bool reverse_bits) {
  if (!acceptable(storage, t43_layout(header), "RstPushWriteT43::create()")) return nullptr;
  const RstEncodeJBIGT43Option defaults;
  return initiate_new(new (std::nothrow) RstPushWriteT43(
      storage, header, option ? *option : defaults, reverse_bits));
}

RstPushWriteT43::RstPushWriteT43(OutputStorage* storage, const RstHeader& header,
                                 const RstEncodeJBIGT43Option& option, bool reverse_bits)
    : RstPushWriteJBIG(storage, header, reverse_bits, RstEncodeType::kJBIGT43, option.resolution,
                       "RstPushWriteT43::write()"),
      option_(option) {
  // Three CMY bits travel as the CMYK colour code, which the stream calls
  // kind 1.
  TamselEncoderHeader* record = encoder_header_.data();
  // The record is changed before initiate hands it to the encoder. Links that are already CMYK
  // keep the format the record was built with.
  if (record && header.color_type && header.color_type->is_cmy()) {
    record->image.format = rst_tamsel_format(3, static_cast<uint32_t>(TamselColorCode::kCMYK));
  }
}

TamselObject* RstPushWriteT43::create_encoder() {
  return rstCreateJBIGT43Encoder(stream(), option_.stripe_lines, option_.max_at_shift,
                                 option_.options);
}

void RstPushWriteT43::white_line(uint8_t* line, uint64_t bytes) const {
  const RstColorType* t = header_.color_type;
  // These samples are amounts of ink, so zero leaves the paper white.
  if (t->is_cmyk() || t->is_cmy()) {
    std::memset(line, 0, bytes);
  } else if (t == RstColorType::itu_lab() && header_.samples_per_pixel == 3) {
    // L* 100, a* 0, b* 0.
    for (uint64_t i = 0; i < bytes; ++i) line[i] = i % 3 == 0 ? 0xFF : 0x80;
  } else if (t == RstColorType::itu_lab()) {
    // The palette entry nearest white: the lightest, then the least coloured.
    uint32_t best = 0;
    int64_t best_score = -1;
    const RstColormap* map = header_.colormap.get();
    const uint32_t entries = map ? map->entries() : 0;
    // The index has to fit the one-byte pixel, hence the limit of 256. Without a colour map the
    // loop does not run and index 0 is used.
    for (uint32_t i = 0; i < entries && i < 256; ++i) {
      // With 8-bit entries the two colour distances add up to at most 256, so one step of L*
      // (1024) outweighs them. L* 255 with a* 130 and b* 128 scores 261118 and beats a neutral L*
      // 254 at 260096.
      const int64_t l = map->value(i, 0);
      const int64_t a = map->value(i, 1);
      const int64_t b = map->value(i, 2);
      const int64_t score =
          l * 1024 - (a > 128 ? a - 128 : 128 - a) - (b > 128 ? b - 128 : 128 - b);
      if (score > best_score) {
        best_score = score;
        best = i;
      }
    }
    std::memset(line, static_cast<int>(best), bytes);
  } else {
    // RGB ones, grey and L* 255.
    std::memset(line, 0xFF, bytes);
  }
}
