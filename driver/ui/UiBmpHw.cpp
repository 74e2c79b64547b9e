/*
 * Builds the draw list of a device-option picture from the picture records of the page's driver
 * data. UiBmpHwBuildPicture reads the records by ordinal, copies each condition chain into a flat
 * array, lets UiBmpHwEvaluate decide, and hands an accepted record's bitmap to UiBmpHwAddBitmap.
 * The list, its capacity and its count travel together by pointer, because growing the list
 * replaces its block. An entry with a null bitmap ends the list. Conditions must be evaluated
 * before their record is freed.
 */
#include "driver/ui/UiBmpHw.h"

#include <cstring>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/items/Item.h"
#include "driver/ui/UiBmpGrp.h"
#include "driver/ui/UiDocData.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_api.h"

namespace {

constexpr WORD kFirstDeviceFlag = 4097;
constexpr WORD kLastDeviceFlag = 4128;

bool group_end(BYTE connector) { return connector == 3 || connector == 4; }

// Equal values of the item's type: 1 equal, 0 different, -1 a type that
// never compares.
int same_value(WORD type, ULONGLONG current, const void* wanted) {
  // The item's type picks the width, and higher bits of the current value are dropped: for type 3,
  // 0x10002 equals a wanted 2. memcpy is used because the wanted bytes need not be aligned.
  switch (type) {
    case 1:
    case 4:
    case 5: {
      DWORD w = 0;
      std::memcpy(&w, wanted, sizeof(w));
      return static_cast<DWORD>(current) == w ? 1 : 0;
    }
    case 2:
    case 3: {
      WORD w = 0;
      std::memcpy(&w, wanted, sizeof(w));
      return static_cast<WORD>(current) == w ? 1 : 0;
    }
    case 8:
      return static_cast<BYTE>(current) == *static_cast<const BYTE*>(wanted) ? 1 : 0;
    case 6: {
      // For a text the 64-bit value is itself a pointer to the string.
      const auto* a = reinterpret_cast<const WCHAR*>(static_cast<ULONG_PTR>(current));
      const auto* b = static_cast<const WCHAR*>(wanted);
      if (a == nullptr) return -1;
      while (*a != 0 && *a == *b) ++a, ++b;
      // The loop stops at the end of a or at the first difference, so "ab" against "abc" compares
      // the terminator with "c" and is different.
      return *a == *b ? 1 : 0;
    }
    default:
      return -1;
  }
}

// The conditions of a picture record as the evaluation reads them, each
// value copied into a zeroed 8-byte slot (a text keeps its pointer), so that
// no comparison reads past what the record holds.
class RecordConditions {
 public:
  explicit RecordConditions(const DddChainList& chain) : count_(chain.count) {
    if (count_ == 0) return;
    // One block holds both arrays. The 8-byte slots come first so that both arrays stay aligned;
    // with 3 conditions the second array starts 24 bytes in.
    const std::size_t bytes = (sizeof(PictureCondition) + sizeof(ULONGLONG)) * count_;
    block_ = PSMEM_ALLOC(static_cast<DWORD>(bytes));
    if (block_ == nullptr) return;
    auto* slots = static_cast<ULONGLONG*>(block_);
    conditions_ = reinterpret_cast<PictureCondition*>(slots + count_);
    for (WORD i = 0; i < count_; ++i) {
      const DddChainedCondition& c = chain.items[i];
      const DddValue& v = c.condition.value;
      // A value shorter than 8 bytes leaves the rest of its slot zero. A value without data points
      // at the zeroed slot, so it compares as 0, or as an empty text.
      slots[i] = 0;
      const void* value = &slots[i];
      // The text is not copied, so the array is usable only while the record's data exists.
      if (v.type == kDddText && v.data != nullptr) {
        value = v.data;
      } else if (v.data != nullptr) {
        std::memcpy(&slots[i], v.data,
                    v.heldSize < sizeof(ULONGLONG) ? v.heldSize : sizeof(ULONGLONG));
      }
      conditions_[i] = PictureCondition{c.condition.op, c.condition.item, value, c.connector};
    }
  }
  ~RecordConditions() {
    if (block_ != nullptr) PSMEM_FREE(block_);
  }
  // A copy would free the same block a second time.
  RecordConditions(const RecordConditions&) = delete;
  RecordConditions& operator=(const RecordConditions&) = delete;
  // An empty chain counts as made although get() is null; UiBmpHwEvaluate accepts a count of 0
  // before it looks at the pointer.
  bool made() const { return count_ == 0 || conditions_ != nullptr; }
  const PictureCondition* get() const { return conditions_; }
  LONG count() const { return count_; }

