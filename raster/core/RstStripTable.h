// The strip (or tile) table of an image, RstTileSpecArray: one record
// (RstTileSpec) per strip with its byte count, width, rows and file offset.
// Shared between a TIFF header and the strip readers and writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct RstTileSpec {
  uint32_t byte_count = 0;
  uint32_t width = 0;
  uint32_t rows = 0;
  uint32_t offset = 0;

  bool operator==(const RstTileSpec&) const = default;
};

class RstTileSpecArray {
 public:
  // Spec i = {byte_counts[i], width, rows[i], offsets[i]}, one per offset.
  RstTileSpecArray(const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& byte_counts,
                   uint32_t width, const std::vector<uint32_t>& rows);
  // Spec i = {byte_counts[i], width, rows, 0}, one per byte count.
  RstTileSpecArray(const std::vector<uint32_t>& byte_counts, uint32_t width, uint32_t rows);
  // Spec i = {byte_counts[i], width, rows[i], 0}, one per byte count.
  RstTileSpecArray(const std::vector<uint32_t>& byte_counts, uint32_t width,
                   const std::vector<uint32_t>& rows);
  RstTileSpecArray(const RstTileSpecArray&) = default;
  RstTileSpecArray& operator=(const RstTileSpecArray&) = default;

  size_t size() const { return specs_.size(); }
  bool empty() const { return specs_.empty(); }
  const RstTileSpec& operator[](size_t i) const { return specs_[i]; }
  RstTileSpec& operator[](size_t i) { return specs_[i]; }
  const std::vector<RstTileSpec>& specs() const { return specs_; }

 private:
  std::vector<RstTileSpec> specs_;
};
