/*
 * Turns one page of an image file into a bottom-up 24-bit DIB and draws it, and also writes TIFF
 * files: decoded and combined page planes, multi-page files and MRC exports. Pixels flow through
 * chains of reader nodes, where each step wraps the current head and rows are then pulled by
 * read() or by driving a writer. Open() stores the resolution, orientation and page directories
 * that Render() uses, so a page is opened before it is rendered. Render() in turn leaves the DIB,
 * its size and its stride for DrawPage(). The settings choose the display scaling as well as the
 * resolution and scaling of the planes.
 */
#include "preview/pivlen/CRstInterface.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "platform/files/profile.h"
#include "platform/gdi/gdi_api.h"
#include "raster/codec/RstCCITTBWOption.h"
#include "raster/codec/RstDecodeCCITTBWToRLE.h"
#include "raster/codec/RstDecodeRLE.h"
#include "raster/codec/RstEncodeJBIGOption.h"
#include "raster/codec/RstReadRawFromByteArray.h"
#include "raster/codec/RstWriteMemory.h"
#include "raster/color/RstApplyColormap.h"
#include "raster/color/RstColorizeTo8C.h"
#include "raster/color/RstColormapUInt8x3.h"
#include "raster/color/RstConvertBits1To8.h"
#include "raster/color/RstReverseChannel.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/FileInputStorage.h"
#include "raster/core/FileOutputStorage.h"
#include "raster/core/InputStorageBuffer.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstEncodeType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstPrivateHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstWrite.h"
#include "raster/filters/RstPixelBinaryOperationCommand.h"
#include "raster/geometry/RstAlignX.h"
#include "raster/geometry/RstAlignY.h"
#include "raster/geometry/RstClip.h"
#include "raster/geometry/RstClipHeight.h"
#include "raster/geometry/RstMirrorX.h"
#include "raster/geometry/RstMirrorY.h"
#include "raster/geometry/RstRotate90.h"
#include "raster/geometry/RstScale.h"
#include "raster/geometry/RstScaleRLE.h"
#include "raster/geometry/RstScaleRescon.h"
#include "raster/jpeg/RstEncodeJPEGOption.h"
#include "raster/pixelops/RstWidenSamplesTo8.h"
#include "raster/pixelops/RstPixelBinaryOperation.h"
#include "raster/pixelops/RstReinterpret.h"
#include "raster/readers/RstMakePrivateHeader.h"
#include "raster/readers/RstReadCode.h"
#include "raster/readers/RstReadRaster.h"
#include "raster/readers/RstReadTIFF.h"
#include "raster/tiff/RstReadTIFFHeader.h"
#include "raster/tiff/RstWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFMRCOption.h"
#include "raster/tiff/RstWriteTIFFMultiPageManager.h"
#include "raster/tiff/RstWriteTIFFOption.h"
#include "tiffops/common/PagePipeline.h"

namespace {

constexpr const char* kSection = "SCALEINFO";
// The check level of the reader factory's TIFF probe.
constexpr int8_t kTIFFCheckLevel = 3;

// The scale-name table of the "SCALE" key: a name in a 12-byte field and its
// value; the lookup stops at the first row without a name.
struct ScaleName {
  char name[12];
  int32_t value;
};
// The names are text, not numbers: "SCALE=1" matches the row "1" and yields 12. All 16 rows carry
// a name here, so a lookup that finds nothing simply runs off the end of the table and keeps its
// default.
constexpr ScaleName kScaleNames[16] = {
    {"NN", 0},  {"LI", 1},        {"2D", 2},         {"CC", 3},     {"PP", 4}, {"OR", 5},
    {"AND", 6}, {"IAR", 7},       {"IRE", 8},        {"RLEAND", 9}, {"0", 10}, {"RLENN", 11},
    {"1", 12},  {"Darkness", 13}, {"Lightness", 14}, {"None", 15},
};

using Chain = PageChain;
using WriteChain = std::unique_ptr<RstWrite, RstEnd>;

// Puts the node `make` builds on the chain's head in its place.
template <class Make>
bool extend(Chain& chain, Make make) {
  // The new node gets the old head as a raw pointer while the chain still owns it; extend_chain()
  // then settles the change of head. On false the callers give up the whole chain.
  return extend_chain(chain, make(chain.get()));
}

// 2-bit and 4-bit samples widened to bytes: a palette page's indexes keep
// their values for its colour map; a grey page's levels are stretched to
// 0 .. 255, so that it shows at its lightness rather than almost black.
bool widen_samples(Chain& chain) {
  const RstHeader h(*chain);
  // Other depths pass through untouched and count as success, so callers can run this on any page.
  if (h.bits_per_sample != 2 && h.bits_per_sample != 4) return true;
  // A colour map decides the treatment: in a 4-bit page the sample 15 stays index 15 with a
  // palette, and becomes level 255 without one.
  const bool palette = static_cast<bool>(h.colormap);
  return extend(chain, [&](RstRead* n) { return RstWidenSamplesTo8::create(n, !palette); });
}

// Takes the chain over and returns it with a scaling node on top. An empty chain gives an empty
// chain, so a failed ScaleParts() can be passed straight in and the failure shows in the final
// result.
Chain scaled(Chain part, uint32_t w, uint32_t h, RstScale::ScaleCommand& command) {
  if (!part) return {};
  if (!extend(part, [&](RstRead* n) {
        return RstScale::create(n, static_cast<int>(w), static_cast<int>(h), command);
      })) {
    return {};
  }
  return part;
}

// The display scale commands by their number in ScalePage.
enum Command { kNearest, kLinear, kProjection, kMinLightness, kBinaryOr };

// The commands are function statics, so a reference handed to a scaling node stays valid for as
// long as its chain lives. An unknown number falls back to nearest neighbour.
RstScale::ScaleCommand& command_of(int which) {
  static RstScale::NearestNeighbor nearest;
  static RstScale::Linear linear;
  static RstScale::Projection projection;
  static RstScale::MinLightness min_lightness;
  static RstScale::BinaryOr binary_or;
  switch (which) {
    case kLinear:
      return linear;
    case kProjection:
      return projection;
    case kMinLightness:
      return min_lightness;
    case kBinaryOr:
      return binary_or;
    default:
      return nearest;
  }
}

// Bytes of a bottom-up 24-bit DIB line of `width` pixels.
uint64_t dib_stride(uint64_t width) { return ((24 * width + 31) / 32) * 4; }

// The side of the pieces a page is drawn in: well inside the largest
// bitmap a display takes.
constexpr int64_t kDrawPieceSide = 4096;

// Drives a writer to its end and ends it: whether the page was completed.
bool drive(WriteChain writer) {
  while (writer->write() != 0) {
  }
  // The status has to be read before reset(), which destroys the writer. Ending the writer here
  // also means that callers can close their files as soon as this returns.
  const bool complete = writer->status() == 1;
  writer.reset();
  return complete;
}

// Copies a name into a 260-character buffer, cut to fit.
void copy_name(char* out, const char* name) {
  // At most 259 characters and the terminator are written, and a null name gives an empty string.
  std::snprintf(out, 260, "%s", name != nullptr ? name : "");
}

}  // namespace

