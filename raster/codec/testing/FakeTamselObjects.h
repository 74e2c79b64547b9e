// Fake codec objects for tests of the codec object layer and of the nodes
// built on it: a decoder that reads raw lines from a stream, a filter that
// inverts the lines of its upstream, and an encoder that writes a small
// header, the lines and a trailer through a stream. Each counts its calls in
// an optional log and can be told to fail or warn at creation, in its header
// or at a given line.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/codec/LiranoStream.h"
#include "raster/codec/TamselObject.h"

struct FakeTamselLog {
  int creates = 0;
  int header_calls = 0;
  int line_calls = 0;
  int destroy_calls = 0;
  int64_t start_position = -1;  // the stream's position at the last create
};

// Decoder: each line is (bits per pixel x width + 7) / 8 bytes read from the
// stream byte by byte. When the data end inside a line, the bytes read stay
// in the line and the result is -3.
struct FakeDecoderConfig {
  TamselImageHeader header{};     // its colour map pointer is ignored
  std::vector<uint8_t> colormap;  // 768 planar bytes, or empty for none
  int32_t create_status = 1;      // 0 or below: an error object of that code
  uint32_t warn_line = 0;         // 1-based line whose result is warn_code
  int32_t warn_code = 2;
  FakeTamselLog* log = nullptr;
};
TamselObject* fake_tamsel_decoder_create(LiranoStream* stream, const FakeDecoderConfig& config);

// Filter: its header is the upstream's with another colour code (0 keeps
// it); each line is the upstream's line XOR the mask. At creation it fails as
// a filter does (destroying the upstream) when the upstream failed, its
// header result is 0 or below, or create_status is 0 or below.
struct FakeFilterArg {
  uint8_t xor_mask = 0xFF;
  uint32_t color_code = 0;
  int32_t create_status = 1;
  FakeTamselLog* log = nullptr;
};
TamselObject* fake_tamsel_filter_create(TamselObject* upstream, FakeFilterArg& arg);

// The creator type of RstReadTamselCreator<FakeFilterCreator, FakeFilterArg>.
struct FakeFilterCreator {
  TamselObject* operator()(TamselObject* upstream, FakeFilterArg& arg) const {
    return fake_tamsel_filter_create(upstream, arg);
  }
};

// Encoder: its header callback takes a TamselEncoderHeader and writes width
// and height (put32); each line is written as it is; destroy writes the
// trailer byte by byte (putc) and returns -11 when a byte was refused.
struct FakeEncoderConfig {
  int32_t create_status = 1;
  int32_t header_result = 1;
  uint32_t warn_line = 0;  // 1-based
  int32_t warn_code = 2;
  uint32_t fail_line = 0;  // 1-based
  int32_t fail_code = -3;
  std::vector<uint8_t> trailer = {0xE0, 0x01};
  FakeTamselLog* log = nullptr;
};
TamselObject* fake_tamsel_encoder_create(LiranoStream* stream, const FakeEncoderConfig& config);
// The record the encoder's header callback last received (zeros before).
const TamselEncoderHeader& fake_tamsel_encoder_header(TamselObject* encoder);
