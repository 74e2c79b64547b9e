/*
 * Decodes PNG images through libpng, with one counted RstReadPNGInfo holding the libpng state for
 * both the probed header and the reader made from it. read_header() checks the signature, creates
 * the libpng structs, sets limits, reads the header chunks, fixes the transformations and only
 * then records the row layout, so the order matters. libpng errors leave by long jump into the
 * guarded_ functions, and the outcome lands in `status`, where a value of zero or less stops later
 * decoding. create() picks the row-by-row or the whole-image reader from the interlace flag.
 */
#include "raster/readers/RstReadPNG.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "raster/core/RstColorType.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstEncodeType.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/readers/RstMakePrivateHeader.h"
#include "raster/readers/RstReadRaster.h"

using RstReadPNGInfo = RstReadPNGHeader::RstReadPNGInfo;

namespace {
constexpr const char* kCreateText = "RstReadPNG::create()";
constexpr size_t kSignatureBytes = 8;
// About 1 / 2.2: the product with kScreenGamma is 1.00001, so a file without gamma information
// gets no correction.
constexpr double kDefaultFileGamma = 0.45455;
constexpr double kScreenGamma = 2.2;
// libpng's own test for a gamma correction that changes nothing visible.
constexpr double kGammaThreshold = 0.05;
// Limits handed to libpng: ancillary chunks kept and the bytes one chunk may
// allocate.
constexpr png_uint_32 kMaxCachedChunks = 1000;
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
// A deflate stream expands at most about 1032 times, and a decoded sample
// widens at most 24 times (a 1-bit palette index to three bytes): bounds on
// the image a file of a given size can hold.
constexpr uint64_t kMaxInflate = 1032;
constexpr uint64_t kMaxWiden = 24;
// Added to the ratio bound, so that even a tiny file may hold an image of 1 MiB.
constexpr uint64_t kImageSlack = uint64_t{1} << 20;

bool usable(InputStorage* storage) { return storage && !storage->fail(); }

// libpng's error handler: notes the failure and leaves through the long-jump
// point armed by the running step. A short read keeps its own status.
[[noreturn]] void on_error(png_structp png, png_const_charp) {
  auto* state = static_cast<RstReadPNGInfo*>(png_get_error_ptr(png));
  // Zero only marks the failure: the caller of the guarded step replaces it with that step's own
  // code, but keeps RST_STATUS_IO_ERROR, which on_read sets before raising the error.
  if (state->status != RST_STATUS_IO_ERROR) state->status = 0;
  png_longjmp(png, 1);
}

// libpng's warning handler: a warning does not stop the reading.
void on_warning(png_structp png, png_const_charp) {
  static_cast<RstReadPNGInfo*>(png_get_error_ptr(png))->warned = true;
}

// libpng takes no byte count back from its read callback, so a short read can only be told through
// png_error, which does not return here.
void on_read(png_structp png, png_bytep data, size_t n) {
  auto* state = static_cast<RstReadPNGInfo*>(png_get_io_ptr(png));
  if (!state->fill(data, n)) {
    state->status = RST_STATUS_IO_ERROR;
    png_error(png, "file cut short");
  }
}

// The steps that run libpng. Each arms its own long-jump point and holds no
// object with a destructor, so a jump out of libpng skips nothing; each
// returns false when libpng failed.
bool guarded_read_info(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  return true;
}

// Chooses the row format from the file's. Grey of 2 or 4 bits becomes 8-bit grey and a palette of
// 2 or 4 bits becomes RGB; 1-bit grey stays packed, and palettes of 1 or 8 bits stay indices, one
// to a byte.
bool guarded_transform(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  const int bit_depth = png_get_bit_depth(png, info);
  const int color_type = png_get_color_type(png, info);
  png_set_strip_16(png);
  if (bit_depth == 2 || bit_depth == 4 ||
      (bit_depth == 1 && color_type == PNG_COLOR_TYPE_PALETTE)) {
    png_set_packing(png);
  }
  // Packing alone only spreads samples over bytes; expanding also scales grey, so a 2-bit 3
  // becomes 255.
  if (bit_depth == 2 || bit_depth == 4) png_set_expand(png);
  png_color_16p file_background = nullptr;
  if (png_get_bKGD(png, info, &file_background) != 0 && file_background) {
    // The 1 asks libpng to expand the colour, since a bKGD chunk gives it in the file's own sample
    // format; the white below is already in 8-bit screen levels and passes 0.
    png_set_background(png, file_background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
  } else {
    png_color_16 white{};
    white.red = white.green = white.blue = white.gray = 255;
    png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
  }
  double file_gamma = kDefaultFileGamma;
  int intent = 0;
  // An sRGB chunk takes precedence: gAMA is then not looked at and the default gamma stands.
  if (png_get_sRGB(png, info, &intent) == 0) {
    double gamma = 0;
    if (png_get_gAMA(png, info, &gamma) != 0 && gamma > 0) file_gamma = gamma;
  }
  // A file gamma the screen undoes is left alone: libpng would otherwise
  // compose alpha in linear light through its gamma tables.
  const double product = kScreenGamma * file_gamma;
  // A file gamma of 0.45 gives 0.99 and is left alone; a linear file with gamma 1.0 gives 2.2 and
  // is corrected.
  if (product < 1 - kGammaThreshold || product > 1 + kGammaThreshold) {
    png_set_gamma(png, kScreenGamma, file_gamma);
  }
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  // Must follow every png_set_ call: from here on the getters describe the transformed rows, which
  // is what read_header() records.
  png_read_update_info(png, info);
  return true;
}

bool guarded_read_row(png_structp png, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_row(png, row, nullptr);
  return true;
}

bool guarded_read_image(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

RstPrivateHeader* probe(InputStorage* storage, unsigned) {
  return RstReadPNG::private_header(storage);
}

// The downcast holds because kFormat pairs this function with probe(), which makes headers of that
// type.
RstRead* create_from_probe(InputStorage* storage, RstPrivateHeader* header) {
  return RstReadPNG::create(storage, static_cast<RstReadPNGHeader*>(header));
}

constexpr RstReadRasterFormat kFormat{RstReadRaster::kPNG, probe, create_from_probe};
}  // namespace

RstReadPNGInfo::~RstReadPNGInfo() { destroy(); }

// Can be called repeatedly and on a half-built state, as when the info struct could not be
// created. The window is kept, because reopen() reads from it again.
void RstReadPNGInfo::destroy() {
  if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  png_ = nullptr;
  info_ = nullptr;
}

// Exceptions are caught here because they must not unwind through libpng's C frames. A count too
// large for int64_t turns negative and is refused.
bool RstReadPNGInfo::fill(uint8_t* data, size_t n) noexcept {
  try {
    const int64_t want = static_cast<int64_t>(n);
    return window_ && want >= 0 && window_->read(data, want) == want;
  } catch (...) {
    return false;
  }
}

// The window starts at the current position: a storage of 1000 bytes standing at 100 gives 900. A
// position past the end gives an empty window, which then fails the signature check.
void RstReadPNGInfo::open(InputStorage& storage) {
  window_.reset(new (std::nothrow) NestedInputStorage(
      &storage, std::max<int64_t>(storage.size() - storage.tell(), 0)));
  if (!window_) {
    status = RST_STATUS_NO_MEMORY;
    return;
  }
  read_header();
}

// The libpng state goes first, so if the rewind fails png_ is null and the row functions refuse to
// run.
void RstReadPNGInfo::reopen() {
  destroy();
  if (!window_ || !window_->rewind()) {
    status = RST_STATUS_IO_ERROR;
    return;
  }
  read_header();
}

void RstReadPNGInfo::read_header() {
  // Clears what an earlier pass left, so that a reader whose row failed can start afresh after
  // reopen().
  status = 1;
  warned = false;
  colormap_.reset();
  uint8_t signature[kSignatureBytes];
  // Checked before any libpng struct exists. A file shorter than the signature counts as not PNG,
  // not as an I/O error.
  if (!fill(signature, sizeof signature) || png_sig_cmp(signature, 0, sizeof signature) != 0) {
    status = RST_STATUS_BAD_DATA;
    return;
  }
  png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, on_error, on_warning);
  if (png_) info_ = png_create_info_struct(png_);
  if (!png_ || !info_) {
    status = RST_STATUS_NO_MEMORY;
    return;
  }
  // The limits must be in place before the header chunks are read, since libpng applies them while
  // parsing.
  png_set_user_limits(png_, kMaxDimension, kMaxDimension);
  png_set_chunk_cache_max(png_, kMaxCachedChunks);
  png_set_chunk_malloc_max(png_, kMaxChunkBytes);
  // Tells libpng that the signature is already consumed; otherwise it would look for it in the
  // next eight bytes.
  png_set_sig_bytes(png_, static_cast<int>(kSignatureBytes));
  png_set_read_fn(png_, this, on_read);
  if (!guarded_read_info(png_, info_)) {
    if (status != RST_STATUS_IO_ERROR) status = kBadHeader;
    return;
  }
  if (!guarded_transform(png_, info_)) {
    if (status != RST_STATUS_IO_ERROR) status = kBadTransform;
    return;
  }
  width_ = png_get_image_width(png_, info_);
  height_ = png_get_image_height(png_, info_);
  bits_ = png_get_bit_depth(png_, info_);
  channels_ = png_get_channels(png_, info_);
  color_type_ = png_get_color_type(png_, info_);
  interlaced_ = png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE;
  // Bytes of a row, rounded up: 29 RGB pixels of 8 bits take 87, and 29 pixels of 1-bit grey take
  // 4. It must agree with libpng's own count, because callers size their buffers by it.
  const uint64_t line = (uint64_t{width_} * channels_ * bits_ + 7) / 8;
  if (width_ == 0 || height_ == 0 || width_ > kMaxDimension || height_ > kMaxDimension ||
      bits_ > 8 || line == 0 || line != png_get_rowbytes(png_, info_)) {
    status = kBadTransform;
    return;
  }
  line_bytes_ = static_cast<uint32_t>(line);
  if (color_type_ == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png_, info_, &palette, &entries) == 0 || !palette || entries <= 0) {
      status = kBadHeader;
      return;
    }
    auto* map = new (std::nothrow) RstColormap(8, 3, static_cast<uint32_t>(entries));
    if (map && map->valid()) {
      for (int k = 0; k < entries; ++k) {
        map->data()[3 * k] = palette[k].red;
        map->data()[3 * k + 1] = palette[k].green;
        map->data()[3 * k + 2] = palette[k].blue;
      }
      colormap_.reset(map);
    } else {
      // Serves both failures, since deleting a null pointer does nothing.
      delete map;
      status = RST_STATUS_NO_MEMORY;
      return;
    }
  }
  // Set last, so a warning does not hide a failure. The value is positive and passes the `status
  // <= 0` tests.
  if (warned) status = kWarning;
}

