/*
 * Packs the non-device settings block, with or without a fax block, into one versioned form,
 * stores that form and later checks and unpacks it. NonDevWriteBlock and NonDevReadBlock are the
 * core: a file name selects the job file, otherwise the mode selects printer data or the per-user
 * key. FaxBlockBuild lays out the fax block, and FaxBlockCount is the check of its shape that both
 * writing and reading rely on. The Ui functions sit on top and convert between a fax job record
 * with its destination list and the flat fax block. Buffers move through Buffer, so early returns
 * free what was allocated.
 */
#include "driver/settings/store/NonDev.h"

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/defaults/DmSettings.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/store/Regdat.h"
#include "driver/settings/store/UiComList.h"
#include "driver/settings/store/UsrReg.h"
#include "platform/files/files.h"
#include "platform/registry/registry_api.h"
#include "platform/text/wide_string.h"

namespace {

constexpr char16_t kFormSignature[8] = u"NDEV001";
// Like the form signature, seven characters and the terminator, so kSignatureSize covers both and
// a comparison includes the terminator.
constexpr char16_t kFaxSignature[8] = u"VORL001";
constexpr DWORD kSignatureSize = sizeof kFormSignature;  // 16 bytes
// 2096 + 1442 + 742 * 86 = 67350 bytes, the upper bound for a job file and for a per-user value
// before memory is allocated for it.
constexpr DWORD kMaxFormSize = kNonDevFormSize + kFaxBlockMaxSize;
constexpr std::size_t kFaxCountOffset = 16;
// The two-byte count ends at 18, and 18 + 1424 text bytes reach exactly 1442, where the first
// record starts.
constexpr std::size_t kFaxTextsOffset = 18;
constexpr WCHAR kValueName[] = u"N_Dev";
constexpr WCHAR kSizeName[] = u"N_DevSize";

// A tracked buffer, freed at the end of the scope unless released.
class Buffer {
 public:
  Buffer() = default;
  // The allocation may fail and leave a null pointer, so callers test get() before use.
  explicit Buffer(std::size_t size) : bytes_(static_cast<BYTE*>(PSMEM_ALLOC(size))) {}
  ~Buffer() {
    if (bytes_ != nullptr) PSMEM_FREE(bytes_);
  }
  // A copy would make two owners free the same bytes.
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  BYTE* get() const { return bytes_; }
  // Takes ownership of a tracked allocation and frees the one held before; the pointer must not be
  // freed elsewhere afterwards.
  void adopt(void* bytes) {
    if (bytes_ != nullptr) PSMEM_FREE(bytes_);
    bytes_ = static_cast<BYTE*>(bytes);
  }
  BYTE* release() {
    BYTE* b = bytes_;
    bytes_ = nullptr;
    return b;
  }

