/*
 * Collects what the cover page needs into records that hold their own copies, so they stay usable
 * after the fax block or the driver data is gone. The destination comes from the PDEV's fax block,
 * the job settings and dial prefixes from items read one by one, and the paper from driver data
 * that is opened and closed within the call. The getters keep no state and can run in any order,
 * but the fax block must be in place before a destination is asked for. Null arguments answer -1
 * and leave the output untouched.
 */
#include "driver/job/FaxRecords.h"

#include <cstring>
#include <iterator>

#include "driver/common/RmPdev.h"
#include "driver/job/ComItemRead.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"

namespace {

// The two texts lie back to back: 18 + 82 = 100, and 100 + 1342 = 1442 is the end of the header.
// In characters the fields are 41 and 671 long, the same as the record's arrays, so a field filled
// to the end loses its last character to the terminator.
constexpr std::size_t kFaxCountOffset = 16;
constexpr std::size_t kHeaderText1 = 18;
constexpr std::size_t kHeaderText1Bytes = 82;
constexpr std::size_t kHeaderText2 = 100;
constexpr std::size_t kHeaderText2Bytes = 1342;

constexpr WORD kItemCommonText = 379;
constexpr WORD kItemDestinations = 380;
constexpr WORD kItemLayoutVariant = 1804;
constexpr WORD kItemPageCount = 1805;
constexpr WORD kItemCommonName = 1806;
constexpr WORD kItemMark1807 = 1807;
constexpr WORD kItemMark1808 = 1808;
constexpr WORD kItemPrefixSwitch = 1809;
constexpr WORD kItemSenderName = 1820;
constexpr WORD kItemSenderAddress = 1821;
constexpr WORD kItemSenderPhone = 1822;
constexpr WORD kItemSenderFax = 1823;
constexpr WORD kItemPrefixLine2 = 4629;
constexpr WORD kItemPrefixLine1 = 4631;

constexpr WORD kCoverPaperId = 9;

// Copies the UTF-16 text of `bytes` bytes at `from` (which need not be
// aligned) up to its terminator, at most `capacity` - 1 characters.
void CopyFieldText(const BYTE* from, std::size_t bytes, WCHAR* out, std::size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  std::size_t n = 0;
  // Two limits apply: one place in `out` stays free for the terminator, and a character is read
  // only if both its bytes lie in the field. With 82 bytes and a capacity of 41 the copy stops
  // after 40 characters; with a single byte it copies none.
  while (n + 1 < capacity && (n + 1) * sizeof(WCHAR) <= bytes) {
    WCHAR c;
    std::memcpy(&c, from + n * sizeof(WCHAR), sizeof c);
    if (c == 0) break;
    out[n++] = c;
  }
  out[n] = 0;
}

// N is deduced from the array, so the limit passed on is the size of the field being filled. A
// plain pointer does not compile here.
template <std::size_t N>
void ReadText(const RmPdev* pdev, WORD id, WCHAR (&out)[N]) {
  ComReadItemText(pdev, id, out, static_cast<int>(N));
}

// The whole size of the PDEV's fax block, from the record count of its
// header; the block was checked against that count when it was read.
DWORD BlockSize(const void* block) {
  WORD count = 0;
  std::memcpy(&count, static_cast<const BYTE*>(block) + kFaxCountOffset, sizeof count);
  // An impossible count answers 0 instead of a size that reaches beyond any valid block. Two
  // records give 1442 + 2 * 742 = 2926 bytes.
  if (count > kFaxBlockMaxRecords) return 0;
  return kFaxBlockHeaderSize + kFaxRecordSize * count;
}

}  // namespace

void FaxEntryText(const FaxDestinationRecord* destination, std::size_t offset, std::size_t chars,
                  WCHAR* out, std::size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  // Set before the checks, so a null destination or an offset past the entry gives an empty text
  // and not leftover characters.
  out[0] = 0;
  if (destination == nullptr || offset >= kFaxRecordSize) return;
  // The smaller of the field and the rest of the entry wins. For the company at 344 that is at
  // most 742 - 344 = 398 bytes or 199 characters, however many are asked for.
  std::size_t bytes = kFaxRecordSize - offset;
  if (bytes > chars * sizeof(WCHAR)) bytes = chars * sizeof(WCHAR);
  CopyFieldText(destination->entry + offset, bytes, out, capacity);
}

WORD FaxEntryWord(const FaxDestinationRecord* destination, std::size_t offset) {
  // The last offset that can be read is 740. Beyond it the answer is 0, which a caller cannot tell
  // from a stored 0.
  if (destination == nullptr || offset + sizeof(WORD) > kFaxRecordSize) return 0;
  WORD w;
  std::memcpy(&w, destination->entry + offset, sizeof w);
  return w;
}

