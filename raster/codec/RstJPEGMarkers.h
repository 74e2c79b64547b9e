// The marker segments of a JPEG stream's header as the raster library holds
// them (ITU-T T.81 section B.2): one record per kind of segment, values in
// host order. Each record starts with the marker code and the segment length
// as read (the length counts itself). The marker readers fill them; the JPEG
// private headers own them and derive the table sets.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/codec/RstHuffmanTable.h"
#include "raster/codec/RstJPEGQTable.h"

// SOF: frame header. The marker is 0xFFC0 until a frame header is read, then
// the SOF marker met; a length of 0 means that none was read.
class RstJPEGMarkerFrameHeader {
 public:
  class FrameComponent {
   public:
    virtual ~FrameComponent() = default;
    uint8_t id = 0;                // Ci
    uint8_t qtable = 0;            // Tqi
    uint8_t sampling_factors = 0;  // Hi x 16 + Vi, as stored
  };

  uint32_t marker = 0xFFC0;
  uint16_t length = 0;
  uint8_t precision = 0;        // P: 8 or 12 after a successful read
  uint16_t width = 0;           // X
  uint16_t height = 0;          // Y
  uint8_t component_count = 0;  // Nf
  std::vector<FrameComponent> components;
};

// SOS: scan header.
class RstJPEGMarkerScanHeader {
 public:
  class ScanComponent {
   public:
    virtual ~ScanComponent() = default;
    uint8_t selector = 0;  // Cs
    uint8_t tables = 0;    // Td x 16 + Ta
  };

  uint32_t marker = 0xFFDA;
  uint16_t length = 0;
  uint8_t component_count = 0;  // Ns
  uint8_t spectral_start = 0;   // Ss
  uint8_t spectral_end = 0;     // Se
  uint8_t approximation = 0;    // Ah x 16 + Al
  std::vector<ScanComponent> components;
};

// DHT: one segment of Huffman tables.
class RstJPEGMarkerHuffmanTable {
 public:
  class HuffmanTableData {
   public:
    HuffmanTableData() : bits(16, 0), values(16) {}
    HuffmanTableData(const HuffmanTableData&) = default;
    // Makes bits and values equal to `other`'s; when they cannot be sized,
    // -1 "RstJPEGMarkerHuffmanTable::HuffmanTableData()::operator=()" is
    // reported and nothing is copied.
    HuffmanTableData& operator=(const HuffmanTableData& other);

    // A new table with canonical codes from bits and values, owned by the
    // caller; null after reporting -1 "RstJPEGMarkerHuffmanTable::
    // HuffmanTableData::huffman_table()" when it cannot be made.
    RstHuffmanTable* huffman_table() const;

    uint8_t class_and_id = 0;                  // Tc x 16 + Th
    std::vector<uint8_t> bits;                 // 16 counts: codes of length i + 1
    std::vector<std::vector<uint8_t>> values;  // symbols of each length
  };

  uint32_t marker = 0xFFC4;
  uint16_t length = 0;
  std::vector<HuffmanTableData> tables;
};

// DQT: one segment of quantisation tables.
class RstJPEGMarkerQuantizationTable {
 public:
  class QTableData {
   public:
    // A new table from values8 (when filled) or values16, owned by the caller;
    // null without report when neither holds values, null after reporting -1
    // "RstJPEGMarkerQuantizationTable::QTableData::quantization_table()" when
    // it cannot be made.
    RstJPEGQTable* quantization_table() const;

    uint8_t precision_and_id = 0;    // Pq x 16 + Tq
    std::vector<uint8_t> values8;    // 64 values in zigzag order when Pq is 0
    std::vector<uint16_t> values16;  // 64 values in zigzag order when Pq is 1
  };

  uint32_t marker = 0xFFDB;
  uint16_t length = 0;
  std::vector<QTableData> tables;
};

// DRI: restart interval.
class RstJPEGMarkerRestartInterval {
 public:
  uint32_t marker = 0xFFDD;
  uint16_t length = 0;
  uint16_t restart_interval = 0;  // Ri
};

// APPn: application data (marker 0xFFE0 to 0xFFEF).
class RstJPEGMarkerApplication {
 public:
  uint32_t marker = 0xFFE0;
  uint16_t length = 0;
  std::vector<uint8_t> data;  // the length - 2 payload bytes
};

// COM: comment; not terminated.
class RstJPEGMarkerComment {
 public:
  uint32_t marker = 0xFFFE;
  uint16_t length = 0;
  std::vector<uint8_t> text;
};
