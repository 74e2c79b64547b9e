// Base of the leaf readers that turn the bytes of a storage into pipeline
// lines. The reader sees a window of the storage that starts where the
// storage stood when the reader was made; the storage is never owned and must
// outlive the reader. Lines are read through `source()`, which initiate sets
// to the storage or the window, with the bit order of every byte reversed on
// request.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/InputStorage.h"
#include "raster/codec/PlacedInputWindow.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"
#include "raster/codec/BitReverseInput.h"

class RstReadData : public RstRead {
 public:
  // Window length meaning "to the end of the storage".
  static constexpr int64_t kToEnd = -1;

  void header(RstHeader& header) override { header = header_; }

 protected:
  RstReadData(InputStorage* storage, const RstHeader& header, int64_t buffer_size, bool bit_reverse,
              int64_t length = kToEnd);
  ~RstReadData() override;

  bool initiate() override;
  InputStorage* source() const { return source_; }
  const RstHeader& link_header() const { return header_; }

 private:
  bool bit_reverse_;
  int64_t buffer_size_;
  PlacedInputWindow window_;
  std::unique_ptr<BitReverseInput> reverser_;
  RstHeader header_;
  InputStorage* storage_;
  InputStorage* source_;
};
