// Entropy decoding of JPEG scans (ITU-T T.81 F.2.2 and G.1.2): the input
// buffer and bit reader, Huffman decoding with lookahead tables, the baseline
// and the four progressive block decoders, restarts, and the progressive scan
// loop that fills the coefficient store.
//
// Blocks hold quantised coefficients in natural order; the inverse transform
// dequantises. Data that ends, or a marker met inside the data, gives
// kJPEGMarkerMet once the bits before it are used up (the row decoders turn it
// into the warning 3); a bad code or a coefficient index beyond 63 gives -3.
#pragma once

#include <cstdint>

struct JPEGBlock;
struct JPEGCodecContext;

// Installs the scan reset, allocates the input buffer (-1) and runs the scan
// reset. `lookahead_bits` must lie in 1..16 (-2).
int32_t jpeg_entropy_setup(JPEGCodecContext* c, int lookahead_bits);
// Empties the bit reader, clears the DC predictions and the end-of-band run,
// selects the block decoder for the current scan and rebuilds the lookahead
// tables when the Huffman tables changed. Returns 1.
int32_t jpeg_scan_reset(JPEGCodecContext* c);
// Refills the input buffer from the stream; false when no more bytes come.
bool jpeg_fill_input(JPEGCodecContext* c);
// The marker after a completed restart interval: RSTn, DNL or EOI give 1;
// another marker, or a byte other than 0xFF, -3; the end of the stream -11.
int32_t jpeg_read_restart_marker(JPEGCodecContext* c);
// Strip reset of old-style strip-wise coded data: drops the bits of the
// partly used byte and clears the DC predictions.
void jpeg_strip_reset(JPEGCodecContext* c);
// Decodes every scan of a progressive frame into the coefficient store,
// from the scan whose header has been read. 1 at EOI; 3 when the data ended
// before EOI (what was decoded stays); a segment reader's negative status.
int32_t jpeg_decode_progressive_scans(JPEGCodecContext* c);

// Block decoders (exposed for tests). Each returns 1, -3 or kJPEGMarkerMet;
// the baseline decoder leaves the number of coefficients up to the end of
// block in c->last_block_count.
int32_t jpeg_decode_block_baseline(JPEGCodecContext* c, JPEGBlock* block, int component);
// Decodes n baseline blocks of one component in a row, each as
// jpeg_decode_block_baseline does, its coefficient count into `counts`, and
// gives the number decoded; when below n, that block failed and
// c->entropy_status holds its result. With `dc_only`, only coefficient 0 of
// each block is written (the AC codes are passed over) and counts are given.
int jpeg_decode_blocks_baseline(JPEGCodecContext* c, JPEGBlock* blocks, int32_t* counts, int n,
                                int component, bool dc_only);
int32_t jpeg_decode_block_dc_first(JPEGCodecContext* c, JPEGBlock* block, int component);
int32_t jpeg_decode_block_dc_refine(JPEGCodecContext* c, JPEGBlock* block, int component);
int32_t jpeg_decode_block_ac_first(JPEGCodecContext* c, JPEGBlock* block, int component);
int32_t jpeg_decode_block_ac_refine(JPEGCodecContext* c, JPEGBlock* block, int component);
