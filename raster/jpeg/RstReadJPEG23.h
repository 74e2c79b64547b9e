// Reader node of the decoded lines of a JPEG stream held in a storage, from
// the storage's position at creation (the SOI marker) to its end, over the
// JPEG decoder codec object. A coding option may preset quantisation and
// Huffman tables (a TIFF JPEGTables field for abbreviated strips and tiles)
// and the colour type; the option stays the creator's for the node's life.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/codec/RstHuffmanTable.h"
#include "raster/codec/RstJPEGOption.h"
#include "raster/codec/RstJPEGTables.h"
#include "raster/codec/RstReadRasterTamsel.h"
#include "raster/core/InputStorage.h"

struct JPEGCodecContext;
struct JPEGHuffmanTable;

class RstReadJPEG23 : public RstReadRasterTamsel {
 public:
  // The node, initiated (its decoder made), or null: a null storage reports
  // -2 "RstReadJPEG23::create()"; a decoder that cannot be made is reported
  // by the base. `unused` is always null.
  static RstReadJPEG23* create(InputStorage* storage, const void* unused,
                               const RstJPEGOption* option);

  // The tables the option presets, in a context of tables only, or null
  // when it presets none or they cannot be made (reported). Only usable
  // Huffman tables reach it: a slot that would not build ends it.
  static JPEGCodecContext* create_jpeg_tables(const RstJPEGOption* option);
  // `count` decoder tables from the slots, empty slots left zero; null when
  // count is 0 or a table cannot be built (reported; nothing is kept).
  static JPEGHuffmanTable* create_huffman_info(
      size_t count, const std::vector<CountedPointer<RstHuffmanTable>>& slots, int symbol_range);
  // Frees a context made by create_jpeg_tables; null is fine.
  static void free_jpeg_tables(JPEGCodecContext* tables);

  // The preset tables lent to every decoder the node makes (null when none).
  const JPEGCodecContext* preset_tables() const { return preset_tables_; }
  // Bytes from the storage's position at creation to its end.
  uint32_t data_size() const { return data_size_; }

 protected:
  RstReadJPEG23(InputStorage* storage, const RstJPEGOption* option);
  ~RstReadJPEG23() override;

  bool initiate() override;
  TamselObject* create_decoder() override;

 private:
  JPEGCodecContext* preset_tables_ = nullptr;
  uint32_t data_size_ = 0;
  bool rgb_ = false;
  int32_t scale_ = 1;
  const RstJPEGOption* option_;
};
