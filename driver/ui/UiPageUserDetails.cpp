// The user-details setup dialog (slot 23) that the Configuration page opens:
// which setting item its name and identification rows edit for a set and a
// kind of user identification.
#include "driver/ui/UiCom.h"
#include "driver/ui/UiPagesConfig.h"

namespace {

constexpr DWORD kFeatureZeroKind = 0x80000;
constexpr DWORD kFeatureCodedPassCodes = 0x200000;
constexpr WORD kKindCombo = 5399;

}  // namespace

int UiDspHdrMapUserItem(const UiDocument* document, WORD value, BYTE key,
                        const UiUserItemMapRow* rows, WORD storeValue, UiUserItemValue* record,
                        WORD* itemId, int* coded) {
  if (rows == nullptr || record == nullptr || itemId == nullptr || coded == nullptr) return 0;
  *itemId = kUiNoItem;
  *coded = 0;
  WORD kept = 0;
  const bool zeroCounts = UiComTestFeatureBit(document, kFeatureZeroKind) != 0;
  if (value != 0 || zeroCounts) {
    for (int n = 0; n < kUiUserItemMapRows; ++n) {
      if (rows[n].key == key && rows[n].value == value) {
        *itemId = rows[n].itemId;
        kept = rows[n].keptValue;
        break;
      }
    }
  }
  if ((*itemId == 4636 || *itemId == 4651) &&
      UiComTestFeatureBit(document, kFeatureCodedPassCodes) != 0) {
    *itemId = *itemId == 4636 ? 4653 : 4652;
    *coded = 1;
  }
  *record = UiUserItemValue{kKindCombo, kept, 1, value, storeValue};
  return 1;
}
