/*
 * Parses the stream's header when the decoder is made, picks a row decoder for the frame, then
 * hands out lines on demand. next_line drives the work: when the lines of the current MCU row are
 * used up it calls the chosen row decoder, which fills the component planes, and line_output then
 * builds one output line. The state lives in the JPEGCodecContext that the object's upstream field
 * points to. Entropy errors do not stop a row: entropy_failed makes the following blocks zero
 * until a restart marker is read.
 */
#include "raster/jpeg/codec/JPEGDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/codec/LiranoStream.h"
#include "raster/codec/TamselObject.h"
#include "raster/jpeg/codec/JPEGCodecContext.h"
#include "raster/jpeg/codec/JPEGComponentPlanes.h"
#include "raster/jpeg/codec/JPEGEntropyDecode.h"
#include "raster/jpeg/codec/JPEGInverseDCT.h"
#include "raster/jpeg/codec/JPEGMarkerParse.h"

// The head has to stay the first member, because the callbacks receive a TamselObject pointer and
// cast it back to this type.
struct JPEGDecoderObject {
  TamselObject head;
  uint32_t rgb_output;
};

namespace {

JPEGCodecContext* context_of(TamselObject* object) {
  return static_cast<JPEGCodecContext*>(object->upstream);
}

// --- Row decoders -----------------------------------------------------------

// Decodes the blocks of one component of an MCU into `blocks`. Once a row has
// met bad data or the data's end, blocks stay zero until a restart marker
// resynchronises. With `dc_only` only coefficient 0 of each block is kept,
// for rows that use nothing else. Returns 1, 3 or -3.
int32_t decode_component(JPEGCodecContext* c, int k, JPEGBlock* blocks, int32_t* counts,
                         bool dc_only) {
  int32_t result = 1;
  const int n = c->component_blocks[k];
  int b = 0;
  if (!c->entropy_failed && c->block_decoder == &jpeg_decode_block_baseline) {
    // The sequential blocks in one run of the bit reader.
    b = jpeg_decode_blocks_baseline(c, blocks, counts, n, k, dc_only);
    // Block b is the one that failed, so its partial coefficients are cleared. With n = 4 and a
    // return of 2, blocks 0 and 1 are kept, block 2 is cleared here and the loop below clears
    // block 3.
    if (b < n) {
      c->entropy_failed = c->entropy_status;
      std::memset(blocks[b].coef, 0, sizeof blocks[b].coef);
      counts[b] = 1;
      result = c->entropy_status == kJPEGMarkerMet ? kJPEGRowEndedEarly : c->entropy_status;
      ++b;
    }
  }
  for (; b < n; ++b) {
    counts[b] = 1;
    if (c->entropy_failed) {
      std::memset(blocks[b].coef, 0, sizeof blocks[b].coef);
      continue;
    }
    const int32_t r = c->block_decoder(c, &blocks[b], k);
    counts[b] = c->last_block_count;
    if (r < 0) {
      c->entropy_failed = r;
      std::memset(blocks[b].coef, 0, sizeof blocks[b].coef);
      counts[b] = 1;
      result = r == kJPEGMarkerMet ? kJPEGRowEndedEarly : r;
    }
  }
  // A call that starts with the failure already set has decoded nothing, yet its result is still 1
  // here; it is reported as ended early.
  if (result == 1 && c->entropy_failed) result = kJPEGRowEndedEarly;
  return result;
}

// Worst of two row results: a negative one wins, then 3.
int32_t combine(int32_t a, int32_t b) {
  if (a < 0) return a;
  if (b < 0) return b;
  return std::max(a, b);
}

// Decodes the blocks of one MCU, component by component in the order of the
// scan header (T.81 A.2.3), into their slots of the block buffer; the
// components marked in `dc_only` keep coefficient 0 only.
int32_t decode_mcu(JPEGCodecContext* c, const bool* dc_only) {
  int32_t result = 1;
  for (int i = 0; i < c->scan_component_count; ++i) {
    const int k = c->scan_components[i];
    // Called even after a failure, because decode_component also clears the slots. Skipping it
    // would leave the previous MCU's coefficients in the shared block buffer to be stored again.
    result = combine(result,
                     decode_component(c, k, c->block_buffer + c->component_first_block[k],
                                      c->block_counts + c->component_first_block[k], dc_only[k]));
  }
  return result;
}

// Counts the MCU; at a completed restart interval resets the entropy decoder
// and reads the marker. A failing read leaves the following blocks zero.
int32_t count_mcu(JPEGCodecContext* c) {
  // The counter moves for failed MCUs too, so the end of the next interval gives another chance to
  // resynchronise. With an interval of 4, three calls return here and the fourth goes on to the
  // marker.
  if (c->restart_interval == 0 || ++c->restart_counter < c->restart_interval) return 1;
  c->restart_counter = 0;
  c->scan_reset(c);
  const int32_t m = jpeg_read_restart_marker(c);
  if (m < 0) {
    c->entropy_failed = m;
    return m == kJPEGEndOfStream ? kJPEGRowEndedEarly : m;
  }
  c->entropy_failed = 0;
  return 1;
}

// Writes the blocks of component k of one MCU at `at`.
void store_component(JPEGCodecContext* c, int k, const JPEGBlock* blocks, const int32_t* counts,
                     uint8_t* at, uint32_t stride) {
  // Samples along one side of an output block: 8 at divider 1, 4 at divider 2, 1 at divider 8.
  // With h = 2, v = 2 and b = 8, block 3 lands 8 lines down and 8 samples right of the MCU's
  // corner.
  const int b = 8 / c->output_divider[k];
  const int32_t* mult = c->dequant + 64 * k;
  for (int by = 0; by < c->v[k]; ++by) {
    for (int bx = 0; bx < c->h[k]; ++bx) {
      const int i = by * c->h[k] + bx;
      c->inverse_transform[k](blocks[i].coef, mult, counts[i],
                              at + static_cast<size_t>(by) * b * stride + bx * b, stride);
    }
  }
}

// Decodes and stores one MCU row of a sequential frame, then upsamples it. Luminance-only rows
// still decode the chroma blocks, since these are interleaved with the luma in the coded data and
// the bit reader has to pass over them.
int32_t sequential_rows(JPEGCodecContext* c, bool luminance_only) {
  const int n = c->component_count;
  JPEGPlaneDescriptor d[kJPEGMaxComponents];
  bool dc_only[kJPEGMaxComponents] = {};
  for (int k = 0; k < n; ++k) {
    d[k] = jpeg_plane_descriptor(c, k);
    // A component not stored, or transformed to one sample per block.
    dc_only[k] = (luminance_only && k != 0) || c->inverse_transform[k] == &jpeg_idct_1x1;
  }
  int32_t result = 1;
  for (int32_t mx = 0; mx < c->mcus_per_row; ++mx) {
    result = combine(result, decode_mcu(c, dc_only));
    for (int k = 0; k < n; ++k) {
      if (!luminance_only || k == 0) {
        store_component(c, k, c->block_buffer + c->component_first_block[k],
                        c->block_counts + c->component_first_block[k], d[k].position, d[k].stride);
      }
      d[k].position += c->h[k] * (8 / c->output_divider[k]);
    }
    result = combine(result, count_mcu(c));
  }
  jpeg_upsample_row(c, luminance_only);
  return result;
}

int32_t sequential_row(JPEGCodecContext* c) { return sequential_rows(c, false); }
int32_t luminance_sequential_row(JPEGCodecContext* c) { return sequential_rows(c, true); }

int32_t progressive_rows(JPEGCodecContext* c, bool luminance_only) {
  int32_t result = 1;
  // A negative cursor means the scans have not been decoded yet. They are decoded together on the
  // first row, and later rows just walk the coefficient buffer. Setting the cursor to 0 after a
  // failure keeps the next row from running the scans again.
  if (c->block_cursor < 0) {
    result = jpeg_decode_progressive_scans(c);
    if (result < 0) {
      // The scans decoded so far stay; the rows are still built from them.
      c->block_cursor = 0;
    }
  }
  const int n = luminance_only ? 1 : c->component_count;
  JPEGPlaneDescriptor d[kJPEGMaxComponents];
  for (int k = 0; k < n; ++k) d[k] = jpeg_plane_descriptor(c, k);
  int32_t counts[kJPEGMaxBlocksPerMCU * 4];
  // Coefficients of one block arrive over several scans and no count per block is at hand, so the
  // transform is told that each block may use all 64.
  std::fill(counts, counts + kJPEGMaxBlocksPerMCU * 4, 64);
  for (int32_t mx = 0; mx < c->mcus_per_row; ++mx) {
    // Stops before an MCU that would reach past the coefficient buffer; the planes then keep what
    // they held.
    if (c->block_cursor + c->blocks_per_mcu > c->block_count) break;
    const JPEGBlock* mcu = c->block_buffer + c->block_cursor;
    for (int k = 0; k < n; ++k) {
      store_component(c, k, mcu + c->component_first_block[k], counts, d[k].position, d[k].stride);
      // No output divider is needed in this step, because create refuses a progressive frame with
      // a scale other than 1.
      d[k].position += c->h[k] * 8;
    }
    c->block_cursor += c->blocks_per_mcu;
  }
  jpeg_upsample_row(c, luminance_only);
  return result;
}

int32_t progressive_row(JPEGCodecContext* c) { return progressive_rows(c, false); }
int32_t luminance_progressive_row(JPEGCodecContext* c) { return progressive_rows(c, true); }

// Converts to RGB while transforming, so the three planes receive R, G and B samples at full size
// and share one stride. create picks this row decoder just for the block layouts handled by the
// two branches below.
int32_t rgb_row(JPEGCodecContext* c) {
  const JPEGSampling sampling = jpeg_sampling(c);
  uint8_t* planes[3] = {c->planes[0].buffer, c->planes[1].buffer, c->planes[2].buffer};
  const uint32_t stride = c->planes[0].stride;
  const int32_t* m0 = c->dequant;
  const int32_t* m1 = c->dequant + 64;
  const int32_t* m2 = c->dequant + 128;
  const bool dc_only[kJPEGMaxComponents] = {};
  int32_t result = 1;
  for (int32_t mx = 0; mx < c->mcus_per_row; ++mx) {
    result = combine(result, decode_mcu(c, dc_only));
    const JPEGBlock* y = c->block_buffer;
    const JPEGBlock* cb = c->block_buffer + c->component_first_block[1];
    const JPEGBlock* cr = c->block_buffer + c->component_first_block[2];
    const size_t x0 = size_t{static_cast<uint32_t>(mx)} * c->h[0] * 8;
    // Here the three components have the same number of blocks per MCU, so block i of each covers
    // the same 8 x 8 square. In the other branch one Cb and one Cr block serve all luma blocks of
    // the MCU.
    if (sampling == JPEGSampling::k111) {
      for (int by = 0; by < c->v[0]; ++by) {
        for (int bx = 0; bx < c->h[0]; ++bx) {
          const int i = by * c->h[0] + bx;
          const size_t at = x0 + size_t{static_cast<uint32_t>(by)} * 8 * stride + bx * 8;
          jpeg_rgb_block_111(y[i].coef, cb[i].coef, cr[i].coef, m0, m1, m2, planes[0] + at,
                             planes[1] + at, planes[2] + at, stride);
        }
      }
    } else {
      const int16_t* ys[4];
      for (int i = 0; i < c->component_blocks[0]; ++i) ys[i] = y[i].coef;
      jpeg_rgb_mcu_subsampled(ys, cb->coef, cr->coef, m0, m1, m2, c->h[0], c->v[0], planes[0] + x0,
                              planes[1] + x0, planes[2] + x0, stride);
    }
    result = combine(result, count_mcu(c));
  }
  return result;
}

// --- Callbacks --------------------------------------------------------------

int32_t decoder_header(TamselObject* object, void* record) {
  JPEGCodecContext* c = context_of(object);
  auto* header = static_cast<TamselImageHeader*>(record);
  const auto* decoder = reinterpret_cast<JPEGDecoderObject*>(object);
  header->width = c->width;
  header->height = uint32_t{c->last_line} - c->first_line + 1;
  const uint32_t bits = c->format >> 16;
  // The upper 16 bits of a format hold the bits per pixel and the lower 16 the colour code, so a
  // 24-bit frame changes from 0x00180028 to 0x00180008 when the planes hold RGB.
  header->format = decoder->rgb_output ? (bits << 16) | 0x08 : c->format;
  header->channel_order = c->component_count == 1 ? 0 : kTamselChannelOrderNode;
  header->colormap = nullptr;
  if (c->luminance_only) {
    header->format = (c->format & 0xFFFF) == 0x28 ? 0x00080048 : 0x00080047;
    header->channel_order = 0;
  }
  return 1;
}

// Delivers one line. The status of a decoded MCU row is returned with the row's first line; the
// other lines of that row return 1, and row_status keeps the row's result.
int32_t next_line(JPEGCodecContext* c, uint8_t* line) {
  if (c->lines_delivered >= uint32_t{c->last_line} + 1) return kJPEGBadArgument;
  int32_t result = 1;
  if (c->rows_left <= 0) {
    // The end of a strip is looked for when a new MCU row is due. With strip_lines 32 and rows of
    // 16 lines, the reset comes before the third row.
    if (c->strip_countdown == 0) {
      jpeg_strip_reset(c);
      c->strip_countdown = c->strip_lines;
    }
    jpeg_reset_cursors(c);
    // The plane rows are counted before reduction: 16 rows at scale 2 give 8 output lines.
    c->rows_left = static_cast<int16_t>(c->planes[0].rows / c->scale);
    result = c->row_decoder(c);
    c->row_status = result;
    // A failed row still yields its line and moves the counters, so the caller may go on asking
    // for lines after a negative status.
    if (result < 0) {
      // The row's lines still come from what the planes hold.
      c->line_output(c, line);
      --c->rows_left;
      --c->strip_countdown;
      ++c->lines_delivered;
      return result;
    }
  }
  c->line_output(c, line);
  --c->rows_left;
  --c->strip_countdown;
  ++c->lines_delivered;
  return result;
}

int32_t decoder_line(TamselObject* object, void* line) {
  return next_line(context_of(object), static_cast<uint8_t*>(line));
}

int32_t decoder_destroy(TamselObject* object) {
  rstFreeJPEGCodecContext(context_of(object));
  delete reinterpret_cast<JPEGDecoderObject*>(object);
  return 1;
}

// Lines before the first line are decoded and dropped.
int32_t skip_to_first_line(JPEGCodecContext* c, uint32_t first_line) {
  if (first_line == 0) return 1;
  const size_t bytes = size_t{c->width} * std::max<int>(3, c->component_count);
  c->scratch_line = new (std::nothrow) uint8_t[bytes];
  if (!c->scratch_line) return kJPEGNoMemory;
  for (uint32_t i = 0; i < first_line; ++i) {
    // Going through next_line keeps the cursors, strip countdown and entropy state in step with
    // the coded data, which has to be read in order. A negative status ends creation, while a row
    // that merely ended early is accepted.
    const int32_t r = next_line(c, c->scratch_line);
    if (r < 0) return r;
  }
  return 1;
}

// Sets up the context in a fixed order: lent tables, header, colour code, argument checks,
// transforms and planes, row decoder, skipped lines. Returns 1 or a negative status;
// rstCreateJPEGDecoder does the cleanup after a failure.
int32_t create(JPEGDecoderObject* object, JPEGCodecContext* c, JPEGCodecContext* preset,
               int first_line, uint16_t color_code, int accepted_kinds, int luminance_only,
               int lookahead_bits, uint64_t data_size, uint8_t rgb_flag, int scale,
               int strip_lines) {
  LiranoStream* s = c->stream;
  if (preset) {
    if (preset->quant_table_count != 0) {
      c->quant_table_count = preset->quant_table_count;
      c->quant_tables = preset->quant_tables;
      c->quant_borrowed = 1;
    }
    // The DC and AC tables are taken as a pair, even if one of the two counts is zero, because a
    // single borrowed flag covers both.
    if (preset->dc_table_count != 0 || preset->ac_table_count != 0) {
      c->dc_table_count = preset->dc_table_count;
      c->dc_tables = preset->dc_tables;
      c->ac_table_count = preset->ac_table_count;
      c->ac_tables = preset->ac_tables;
      c->huffman_borrowed = 1;
      c->huffman_changed = 1;
    }
  }
  if (data_size == 0) return kJPEGBadArgument;
  c->check_tables = 1;
  const int64_t start = s->tell(s->storage);
  const int32_t parsed = jpeg_parse_header(c);
  if (parsed < 0) return parsed;
  object->head.status = parsed;

  // Colour code.
  const uint32_t bits = c->format >> 16;
  if (c->format == 0) return kJPEGUnsupported;  // EOI before any frame
  uint32_t working = color_code;
  if (working == 0xFFFF) working = bits == 24 ? 0x28 : 0x48;
  // The assumed colour is used just when parsing left the code open at 0xFFFF. A one-component
  // format 0x0008FFFF with color_code 0x28 becomes 0x00080048, since a three-channel code cannot
  // describe it.
  if ((c->format & 0xFFFF) == 0xFFFF) {
    if (bits < 24 && !jpeg_one_channel_code(working)) working = 0x48;
    c->format = (bits << 16) | working;
  }
  const uint32_t code = c->format & 0xFFFF;
  switch (code) {
    case 0x08:
    case 0x27:
    case 0x28:
    case 0x47:
    case 0x48:
    case 0x49:
      break;
    default:
      return kJPEGUnsupported;
  }
  // A colour code must fit the component count.
  if (jpeg_one_channel_code(code) != (c->component_count == 1)) return kJPEGUnsupported;
  // A stream that names no application counts as JFIF, so that the mask test below can match it.
  if (c->application_kind == 0) c->application_kind = kJPEGKindJFIF;
  if ((c->application_kind & accepted_kinds) == 0) return kJPEGNotAccepted;
  if (first_line < 0) return kJPEGBadArgument;
  if (scale != 1 && scale != 2 && scale != 4 && scale != 8) return kJPEGBadArgument;
  if (c->progressive && (rgb_flag == 1 || scale != 1)) return kJPEGBadArgument;
  if (rgb_flag == 1 && scale != 1) return kJPEGBadArgument;

  c->scale = static_cast<uint32_t>(scale);
  // The coded size is kept here because width and height become those of the reduced picture
  // during the setup below.
  c->frame_width = c->width;
  c->frame_height = c->height;
  // Luminance-only output is for three-component Lab and YCbCr frames.
  c->luminance_only =
      luminance_only && c->component_count == 3 && (code == 0x25 || code == 0x27 || code == 0x28);
  const int64_t consumed = s->tell(s->storage) - start;
  // Leaves the bytes after the header: data_size 1000 with 600 consumed gives 400. A header that
  // used up the stated size, or a failed position query, gives 0 instead of wrapping round.
  c->bytes_left = consumed >= 0 && static_cast<uint64_t>(consumed) < data_size
                      ? data_size - static_cast<uint64_t>(consumed)
                      : 0;

  int32_t r = jpeg_entropy_setup(c, lookahead_bits);
  if (r < 0) return r;
  r = jpeg_choose_transforms(c);
  if (r < 0) return r;
  r = jpeg_prepare_dequant(c);
  if (r < 0) return r;
  r = jpeg_setup_planes(c);
  if (r < 0) return r;
  // Every MCU of the frame costs at least one bit of coded data: the DC code
  // of a block of component 0 (a one-bit code at the shortest) in the
  // sequential scan or the first DC scan. A stated size with more MCUs than
  // the bytes left hold bits cannot be coded in them, and is refused before
  // a row is decoded.
  const uint64_t mcus = uint64_t{static_cast<uint32_t>(c->mcu_rows)} *
                        uint64_t{static_cast<uint32_t>(c->mcus_per_row)};
  // A frame of 64 x 64 MCUs has 4096 of them and so needs at least 512 bytes; with 511 bytes, or
  // 4088 bits, it is refused.
  if (mcus > c->bytes_left * 8) return kJPEGBadData;
  // The height is the reduced one by now, so first_line counts output lines: at scale 2 a 51-line
  // frame accepts 0 to 25.
  if (first_line >= c->height) return kJPEGBadArgument;
  c->first_line = 0;
  c->last_line = static_cast<uint16_t>(c->height - 1);
  // Without strips the countdown starts at the whole height and reaches 0 after the last line, so
  // next_line makes no strip reset.
  c->strip_lines = strip_lines > 0 ? strip_lines : c->height;
  c->strip_countdown = c->strip_lines;
  jpeg_choose_upsamplers(c);
  c->block_cursor = -1;

  const JPEGSampling sampling = jpeg_sampling(c);
  // Luminance-only output is tested first and so takes precedence over the RGB flag.
  if (c->luminance_only) {
    c->row_decoder = c->progressive ? &luminance_progressive_row : &luminance_sequential_row;
  } else if (c->progressive) {
    c->row_decoder = &progressive_row;
    jpeg_join_420_upsampling(c);
  } else if (code == 0x28 && rgb_flag == 1 &&
             ((sampling == JPEGSampling::k111 && c->h[0] == c->h[1] && c->v[0] == c->v[1]) ||
              ((sampling == JPEGSampling::k420 || sampling == JPEGSampling::k422) && c->h[1] == 1 &&
               c->v[1] == 1 && c->h[2] == 1 && c->v[2] == 1))) {
    // A frame that asks for RGB but does not fit this layout is not refused: it goes to
    // sequential_row, rgb_output stays 0 and decoder_header reports the stored colour.
    c->row_decoder = &rgb_row;
    object->rgb_output = 1;
    // The RGB planes are full size: nothing is upsampled.
    for (auto& up : c->resampler) up = nullptr;
  } else {
    c->row_decoder = &sequential_row;
    jpeg_join_420_upsampling(c);
  }
  // Runs last because next_line needs the row decoder, upsamplers, last_line and strip countdown
  // in place.
  r = skip_to_first_line(c, static_cast<uint32_t>(first_line));
  if (r < 0) return r;
  c->first_line = static_cast<uint16_t>(first_line);
  c->lines_delivered = static_cast<uint32_t>(first_line);
  return 1;
}

}  // namespace

