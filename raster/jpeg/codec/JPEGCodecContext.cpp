/*
 * Creates and releases the codec context and builds the Huffman tables it holds. A table is made
 * in two steps: rstBuildJPEGHuffmanTable assigns the codes, then rstBuildJPEGLookahead expands
 * them into direct-index arrays from the bits, huffval and mincode left by the first step. Release
 * passes through the same helpers, and the borrowed flags decide whether table arrays are deleted
 * or merely let go.
 */
#include "raster/jpeg/codec/JPEGCodecContext.h"

#include <cstring>
#include <new>

#include "raster/jpeg/codec/JPEGCodecTables.h"

JPEGCodecContext* rstNewJPEGCodecContext() {
  auto* c = new (std::nothrow) JPEGCodecContext{};
  if (!c) return nullptr;
  c->destroy = &rstFreeJPEGCodecContext;
  // Zero would mean that no bytes may be read; negative means no limit.
  c->read_limit = -1;
  c->block_cursor = -1;
  c->zigzag = kZigzag.data();
  c->sof_height_position = -1;
  return c;
}

// Expects the colour code alone: a format word with its high half still set matches no case.
bool jpeg_one_channel_code(uint32_t code) {
  switch (code) {
    case 0x48:
    case 0x49:
    case 0x42:
    case 0x43:
    case 0x44:
    case 0x46:
    case 0x47:
    case 0xA0:
    case 0xA1:
      return true;
    default:
      return false;
  }
}

// Nulling the pointers makes a second call harmless. The code ranges keep their old values, so a
// null huffval is what marks a table as unbuilt.
void rstFreeJPEGHuffmanTable(JPEGHuffmanTable* table) {
  delete[] table->code_table;
  delete[] table->bits;
  delete[] table->huffval;
  delete[] table->lookahead;
  delete[] table->fast;
  table->code_table = nullptr;
  table->bits = nullptr;
  table->huffval = nullptr;
  table->lookahead = nullptr;
  table->fast = nullptr;
  table->value_count = 0;
}

void rstFreeJPEGHuffmanTables(JPEGCodecContext* c) {
  if (!c->huffman_borrowed) {
    for (int i = 0; i < c->dc_table_count; ++i) rstFreeJPEGHuffmanTable(&c->dc_tables[i]);
    for (int i = 0; i < c->ac_table_count; ++i) rstFreeJPEGHuffmanTable(&c->ac_tables[i]);
    delete[] c->dc_tables;
    delete[] c->ac_tables;
  }
  // Borrowed arrays are dropped without being deleted. Clearing the flag as well means tables
  // attached later count as owned.
  c->dc_tables = nullptr;
  c->ac_tables = nullptr;
  c->dc_table_count = 0;
  c->ac_table_count = 0;
  c->huffman_borrowed = 0;
}

void rstFreeJPEGCodecContext(JPEGCodecContext* c) {
  if (!c) return;
  if (c->planes) {
    // The count must not exceed the number of planes allocated.
    for (int i = 0; i < c->loop_component_count; ++i) delete[] c->planes[i].buffer;
    delete[] c->planes;
  }
  delete[] c->block_buffer;
  delete[] c->block_counts;
  delete[] c->input_buffer;
  delete[] c->comment;
  delete[] c->dequant;
  delete[] c->scratch_line;
  delete[] c->output_buffer;
  rstFreeJPEGHuffmanTables(c);
  if (!c->quant_borrowed && c->quant_tables) {
    for (int i = 0; i < c->quant_table_count; ++i) delete[] c->quant_tables[i].division;
    delete[] c->quant_tables;
  }
  delete c;
}

