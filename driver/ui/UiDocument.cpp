#include "driver/ui/UiDocument.h"

#include "platform/ui/window.h"

UiSheetParam* UiGetSheetParam(HWND window) {
  if (window == nullptr) return nullptr;
  return reinterpret_cast<UiSheetParam*>(GetWindowLongPtrW(window, DWLP_USER));
}

UiDocument* UiGetPageData(HWND window) {
  UiSheetParam* param = UiGetSheetParam(window);
  return param != nullptr ? &param->document : nullptr;
}

int UiGetWorkingSettings(HWND window, void** settings, void** device) {
  const UiSheetParam* param = UiGetSheetParam(window);
  if (settings != nullptr) *settings = param != nullptr ? param->working.settings : nullptr;
  if (device != nullptr) *device = param != nullptr ? param->working.device : nullptr;
  return param != nullptr ? 1 : 0;
}

HWND UiCtxGetWindow(const UiCtrlContext* context) {
  return context != nullptr ? context->page : nullptr;
}

int UiCtxGetSettings(const UiCtrlContext* context, void** settings, void** device) {
  if (context == nullptr || settings == nullptr) return 0;
  *settings = context->settings;
  if (device == nullptr) return 0;
  *device = context->device;
  return 1;
}

DWORD UiCtxGetPageSlot(const UiCtrlContext* context) {
  return context != nullptr ? context->slot : kUiNoSlot;
}

UiCtrlHandler UiCtxGetHandler(const UiCtrlContext* context) {
  return context != nullptr ? context->handler : nullptr;
}

void UiMsgInfSetRecheck(UiCtrlContext* context, DWORD flag) {
  if (context != nullptr) context->recheck = flag;
}
