// The PNG reader: the probe of PNG files and the readers of their rows,
// over libpng. The probe reads every chunk before the image data and sets up
// libpng's transformations so that rows come out with at most 8 bits per
// sample and without alpha (composited on the file's background colour, or
// on white). Non-interlaced images are decoded row by row; interlaced images
// are decoded whole when the reader is initiated. libpng reads through a
// window of the caller's storage, which is never owned and must outlive the
// header and the reader.
#pragma once

#include <png.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/CountedPointer.h"
#include "raster/core/InputStorage.h"
#include "raster/core/NestedInputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstPrivateHeader.h"
#include "raster/core/RstRead.h"

struct RstReadRasterFormat;

// Numbers of the PNG format the reader shares.
class RstPNGTypes {
 public:
  // Status of a row that failed to decode.
  static constexpr int kDecodeError = -4;
  // Status of header chunks that cannot be read and of unusable sizes.
  static constexpr int kBadHeader = -13;
  // Status of transformations that libpng refused.
  static constexpr int kBadTransform = -14;
  // Warning code of a file that opens although libpng warned about it.
  static constexpr int kWarning = 4;
  // Largest width and height accepted (libpng's own limit is set to it).
  static constexpr uint32_t kMaxDimension = 1000000;
  // Largest interlaced image held in memory.
  static constexpr uint64_t kMaxImageBytes = uint64_t{1} << 30;
};

class RstReadPNGHeader : public RstPNGTypes, public RstPrivateHeader {
 public:
  // The libpng read state shared by the header and the readers made from it.
  class RstReadPNGInfo {
   public:
    RstReadPNGInfo() = default;
    ~RstReadPNGInfo();
    RstReadPNGInfo(const RstReadPNGInfo&) = delete;
    RstReadPNGInfo& operator=(const RstReadPNGInfo&) = delete;

    // Opens libpng on a window from the storage's position to its end and
    // reads the header chunks; the status tells the outcome: 1 good, 4 good
    // after a libpng warning, -12 not PNG, -11 file cut short, -13 bad
    // header chunks or sizes, -14 transformations refused, -1 no memory.
    void open(InputStorage& storage);
    // Reads the header chunks again from the start of the window.
    void reopen();
    // The header of the decoded rows (encode type PNG).
    void rst_header(RstHeader& header) const;
    // Decodes the next row into `row`; false (status -4 or -11) on failure.
    bool read_row(uint8_t* row);
    // Decodes the whole image into `rows`; false (status -4 or -11) on failure.
    bool read_image(uint8_t** rows);

    // The pHYs chunk read with the header: pixels per unit in each
    // direction and the unit (1 metre, 0 unknown); false without one.
    bool physical_dimensions(uint32_t& x, uint32_t& y, int& unit) const;
    bool interlaced() const { return interlaced_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    uint32_t line_bytes() const { return line_bytes_; }
    uint64_t window_bytes() const { return window_ ? uint64_t(window_->size()) : 0; }
    // Copies the next n bytes of the file into `data`; false when they are
    // not all there. Never throws (it runs inside libpng).
    bool fill(uint8_t* data, size_t n) noexcept;

    int status = 1;
    bool warned = false;
    // Status a libpng error sets in the step that runs.
    int error_code = 0;

   private:
    void destroy();
    void read_header();

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    std::unique_ptr<NestedInputStorage> window_;
    bool interlaced_ = false;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t line_bytes_ = 0;
    uint32_t bits_ = 0;
    uint32_t channels_ = 0;
    int color_type_ = 0;
    CountedPointer<RstColormap> colormap_;
  };

  // Reads the header at the storage's position; status as the read state's.
  explicit RstReadPNGHeader(InputStorage& storage);

  const CountedPointer<RstReadPNGInfo>& info() const { return info_; }

  int status = 1;

 private:
  CountedPointer<RstReadPNGInfo> info_;
};

class RstReadPNG : public RstRead {
 public:
  // The probe, under the text "RstReadPNG". The caller owns the header.
  static RstReadPNGHeader* private_header(InputStorage* storage);
  // The row reader of the image whose header was read from `storage` (a null
  // header is made by the probe and dropped again). Null or failed storage:
  // -2; no header: -12, "RstReadPNG::create()".
  static RstRead* create(InputStorage* storage, RstReadPNGHeader* header);

  // The PNG row of the reader factory's table.
  static const RstReadRasterFormat* raster_format();

  void header(RstHeader& header) override;
  void reset() override;
  unsigned line_bytes() override { return info_->line_bytes(); }

 protected:
  RstReadPNG(InputStorage* storage, const CountedPointer<RstReadPNGHeader::RstReadPNGInfo>& info)
      : storage_(storage), info_(info) {}
  ~RstReadPNG() override = default;

  uint32_t row_ = 0;
  InputStorage* storage_;
  CountedPointer<RstReadPNGHeader::RstReadPNGInfo> info_;
};

// Decodes one row per read. After a row fails, the failure is reported once
// and the image ends there.
class RstReadPNGNonInterlaced : public RstReadPNG {
 public:
  // Null or failed storage, or null header: -2 "RstReadPNGNonInterlaced::create()".
  static RstRead* create(InputStorage* storage, RstReadPNGHeader* header);

  unsigned read(void* line) override;
  // Back to the first row: libpng is opened on the file again.
  void reset() override;

 protected:
  using RstReadPNG::RstReadPNG;
  ~RstReadPNGNonInterlaced() override = default;
};

// Decodes the whole image when initiated (a failure fails the initiate) and
// hands out its rows.
class RstReadPNGInterlaced : public RstReadPNG {
 public:
  // Null or failed storage, or null header: -2 "RstReadPNGInterlaced::create()".
  static RstRead* create(InputStorage* storage, RstReadPNGHeader* header);

  unsigned read(void* line) override;

 protected:
  using RstReadPNG::RstReadPNG;
  ~RstReadPNGInterlaced() override = default;
  bool initiate() override;

 private:
  std::unique_ptr<uint8_t[]> image_;
  std::vector<uint8_t*> rows_;
};
