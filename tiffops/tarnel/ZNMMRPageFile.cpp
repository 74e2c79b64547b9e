/*
 * Turns the black and red images of a page into one record of big-endian segments, then deletes
 * the images. Each plane passes through code_plane, which opens the image and codes it completely
 * into memory, and then through put_plane, which wraps the coded bytes in size, coding and data
 * segments. Coding before writing is what keeps a half-written plane out of the stream when an
 * image cannot be read. The record grows in a temporary file that is kept only once its name
 * stands in the page slot, and the images go last.
 */
#include "tiffops/tarnel/ZNMMRPageFile.h"

#include <algorithm>
#include <memory>
#include <new>

#include "platform/files/file_api.h"
#include "platform/files/path_map.h"
#include "raster/codec/RstEncodeMMR.h"
#include "raster/codec/RstWriteCode.h"
#include "raster/core/FileOutputStorage.h"
#include "raster/core/MemoryInputStorage.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "tiffops/common/PageContent.h"
#include "tiffops/common/PagePipeline.h"
#include "tiffops/common/PageSlotName.h"
#include "tiffops/common/PageTempFile.h"

namespace {

// The coded form of one plane image, held in memory blocks.
struct CodedPlane {
  uint32_t width = 0;
  uint32_t height = 0;
  MemoryOutputStorage code{MemoryBlockStore::kDefaultBlockSize};
};

bool put_bytes(OutputStream& stream, const uint8_t* bytes, int64_t n) {
  if (stream.write(bytes, n) == n) return true;
  rst_report(&stream, RST_STATUS_IO_ERROR, "ZNMMR page file - can't write.");
  return false;
}

bool put16(OutputStream& stream, uint16_t value) {
  const uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return put_bytes(stream, b, 2);
}

bool put32(OutputStream& stream, uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return put_bytes(stream, b, 4);
}

// A segment with a 16-bit length and one 16-bit value.
bool put_word_segment(OutputStream& stream, uint16_t marker, uint16_t value) {
  // The length counts the value alone, not the marker or itself, so the segment takes 6 bytes in
  // the stream.
  return put16(stream, marker) && put16(stream, 2) && put16(stream, value);
}

bool put_size_segment(OutputStream& stream, uint32_t width, uint32_t height) {
  return put16(stream, ZNMMR_SIZE) && put16(stream, 8) && put32(stream, width) &&
         put32(stream, height);
}

// Page 1 of `path`: its size and, with `code_it`, its MMR stream. False
// without a report when the file cannot be opened; unreadable data is
// reported by the reader, a failed coding by its writer.
bool code_plane(const char* path, bool code_it, CodedPlane& plane) {
  // Declared before the reader, and so destroyed after it on every way out.
  PageImageFile file;
  std::unique_ptr<RstRead, RstEnd> reader(file.open(path));
  if (!reader) return false;
  const RstHeader header(*reader);
  plane.width = header.width;
  plane.height = header.height;
  if (!code_it) return true;
  std::unique_ptr<RstRead, RstEnd> encoder(RstEncodeMMR::create(reader.get()));
  if (!encoder) return false;
  // From here the encoder ends the reader. Ownership is given up only after create has succeeded,
  // so a failed create still leaves the reader to its own pointer. The encoder and the writer are
  // chained in the same way below.
  reader.release();
  std::unique_ptr<RstWrite, RstEnd> writer(RstWriteCode::create(encoder.get(), &plane.code, false));
  if (!writer) return false;
  encoder.release();
  while (writer->write() != 0) {
  }
  // The status has to be read before end(), which finishes the writer; only status 1 counts as a
  // completely coded image.
  const bool complete = writer->status() == 1;
  writer.release()->end();
  plane.code.close();
  return complete;
}

bool put_data_segments(OutputStream& stream, CodedPlane& plane) {
  MemoryInputStorage code(plane.code.blocks());
  return write_data_segments(stream, code, static_cast<uint64_t>(code.size()));
}

// With one data segment this adds 12 bytes for the size, 6 for coding begin, 6 for the data marker
// and length, and 6 for coding end: the 30 bytes beside the stream.
bool put_plane(OutputStream& stream, CodedPlane& plane) {
  return put_size_segment(stream, plane.width, plane.height) &&
         put_word_segment(stream, ZNMMR_CODING, kZNMMRCodingBegin) &&
         put_data_segments(stream, plane) &&
         put_word_segment(stream, ZNMMR_CODING, kZNMMRCodingEnd);
}

}  // namespace

