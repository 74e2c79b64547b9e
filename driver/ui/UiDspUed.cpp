// The saved setting stored at sheet close.
#include "driver/ui/UiDspUed.h"

#include "driver/settings/store/UsrReg.h"

int UiDspUedSaveOnClose(const UiDocument* document, const void* settings, DWORD appliedFlag) {
  // The document is tested before its printer is read, so a null document ends here.
  if (appliedFlag == 0 || document == nullptr || document->printer == nullptr ||
      settings == nullptr) {
    return 0;
  }
  // The three nulls are the name, comment and flag, none given here.
  return UsrRegWriteFavorite(document->printer, kUiDspUedCloseSetting, settings, nullptr, nullptr,
                             nullptr) != 0
             ? 1
             : 0;
}
