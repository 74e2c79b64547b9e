// The working records of the procedural JPEG codec: the codec context that
// the decoder and the encoder work on (frame geometry, tables, component
// planes, the bit reader or writer and the callbacks chosen at set-up), the
// component plane, the Huffman table with its builder and the quantisation
// table.
//
// A context is zero-filled at allocation and released with
// rstFreeJPEGCodecContext, which frees everything the context owns: planes,
// block buffer, input buffer, comment, dequantisation tables, the encoder's
// division tables and output buffer and, unless borrowed from a caller's
// preset tables, the Huffman and quantisation table arrays with every table's
// arrays. The stream is never owned.
#pragma once

#include <cstddef>
#include <cstdint>

struct LiranoStream;
struct JPEGCodecContext;

// Status values of the procedural JPEG codec.
inline constexpr int32_t kJPEGOk = 1;
inline constexpr int32_t kJPEGRowEndedEarly = 3;
inline constexpr int32_t kJPEGNoResolution = 100;
inline constexpr int32_t kJPEGNoMemory = -1;
inline constexpr int32_t kJPEGBadArgument = -2;
inline constexpr int32_t kJPEGBadData = -3;
inline constexpr int32_t kJPEGEndOfStream = -11;
inline constexpr int32_t kJPEGNotAccepted = -12;
inline constexpr int32_t kJPEGUnsupported = -14;
// Entropy status once a marker has been met and the data before it is used up.
inline constexpr int32_t kJPEGMarkerMet = -9999;

// Application kinds.
inline constexpr int32_t kJPEGKindJFIF = 1;
inline constexpr int32_t kJPEGKindFax = 4;
inline constexpr int32_t kJPEGKindNone = 8;

// Frame limits: up to four components in a frame (more are refused), three
// handled by the planes; sampling factors 1 to 4 (T.81 B.2.2).
inline constexpr int kJPEGMaxComponents = 4;
inline constexpr int kJPEGMaxSampling = 4;
inline constexpr int kJPEGMaxBlocksPerMCU = 10;  // T.81 B.2.3

// Size of the input buffer the bit reader fills from the stream.
inline constexpr size_t kJPEGInputBufferBytes = 8192;

// Bytes of the raw header copies: a frame header with four component
// specifications, a scan header with four.
inline constexpr size_t kJPEGFrameHeaderCopyBytes = 22;
inline constexpr size_t kJPEGScanHeaderCopyBytes = 14;

// The progressive coefficient store is refused above this size. An A4 page at
// 600 dpi in 4:4:4 (4961 x 7016, 1.63 million blocks of 128 bytes) needs
// about 209 MiB.
inline constexpr uint64_t kJPEGMaxCoefficientBytes = uint64_t{256} << 20;

// One Huffman table (T.81 Annex C). Entry i of `lookahead` describes the next
// lookahead-width bits equal to i: bits 8 to 15 the code length (0 when no
// code of that length or shorter starts with these bits), bits 0 to 7 the
// symbol.
struct JPEGHuffmanTable {
  int32_t* code_table;     // {length, code} per symbol value; length 0 = undefined
  uint8_t* bits;           // BITS: 16 counts, code length 1 first
  uint8_t* huffval;        // HUFFVAL: the values in code order
  int32_t value_count;     // number of values in HUFFVAL
  int32_t cumulative[17];  // codes shorter than length 1, 2, ... 17
  int32_t mincode[16];     // first code of each length
  int32_t maxcode[16];     // last code of each length, -1 when none
  int64_t symbol_range;    // 16 (DC) or 256 (AC)
  uint16_t* lookahead;     // 2^lookahead width entries
  // Built with the lookahead table when its width is at most
  // kJPEGFastMaxWidth: 2^kJPEGFastBits entries, one per value of the next
  // kJPEGFastBits bits. An entry whose code and magnitude bits both fit in
  // them gives the decoded value at once: bits 16 to 31 the value (as T.81
  // F.2.2.1 extends the magnitude bits), 12 to 15 the run (AC), 8 to 11 the
  // magnitude category, 0 to 7 the code length plus the category. A code of
  // category 0 fits alone: a DC difference of 0 or, in an AC table, the end
  // of a block (any run but 15), with the code length only. 0 otherwise.
  int32_t* fast;
};

inline constexpr int kJPEGFastMaxWidth = 10;
inline constexpr int kJPEGFastBits = 10;

// One quantisation table: 64 values in natural (row-major) order; the
// division table is the encoder's (null in a decoder): the multipliers and
// rounding terms that quantise by multiplication (JPEGForwardPath.h).
struct JPEGQuantTable {
  int32_t values[64];
  int32_t* division;
};

// One MCU row of one component's samples.
struct JPEGComponentPlane {
  uint32_t padded_width;  // image width rounded up to whole MCUs
  uint32_t rows;          // MCU height in lines
  uint32_t stride;        // bytes from one row to the next
  uint8_t* buffer;        // owned
  uint8_t* cursor;        // next row to hand out or fill
  uint32_t mcu_width;     // the component's MCU width in samples
};

