// The file layer of the PDF core over POSIX, and the 4 KB windows through
// which every byte of the file is read. Offsets are 64-bit internally; files
// of 2 GiB or more are refused at open because the file's own offsets are
// 32-bit.
#pragma once

#include <cstdint>

inline constexpr int32_t kPdfWindowSize = 4096;
inline constexpr int64_t kPdfMaxFileSize = int64_t{1} << 31;

struct PdfFileWindow {
  unsigned char buffer[kPdfWindowSize];
  int64_t begin;         // the range's first byte
  int64_t end;           // one past the range's last byte
  int64_t window_start;  // the file offsets the buffer holds
  int64_t window_end;
  int64_t position;  // the next byte
  int32_t bytes_in_window;
  int32_t object_number;
};

// 0, -1 when the file cannot be opened, 1 for a file of 2 GiB or more.
int32_t pdfFileOpen(const char* path);
// Reads min(n, size - position) bytes; 0 at or past the end, -1 on a failure.
int64_t pdfFileRead(unsigned char* buffer, int64_t n);
int32_t pdfFileSeek(int64_t offset, int whence);
int64_t pdfFileTell();
void pdfFileClose();

// A window over [start, start + length) of the file, or to its end when length
// is -1; the range is clipped to the file. Raises 1 for a range outside it.
PdfFileWindow* pdfWindowCreate(int64_t start, int64_t length, int32_t object_number);
int pdfWindowGetByte(PdfFileWindow* window);
int64_t pdfWindowRead(PdfFileWindow* window, unsigned char* buffer, int64_t n);
int pdfWindowGetByteBackward(PdfFileWindow* window);
// Moves within the range (raises 1 outside it) and fills there.
void pdfWindowSeek(PdfFileWindow* window, int64_t offset, int whence);
