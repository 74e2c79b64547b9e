/*
 * Reads Exif structures and judges whether a TIFF file or a JPEG stream holds one. The TIFF header
 * walks the IFDs first and then follows the pointers they gave to the private, Interoperability
 * and GPS directories. The JPEG header cuts the structure out of a segment and has an embedded
 * TIFF header read it as a storage of its own. Both probes take their verdict from the status
 * word.
 */
#include "raster/readers/RstReadExifHeader.h"

#include <cstring>
#include <new>

#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/readers/RstMakePrivateHeader.h"
#include "raster/readers/RstReadJPEG.h"
#include "raster/readers/RstReadTIFF.h"
#include "raster/tiff/RstReadTIFFIFDEntry.h"
#include "raster/tiff/RstTIFFTypes.h"

namespace {
constexpr int8_t kJPEGCheckLevel = 0;
constexpr int8_t kTIFFCheckLevel = 3;
// "Exif" and two more bytes come before the TIFF structure.
constexpr size_t kExifPrefix = 6;

// Reads the bare directory at `offset` when it lies inside the storage.
void read_directory(InputStorage& storage, int byte_order, uint32_t offset,
                    RstReadTIFFImageFileDirectory& directory) {
  // Offset 0 means that no pointer was given. Each early return leaves the directory unread and
  // the header's status alone, so a bad GPS or Interoperability pointer does not cost the image.
  if (offset == 0 || int64_t{offset} >= storage.size()) return;
  if (storage.seek(offset) != int64_t{offset}) return;
  RstTIFFDataInput in(&storage, rst_tiff_order_code(byte_order));
  directory.read(in, true);
}
}  // namespace

RstExifPrivateTagsReader* RstReadExifPrivateTags::reader() {
  // After a failed allocation the pointer is still null, so the next call tries again.
  if (!reader_) {
    reader_.reset(new (std::nothrow) RstExifPrivateTagsReader(*this, directory));
    if (!reader_) rst_report(RST_STATUS_NO_MEMORY, "RstReadExifPrivateTags::reader()");
  }
  return reader_.get();
}

RstReadExifTIFFHeader::RstReadExifTIFFHeader() : RstExifTIFFHeader(RstTIFFTypes::kLittleEndian) {}

RstReadExifTIFFHeader::RstReadExifTIFFHeader(InputStorage& storage, int8_t check_level)
    : RstExifTIFFHeader(RstTIFFTypes::kLittleEndian) {
  read(storage, check_level);
}

RstExifTIFFIFDReader* RstReadExifTIFFHeader::reader() {
  if (!reader_) {
    reader_.reset(new (std::nothrow) RstExifTIFFIFDReader(*this, directory));
    if (!reader_) rst_report(RST_STATUS_NO_MEMORY, "RstReadExifTIFFHeader::reader()");
  }
  return reader_.get();
}

// The thumbnail header derives from this class and so answers the same call for the IFD after it.
// Null, without a report, when memory runs out.
RstReadTIFFHeaderBase* RstReadExifTIFFHeader::new_sub_header() {
  return new (std::nothrow) RstReadExifThumbHeader();
}

unsigned RstReadExifTIFFHeader::read(InputStorage& storage, int8_t check_level) {
  // Recorded before the walk moves the storage, because create_reader returns to this position.
  start = storage.tell();
  if (read_all_pages(storage, check_level) == 0) return 0;
  // The plain name `status` would find this class's method, so the field is named through its
  // base.
  int& state = RstExifTIFFHeader::status;
  // The distance between two positions, not a count of bytes read: a start at 100 and an end at
  // 340 give 240.
  const auto passed = [&] { return static_cast<unsigned>(storage.tell() - start); };
  if (state < 1) return passed();
  // An ordinary TIFF file walks well up to here and is turned away only for lacking the Exif
  // pointer.
  if (exif_ifd_offset == 0) {
    state = RST_STATUS_BAD_DATA;
    return passed();
  }
  if (private_tags.read_ifd(storage, byte_order, exif_ifd_offset, check_level) == 0) return 0;
  // This pointer comes out of the private IFD, which therefore has to be read first; the GPS
  // offset is already known from the page walk.
  read_directory(storage, byte_order, private_tags.interoperability_ifd_pointer, interoperability);
  read_directory(storage, byte_order, gps_ifd_offset, gps_info);
  return passed();
}

