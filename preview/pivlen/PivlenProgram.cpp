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

// The shown main window, which an end request closes; null before it shows
// and once it is gone.
std::atomic<HWND> g_shown_frame{nullptr};
// An end request came while no main window was shown.
std::atomic<bool> g_end_requested{false};

void RequestEnd() {
  g_end_requested = true;
  if (HWND frame = g_shown_frame.load()) PostMessageW(frame, WM_CLOSE, 0, 0);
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
    CMainFrame* frame = windows.GetFrame();
    if (frame != nullptr) {
      g_shown_frame = frame->GetSafeHwnd();
      if (g_end_requested) PostMessageW(frame->GetSafeHwnd(), WM_CLOSE, 0, 0);
    }
    RunLoop(frame);
  }
  g_shown_frame = nullptr;
  return app.ExitInstance();
}
