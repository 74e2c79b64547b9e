/*
 * Recognises Sun raster files and builds the chain of nodes that delivers their pixel rows. The
 * header constructor reads the 32 bytes and check() judges them, so sizes are bounded before a row
 * or colour map is allocated. create() picks the raw or the run-length reader by file type and
 * puts decoding and channel reversal on top where needed. initiate() then takes the colour map
 * from the storage and opens a window over the pixel data, and read_unit(), skip() and reset()
 * work on that window alone. The storage must therefore stand just behind the file header when the
 * chain is made.
 */
#include "raster/readers/RstReadSunras.h"

#include <algorithm>
#include <new>
#include <vector>

#include "raster/codec/RstByteDecode.h"
#include "raster/color/RstReverseChannel.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstEncodeType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/readers/RstMakePrivateHeader.h"
#include "raster/readers/RstReadRaster.h"

namespace {
constexpr const char* kProbeText = "RstReadSunras::private_header()";
constexpr const char* kCreateText = "RstReadSunras::create()";
constexpr const char* kInitiateText = "RstReadSunras::initiate()";
constexpr int kBadHeader = -13;
constexpr int kBadType = -14;
constexpr int kBadWidth = -201;
constexpr int kBadHeight = -202;
// A row may decode from at most this many times the bytes left in the file
// (a 3-byte run stands for 256 bytes), plus a little for small test files.
constexpr uint64_t kRowPerFileByte = 128;
constexpr uint64_t kRowSlack = 65536;

bool usable(InputStorage* storage) { return storage && !storage->fail(); }

// Big-endian. Each byte is widened to unsigned first, because shifting a byte of 0x80 or more into
// the top of a signed int would overflow. The final cast turns 0xFFFFFFFF into -1, which lets the
// callers catch absurd values with plain sign tests.
int32_t word_at(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 |
                              uint32_t{p[3]});
}

// The status of a header read from `bytes`; fills `h` as far as it gets.
int check(RstSunrasHeader& h, const uint8_t* bytes, int64_t left) {
  // The order of the tests decides which code a file with several errors gets: width, height,
  // depth, colour map, type, then sizes. `left` is the number of bytes behind the header.
  h.width = word_at(bytes + 4);
  if (h.width <= 0) return kBadWidth;
  h.height = word_at(bytes + 8);
  if (h.height <= 0) return kBadHeight;
  h.depth = word_at(bytes + 12);
  if (h.depth != 1 && h.depth != 8 && h.depth != 24 && h.depth != 32) {
    return RST_STATUS_HEADER_CONVERSION;
  }
  const int32_t map_type = word_at(bytes + 24);
  const int32_t map_length = word_at(bytes + 28);
  // The map type matters only when there is a map, so a length of 0 passes with any type. Entries
  // are three bytes, which is why a length of 10 is refused. The map must also lie within the rest
  // of the file.
  if (map_length != 0 && (map_type != 1 || h.depth != 8 || map_length < 0 || map_length % 3 != 0 ||
                          map_length > RstSunrasHeader::kMaxColormapBytes || map_length > left)) {
    return kBadHeader;
  }
  h.colormap_length = map_length;
  const int32_t type = word_at(bytes + 20);
  if (type < 0 || type > 3) return kBadType;
  h.type = type;
  // Sizes in 64 bits: a row wider than a line can carry, or than the rest of
  // the file could ever fill, is refused before anything is allocated.
  const uint64_t row = h.row_bytes();
  // Clamped before the cast, since a negative remainder would turn into a huge unsigned number and
  // let any row pass.
  const uint64_t rest = static_cast<uint64_t>(std::max<int64_t>(left - map_length, 0));
  // With 64 bytes left and no map, the limit is 64 x 128 + 65536 = 73,728 bytes a row, so a width
  // of 50,000,000 at depth 8 is refused.
  if (row > RstSunrasHeader::kMaxRowBytes || row > rest * kRowPerFileByte + kRowSlack) {
    return kBadHeader;
  }
  if (type == 0) {
    // The length word is not used for type 0. A 17-pixel bilevel row takes 3 bytes plus a pad
    // byte, so two rows make 8. With the row capped at 2^28 bytes, the product stays within 64
    // bits.
    h.data_length = static_cast<int64_t>(uint64_t(h.height) * (row + (row & 1)));
  } else {
    // A length larger than the file passes here; it comes to light in read_unit() when the file
    // ends before the window does.
    h.data_length = word_at(bytes + 16);
    if (h.data_length < 0) return kBadHeader;
  }
  return 1;
}

