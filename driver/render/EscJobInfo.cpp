#include "driver/render/EscJobInfo.h"

#include <cstring>

#include "driver/common/RenderServices.h"
#include "driver/render/Pdev.h"
#include "driver/render/SheetStamp.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/items/Item.h"

// The six blocks of the stored job information, by field: user name, user
// and computer, document name, one no field fills, date, time. A block holds
// as many characters as its field of the record.
struct JobInfoStore {
  WCHAR* fields[6];
};

namespace {

enum Field { kUserName = 0, kUserAndComputer = 1, kDocumentName = 2, kDate = 4, kTime = 5 };

constexpr DWORD kFieldChars[6] = {64, 32, 260, 0, 11, 6};

constexpr WORD kItemUserSource = 4615;  // 1: item 4609, 5: item 4638
constexpr WORD kItemUserText1 = 4609;
constexpr WORD kItemUserText5 = 4638;
constexpr WORD kPositionOff = 0xFFFF;

// Copies at most `chars` - 1 characters of `source`, which holds at most
// `sourceChars`, and terminates the copy.
void CopyText(WCHAR* target, DWORD chars, const WCHAR* source, DWORD sourceChars) {
  DWORD n = 0;
  while (n + 1 < chars && n < sourceChars && source[n] != 0) {
    target[n] = source[n];
    ++n;
  }
  target[n] = 0;
}

// Stores one field; false when its block cannot be had.
bool Store(JobInfoStore* store, int field, const WCHAR* text, DWORD textChars) {
  if (text == nullptr || textChars == 0 || text[0] == 0) return true;
  WCHAR*& block = store->fields[field];
  if (block == nullptr)
    block = static_cast<WCHAR*>(PSMEM_ALLOC(kFieldChars[field] * sizeof(WCHAR)));
  if (block == nullptr) return false;
  CopyText(block, kFieldChars[field], text, textChars);
  return true;
}

// The text of a device-block text item, bounded by the item's own size; a
// null text when it cannot be read.
const WCHAR* DeviceText(RmPdev* pdev, WORD id, DWORD* chars) {
  *chars = 0;
  WORD type = 0;
  DWORD size = 0;
  ULONGLONG slot = 0;
  if (ItemGetValue(id, &pdev->settings, pdev->deviceBlock, &type, &size, &slot) != kItemOk ||
      type != kItemTypeText)
    return nullptr;
  const WCHAR* text = nullptr;
  std::memcpy(&text, &slot, sizeof text);
  *chars = size / sizeof(WCHAR);
  return text;
}

// A stored field into the record's field while its stamp position is on.
void Give(const JobInfoStore* store, int field, WORD position, WCHAR* target, DWORD chars) {
  const WCHAR* block = store->fields[field];
  if (position == kPositionOff || block == nullptr) {
    target[0] = 0;
    return;
  }
  CopyText(target, chars, block, kFieldChars[field]);
}

}  // namespace

int EscJobInfoSet(RmPdev* pdev, const JobInfoRecord* record) {
  if (pdev == nullptr || record == nullptr) return -1;
  JobInfoStore*& store = pdev->job.storedJobInfo;
  if (store == nullptr) store = static_cast<JobInfoStore*>(PSMEM_ALLOC(sizeof(JobInfoStore)));
  if (store == nullptr) return -1;
  bool ok = Store(store, kUserName, record->userName, 64);
  const WCHAR* user = record->userAndComputer;
  DWORD userChars = 32;
  if (pdev->deviceBlock != nullptr) {
    const WORD source = PdevGetItemWord(pdev, kItemUserSource);
    if (source == 1) user = DeviceText(pdev, kItemUserText1, &userChars);
    if (source == 5) user = DeviceText(pdev, kItemUserText5, &userChars);
  }
  ok = Store(store, kUserAndComputer, user, userChars) && ok;
  ok = Store(store, kDate, record->date, 11) && ok;
  ok = Store(store, kTime, record->time, 6) && ok;
  return ok ? 1 : -1;
}

int EscJobInfoGet(RmPdev* pdev, JobInfoRecord* record) {
  if (pdev == nullptr || record == nullptr) return -1;
  const JobInfoStore* store = pdev->job.storedJobInfo;
  const JobSettings& job = pdev->job.settings;
  // The sheets of the output, which may hold fewer pages than a side.
  const auto sheets = static_cast<WORD>(SheetStampSheetsDone(pdev));
  if (store == nullptr) {
    record->stampValue = 0;
    record->userName[0] = 0;
    record->userAndComputer[0] = 0;
    record->documentName[0] = 0;
    record->date[0] = 0;
    record->time[0] = 0;
    record->sheetNumber = sheets;
    return -1;
  }
  record->stampValue = static_cast<uint32_t>(job.jobInfoPresent);
  for (int i = 0; i < 6; ++i) record->stampPositions[i] = static_cast<WORD>(job.jobInfoMarkers[i]);
  const uint16_t* at = record->stampPositions;
  Give(store, kUserName, at[0], record->userName, 64);
  Give(store, kUserAndComputer, at[1], record->userAndComputer, 32);
  if (at[2] == kPositionOff)
    record->documentName[0] = 0;
  else
    CopyText(record->documentName, 260, pdev->job.names.documentName, kJobDocumentNameChars + 1);
  Give(store, kDate, at[4], record->date, 11);
  Give(store, kTime, at[5], record->time, 6);
  record->sheetNumber = static_cast<uint16_t>(sheets + 1);
  return 1;
}

void EscJobInfoFree(RmPdev* pdev) {
  if (pdev == nullptr || pdev->job.storedJobInfo == nullptr) return;
  JobInfoStore* store = pdev->job.storedJobInfo;
  for (WCHAR*& block : store->fields) {
    if (block != nullptr) PSMEM_FREE(block);
    block = nullptr;
  }
  PSMEM_FREE(store);
  pdev->job.storedJobInfo = nullptr;
}