CRstInterface::CRstInterface() = default;

CRstInterface::~CRstInterface() {
  // A multi-page file that is still open is finished here, with the manager released before its
  // storage closes.
  EndMultiTIFF();
  FreeHalves();
}

// Drops the pixel buffers that JoinHalves() fills. The readers it returns point into them, so this
// may run only once the chain that holds those readers is gone.
void CRstInterface::FreeHalves() {
  half_[0].reset();
  half_[1].reset();
}

// --- Opening --------------------------------------------------------------

bool CRstInterface::OpenImage(const char* path, unsigned page) {
  try {
    return Open(path, page);
  } catch (const RstStatus&) {
    // A damaged file: its probe has reported it.
    return false;
  }
}

// A file with a small read buffer in front. The buffer is built on the address of the member file,
// which is why Open() keeps the whole object on the heap and hands over the pointer instead of
// moving the object.
struct CRstInterface::PageStorage {
  // A directory or the start of a strip in one read.
  static constexpr int64_t kBufferBytes = 4096;

  bool open(const char* path) {
    if (!file.open(path)) return false;
    buffer = std::make_unique<InputStorageBuffer>(&file, kBufferBytes);
    return true;
  }
  // Falls back to the bare file when there is no valid buffer, so a failed buffer costs speed but
  // not the page.
  InputStorage& get() {
    if (buffer && buffer->valid()) return *buffer;
    return file;
  }

  FileInputStorage file;
  std::unique_ptr<InputStorageBuffer> buffer;  // reads the file: goes first
};

