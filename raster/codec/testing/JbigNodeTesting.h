// Test helpers for the JBIG nodes: writing lines through RstWriteJBIGT85 or
// RstWriteJBIGT43 into bytes, and reading bytes back through RstReadJBIGT85
// or RstReadJBIGT43, each with the lines and the reports of the run.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/codec/RstReadJBIG.h"
#include "raster/codec/RstWriteJBIG.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestSource.h"

namespace jbig_node_testing {

using Lines = std::vector<std::vector<uint8_t>>;

inline std::vector<uint8_t> storage_bytes(MemoryOutputStorage& out) {
  std::unique_ptr<InputStorage> in = out.to_input();
  std::vector<uint8_t> bytes(static_cast<size_t>(in->size()));
  if (!bytes.empty()) in->read(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

// Runs a sink to its end; the bytes it wrote, or empty when it could not be
// made.
template <class Writer, class Option>
std::vector<uint8_t> write(const RstHeader& header, const Lines& lines, const Option* option,
                           bool reverse_bits = false) {
  RstTestSource::Config config;
  config.header = header;
  config.lines = lines;
  RstTestSource* source = RstTestSource::create(config);
  MemoryOutputStorage out;
  RstWrite* sink = Writer::create(source, &out, option, reverse_bits);
  if (!sink) {
    source->end();
    return {};
  }
  while (sink->write() != 0) {
  }
  sink->end();
  return storage_bytes(out);
}

inline std::vector<uint8_t> write_t85(const RstHeader& header, const Lines& lines,
                                      const RstEncodeJBIGT85Option* option = nullptr,
                                      bool reverse_bits = false) {
  return write<RstWriteJBIGT85>(header, lines, option, reverse_bits);
}

inline std::vector<uint8_t> write_t43(const RstHeader& header, const Lines& lines,
                                      const RstEncodeJBIGT43Option* option = nullptr,
                                      bool reverse_bits = false) {
  return write<RstWriteJBIGT43>(header, lines, option, reverse_bits);
}

struct Read {
  bool made = false;
  RstHeader header;
  Lines lines;
};

// Reads a stream through the reader; `limit` caps the lines taken.
template <class Reader>
Read read(const std::vector<uint8_t>& bytes, size_t limit = 1 << 20) {
  Read r;
  ByteArrayInputStorage in(bytes.data(), static_cast<int64_t>(bytes.size()));
  RstRead* reader = Reader::create(&in, nullptr);
  if (!reader) return r;
  r.made = true;
  reader->header(r.header);
  r.lines = rst_test_read_all(reader, limit);
  reader->end();
  return r;
}

inline Read read_t85(const std::vector<uint8_t>& bytes, size_t limit = 1 << 20) {
  return read<RstReadJBIGT85>(bytes, limit);
}

inline Read read_t43(const std::vector<uint8_t>& bytes, size_t limit = 1 << 20) {
  return read<RstReadJBIGT43>(bytes, limit);
}

// Bits after the last pixel of each packed line cleared.
inline Lines clear_padding(Lines lines, uint64_t bits_per_line) {
  const uint32_t used = static_cast<uint32_t>(bits_per_line % 8);
  if (used == 0) return lines;
  for (auto& l : lines) {
    if (!l.empty()) l.back() = static_cast<uint8_t>(l.back() & (0xFF00 >> used));
  }
  return lines;
}

}  // namespace jbig_node_testing
