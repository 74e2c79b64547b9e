/*
 * Decodes PDF stream filters by stacking decoders in front of a PdfStreamReader. Installing one
 * saves the reader's source and callbacks in the decoder's Input and puts the decoder in their
 * place, so a read from the reader pulls bytes down through the stack on demand. pdfSetupFilter
 * chooses by filter name, and filters must be set up in the order in which they are to be undone.
 * A predictor goes on top of the Flate or LZW decoder it belongs to. The JPEG and CCITT filters
 * install nothing and only record the image coding in the document.
 */
#include "raster/mrc/pdf/PdfFilters.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "raster/mrc/pdf/PdfCore.h"
#include "raster/mrc/pdf/PdfLexer.h"
#include "raster/mrc/pdf/PdfObject.h"

namespace {

// What every decoder keeps: the source it reads and how much it delivered.
struct Input {
  void* source;
  PdfGetByteFn get_byte;
  PdfReadFn read;
  PdfCloseFn close;
  int64_t delivered;

  int get() { return get_byte(source); }
};

bool is_white(int c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// The get-byte of decoder D over its own next(): counts the bytes delivered
// and refuses a stream whose output passes the limit (a decompression bomb).
template <typename D, int (*Next)(D*)>
int get_byte(void* source) {
  D* d = static_cast<D*>(source);
  const int c = Next(d);
  // The count belongs to one decoder, so each stage of a stack is held to the limit on its own
  // output. Output of exactly decoded_limit bytes still passes.
  if (c >= 0 && ++d->in.delivered > pdfDoc()->decoded_limit) pdfRaise(kPdfBadData);
  return c;
}

template <typename D, int (*Next)(D*)>
int64_t read_bytes(void* source, unsigned char* buffer, int64_t n) {
  int64_t done = 0;
  while (done < n) {
    const int c = get_byte<D, Next>(source);
    if (c < 0) break;
    buffer[done++] = static_cast<unsigned char>(c);
  }
  // The end of the data is -1 only when nothing was copied; a partial read returns its count and
  // the next call returns -1. Asking for 0 bytes gives 0.
  return done == 0 && n > 0 ? -1 : done;
}

template <typename D>
void close_input(void* source, int flag) {
  D* d = static_cast<D*>(source);
  // A zero flag leaves the layers below untouched; any other value travels down the stack.
  if (flag != 0) d->in.close(d->in.source, flag);
}

// Makes decoder D in the current scope and puts it in front of the reader.
template <typename D, int (*Next)(D*), PdfCloseFn Close = close_input<D>>
D* install(PdfStreamReader* r) {
  auto* d = static_cast<D*>(pdfAlloc(sizeof(D)));
  // The decoders rely on starting from zero: not ended, nothing buffered, nothing delivered.
  std::memset(static_cast<void*>(d), 0, sizeof(D));
  // This has to come before the assignments to the reader below. Otherwise the decoder would save
  // its own callbacks and call itself.
  d->in = Input{r->source, r->get_byte, r->read, r->close, 0};
  r->source = d;
  r->get_byte = get_byte<D, Next>;
  r->read = read_bytes<D, Next>;
  r->close = Close;
  return d;
}

// ---- ASCIIHex ---------------------------------------------------------------

struct AsciiHex {
  Input in;
  bool ended;
};

// Gives the value of the next digit, skipping white space, or -1 at the closing mark or the end of
// the source. Setting ended there keeps later calls from reading beyond the mark.
int hex_half(AsciiHex* d) {
  int c = d->in.get();
  while (is_white(c)) c = d->in.get();
  if (c < 0 || c == '>') {
    d->ended = true;
    return -1;
  }
  const int v = pdfHexValue(c);
  if (v < 0) pdfRaise(kPdfMalformed);
  return v;
}

int ascii_hex_next(AsciiHex* d) {
  if (d->ended) return -1;
  const int hi = hex_half(d);
  if (hi < 0) return -1;
  const int lo = hex_half(d);
  if (lo < 0) return -1;  // a lone last digit is dropped
  // The first digit is the high half: 4 and A give 4 * 16 + 10 = 74.
  return hi * 16 + lo;
}

// ---- ASCII85 ----------------------------------------------------------------

struct Ascii85 {
  Input in;
  uint32_t value;
  int32_t count;  // bytes of the group
  int32_t sent;
  bool ended;
};

int significant(Ascii85* d) {
  int c = d->in.get();
  while (is_white(c)) c = d->in.get();
  return c;
}

// Decodes a group of five digits into value and then sends its bytes from the highest down, using
// shifts of 24, 16, 8 and 0. The calls to itself go one level deep, since by then either a byte is
// waiting or ended is set.
int ascii85_next(Ascii85* d) {
  if (d->sent < d->count) return static_cast<int>((d->value >> (24 - 8 * d->sent++)) & 0xFF);
  if (d->ended) return -1;
  d->sent = d->count = 0;
  int c = significant(d);
  if (c < 0 || c == '~') {
    // Consumes the character after the tilde, so that the source is left behind the two-character
    // end mark. Its value is not checked.
    if (c == '~') significant(d);
    d->ended = true;
    return -1;
  }
  // Stands for four zero bytes, but only at the start of a group; inside one it is above 'u' and
  // raises.
  if (c == 'z') {
    d->value = 0;
    d->count = 4;
    return ascii85_next(d);
  }
  if (c < '!' || c > 'u') pdfRaise(kPdfMalformed);
  uint64_t value = static_cast<uint64_t>(c - '!');
  int32_t count = 4;
  for (int k = 2; k <= 5; ++k) {
    c = significant(d);
    if (c < 0 || c == '~') {
      if (c == '~') significant(d);
      d->ended = true;
      // The end came in place of digit k, so k - 1 digits were read and k - 2 bytes result.
      // Missing digits count as 84, the highest. For "5l" the digits are 20 and 75, pad is 614125,
      // and 1775 * 614125 + 614124 has the top byte 65, the letter A. A single digit yields no
      // byte.
      uint64_t pad = 1;
      for (int i = 0; i < 6 - k; ++i) pad *= 85;
      value = value * pad + pad - 1;
      count = k - 2;
      break;
    }
    if (c < '!' || c > 'u') pdfRaise(kPdfMalformed);
    value = value * 85 + static_cast<uint64_t>(c - '!');
  }
  // Five digits can reach 85^5 - 1 = 4437053124, more than 32 bits hold, which is why the sum is
  // kept in 64 bits.
  if (value > 0xFFFFFFFFu) pdfRaise(kPdfMalformed);
  d->value = static_cast<uint32_t>(value);
  d->count = count;
  return ascii85_next(d);
}

// ---- RunLength --------------------------------------------------------------

struct RunLength {
  Input in;
  unsigned char buffer[128];
  int32_t mode;  // 0 none, 1 literal, 2 repeated
  int32_t left;
  int32_t position;
  int32_t repeated;
  bool ended;
};

// Reads a length byte when the current run is used up. Values 0 to 127 announce length + 1 literal
// bytes, 128 ends the data, and larger values repeat the next byte.
int run_length_next(RunLength* d) {
  if (d->ended) return -1;
  if (d->left == 0) {
    const int length = d->in.get();
    if (length < 0 || length == 128) {
      d->ended = true;
      return -1;
    }
    if (length > 128) {
      const int b = d->in.get();
      if (b < 0) {
        d->ended = true;
        return -1;
      }
      d->mode = 2;
      d->repeated = b;
      // 129 gives 128 copies and 255 gives 2.
      d->left = 257 - length;
    } else {
      // At most 128 bytes, the size of the buffer. If the source has fewer, left is set to the
      // number that arrived and those are still delivered.
      const int64_t n = d->in.read(d->in.source, d->buffer, length + 1);
      if (n <= 0) {
        d->ended = true;
        return -1;
      }
      d->mode = 1;
      d->left = static_cast<int32_t>(n);
      d->position = 0;
    }
  }
  --d->left;
  return d->mode == 2 ? d->repeated : d->buffer[d->position++];
}

// ---- Flate ------------------------------------------------------------------

constexpr int32_t kFlateBuffer = 4096;

struct Flate {
  Input in;
  z_stream z;
  PdfScope* scope;  // zlib's own allocations come from here and go with it
  unsigned char out[kFlateBuffer];
  int32_t count;
  int32_t position;
  bool stream_ended;
  bool input_ended;
  // The one input byte handed to zlib. next_in points at it between calls, so the decoder must
  // stay at its address.
  unsigned char byte;
};

// zlib expects a null result on failure, so the exception is stopped here and not thrown through
// its frames. inflate then reports Z_MEM_ERROR, which flate_fill raises as kPdfNoMemory. The
// product is formed in 64 bits so it cannot wrap.
voidpf flate_alloc(voidpf opaque, uInt items, uInt size) {
  try {
    return pdfScopeAlloc(static_cast<PdfScope*>(opaque), uint64_t{items} * size);
  } catch (...) {
    return Z_NULL;
  }
}

void flate_free(voidpf, voidpf) {}

// Inflates into the output buffer; the count produced. A stream whose input
// ends without its end marker delivers every byte inflate produced.
int32_t flate_fill(Flate* d) {
  if (d->stream_ended) return 0;
  z_stream& z = d->z;
  z.next_out = d->out;
  z.avail_out = kFlateBuffer;
  while (z.avail_out > 0) {
    // Fetches a byte only once zlib has used the last one, so nothing beyond the end of the
    // compressed data is taken from the source.
    if (z.avail_in == 0 && !d->input_ended) {
      const int c = d->in.get();
      if (c < 0) {
        d->input_ended = true;
      } else {
        d->byte = static_cast<unsigned char>(c);
        z.next_in = &d->byte;
        z.avail_in = 1;
      }
    }
    const uInt before = z.avail_out;
    const int result = inflate(&z, d->input_ended ? Z_FINISH : Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      d->stream_ended = true;
      break;
    }
    if (result == Z_MEM_ERROR) pdfRaise(kPdfNoMemory);
    // Z_BUF_ERROR only says that no progress was possible with the present input and room; it does
    // not mean the data is bad.
    if (result != Z_OK && result != Z_BUF_ERROR) pdfRaise(kPdfBadData);
    // With no input left and no new output, another round would change nothing. Setting
    // stream_ended makes the following fill return 0.
    if (d->input_ended && z.avail_out == before) {
      d->stream_ended = true;  // cut short: what was produced is delivered
      break;
    }
  }
  d->position = 0;
  d->count = kFlateBuffer - static_cast<int32_t>(z.avail_out);
  return d->count;
}

int flate_next(Flate* d) {
  if (d->position >= d->count && flate_fill(d) == 0) return -1;
  return d->out[d->position++];
}

// Ends the zlib stream whatever the flag is, then treats the flag as close_input does.
void flate_close(void* source, int flag) {
  Flate* d = static_cast<Flate*>(source);
  inflateEnd(&d->z);
  if (flag != 0) d->in.close(d->in.source, flag);
}

// ---- LZW --------------------------------------------------------------------

constexpr int32_t kLzwTable = 4096;
constexpr int32_t kLzwClear = 256;
constexpr int32_t kLzwEnd = 257;

// A table entry is a string stored as the code of its prefix plus one last byte, with its first
// byte kept in first. Strings come out of the chain backwards, so they go through stack. bits
// holds bit_count bits that were read but not yet used.
struct Lzw {
  Input in;
  int16_t prefix[kLzwTable];
  unsigned char suffix[kLzwTable];
  unsigned char first[kLzwTable];
  unsigned char stack[kLzwTable + 1];
  int32_t stack_length;
  int32_t width;
  int32_t next_free;
  int32_t old_code;
  uint32_t bits;
  int32_t bit_count;
  unsigned char block[256];
  int32_t block_length;
  int32_t block_position;
  bool ended;
};

// The table itself needs no clearing: codes are checked against next_free, so old entries cannot
// be reached until they are written again. An old_code of -1 means that no code has followed the
// reset.
void lzw_reset(Lzw* d) {
  d->width = 9;
  d->next_free = 258;
  d->old_code = -1;
}

// Takes codes from the highest bit down. The bytes 0x80 0x0B at width 9 give 256 and leave the
// seven bits 0001011 for the next code. A last code cut short by the end of the data returns -1.
int32_t lzw_code(Lzw* d) {
  while (d->bit_count < d->width) {
    if (d->block_position == d->block_length) {
      const int64_t n = d->in.read(d->in.source, d->block, sizeof(d->block));
      if (n <= 0) return -1;
      d->block_length = static_cast<int32_t>(n);
      d->block_position = 0;
    }
    d->bits = (d->bits << 8) | d->block[d->block_position++];
    d->bit_count += 8;
  }
  d->bit_count -= d->width;
  const int32_t code = static_cast<int32_t>((d->bits >> d->bit_count) & ((1u << d->width) - 1));
  d->bits &= (1u << d->bit_count) - 1;
  return code;
}

// Pushes the string of code onto the output stack, last byte first.
void lzw_push_string(Lzw* d, int32_t code) {
  // Ends because an entry's prefix is a lower code than the entry itself, so the chain comes down
  // to a plain byte.
  while (code >= 258) {
    if (d->stack_length >= kLzwTable) pdfRaise(kPdfBadData);
    d->stack[d->stack_length++] = d->suffix[code];
    code = d->prefix[code];
  }
  d->stack[d->stack_length++] = static_cast<unsigned char>(code);
}

// Returns waiting bytes first, then decodes one code. Each code after the first since a reset also
// adds an entry: the previous string plus the first byte of the current one.
int lzw_next(Lzw* d) {
  if (d->stack_length > 0) return d->stack[--d->stack_length];
  if (d->ended) return -1;
  for (;;) {
    const int32_t code = lzw_code(d);
    if (code < 0 || code == kLzwEnd) {
      d->ended = true;
      return -1;
    }
    if (code == kLzwClear) {
      lzw_reset(d);
      continue;
    }
    if (d->old_code < 0) {
      if (code > 255) pdfRaise(kPdfBadData);  // names no entry
      d->old_code = code;
      return code;
    }
    unsigned char head;
    if (code < d->next_free) {
      lzw_push_string(d, code);
      head = code < 256 ? static_cast<unsigned char>(code) : d->first[code];
    } else if (code == d->next_free && d->next_free < kLzwTable) {
      // The code names the entry about to be made, whose string is the old one followed by that
      // string's own first byte. After 256 and 65, code 258 gives AA. The head is pushed first
      // because the stack is emptied from the top.
      head = d->old_code < 256 ? static_cast<unsigned char>(d->old_code) : d->first[d->old_code];
      d->stack[d->stack_length++] = head;
      lzw_push_string(d, d->old_code);
    } else {
      pdfRaise(kPdfBadData);  // names no entry
    }
    // Once 4096 codes are in use, decoding goes on with the table as it stands until a clear code.
    if (d->next_free < kLzwTable) {
      const int32_t n = d->next_free++;
      d->prefix[n] = static_cast<int16_t>(d->old_code);
      d->suffix[n] = head;
      d->first[n] =
          d->old_code < 256 ? static_cast<unsigned char>(d->old_code) : d->first[d->old_code];
      // The width grows one code early: after entry 510 is stored next_free is 511, and the next
      // code is read with 10 bits. It stops at 12, which covers the whole table.
      if (d->next_free + 1 >= (1 << d->width) && d->width < 12) ++d->width;
    }
    d->old_code = code;
    return d->stack[--d->stack_length];
  }
}

// ---- Predictors -------------------------------------------------------------

struct Predictor {
  Input in;
  bool png;
  int32_t left_distance;
  int64_t row_length;
  unsigned char* row;
  unsigned char* previous;
  int64_t position;
  int64_t fill;
  bool ended;
};

// Picks the neighbour closest to left + up - upper_left, with ties going to left and then up. For
// 10, 20 and 15 the estimate is 15, so upper_left is chosen.
int paeth(int left, int up, int upper_left) {
  const int p = left + up - upper_left;
  const int pa = std::abs(p - left);
  const int pb = std::abs(p - up);
  const int pc = std::abs(p - upper_left);
  if (pa <= pb && pa <= pc) return left;
  if (pb <= pc) return up;
  return upper_left;
}

int predictor_next(Predictor* d) {
  if (d->position < d->fill) return d->row[d->position++];
  if (d->ended) return -1;
  // The row just delivered becomes the one above. For the first row that is a zeroed buffer, so no
  // special case is needed.
  std::swap(d->row, d->previous);
  int type = 1;  // TIFF predictor 2 is Sub on every row
  if (d->png) {
    // A PNG row begins with its own filter type, so the choice is made per row and not by the
    // Predictor value.
    type = d->in.get();
    if (type < 0) {
      d->ended = true;
      return -1;
    }
    if (type > 4) pdfRaise(kPdfMalformed);
  }
  const int64_t n = d->row_length;
  const int32_t bpp = d->left_distance;
  unsigned char* row = d->row;
  const unsigned char* up = d->previous;
  int64_t i = 0;
  for (; i < n; ++i) {
    const int x = d->in.get();
    if (x < 0) break;
    // Bytes without a pixel to their left use 0. The others read row, which is decoded in place,
    // so the value is already final.
    const int left = i >= bpp ? row[i - bpp] : 0;
    const int upper_left = i >= bpp ? up[i - bpp] : 0;
    int v = x;
    switch (type) {
      case 1:
        v = x + left;
        break;
      case 2:
        v = x + up[i];
        break;
      case 3:
        v = x + (left + up[i]) / 2;
        break;
      case 4:
        v = x + paeth(left, up[i], upper_left);
        break;
      default:
        break;
    }
    // Sums wrap modulo 256: 250 plus a left byte of 10 is stored as 4.
    row[i] = static_cast<unsigned char>(v);
  }
  if (i < n) d->ended = true;  // a short last row is delivered as far as it goes
  d->fill = i;
  d->position = 0;
  if (i == 0) return -1;
  return d->row[d->position++];
}

int32_t integer_param(PdfObject* parameters, const char* key, int32_t fallback) {
  const PdfObject* o = pdfDictGet(parameters, key);
  if (o == nullptr) return fallback;
  if (o->kind != kPdfInteger) pdfRaise(kPdfWrongKind);
  return o->data.integer;
}

// DecodeParms may be one dictionary, used whatever the index, or an array in which index picks the
// entry for this filter. A null entry counts as no parameters.
PdfObject* decode_parms(PdfObject* dictionary, int32_t index) {
  PdfObject* parms = pdfDictGet(dictionary, "DecodeParms");
  if (parms != nullptr && parms->kind == kPdfArray) parms = pdfArrayGet(parms, index);
  if (parms != nullptr && parms->kind == kPdfNull) parms = nullptr;
  return parms;
}

void require_size(PdfObject* dictionary, bool height) {
  for (const char* key : {"Width", "Height"}) {
    // Relies on Width coming first in the list, so that leaving the loop here skips only Height.
    if (!height && key[0] == 'H') break;
    const PdfObject* o = pdfDictGet(dictionary, key);
    if (o == nullptr) pdfRaise(kPdfMissing);
    if (o->kind != kPdfInteger) pdfRaise(kPdfWrongKind);
  }
}

}  // namespace

void pdfAsciiHexCreate(PdfStreamReader* r) { install<AsciiHex, ascii_hex_next>(r); }

void pdfAscii85Create(PdfStreamReader* r) { install<Ascii85, ascii85_next>(r); }

void pdfRunLengthCreate(PdfStreamReader* r) { install<RunLength, run_length_next>(r); }

void pdfFlateCreate(PdfStreamReader* r) {
  PdfScope* scope = pdfCurrentScope();
  Flate* d = install<Flate, flate_next, flate_close>(r);
  d->scope = scope;
  // The allocator fields must be set before inflateInit, which already allocates through them.
  // zlib may allocate again during a later inflate, and opaque keeps that memory in the decoder's
  // own scope.
  d->z.zalloc = flate_alloc;
  d->z.zfree = flate_free;
  d->z.opaque = scope;
  if (inflateInit(&d->z) != Z_OK) pdfRaise(kPdfNoMemory);
}

void pdfLzwCreate(PdfStreamReader* r) {
  Lzw* d = install<Lzw, lzw_next>(r);
  // The zeros from install are no valid starting state here: width must be 9 and next_free 258
  // before the first code is read.
  lzw_reset(d);
}

void pdfPredictorParams(PdfStreamReader* r, PdfObject* parameters) {
  const int32_t predictor = integer_param(parameters, "Predictor", 1);
  // Other values, among them the default 1, leave the reader as it is.
  if (predictor != 2 && (predictor < 10 || predictor > 15)) return;
  const int32_t colors = integer_param(parameters, "Colors", 1);
  const int32_t bits = integer_param(parameters, "BitsPerComponent", 8);
  const int32_t columns = integer_param(parameters, "Columns", 1);
  if (colors < 1 || colors > 32 || columns < 1) pdfRaise(kPdfMalformed);
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) pdfRaise(kPdfMalformed);
  if (predictor == 2 && bits != 8) pdfRaise(kPdfUnsupported);
  // At most 16 x 32 x (2^31 - 1) bits: no overflow in 64 bits.
  const int64_t row_bits = int64_t{bits} * colors * columns;
  // Rows are padded to whole bytes: 10 columns of one 1-bit colour take 2 bytes, and 100 columns
  // of three 8-bit colours take 300. The left distance is 1 in the first case, where it is raised
  // to a whole byte, and 3 in the second.
  const int64_t row_length = (row_bits + 7) / 8;
  Predictor* d = install<Predictor, predictor_next>(r);
  d->png = predictor >= 10;
  d->left_distance = std::max(1, (bits * colors + 7) / 8);
  d->row_length = row_length;
  d->row = static_cast<unsigned char*>(pdfAlloc(static_cast<uint64_t>(row_length)));
  d->previous = static_cast<unsigned char*>(pdfAlloc(static_cast<uint64_t>(row_length)));
  std::memset(d->row, 0, static_cast<size_t>(row_length));
  std::memset(d->previous, 0, static_cast<size_t>(row_length));
}