namespace {

// The identity of a file: its device, inode, size and time of change.
bool file_identity(const char* path, uint64_t* device, uint64_t* inode, int64_t* size,
                   int64_t* modified_ns) {
  struct stat st {};
  // On failure the outputs stay untouched, and both callers then treat the file as unknown.
  if (::stat(path, &st) != 0) return false;
  *device = static_cast<uint64_t>(st.st_dev);
  *inode = static_cast<uint64_t>(st.st_ino);
  *size = static_cast<int64_t>(st.st_size);
  *modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

}  // namespace

// Builds the header of one page straight from its remembered directory offset. There are three
// outcomes: known false means the file or page is not remembered and has to be probed; known true
// with a header passes ownership to the caller; known true with null means that the page was found
// but its header could not be made or was refused.
RstReadTIFFHeader* CRstInterface::KnownPageHeader(const char* path, InputStorage& storage,
                                                  unsigned page, bool* known) {
  *known = false;
  const PageDirectories& d = directories_;
  // Pages count from 1. Page 0 and pages past the last directory are left to the ordinary probe.
  if (d.offsets.empty() || d.path != path || page == 0 || page > d.offsets.size()) return nullptr;
  uint64_t device = 0, inode = 0;
  int64_t size = 0, modified = 0;
  // Offsets are worth something only for the very file they were read from, so a file replaced or
  // rewritten under the same path must miss here.
  if (!file_identity(path, &device, &inode, &size, &modified) || device != d.device ||
      inode != d.inode || size != d.size || modified != d.modified_ns)
    return nullptr;
  *known = true;
  // Page 3, for example, is read from offsets[2].
  RstPrivateHeaderHolder<RstReadTIFFHeader> header(new (std::nothrow) RstReadTIFFHeader(
      storage, d.byte_order, d.offsets[page - 1], true, kTIFFCheckLevel));
  if (!header) {
    rst_report(RST_STATUS_NO_MEMORY, "CRstInterface::KnownPageHeader()");
    return nullptr;
  }
  // The holder frees a header that fails the check; one that passes is released to the caller.
  return RstReadTIFF::check_header(header.get(), "RstReadTIFF::private_header()") ? header.release()
                                                                                  : nullptr;
}

// Remembers where each page's directory lies and returns the number of pages, or 0 on failure. The
// old record is cleared first and the new one stored only when complete, so a failure leaves no
// offsets behind.
int CRstInterface::ReadPageDirectories(const char* path, InputStorage& storage) {
  directories_ = PageDirectories{};
  PageDirectories d;
  d.path = path;
  // The identity is taken before the directories are read. If the file changes during the walk,
  // the later comparison in KnownPageHeader() fails and the offsets are not used.
  if (!file_identity(path, &d.device, &d.inode, &d.size, &d.modified_ns)) return 0;
  storage.seek(0);
  RstTIFFImageFileHeader file;
  if (!rst_read_tiff_image_file_header(storage, file)) return 0;
  storage.seek(0);
  // The walk that builds the chain is bounded: no loop, no more IFDs than
  // the file can hold.
  RstPrivateHeaderHolder<RstReadTIFFHeader> chain(RstReadTIFF::private_header(&storage, 0, 3));
  if (!chain) return 0;
  // A directory holds only the offset of the next one, so the offset runs one step ahead of the
  // walk. With a first offset of 8 and a first directory pointing to 5000, the list becomes 8,
  // 5000; the last directory's own next offset is never stored.
  uint32_t offset = file.first_ifd_offset;
  for (const RstReadTIFFHeaderBase* p = chain.get(); p != nullptr; p = p->next()) {
    d.offsets.push_back(offset);
    offset = p->directory.next_ifd_offset;
  }
  d.byte_order = static_cast<int>(file.byte_order);
  directories_ = std::move(d);
  return static_cast<int>(directories_.offsets.size());
}

// Loads the facts about one page into the members. The members for size, resolution and
// orientation change only after the information has been obtained.
bool CRstInterface::Open(const char* path, unsigned page) {
  if (path == nullptr) return false;
  auto storage = std::make_unique<PageStorage>();
  if (!storage->open(path)) return false;
  // The old information goes before the storage it reads from.
  info_.reset();
  info_storage_.reset();
  // A page of a TIFF file whose directories are known is read from its
  // own IFD; any other file is probed, and a TIFF file's directories are
  // read then.
  bool known = false;
  RstReadTIFFHeader* header = KnownPageHeader(path, storage->get(), page, &known);
  if (!known) {
    std::unique_ptr<RstImageInfo> probed(RstImageInfo::create(&storage->file, page));
    if (!probed) return false;
    // Once the directories are read, the page is looked up again and its header replaces the
    // probe's result. If the directories cannot be read or the page is still not found, the probed
    // information is kept.
    if (probed->format().is_tiff() && ReadPageDirectories(path, storage->get()) > 0) {
      header = KnownPageHeader(path, storage->get(), page, &known);
    } else {
      directories_ = PageDirectories{};
    }
    if (!known) info_ = std::move(probed);
  }
  if (known) {
    // The page's own directory was refused; a fresh probe is not tried.
    if (header == nullptr) return false;
    // A header made from a single directory knows nothing of the other pages, so the page count is
    // supplied from the remembered offsets.
    info_.reset(RstImageInfo::create_tiff(&storage->get(), header,
                                          static_cast<int>(directories_.offsets.size())));
    if (!info_) return false;
  }
  const int pages = info_->page_count();
  // A missing or non-positive resolution becomes 72, which also keeps the divisions in Render()
  // away from zero.
  x_resolution_ = info_->x_resolution > 0 ? static_cast<unsigned>(info_->x_resolution) : 72;
  y_resolution_ = info_->y_resolution > 0 ? static_cast<unsigned>(info_->y_resolution) : 72;
  image_width_ = info_->width;
  image_height_ = info_->height;
  page_count_ = pages > 0 ? static_cast<unsigned>(pages) : 1;
  // Orientation 1 adds no mirror and no turn in Render(); formats other than TIFF keep it.
  orientation_ = 1;
  info_text_.clear();
  if (info_->format().is_tiff()) {
    // The Orientation and Software of the page shown, which may differ from
    // those of the file's first page.
    auto* tiff = static_cast<RstReadTIFFHeader*>(info_->private_header());
    orientation_ = tiff->tiff_header().orientation;
    info_text_ = tiff->tiff_header().software;
  }
  // The information keeps reading its storage: both stay together.
  info_storage_ = std::move(storage);
  return true;
}

// True for TIFF files only: another image format that the probe recognises also gives false.
bool CRstInterface::IsImageFile(const char* path) {
  if (path == nullptr) return false;
  try {
    // The storage is declared before the information that reads it, so it is destroyed after it.
    FileInputStorage storage;
    if (!storage.open(path)) return false;
    std::unique_ptr<RstImageInfo> info(RstImageInfo::create(&storage, 1));
    return info && info->format().is_tiff();
  } catch (const RstStatus&) {
    // A damaged file is no TIFF the preview can show; the caller takes it for
    // a page file, whose reader then judges it.
    return false;
  }
}

bool CRstInterface::IsTiledTIFF(const char* path) {
  if (path == nullptr) return false;
  try {
    FileInputStorage storage;
    if (!storage.open(path)) return false;
    // The tags as stored: no rule is applied, so the tiled layout is seen
    // even where the reading rules refuse the page.
    RstReadTIFFHeader header(storage, 1, false, -1);
    // The status is tested first, since the tags mean something only when the header was read.
    return header.status == 1 && header.tiff_header().is_tiled();
  } catch (const RstStatus&) {
    return false;
  }
}

// --- Rendering ------------------------------------------------------------

bool CRstInterface::RenderPage(const char* path, unsigned zoom, int mode, int angle,
                               unsigned page) {
  try {
    const bool done = Render(path, zoom, mode, angle, page);
    // Render() has already destroyed its chain, whether it returned or threw, so nothing reads the
    // halves any more.
    FreeHalves();
    return done;
  } catch (...) {
    FreeHalves();
    return false;
  }
}

// Builds one chain from file to blue-green-red rows and copies those rows into a new DIB. It
// relies on the resolution and orientation that Open() stored, so path and page should be those
// opened last.
bool CRstInterface::Render(const char* path, unsigned zoom, int mode, int angle, unsigned page) {
  if (path == nullptr) return false;
  PageStorage storage;
  if (!storage.open(path)) return false;
  bool known = false;
  // Storage, header and chain are declared in this order so that they are destroyed in reverse:
  // the chain first, then the header and file it reads.
  RstPrivateHeaderHolder<RstReadTIFFHeader> header(
      KnownPageHeader(path, storage.get(), page, &known));
  if (known && !header) return false;
  // A remembered TIFF page is read from its own directory through the buffer; anything else goes
  // through the general reader on the bare file.
  Chain source(known ? RstReadTIFF::raster_format()->create(&storage.get(), header.get())
                     : RstReadRaster::create(&storage.file, page));
  if (!source) return false;
  if (!widen_samples(source)) return false;
  const RstHeader head(*source);
  const uint64_t width = head.width, height = head.height;
  const uint64_t xres = x_resolution_ != 0 ? x_resolution_ : 72;
  const uint64_t yres = y_resolution_ != 0 ? y_resolution_ : 72;
  if (width == 0 || height == 0) return false;
  // An inch is 254 tenths of a millimetre; adding 5 before dividing by 10 rounds. A width of 3400
  // pixels at 400 per inch gives 2159 tenths, so 216 mm.
  const uint64_t width_mm = (width * 254 / xres + 5) / 10;
  const uint64_t height_mm = (height * 254 / yres + 5) / 10;

  uint64_t dw = 0, dh = 0;
  if (mode == 0) {
    // Zoom is a percentage of the pixel count, rounded to the nearest: 1235 pixels at 50 give 618.
    dw = (width * zoom + 50) / 100;
    dh = (height * zoom + 50) / 100;
  } else if (mode == 1 || mode == 2) {
    // Each axis against its own resolution; the sums must fit 32 bits.
    const uint64_t nx = 72 * width * zoom + 50 * xres;
    const uint64_t ny = 72 * height * zoom + 50 * yres;
    if (nx > std::numeric_limits<uint32_t>::max() || ny > std::numeric_limits<uint32_t>::max()) {
      return false;
    }
    // The size is that of the page at 72 pixels per inch times the zoom. For 1700 pixels at 200
    // per inch and zoom 100, nx is 12,250,000 and dw is 612, which is 8.5 inches.
    dw = nx / (100 * xres);
    dh = ny / (100 * yres);
  } else {
    dw = display_width_;
    dh = display_height_;
  }
  // The scaling nodes take their sizes as int, so a longer side could not be passed on.
  const uint64_t max_side = std::numeric_limits<int32_t>::max();
  if (dw == 0 || dh == 0 || dw > max_side || dh > max_side) return false;
  // The DIB is checked at its size before anything is built, in either
  // orientation.
  if (std::max(dib_stride(dw) * dh, dib_stride(dh) * dw) > kMaxDibBytes) return false;

  // A page too long for the scalers in one piece is scaled in halves: by
  // width when it is too wide, else by height.
  int split = 0;
  // A split of 2 means left and right halves, 1 means top and bottom. At least two pixels are
  // needed along the divided side so that neither half is empty. Scaling may set the value back to
  // 0 when it takes the page whole.
  if (width_mm > kSplitMillimetres && width >= 2) {
    split = 2;
  } else if (height_mm > kSplitMillimetres && height >= 2) {
    split = 1;
  }
  Chain result =
      ScalePage(std::move(source), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                static_cast<uint32_t>(dw), static_cast<uint32_t>(dh), &split);
  if (!result) return false;

  // Orientation of the file, then the display rotation.
  int32_t turn = angle;
  // Mirrors go onto the chain at once, while quarter turns are only added up, so the file's turn
  // and the user's share one rotation node that comes after any mirror. Orientation 6 with an
  // angle of 90 becomes a single turn of 180.
  switch (orientation_) {
    case 2:
      if (!extend(result, RstMirrorX::create)) return false;
      break;
    case 3:
      turn += 180;
      break;
    case 4:
      if (!extend(result, RstMirrorY::create)) return false;
      break;
    case 5:
      // Mirroring and turning do not commute: turning first would flip the page about its other
      // diagonal.
      if (!extend(result, RstMirrorX::create)) return false;
      turn -= 90;
      break;
    case 6:
      turn += 90;
      break;
    case 7:
      if (!extend(result, RstMirrorX::create)) return false;
      turn += 90;
      break;
    case 8:
      turn -= 90;
      break;
    default:
      break;
  }
  if (rst_normalize_angle(turn) != 0 &&
      !extend(result, [&](RstRead* n) { return RstRotate90::create(n, turn, true); })) {
    return false;
  }

  // Colour: 24-bit blue, green, red.
  {
    // Run lengths are expanded first, because the colour steps below work on plain samples.
    const RstHeader h(*result);
    if (h.encode_type == RstEncodeType::kRunLength && !extend(result, RstDecodeRLE::create)) {
      return false;
    }
  }
  // The header is read afresh, since the steps above may have changed the head of the chain.
  if (RstHeader(*result).bits_per_sample == 1 &&
      !extend(result, [](RstRead* n) { return RstConvertBits1To8::create(n, 0, 255); })) {
    return false;
  }
  // The order matters: palette indexes must become colours before a colour transform can make
  // sense of them, and the channels are reversed last because a 24-bit DIB stores blue first.
  if (!extend(result, RstApplyColormap::create) ||
      !extend(result,
              [](RstRead* n) { return RstTransformColorTo::create(n, RstColorType::rgb()); }) ||
      !extend(result, [](RstRead* n) { return RstReverseChannel::create(n, nullptr); })) {
    return false;
  }
  const RstHeader out(*result);
  if (out.bits_per_sample != 8 || out.samples_per_pixel != 3 ||
      out.encode_type != RstEncodeType::kRaw || out.width == 0 || out.height == 0) {
    return false;
  }
  // Rows are padded to a multiple of four bytes: a width of 10 has 30 pixel bytes and a stride of
  // 32.
  const uint64_t stride = dib_stride(out.width);
  const uint64_t dib_bytes = stride * out.height;
  // The earlier check used the requested size; this one uses the size the chain really delivers,
  // which is what gets allocated.
  if (dib_bytes > kMaxDibBytes) return false;
  const unsigned line = result->line_bytes();
  const uint64_t pixels = uint64_t{3} * out.width;
  if (line < pixels) return false;

  // The old page is freed before the new one is allocated, so the two are not held together. A
  // failure from here on leaves no page, and DrawPage() tests for that.
  dib_.reset();
  std::unique_ptr<uint8_t[]> dib(new (std::nothrow) uint8_t[dib_bytes]);
  if (!dib) return false;
  std::unique_ptr<uint8_t[]> scratch;
  // A reader's line may be longer than a DIB row. Reading it straight into place would overrun the
  // row, and for the first line read, the end of the whole buffer.
  if (line > stride) {
    scratch.reset(new (std::nothrow) uint8_t[line]);
    if (!scratch) return false;
  }
  for (uint32_t i = 0; i < out.height; ++i) {
    uint8_t* row = dib.get() + (uint64_t{out.height} - 1 - i) * stride;
    uint8_t* into = scratch ? scratch.get() : row;
    if (result->read(into) != pixels) return false;
    if (scratch) std::memcpy(row, scratch.get(), pixels);
    // The buffer is allocated uninitialised, so the padding bytes are cleared by hand.
    std::memset(row + pixels, 0, stride - pixels);
  }
  result.reset();
  dib_ = std::move(dib);
  // The stored size is that of the finished page, so after a quarter turn width and height are
  // exchanged against dw and dh.
  display_width_ = out.width;
  display_height_ = out.height;
  stride_ = static_cast<unsigned>(stride);
  last_split_ = split;
  return true;
}

// Chooses the scaling by display_scale_method_. The pointer split is both input and output: it
// brings the wanted division and leaves with the one really used.
CRstInterface::Chain CRstInterface::ScalePage(Chain source, uint32_t width, uint32_t height,
                                              uint32_t dw, uint32_t dh, int* split) {
  switch (display_scale_method_) {
    case 1:
      return ScaleParts(std::move(source), width, height, dw, dh, split, kProjection);
    case 2:
      return ScaleParts(std::move(source), width, height, dw, dh, split, kBinaryOr);
    case 3:
      return scaled(ScaleParts(std::move(source), width, height, dw, dh, split, kMinLightness), dw,
                    dh, command_of(kLinear));
    default: {
      // A page 4000 wide shown at 2500 is above the half of 2000 and is scaled directly by nearest
      // neighbour. Shown at 1000, it is first brought to 2000 by the darkest-sample command and
      // then to 1000 by the linear one. One axis below its half is enough to take the second way.
      const uint32_t half_w = width / 2, half_h = height / 2;
      if (dw >= half_w && dh >= half_h) {
        *split = 0;
        return scaled(std::move(source), dw, dh, command_of(kNearest));
      }
      // A strong reduction: to half size keeping dark detail, then linear.
      return scaled(
          ScaleParts(std::move(source), width, height, half_w, half_h, split, kMinLightness), dw,
          dh, command_of(kLinear));
    }
  }
}

// Scales the page to w by h, in two halves if asked. It takes the source over, and an empty result
// means failure.
CRstInterface::Chain CRstInterface::ScaleParts(Chain whole, uint32_t width, uint32_t height,
                                               uint32_t w, uint32_t h, int* split, int command) {
  // The raw pointer is kept because both halves are built on the same source, after the owning
  // chain has let go of it.
  RstRead* source = whole.get();
  RstScale::ScaleCommand& cmd = command_of(command);
  // Halves of at least one pixel each way, or the page in one piece.
  if ((*split == 1 && h < 2) || (*split == 2 && w < 2)) *split = 0;
  if (*split == 1) {
    // Top and bottom read the one source in turn.
    Chain top(RstClipHeight::create(source, 0, height / 2));
    if (!top) return {};
    // The first clip node now holds the source, so the chain must not end it as well.
    whole.release();
    // The start is 0 and not height / 2, because the bottom continues where the top has left the
    // source. This works only while the top is read to its end first, as the order given to
    // RstAlignY provides.
    Chain bottom(RstClipHeight::create(source, 0, height - height / 2));
    if (!bottom) return {};
    Chain top_scaled = scaled(std::move(top), w, h / 2, cmd);
    // The second half takes the remainder, so odd sizes add up: a height of 1001 is scaled as 500
    // and 501.
    Chain bottom_scaled = scaled(std::move(bottom), w, h - h / 2, cmd);
    if (!top_scaled || !bottom_scaled) return {};
    Chain stacked(RstAlignY::create({top_scaled.get(), bottom_scaled.get()}));
    if (!stacked) return {};
    top_scaled.release();
    bottom_scaled.release();
    return stacked;
  }
  if (*split == 2) {
    // Each half reads the full height: the source goes back to its first
    // line after each is made.
    Chain left(RstClip::create(source, 0, 0, width / 2, height));
    if (!left) return {};
    whole.release();
    source->reset();
    Chain right(RstClip::create(source, width / 2, 0, width - width / 2, height));
    if (!right) return {};
    source->reset();
    Chain left_scaled = scaled(std::move(left), w / 2, h, cmd);
    Chain right_scaled = scaled(std::move(right), w - w / 2, h, cmd);
    if (!left_scaled || !right_scaled) return {};
    // Side by side, each output line would need both halves at once, but they share one source
    // with one position. They are therefore run one after the other into memory.
    return JoinHalves(std::move(left_scaled), std::move(right_scaled));
  }
  return scaled(std::move(whole), w, h, cmd);
}

// Writes each half in full into its own buffer, then returns a chain that joins two readers of
// those buffers line by line.
CRstInterface::Chain CRstInterface::JoinHalves(Chain left, Chain right) {
  RstHeader headers[2];
  for (int i = 0; i < 2; ++i) {
    Chain& part = i == 0 ? left : right;
    // The left half has used the source up, so the right one has to start again from the first
    // line.
    if (i == 1) part->reset();
    headers[i] = RstHeader(*part);
    const uint64_t line = headers[i].raw_line_bytes();
    const uint64_t bytes = line * headers[i].height;
    // An empty half or one above the DIB limit is refused before allocation.
    if (line == 0 || bytes == 0 || bytes > kMaxDibBytes) return {};
    // The buffers are members, not locals, because the returned chain reads them after this method
    // has ended; RenderPage() frees them.
    half_[i].reset(new (std::nothrow) uint8_t[bytes]);
    if (!half_[i]) return {};
    WriteChain writer(RstWriteMemory::create(part.get(), reinterpret_cast<char*>(half_[i].get()),
                                             static_cast<int>(line), static_cast<unsigned>(bytes)));
    if (!writer) return {};
    // The writer holds the chain from here on, and driving it to the end destroys both.
    part.release();
    if (!drive(std::move(writer))) return {};
  }
  Chain readers[2];
  for (int i = 0; i < 2; ++i) {
    readers[i].reset(RstReadRawFromByteArray::create(
        half_[i].get(), headers[i], static_cast<unsigned>(headers[i].raw_line_bytes()), false,
        false));
    if (!readers[i]) return {};
  }
  Chain joined(RstAlignX::create({readers[0].get(), readers[1].get()}));
  if (!joined) return {};
  readers[0].release();
  readers[1].release();
  return joined;
}

std::unique_ptr<BITMAPINFOHEADER> CRstInterface::MakeBitmapInfo() const {
  auto info = std::make_unique<BITMAPINFOHEADER>();
  std::memset(info.get(), 0, sizeof *info);
  info->biSize = sizeof(BITMAPINFOHEADER);
  info->biWidth = static_cast<LONG>(display_width_);
  // A positive height tells GDI that the rows are stored bottom-up, as Render() lays them out.
  info->biHeight = static_cast<LONG>(display_height_);
  info->biPlanes = 1;
  info->biBitCount = 24;
  info->biCompression = 0;
  // Zero is allowed as the image size of an uncompressed bitmap.
  info->biSizeImage = 0;
  // 96 pixels per inch, divided by 0.0254 metres, is 3779.5 pixels per metre, rounded up.
  info->biXPelsPerMeter = 3780;
  info->biYPelsPerMeter = 3780;
  return info;
}

// Draws the page with its top left corner at x, y, in pieces of limited size. The rectangle shown
// uses the same coordinates and limits drawing to what it covers; null means the whole page.
bool CRstInterface::DrawPage(HDC dc, int x, int y, const RECT* shown) const {
  if (dc == nullptr || !dib_ || display_width_ == 0 || display_height_ == 0) return false;
  const int64_t width = display_width_, height = display_height_;
  int64_t left = 0, top = 0, right = width, bottom = height;
  if (shown != nullptr) {
    // Subtracting x and y turns the visible rectangle into page coordinates. With x at -500 and a
    // rectangle from 0 to 800, columns 500 to 1300 are drawn, cut to the page's width.
    left = std::max<int64_t>(left, int64_t{shown->left} - x);
    top = std::max<int64_t>(top, int64_t{shown->top} - y);
    right = std::min<int64_t>(right, int64_t{shown->right} - x);
    bottom = std::min<int64_t>(bottom, int64_t{shown->bottom} - y);
  }
  // Each piece is a bottom-up DIB of its own, its rows copied out of the
  // page's.
  std::vector<uint8_t> piece;
  // When the rectangle misses the page, neither loop runs and the result is still true.
  bool drawn = true;
  for (int64_t piece_top = top; piece_top < bottom; piece_top += kDrawPieceSide) {
    for (int64_t piece_left = left; piece_left < right; piece_left += kDrawPieceSide) {
      const int64_t w = std::min<int64_t>(kDrawPieceSide, right - piece_left);
      const int64_t h = std::min<int64_t>(kDrawPieceSide, bottom - piece_top);
      const uint64_t stride = dib_stride(static_cast<uint64_t>(w));
      piece.assign(stride * static_cast<uint64_t>(h), 0);
      for (int64_t r = 0; r < h; ++r) {
        // Both bitmaps are bottom-up, so the row is counted from the end on each side, with the
        // page's stride here and the piece's own stride in the copy below.
        const uint8_t* from = dib_.get() + static_cast<uint64_t>(height - 1 - (piece_top + r)) *
                                               stride_ +
                              static_cast<uint64_t>(piece_left) * 3;
        std::memcpy(piece.data() + static_cast<uint64_t>(h - 1 - r) * stride, from,
                    static_cast<std::size_t>(w) * 3);
      }
      BITMAPINFO info{};
      info.bmiHeader = *MakeBitmapInfo();
      info.bmiHeader.biWidth = static_cast<LONG>(w);
      info.bmiHeader.biHeight = static_cast<LONG>(h);
      const int to_x = static_cast<int>(x + piece_left), to_y = static_cast<int>(y + piece_top);
      // The call stands before "&& drawn" so that the remaining pieces are still drawn after one
      // has failed. Source and target sizes are equal, so nothing is stretched.
      drawn = StretchDIBits(dc, to_x, to_y, static_cast<int>(w), static_cast<int>(h), 0, 0,
                            static_cast<int>(w), static_cast<int>(h), piece.data(), &info,
                            DIB_RGB_COLORS, SRCCOPY) != 0 &&
              drawn;
    }
  }
  return drawn;
}

// --- Settings ---------------------------------------------------------------

bool CRstInterface::ReadSettings(const char* iniPath) {
  if (iniPath == nullptr) return false;
  int resolution = static_cast<int>(GetPrivateProfileIntA(kSection, "RESOLUTION", 0, iniPath));
  // A missing key reads as 0 and so also becomes 96.
  if (resolution <= 0 || resolution > 400) resolution = 96;
  plane_resolution_ = resolution;
  // The factor counts plane pixels per output pixel, taking planes as 400 per inch: a resolution
  // of 200 gives 2. With the limit above it is at least 1, so these settings do not enlarge a
  // plane.
  reduction_factor_ = 400.0 / resolution;

  char name[260] = {};
  GetPrivateProfileStringA(kSection, "SCALE", "", name, sizeof name, iniPath);
  int method = kScaleRLEOr;
  if (name[0] != '\0') {
    for (const ScaleName& row : kScaleNames) {
      if (row.name[0] == '\0') break;
      if (strcasecmp(row.name, name) == 0) {
        method = row.value;
        break;
      }
    }
  }
  // Any recognised name other than the one for kScaleRescon ends up as kScaleRLEOr, as do an empty
  // and an unknown name. WriteSettings() then writes the name of the method in use, not the one
  // that was read.
  scale_method_ = method == kScaleRescon ? kScaleRescon : kScaleRLEOr;

  int display = static_cast<int>(GetPrivateProfileIntA(kSection, "SCALE_BLK", 0, iniPath));
  // The range matches the cases of ScalePage(); anything else selects its default.
  display_scale_method_ = display >= 0 && display <= 3 ? display : 0;
  return true;
}

bool CRstInterface::WriteSettings(const char* iniPath) {
  if (iniPath == nullptr) return false;
  const char* name = "0";
  for (const ScaleName& row : kScaleNames) {
    if (row.name[0] == '\0') break;
    if (row.value == scale_method_) {
      name = row.name;
      break;
    }
  }
  const std::string resolution = std::to_string(plane_resolution_);
  const std::string display = std::to_string(display_scale_method_);
  // Writing stops at the first key that fails, so the keys before it may already have been
  // changed.
  return WritePrivateProfileStringA(kSection, "RESOLUTION", resolution.c_str(), iniPath) &&
         WritePrivateProfileStringA(kSection, "SCALE", name, iniPath) &&
         WritePrivateProfileStringA(kSection, "SCALE_BLK", display.c_str(), iniPath);
}

// --- Page-file planes -------------------------------------------------------

bool CRstInterface::PlaneTarget(unsigned width, unsigned height, uint32_t& tw, uint32_t& th) const {
  // Fractions are cut off, not rounded: at a factor of 2, a width of 3401 gives 1700.
  const double w = std::trunc(width / reduction_factor_);
  const double h = std::trunc(height / reduction_factor_);
  // The test is phrased as "not all true" so that a NaN, for which each comparison is false, is
  // refused as well.
  if (!(w >= 1 && h >= 1 && w <= std::numeric_limits<int32_t>::max() &&
        h <= std::numeric_limits<int32_t>::max())) {
    return false;
  }
  tw = static_cast<uint32_t>(w);
  th = static_cast<uint32_t>(h);
  return true;
}

bool CRstInterface::DecodeBlackPlane(const void* mmr, unsigned width, unsigned height,
                                     unsigned bytes, const char* outPath) {
  return DecodePlane(mmr, width, height, bytes, outPath, false);
}

bool CRstInterface::DecodeRedPlane(const void* mmr, unsigned width, unsigned height, unsigned bytes,
                                   const char* outPath) {
  return DecodePlane(mmr, width, height, bytes, outPath, true);
}

// Decodes one MMR-coded plane, scales it to the plane resolution and writes it as a TIFF. The red
// plane differs only in the colouring before the write.
bool CRstInterface::DecodePlane(const void* mmr, unsigned width, unsigned height, unsigned bytes,
                                const char* outPath, bool red) {
  uint32_t tw = 0, th = 0;
  // A plane that would scale to nothing is refused rather than written as an
  // empty page.
  if (outPath == nullptr || width == 0 || height == 0 || !PlaneTarget(width, height, tw, th)) {
    return false;
  }
  // Gives the storage a valid address to point to when there is no data; its length is then 0.
  static const uint8_t kNoBytes = 0;
  ByteArrayInputStorage storage(bytes != 0 && mmr != nullptr ? mmr : &kNoBytes,
                                mmr != nullptr ? bytes : 0);
  // The coded data is passed without any header, so size, depth and coding are stated here from
  // the arguments.
  const RstHeader header(width, height, 1, 1, RstEncodeType::kMMR, RstColorType::gray_reverse());
  Chain chain(RstReadCode::create(&storage, RstReadCode::kDefaultBlockBytes, header, false));
  if (!chain) return false;
  if (!extend(chain, [](RstRead* n) { return RstDecodeMMR::create(n); })) return false;
  const int w = static_cast<int>(tw);
  // The two methods scale at different stages. This one needs 8-bit samples, so the runs are
  // expanded before scaling; the other scales the runs themselves and expands them afterwards.
  if (scale_method_ == kScaleRescon) {
    if (!extend(chain, RstDecodeRLE::create) ||
        !extend(chain, [](RstRead* n) { return RstConvertBits1To8::create(n, 0, 255); }) ||
        !extend(chain, [&](RstRead* n) { return RstScaleRescon::create(n, w, th); })) {
      return false;
    }
    if (red) {
      // A white-to-red ramp indexed by ink density.
      RstHeader ramp(*chain);
      auto* map = new RstColormapUInt8x3(256);
      CountedPointer<RstColormap> owned(map);
      // Index 0 becomes white (255, 255, 255), 128 becomes (255, 127, 127) and 255 becomes pure
      // red (255, 0, 0).
      for (uint32_t k = 0; k < 256; ++k) {
        map->set(k, 0, 255);
        map->set(k, 1, static_cast<uint8_t>(255 - k));
        map->set(k, 2, static_cast<uint8_t>(255 - k));
      }
      ramp.colormap = owned;
      ramp.color_type = RstColorType::rgb();
      // The scaled bytes stay as they are; only the header is exchanged, so that they now count as
      // indexes into the ramp.
      if (!extend(chain, [&](RstRead* n) { return RstReinterpret::create(n, ramp); })) {
        return false;
      }
    }
  } else {
    if (!extend(chain, [&](RstRead* n) { return RstScaleRLEOR::create(n, w, th); }) ||
        !extend(chain, RstDecodeRLE::create)) {
      return false;
    }
    if (red) {
      // Static, because the node is given pointers to these vectors and outlives this block.
      static const std::vector<uint8_t> kWhite = {255, 255, 255};
      static const std::vector<uint8_t> kRed = {255, 0, 0};
      if (!extend(chain, [](RstRead* n) {
            return RstColorizeTo8C::create(n, RstColorType::rgb(), &kWhite, &kRed);
          })) {
        return false;
      }
    }
  }
  return WritePlaneTIFF(chain.release(), outPath);
}

bool CRstInterface::WritePlaneTIFF(RstRead* node, const char* path) {
  return write_page_tiff(node, static_cast<unsigned>(plane_resolution_),
                         static_cast<unsigned>(plane_resolution_), path, RstEncodeType::kPackBits);
}

// The argument outPath has two roles. With both planes present it names the file to write; if one
// plane is missing, it is overwritten with the name of the other and no file is written. It must
// therefore be a writable buffer of 260 characters.
bool CRstInterface::CombinePlanes(const char* blackPath, const char* redPath, char* outPath) {
  if (outPath == nullptr) return false;
  FileInputStorage black;
  // With the black plane missing, the red name is copied without looking at it, so if both are
  // missing the caller gets true and possibly an empty name.
  if (blackPath == nullptr || blackPath[0] == '\0' || !black.open(blackPath)) {
    copy_name(outPath, redPath);
    return true;
  }
  FileInputStorage red;
  if (redPath == nullptr || redPath[0] == '\0' || !red.open(redPath)) {
    copy_name(outPath, blackPath);
    return true;
  }
  Chain first(RstReadRaster::create(&black, 1));
  if (!first) return false;
  Chain second(RstReadRaster::create(&red, 1));
  if (!second) return false;
  // The command is passed by reference and has to live until the combined page is written, which
  // happens before this method returns.
  RstPixelAndCommand command;
  Chain combined(RstPixelBinaryOperation::create(first.get(), second.get(), command, 0, 0));
  if (!combined) return false;
  // The combining node holds both readers now; they are released only after its creation has
  // succeeded, so a failure above still frees them.
  first.release();
  second.release();
  return WritePlaneTIFF(combined.release(), outPath);
}

// --- Multi-page output ------------------------------------------------------

bool CRstInterface::BeginMultiTIFF(const char* path) {
  // A file still open from an earlier call is finished first.
  EndMultiTIFF();
  if (path == nullptr) return false;
  auto storage = std::make_unique<FileOutputStorage>();
  if (!storage->open(path)) return false;
  // The value 0x4949 is the TIFF byte-order mark "II", meaning little-endian.
  RstWriteTIFFMultiPageManager* manager =
      RstWriteTIFFMultiPageManager::create(storage.get(), 0, 0x4949);
  if (manager == nullptr) return false;
  // The members are set only once both objects exist, so a failed start leaves no half-open file
  // and AppendMultiTIFF() refuses its pages.
  multi_storage_ = std::move(storage);
  multi_manager_ = manager;
  return true;
}

// Adds the first page of the given file to the open multi-page file; further pages in it are not
// read.
bool CRstInterface::AppendMultiTIFF(const char* pagePath) {
  if (multi_manager_ == nullptr || pagePath == nullptr) return false;
  FileInputStorage page;
  if (!page.open(pagePath)) return false;
  Chain reader(RstReadRaster::create(&page, 1));
  if (!reader) return false;
  const RstWriteTIFFOption option(static_cast<unsigned>(plane_resolution_),
                                  static_cast<unsigned>(plane_resolution_),
                                  RstEncodeType::kPackBits, 0, nullptr);
  WriteChain writer(RstWriteTIFF::create(reader.get(), multi_manager_, &option));
  if (!writer) return false;
  reader.release();
  // The writer still pulls from the page file, so it is driven to its end before that file is
  // closed.
  const bool complete = drive(std::move(writer));
  page.close();
  return complete;
}

// Can be called at any time and more than once: with nothing open it does nothing.
void CRstInterface::EndMultiTIFF() {
  // The manager goes first, while the file is open: it takes back a link to
  // a page that was never completed.
  if (multi_manager_ != nullptr) multi_manager_->release();
  multi_manager_ = nullptr;
  if (multi_storage_) multi_storage_->close();
  multi_storage_.reset();
}

// --- TIFF-FX Profile-M export -------------------------------------------------

bool CRstInterface::WriteTIFFFXProfileM(const char* source, const char* target, int documentType,
                                        int maskCoding, int fgCoding, int bgCoding, int fgReduction,
                                        int bgReduction, int fgSampling, int bgSampling,
                                        int fgQuality, int bgQuality, unsigned pageCount) {
  if (source == nullptr || target == nullptr) return false;
  // Choices the MRC writer cannot take are refused before anything is
  // written: reductions other than none, 1/2 and 1/4, and the JBIG (T.43)
  // layer coding, which the layer options do not carry.
  auto reduction_ok = [](int r) { return r == 0 || r == 1 || r == 3; };
  // Coding 1 is JPEG and needs a quality from 1 to 100; for coding 0 the quality is not looked at.
  auto coding_ok = [](int coding, int quality) {
    return (coding == 0 || coding == 1) && (coding != 1 || (quality >= 1 && quality <= 100));
  };
  if (!reduction_ok(fgReduction) || !reduction_ok(bgReduction) || !coding_ok(fgCoding, fgQuality) ||
      !coding_ok(bgCoding, bgQuality)) {
    return false;
  }
  auto sampling_code = [](int sampling) -> uint32_t {
    switch (sampling) {
      case 0:
        return RstEncodeJPEGOption::kSampling11;
      case 1:
        return RstEncodeJPEGOption::kSampling21;
      case 3:
        return RstEncodeJPEGOption::kSampling41;
      default:
        return RstEncodeJPEGOption::kSampling22;
    }
  };

  try {
    std::unique_ptr<RstCodingOption> mask;
    // Any other mask coding leaves the option null. The same holds below for layers that are not
    // coded as JPEG.
    switch (maskCoding) {
      case 1:
        mask = std::make_unique<RstMHOption>(true, false, true, false, false);
        break;
      case 2:
        mask =
            std::make_unique<RstMROption>(true, false, false, false, y_resolution_ <= 100 ? 2 : 4);
        break;
      case 3:
        mask = std::make_unique<RstMMROption>(true, false);
        break;
      case 4:
        mask = std::make_unique<RstEncodeJBIGT85Option>(128, 0, 0);
        break;
      default:
        break;
    }
    const int layer_mode = documentType == 0 ? 1 : documentType == 1 ? 2 : 0;
    std::unique_ptr<RstCodingOption> fg, bg;
    if (fgCoding == 1)
      fg = std::make_unique<RstEncodeJPEGOption>(fgQuality, sampling_code(fgSampling));
    if (bgCoding == 1)
      bg = std::make_unique<RstEncodeJPEGOption>(bgQuality, sampling_code(bgSampling));

    FileOutputStorage storage;
    if (!storage.open(target)) return false;
    // Releases the manager on every way out, exceptions included. As it is declared after the
    // storage, it goes first, while the file is still open.
    struct ManagerRelease {
      void operator()(RstWriteTIFFMultiPageManager* m) const { m->release(); }
    };
    std::unique_ptr<RstWriteTIFFMultiPageManager, ManagerRelease> manager(
        RstWriteTIFFMultiPageManager::create(&storage, 0, 0x4949));
    if (!manager) return false;

    bool all = true;
    // Pages count from 1. The number advances only after a page is complete, so after a failure
    // the member still names the page that stopped the export.
    export_page_ = 1;
    for (unsigned i = 0; i < pageCount; ++i) {
      // The source is opened anew for each page, and declared before the chain that reads it so
      // that it outlives that chain.
      FileInputStorage input;
      if (!input.open(source)) {
        all = false;
        break;
      }
      // The page's own information; the bridge's stays that of the page shown.
      std::unique_ptr<RstImageInfo> info(RstImageInfo::create(&input, export_page_));
      if (!info) {
        all = false;
        break;
      }
      const unsigned xres = info->x_resolution > 0 ? static_cast<unsigned>(info->x_resolution) : 72;
      const unsigned yres = info->y_resolution > 0 ? static_cast<unsigned>(info->y_resolution) : 72;
      // Reading the information has moved the position in the file, so the page reader is given a
      // fresh start.
      input.rewind();
      Chain node(RstReadRaster::create(&input, export_page_));
      if (!node) {
        all = false;
        break;
      }
      if (!widen_samples(node)) {
        all = false;
        break;
      }
      // A page with a colour map (a red plane's white-to-red page) is
      // expanded to its colours first, as for the display; other pages pass.
      if (!extend(node, RstApplyColormap::create)) {
        all = false;
        break;
      }
      // Taken after widening and colour mapping, so the tests below see the samples as the writer
      // would get them.
      const RstHeader page(*node);
      const RstColorType* lab = RstColorType::itu_lab();
      bool made = true;
      // Bi-level pages become 8-bit before the change to Lab, and 8-bit pages with one or four
      // samples are changed directly. Other layouts, such as 8-bit pages with three samples, are
      // handed on as they are.
      if (page.bits_per_sample == 1 && page.samples_per_pixel == 1) {
        made = extend(node, [](RstRead* n) { return RstConvertBits1To8::create(n, 0, 255); }) &&
               extend(node, [&](RstRead* n) { return RstTransformColorTo::create(n, lab); });
      } else if (page.bits_per_sample == 8 &&
                 (page.samples_per_pixel == 1 || page.samples_per_pixel == 4)) {
        made = extend(node, [&](RstRead* n) { return RstTransformColorTo::create(n, lab); });
      }
      if (!made) {
        all = false;
        break;
      }
      // The reductions are passed as divisors: the accepted values 0, 1 and 3 become 1, 2 and 4.
      // The coding options are raw pointers to objects declared outside the loop, so they serve
      // all pages.
      const RstWriteTIFFMRCOption option(layer_mode, xres, yres, 0, mask.get(), bg.get(), fg.get(),
                                         static_cast<unsigned>(bgReduction + 1),
                                         static_cast<unsigned>(fgReduction + 1));
      WriteChain writer(RstWriteTIFF::create(node.get(), manager.get(), &option));
      if (!writer) {
        all = false;
        break;
      }
      node.release();
      if (!drive(std::move(writer))) {
        all = false;
        break;
      }
      ++export_page_;
    }
    // The manager has to finish before the file it writes to is closed.
    manager.reset();
    storage.close();
    return all;
  } catch (const RstStatus&) {
    // A page the raster library refuses (a damaged source, a page the MRC
    // writer cannot write) ends the export; the target keeps the pages before
    // it.
    return false;
  }
}
