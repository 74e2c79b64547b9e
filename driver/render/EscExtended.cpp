/*
 * Answers four extended escapes: switching the mode on or off, choosing a sub-mode, asking for or
 * requesting duplex and pages per sheet, and drawing a JPEG or PNG picture sent in chunks. Their
 * common state is the PDEV's escJobSetting record. The enable escape comes first, since the others
 * answer 0 while the mode is off. A picture is parsed, entered in the transfer record, then drawn,
 * and the caller gets back the transfer id that its next chunk must carry. Failures are negative,
 * with codes that depend on the escape.
 */
#include "driver/render/EscExtended.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "driver/common/JobServices.h"
#include "driver/common/RenderServices.h"
#include "driver/render/Clip.h"
#include "driver/render/EscJobSetting.h"
#include "driver/render/Pdev.h"
#include "driver/render/VirtualPrinter.h"
#include "driver/settings/base/PsMem.h"
#include "platform/gdi/gdi_records.h"
#include "platform/win/win_records.h"

namespace {

// Sub-codes of EXTESC_ENABLE.
constexpr WORD kEnableOn = 1;
constexpr WORD kEnableOff = 2;
constexpr WORD kEnableDescribe = 3;
constexpr WORD kEnableSignature = 25989;
// The value is 0x5A4E5045; stored in little-endian order, its bytes read E, P, N, Z.
constexpr DWORD kSignature =
    (DWORD{'Z'} << 24) | (DWORD{'N'} << 16) | (DWORD{'P'} << 8) | DWORD{'E'};
// A 4-byte size field, then the escape at 4, the flags at 8 and two values at 12 and 16.
constexpr DWORD kDescriptionBytes = 20;
constexpr DWORD kRequestBytes = 8;  // the size field of the enable and job-setting inputs

// Functions of the descriptor table these escapes ask for.
constexpr WORD kFunctionBitmap = 0x1102;

// EXTESC_SUBMODE codes.
constexpr WORD kSubModeStart = 4609;
constexpr WORD kSubModeEnd = 4610;
constexpr WORD kSubModeFirst = 4611;  // 4611, 4612, 4613 select sub-modes 1, 2, 0
constexpr WORD kSubModeLast = 4613;

// EXTESC_JOB_SETTING groups and values.
constexpr WORD kGroupAskDuplex = 0x1301;
constexpr WORD kGroupSetDuplex = 0x1302;
constexpr WORD kGroupAskPages = 0x1303;
constexpr WORD kGroupSetPages = 0x1304;
constexpr WORD kDuplexSimplex = 0x1311;  // 0x1311 to 0x1313: dmDuplex 1 to 3
constexpr WORD kDuplexLast = 0x1313;
constexpr WORD kDuplexWithdraw = 0x1314;

// Settings and positions of the requested values (items 295, 264, 294, 321,
// 296 and 16).
constexpr WORD kItemFields = 6;
constexpr WORD kItemDuplex = 16;
constexpr WORD kItemPagesPerSheet = 295;
constexpr WORD kItemPoster = 321;
// These six constants are indexes into the record's requested array, where kEscNoRequest marks a
// value that was not asked for.
constexpr int kRequestPages = 0;
constexpr int kRequestArrangement = 1;
constexpr int kRequestOrientation = 2;
constexpr int kRequestPoster = 3;
constexpr int kRequestItem296 = 4;
constexpr int kRequestDuplex = 5;

// EXTESC_BITMAP: the input's header and the picture record.
constexpr DWORD kBitmapHeaderBytes = 40;
constexpr DWORD kPictureBytes = 48;
constexpr DWORD kClipBytes = 8;
constexpr DWORD kBitmapInfoHeaderBytes = sizeof(BITMAPINFOHEADER);
constexpr DWORD kJpeg = 4;
constexpr DWORD kPng = 5;
// After this id the counter goes back to 1, because 0 stands for no transfer and for a refused
// chunk.
constexpr WORD kTransferIdLast = 0x3FFF;

// Fields are copied out byte by byte because the caller's buffer and the offsets in it need not be
// aligned.
WORD U16(const BYTE* bytes, DWORD at) {
  WORD v = 0;
  std::memcpy(&v, bytes + at, sizeof v);
  return v;
}
DWORD U32(const BYTE* bytes, DWORD at) {
  DWORD v = 0;
  std::memcpy(&v, bytes + at, sizeof v);
  return v;
}
void Put16(BYTE* bytes, DWORD at, WORD v) { std::memcpy(bytes + at, &v, sizeof v); }
void Put32(BYTE* bytes, DWORD at, DWORD v) { std::memcpy(bytes + at, &v, sizeof v); }

// Whether `length` bytes at `offset` lie within the first `limit` bytes.
bool Within(DWORD offset, ULONGLONG length, DWORD limit) {
  // The sum is formed in 64 bits. In 32 bits, an offset of 0xFFFFFFF0 plus 48 would wrap to 0x20
  // and seem to fit.
  return ULONGLONG{offset} + length <= limit;
}

// The answer of a query, or of a call in the mode off or with the function
// not offered: 1 to go on.
int Offered(RmPdev* pdev, WORD function, int query) {
  if (pdev == nullptr) return -1;
  // A query looks at the mode alone, while a real call must also find its function in the
  // descriptor table.
  if (query != 0) return pdev->escJobSetting.mode == 1 ? 1 : 0;
  // The lookup returns 0 when it finds the function; the null row means that only its presence
  // matters.
  if (pdev->escJobSetting.mode != 1 || EscDescriptorLookup(pdev, function, nullptr) != 0) return 0;
  return 1;
}

// The fixed size field of a request: -4 when it is missing or not 8.
bool RequestSized(DWORD sizeIn, const BYTE* in) {
  // The length is tested first, so the size field is not read from a shorter input. The result is
  // a yes or no, and the callers turn a no into -4.
  return sizeIn >= kRequestBytes && U32(in, 0) == kRequestBytes;
}

// Reads the input of EXTESC_BITMAP; 0, or -4 when its size field is 1 to
// 3, its picture record or bitmap header is missing, or any part lies beyond
// the size given.
int ParseBitmap(DWORD sizeIn, const BYTE* in, BitmapPicture* p) {
  if (sizeIn < kBitmapHeaderBytes) return -4;
  DWORD limit = sizeIn;
  // A size of 0 means that the whole input counts. Any other value may only narrow the limit, and
  // every later check uses the narrowed one.
  const DWORD given = U32(in, 0);
  if (given != 0) {
    if (given > sizeIn) return -4;
    limit = given;
  }
  // Tested again after narrowing: a size field of 1 to 39 passes the test above but cannot hold
  // the header.
  if (limit < kBitmapHeaderBytes) return -4;
  *p = BitmapPicture{};
  const DWORD picture = U32(in, 8);
  p->chunk.total = U32(in, 12);
  p->chunk.position = U32(in, 16);
  p->chunk.length = U32(in, 20);
  p->chunk.transferId = U16(in, 24);
  p->rotation = U16(in, 26);
  const DWORD clip = U32(in, 36);
  // Offset 0 counts as missing, since the header itself lies there.
  if (picture == 0 || !Within(picture, kPictureBytes, limit)) return -4;
  const BYTE* r = in + picture;
  p->left = U32(r, 4);
  p->top = U32(r, 8);
  p->width = U32(r, 12);
  p->height = U32(r, 16);
  p->reserved20 = U32(r, 20);
  p->reserved24 = U32(r, 24);
  p->sourceWidth = U32(r, 28);
  p->sourceHeight = U32(r, 32);
  // The data and header offsets are stored in the picture record but count from the start of the
  // input, like the record's own offset.
  const DWORD data = U32(r, 36);
  const DWORD info = U32(r, 40);
  p->rop = U32(r, 44);
  // The clip rectangle is optional; without one, hasClip stays false and the drawing step uses the
  // page size.
  if (clip != 0) {
    if (!Within(clip, kClipBytes, limit)) return -4;
    p->hasClip = true;
    std::memcpy(p->clip, in + clip, kClipBytes);
  }
  if (info == 0 || !Within(info, kBitmapInfoHeaderBytes, limit)) return -4;
  BITMAPINFOHEADER header;
  std::memcpy(&header, in + info, sizeof header);
  p->bitsWidth = header.biWidth;
  p->bitsHeight = header.biHeight;
  p->bitCount = header.biBitCount;
  p->compression = header.biCompression;
  p->colorsUsed = header.biClrUsed;
  if (p->compression == kPng && p->bitCount == 8) {
    // A colour count of 0 or above 255 is read as a full palette: 16 gives 16 entries, while 0 and
    // 300 both give 256.
    p->paletteCount = p->colorsUsed >= 1 && p->colorsUsed <= 255 ? p->colorsUsed : 256;
    const DWORD palette = info + kBitmapInfoHeaderBytes;
    // Header and palette are checked as one block. With 16 colours that is 40 + 16 * 4 = 104 bytes
    // from the header's start.
    if (!Within(info, kBitmapInfoHeaderBytes + ULONGLONG{p->paletteCount} * sizeof(RGBQUAD), limit))
      return -4;
    p->palette = in + palette;
  }
  // An empty chunk needs no data offset and leaves the data pointer null.
  if (p->chunk.length != 0) {
    if (data == 0 || !Within(data, p->chunk.length, limit)) return -4;
    // Like the palette, this points into the caller's input and is not a copy, so the picture must
    // not be used after the escape returns.
    p->data = in + data;
  }
  return 0;
}

// The descriptor of an image handed to the virtual printer.
struct ImageDescriptor {
  float x;
  float y;
  DWORD sourceWidth;
  DWORD sourceHeight;
  float scaleX;
  float scaleY;
  WORD rotation;
  DWORD compression;
  DWORD dataSize;
  WORD paletteCount;
  BYTE palette[256 * 3];  // blue, green, red
};

}  // namespace