 private:
  BYTE* bytes_ = nullptr;
};

// Copying instead of casting allows any alignment, since a fax block starts right behind a block
// whose length comes from the form.
DWORD Load32(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}

WORD Load16(const BYTE* p) {
  WORD v;
  std::memcpy(&v, p, 2);
  return v;
}

// Reads the whole job file, at most the largest form.
bool ReadJobFile(const WCHAR* fileName, Buffer* bytes, DWORD* size) {
  if (!NonDevIsJobFile(fileName)) return false;
  HANDLE file = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD length = GetFileSize(file, &high);
  // The length is bounded before the allocation, so a huge file costs no memory.
  bool ok = length != INVALID_FILE_SIZE && high == 0 && length <= kMaxFormSize;
  if (ok) {
    // An empty file still gets one byte, so a null pointer means only that memory ran out. The
    // caller then refuses the form because its size is below the header's.
    bytes->adopt(PSMEM_ALLOC(length ? length : 1));
    DWORD read = 0;
    // A read that returns fewer bytes than the file's length counts as a failure, so the size
    // handed back is always fully backed by data.
    ok = bytes->get() != nullptr &&
         (length == 0 || (::ReadFile(file, bytes->get(), length, &read, nullptr) && read == length));
    *size = length;
  }
  CloseHandle(file);
  return ok;
}

bool WriteJobFile(const WCHAR* fileName, const void* header, const void* block, const void* fax,
               DWORD faxSize) {
  if (!NonDevIsJobFile(fileName)) return false;
  // TRUNCATE_EXISTING opens only a file that is already there and empties it, so no bytes of a
  // longer earlier form remain behind the new one.
  HANDLE file = CreateFileW(fileName, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const auto put = [file](const void* bytes, DWORD size) {
    DWORD written = 0;
    return size == 0 || (::WriteFile(file, bytes, size, &written, nullptr) && written == size);
  };
  // The parts go out in form order, and the first failed or short write stops the rest.
  const bool ok = put(header, kNonDevHeaderSize) && put(block, kNonDeviceBlockSize) &&
                  (fax == nullptr || put(fax, faxSize));
  CloseHandle(file);
  return ok;
}

void MakeHeader(BYTE header[kNonDevHeaderSize]) {
  std::memcpy(header, kFormSignature, kSignatureSize);
  const DWORD version = kNonDevVersion, size = kNonDeviceBlockSize;
  std::memcpy(header + 16, &version, 4);
  std::memcpy(header + 20, &size, 4);
}

bool ReadStored(HANDLE printer, int mode, Buffer* bytes, DWORD* size) {
  if (mode == kNonDevModePrinterData) {
    void* buffer = nullptr;
    // The chunked read supplies both the buffer and its length; the Buffer then owns it.
    if (!RegdatReadChunkedValue(printer, kValueName, size, &buffer, FALSE)) return false;
    bytes->adopt(buffer);
    return true;
  }
  if (mode != kNonDevModePerUser) return false;
  DWORD stored = 0, read = 0;
  // UsrRegQueryValue answers 0 on success, unlike UsrRegSetValue, whose result is nonzero on
  // success. The stored size is limited to 1 to 67350 before it is used as an allocation size.
  if (UsrRegQueryValue(printer, &stored, sizeof stored, REG_DWORD, nullptr, kSizeName, &read) != 0 ||
      read != sizeof stored || stored == 0 || stored > kMaxFormSize)
    return false;
  bytes->adopt(PSMEM_ALLOC(stored));
  // A value larger than its size value does not fit and is not read.
  if (bytes->get() == nullptr ||
      UsrRegQueryValue(printer, bytes->get(), stored, REG_BINARY, nullptr, kValueName, &read) !=
          0 ||
      read != stored)
    return false;
  *size = stored;
  return true;
}

}  // namespace

bool NonDevIsJobFile(const WCHAR* path) {
  if (path == nullptr || path[0] == 0) return false;
  std::string resolved, temp;
  WCHAR tempPath[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, tempPath);
  // GetTempPathW answers 0 on failure and the needed length when the buffer is too small, so both
  // ends are tested.
  if (length == 0 || length > MAX_PATH) return false;
  if (platform::resolve_path(path, &resolved) != ERROR_SUCCESS ||
      platform::resolve_path(tempPath, &temp) != ERROR_SUCCESS)
    return false;
  while (temp.size() > 1 && temp.back() == '/') temp.pop_back();
  const std::filesystem::path file(resolved);
  const std::string folder = file.parent_path().string();
  // The parent folder must match exactly, so deeper subfolders are refused as well.
  if (folder != temp && folder != temp + "/MARLET") return false;
  const std::u16string name = platform::utf8_to_utf16(file.filename().string());
  // Prefix and extension take 3 + 4 = 7 characters, so a longer name has at least one character
  // between them: "ZNF1.tmp" passes, "ZNF.tmp" does not. The length test also keeps the substr
  // offset from wrapping below zero.
  return name.size() > 7 && platform::equal_no_case(std::u16string_view(name).substr(0, 3), u"ZNF") &&
         platform::equal_no_case(std::u16string_view(name).substr(name.size() - 4), u".tmp");
}

long FaxBlockCount(const void* faxBlock, DWORD size) {
  if (faxBlock == nullptr || size < kFaxBlockHeaderSize) return -1;
  const auto* bytes = static_cast<const BYTE*>(faxBlock);
  if (std::memcmp(bytes, kFaxSignature, kSignatureSize) != 0) return -1;
  const DWORD count = Load16(bytes + kFaxCountOffset);
  // The size must match the count exactly: one record means 1442 + 742 = 2184 bytes, and neither a
  // byte more nor less is accepted.
  if (count > kFaxBlockMaxRecords || size != kFaxBlockHeaderSize + kFaxRecordSize * count)
    return -1;
  return static_cast<long>(count);
}

int FaxBlockBuild(const void* jobTexts, const void* const* records, DWORD count, void** faxBlock,
                  DWORD* faxBlockSize) {
  if (faxBlock == nullptr || faxBlockSize == nullptr || jobTexts == nullptr ||
      count > kFaxBlockMaxRecords || (count > 0 && records == nullptr))
    return 0;
  const DWORD size = kFaxBlockHeaderSize + kFaxRecordSize * count;
  auto* block = static_cast<BYTE*>(PSMEM_ALLOC(size));
  if (block == nullptr) return 0;
  std::memcpy(block, kFaxSignature, kSignatureSize);
  const WORD n = static_cast<WORD>(count);
  std::memcpy(block + kFaxCountOffset, &n, 2);
  // The two texts, each kept terminated within its place.
  const auto* texts = static_cast<const BYTE*>(jobTexts);
  std::memcpy(block + kFaxTextsOffset, texts, 82);
  // Bytes 80 and 81 hold the last of the first text's 41 characters; zeroing them ends a text that
  // filled its place.
  std::memset(block + kFaxTextsOffset + 80, 0, 2);
  std::memcpy(block + kFaxTextsOffset + 82, texts + 82, kFaxJobTextsSize - 82);
  std::memset(block + kFaxTextsOffset + kFaxJobTextsSize - 2, 0, 2);
  for (DWORD i = 0; i < count; ++i) {
    if (records[i] == nullptr) {
      PSMEM_FREE(block);
      return 0;
    }
    // Fills the slots from the back: with three records, the first goes to slot 2 at offset 2926
    // and the last to slot 0 at 1442. Readers that push each record to the front of a list thereby
    // regain the original order.
    std::memcpy(block + kFaxBlockHeaderSize + kFaxRecordSize * (count - 1 - i), records[i],
                kFaxRecordSize);
  }
  *faxBlock = block;
  *faxBlockSize = size;
  return 1;
}

// No size is passed, so the block must already hold at least 1442 bytes; UiNonDevFaxBlockToJob
// runs FaxBlockCount first.
int FaxBlockGetHeader(const void* faxBlock, void* out) {
  if (faxBlock == nullptr || out == nullptr) return 0;
  std::memcpy(out, faxBlock, kFaxBlockHeaderSize);
  return 1;
}

int FaxBlockGetEntry(const void* faxBlock, DWORD size, DWORD n, void* out) {
  const long count = FaxBlockCount(faxBlock, size);
  // The negative count has to be excluded first, because as a DWORD it would be a huge limit for
  // n.
  if (count < 0 || n >= static_cast<DWORD>(count) || out == nullptr) return 0;
  std::memcpy(out, static_cast<const BYTE*>(faxBlock) + kFaxBlockHeaderSize + kFaxRecordSize * n,
              kFaxRecordSize);
  return 1;
}

int NonDevWriteBlock(HANDLE printer, const WCHAR* fileName, int mode, const void* faxBlock,
                     DWORD faxBlockSize, const void* block) {
  if (block == nullptr || (printer == nullptr && fileName == nullptr)) return 0;
  // A fax block is checked before any store is opened, so a malformed one leaves the earlier form
  // as it was.
  if (faxBlock != nullptr && FaxBlockCount(faxBlock, faxBlockSize) < 0) return 0;
  const DWORD faxSize = faxBlock ? faxBlockSize : 0;
  BYTE header[kNonDevHeaderSize];
  MakeHeader(header);
  // With a file name, the mode and the printer are not looked at.
  if (fileName != nullptr) return WriteJobFile(fileName, header, block, faxBlock, faxSize) ? 1 : 0;
  if (mode != kNonDevModePrinterData && mode != kNonDevModePerUser) return 0;
  const DWORD size = kNonDevFormSize + faxSize;
  Buffer form(size);
  if (form.get() == nullptr) return 0;
  std::memcpy(form.get(), header, kNonDevHeaderSize);
  std::memcpy(form.get() + kNonDevHeaderSize, block, kNonDeviceBlockSize);
  if (faxSize) std::memcpy(form.get() + kNonDevFormSize, faxBlock, faxSize);
  if (mode == kNonDevModePrinterData)
    return RegdatWriteChunkedValue(printer, kValueName, form.get(), size);
  return UsrRegSetValue(printer, &size, sizeof size, REG_DWORD, nullptr, kSizeName) &&
         UsrRegSetValue(printer, form.get(), size, REG_BINARY, nullptr, kValueName);
}

int NonDevReadBlock(HANDLE printer, const WCHAR* fileName, int mode, void** faxBlockCopy,
                    void* block) {
  if (block == nullptr || (printer == nullptr && fileName == nullptr)) return 0;
  if (faxBlockCopy != nullptr) *faxBlockCopy = nullptr;
  Buffer bytes;
  DWORD size = 0;
  if (!(fileName != nullptr ? ReadJobFile(fileName, &bytes, &size)
                            : ReadStored(printer, mode, &bytes, &size)))
    return 0;
  const BYTE* form = bytes.get();
  // The size test comes first because the signature and both header fields lie within the first 24
  // bytes.
  if (size < kNonDevHeaderSize || std::memcmp(form, kFormSignature, kSignatureSize) != 0 ||
      Load32(form + 16) != kNonDevVersion)
    return 0;
  // The block is copied as long as the form says, but never past its 2072
  // bytes nor past the bytes read.
  const DWORD blockSize = Load32(form + 20);
  // The subtraction cannot wrap, as size is at least 24 here. A blockSize below 2072 is accepted
  // and leaves the tail of the caller's block unchanged.
  if (blockSize > kNonDeviceBlockSize || size - kNonDevHeaderSize < blockSize) return 0;
  std::memcpy(block, form + kNonDevHeaderSize, blockSize);
  const DWORD rest = size - kNonDevHeaderSize - blockSize;
  // A caller that asks for no fax block gets a failure if the form has one, although its block is
  // already filled by then.
  if (faxBlockCopy == nullptr) return rest == 0 ? 1 : 0;
  const BYTE* fax = form + kNonDevHeaderSize + blockSize;
  if (FaxBlockCount(fax, rest) < 0) return 0;
  auto* copy = static_cast<BYTE*>(PSMEM_ALLOC(rest));
  if (copy == nullptr) return 0;
  std::memcpy(copy, fax, rest);
  *faxBlockCopy = copy;
  return 1;
}

int NonDevGetDefaultBlock(HANDLE printer, void* block) {
  if (block == nullptr) return 0;
  DddInstance* data = printer ? CdddOpen(printer) : nullptr;
  if (data == nullptr) return 0;
  void* settings = DmAllocSettings(kDmKindSettings);
  int ok = settings != nullptr && DdmBuildDefaults(data, settings, nullptr, u"DummyName");
  // The defaults are built as a whole settings buffer, in which the non-device block follows the
  // first kDriverDevmodeSize bytes. On failure the caller's block is not touched.
  if (ok)
    std::memcpy(block, static_cast<const BYTE*>(settings) + kDriverDevmodeSize,
                kNonDeviceBlockSize);
  DmFreeSettings(settings);
  CdddClose(data);
  return ok;
}

int UiNonDevJobToFaxBlock(DWORD count, const UiFaxJobRecord* faxJob, void** faxBlock,
                          DWORD* faxBlockSize) {
  // The count is limited before the walk because the pointer array below has a fixed 86 places.
  if (faxJob == nullptr || faxJob->destinations == nullptr || count > kFaxBlockMaxRecords)
    return 0;
  const void* records[kFaxBlockMaxRecords];
  UiComListNode* next = nullptr;
  for (DWORD i = 0; i < count; ++i) {
    records[i] = i == 0 ? UiComListFirst(faxJob->destinations, &next) : UiComListNext(next, &next);
    if (records[i] == nullptr) return 0;  // the list ends early
  }
  // The record itself is passed as the text bytes, which requires its two texts to occupy its
  // first 1424 bytes.
  return FaxBlockBuild(faxJob, records, count, faxBlock, faxBlockSize);
}

int UiNonDevFaxBlockToJob(const void* faxBlock, DWORD size, UiFaxJobRecord* faxJob) {
  const long count = FaxBlockCount(faxBlock, size);
  if (count < 0 || faxJob == nullptr || faxJob->destinations == nullptr) return 0;
  BYTE header[kFaxBlockHeaderSize];
  FaxBlockGetHeader(faxBlock, header);
  std::memcpy(faxJob, header + kFaxTextsOffset, kFaxJobTextsSize);
  faxJob->firstText[std::size(faxJob->firstText) - 1] = 0;
  faxJob->secondText[std::size(faxJob->secondText) - 1] = 0;
  for (DWORD n = 0; n < static_cast<DWORD>(count); ++n) {
    Buffer record(kFaxRecordSize);
    if (record.get() == nullptr || !FaxBlockGetEntry(faxBlock, size, n, record.get()) ||
        !UiComListPush(faxJob->destinations, 0, 0xFFFF, record.get()))
      return 0;
    // After a successful push the list owns the record, so the Buffer must let go of it; on
    // failure the Buffer frees it.
    record.release();
  }
  return 1;
}

int UiNonDevWriteFile(HANDLE printer, const WCHAR* fileName, int mode,
                      const UiFaxJobRecord* faxJob, const void* block) {
  if (faxJob == nullptr) return NonDevWriteBlock(printer, fileName, mode, nullptr, 0, block);
  const LONG count = UiComListCount(faxJob->destinations);
  Buffer fax;
  void* built = nullptr;
  DWORD faxSize = 0;
  // An empty list is valid and yields a fax block of just the 1442-byte header.
  if (count < 0 || !UiNonDevJobToFaxBlock(static_cast<DWORD>(count), faxJob, &built, &faxSize))
    return 0;
  fax.adopt(built);
  return NonDevWriteBlock(printer, fileName, mode, fax.get(), faxSize, block);
}

int UiNonDevReadFile(HANDLE printer, const WCHAR* fileName, int mode, UiFaxJobRecord* faxJob,
                     void* block) {
  void* copy = nullptr;
  // The request for a fax copy follows from the job record, so a record needs a form with a fax
  // block and no record needs one without.
  if (!NonDevReadBlock(printer, fileName, mode, faxJob ? &copy : nullptr, block)) return 0;
  if (faxJob == nullptr) return 1;
  Buffer fax;
  fax.adopt(copy);
  // The copy was checked whole by the read: its size follows from its count.
  const DWORD size = kFaxBlockHeaderSize + kFaxRecordSize * Load16(fax.get() + kFaxCountOffset);
  return UiNonDevFaxBlockToJob(fax.get(), size, faxJob);
}