bool RstReadPNGInfo::physical_dimensions(uint32_t& x, uint32_t& y, int& unit) const {
  png_uint_32 px = 0;
  png_uint_32 py = 0;
  int kind = 0;
  if (!png_ || !info_ || png_get_pHYs(png_, info_, &px, &py, &kind) == 0) return false;
  x = px;
  y = py;
  unit = kind;
  return true;
}

// A palette image is described as RGB with one sample per pixel; the colormap turns that sample
// into a colour.
void RstReadPNGInfo::rst_header(RstHeader& header) const {
  header = RstHeader();
  header.width = width_;
  header.height = height_;
  header.bits_per_sample = bits_;
  header.samples_per_pixel = channels_;
  header.encode_type = RstEncodeType::kPNG;
  if (color_type_ == PNG_COLOR_TYPE_GRAY || color_type_ == PNG_COLOR_TYPE_GRAY_ALPHA) {
    header.color_type = RstGrayColorType::instance();
  } else {
    header.color_type = RstRGBColorType::instance();
  }
  header.colormap = colormap_;
}

// After a failure the status is zero or less, so libpng is not entered again until reopen() builds
// a new state.
bool RstReadPNGInfo::read_row(uint8_t* row) {
  if (!png_ || status <= 0) return false;
  if (guarded_read_row(png_, row)) return true;
  if (status != RST_STATUS_IO_ERROR) status = kDecodeError;
  return false;
}

