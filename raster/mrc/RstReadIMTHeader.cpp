/*
 * Reads a little-endian page header and the object records behind it into `entries`, then decides
 * whether the caller gets the result. Constructing an RstReadIMTHeader runs init, which checks the
 * length, the magic and version and the page fields, and then calls first_object until it returns
 * false. Problems on the way are kept in status_, which rst_create_imt_header turns into a header
 * or null: 1 is success, 2 and above depends on what rst_report answers, anything lower is
 * failure.
 */
#include "raster/mrc/RstReadIMTHeader.h"

#include <bit>
#include <memory>
#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

constexpr const char* kInitText = "RstReadIMSHeaderCore::init()";
constexpr const char* kObjectText = "RstReadIMSHeaderCore::first_object()";
// The byte order code of little-endian data.
constexpr int kLittleEndian = 1;
// Record words that hold a value of at most 255 (the mask polarity, two
// unused values and the colour components).
constexpr int kFirstByteWord = 10;
// Inclusive, as the loop in valid_record runs up to and including this word.
constexpr int kLastByteWord = 15;

bool valid_type(uint32_t type) {
  return type == RstIMSFormat::kImage || type == RstIMSFormat::kMaskOfImage ||
         type == RstIMSFormat::kColorThroughMask || type == RstIMSFormat::kColorRectangle ||
         type == RstIMSFormat::kThumbnail || type == RstIMSFormat::kOneBitImage;
}

// True when the type, compression and colour codes are known, the data size is not zero and the
// byte-valued words are in range. The compression test relies on kUnknown being negative.
bool valid_record(const RstIMSObjectEntry& e) {
  if (!valid_type(e.type()) || e.data_width() == 0 || e.data_height() == 0) return false;
  if (RstIMSFormat::encode_type(e.compression()) < 0) return false;
  if (RstIMSFormat::color_type(e.color()) == RstColorType::unknown()) return false;
  for (int i = kFirstByteWord; i <= kLastByteWord; ++i) {
    if (e.word[i] > 255) return false;
  }
  return true;
}

// The object header of a record: samples by the colour type, one bit only
// for the one-channel codes 1 and 2.
RstHeader object_header(const RstIMSObjectEntry& e) {
  const RstColorType* type = RstIMSFormat::color_type(e.color());
  const uint32_t samples = static_cast<uint32_t>(type->channels());
  // The colour type alone cannot settle the depth: codes 2 and 16 both map to gray, but 2 gives
  // one bit and 16 gives eight.
  const bool one_bit = samples == 1 && (e.color() == 1 || e.color() == 2);
  return RstHeader(e.data_width(), e.data_height(), one_bit ? 1 : 8, samples,
                   RstIMSFormat::encode_type(e.compression()), type);
}

}  // namespace

int32_t RstIMSFormat::encode_type(uint32_t compression) {
  switch (compression) {
    case 1:
    case 2:
    case 3:
      return RstEncodeType::kRaw;
    case 16:
      return RstEncodeType::kMH;
    case 17:
      return RstEncodeType::kMMR;
    case 32:
      return RstEncodeType::kJPEG;
    default:
      return RstEncodeType::kUnknown;
  }
}

// Several codes share one type object, and callers compare the result by pointer, as valid_record
// does with unknown().
const RstColorType* RstIMSFormat::color_type(uint32_t color) {
  switch (color) {
    case 1:
      return RstColorType::gray_reverse();
    case 2:
    case 16:
    case 18:
      return RstColorType::gray();
    case 19:
    case 20:
      return RstColorType::lstar();
    case 32:
    case 33:
      return RstColorType::rgb();
    case 35:
      return RstColorType::itu_lab();
    case 36:
      return RstColorType::lab();
    case 38:
    case 39:
      return RstColorType::ycbcr();
    default:
      return RstColorType::unknown();
  }
}

bool RstIMSHeader::valid() const {
  return magic_ok() && version_ok() && kind >= 1 && kind <= 4 && width != 0 && height != 0 &&
         x_resolution != 0 && y_resolution != 0;
}

// Leaves a header for which valid() is false, since the width is zero.
void RstIMSHeader::clear() {
  magic = version = width = height = x_resolution = y_resolution = kind = 0;
  entries.clear();
}

// ---------------------------------------------------------- header reading

RstReadIMSHeaderCore::RstReadIMSHeaderCore(InputStorage* storage)
    : storage_(storage), input_(storage, kLittleEndian) {}

// A missing or failed storage and a position past the end all count as 0, so the length checks
// built on this fail without a case of their own.
int64_t RstReadIMSHeaderCore::bytes_left() {
  if (!storage_ || storage_->fail()) return 0;
  const int64_t left = storage_->size() - storage_->tell();
  return left > 0 ? left : 0;
}

