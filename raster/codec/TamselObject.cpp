/*
 * Maps colour types and encode types to the words that codec objects exchange, builds error
 * objects, and holds one parked exception per thread. Both colour lookups walk the same table, so
 * a code found in one direction leads back in the other. Parking happens inside a catch handler
 * below a codec; the caller then rethrows or drops once the codec has returned, which empties the
 * slot for the next failure.
 */
#include "raster/codec/TamselObject.h"

#include <exception>
#include <iterator>
#include <new>

#include "raster/core/RstColorType.h"
#include "raster/core/RstEncodeType.h"

namespace {

// Stores the accessor function, not its result, so the table can be constexpr and the accessors
// run only during a lookup.
struct ColorCodeEntry {
  const RstColorType* (*type)();
  TamselColorCode code;
};

// Compared by identity: L* answers is_gray too, and both L*a*b* types answer
// is_lab.
constexpr ColorCodeEntry kColorCodes[] = {
    {&RstColorType::rgb, TamselColorCode::kRGB},
    {&RstColorType::lab, TamselColorCode::kCIELab},
    {&RstColorType::itu_lab, TamselColorCode::kITULab},
    {&RstColorType::ycbcr, TamselColorCode::kYCbCr},
    {&RstColorType::lstar, TamselColorCode::kLstar},
    {&RstColorType::gray, TamselColorCode::kGray},
    {&RstColorType::gray_reverse, TamselColorCode::kGrayReverse},
    {&RstColorType::cmyk, TamselColorCode::kCMYK},
};

// Input-coding words indexed by encode type 0 to 14; 5 and 8 have none, 14
// depends on the bits per sample.
constexpr uint32_t kNoCoding = 0xFFFFFFFF;
constexpr uint32_t kInputCoding[] = {
    0x0,      // 0 raw lines
    0x8000,   // 1 MH
    0x10000,  // 2 MR
    0x100,    // 3 MMR
    0x20,     // 4 JPEG
    kNoCoding,
    0x20000,  // 6 JBIG T.85
    0x40000,  // 7 JBIG T.43
    kNoCoding,
    0x1,     // 9 byte run-length
    0x10,    // 10 PackBits
    0x800,   // 11 GIF LZW
    0x800,   // 12 TIFF LZW
    0x2000,  // 13 PNG
    0x400,   // 14 BMP run-length, 8 bits
};

int32_t error_header(TamselObject* object, void*) { return object->status; }
int32_t error_line(TamselObject* object, void*) { return object->status; }
int32_t error_destroy(TamselObject* object) {
  if (!object) return kTamselBadArgument;
  delete object;
  return 1;
}

// Null means nothing is parked.
thread_local std::exception_ptr parked;

}  // namespace

bool rst_tamsel_four_byte_order(uint32_t channel_order) {
  return channel_order == 0xFF010200 || channel_order == 0xFF020100 ||
         channel_order == 0x010200FF || channel_order == 0x020100FF;
}

TamselColorCode rst_tamsel_color_code(const RstColorType* type) {
  for (const ColorCodeEntry& e : kColorCodes) {
    if (e.type() == type) return e.code;
  }
  return TamselColorCode::kNone;
}

const RstColorType* rst_tamsel_color_type(uint32_t code) {
  for (const ColorCodeEntry& e : kColorCodes) {
    // The whole word is compared, so 0x1008 does not pass for 0x0008; a format word needs its high
    // half masked off first.
    if (static_cast<uint32_t>(e.code) == code) return e.type();
  }
  return RstColorType::unknown();
}

uint32_t rst_tamsel_input_coding(int32_t encode_type, uint32_t bits_per_sample) {
  // Tested ahead of the table, whose entry 14 holds only 0x400.
  if (encode_type == RstEncodeType::kBMPRLE && bits_per_sample == 4) return 0x200;
  if (encode_type < 0 || encode_type >= static_cast<int32_t>(std::size(kInputCoding))) {
    return kNoCoding;
  }
  return kInputCoding[encode_type];
}

TamselObject* rstNewErrorObject(int32_t code) {
  // The braces zero the object, which leaves upstream null.
  auto* object = new (std::nothrow) TamselObject{};
  if (!object) return nullptr;
  object->status = code;
  object->header = &error_header;
  object->line = &error_line;
  object->destroy = &error_destroy;
  return object;
}

int32_t rst_tamsel_destroy(TamselObject* object) { return object ? object->destroy(object) : 1; }

void rst_tamsel_park_exception() noexcept {
  // The first failure wins: a later one is discarded while the slot is full.
  if (!parked) parked = std::current_exception();
}

void rst_tamsel_rethrow_parked() {
  if (!parked) return;
  std::exception_ptr e = parked;
  // Cleared before the throw, since nothing after it runs; the local copy keeps the exception
  // alive.
  parked = nullptr;
  std::rethrow_exception(e);
}

void rst_tamsel_drop_parked() noexcept { parked = nullptr; }
