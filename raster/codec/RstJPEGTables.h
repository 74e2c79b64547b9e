// The table set of one JPEG stream: quantisation tables and DC and AC
// Huffman tables, each slot a counted shared handle indexed by table id, so
// that one table can sit in several sets at once (the header that read it, a
// coding option, a TIFF JPEGTables set, a decoder). An empty slot is an
// absent table.
#pragma once

#include <cstddef>
#include <vector>

#include "raster/codec/RstHuffmanTable.h"
#include "raster/codec/RstJPEGQTable.h"
#include "raster/core/CountedPointer.h"

// Slots of quantisation tables by id.
class RstJPEGQTableArray : public std::vector<CountedPointer<RstJPEGQTable>> {
 public:
  // `count` empty slots; when they cannot be allocated, -1 "RstJPEGQTableArray::
  // RstJPEGQTableArray()" is reported and the array is empty.
  explicit RstJPEGQTableArray(size_t count = 0);
};

// Slots of Huffman tables by id.
class RstHuffmanTableArray : public std::vector<CountedPointer<RstHuffmanTable>> {
 public:
  // As above, reporting "RstHuffmanTableArray::RstHuffmanTableArray()".
  explicit RstHuffmanTableArray(size_t count = 0);
};

// Copies share the tables (each use count plus one). Destroyed dc first, then
// ac, then the quantisation tables.
class RstJPEGTables {
 public:
  RstJPEGTables() = default;
  RstJPEGTables(const RstJPEGQTableArray& quantisation, const RstHuffmanTableArray& dc,
                const RstHuffmanTableArray& ac)
      : quantisation(quantisation), ac(ac), dc(dc) {}

  RstJPEGQTableArray quantisation;
  RstHuffmanTableArray ac;  // AC tables, symbols 0 to 255
  RstHuffmanTableArray dc;  // DC tables, symbols 0 to 15
};
