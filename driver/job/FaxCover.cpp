/*
 * Puts a fax cover page into a job's page data in one of three forms: the name of a stored form,
 * the bytes of that form's file, or generated text. Each builds its data in a block that frees
 * itself and sends it through one common writer, which a test can replace. The form's path is put
 * together from the driver folder and the printer's model data.
 */
#include "driver/job/FaxCover.h"

#include <cstring>
#include <string_view>

#include "driver/common/RmPdev.h"
#include "driver/job/FaxStream.h"
#include "driver/job/JobData.h"
#include "driver/job/Pd.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "platform/files/files.h"
#include "platform/text/wide_string.h"

namespace {

constexpr unsigned kCoverFormField = 28;

FaxPageDataWriter g_writer = nullptr;

int WritePageData(RmPdev* pdev, DWORD length, const void* bytes) {
  return g_writer != nullptr ? g_writer(pdev, length, bytes)
                             : JobWritePageData(pdev, length, bytes);
}

// A tracked block freed at the end of the scope.
class Block {
 public:
  // The allocation may fail, so users check get() for null before writing.
  explicit Block(std::size_t size) : bytes_(static_cast<BYTE*>(PSMEM_ALLOC(size))) {}
  ~Block() {
    if (bytes_ != nullptr) PSMEM_FREE(bytes_);
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  BYTE* get() const { return bytes_; }

 private:
  BYTE* bytes_;
};

// The stored form's path: the driver folder and the plain file name of
// header field 28; empty when either is missing or the name is not plain.
std::u16string CoverFormPath(HANDLE printer) {
  std::u16string path;
  WCHAR* folder = PdGetDriverDirectory(printer);
  if (folder == nullptr) return path;
  if (DddInstance* data = CdddOpen(printer)) {
    DddWideText name{};
    // The name is appended to the driver folder unchanged, so a name that is not plain is refused
    // and the path stays empty.
    if (DAccessReadHeaderString(data->model, kCoverFormField, 0, &name) == kDddOk &&
        DAccessIsPlainFileName(name.text))
      path = std::u16string(platform::view(folder)) + std::u16string(platform::view(name.text));
    // Runs after a failed read as well; the text was zeroed at the start.
    DddFreeText(&name);
    CdddClose(data);
  }
  PSMEM_FREE(folder);
  return path;
}

}  // namespace

FaxPageDataWriter FaxSetPageDataWriterForTest(FaxPageDataWriter writer) {
  // The previous writer is returned so that a test can put it back.
  const FaxPageDataWriter previous = g_writer;
  g_writer = writer;
  return previous;
}

HANDLE FaxCoverFormOpen(RmPdev* pdev) {
  if (pdev == nullptr) return INVALID_HANDLE_VALUE;
  const std::u16string path = CoverFormPath(pdev->printer);
  if (path.empty()) return INVALID_HANDLE_VALUE;
  return CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

// Closes the file itself when it answers -1 or 0 and leaves it open after a positive count. A
// caller therefore reads on until one of those answers and must not close the file afterwards.
int FaxCoverFormRead(HANDLE file, DWORD size, void* buffer) {
  if (file == nullptr || file == INVALID_HANDLE_VALUE) return -1;
  // The count is returned as an int, so a larger size could turn into a negative answer.
  if (buffer == nullptr || size > 0x7FFFFFFF) {
    CloseHandle(file);
    return -1;
  }
  auto* bytes = static_cast<BYTE*>(buffer);
  DWORD total = 0;
  while (total < size) {
    const DWORD want = size - total < kFaxFormReadBytes ? size - total : kFaxFormReadBytes;
    DWORD got = 0;
    if (!ReadFile(file, bytes + total, want, &got, nullptr) || got > want) {
      CloseHandle(file);
      return -1;
    }
    // Only a read of 0 bytes ends the loop early; a short read is followed by another.
    if (got == 0) break;
    total += got;
  }
  if (total == 0) CloseHandle(file);
  return static_cast<int>(total);
}

int JobPutCoverFormName(RmPdev* pdev) {
  // The size is an upper bound for the block; what goes out is the length the writer reports.
  const int size = FaxCoverFormNameSize(pdev);
  if (size < 0) return -1;
  Block record(static_cast<std::size_t>(size));
  if (record.get() == nullptr) return -1;
  const int length = FaxWriteFormName(pdev, record.get(), static_cast<DWORD>(size));
  if (length < 0) return -1;
  return WritePageData(pdev, static_cast<DWORD>(length), record.get()) == 0 ? 0 : -1;
}

int JobPutCoverFormFile(RmPdev* pdev) {
  const HANDLE file = FaxCoverFormOpen(pdev);
  if (file == INVALID_HANDLE_VALUE) return -1;
  Block chunk(kFaxFormChunkBytes);
  if (chunk.get() == nullptr) {
    // No read has taken place yet, so nothing else would close the file.
    CloseHandle(file);
    return -1;
  }
  int result = 0;
  for (;;) {
    const int n = FaxCoverFormRead(file, kFaxFormChunkBytes, chunk.get());
    if (n == 0) break;
    if (n < 0) return -1;  // the form was not copied whole
    // After a failed write the loop still reads to the end without sending more, because reaching
    // the end is what closes the file.
    if (result == 0 && WritePageData(pdev, static_cast<DWORD>(n), chunk.get()) != 0) result = -1;
  }
  return result;
}

int JobPutCoverText(RmPdev* pdev, const FaxDestinationRecord* destination) {
  if (pdev == nullptr || destination == nullptr) return -1;
  FaxJobRecord job{};
  JobPaperGeometry paper{};
  FaxDialPrefixes prefixes{};
  // The single | runs all three calls even if the first fails, and the result is 0 only when each
  // answered 0.
  const int filled = FaxGetJobRecord(pdev, &job) | FaxGetCoverPaper(pdev, &paper) |
                     FaxGetDialPrefixes(pdev, &prefixes);
  if (filled != 0) return filled;
  const int size = FaxStreamSize(destination, &job, &prefixes);
  if (size < 0) return -1;
  Block stream(static_cast<std::size_t>(size));
  if (stream.get() == nullptr) return -1;
  const int length = FaxWriteTextStream(destination, &job, &prefixes, pdev, &paper, stream.get(),
                                        static_cast<DWORD>(size));
  if (length < 0) return -1;
  return WritePageData(pdev, static_cast<DWORD>(length), stream.get()) == 0 ? 0 : -1;
}
