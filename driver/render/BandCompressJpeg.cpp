// JPEG compression of band images through libjpeg, with a destination
// manager that streams the output into the blit state's work file in
// 4096-byte writes. libjpeg reports a fatal error by calling its error
// manager's exit routine; ours jumps back to the attempt, which destroys the
// compression object and gives up, so no error ends the process and no
// message reaches the user.
#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include "driver/job/TmpFile.h"
#include "driver/render/BandCompress.h"
#include "driver/settings/base/PsMem.h"

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace {

constexpr int kJpegQuality = 83;
constexpr DWORD kJpegBufferBytes = 4096;

// The error manager: libjpeg's standard one with the exit routine jumping
// back and the message output switched off.
struct JpegError {
  jpeg_error_mgr pub;
  std::jmp_buf back;
  bool writeFailed;  // the work file refused the output
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->back, 1);
}

void JpegNoMessage(j_common_ptr) {}

struct JpegDest {
  jpeg_destination_mgr pub;
  TmpFile* file;
  DWORD position;  // where the buffer goes in the work file
  DWORD total;     // bytes of the stream written so far
  JOCTET* buffer;
};

// Writes `n` bytes of the buffer at the write position; on failure the
// library's file-write error ends the attempt.
void JpegDestFlush(j_compress_ptr cinfo, DWORD n) {
  auto* dest = reinterpret_cast<JpegDest*>(cinfo->dest);
  if (n == 0) return;
  if (TmpFileSeek(dest->file, dest->position) != static_cast<LONGLONG>(dest->position) ||
      TmpFileWrite(dest->file, dest->buffer, n) != static_cast<int>(n)) {
    reinterpret_cast<JpegError*>(cinfo->err)->writeFailed = true;
    ERREXIT(cinfo, JERR_FILE_WRITE);
  }
  dest->position += n;
  dest->total += n;
}

void JpegDestInit(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<JpegDest*>(cinfo->dest);
  dest->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kJpegBufferBytes * sizeof(JOCTET)));
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kJpegBufferBytes;
  dest->position = 0;
  dest->total = 0;
}

boolean JpegDestEmpty(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<JpegDest*>(cinfo->dest);
  JpegDestFlush(cinfo, kJpegBufferBytes);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kJpegBufferBytes;
  return TRUE;
}

void JpegDestTerm(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<JpegDest*>(cinfo->dest);
  JpegDestFlush(cinfo, kJpegBufferBytes - static_cast<DWORD>(dest->pub.free_in_buffer));
}

void JpegDestSetup(j_compress_ptr cinfo, TmpFile* file) {
  auto* dest = static_cast<JpegDest*>((*cinfo->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegDest)));
  dest->pub.init_destination = JpegDestInit;
  dest->pub.empty_output_buffer = JpegDestEmpty;
  dest->pub.term_destination = JpegDestTerm;
  dest->file = file;
  dest->position = 0;
  dest->total = 0;
  dest->buffer = nullptr;
  cinfo->dest = &dest->pub;
}

// One row as the encoder takes it: RGB from blue-green-red pixels, upright
// grey from inverted grey or from grey-map indices.
void PrepareRow(BYTE format, const BYTE* source, DWORD width, const BYTE* greyMap, BYTE* row) {
  switch (format) {
    case kBandFormatDirect:
      for (DWORD x = 0; x < width; ++x, source += 3, row += 3) {
        row[0] = source[2];
        row[1] = source[1];
        row[2] = source[0];
      }
      break;
    case kBandFormatGrey:
      for (DWORD x = 0; x < width; ++x) row[x] = static_cast<BYTE>(255 - source[x]);
      break;
    default:
      for (DWORD x = 0; x < width; ++x) row[x] = static_cast<BYTE>(255 - greyMap[source[x]]);
      break;
  }
}

enum class JpegOutcome { kDone, kWriteFailed, kFailed };

// Codes the image into the work file from offset 0. Only objects without
// destructors live in this frame: a libjpeg error jumps back into it.
JpegOutcome JpegEncode(TmpFile* file, BYTE format, DWORD width, DWORD height, const BYTE* data,
                       const BYTE* greyMap, BYTE* row, DWORD* total) {
  jpeg_compress_struct cinfo{};
  JpegError error{};
  cinfo.err = jpeg_std_error(&error.pub);
  error.pub.error_exit = JpegErrorExit;
  error.pub.output_message = JpegNoMessage;
  if (setjmp(error.back) != 0) {
    jpeg_destroy_compress(&cinfo);
    return error.writeFailed ? JpegOutcome::kWriteFailed : JpegOutcome::kFailed;
  }
  jpeg_create_compress(&cinfo);
  JpegDestSetup(&cinfo, file);
  cinfo.image_width = width;
  cinfo.image_height = height;
  const bool colour = format == kBandFormatDirect;
  cinfo.input_components = colour ? 3 : 1;
  cinfo.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  cinfo.optimize_coding = TRUE;
  jpeg_set_quality(&cinfo, kJpegQuality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const std::uint64_t stride = std::uint64_t{width} * (colour ? 3 : 1);
  JSAMPROW rows[1] = {row};
  for (DWORD y = 0; y < height; ++y) {
    PrepareRow(format, data + y * stride, width, greyMap, row);
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  *total = reinterpret_cast<JpegDest*>(cinfo.dest)->total;
  jpeg_destroy_compress(&cinfo);
  return JpegOutcome::kDone;
}

}  // namespace

int BandCompressJpeg(TmpFile* workFile, BYTE* format, BYTE bitsPerPixel, DWORD width, DWORD height,
                     BYTE* encoding, DWORD* length, BYTE* data, const BYTE* greyMap) {
  if (format == nullptr || encoding == nullptr || length == nullptr || data == nullptr ||
      width == 0 || height == 0)
    return kBandStatusBadArgument;
  const BYTE f = *format;
  const bool colour = f == kBandFormatDirect && bitsPerPixel == 24;
  const bool grey = bitsPerPixel == 8 &&
                    (f == kBandFormatGrey || (f == kBandFormatGreyIndex && greyMap != nullptr));
  if (!colour && !grey) return kBandStatusBadArgument;
  const std::uint64_t rowBytes = std::uint64_t{width} * (colour ? 3 : 1);
  if (rowBytes * height > *length || rowBytes > kPsMemMaxBlock) return kBandStatusBadArgument;
  if (workFile == nullptr || (TmpFileState(workFile) != 1 && TmpFileCreate(workFile) != 0))
    return kBandStatusWorkFile;
  auto* row = static_cast<BYTE*>(PSMEM_ALLOC(static_cast<std::size_t>(rowBytes)));
  if (row == nullptr) return kBandStatusNoScratch;
  DWORD total = 0;
  const JpegOutcome outcome = JpegEncode(workFile, f, width, height, data, greyMap, row, &total);
  PSMEM_FREE(row);
  if (outcome == JpegOutcome::kWriteFailed) return kBandStatusWorkFile;
  if (outcome == JpegOutcome::kFailed || total >= *length) return kBandStatusNoFit;
  if (TmpFileSeek(workFile, 0) != 0) return kBandStatusWorkFile;
  if (TmpFileRead(workFile, data, total) != static_cast<int>(total)) return kBandStatusShortRead;
  *length = total;
  *format = kBandFormatJpeg;
  *encoding = kBandEncodingJpeg;
  return kBandStatusDone;
}