TamselObject* rstCreateJPEGDecoder(LiranoStream* stream, int, int first_line, int,
                                   JPEGCodecContext* preset, uint16_t color_code,
                                   int accepted_kinds, int, int luminance_only, int lookahead_bits,
                                   uint64_t data_size, uint8_t rgb_flag, int scale,
                                   int strip_lines) {
  if (!stream) return rstNewErrorObject(kJPEGBadArgument);
  const int64_t start = stream->tell(stream->storage);
  auto* object = new (std::nothrow) JPEGDecoderObject{};
  JPEGCodecContext* c = object ? rstNewJPEGCodecContext() : nullptr;
  // Stands until create runs, so that either failed allocation takes the same cleanup path as a
  // failed setup.
  int32_t status = kJPEGNoMemory;
  if (c) {
    c->stream = stream;
    object->head.upstream = c;
    status = create(object, c, preset, first_line, color_code, accepted_kinds, luminance_only,
                    lookahead_bits, data_size, rgb_flag, scale, strip_lines);
  }
  if (status < 0) {
    rstFreeJPEGCodecContext(c);
    delete object;
    // seek takes a 32-bit position, so the stream is put back just when the start was known and
    // fits.
    if (start >= 0 && start <= INT32_MAX)
      stream->seek(stream->storage, static_cast<int32_t>(start), 0);
    return rstNewErrorObject(status);
  }
  object->head.header = &decoder_header;
  object->head.line = &decoder_line;
  object->head.destroy = &decoder_destroy;
  return &object->head;
}

JPEGCodecContext* rst_jpeg_decoder_context(TamselObject* object) {
  // The destroy callback serves as the type tag: other codec objects share the same head but keep
  // something else in upstream, so the test must come before the cast.
  if (!object || object->destroy != &decoder_destroy) return nullptr;
  return context_of(object);
}