int FaxGetDestination(RmPdev* pdev, DWORD index, FaxDestinationRecord* record) {
  if (pdev == nullptr || record == nullptr) return -1;
  const void* block = pdev->job.fax.faxBlock;
  if (block == nullptr) return -1;
  *record = FaxDestinationRecord{};
  // The record was cleared first, so an unknown index does not leave the previous destination's
  // data in it. The two header texts belong to the block and come out the same for every index.
  if (!FaxBlockGetEntry(block, BlockSize(block), index, record->entry)) return -1;
  const auto* header = static_cast<const BYTE*>(block);
  CopyFieldText(header + kHeaderText1, kHeaderText1Bytes, record->headerText1,
                std::size(record->headerText1));
  CopyFieldText(header + kHeaderText2, kHeaderText2Bytes, record->headerText2,
                std::size(record->headerText2));
  return 0;
}

int FaxGetJobRecord(RmPdev* pdev, FaxJobRecord* record) {
  if (pdev == nullptr || record == nullptr) return -1;
  FaxJobRecord& r = *record;
  r = FaxJobRecord{};
  r.layoutVariant = static_cast<WORD>(ComReadItem(pdev, kItemLayoutVariant));
  ReadText(pdev, kItemPageCount, r.pageCount);
  // Item 379 is consulted only with two or more destinations; with one, the result is 0 even when
  // the item is 1.
  r.commonText = ComReadItem(pdev, kItemDestinations) >= 2
                     ? static_cast<WORD>(ComReadItem(pdev, kItemCommonText))
                     : 0;
  ReadText(pdev, kItemCommonName, r.commonName);
  r.mark1807 = static_cast<WORD>(ComReadItem(pdev, kItemMark1807));
  r.mark1808 = static_cast<WORD>(ComReadItem(pdev, kItemMark1808));
  r.prefixSwitch = static_cast<WORD>(ComReadItem(pdev, kItemPrefixSwitch));
  ReadText(pdev, kItemSenderName, r.senderName);
  ReadText(pdev, kItemSenderAddress, r.senderAddress);
  ReadText(pdev, kItemSenderPhone, r.senderPhone);
  ReadText(pdev, kItemSenderFax, r.senderFax);
  return 0;
}

int FaxGetDialPrefixes(RmPdev* pdev, FaxDialPrefixes* record) {
  // The prefixes are device items, so unlike the job settings they also need the device block.
  if (pdev == nullptr || record == nullptr || pdev->deviceBlock == nullptr) return -1;
  *record = FaxDialPrefixes{};
  ReadText(pdev, kItemPrefixLine2, record->lineType2);
  ReadText(pdev, kItemPrefixLine1, record->lineType1);
  return 0;
}

int FaxGetCoverPaper(RmPdev* pdev, JobPaperGeometry* paper) {
  if (pdev == nullptr || paper == nullptr) return -1;
  DddInstance* data = CdddOpen(pdev->printer);
  if (data == nullptr) return -1;
  DddRecord* record = nullptr;
  DddPair size{}, smallest{}, leftTop{}, rightBottom{};
  // The chain stops at the first failure, so the later calls run only with a record that was read.
  const bool read = DAccessReadRecord(TRUE, data->model, data->common, kDddPaper, kCoverPaperId, 0,
                                      &record) == kDddOk &&
                    DAccessPaperGetSize(record, &size) == kDddOk &&
                    DAccessPaperGetMinSize(record, &smallest) == kDddOk &&
                    DAccessPaperGetMargins(record, &leftTop, &rightBottom) == kDddOk;
  // Released before `read` is tested, because the record may exist although its size or margins
  // could not be read. The driver data is closed last, on success and failure alike.
  if (record != nullptr) DAccessFreeRecord(reinterpret_cast<void**>(&record), kDddPaper);
  CdddClose(data);
  if (!read) return -1;
  JobPaperGeometry& g = *paper;
  g = JobPaperGeometry{};
  g.paperId = kCoverPaperId;
  g.width = size.a;
  g.height = size.b;
  g.printableWidth = smallest.a;
  g.printableHeight = smallest.b;
  // Half the difference, rounded up: heights 2970 and 2901 give (69 + 1) / 2 = 35. The subtraction
  // is done in INT and only the result is narrowed to 16 bits.
  g.printableX = static_cast<SHORT>((INT{size.a} - smallest.a + 1) / 2);
  g.printableY = static_cast<SHORT>((INT{size.b} - smallest.b + 1) / 2);
  g.zero1 = 0;
  g.zero2 = 0;
  // The margin pairs are (left, top) and (right, bottom); each margin goes
  // to its own word.
  g.marginLeft = static_cast<SHORT>(leftTop.a);
  g.marginRight = static_cast<SHORT>(rightBottom.a);
  g.marginTop = static_cast<SHORT>(leftTop.b);
  g.marginBottom = static_cast<SHORT>(rightBottom.b);
  return 0;
}
