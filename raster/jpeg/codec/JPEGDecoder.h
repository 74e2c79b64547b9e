// The JPEG decoder codec object: reads an interchange-format JPEG stream
// (baseline sequential or progressive Huffman DCT, 8-bit samples, one or three
// components) through a LiranoStream and hands out one line per call.
//
// Three-component images come out as interleaved component bytes (YCbCr for
// JFIF and plain streams, Lab for JPEG fax), one-component images as grey or
// L*. Optional modes: a later first line, luminance-only output, reduced-size
// decoding at 1/2, 1/4 or 1/8 (sequential frames), direct RGB output of YCbCr
// frames, and strip resets for old-style strip-wise coded data.
//
// Memory: sequential frames hold one MCU row of samples per component and one
// MCU of coefficient blocks; progressive frames hold every coefficient block
// (128 bytes each), refused above kJPEGMaxCoefficientBytes.
#pragma once

#include <cstdint>

struct JPEGCodecContext;
struct LiranoStream;
struct TamselObject;

// The decoder object: the codec object head, whose upstream field holds the
// JPEGCodecContext, then the RGB output flag.
struct JPEGDecoderObject;

// Creates a decoder over `stream`, positioned at the SOI marker. `preset`
// (null or a context holding only tables) lends quantisation and Huffman
// tables, which are never freed or changed here. `color_code` is the colour
// to assume when the stream gives none (0xFFFF: the decoder's choice);
// `accepted_kinds` a mask of application kinds (1 JFIF or plain, 4 JPEG
// fax); `data_size` the bytes of JPEG data from the stream's position;
// `strip_lines` the lines of each independently coded strip (0: one strip).
// The reserved arguments are not used. On failure returns the error object of
// rstNewErrorObject with the status and leaves the stream where it was.
TamselObject* rstCreateJPEGDecoder(LiranoStream* stream, int reserved1, int first_line,
                                   int reserved2, JPEGCodecContext* preset, uint16_t color_code,
                                   int accepted_kinds, int reserved3, int luminance_only,
                                   int lookahead_bits, uint64_t data_size, uint8_t rgb_flag,
                                   int scale, int strip_lines);

// The decoder's context (tests and the JPEG reader look at the comment and
// thumbnail facts); null for an object that is not a decoder.
JPEGCodecContext* rst_jpeg_decoder_context(TamselObject* object);
