/*
 * Opens a regular file read-only and hands out its bytes through buffered windows. The descriptor
 * and the size live in the current PdfDocument, so the windows share a single file offset. Each
 * window keeps its own position and seeks the descriptor again before a fill, which lets several
 * windows be read in turn. The pdfFile functions report failures by return value, while the window
 * functions raise; a document must exist before either kind is used, except for closing.
 */
#include "raster/mrc/pdf/PdfFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "raster/mrc/pdf/PdfCore.h"

namespace {

PdfDocument& doc() {
  PdfDocument* d = pdfDoc();
  if (d == nullptr) pdfRaise(kPdfNotOpened);
  return *d;
}

// Seeks first because another window or a direct read may have moved the shared offset. At the end
// of the file the read gives 0, which leaves an empty window with window_start equal to
// window_end.
void fill_at(PdfFileWindow* w, int64_t p) {
  if (pdfFileSeek(p, SEEK_SET) != 0) pdfRaise(kPdfFileAccess);
  const int64_t n = pdfFileRead(w->buffer, kPdfWindowSize);
  if (n < 0) pdfRaise(kPdfFileAccess);
  w->window_start = p;
  w->window_end = p + n;
  w->bytes_in_window = static_cast<int32_t>(n);
}

}  // namespace

int32_t pdfFileOpen(const char* path) {
  PdfDocument& d = doc();
  if (path == nullptr) return kPdfNotOpened;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kPdfNotOpened;
  struct stat st {};
  // A directory can also be opened read-only, and a pipe has no usable size or offset, so anything
  // but a regular file is refused. The document is written only after the checks pass.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return kPdfNotOpened;
  }
  if (st.st_size >= kPdfMaxFileSize) {
    ::close(fd);
    return kPdfMalformed;
  }
  d.fd = fd;
  d.file_size = st.st_size;
  return kPdfOk;
}

int64_t pdfFileRead(unsigned char* buffer, int64_t n) {
  PdfDocument& d = doc();
  if (d.fd < 0 || n < 0) return -1;
  const off_t at = ::lseek(d.fd, 0, SEEK_CUR);
  if (at < 0) return -1;
  // Clips to the size recorded at open: with 100 bytes, position 90 and n 4096 this gives 10. A
  // position past the end would give a negative count, which max turns into 0.
  const int64_t want = std::min<int64_t>(n, std::max<int64_t>(0, d.file_size - at));
  int64_t done = 0;
  while (done < want) {
    const ssize_t r = ::read(d.fd, buffer + done, static_cast<size_t>(want - done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    // The file can have shrunk since it was opened; the caller then gets the shorter count instead
    // of an endless loop.
    if (r == 0) break;
    done += r;
  }
  return done;
}

int32_t pdfFileSeek(int64_t offset, int whence) {
  PdfDocument& d = doc();
  if (d.fd < 0) return -1;
  return ::lseek(d.fd, static_cast<off_t>(offset), whence) < 0 ? -1 : 0;
}

int64_t pdfFileTell() {
  PdfDocument& d = doc();
  return d.fd < 0 ? -1 : static_cast<int64_t>(::lseek(d.fd, 0, SEEK_CUR));
}

void pdfFileClose() {
  PdfDocument* d = pdfDoc();
  if (d == nullptr || d->fd < 0) return;
  ::close(d->fd);
  d->fd = -1;
  d->file_size = 0;
}

PdfFileWindow* pdfWindowCreate(int64_t start, int64_t length, int32_t object_number) {
  const int64_t size = doc().file_size;
  // A start equal to the file size is accepted and makes an empty range.
  if (start < 0 || start > size || length < -1) pdfRaise(kPdfMalformed);
  auto* w = static_cast<PdfFileWindow*>(pdfAlloc(sizeof(PdfFileWindow)));
  w->begin = start;
  w->end = length == -1 ? size : std::min(size, start + length);
  w->position = start;
  w->object_number = object_number;
  fill_at(w, start);
  return w;
}

int pdfWindowGetByte(PdfFileWindow* w) {
  if (w->position >= w->end) return -1;
  if (w->position < w->window_start || w->position >= w->window_end) {
    fill_at(w, w->position);
    if (w->bytes_in_window == 0) return -1;
  }
  return w->buffer[w->position++ - w->window_start];
}

int64_t pdfWindowRead(PdfFileWindow* w, unsigned char* buffer, int64_t n) {
  int64_t copied = 0;
  while (copied < n && w->position < w->end) {
    if (w->position < w->window_start || w->position >= w->window_end) {
      fill_at(w, w->position);
      if (w->bytes_in_window == 0) break;
    }
    // The smallest of what is still wanted, what the buffer holds and what the range has left. For
    // range 100 to 8100 and n 8010 the steps are 4096 and then 3904.
    const int64_t take = std::min({n - copied, w->window_end - w->position, w->end - w->position});
    std::memcpy(buffer + copied, w->buffer + (w->position - w->window_start),
                static_cast<size_t>(take));
    copied += take;
    w->position += take;
  }
  return copied;
}

int pdfWindowGetByteBackward(PdfFileWindow* w) {
  if (w->position <= w->begin) return -1;
  // The byte needed is the one before position, so position may equal window_end but not
  // window_start.
  if (w->position <= w->window_start || w->position > w->window_end) {
    // Fills from up to 1024 bytes behind, so a backward scan does not read the file for each byte.
    // With begin 1000 and position 5000 the fills start at 3976, 2952, 1928 and 1000.
    const int64_t at = w->position - std::min<int64_t>(w->position - w->begin, 1024);
    fill_at(w, at);
    w->window_end = std::min(w->window_end, w->position);
    if (w->window_end <= w->window_start) return -1;
  }
  --w->position;
  return w->buffer[w->position - w->window_start];
}

void pdfWindowSeek(PdfFileWindow* w, int64_t offset, int whence) {
  // With SEEK_SET the offset counts from the start of the file, not from begin. Position end
  // itself is allowed, and the next forward read there returns -1.
  int64_t p = offset;
  if (whence == SEEK_CUR) p = w->position + offset;
  if (whence == SEEK_END) p = w->end + offset;
  if (p < w->begin || p > w->end) pdfRaise(kPdfMalformed);
  w->position = p;
  fill_at(w, p);
}
