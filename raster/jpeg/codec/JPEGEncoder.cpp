/*
 * Gathers lines into component planes and codes them one MCU row at a time into a stream. The
 * header callback has to come first: it checks the caller's record, creates the context and writes
 * the markers up to the scan. The line callback then codes a row whenever the planes are full and
 * ends the stream with the last line. Destroying the object ends a stream that received fewer
 * lines than its height. header_written and completed decide what still has to be written at that
 * point.
 */
#include "raster/jpeg/codec/JPEGEncoder.h"

#include <algorithm>
#include <new>

#include "raster/codec/LiranoStream.h"
#include "raster/codec/TamselObject.h"
#include "raster/jpeg/codec/JPEGCodecContext.h"
#include "raster/jpeg/codec/JPEGComponentPlanes.h"
#include "raster/jpeg/codec/JPEGEntropyEncode.h"
#include "raster/jpeg/codec/JPEGForwardPath.h"
#include "raster/jpeg/codec/JPEGMarkerWrite.h"

namespace {

struct JPEGEncoderObject {
  TamselObject head;  // upstream: the stream, not owned
  // Null until the header callback has run and again after finish, which owns the freeing.
  JPEGCodecContext* context;
  uint32_t lines_received;
  int32_t application_kind;
  int32_t downsampling_method;
  JPEGApp1Writer app1_writer;
  uint64_t app1_argument;
  int32_t no_division_tables;
  int32_t spare_flag;
  bool header_written;  // SOI to SOS are in the stream
  bool completed;       // EOI is in the stream
};

JPEGEncoderObject* encoder_of(TamselObject* object) {
  return reinterpret_cast<JPEGEncoderObject*>(object);
}

// With ratios limited to 1, 2 and 4, the division of the largest ratio by another in
// encoder_header leaves no remainder.
bool valid_ratio(uint8_t r) { return r == 1 || r == 2 || r == 4; }

// Codes the MCU row the planes hold. `last` marks the image's last row, after
// whose last MCU no restart marker follows.
int32_t encode_row(JPEGCodecContext* c, bool last) {
  const int n = c->component_count;
  JPEGPlaneDescriptor d[3];
  for (int k = 0; k < n; ++k) {
    const JPEGComponentPlane& p = c->planes[k];
    d[k] = {p.padded_width, p.rows, p.stride, p.buffer};
    // A subsampled component is reduced first, and the descriptor of the reduced samples replaces
    // that of the plane for the transform below.
    if (c->resampler[k]) {
      JPEGPlaneDescriptor out{};
      c->resampler[k](d[k], &out, c->h_ratio[k], c->v_ratio[k], c->resampler_width[k],
                      c->resampler_height[k]);
      d[k] = out;
    }
  }
  // An MCU's blocks are transformed, then coded together.
  alignas(32) int16_t natural[kJPEGMaxBlocksPerMCU][64];
  uint64_t nonzero[kJPEGMaxBlocksPerMCU];
  uint8_t component[kJPEGMaxBlocksPerMCU];
  for (int32_t mx = 0; mx < c->mcus_per_row; ++mx) {
    int32_t r = jpeg_reserve_output(c);
    if (r < 0) return r;
    // The count stays within the arrays because encoder_header refuses colour frames with too many
    // blocks, and a one-component frame has factors of 1 and so one block.
    int count = 0;
    for (int k = 0; k < n; ++k) {
      const uint32_t stride = d[k].stride;
      const int32_t* division = c->quant_record[c->quant_selector[k]]->division;
      const uint8_t* mcu = d[k].position + size_t(mx) * c->mcu_width[k];
      for (int by = 0; by < c->v[k]; ++by) {
        for (int bx = 0; bx < c->h[k]; ++bx, ++count) {
          nonzero[count] = jpeg_transform_block(mcu + size_t(by) * 8 * stride + bx * 8, stride,
                                                division, natural[count]);
          component[count] = static_cast<uint8_t>(k);
        }
      }
    }
    r = jpeg_code_blocks(c, natural, nonzero, component, count);
    if (r < 0) return r;
    // The bits are flushed at the end of an interval, so that the marker starts on a byte
    // boundary. With 7 MCUs a row and an interval of 7, a marker follows each row but the last.
    if (c->restart_interval > 0 && ++c->restart_counter == c->restart_interval) {
      r = jpeg_flush_bits(c);
      if (r < 0) return r;
      if (!(last && mx == c->mcus_per_row - 1)) {
        jpeg_put_restart_marker(c);
        c->restart_counter = 0;
      }
    }
  }
  return jpeg_write_output(c);
}

// Flushes the bit writer and writes EOI.
int32_t write_end(JPEGCodecContext* c) {
  int32_t r = jpeg_reserve_output(c);
  if (r > 0) r = jpeg_flush_bits(c);
  if (r > 0) {
    jpeg_put_marker(c, 0xD9);
    r = jpeg_write_output(c);
  }
  return r;
}

// Completes a partly gathered MCU row by repeating its last line and codes it.
int32_t encode_last_row(JPEGCodecContext* c) {
  if (c->rows_left <= 0) return 1;
  jpeg_complete_row(c);
  jpeg_reset_cursors(c);
  c->rows_left = 0;
  return encode_row(c, true);
}

// Completes the stream when fewer lines came than the height (always so with
// an open height): codes the last row, writes EOI and patches the frame
// header's height. Then frees the context. Nothing is written unless the
// header markers were.
int32_t finish(JPEGEncoderObject* e) {
  JPEGCodecContext* c = e->context;
  // No context means that there was no header or that finish already ran, so a second call does
  // nothing.
  if (!c) return 1;
  int32_t r = 1;
  if (e->header_written && !e->completed) {
    e->completed = true;
    if (e->lines_received < c->height) {
      // The true line count replaces the height before the last row is coded, and the same value
      // is then patched into the frame header, which was written with the larger one.
      c->height = static_cast<uint16_t>(e->lines_received);
      r = encode_last_row(c);
      if (r > 0) r = write_end(c);
      if (r > 0) r = jpeg_patch_frame_height(c, c->height);
      // A stream without lines holds no image.
      if (r > 0 && e->lines_received == 0) r = kJPEGBadData;
    }
  }
  rstFreeJPEGCodecContext(c);
  e->context = nullptr;
  return r;
}

// Fills the context from the record and writes the header markers. The sampling ratios and factors
// must be in the context already, since the planes are laid out from them.
int32_t setup(JPEGEncoderObject* e, JPEGEncoderHeader* record) {
  JPEGCodecContext* c = e->context;
  c->stream = static_cast<LiranoStream*>(e->head.upstream);
  c->first_line = 0;
  c->last_line = 0;
  c->format = record->format;
  c->setup_format = record->format;
  c->channel_order = record->channel_order;
  c->width = static_cast<uint16_t>(record->width);
  // An open height is declared as 65535 lines, the largest a 16-bit field holds, and finish puts
  // the real count in its place.
  c->height = static_cast<uint16_t>(record->height == 0 ? 0xFFFF : record->height);
  c->frame_width = c->width;
  c->frame_height = c->height;
  c->component_count = static_cast<int16_t>((record->format >> 16) / 8);
  c->x_resolution = record->x_resolution;
  c->y_resolution = record->y_resolution;
  c->application_kind = e->application_kind;
  c->downsampling_method = e->downsampling_method;
  c->scale = 1;
  c->app1_writer = e->app1_writer;
  c->app1_argument = e->app1_argument;
  c->no_division_tables = e->no_division_tables;
  c->spare_flag = e->spare_flag;
  c->restart_number = 0;
  c->restart_counter = 0;
  c->rows_left = 0;
  e->lines_received = 0;

  int32_t r = jpeg_setup_planes(c);
  if (r < 0) return r;
  r = jpeg_choose_line_input(c);
  if (r < 0) return r;
  if (record->restart_interval < 0 || record->restart_interval > 0xFFFF) return kJPEGBadArgument;
  // The default of one MCU row can be worked out just after jpeg_setup_planes has set
  // mcus_per_row. The value used is also written back to the caller's record.
  c->restart_interval = record->restart_interval == 0 ? c->mcus_per_row : record->restart_interval;
  record->restart_interval = c->restart_interval;

  r = jpeg_prepare_quant_tables(c, record->quality, record->luminance.data(),
                                record->chrominance.data());
  if (r < 0) return r;
  r = jpeg_entropy_encode_setup(c);
  if (r < 0) return r;
  jpeg_choose_downsamplers(c);
  // Lends the record's position fields to the marker writer for the quantisation, DC and AC
  // tables, three of each in that order.
  uint32_t* slots[9] = {
      &record->quant_position[0], &record->quant_position[1], &record->quant_position[2],
      &record->dc_position[0],    &record->dc_position[1],    &record->dc_position[2],
      &record->ac_position[0],    &record->ac_position[1],    &record->ac_position[2]};
  std::copy(slots, slots + 9, c->table_position);

  LiranoStream* s = c->stream;
  const int32_t order = s->set_byte_order(s, 0);
  r = jpeg_write_header_markers(c);
  // The stream's own byte order is restored before the status is looked at, so a failed header
  // leaves it unchanged too.
  s->set_byte_order(s, order);
  // The slots point into the caller's record, which need not outlive the
  // header callback.
  std::fill(c->table_position, c->table_position + 9, nullptr);
  if (r < 0) return r;
  e->header_written = true;
  return 1;
}

// --- Callbacks --------------------------------------------------------------

int32_t encoder_header(TamselObject* object, void* data) {
  JPEGEncoderObject* e = encoder_of(object);
  auto* record = static_cast<JPEGEncoderHeader*>(data);
  // A second header is refused once one has been written. After a failed attempt finish has
  // cleared the context, so the caller may try again.
  if (!record || e->context || e->header_written) return kJPEGBadArgument;
  if (record->width == 0 || record->width > 0xFFFF || record->height > 0xFFFF) {
    return kJPEGBadArgument;
  }
  const uint32_t bits = record->format >> 16;
  if (bits != 8 && bits != 24) return kJPEGBadArgument;
  // Grey images have one ratio that counts; copying it to the other two lets the check below run
  // over all three.
  if (bits == 8) {
    for (int k = 1; k < 3; ++k) {
      record->h_ratio[k] = record->h_ratio[0];
      record->v_ratio[k] = record->v_ratio[0];
    }
  }
  for (int k = 0; k < 3; ++k) {
    if (!valid_ratio(record->h_ratio[k]) || !valid_ratio(record->v_ratio[k])) {
      return kJPEGBadArgument;
    }
  }

  e->context = rstNewJPEGCodecContext();
  if (!e->context) return kJPEGNoMemory;
  JPEGCodecContext* c = e->context;
  // Sampling factors: component k has Hi = largest ratio / its ratio. The
  // ratios are taken relative to the smallest of their direction, so that the
  // component with the smallest ratio is at the frame's full size (a one
  // component image is never sub-sampled): otherwise the frame would declare
  // a size its samples do not cover.
  const int n = bits == 8 ? 1 : 3;
  for (const uint8_t* ratio : {record->h_ratio, record->v_ratio}) {
    // Ratios 1, 2, 2 give reduced ratios 1, 2, 2 and factors 2, 1, 1. Ratios 2, 4, 4 give the same
    // result after division by the lowest.
    const uint8_t low = *std::min_element(ratio, ratio + n);
    const uint8_t high = *std::max_element(ratio, ratio + n);
    uint8_t* reduced = ratio == record->h_ratio ? c->h_ratio : c->v_ratio;
    int32_t* factor = ratio == record->h_ratio ? c->h : c->v;
    for (int k = 0; k < 3; ++k) {
      reduced[k] = k < n ? static_cast<uint8_t>(ratio[k] / low) : 1;
      factor[k] = k < n ? high / ratio[k] : 1;
    }
  }
  int blocks = 0;
  for (int k = 0; k < n; ++k) blocks += c->h[k] * c->v[k];
  int32_t r = n == 3 && blocks > kJPEGMaxBlocksPerMCU ? kJPEGBadArgument : 1;
  if (r > 0) r = setup(e, record);
  if (r < 0) {
    // header_written is still false on this path, so finish just frees the context and adds
    // nothing to the stream.
    finish(e);
    return r;
  }
  return r;
}

int32_t encoder_line(TamselObject* object, void* data) {
  JPEGEncoderObject* e = encoder_of(object);
  JPEGCodecContext* c = e->context;
  const auto* line = static_cast<const uint8_t*>(data);
  if (!c || !e->header_written || !line) return kJPEGBadArgument;
  if (e->completed || e->lines_received >= c->height) return kJPEGBadData;
  if (c->write_failed) return kJPEGEndOfStream;
  ++e->lines_received;
  c->line_input(c, line);
  ++c->rows_left;
  const bool last = e->lines_received == c->height;
  if (!last) {
    // Lines are merely gathered until the planes hold a full MCU row, so most calls write nothing.
    if (c->rows_left < static_cast<int32_t>(c->planes[0].rows)) return 1;
    jpeg_reset_cursors(c);
    c->rows_left = 0;
    return encode_row(c, false);
  }
  // Set before coding, so that after a failed write finish does not try to end the stream a second
  // time. The last row may be partial: 51 lines in rows of 16 leave 3, which are filled up by
  // repeating the last line.
  e->completed = true;
  jpeg_complete_row(c);
  jpeg_reset_cursors(c);
  c->rows_left = 0;
  int32_t r = encode_row(c, true);
  if (r > 0) r = write_end(c);
  return r;
}

int32_t encoder_destroy(TamselObject* object) {
  if (!object) return 0;
  JPEGEncoderObject* e = encoder_of(object);
  // An open-height stream is ended here, so the stream must still be usable and the returned
  // status is where a failure to end it shows.
  const int32_t r = finish(e);
  delete e;
  return r;
}

}  // namespace

