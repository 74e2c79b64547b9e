// The JPEG encoder codec object: writes a baseline sequential JPEG stream
// (ITU-T T.81 SOF0, the Huffman tables of Annex K, 8-bit samples) of one or
// three components through a LiranoStream, one caller line at a time.
//
//   object = rstCreateJPEGEncoder(stream, nullptr, kJPEGKindJFIF, 0, 1, 0, 0);
//   object->header(object, &record);      // writes SOI to SOS
//   object->line(object, line) per line;  // codes an MCU row when it is full
//   rst_tamsel_destroy(object);           // completes an open height
//
// The header record carries the image (width, height, format word), the
// quality, the sub-sampling ratios and the restart interval, and receives the
// stream positions of the tables written (for old-style TIFF JPEG tags). It
// also holds the base quantisation tables the quality scales: they belong to
// the record, so every writer keeps its own (rstSetJPEGQuantTables).
//
// Memory: one MCU row of samples per component, one quantisation table with
// its 512-byte division table per table used, the Annex K Huffman tables and a
// 32 KiB output buffer; nothing is allocated per line or block.
#pragma once

#include <array>
#include <cstdint>

#include "raster/jpeg/codec/JPEGCodecContext.h"
#include "raster/jpeg/codec/JPEGEncoderTables.h"

struct LiranoStream;
struct TamselObject;

// The record the encoder's header callback takes.
struct JPEGEncoderHeader {
  uint32_t width = 0;   // at most 65535
  uint32_t height = 0;  // at most 65535; 0 = open, completed by destroy
  // Colour code (low half) and bits per pixel, 8 or 24 (high half).
  uint32_t format = 0;
  uint32_t channel_order = 0;
  uint32_t x_resolution = 0;  // dots per inch
  uint32_t y_resolution = 0;
  // 0 or below: minus the quality in percent; above 0: a scale factor of the
  // base tables in eighths.
  int32_t quality = -75;
  // Sub-sampling divisors of components 0, 1, 2: 1, 2 or 4 each.
  uint8_t h_ratio[3] = {1, 1, 1};
  uint8_t v_ratio[3] = {1, 1, 1};
  // In MCUs; 0 = one MCU row. The encoder writes back the interval it uses.
  int32_t restart_interval = 0;
  // Filled by the encoder: where the quantisation table entry (its
  // precision-and-index byte) and the BITS counts of the DC and AC Huffman
  // tables of each component lie in the stream.
  uint32_t quant_position[3] = {};
  uint32_t dc_position[3] = {};
  uint32_t ac_position[3] = {};
  // Base quantisation tables, natural order: luminance and chrominance.
  std::array<int32_t, 64> luminance = kJPEGAnnexKLuminance;
  std::array<int32_t, 64> chrominance = kJPEGAnnexKChrominance;
};

// Creates an encoder writing to `stream` (not owned). Without an APP1 writer
// `kind_or_argument` is the application kind (kJPEGKindJFIF, kJPEGKindFax,
// kJPEGKindNone, other values: chosen by the colour code); with one the
// kind is 0 and the argument goes to the writer. `downsampling_method` 0 or 2
// decimates, other values average. `spare_flag` (the direct-conversion
// flag) non-zero converts lines of the RGB colour code to YCbCr (JFIF's
// full-range conversion) as they come in; the reserved arguments have no
// effect. On failure returns the error object of rstNewErrorObject.
TamselObject* rstCreateJPEGEncoder(LiranoStream* stream, JPEGApp1Writer app1_writer,
                                   uint64_t kind_or_argument, int32_t reserved1,
                                   int32_t downsampling_method, int32_t reserved2,
                                   int32_t spare_flag);

// Copies 64 values (natural order) into the record's base luminance and
// chrominance tables; a null table keeps its present values.
void rstSetJPEGQuantTables(JPEGEncoderHeader* record, const int32_t* luminance,
                           const int32_t* chrominance);
// Puts the record's base tables back to T.81 Tables K.1 and K.2.
void rstResetJPEGQuantTables(JPEGEncoderHeader* record);

// The encoder's context while it has one (tests look at the tables and the
// geometry); null for an object that is not an encoder or has no context.
JPEGCodecContext* rst_jpeg_encoder_context(TamselObject* object);
