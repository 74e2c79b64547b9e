// Appends numbers to a byte vector in a TIFF file's byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Splits wider numbers into halves in the file's byte order until single bytes reach the vector:
// put32(0x01020304) appends 04 03 02 01 when little-endian and 01 02 03 04 otherwise. It keeps a
// reference, so the caller's vector must outlive the sink.
class RstTIFFByteSink {
 public:
  RstTIFFByteSink(std::vector<uint8_t>& bytes, bool little_endian)
      : bytes_(bytes), little_endian_(little_endian) {}

  void put8(uint8_t v) { bytes_.push_back(v); }
  void put16(uint16_t v) {
    if (little_endian_) {
      put8(static_cast<uint8_t>(v));
      put8(static_cast<uint8_t>(v >> 8));
    } else {
      put8(static_cast<uint8_t>(v >> 8));
      put8(static_cast<uint8_t>(v));
    }
  }
  void put32(uint32_t v) {
    if (little_endian_) {
      put16(static_cast<uint16_t>(v));
      put16(static_cast<uint16_t>(v >> 16));
    } else {
      put16(static_cast<uint16_t>(v >> 16));
      put16(static_cast<uint16_t>(v));
    }
  }
  void put64(uint64_t v) {
    if (little_endian_) {
      put32(static_cast<uint32_t>(v));
      put32(static_cast<uint32_t>(v >> 32));
    } else {
      put32(static_cast<uint32_t>(v >> 32));
      put32(static_cast<uint32_t>(v));
    }
  }
  // Copies the bytes as they stand, without byte swapping. The data must not lie inside the target
  // vector, because insert does not allow a source range from its own container.
  void put_bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
  }

 private:
  std::vector<uint8_t>& bytes_;
  bool little_endian_;
};