TamselObject* rstCreateJPEGEncoder(LiranoStream* stream, JPEGApp1Writer app1_writer,
                                   uint64_t kind_or_argument, int32_t, int32_t downsampling_method,
                                   int32_t, int32_t spare_flag) {
  if (!stream) return rstNewErrorObject(kJPEGBadArgument);
  auto* e = new (std::nothrow) JPEGEncoderObject{};
  if (!e) return rstNewErrorObject(kJPEGNoMemory);
  e->head.status = 1;
  e->head.header = &encoder_header;
  e->head.line = &encoder_line;
  e->head.destroy = &encoder_destroy;
  e->head.upstream = stream;
  e->app1_writer = app1_writer;
  // One argument has two uses: with an APP1 writer it is passed on to that writer and the
  // application kind is 0, without one it is the application kind.
  e->app1_argument = app1_writer ? kind_or_argument : 0;
  e->application_kind = app1_writer ? 0 : static_cast<int32_t>(kind_or_argument);
  e->downsampling_method = downsampling_method;
  e->spare_flag = spare_flag;
  return &e->head;
}

JPEGCodecContext* rst_jpeg_encoder_context(TamselObject* object) {
  // Comparing the destroy callback tells an encoder from other codec objects with the same head.
  // The result is also null for an encoder that has no context at the moment.
  if (!object || object->destroy != &encoder_destroy) return nullptr;
  return encoder_of(object)->context;
}