int EscExtEnable(RmPdev* pdev, DWORD sizeIn, const void* input, DWORD sizeOut, void* output,
                 int query) {
  if (pdev == nullptr) return -1;
  // Offered is not used here, because this escape has to work while the mode is still off.
  if (query != 0) return pdev->escJobSetting.mode == 1 ? 1 : 0;
  const auto* in = static_cast<const BYTE*>(input);
  auto* out = static_cast<BYTE*>(output);
  if (in == nullptr) return -1;
  // The request is the size in bytes 0 to 3, the sub-code at 4 and a parameter at 6.
  if (!RequestSized(sizeIn, in)) return -4;
  EscJobSetting& record = pdev->escJobSetting;
  switch (U16(in, 4)) {
    case kEnableOn:
      record.mode = 1;
      return 1;
    case kEnableOff:
      // Only the mode changes. Sub-mode, requested values and an open transfer stay in the record
      // and count again once the mode is back on.
      record.mode = 0;
      return 1;
    case kEnableDescribe: {
      if (out == nullptr) return -1;
      // 20 bytes are written: an output that announces 20 bytes must hold them.
      if (sizeOut < kDescriptionBytes ||
          (sizeOut != kDescriptionBytes && U32(out, 0) != kDescriptionBytes))
        return -4;
      EscDescriptor row{};
      // The parameter is the function to describe, and one that is not in the table gives -3.
      if (EscDescriptorLookup(pdev, U16(in, 6), &row) != 0) return -3;
      // Bytes 0 to 3 are not written, so the caller's size field survives.
      Put16(out, 4, row.escape);
      Put32(out, 8, row.flags);
      Put32(out, 12, row.value1);
      Put32(out, 16, row.value2);
      return 1;
    }
    case kEnableSignature:
      if (out == nullptr || sizeOut < sizeof(DWORD)) return -1;
      Put32(out, 0, kSignature);
      return 1;
    default:
      return -2;
  }
}

