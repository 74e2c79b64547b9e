/*
 * Turns filled DHT and DQT records into heap-allocated tables, and gives the Huffman record an
 * assignment that reports a memory shortage instead of throwing. The builders only read the
 * record, so each call yields a separate table for the caller to delete.
 */
#include "raster/codec/RstJPEGMarkers.h"

#include <new>
#include <stdexcept>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstJPEGMarkerHuffmanTable::HuffmanTableData& RstJPEGMarkerHuffmanTable::HuffmanTableData::operator=(
    const HuffmanTableData& other) {
  if (this == &other) return *this;
  try {
    // Both copies are made before any member changes, so a bad_alloc here leaves the old record
    // whole; the swaps then need no memory.
    std::vector<uint8_t> b = other.bits;
    std::vector<std::vector<uint8_t>> v = other.values;
    bits.swap(b);
    values.swap(v);
    class_and_id = other.class_and_id;
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, "RstJPEGMarkerHuffmanTable::HuffmanTableData()::operator=()");
  }
  return *this;
}

RstHuffmanTable* RstJPEGMarkerHuffmanTable::HuffmanTableData::huffman_table() const {
  RstHuffmanTable* table = nullptr;
  try {
    table = new RstHuffmanTable(bits, values);
  } catch (const std::bad_alloc&) {
    table = nullptr;
  }
  if (!table) {
    rst_report(RST_STATUS_NO_MEMORY,
               "RstJPEGMarkerHuffmanTable::HuffmanTableData::huffman_table()");
  }
  return table;
}

RstJPEGQTable* RstJPEGMarkerQuantizationTable::QTableData::quantization_table() const {
  if (values8.empty() && values16.empty()) return nullptr;
  RstJPEGQTable* table = values8.empty() ? new (std::nothrow) RstJPEGQTable(values16)
                                         : new (std::nothrow) RstJPEGQTable(values8);
  // A table object can exist while its values pointer is null; deleting it gives callers a single
  // failure result to check.
  if (table && !table->values) {
    delete table;
    table = nullptr;
  }
  if (!table) {
    rst_report(RST_STATUS_NO_MEMORY,
               "RstJPEGMarkerQuantizationTable::QTableData::quantization_table()");
  }
  return table;
}