RstPrivateHeader* probe(InputStorage* storage, unsigned) {
  return RstReadSunras::private_header(storage);
}

// The downcast is unchecked, so `header` must be one that probe() made, or null.
RstRead* create_from_probe(InputStorage* storage, RstPrivateHeader* header) {
  return RstReadSunras::create(storage, static_cast<RstSunrasHeader*>(header));
}

constexpr RstReadRasterFormat kFormat{RstReadRaster::kSunras, probe, create_from_probe};

// Replaces the chain in `node` by `next` when the stage could be made.
void add_stage(RstNodeHolder<RstRead>& node, RstRead* next) {
  if (!next || next == node.get()) return;
  // The new stage reads from the old chain, so the holder has to let go of it before taking the
  // stage; reset() alone would dispose of the stage's input.
  node.release();
  node.reset(next);
}
}  // namespace

RstSunrasHeader::RstSunrasHeader(InputStorage& storage) {
  uint8_t bytes[32];
  const int64_t got = storage.read(bytes, sizeof bytes);
  // Tested before the length, so 3 bytes count as another format, while 20 bytes with the right
  // magic count as a header cut short.
  if (got < 4 || word_at(bytes) != kMagic) {
    status = RST_STATUS_BAD_DATA;
    return;
  }
  if (got < int64_t{sizeof bytes}) {
    status = RST_STATUS_IO_ERROR;
    return;
  }
  status = check(*this, bytes, storage.size() - storage.tell());
}

const RstReadRasterFormat* RstReadSunras::raster_format() { return &kFormat; }

RstSunrasHeader* RstReadSunras::private_header(InputStorage* storage) {
  return rst_make_private_header<RstSunrasHeader>(storage, kProbeText);
}

