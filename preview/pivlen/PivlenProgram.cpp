#include "preview/pivlen/PivlenProgram.h"

#include <string>

#include "platform/files/file_api.h"
#include "platform/ui/accelerator.h"
#include "platform/ui/message_loop.h"
#include "preview/pivlen/CMainFrame.h"
#include "preview/pivlen/COrvinaApp.h"

namespace {

// The settings folder ("Marlet" under the temporary folder) made when it is
// missing, so that the settings written during the run have a place.
void MakeSettingsFolder() {
  char profile[MAX_PATH] = {};
  if (!COrvinaApp::MakeProfilePath(profile)) return;
  std::string folder(profile);
  const std::size_t sep = folder.find_last_of("\\/");
  if (sep == std::string::npos) return;
  folder.resize(sep);
  CreateDirectoryA(folder.c_str(), nullptr);
}

// The message loop: the toolbar follows the view whenever nothing waits;
// the keyboard table comes before translation.
void RunLoop(CMainFrame* frame) {
  MSG msg;
  for (;;) {
    if (frame != nullptr && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) &&
        IsWindow(frame->GetSafeHwnd()))
      frame->OnIdle();
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) return;
    if (frame == nullptr || !IsWindow(frame->GetSafeHwnd()) || !frame->TranslateAccelerator(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

}  // namespace

int RunPivlen(int argc, const char* const* argv, HINSTANCE resources) {
  MakeSettingsFolder();
  PreviewWindowMaker windows(resources);
  COrvinaApp app(&windows);
  if (app.InitInstance(argc, argv)) RunLoop(windows.GetFrame());
  return app.ExitInstance();
}
