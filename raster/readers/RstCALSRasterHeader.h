// The header of a CALS type 1 raster file: sixteen text records of 128 bytes
// (2048 bytes), each starting with its key, followed by the image coded in
// CCITT T.6 (MMR) to the end of the file. Only the keys of the first two
// records are tested; the others are found by position:
//   1 "srcdocid: "  2 "dstdocid: "  3 "txtfilid: "  4 "figid: "  5 "srcgph: "
//   6 "doccls: "    7 "rtype: " raster type      8 "rorient: " orientation
//   9 "rpelcnt: " pixels per line, number of lines
//  10 "rdensty: " density  11 "notes: " (bit order)  12 to 16 unused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "raster/core/InputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstPrivateHeader.h"

struct RstCALSRasterTypes {
  static constexpr int kRecordBytes = 128;
  static constexpr int kRecords = 16;
  static constexpr int kHeaderBytes = kRecordBytes * kRecords;

  // Bit order of the code bytes: most significant bit first, least
  // significant bit first (bit-reversed before decoding), or not stated.
  static constexpr int kBitOrderDown = 0;
  static constexpr int kBitOrderUp = 1;
  static constexpr int kBitOrderUnknown = 2;
  // Bit-order mode of the readers: 0 or 1 forces that order, 3 takes the
  // one the notes record states.
  static constexpr int kBitOrderDetect = 3;

  // Keys of the records and the two notes sentences that state the bit order.
  static constexpr std::string_view kSrcDocId = "srcdocid: ";
  static constexpr std::string_view kDstDocId = "dstdocid: ";
  static constexpr std::string_view kTxtFilId = "txtfilid: ";
  static constexpr std::string_view kFigId = "figid: ";
  static constexpr std::string_view kSrcGph = "srcgph: ";
  static constexpr std::string_view kDocCls = "doccls: ";
  static constexpr std::string_view kRType = "rtype: ";
  static constexpr std::string_view kROrient = "rorient: ";
  static constexpr std::string_view kRPelCnt = "rpelcnt: ";
  static constexpr std::string_view kRDensty = "rdensty: ";
  static constexpr std::string_view kNotes = "notes: ";
  static constexpr std::string_view kDownBitOrdering =
      "This file is written by down bit ordering in a byte.";
  static constexpr std::string_view kUpBitOrdering =
      "This file is written by up bit ordering in a byte.";
};

class RstCALSRasterHeader : public RstCALSRasterTypes, public RstPrivateHeader {
 public:
  // The link header of the coded image: 1-bit MMR lines, 1 = black.
  RstHeader raster_header() const;

  int raster_type = 1;
  int orientation1 = 0;
  int orientation2 = 270;
  int pixels_per_line = 0;
  int number_of_lines = 0;
  int density = 200;
  int bit_order = kBitOrderDown;
  std::string srcdocid;
  std::string dstdocid;
  std::string txtfilid;
  std::string figid;
  std::string srcgph;
  std::string doccls;
  std::string notes;
  // 1 accepted; -12 not a CALS file; -13 a bad raster type, orientation or
  // image size.
  int status = 1;
};

class RstReadCALSRasterHeader : public RstCALSRasterHeader {
 public:
  // Reads the 2048 header bytes at the storage's position and leaves it at
  // the first code byte. Records 1 and 2 must be complete and carry their
  // keys (else -12). The raster type must be 1 to 4, the orientation 0, 90,
  // 180 or 270 with 90 or 270 (else -13); pixels per line and number of
  // lines must be positive and the page within the readers' decoded-size
  // limit (else -13). A record cut short by the end of the file reads as if
  // its missing bytes were zeros.
  explicit RstReadCALSRasterHeader(InputStorage& storage, int bit_order_mode = kBitOrderDetect);

  // Number 1 (after the first ':') and number 2 (after the first ',' that
  // follows it) of a record, as decimal integers: blanks skipped, an optional
  // sign, the digits up to the first other byte; 0 without digits. Values
  // beyond the int range saturate to it.
  static int64_t number1(std::string_view record);
  static int64_t number2(std::string_view record);
};