RstRead* RstReadSunras::create(InputStorage* storage, RstSunrasHeader* header) {
  if (!usable(storage)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  if (!header) {
    RstPrivateHeaderHolder<RstSunrasHeader> made(private_header(storage));
    if (!made) {
      rst_report(RST_STATUS_BAD_DATA, kCreateText);
      return nullptr;
    }
    // The readers copy the header into file_, so the one made here may go when this call returns.
    return create(storage, made.get());
  }
  // A header whose check stopped before the type still holds the default 0xFFFF and is turned away
  // here.
  if (header->type < 0 || header->type > 3) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  RstNodeHolder<RstRead> node(header->type == 2 ? RstReadSunrasEncode::create(storage, header)
                                                : RstReadSunrasRaw::create(storage, header));
  if (!node) return nullptr;
  // Decoding must come before the reversal below, which works on whole pixels and would scramble
  // run-length codes.
  if (header->type == 2) add_stage(node, RstByteDecode::create(node.get()));
  // Type 3 already stores red first, and depths 1 and 8 have no channels to swap.
  if (header->type != 3 && header->depth >= 24) {
    add_stage(node, RstReverseChannel::create(node.get(), nullptr));
  }
  return node.release();
}

RstReadSunras::RstReadSunras(InputStorage* storage, const RstSunrasHeader& header)
    : storage_(storage), file_(header) {}

void RstReadSunras::header(RstHeader& header) {
  header = RstHeader();
  header.width = static_cast<uint32_t>(file_.width);
  header.height = static_cast<uint32_t>(file_.height);
  header.encode_type = file_.type == 2 ? RstEncodeType::kByteRunLength : RstEncodeType::kRaw;
  switch (file_.depth) {
    case 1:
      header.bits_per_sample = 1;
      header.samples_per_pixel = 1;
      header.color_type = RstGrayReverseColorType::instance();
      break;
    case 8:
      header.bits_per_sample = 8;
      header.samples_per_pixel = 1;
      // colormap_ is filled by initiate(); without a map, 8-bit samples are plain grey.
      if (colormap_) {
        header.color_type = RstRGBColorType::instance();
        header.colormap = colormap_;
      } else {
        header.color_type = RstGrayColorType::instance();
      }
      break;
    default:
      header.bits_per_sample = 8;
      header.samples_per_pixel = static_cast<uint32_t>(file_.depth / 8);
      header.color_type = RstRGBColorType::instance();
      break;
  }
}

bool RstReadSunras::initiate() {
  // Runs once: it gives up storage_ here, and later reads go through window_.
  InputStorage* storage = std::exchange(storage_, nullptr);
  const int64_t map_bytes = file_.colormap_length;
  if (map_bytes != 0 && file_.depth == 8) {
    const uint32_t entries = static_cast<uint32_t>(map_bytes / 3);
    std::vector<uint8_t> planes(static_cast<size_t>(map_bytes));
    if (storage->read(planes.data(), map_bytes) != map_bytes) {
      rst_report(this, RST_STATUS_IO_ERROR, kInitiateText);
      return false;
    }
    auto* map = new (std::nothrow) RstColormap(8, 3, entries);
    if (!map || !map->valid()) {
      delete map;
      rst_report(this, RST_STATUS_NO_MEMORY, kInitiateText);
      return false;
    }
    // Stored as three planes (all reds, greens, blues), held interleaved.
    uint8_t* out = map->data();
    // Entry k of plane c moves from c x entries + k to 3k + c: with 256 entries, the green of
    // entry 5 goes from byte 261 to byte 16.
    for (uint32_t c = 0; c < 3; ++c) {
      for (uint32_t k = 0; k < entries; ++k) out[3 * k + c] = planes[c * entries + k];
    }
    colormap_.reset(map);
  } else if (map_bytes != 0) {
    // check() allows a map at depth 8 only, so this serves a header filled in by other means.
    // Passing over the map keeps the window starting at the pixels.
    storage->skip(map_bytes);
  }
  // The window opens at the storage's current position, so this has to follow the colour map.
  window_.reset(new (std::nothrow) NestedInputStorage(storage, file_.data_length));
  if (!window_) {
    rst_report(this, RST_STATUS_NO_MEMORY, kInitiateText);
    return false;
  }
  return true;
}

unsigned RstReadSunras::read_unit(void* line, unsigned want, bool pad, const char* text) {
  // A negative count from a failed read becomes 0, so it can't turn into a huge row length.
  const int64_t got = std::max<int64_t>(window_->read(line, want), 0);
  if (pad && (got & 1) != 0) window_->get();
  if (got == want) return want;
  // A short count is normal at the end of the window and is handed on as a short last row, or as 0
  // for the end. Anywhere else the file ran out before its stated length, and that is an error.
  if (window_->tell() == window_->size()) return static_cast<unsigned>(got);
  rst_report(this, RST_STATUS_IO_ERROR, text);
  return 0;
}

unsigned RstReadSunras::skip(unsigned n) {
  if (n == 0) return 0;
  const uint64_t unit = unit_bytes();
  const int64_t want = static_cast<int64_t>(unit * n);
  const int64_t passed = window_->skip(want);
  if (passed < want && window_->tell() != window_->size()) {
    rst_report(this, RST_STATUS_IO_ERROR, "RstReadSunras::skip()");
    return 0;
  }
  // Rounded up so that a partial last row counts: with 4-byte units, 5 bytes passed are 2 rows.
  return static_cast<unsigned>((static_cast<uint64_t>(passed) + unit - 1) / unit);
}

void RstReadSunras::reset() {
  if (!window_->rewind()) rst_report(this, RST_STATUS_IO_ERROR, "RstReadSunras::reset()");
}

RstRead* RstReadSunrasRaw::create(InputStorage* storage, RstSunrasHeader* header) {
  if (!usable(storage) || !header ||
      (header->type != 0 && header->type != 1 && header->type != 3)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadSunrasRaw::create()");
    return nullptr;
  }
  RstNodeHolder<RstReadSunrasRaw> holder(new (std::nothrow) RstReadSunrasRaw(storage, *header));
  return rst_create_end(holder);
}

RstReadSunrasRaw::RstReadSunrasRaw(InputStorage* storage, const RstSunrasHeader& header)
    : RstReadSunras(storage, header), row_bytes_(static_cast<unsigned>(header.row_bytes())) {}

unsigned RstReadSunrasRaw::read(void* line) {
  return read_unit(line, row_bytes_, true, "RstReadSunrasRaw::read()");
}

RstRead* RstReadSunrasEncode::create(InputStorage* storage, RstSunrasHeader* header) {
  if (!usable(storage) || !header || header->type != 2) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadSunrasEncode::create()");
    return nullptr;
  }
  RstNodeHolder<RstReadSunrasEncode> holder(new (std::nothrow)
                                                RstReadSunrasEncode(storage, *header));
  return rst_create_end(holder);
}

unsigned RstReadSunrasEncode::read(void* line) {
  // Blocks have no tie to rows, and the rows' pad bytes are inside the code, so dropping a byte
  // after an odd count would lose data.
  return read_unit(line, kCodedLineBytes, false, "RstReadSunrasEncode::read()");
}