// Where a block store or a resampler writes one component of an MCU row.
struct JPEGPlaneDescriptor {
  uint32_t width;
  uint32_t height;
  uint32_t stride;
  uint8_t* position;
};

// A coefficient block: 64 quantised coefficients in natural order.
struct JPEGBlock {
  int16_t coef[64];
};

// Callbacks chosen at set-up.
using JPEGRowDecoder = int32_t (*)(JPEGCodecContext* c);
using JPEGLineOutput = void (*)(JPEGCodecContext* c, uint8_t* line);
using JPEGBlockDecoder = int32_t (*)(JPEGCodecContext* c, JPEGBlock* block, int component);
using JPEGScanReset = int32_t (*)(JPEGCodecContext* c);
// Upsampler: expands the plane the descriptor describes in place to the
// given full width and height; `out` receives the result's geometry.
using JPEGResampler = void (*)(const JPEGPlaneDescriptor& in, JPEGPlaneDescriptor* out, int h_ratio,
                               int v_ratio, uint32_t width, uint32_t height);
// Inverse transform of one block into samples: coefficients, the
// component's dequantisation multipliers, the coefficients up to the end of
// block (64 when unknown), the output and its stride.
using JPEGInverseTransform = void (*)(const int16_t* coef, const int32_t* mult, int count,
                                      uint8_t* out, uint32_t stride);
// Encoder line input: copies one caller line into the planes.
using JPEGLineInput = void (*)(JPEGCodecContext* c, const uint8_t* line);
// Writes the payload of an APP1 segment to the stream (the encoder writes the
// marker and the length around it): the writer argument, the stream and 1.
// Returns 1 or more on success.
using JPEGApp1Writer = int32_t (*)(uint64_t argument, LiranoStream* stream, int32_t flag);

// Bytes the encoder gathers before it writes them to the stream, and the room
// one MCU may need at most (ten blocks of 64 codes of 27 bits, every byte
// stuffed, and a restart marker).
inline constexpr size_t kJPEGOutputBufferBytes = 32768;
inline constexpr size_t kJPEGOutputMCUBytes = 10 * 64 * 27 / 8 * 2 + 16;

struct JPEGCodecContext {
  uint16_t first_line;
  uint16_t last_line;
  uint32_t format;        // colour code (low half) and bits per pixel (high half)
  uint32_t setup_format;  // the format word taken at plane set-up
  uint16_t width;         // samples per line; the reduced width at a scale
  uint16_t height;        // lines; the reduced height at a scale
  int16_t component_count;
  uint32_t x_resolution;
  uint32_t y_resolution;
  uint8_t h_ratio[3];  // Hmax / Hi
  uint8_t v_ratio[3];  // Vmax / Vi
  int16_t loop_component_count;
  int16_t rows_left;  // lines still to hand out from the current MCU row
  JPEGComponentPlane* planes;
  JPEGLineOutput line_output;
  int32_t mcu_rows;
  int32_t mcus_per_row;
  int32_t restart_counter;
  int32_t block_count;   // blocks the block buffer holds
  int32_t block_cursor;  // -1 until the progressive scans are decoded
  int32_t h[kJPEGMaxComponents];
  int32_t v[kJPEGMaxComponents];
  int32_t blocks_per_mcu;
  int32_t mcu_width[kJPEGMaxComponents];
  int32_t mcu_height[kJPEGMaxComponents];
  int32_t component_blocks[kJPEGMaxComponents];
  int32_t component_first_block[kJPEGMaxComponents];  // slot of its first block in an MCU
  JPEGBlock* block_buffer;
  int32_t* block_counts;  // per block of one MCU: coefficients up to the end of block
  LiranoStream* stream;
  int32_t quant_selector[kJPEGMaxComponents];
  int32_t quant_table_count;
  JPEGQuantTable* quant_tables;
  int32_t restart_interval;
  int32_t component_id[kJPEGMaxComponents];
  uint8_t last_marker;
  int32_t dc_prediction[kJPEGMaxComponents];
  int32_t dc_selector[kJPEGMaxComponents];
  int32_t ac_selector[kJPEGMaxComponents];
  int32_t dc_table_count;
  int32_t ac_table_count;
  JPEGHuffmanTable* dc_tables;
  JPEGHuffmanTable* ac_tables;
  JPEGScanReset scan_reset;
  int32_t entropy_status;
  JPEGResampler resampler[3];
  uint32_t resampler_width[3];
  uint32_t resampler_height[3];
  const uint8_t* zigzag;
  uint8_t thumbnail_width;
  uint8_t thumbnail_height;
  uint32_t thumbnail_format;
  uint32_t thumbnail_channel_order;
  uint32_t thumbnail_extra;
  int64_t thumbnail_palette_position;
  int64_t thumbnail_data_position;
  int32_t application_kind;
  int32_t check_tables;
  int32_t huffman_borrowed;
  int32_t quant_borrowed;
  char* comment;
  size_t comment_length;
  void (*destroy)(JPEGCodecContext* c);
  JPEGRowDecoder row_decoder;
  JPEGBlockDecoder block_decoder;
  int32_t eob_run;
  uint8_t scan_header[kJPEGScanHeaderCopyBytes];
  int32_t scan_component_count;
  int32_t scan_components[kJPEGMaxComponents];  // frame indices in scan order
  int32_t in_scan[kJPEGMaxComponents];
  int32_t ss, se, ah, al;  // spectral selection and successive approximation
  int32_t frame_marker;
  uint8_t frame_header[kJPEGFrameHeaderCopyBytes];
  int32_t pending_marker;
  int32_t luminance_only;
  int32_t lookahead_bits;
  int32_t huffman_changed;
  // Bit reader: `bit_buffer` holds `bit_count` bits, the next one highest;
  // the lowest `filler_bits` of them are zeros added past the data's end.
  uint64_t bit_buffer;
  int32_t bit_count;
  int32_t filler_bits;
  int32_t data_state;  // 1 while bytes come, kJPEGMarkerMet after a marker
  uint64_t buffer_bytes;
  uint64_t buffer_position;
  uint64_t bytes_left;  // bytes of the stream the input buffer may still read
  uint8_t* input_buffer;
  // Bytes the segment readers may still take straight from the stream (no
  // input buffer yet); negative for no limit. Bounds a thumbnail probe to its
  // segment.
  int64_t read_limit;
  int32_t no_thumbnail_probe;  // set in a thumbnail's own probe
  uint16_t frame_width;        // X and Y of the frame (the width and height
  uint16_t frame_height;       // before reduced-size set-up)
  int32_t last_block_count;    // coefficients up to the end of the last baseline block
  int32_t entropy_failed;      // a row met bad data; blocks stay zero until a restart
  int32_t* dequant;            // 64 multipliers per quantisation table, natural order
  int32_t dequant_count;
  JPEGInverseTransform inverse_transform[kJPEGMaxComponents];
  uint32_t scale;
  int32_t output_divider[kJPEGMaxComponents];
  uint8_t reduced_h_ratio[3];
  uint8_t reduced_v_ratio[3];
  int32_t strip_lines;
  int32_t strip_countdown;
  int32_t progressive;
  int32_t rgb_output;
  uint8_t* scratch_line;  // first-line skip
  int32_t row_status;     // result of the last row decode (1 or 3)
  uint32_t lines_delivered;

