/*
 * Connects a stored JPEG stream, and tables preset by an option, to the decoder codec object.
 * initiate() measures the data before init(), because create_decoder() passes that size on.
 * create_decoder() converts the option's tables into a codec context once and keeps it in
 * preset_tables_, which the node owns until its destructor. The two table builders return either a
 * complete result or null, freeing what they had made so far.
 */
#include "raster/jpeg/RstReadJPEG23.h"

#include <algorithm>
#include <new>

#include "raster/codec/TamselObject.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/jpeg/codec/JPEGCodecContext.h"
#include "raster/jpeg/codec/JPEGDecoder.h"

namespace {

constexpr const char* kTablesText = "RstReadJPEG23::create_jpeg_tables()";
constexpr const char* kHuffmanText = "RstReadJPEG23::create_huffman_info()";
constexpr int32_t kWholeImage = 0x7FFFFFFF;
constexpr uint16_t kYCbCrCode = 0x28;
constexpr int kAnyKind = 0xFFFF;
constexpr int kLookaheadBits = 8;

// Lets a half-filled context be freed on every early return of create_jpeg_tables().
struct TablesFree {
  void operator()(JPEGCodecContext* c) const { RstReadJPEG23::free_jpeg_tables(c); }
};
using TablesHolder = std::unique_ptr<JPEGCodecContext, TablesFree>;

}  // namespace

RstReadJPEG23* RstReadJPEG23::create(InputStorage* storage, const void*,
                                     const RstJPEGOption* option) {
  if (!storage) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadJPEG23::create()");
    return nullptr;
  }
  RstNodeHolder<RstReadJPEG23> holder(new (std::nothrow) RstReadJPEG23(storage, option));
  return rst_create_end(holder);
}

RstReadJPEG23::RstReadJPEG23(InputStorage* storage, const RstJPEGOption* option)
    : RstReadRasterTamsel(storage), option_(option) {}

RstReadJPEG23::~RstReadJPEG23() { free_jpeg_tables(preset_tables_); }

bool RstReadJPEG23::initiate() {
  const int64_t size = window()->size();
  // The decoder takes a 32-bit size, so a negative size becomes 0 and a larger one is capped at
  // 0xFFFFFFFF.
  data_size_ = static_cast<uint32_t>(std::clamp<int64_t>(size, 0, 0xFFFFFFFF));
  return init();
}

TamselObject* RstReadJPEG23::create_decoder() {
  // A decoder made later reuses the same context, so the pointer given out by preset_tables() does
  // not change.
  if (!preset_tables_) preset_tables_ = create_jpeg_tables(option_);
  // Without a colour type in the option the decoder is offered YCbCr.
  uint16_t code = kYCbCrCode;
  if (option_ && option_->color_type()) {
    code = static_cast<uint16_t>(rst_tamsel_color_code(option_->color_type()));
  }
  return rstCreateJPEGDecoder(stream(), 0, 0, kWholeImage, preset_tables_, code, kAnyKind, 0, 0,
                              kLookaheadBits, data_size_, rgb_ ? 1 : 0, scale_,
                              option_ ? option_->rows_per_strip() : 0);
}

void RstReadJPEG23::free_jpeg_tables(JPEGCodecContext* tables) { rstFreeJPEGCodecContext(tables); }

JPEGCodecContext* RstReadJPEG23::create_jpeg_tables(const RstJPEGOption* option) {
  if (!option || !option->tables()) return nullptr;
  const RstJPEGTables& set = *option->tables();
  TablesHolder c(rstNewJPEGCodecContext());
  if (!c) {
    rst_report(RST_STATUS_NO_MEMORY, kTablesText);
    return nullptr;
  }
  const size_t q = set.quantisation.size();
  c->quant_table_count = static_cast<int32_t>(q);
  if (q > 0) {
    // The trailing parentheses zero the array, so a slot skipped below stays all zeros at its own
    // index and later tables are not renumbered.
    c->quant_tables = new (std::nothrow) JPEGQuantTable[q]();
    if (!c->quant_tables) {
      // Keeps the count in step with the null array before the holder frees the context.
      c->quant_table_count = 0;
      rst_report(RST_STATUS_NO_MEMORY, kTablesText);
      return nullptr;
    }
    for (size_t i = 0; i < q; ++i) {
      const RstJPEGQTable* t = set.quantisation[i].get();
      if (!t || !t->values) continue;
      for (int k = 0; k < 64; ++k)
        c->quant_tables[i].values[k] = static_cast<int32_t>(t->values[k]);
    }
  }
  if (!set.dc.empty()) {
    // DC symbols are limited to 16 values, while AC symbols may use the whole byte. The count is
    // set only once the tables exist.
    c->dc_tables = create_huffman_info(set.dc.size(), set.dc, 16);
    if (!c->dc_tables) return nullptr;
    c->dc_table_count = static_cast<int32_t>(set.dc.size());
  }
  if (!set.ac.empty()) {
    c->ac_tables = create_huffman_info(set.ac.size(), set.ac, 256);
    if (!c->ac_tables) return nullptr;
    c->ac_table_count = static_cast<int32_t>(set.ac.size());
  }
  // Ownership passes to the caller, who must end it with free_jpeg_tables().
  return c.release();
}

JPEGHuffmanTable* RstReadJPEG23::create_huffman_info(
    size_t count, const std::vector<CountedPointer<RstHuffmanTable>>& slots, int symbol_range) {
  if (count == 0) return nullptr;
  JPEGHuffmanTable* tables = new (std::nothrow) JPEGHuffmanTable[count]();
  if (!tables) {
    rst_report(RST_STATUS_NO_MEMORY, kHuffmanText);
    return nullptr;
  }
  // Goes over all count tables, including those not yet built, which are still zero from the
  // allocation.
  auto fail = [&](int32_t code) {
    for (size_t i = 0; i < count; ++i) rstFreeJPEGHuffmanTable(&tables[i]);
    delete[] tables;
    rst_report(code, kHuffmanText);
    return nullptr;
  };
  uint8_t values[256];
  for (size_t i = 0; i < count && i < slots.size(); ++i) {
    const RstHuffmanTable* t = slots[i].get();
    if (!t) continue;
    const std::vector<uint8_t>& bits = t->bits();
    if (bits.size() != 16 || t->values().size() != 16) return fail(RST_STATUS_BAD_ARGUMENT);
    // The values of every length joined, shortest codes first; more values
    // than a table can hold is refused before copying.
    size_t n = 0;
    for (size_t l = 0; l < 16; ++l) {
      const std::vector<uint8_t>& v = t->values()[l];
      // Each length must list exactly as many values as its bit count states. With counts 1 and 2
      // for the first two lengths and values {0} and {1, 2}, the buffer becomes 0, 1, 2 and n ends
      // at 3.
      if (v.size() != bits[l] || n + v.size() > sizeof values) return fail(-2);
      std::copy(v.begin(), v.end(), values + n);
      n += v.size();
    }
    const int32_t built = rstBuildJPEGHuffmanTable(&tables[i], bits.data(), values, symbol_range);
    // The builder's own code is reported, so a table that does not fit can be told from a
    // malformed slot.
    if (built <= 0) return fail(built);
  }
  return tables;
}