void pdfSetImageCoding(int32_t kind, int32_t black_is_one) {
  PdfDocument* d = pdfDoc();
  d->image_coding = kind;
  d->black_is_one = black_is_one;
}

void pdfDctParams(PdfObject*) { pdfSetImageCoding(kPdfCodingJpeg, -1); }

// A negative K selects G4, and zero or no K selects G3. A K or BlackIs1 of the wrong kind is
// ignored, unlike in integer_param. black_is_one stays -1 when the parameters do not give it.
void pdfCcittParams(PdfObject* parameters) {
  int32_t k = 0;
  int32_t black_is_one = -1;
  if (const PdfObject* o = pdfDictGet(parameters, "K"); o != nullptr && o->kind == kPdfInteger) {
    k = o->data.integer;
  }
  if (const PdfObject* o = pdfDictGet(parameters, "BlackIs1");
      o != nullptr && o->kind == kPdfBoolean) {
    black_is_one = o->data.integer;
  }
  if (k > 0) pdfRaise(kPdfUnsupported);
  pdfSetImageCoding(k < 0 ? kPdfCodingG4 : kPdfCodingG3, black_is_one);
}

// Includes the two codings that pdfSetupFilter refuses with kPdfUnsupported, so a true result does
// not mean that the image can be decoded.
bool pdfIsImageCoding(const char* name) {
  for (const char* coding : {"DCTDecode", "CCITTFaxDecode", "JBIG2Decode", "JPXDecode"}) {
    if (std::strcmp(name, coding) == 0) return true;
  }
  return false;
}