  // --- Encoder only --------------------------------------------------------
  uint32_t channel_order;
  // The header record's fields that receive the stream positions of the
  // tables: quantisation table of components 0, 1, 2, DC table of 0, 1, 2, AC
  // table of 0, 1, 2.
  uint32_t* table_position[9];
  JPEGLineInput line_input;
  int64_t sof_height_position;  // -1 until the frame header is written
  int32_t downsampling_method;
  JPEGApp1Writer app1_writer;
  uint64_t app1_argument;
  int32_t no_division_tables;
  int32_t spare_flag;
  int32_t restart_number;  // number of the next RSTn marker
  // Per table selector: {length, code} per symbol, and the quantisation table.
  const int32_t* dc_code[2];
  const int32_t* ac_code[2];
  const JPEGQuantTable* quant_record[2];
  // Bit writer: the low `put_bits` bits of `put_buffer` wait to be emitted,
  // most significant first, into the output buffer.
  uint64_t put_buffer;
  int32_t put_bits;
  uint8_t* output_buffer;  // kJPEGOutputBufferBytes, owned
  size_t output_fill;
  int32_t write_failed;  // a write to the stream failed: every later step gives -11
};

// True for the colour codes of one-channel output (grey, reversed grey, L*
// and the other single-channel codes).
bool jpeg_one_channel_code(uint32_t code);

// A zero-filled context whose destroy entry is rstFreeJPEGCodecContext; null
// when it cannot be allocated.
JPEGCodecContext* rstNewJPEGCodecContext();
// Frees everything the context owns and the context; null is allowed.
void rstFreeJPEGCodecContext(JPEGCodecContext* context);

// Builds `table` from 16 BITS counts and the HUFFVAL values for a symbol range
// of 16 (DC) or 256 (AC), freeing arrays the table already has. Returns 1; -1
// when an allocation fails (nothing is kept); -2 when there are more values
// than the symbol range; -3 when the counts ask for more codes of a length
// than that length holds or a value lies outside the symbol range.
int32_t rstBuildJPEGHuffmanTable(JPEGHuffmanTable* table, const uint8_t* bits,
                                 const uint8_t* huffval, int64_t symbol_range);
// Frees the table's arrays (not the record).
void rstFreeJPEGHuffmanTable(JPEGHuffmanTable* table);
// Frees every DC and AC table and both arrays unless borrowed.
void rstFreeJPEGHuffmanTables(JPEGCodecContext* context);
// Builds the lookahead table of `table` for `width` bits (1 to 16). Returns 1,
// or -1 when it cannot be allocated (the table then has none).
int32_t rstBuildJPEGLookahead(JPEGHuffmanTable* table, int width);
