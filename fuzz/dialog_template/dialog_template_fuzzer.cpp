// Feeds arbitrary bytes to the dialog template reader; whatever it accepts
// must write back to the same bytes and make a dialog (or fail cleanly when a
// control class is unknown), which is then destroyed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/ui/dialog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::DialogTemplate dialog;
  if (!platform::parse_dialog_template(data, size, &dialog)) return 0;
  std::vector<std::uint8_t> again;
  if (!platform::write_dialog_template(dialog, &again) ||
      again != std::vector<std::uint8_t>(data, data + size))
    std::abort();
  dialog.style &= ~WS_CHILD;  // no owner here: a top-level dialog
  HWND window = platform::create_dialog(nullptr, dialog, nullptr, nullptr, 0, 1, false);
  if (window != nullptr) {
    platform::dialog_key(window, VK_TAB);
    platform::dialog_key(window, VK_RETURN);
    DestroyWindow(window);
  }
  return 0;
}
