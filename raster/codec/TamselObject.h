// The procedural codec objects of the library (GIF, LZW, JPEG, JBIG and the
// colour-table filter) and the records they exchange. A codec object is a
// record that starts with a TamselObject head; the codec's private fields
// follow it. The node layer drives objects one image line at a time:
//
//   source (decoder, filter): create, status, header once, line per output
//                             line, destroy;
//   sink (encoder):           create, status, header with the encoder header
//                             record, line per input line, destroy (which
//                             completes the coded output).
//
// The creator allocates the object zero-filled and only the object's own
// destroy callback frees it. A creator never returns null for a failure: it
// returns an error object (rstNewErrorObject) whose status is the code and
// whose callbacks return it. Codec objects report nothing themselves.
#pragma once

#include <cstdint>

class RstColorType;
struct TamselObject;

// Status values of the codec objects.
inline constexpr int32_t kTamselReady = 1;
inline constexpr int32_t kTamselNoMemory = -1;
inline constexpr int32_t kTamselBadArgument = -2;
inline constexpr int32_t kTamselBadData = -3;
inline constexpr int32_t kTamselNotAccepted = -12;

// Header callback: a source fills the TamselImageHeader the record points at;
// a sink takes its encoder header record. Returns a status.
using TamselHeaderCallback = int32_t (*)(TamselObject* object, void* record);
// Line callback: moves exactly one line (sources fill it, sinks only read it).
// 1 done, a positive warning, or an error code of 0 or below.
using TamselLineCallback = int32_t (*)(TamselObject* object, void* line);
// Destroy callback: frees the object and everything it owns.
using TamselDestroyCallback = int32_t (*)(TamselObject* object);

struct TamselObject {
  // 1 ready; another positive value ready with a warning; 0 or below failed
  // (the error code). Written by the creator.
  int32_t status;
  TamselHeaderCallback header;
  TamselLineCallback line;
  TamselDestroyCallback destroy;
  // What the object reads from: a LiranoStream (not owned), or an inner codec
  // object that it owns.
  void* upstream;
};

// The image description sources hand out through their header callback.
struct TamselImageHeader {
  uint32_t width;   // pixels per line
  uint32_t height;  // lines the object delivers
  // High 16 bits: bits per pixel; low 16 bits: the TamselColorCode.
  uint32_t format;
  // kTamselChannelOrderNode for headers made from a node header; 0 from the
  // GIF and LZW decoders; the four-byte orders mark pixels in which the byte
  // marked 0xFF carries no channel.
  uint32_t channel_order;
  // Null, or 3 x 256 bytes: 256 red values, then green, then blue. Owned by
  // whoever wrote the header.
  uint8_t* colormap;
};

// The record an encoder's header callback takes: the image header of the
// lines to code, the caller's value and the coding of its input.
struct TamselEncoderHeader {
  TamselImageHeader image;
  int32_t value;
  uint32_t input_coding;  // rst_tamsel_input_coding
  uint32_t reserved[3];
};

inline constexpr uint32_t kTamselChannelOrderNode = 0x00010200;
inline constexpr uint32_t kTamselColormapBytes = 3 * 256;

// True for the channel orders of four-byte pixels with one unused byte
// (0xFF010200, 0xFF020100, 0x010200FF, 0x020100FF).
bool rst_tamsel_four_byte_order(uint32_t channel_order);

inline constexpr uint32_t rst_tamsel_format(uint32_t bits_per_pixel, uint32_t color_code) {
  return (bits_per_pixel << 16) | (color_code & 0xFFFF);
}
inline constexpr uint32_t rst_tamsel_bits_per_pixel(uint32_t format) { return format >> 16; }
inline constexpr uint32_t rst_tamsel_color_code(uint32_t format) { return format & 0xFFFF; }

// Colour codes of the low half of the format word.
enum class TamselColorCode : uint32_t {
  kRGB = 0x0008,
  kCIELab = 0x0025,
  kITULab = 0x0027,
  kYCbCr = 0x0028,
  kLstar = 0x0047,
  kGray = 0x0048,         // 0 = black
  kGrayReverse = 0x0049,  // 0 = white
  kCMYK = 0x0060,
  kNone = 0xFFFF,  // no colour space
};

// Colour type to code: types without a code (CMY, HSL, none, null) give kNone.
TamselColorCode rst_tamsel_color_code(const RstColorType* type);
// Code to colour type: a code not in the table gives RstColorType::unknown().
const RstColorType* rst_tamsel_color_type(uint32_t code);

// The input-coding word of an encoder header for a link's encode type and
// bits per sample (BMP run-length data: 0x200 for 4 bits, else 0x400); encode
// types without a word give 0xFFFFFFFF.
uint32_t rst_tamsel_input_coding(int32_t encode_type, uint32_t bits_per_sample);

// A codec object whose status is `code`, whose header and line callbacks do
// nothing and return the status, and whose destroy callback frees it and
// returns 1 (-2 for a null object). Null only when even it cannot be
// allocated.
TamselObject* rstNewErrorObject(int32_t code);

// Destroys an object through its own callback; null is allowed (returns 1).
int32_t rst_tamsel_destroy(TamselObject* object);

// Exceptions thrown below a codec object (a storage's failed write reported
// to a throwing observer, an input node's failure) must not travel through
// the object's code. The layer's callbacks park them here (per thread), and
// the node layer rethrows them once the object's callback has returned.
void rst_tamsel_park_exception() noexcept;
// Rethrows the parked exception, if any, clearing the slot.
void rst_tamsel_rethrow_parked();
// Drops the parked exception (on paths that must not throw; the failure has
// been reported where it happened).
void rst_tamsel_drop_parked() noexcept;