void RstReadIMSHeaderCore::init() {
  // A short header ends the reading: there is nothing to describe a page.
  if (bytes_left() < RstIMSFormat::kHeaderBytes) {
    status_ = RST_STATUS_IO_ERROR;
    rst_report(RST_STATUS_IO_ERROR, kInitText);
    return;
  }
  // Nothing is reported here: a wrong magic or version means the data is of another format, and
  // the creator stays silent on this status as well.
  if (!read_word(magic) || !magic_ok() || !read_word(version) || !version_ok()) {
    status_ = RST_STATUS_BAD_DATA;
    return;
  }
  read_word(width);
  read_word(height);
  read_word(x_resolution);
  read_word(y_resolution);
  read_word(kind);
  // Bad page fields do not stop the reading. Status 13 is noted, the objects are still collected,
  // and the creator later asks rst_report whether the header may be used.
  if (!valid()) {
    status_ = 13;
    rst_report(13, kInitText);
  }
  bool none = true;
  while (first_object()) {
    none = false;
    object_read();
  }
  // Replaces even a status of 13, so a page without objects is a failure in every case. An end
  // marker alone counts as no object, because first_object returns false for it.
  if (none) status_ = RST_STATUS_BAD_LINK;
}

// Reads the next record on each call, not just the first. True means that an object was appended;
// the end marker, a short record, a wrong count and a failed append all give false and so end the
// loop in init.
bool RstReadIMSHeaderCore::first_object() {
  uint32_t type = 0;
  const bool got_type = read_word(type);
  if (got_type && type == RstIMSFormat::kEndMarker) {
    uint32_t count = 0;
    if (!read_word(count)) {
      rst_report(RST_STATUS_IO_ERROR, kObjectText);
      return false;
    }
    // The stored count includes the end record itself: after three objects `entries` holds 3 and
    // the count must be 4.
    if (count != entries.size() + 1) {
      rst_report(RST_STATUS_BAD_LINK, kObjectText);
      return false;
    }
    RstIMSObjectEntry end;
    end.word[0] = type;
    end.word[1] = count;
    try {
      // The end record is kept as the last entry, so code that walks `entries` meets one element
      // that is no object and whose header was not filled in here.
      entries.push_back(end);
    } catch (const std::bad_alloc&) {
      rst_report(RST_STATUS_NO_MEMORY, kObjectText);
    }
    return false;
  }
  // The type word has already been consumed, hence 4 bytes less than a whole record.
  if (!got_type || bytes_left() < RstIMSFormat::kRecordBytes - 4) {
    rst_report(RST_STATUS_IO_ERROR, kObjectText);
    return false;
  }
  RstIMSObjectEntry entry;
  entry.word[0] = type;
  for (int i = 1; i <= 16; ++i) read_word(entry.word[i]);
  read_extension(entry);
  // A bad record is noted and reported but, when the report returns, still stored, so that the
  // records after it keep their place in the count.
  if (!valid_record(entry)) {
    status_ = 13;
    rst_report(13, kInitText);
  }
  entry.header = object_header(entry);
  try {
    entries.push_back(entry);
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, kObjectText);
    return false;
  }
  return true;
}

RstReadIMTHeader::RstReadIMTHeader(InputStorage* storage) : RstReadIMSHeaderCore(storage) {
  // Called once the base constructor has set up storage_ and input_; after it the object is either
  // filled or carries a failure status.
  init();
}

// Fills words 17 to 23 of the entry. When too few bytes are left it reports and leaves the entry
// as it was.
void RstReadIMTHeader::set_position_and_ctm(RstIMSObjectEntry& entry) {
  if (bytes_left() < RstIMSFormat::kPlacementBytes) {
    rst_report(RST_STATUS_IO_ERROR, "RstReadIMTHeader::set_position_and_ctm");
    return;
  }
  read_word(entry.word[17]);
  float* floats[] = {&entry.a, &entry.b, &entry.c, &entry.d};
  // The file holds each float as its 32-bit pattern, which stays in the word while bit_cast
  // reinterprets it: 0x3F800000 becomes 1.0, where a plain conversion would give 1065353216.
  for (int i = 0; i < 4; ++i) {
    read_word(entry.word[18 + i]);
    *floats[i] = std::bit_cast<float>(entry.word[18 + i]);
  }
  read_word(entry.word[22]);
  read_word(entry.word[23]);
}

// ------------------------------------------------------------- the creator

RstReadIMTHeader* rst_create_imt_header(InputStorage* storage, const char* text) {
  if (!storage || storage->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  std::unique_ptr<RstReadIMTHeader> header(new (std::nothrow) RstReadIMTHeader(storage));
  if (!header) {
    rst_report(RST_STATUS_NO_MEMORY, text);
    return nullptr;
  }
  // Copied out, because the header is already deleted when a failure is reported below.
  const int32_t status = header->status();
  if (status == 1) return header.release();
  if (status >= 2) {
    // An answer of zero or less refuses the header, and the unique_ptr deletes it on return.
    if (rst_report(status, text) <= 0) return nullptr;
    return header.release();
  }
  header.reset();
  // Not this format: no report. A short header was reported where it was found.
  if (status != RST_STATUS_BAD_DATA && status != RST_STATUS_IO_ERROR) rst_report(status, text);
  return nullptr;
}

// Takes the pointer by reference and nulls it, so the caller is not left with a dangling one.
void rst_delete_imt_header(RstReadIMTHeader*& header) {
  RstPrivateHeader::release(header);
  header = nullptr;
}