 private:
  WORD count_;
  void* block_ = nullptr;
  PictureCondition* conditions_ = nullptr;
};

// Adds the bitmap of an accepted record: 0 added or skipped, 2 no memory, 4
// the driver data cannot be read.
WORD add_record_bitmap(DddInstance* instance, const DddRecord* record, HDC dc,
                       PreviewBitmapItem** list, LONG* capacity, LONG* count) {
  WORD x = 0;
  WORD y = 0;
  BYTE* bits = nullptr;
  DWORD bytes = 0;
  if (DAccessGetBitmapBits(instance->model, instance->common, record, &x, &y, &bits, &bytes) !=
      kDddOk)
    return 4;
  const WORD added = UiBmpHwAddBitmap(dc, reinterpret_cast<const BITMAPINFOHEADER*>(bits), bytes, x,
                                      y, list, capacity, count);
  // The bits can go at once, since CreateDIBitmap has copied them into the bitmap.
  PSMEM_FREE(bits);
  // Any other failure becomes success, so one unusable bitmap leaves out only itself and not the
  // whole picture.
  return added == kUiBmpNoMemory ? kUiBmpNoMemory : kUiBmpOk;
}

}  // namespace

int UiBmpHwConditionApplies(const PictureCondition* condition, DWORD controlId) {
  if (condition == nullptr) return 0;
  if (controlId == 1187) return 1;
  if (controlId == 1310)
    return condition->itemId >= kFirstDeviceFlag && condition->itemId <= kLastDeviceFlag ? 1 : 0;
  return 0;
}

int UiBmpHwTestCondition(const PictureCondition* condition, BYTE compareMode,
                         const UiSetDat* working) {
  if (condition == nullptr || condition->value == nullptr || working == nullptr) return -1;
  WORD type = 0;
  DWORD size = 0;
  ULONGLONG value = 0;
  if (ItemGetValue(condition->itemId, working->settings, working->device, &type, &size, &value) !=
      kItemOk)
    return -1;
  const int same = same_value(type, value, condition->value);
  // This comes before the compare mode is looked at, so a type that cannot be compared does not
  // hold for "different" either.
  if (same < 0) return 1;
  const bool holds = compareMode == 2 ? same == 0 : same == 1;
  return holds ? 0 : 1;
}

int UiBmpHwEvaluate(const PictureCondition* conditions, LONG count, DWORD controlId,
                    const UiSetDat* working) {
  if (count <= 0) return 1;
  if (conditions == nullptr) return 0;
  bool holds = false;
  LONG i = 0;
  while (i < count) {
    const PictureCondition& c = conditions[i];
    int r = 1;
    // A condition that does not count for the control is treated as failed, not passed over: item
    // 16 on control 1310 gives 0.
    if (UiBmpHwConditionApplies(&c, controlId)) {
      r = UiBmpHwTestCondition(&c, c.compareMode, working);
      if (r < 0) return -1;
    }
    holds = r == 0;
    // One group that holds to its end accepts the record; later groups are not tested.
    if (holds && group_end(c.connector)) return 1;
    if (holds && c.connector == 2) {
      // The rest of the "or" chain is not needed.
      LONG j = i + 1;
      while (j < count - 1 && conditions[j].connector == 2) ++j;
      if (j < count && group_end(conditions[j].connector)) return 1;
      // Goes on behind the last member of the chain with holds still true. For a holding condition
      // with connector 2 and then one with connector 0, i becomes 2 and the result is 1.
      i = j + 1;
    } else if (!holds && c.connector != 2 && !group_end(c.connector)) {
      // The group fails: go on after its end, if it has one.
      LONG j = i + 1;
      while (j < count && !group_end(conditions[j].connector)) ++j;
      // With connectors 0, 3, 4 and a failing first condition, j stops at 1 and the next group
      // starts at 2. Without a group end, the very next condition is tried.
      i = j < count ? j + 1 : i + 1;
    } else {
      ++i;
    }
  }
  return holds ? 1 : 0;
}