int EscExtSubMode(RmPdev* pdev, DWORD sizeIn, const void* input, DWORD, void*, int query) {
  const auto* in = static_cast<const BYTE*>(input);
  // This input is a bare 16-bit code with no size field, so two bytes are enough. A query needs no
  // input at all.
  if (pdev == nullptr || (query == 0 && (in == nullptr || sizeIn < sizeof(WORD)))) return -1;
  const int offered = Offered(pdev, kEscFunctionSubMode, query);
  if (query != 0 || offered != 1) return offered;
  EscJobSetting& record = pdev->escJobSetting;
  const WORD code = U16(in, 0);
  if (code < kSubModeStart || code > kSubModeLast) return -3;
  if (code == kSubModeStart || code == kSubModeEnd) {
    // Starting and ending are possible only before the document has started; afterwards both give
    // -6.
    if ((pdev->ddiState & kDdiDocumentStarted) != 0) return -6;
    if (code == kSubModeStart) {
      record.subModeStarted = 1;
      // A start always goes back to sub-mode 0, whereas an end clears just the flag and leaves the
      // last sub-mode in place.
      record.subMode = 0;
    } else {
      record.subModeStarted = 0;
    }
    return 1;
  }
  // A sub-mode can be selected only between start and end. Unlike those two codes, the selection
  // is not tied to the document state.
  if (record.subModeStarted == 0) return -6;
  static constexpr WORD kSubModes[] = {1, 2, 0};
  // The range check above keeps the index within 0 to 2. Code 4612 gives index 1 and so sub-mode
  // 2.
  record.subMode = kSubModes[code - kSubModeFirst];
  return 1;
}

