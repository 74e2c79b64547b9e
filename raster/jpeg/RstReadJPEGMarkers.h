// Readers of the marker segments of a JPEG header (ITU-T T.81 section B.2.4)
// into the records of RstJPEGMarkers.h, and the arrays that gather the table
// segments of one header and derive its table slots from them.
//
// Every read is called with the input on the segment's length field, just
// after the marker. A segment that does not fit its syntax fails silently;
// the header turns that into its status. Only allocation failures report
// (-1, with the reader's name).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/codec/RstJPEGMarkers.h"
#include "raster/codec/RstJPEGTables.h"
#include "raster/core/CountedPointer.h"
#include "raster/jpeg/RstJPEGMarkerScanner.h"

// SOF: any of the thirteen frame markers, read alike. P must be 8 or 12 and
// Nf 1 to 4; sampling factors and table selectors are kept as stored.
class RstReadJPEGMarkerFrameHeader : public RstJPEGMarkerFrameHeader {
 public:
  bool read(RstJPEGDataInput& in, uint32_t marker);
};

// SOS: Ns at most 4 (0 accepted), Td and Ta below 4, Ss <= Se <= 63, Ah <= 13.
class RstReadJPEGMarkerScanHeader : public RstJPEGMarkerScanHeader {
 public:
  bool read(RstJPEGDataInput& in);
};

// One DHT segment: its tables until exactly Lh - 2 bytes are used.
class RstReadJPEGMarkerHuffmanTable : public RstJPEGMarkerHuffmanTable {
 public:
  bool read(RstJPEGDataInput& in);
  // Reads one table; the bytes it took (17 + the sum of its counts), or 0
  // with the input back where the table began.
  static int64_t read_table(RstJPEGDataInput& in, HuffmanTableData& table);
};

// Every DHT segment of a header, and the DC and AC slots derived from them
// once, on the first request.
class RstReadJPEGMarkerHuffmanTableArray {
 public:
  RstReadJPEGMarkerHuffmanTableArray() = default;
  RstReadJPEGMarkerHuffmanTableArray(const RstReadJPEGMarkerHuffmanTableArray&) = delete;
  RstReadJPEGMarkerHuffmanTableArray& operator=(const RstReadJPEGMarkerHuffmanTableArray&) = delete;
  ~RstReadJPEGMarkerHuffmanTableArray();

  // Appends the segment when it reads; a failed segment is discarded.
  bool read(RstJPEGDataInput& in);

  // Fills four DC and four AC slots from the segments in file order (a
  // later table of one class and id wins). A table whose id is 4 or more is
  // dropped. A table that is no prefix code (its counts ask for more codes
  // of a length than the length holds, or it holds more values than its
  // class has symbols, or a DC value above 15) empties its slot, so no table
  // set ever carries it. Does nothing once derived or while no segment was
  // read.
  void make_huffman_tables();
  const CountedPointer<RstHuffmanTableArray>& dc();
  const CountedPointer<RstHuffmanTableArray>& ac();

  // Whether a DHT table can be built into a decoder's table: a complete or
  // incomplete prefix code within its class's symbols.
  static bool is_usable(const RstJPEGMarkerHuffmanTable::HuffmanTableData& table);

  const std::vector<std::unique_ptr<RstJPEGMarkerHuffmanTable>>& segments() const {
    return segments_;
  }

 private:
  std::vector<std::unique_ptr<RstJPEGMarkerHuffmanTable>> segments_;
  CountedPointer<RstHuffmanTableArray> dc_;
  CountedPointer<RstHuffmanTableArray> ac_;
};

// One DQT segment: its tables until exactly Lq - 2 bytes are used.
class RstReadJPEGMarkerQuantizationTable : public RstJPEGMarkerQuantizationTable {
 public:
  class ReadQTableData {
   public:
    // Reads one table (Pq 0: 64 bytes, Pq 1: 64 big-endian words); the
    // bytes it took (65 or 129), or 0 with the input back where it began.
    static int64_t read(RstJPEGDataInput& in, QTableData& table);
  };

  bool read(RstJPEGDataInput& in);
};

// Every DQT segment of a header, and the four slots derived from them on the
// first request.
class RstReadJPEGMarkerQuantizationTableArray {
 public:
  RstReadJPEGMarkerQuantizationTableArray() = default;
  RstReadJPEGMarkerQuantizationTableArray(const RstReadJPEGMarkerQuantizationTableArray&) = delete;
  RstReadJPEGMarkerQuantizationTableArray& operator=(
      const RstReadJPEGMarkerQuantizationTableArray&) = delete;

  bool read(RstJPEGDataInput& in);
  // The slots, derived on the first call with a segment read: a later table
  // of one id wins; an id of 4 or more reports -4 and is skipped.
  const CountedPointer<RstJPEGQTableArray>& tables();

  const std::vector<std::unique_ptr<RstJPEGMarkerQuantizationTable>>& segments() const {
    return segments_;
  }

 private:
  std::vector<std::unique_ptr<RstJPEGMarkerQuantizationTable>> segments_;
  CountedPointer<RstJPEGQTableArray> tables_;
};

// DRI: Lr and Ri; Lr is not compared with 4.
class RstReadJPEGMarkerRestartInterval : public RstJPEGMarkerRestartInterval {
 public:
  bool read(RstJPEGDataInput& in);
};

// Every APPn segment, in file order, each with the marker it came with.
class RstReadJPEGMarkerApplicationArray
    : public std::vector<std::unique_ptr<RstJPEGMarkerApplication>> {
 public:
  bool read(RstJPEGDataInput& in, uint32_t marker);
};

// COM: a later comment replaces an earlier one.
class RstReadJPEGMarkerComment : public RstJPEGMarkerComment {
 public:
  bool read(RstJPEGDataInput& in);
};