RstHeader& RstReadExifTIFFHeader::rst_header(RstHeader& header) {
  header = rst_header_ref();
  return header;
}

RstRead* RstReadExifTIFFHeader::create_reader(InputStorage* storage) {
  if (!storage || storage->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadExif::create()");
    return nullptr;
  }
  storage->seek(start);
  return RstReadTIFF::create(storage, 1u);
}

RstReadExifJPEGHeader::RstReadExifJPEGHeader(InputStorage& storage)
    : RstReadJPEGHeader(storage, true) {
  bool found = false;
  // The Exif structure's thumbnail is a JPEG stream that the IFD reading
  // probes in turn; a thumbnail is never read as Exif itself, so crafted
  // streams cannot nest the reading deeper and deeper.
  static thread_local int nesting = 0;
  // The counter drops again on every way out. The outer header counts 1; a thumbnail header built
  // during exif_.read counts 2, skips the search below and ends as not Exif. Being per thread, the
  // count is not disturbed by probes running elsewhere.
  struct Nest {
    Nest() { ++nesting; }
    ~Nest() { --nesting; }
  } nest;
  if (status_word == kAccepted && nesting == 1) {
    // The first payload that starts "Exif" is the only one looked at.
    for (const auto& app : applications) {
      if (!app || app->data.size() < 4 || std::memcmp(app->data.data(), "Exif", 4) != 0) {
        continue;
      }
      // A payload of 20 bytes leaves a 14-byte storage whose position 0 is the point the
      // structure's offsets count from; one of 6 bytes or fewer leaves nothing to read.
      if (app->data.size() > kExifPrefix) {
        payload_.reset(new (std::nothrow) ByteArrayInputStorage(
            app->data.data() + kExifPrefix, static_cast<int64_t>(app->data.size() - kExifPrefix)));
        if (payload_ && exif_.read(*payload_, kJPEGCheckLevel) != 0) {
          found = *exif_.status() > 0;
        }
      }
      break;
    }
  }
  // A negative JPEG status stays, so a damaged stream keeps its own cause.
  if (!found && status_word > 0) status_word = kNotThisFormat;
}

RstReadExifJPEGHeader::~RstReadExifJPEGHeader() = default;

RstHeader& RstReadExifJPEGHeader::rst_header(RstHeader& header) {
  header = RstReadJPEGHeader::rst_header();
  return header;
}

const RstColorType* RstReadExifJPEGHeader::color_type() {
  return frame_header.component_count == 3 ? RstColorType::ycbcr() : RstColorType::gray();
}

RstRead* RstReadExifJPEGHeader::create_reader(InputStorage* storage) {
  return RstReadJPEG::create(storage, this, nullptr);
}

RstReadExifJPEGHeader* RstReadExifJPEG::private_header(InputStorage* storage) {
  constexpr const char* kText = "RstReadExifJPEG::private_header()";
  if (!storage || storage->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const int64_t position = storage->tell();
  RstPrivateHeaderHolder<RstReadExifJPEGHeader> header(new (std::nothrow)
                                                           RstReadExifJPEGHeader(*storage));
  // Put back before any return: the TIFF probe after a refusal and the JPEG reader after a success
  // both start here.
  storage->seek(position);
  if (!header) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return nullptr;
  }
  return rst_judge_private_header(header, *header->status(), kText);
}

RstReadExifTIFFHeader* RstReadExifTIFF::private_header(InputStorage* storage) {
  constexpr const char* kText = "RstReadExifTIFF::private_header()";
  if (!storage || storage->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  RstPrivateHeaderHolder<RstReadExifTIFFHeader> header(new (std::nothrow) RstReadExifTIFFHeader());
  if (!header) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return nullptr;
  }
  // The returned length can be ignored, as the status carries the verdict.
  header->read(*storage, kTIFFCheckLevel);
  return rst_judge_private_header(header, *header->status(), kText);
}