WORD UiBmpHwAddBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD size, INT x, INT y,
                      PreviewBitmapItem** list, LONG* capacity, LONG* count) {
  if (header == nullptr || list == nullptr || *list == nullptr || capacity == nullptr ||
      count == nullptr)
    return kUiBmpFailure;
  // The depth is read only when the header fits; a shorter block gives 0 and is refused before
  // other fields are read.
  const WORD bits = size >= sizeof(BITMAPINFOHEADER) ? header->biBitCount : 0;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return kUiBmpFailure;
  platform::gdi::DibView view;
  const LONG colours = UiBmpGrpColorCount(header);
  // header_bytes must be checked against size before the subtraction, which would wrap round in
  // unsigned arithmetic.
  if (colours < 0 || header->biSize != sizeof(BITMAPINFOHEADER) ||
      !platform::gdi::read_dib_header(reinterpret_cast<const BITMAPINFO*>(header), size,
                                      DIB_RGB_COLORS, &view) ||
      view.header_bytes > size ||
      !platform::gdi::attach_dib_bits(&view,
                                      reinterpret_cast<const BYTE*>(header) + view.header_bytes,
                                      size - view.header_bytes, std::uint64_t(view.height)))
    return kUiBmpFailure;
  // Room is needed for the new entry and the end entry. With capacity 10, a count of 8 still fits,
  // and a count of 9 grows the list to 15.
  if (*capacity - *count < 2) {
    const LONG grown = *capacity + kUiBmpHwGrowth;
    PreviewBitmapItem* bigger = UiBmpAllocList(grown - 1);
    // The old list is still whole here and remains the caller's.
    if (bigger == nullptr) return kUiBmpNoMemory;
    std::memcpy(bigger, *list, sizeof(PreviewBitmapItem) * static_cast<std::size_t>(*count));
    PSMEM_FREE(*list);
    *list = bigger;
    *capacity = grown;
  }
  // Made after the growth, so running out of memory leaves no bitmap to delete.
  HBITMAP bitmap = CreateDIBitmap(dc, header, CBM_INIT,
                                  reinterpret_cast<const BYTE*>(header) + view.header_bytes,
                                  reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS);
  if (bitmap == nullptr) return kUiBmpMissingResource;
  (*list)[(*count)++] = PreviewBitmapItem{bitmap, x, y};
  (*list)[*count] = PreviewBitmapItem{nullptr, 0, 0};
  return kUiBmpOk;
}

WORD UiBmpHwBuildPicture(HWND window, HWND page, DWORD controlId, const UiSetDat* working,
                         PreviewBitmapItem** list) {
  if (list == nullptr) return kUiBmpMissingArgument;
  *list = nullptr;
  if (window == nullptr || page == nullptr || working == nullptr || !UiSetDatValid(working))
    return kUiBmpMissingArgument;
  DddInstance* instance = UiDataGetDdd(page);
  if (instance == nullptr || instance->model == nullptr || instance->common == nullptr)
    return kUiBmpFailure;
  HDC dc = GetDC(window);
  if (dc == nullptr) return kUiBmpFailure;
  PreviewBitmapItem* items = UiBmpAllocList(kUiBmpHwFirstRoom - 1);
  LONG capacity = kUiBmpHwFirstRoom;
  LONG count = 0;
  WORD result = items != nullptr ? kUiBmpOk : kUiBmpNoMemory;
  // Ordinals start at 1; the test for 0 ends the loop when the WORD wraps after 65535.
  for (WORD n = 1; result == kUiBmpOk && n != 0; ++n) {
    DddRecord* record = nullptr;
    const int code = DAccessReadRecordByOrdinal(TRUE, instance->model, instance->common,
                                                kDddPictureHeader, n, &record);
    // Running out of records is the normal end, not an error.
    if (code == kDddNotFound) break;
    if (code != kDddOk || record == nullptr) {
      result = code == kDddNoMemory ? kUiBmpNoMemory : 4;
      break;
    }
    const RecordConditions conditions(
        reinterpret_cast<const DddPictureHeader*>(record)->conditions);
    int accepted = 0;
    if (!conditions.made()) {
      result = kUiBmpNoMemory;
    } else {
      accepted = UiBmpHwEvaluate(conditions.get(), conditions.count(), controlId, working);
      if (accepted < 0) result = kUiBmpReadFailure;
    }
    if (result == kUiBmpOk && accepted == 1)
      result = add_record_bitmap(instance, record, dc, &items, &capacity, &count);
    // Reached after a failed evaluation too, so the record is released before the loop condition
    // sees the result.
    void* block = record;
    DAccessFreeRecord(&block, kDddPictureHeader);
  }
  ReleaseDC(window, dc);
  if (result != kUiBmpOk) {
    UiBmpFreeList(items);
    return result;
  }
  *list = items;
  return kUiBmpOk;
}