int32_t rstBuildJPEGHuffmanTable(JPEGHuffmanTable* table, const uint8_t* bits,
                                 const uint8_t* huffval, int64_t symbol_range) {
  // Frees first, so bits and huffval must not point into this table's own arrays, and its pointers
  // must be null or valid.
  rstFreeJPEGHuffmanTable(table);
  int total = 0;
  for (int l = 0; l < 16; ++l) total += bits[l];
  // With a symbol range of at most 256, this also keeps k inside the two local arrays below.
  if (total > symbol_range) return -2;
  // Canonical codes (T.81 Annex C): the code doubles at each length; a
  // length whose codes would not fit in it is refused.
  int32_t code = 0;
  int k = 0;
  int32_t lengths[256];
  int32_t codes[256];
  for (int l = 0; l < 16; ++l) {
    // Index in huffval of the first value whose code has length l + 1.
    table->cumulative[l] = k;
    if (bits[l] == 0) {
      table->mincode[l] = 0;
      table->maxcode[l] = -1;
    } else {
      table->mincode[l] = code;
      for (int i = 0; i < bits[l]; ++i) {
        lengths[k] = l + 1;
        codes[k] = code++;
        ++k;
      }
      // Counts of 0, 2, 3 give codes 00 and 01, then 2 doubles to 4 and the next are 100, 101,
      // 110. Three codes of length 1 would leave code at 3, above 2, and fail.
      if (code > (int32_t{1} << (l + 1))) return -3;
      table->maxcode[l] = code - 1;
    }
    code <<= 1;
  }
  table->cumulative[16] = k;
  for (int i = 0; i < total; ++i) {
    if (huffval[i] >= symbol_range) return -3;
  }
  table->code_table = new (std::nothrow) int32_t[symbol_range * 2]();
  table->bits = new (std::nothrow) uint8_t[16];
  // At least one byte, so an empty table still has a non-null huffval.
  table->huffval = new (std::nothrow) uint8_t[total > 0 ? total : 1];
  if (!table->code_table || !table->bits || !table->huffval) {
    rstFreeJPEGHuffmanTable(table);
    return -1;
  }
  std::memcpy(table->bits, bits, 16);
  if (total > 0) std::memcpy(table->huffval, huffval, static_cast<size_t>(total));
  for (int i = 0; i < total; ++i) {
    // Symbols without a code keep length 0 from the zeroed array; a repeated symbol keeps its last
    // code.
    table->code_table[2 * huffval[i]] = lengths[i];
    table->code_table[2 * huffval[i] + 1] = codes[i];
  }
  table->value_count = total;
  table->symbol_range = symbol_range;
  return 1;
}

int32_t rstBuildJPEGLookahead(JPEGHuffmanTable* table, int width) {
  delete[] table->lookahead;
  delete[] table->fast;
  table->lookahead = nullptr;
  table->fast = nullptr;
  if (!table->huffval) return 1;
  const size_t entries = size_t{1} << width;
  table->lookahead = new (std::nothrow) uint16_t[entries]();
  if (!table->lookahead) return -1;
  int k = 0;
  for (int l = 1; l <= 16; ++l) {
    for (int i = 0; i < table->bits[l - 1]; ++i, ++k) {
      // The skip still advances k, which must stay in step with huffval.
      if (l > width) continue;  // decoded bit by bit after the table
      const int32_t code = table->mincode[l - 1] + i;
      // Every index that begins with the code gets the same entry: at width 8, code 100 of length
      // 3 fills 128 to 159.
      const size_t first = static_cast<size_t>(code) << (width - l);
      const size_t count = size_t{1} << (width - l);
      const uint16_t entry = static_cast<uint16_t>((l << 8) | table->huffval[k]);
      for (size_t j = 0; j < count; ++j) table->lookahead[first + j] = entry;
    }
  }
  if (width > kJPEGFastMaxWidth) return 1;
  table->fast = new (std::nothrow) int32_t[size_t{1} << kJPEGFastBits]();
  if (!table->fast) return -1;
  const bool ac = table->symbol_range == 256;
  k = 0;
  for (int l = 1; l <= kJPEGFastBits; ++l) {
    for (int i = 0; i < table->bits[l - 1]; ++i, ++k) {
      const int symbol = table->huffval[k];
      const int s = symbol & 15;
      const int run = ac ? symbol >> 4 : 0;
      // A zero run of 16 stays with the code-by-code path; so do codes whose
      // magnitude bits do not fit.
      if ((s == 0 && run == 15) || l + s > kJPEGFastBits) continue;
      const int32_t code = table->mincode[l - 1] + i;
      const int free_bits = kJPEGFastBits - l;
      for (int j = 0; j < (1 << free_bits); ++j) {
        int32_t entry = l;
        if (s != 0) {
          // The s bits after the code, extended.
          const int32_t bits = j >> (free_bits - s) & ((int32_t{1} << s) - 1);
          // For s = 2, the bits 00, 01, 10, 11 become -3, -2, 2, 3.
          const int32_t v = bits < (int32_t{1} << (s - 1)) ? bits - (int32_t{1} << s) + 1 : bits;
          // The shift is done unsigned because v may be negative. It leaves the low 16 bits clear
          // for run, category and total length.
          entry =
              static_cast<int32_t>(static_cast<uint32_t>(v) << 16) | run << 12 | s << 8 | (l + s);
        }
        table->fast[(static_cast<size_t>(code) << free_bits) | static_cast<size_t>(j)] = entry;
      }
    }
  }
  return 1;
}
