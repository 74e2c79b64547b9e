// IMS and IMT object files: one mixed-raster-content page as a list of image
// objects. All fields are 32-bit little-endian words (floats IEEE single):
//   a 28-byte file header: magic ".ims" or ".imt", version 0x00010000, page
//     width and height in pixels, x and y resolution, kind (1 to 4);
//   96-byte object records: the 17 words of the object record (type,
//     ".ims" placement, data size, row stride, compression and colour codes,
//     the mask polarity of colour-through-mask records and two unused words,
//     colour components, data size) and the 7 words of the placement block
//     (data offset, the floats a, b, c, d and the ".imt" placement);
//   the end marker 0xDEADFEED where a record's type would stand, followed by
//     the number of records plus 1.
// The pixel data lies in a second storage, addressed by each record's offset
// and size. The header reader reads the header and the records once; the
// canvas reader (RstReadIMTToMRCCanvas) turns them into a canvas.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/DataInput.h"
#include "raster/core/InputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstPrivateHeader.h"

// Words and codes of the format.
struct RstIMSFormat {
  static constexpr uint32_t kMagicIMS = 0x736D692E;  // ".ims"
  static constexpr uint32_t kMagicIMT = 0x746D692E;  // ".imt"
  static constexpr uint32_t kVersion = 0x00010000;
  static constexpr uint32_t kEndMarker = 0xDEADFEED;
  static constexpr int64_t kHeaderBytes = 28;
  static constexpr int64_t kRecordBytes = 68;
  static constexpr int64_t kPlacementBytes = 28;

  // Object types (word 0).
  static constexpr uint32_t kImage = 1;
  static constexpr uint32_t kMaskOfImage = 2;
  static constexpr uint32_t kColorThroughMask = 3;
  static constexpr uint32_t kColorRectangle = 4;
  static constexpr uint32_t kThumbnail = 6;
  static constexpr uint32_t kOneBitImage = 7;

  // Word 10 of a colour-through-mask record, the mask polarity: this value
  // paints the colour where the mask's bits are 0. Files written before the
  // word had a meaning hold 0 there; 0, and any value but this one, paint
  // where the bits are 1.
  static constexpr uint32_t kMaskPaintsClearBits = 1;

  // The encode type of a compression code (word 8): 1, 2, 3 raw rows; 16
  // MH; 17 MMR; 32 JPEG; -1 for any other.
  static int32_t encode_type(uint32_t compression);
  // The colour type of a colour code (word 9); the base colour type (no
  // channels) for an unknown code.
  static const RstColorType* color_type(uint32_t color);
};

// One record: words 0 to 17 and 22, 23 as read, the floats a, b, c, d of
// words 18 to 21, and the object header derived from them.
struct RstIMSObjectEntry {
  uint32_t word[24] = {};
  float a = 1.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 1.0f;
  RstHeader header;
  // Data held in memory in place of the data storage (data_size bytes; the
  // data offset is then 0): the decoded samples of a PDF image. Null for
  // every record read from a file.
  std::shared_ptr<const uint8_t> samples;

  uint32_t type() const { return word[0]; }
  uint32_t data_width() const { return word[5]; }
  uint32_t data_height() const { return word[6]; }
  uint32_t row_bytes() const { return word[7]; }
  uint32_t compression() const { return word[8]; }
  uint32_t color() const { return word[9]; }
  uint32_t mask_polarity() const { return word[10]; }
  uint32_t data_size() const { return word[16]; }
  uint32_t data_offset() const { return word[17]; }
  bool is_end_marker() const { return word[0] == RstIMSFormat::kEndMarker; }
};

class RstIMSHeader {
 public:
  bool magic_ok() const {
    return magic == RstIMSFormat::kMagicIMS || magic == RstIMSFormat::kMagicIMT;
  }
  bool version_ok() const { return version == RstIMSFormat::kVersion; }
  size_t entry_count() const { return entries.size(); }
  // Magic and version right, kind 1 to 4, and width, height and both
  // resolutions not 0.
  bool valid() const;
  void clear();

  uint32_t magic = 0;
  uint32_t version = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t x_resolution = 0;
  uint32_t y_resolution = 0;
  uint32_t kind = 0;
  // The records in file order, the end marker's entry last when the file
  // has one.
  std::vector<RstIMSObjectEntry> entries;
};

class RstReadIMSHeaderCore : public RstPrivateHeader, public RstIMSHeader {
 public:
  // 1 usable; 13 usable with a warning; -12 not this format; -3 not even one
  // object could be read; -11 the header itself is short.
  int32_t status() const { return status_; }

 protected:
  // The storage is read from its current position and not owned.
  explicit RstReadIMSHeaderCore(InputStorage* storage);
  ~RstReadIMSHeaderCore() override = default;

  // Reads the file header and every record; the derived class's constructor
  // calls it.
  void init();
  // Reads the record extension that follows words 0 to 16 into `entry`.
  virtual void read_extension(RstIMSObjectEntry& entry) = 0;
  // Called after each object read.
  virtual void object_read() = 0;

  // Bytes left in the storage from its position.
  int64_t bytes_left();
  bool read_word(uint32_t& word) { return input_.read_u32(word); }

 private:
  // Reads one record (or the end marker); false when the list ends.
  bool first_object();

  int32_t status_ = 1;
  InputStorage* storage_;
  DataInput<InputStorage> input_;
};

// The one concrete header: records of both magics carry the 28-byte
// placement block.
class RstReadIMTHeader : public RstReadIMSHeaderCore {
 public:
  explicit RstReadIMTHeader(InputStorage* storage);
  ~RstReadIMTHeader() override = default;

 protected:
  // Word 17, the four floats and words 22 and 23; fewer than 28 bytes left:
  // -11 "RstReadIMTHeader::set_position_and_ctm".
  void read_extension(RstIMSObjectEntry& entry) override { set_position_and_ctm(entry); }
  void object_read() override {}

 private:
  void set_position_and_ctm(RstIMSObjectEntry& entry);
};

// The header of the file at the storage's position, or null. A null or
// failed storage: -2 with `text`; no memory: -1 with `text`. A header with a
// warning status is reported with `text` and returned; one that is not of
// this format gives null without a report; any other failure is reported
// with `text` (unless the reading already reported it) and gives null.
RstReadIMTHeader* rst_create_imt_header(InputStorage* storage, const char* text);
// Deletes a held header and clears the holder.
void rst_delete_imt_header(RstReadIMTHeader*& header);