bool write_data_segments(OutputStream& stream, InputStorage& code, uint64_t n,
                         uint32_t max_segment) {
  constexpr const char* kText = "write_data_segments()";
  if (max_segment == 0) {
    rst_report(&stream, RST_STATUS_BAD_ARGUMENT, kText);
    return false;
  }
  const size_t piece = static_cast<size_t>(std::min<uint64_t>(n, kZNMMRCopyPiece));
  // For n = 0 the piece is 0, yet one byte is allocated so that the pointer is valid.
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[std::max<size_t>(piece, 1)]);
  if (!buffer) {
    rst_report(&stream, RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  uint64_t left = n;
  // The test stands at the end so that an empty stream still gets its one segment of length 0.
  // With n = 10 and max_segment = 4 the lengths are 4, 4 and 2.
  do {
    const auto length = static_cast<uint32_t>(std::min<uint64_t>(left, max_segment));
    if (!put16(stream, ZNMMR_DATA) || !put32(stream, length)) return false;
    for (uint32_t done = 0; done < length;) {
      const auto want = static_cast<int64_t>(std::min<uint64_t>(length - done, piece));
      if (code.read(buffer.get(), want) != want) {
        rst_report(&code, RST_STATUS_BAD_DATA, "write_data_segments() - the code ends early.");
        return false;
      }
      if (!put_bytes(stream, buffer.get(), want)) return false;
      done += static_cast<uint32_t>(want);
    }
    left -= length;
  } while (left != 0);
  return true;
}

bool WriteSizeSegment(OutputStream& stream, const char* path) {
  CodedPlane plane;
  return code_plane(path, false, plane) && put_size_segment(stream, plane.width, plane.height);
}

bool WriteMMRDataSegments(OutputStream& stream, const char* path) {
  CodedPlane plane;
  return code_plane(path, true, plane) && put_data_segments(stream, plane);
}

bool WritePagePlane(OutputStream& stream, const char* path) {
  CodedPlane plane;
  return code_plane(path, true, plane) && put_plane(stream, plane);
}

int create_znmmr_file(PageOutputParams* params, WorkDirBuffer* dirs) {
  if (params == nullptr || dirs == nullptr) return 0;
  // Until a complete record is in place the block names none.
  set_page_slot(params->pageFile, std::string());
  const char* folder = page_slot_name(dirs->workFolder);
  const char* black = page_slot_name(params->blackImage);
  const char* red = page_slot_name(params->redImage);
  PageTempFile record;
  if (folder == nullptr || !record.make(folder, "ZN")) return 0;

  const bool black_ink = black != nullptr && TIFFHasContent(black);
  const bool red_ink = red != nullptr && TIFFHasContent(red);
  {
    FileOutputStorage out;
    if (!out.open(platform::posix_path_ansi(record.path().c_str()))) return 0;
    const bool both = black_ink && red_ink;
    if (!put_word_segment(out, ZNMMR_PLANES, both ? 1 : 0)) return 0;
    // Black is written when it has ink, and also when neither plane has, so a blank page still
    // yields one plane. In that case a missing black image makes WritePagePlane fail and the
    // export answers 0.
    if (black_ink || !red_ink) {
      if (!put_word_segment(out, ZNMMR_PLANE, 0) || !WritePagePlane(out, black)) return 0;
      if (both && !put_word_segment(out, ZNMMR_PLANES, 1)) return 0;
    }
    if (red_ink) {
      if (!put_word_segment(out, ZNMMR_PLANE, 1) || !WritePagePlane(out, red)) return 0;
    }
    if (!put_word_segment(out, ZNMMR_PLANES, 0)) return 0;
    out.close();
  }
  // The order matters: the name is stored, then the file is kept, and only then are the images
  // deleted. If the name cannot be stored, the temporary record is dropped and the images remain
  // for another try.
  if (!set_page_slot(params->pageFile, record.path())) return 0;
  record.keep();
  if (black != nullptr) DeleteFileA(black);
  if (red != nullptr) DeleteFileA(red);
  return 1;
}