bool RstReadPNGInfo::read_image(uint8_t** rows) {
  if (!png_ || status <= 0) return false;
  if (guarded_read_image(png_, rows)) return true;
  if (status != RST_STATUS_IO_ERROR) status = kDecodeError;
  return false;
}

RstReadPNGHeader::RstReadPNGHeader(InputStorage& storage) {
  info_.reset(new (std::nothrow) RstReadPNGInfo);
  if (!info_) {
    status = RST_STATUS_NO_MEMORY;
    rst_report(RST_STATUS_NO_MEMORY, "RstReadPNGHeader::RstReadPNGHeader()");
    return;
  }
  info_->open(storage);
  // A copy: failures during later row reads change the shared state's status, not this one.
  status = info_->status;
}

const RstReadRasterFormat* RstReadPNG::raster_format() { return &kFormat; }

RstReadPNGHeader* RstReadPNG::private_header(InputStorage* storage) {
  return rst_make_private_header<RstReadPNGHeader>(storage, "RstReadPNG");
}

RstRead* RstReadPNG::create(InputStorage* storage, RstReadPNGHeader* header) {
  if (!usable(storage)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  if (!header) {
    // The holder drops the header on return, but the reader has its own counted reference to the
    // read state, which therefore survives.
    RstPrivateHeaderHolder<RstReadPNGHeader> made(private_header(storage));
    if (!made) {
      rst_report(RST_STATUS_BAD_DATA, kCreateText);
      return nullptr;
    }
    return create(storage, made.get());
  }
  if (header->info() && header->info()->interlaced()) {
    return RstReadPNGInterlaced::create(storage, header);
  }
  return RstReadPNGNonInterlaced::create(storage, header);
}

void RstReadPNG::header(RstHeader& header) {
  info_->rst_header(header);
  // The rows handed out are already decoded, whatever the file's encoding.
  header.encode_type = RstEncodeType::kRaw;
}

// Enough for the interlaced reader, whose rows stay in memory.
void RstReadPNG::reset() { row_ = 0; }

// Readers made from the same header share one libpng state, so reading rows from one also advances
// the other.
RstRead* RstReadPNGNonInterlaced::create(InputStorage* storage, RstReadPNGHeader* header) {
  if (!usable(storage) || !header || !header->info() || header->info()->status <= 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadPNGNonInterlaced::create()");
    return nullptr;
  }
  RstNodeHolder<RstReadPNGNonInterlaced> holder(
      new (std::nothrow) RstReadPNGNonInterlaced(storage, header->info()));
  return rst_create_end(holder);
}

unsigned RstReadPNGNonInterlaced::read(void* line) {
  // The status test also keeps a failed row from being reported again on later calls.
  if (row_ >= info_->height() || info_->status <= 0) return 0;
  if (!info_->read_row(static_cast<uint8_t*>(line))) {
    rst_report(this, info_->status, "RstReadPNGNonInterlaced::read()");
    return 0;
  }
  ++row_;
  return info_->line_bytes();
}

// libpng cannot step back, so the header chunks are read anew. If that fails, the status makes
// read() return 0.
void RstReadPNGNonInterlaced::reset() {
  RstReadPNG::reset();
  info_->reopen();
  if (info_->status <= 0) rst_report(this, info_->status, "RstReadPNGNonInterlaced::reset()");
}

RstRead* RstReadPNGInterlaced::create(InputStorage* storage, RstReadPNGHeader* header) {
  if (!usable(storage) || !header || !header->info() || header->info()->status <= 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadPNGInterlaced::create()");
    return nullptr;
  }
  RstNodeHolder<RstReadPNGInterlaced> holder(new (std::nothrow)
                                                 RstReadPNGInterlaced(storage, header->info()));
  return rst_create_end(holder);
}

bool RstReadPNGInterlaced::initiate() {
  static const char kText[] = "RstReadPNGInterlaced::initiate()";
  const uint64_t line = info_->line_bytes();
  const uint64_t rows = info_->height();
  // The whole image in 64 bits, bounded by what the file could decode to.
  const uint64_t bytes = line * rows;
  // An image of 30000 x 30000 grey bytes is 900,000,000, below kMaxImageBytes, but a 100-byte file
  // allows only 100 * 1032 * 24 + 1048576 = 3,525,376 and is refused before anything is allocated.
  const uint64_t limit = std::min(RstPNGTypes::kMaxImageBytes,
                                  info_->window_bytes() * kMaxInflate * kMaxWiden + kImageSlack);
  if (bytes > limit) {
    rst_report(this, RstPNGTypes::kBadHeader, std::string(kText) + " - image too large.");
    return false;
  }
  // Zeroed, so bits that no pass writes have a fixed value.
  image_.reset(new (std::nothrow) uint8_t[bytes]());
  if (!image_) {
    rst_report(this, RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  try {
    rows_.resize(rows);
  } catch (const std::bad_alloc&) {
    rst_report(this, RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  // The pointers stay valid because image_ is not reallocated while the reader lives.
  for (uint64_t y = 0; y < rows; ++y) rows_[y] = image_.get() + y * line;
  if (!info_->read_image(rows_.data())) {
    rst_report(this, info_->status,
               "RstReadPNGInterlaced::RstReadPNGInterlaced() - maybe decode-error or IO-error.");
    return false;
  }
  return true;
}

unsigned RstReadPNGInterlaced::read(void* line) {
  // Uses the row table, not the header's height, so nothing is handed out before initiate() has
  // filled it.
  if (row_ >= rows_.size()) return 0;
  std::memcpy(line, rows_[row_], info_->line_bytes());
  ++row_;
  return info_->line_bytes();
}