void pdfSetupFilter(PdfStreamReader* r, const char* name, PdfObject* dictionary, int32_t index) {
  if (std::strcmp(name, "ASCIIHexDecode") == 0) {
    pdfAsciiHexCreate(r);
  } else if (std::strcmp(name, "ASCII85Decode") == 0) {
    pdfAscii85Create(r);
  } else if (std::strcmp(name, "RunLengthDecode") == 0) {
    pdfRunLengthCreate(r);
  } else if (std::strcmp(name, "FlateDecode") == 0 || std::strcmp(name, "LZWDecode") == 0) {
    PdfObject* parms = decode_parms(dictionary, index);
    if (parms != nullptr && parms->kind != kPdfDictionary) pdfRaise(kPdfWrongKind);
    // Only two names reach this point, so the first letter tells them apart.
    if (name[0] == 'F') {
      pdfFlateCreate(r);
    } else {
      pdfLzwCreate(r);
    }
    // Must follow the decoder's creation, because the predictor takes the reader's current source
    // as its input and needs the decompressed bytes.
    if (parms != nullptr) pdfPredictorParams(r, parms);
  } else if (std::strcmp(name, "DCTDecode") == 0) {
    require_size(dictionary, false);
    pdfDctParams(decode_parms(dictionary, index));
  } else if (std::strcmp(name, "CCITTFaxDecode") == 0) {
    require_size(dictionary, true);
    pdfCcittParams(decode_parms(dictionary, index));
  } else if (std::strcmp(name, "JBIG2Decode") == 0 || std::strcmp(name, "JPXDecode") == 0) {
    require_size(dictionary, true);
    pdfRaise(kPdfUnsupported);
  }
}
