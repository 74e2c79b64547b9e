#include "preview/pivlen/PivlenProgram.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/files/file_api.h"
#include "platform/ui/accelerator.h"
#include "platform/ui/message_loop.h"
#include "preview/pivlen/CMainFrame.h"
#include "preview/pivlen/COrvinaApp.h"

namespace {

// An end was asked from outside (a signal).
std::atomic<bool> g_end_requested{false};

void RequestEnd() {
  g_end_requested = true;
  // A message box or dialog up ends as its Cancel; the main loop then
  // closes the window.
  platform::end_modal_loops();
}

sigset_t EndSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, signal);
  return set;
}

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
// the keyboard table comes before translation. An end asked from outside
// closes the window from here, where no box or dialog is running: the
// window closes as by its close box.
void RunLoop(CMainFrame* frame) {
  MSG msg;
  bool closing = false;
  for (;;) {
    if (g_end_requested && !closing && frame != nullptr && IsWindow(frame->GetSafeHwnd())) {
      closing = true;
      PostMessageW(frame->GetSafeHwnd(), WM_CLOSE, 0, 0);
    }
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

void TakeEndRequests() {
  // Held by every thread (each inherits the mask of the thread that makes
  // it) and taken by one that waits for them and closes the window.
  const sigset_t set = EndSignals();
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  std::thread([set] {
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) == 0) RequestEnd();
    }
  }).detach();
}

int RunPivlen(int argc, const char* const* argv, HINSTANCE resources) {
  MakeSettingsFolder();
  PreviewWindowMaker windows(resources);
  COrvinaApp app(&windows);
  if (app.InitInstance(argc, argv)) {
    RunLoop(windows.GetFrame());
  }
  return app.ExitInstance();
}
