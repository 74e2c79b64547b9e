// The Sun raster reader: the probe of Sun raster files (magic 0x59A66A95) and
// the readers of their pixel rows. Types 0, 1 and 3 hold raw rows padded to an
// even length, type 2 the same rows in the byte run-length code; 24-bit and
// 32-bit pixels are blue first except in type 3. The reader reads a window of
// the caller's storage, which it never owns: the storage must outlive it.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/CountedPointer.h"
#include "raster/core/InputStorage.h"
#include "raster/core/NestedInputStorage.h"
#include "raster/core/RstColormap.h"
#include "raster/core/RstPrivateHeader.h"
#include "raster/core/RstRead.h"

struct RstReadRasterFormat;

// The 32-byte file header, checked. `status` is 1 when the file can be read;
// -12 not Sun raster; -11 header cut short; -201 width, -202 height, -303
// depth, -13 colour map or a size beyond what the file can hold, -14 type.
class RstSunrasHeader : public RstPrivateHeader {
 public:
  static constexpr int32_t kMagic = 0x59A66A95;
  // Largest colour map and row a file may declare.
  static constexpr int64_t kMaxColormapBytes = 3 * 65536;
  static constexpr uint64_t kMaxRowBytes = uint64_t{1} << 28;

  RstSunrasHeader() = default;
  // Reads and checks the header at the storage's position; the storage is
  // left behind the 32 bytes.
  explicit RstSunrasHeader(InputStorage& storage);

  // Bytes of one row without its pad byte: (width x depth + 7) / 8.
  uint64_t row_bytes() const { return (uint64_t(width) * uint64_t(depth) + 7) / 8; }

  int32_t type = 0xFFFF;
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  int64_t data_length = 0;  // computed for type 0
  int32_t colormap_length = 0;
  int status = 1;
};

class RstReadSunras : public RstRead {
 public:
  // The probe. Null or failed storage: -2; no memory: -1; a refused header is
  // reported with its code (-12 silently), "RstReadSunras::private_header()".
  // The caller owns the header.
  static RstSunrasHeader* private_header(InputStorage* storage);
  // The reader chain for the storage positioned behind the file header. A
  // null header is made by the probe (and dropped again). Null or failed
  // storage or a type outside 0..3: -2; no header: -12, "RstReadSunras::create()".
  static RstRead* create(InputStorage* storage, RstSunrasHeader* header);

  // The Sun raster row of the reader factory's table.
  static const RstReadRasterFormat* raster_format();

  void header(RstHeader& header) override;
  unsigned skip(unsigned n) override;
  void reset() override;

 protected:
  RstReadSunras(InputStorage* storage, const RstSunrasHeader& header);
  ~RstReadSunras() override = default;
  bool initiate() override;

  // Bytes of the window passed over per unit read.
  virtual uint64_t unit_bytes() = 0;
  // Reads `want` bytes into `line`, then drops a pad byte after an odd count
  // when `pad`; the count read, or 0 after -11 under `text`.
  unsigned read_unit(void* line, unsigned want, bool pad, const char* text);

  InputStorage* storage_;
  RstSunrasHeader file_;
  CountedPointer<RstColormap> colormap_;
  std::unique_ptr<NestedInputStorage> window_;
};

// Rows of types 0, 1 and 3.
class RstReadSunrasRaw : public RstReadSunras {
 public:
  // Null or failed storage, null header, or a type other than 0, 1 and 3:
  // -2 "RstReadSunrasRaw::create()".
  static RstRead* create(InputStorage* storage, RstSunrasHeader* header);

  unsigned read(void* line) override;
  unsigned line_bytes() override { return row_bytes_; }

 protected:
  RstReadSunrasRaw(InputStorage* storage, const RstSunrasHeader& header);
  ~RstReadSunrasRaw() override = default;
  uint64_t unit_bytes() override { return row_bytes_ + (row_bytes_ & 1); }

 private:
  unsigned row_bytes_;
};

// Blocks of byte run-length code of type 2.
class RstReadSunrasEncode : public RstReadSunras {
 public:
  // Null or failed storage, null header, or a type other than 2:
  // -2 "RstReadSunrasEncode::create()".
  static RstRead* create(InputStorage* storage, RstSunrasHeader* header);

  unsigned read(void* line) override;
  unsigned line_bytes() override { return kCodedLineBytes; }

 protected:
  using RstReadSunras::RstReadSunras;
  ~RstReadSunrasEncode() override = default;
  uint64_t unit_bytes() override { return kCodedLineBytes; }
};