int EscExtJobSetting(RmPdev* pdev, DWORD sizeIn, const void* input, DWORD sizeOut, void* output,
                     int query) {
  const auto* in = static_cast<const BYTE*>(input);
  auto* out = static_cast<BYTE*>(output);
  if (pdev == nullptr || (query == 0 && in == nullptr)) return -1;
  const int offered = Offered(pdev, kEscFunctionJobSetting, query);
  if (query != 0 || offered != 1) return offered;
  if (!RequestSized(sizeIn, in)) return -4;
  const WORD value = U16(in, 6);
  // An output too small for one word is treated as none. Only the two asking groups need it; the
  // setting groups ignore it.
  const bool hasOut = out != nullptr && sizeOut >= sizeof(WORD);
  WORD* requested = pdev->escJobSetting.requested;
  switch (U16(in, 4)) {
    case kGroupAskDuplex: {
      if (!hasOut) return -4;
      // Read as signed, so a negative setting falls below 1 and is refused with the other unknown
      // values.
      const auto duplex = static_cast<SHORT>(PdevGetItemWord(pdev, kItemDuplex));
      if (duplex < 1 || duplex > 3) return -1;
      // dmDuplex 2 is answered as 0x1311 + 2 - 1 = 0x1312.
      Put16(out, 0, static_cast<WORD>(kDuplexSimplex + duplex - 1));
      return 1;
    }
    case kGroupSetDuplex:
      if (value == kDuplexWithdraw) {
        requested[kRequestDuplex] = kEscNoRequest;
        return 1;
      }
      if (value < kDuplexSimplex || value > kDuplexLast) return -5;
      // Two-sided printing can be requested only when the settings' field mask has DM_DUPLEX;
      // simplex is accepted without it.
      if (value != kDuplexSimplex && (PdevGetItemDword(pdev, kItemFields) & DM_DUPLEX) == 0)
        return -6;
      // The inverse of the answer above: 0x1313 is kept as 3. The request is stored beside the
      // settings and does not change them.
      requested[kRequestDuplex] = static_cast<WORD>(value - kDuplexSimplex + 1);
      return 1;
    case kGroupAskPages: {
      if (!hasOut) return -4;
      WORD answer = 0;
      // With a poster setting the answer is 0; otherwise it is the pages per sheet, which must be
      // 1, 2, 4 or 8.
      if (PdevGetItemWord(pdev, kItemPoster) == 0) {
        answer = PdevGetItemWord(pdev, kItemPagesPerSheet);
        if (answer != 1 && answer != 2 && answer != 4 && answer != 8) return -1;
      }
      Put16(out, 0, answer);
      return 1;
    }
    case kGroupSetPages: {
      // A value of 0 withdraws the five page requests together. The duplex request has its own
      // withdraw code and is not touched.
      if (value == 0) {
        for (int i : {kRequestPages, kRequestArrangement, kRequestOrientation, kRequestPoster,
                      kRequestItem296})
          requested[i] = kEscNoRequest;
        return 1;
      }
      // The arrangement follows from the page count: 1 gives 0, 2 gives 1, and both 4 and 8 give
      // 3.
      WORD arrangement = 0;
      switch (value) {
        case 1:
          arrangement = 0;
          break;
        case 2:
          arrangement = 1;
          break;
        case 4:
        case 8:
          arrangement = 3;
          break;
        default:
          return -5;
      }
      requested[kRequestPages] = value;
      requested[kRequestArrangement] = arrangement;
      requested[kRequestOrientation] = 1;
      requested[kRequestItem296] = 0;
      return 1;
    }
    default:
      return -3;
  }
}

// Returns the transfer id, or 0 when the chunk is refused. For a picture of 1000 bytes, a chunk at
// 0 with 600 bytes and id 0 opens the transfer and gets, say, id 1; the next must be at 600 with
// id 1, and its 400 bytes close it.
WORD BitmapChunkAccept(EscJobSetting* record, const BitmapChunk* chunk) {
  if (record == nullptr || chunk == nullptr) return 0;
  if (record->transferId == 0) {
    // With no transfer open, only a first chunk is accepted: position 0, no id yet, and no longer
    // than the whole picture.
    if (chunk->position != 0 || chunk->transferId != 0 || chunk->length > chunk->total) return 0;
    record->transferCounter = record->transferCounter >= kTransferIdLast
                                  ? 1
                                  : static_cast<WORD>(record->transferCounter + 1);
    record->transferId = record->transferCounter;
    record->transferTotal = chunk->total;
    record->transferReceived = 0;
  } else if (chunk->transferId != record->transferId) {
    // A foreign id ends the open transfer and is refused itself, so the sender must begin again at
    // position 0 with id 0.
    record->transferId = 0;
    record->transferTotal = 0;
    record->transferReceived = 0;
    return 0;
  }
  // Chunks must follow each other without gap or overlap. One that does not is refused, but the
  // transfer stays open and the right chunk can still come.
  if (chunk->position != record->transferReceived) return 0;
  // Added in 64 bits, so a huge length cannot wrap and pass the comparison with the total.
  const ULONGLONG received = ULONGLONG{record->transferReceived} + chunk->length;
  if (received > record->transferTotal) return 0;
  // Saved first, because the last chunk clears the record and the caller still needs the id. A
  // picture sent in one chunk opens and closes within this call.
  const WORD id = record->transferId;
  record->transferReceived = static_cast<DWORD>(received);
  if (received == record->transferTotal) {
    record->transferId = 0;
    record->transferTotal = 0;
    record->transferReceived = 0;
  }
  return id;
}

int BitmapImageSubmit(RmPdev* pdev, const BitmapPicture* p) {
  if (pdev == nullptr || p == nullptr) return -1;
  // A PNG may have 24 or 8 bits per pixel; the depth is not tested for JPEG.
  if (p->compression == kPng && p->bitCount != 24 && p->bitCount != 8) return -1;
  auto* image = static_cast<ImageDescriptor*>(PSMEM_ALLOC(sizeof(ImageDescriptor)));
  if (image == nullptr) return -1;
  image->x = static_cast<float>(p->left);
  image->y = static_cast<float>(p->top);
  image->sourceWidth = p->sourceWidth;
  image->sourceHeight = p->sourceHeight;
  // A target width or height of 0 means no scaling, which also keeps the divisions below away from
  // 0.
  const bool scaled = p->width != 0 && p->height != 0;
  // The scale is source over target, so 600 pixels drawn 300 wide give 2.
  image->scaleX = scaled ? static_cast<float>(p->sourceWidth) / static_cast<float>(p->width) : 1;
  image->scaleY = scaled ? static_cast<float>(p->sourceHeight) / static_cast<float>(p->height) : 1;
  image->rotation = p->rotation;
  image->compression = p->compression;
  // The size of the whole picture, not of this chunk.
  image->dataSize = p->chunk.total;
  if (p->palette != nullptr) {
    image->paletteCount = static_cast<WORD>(p->paletteCount);
    // ParseBitmap gives at most 256 entries, which is what the 768-byte array holds. The fourth
    // byte of each entry is dropped.
    for (DWORD i = 0; i < p->paletteCount; ++i) {
      RGBQUAD entry;
      std::memcpy(&entry, p->palette + i * sizeof entry, sizeof entry);
      image->palette[3 * i] = entry.rgbBlue;
      image->palette[3 * i + 1] = entry.rgbGreen;
      image->palette[3 * i + 2] = entry.rgbRed;
    }
  }
  const int drawn = VpNopCheck(pdev->objects.virtualPrinter);
  PSMEM_FREE(image);
  return drawn == 0 ? 0 : -1;
}

int BitmapChunkDraw(RmPdev* pdev, const BitmapPicture* p) {
  if (pdev == nullptr || p == nullptr) return -1;
  const WORD r = p->rotation;
  // The source size must equal the size in the bitmap header. The comparison is made in 64 bits,
  // so a negative header height matches no source height and is refused.
  if ((r != 0 && r != 90 && r != 180 && r != 270) || p->reserved20 != 0 || p->reserved24 != 0 ||
      LONGLONG{p->sourceWidth} != p->bitsWidth || LONGLONG{p->sourceHeight} != p->bitsHeight)
    return -5;
  if (p->compression != kJpeg && p->compression != kPng) return -1;
  // Later chunks pass the checks above but draw nothing; clip, raster operation and image are set
  // up by the first chunk alone.
  if (p->chunk.position != 0) return 0;
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  if (p->hasClip) {
    clip.rclBounds = RECTL{p->clip[0], p->clip[1], p->clip[2], p->clip[3]};
  } else {
    PageLayoutRecord page{};
    if (LayoutGetPageRect(&page, &pdev->job.pageSetup) != 0) return -1;
    // Without a clip rectangle the whole paper is used, with right and bottom one past its size: a
    // width of 5100 gives 5101.
    clip.rclBounds = RECTL{0, 0, static_cast<LONG>(page.paperWidth) + 1,
                           static_cast<LONG>(page.paperHeight) + 1};
  }
  if (ClipSelect(pdev, &clip, nullptr, nullptr) != 1) return -1;
  // Takes bits 16 to 23 of the code, which for SRCCOPY (0x00CC0020) is 0xCC.
  if (VpSetRop(pdev->objects.virtualPrinter, 2, (p->rop >> 16) & 0xFF) != 0) return -1;
  return BitmapImageSubmit(pdev, p) == 0 ? 0 : -1;
}

int EscExtBitmap(RmPdev* pdev, DWORD sizeIn, const void* input, DWORD, void*, int query) {
  const auto* in = static_cast<const BYTE*>(input);
  if (pdev == nullptr || (query == 0 && in == nullptr)) return -1;
  const int offered = Offered(pdev, kFunctionBitmap, query);
  if (query != 0 || offered != 1) return offered;
  BitmapPicture picture;
  const int parsed = ParseBitmap(sizeIn, in, &picture);
  if (parsed != 0) return parsed;
  // Any other raster operation ends here with 0, before the page or the transfer record is
  // touched.
  if (picture.rop != SRCCOPY) return 0;
  // Comes before the chunk is accepted, so a page that cannot be started leaves the transfer where
  // it was and the same chunk can be sent again.
  if (JobEnsurePage(pdev) != 0) return -1;
  const WORD id = BitmapChunkAccept(&pdev->escJobSetting, &picture.chunk);
  if (id == 0) return -4;
  // The chunk is already counted at this point; a failure from here on does not set the transfer
  // back.
  if (JobFlushBand(pdev, nullptr) != 1) return -1;
  const int drawn = BitmapChunkDraw(pdev, &picture);
  if (drawn < 0) return drawn;
  // A page whose colour is still undecided is marked as colour, whatever the picture contains.
  if (JudgeIsPageDecided(pdev) == 0) JudgeMarkPageColor(pdev);
  ColorSetReset(&pdev->job.state.colourSet);
  // Ids run from 1 to 0x3FFF, so the result is always positive and cannot be mistaken for an error
  // or for a mode that is off.
  return id;
}
