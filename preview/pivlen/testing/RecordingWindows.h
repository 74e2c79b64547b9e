// Windows of the preview's tests: a main window and a view that record what
// the application and the document ask of them, in one event list.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "preview/pivlen/COrvinaDoc.h"
#include "preview/pivlen/PreviewWindows.h"

namespace preview_test {

// Registers itself with the document for exactly its own lifetime. The document is handed a bare
// pointer and is called again from the destructor, so it must outlive the view.
class RecordingView : public IPreviewView {
 public:
  RecordingView(COrvinaDoc& doc, std::vector<std::string>& events) : doc_(doc), events_(events) {
    doc_.AddView(this);
  }
  ~RecordingView() override { doc_.RemoveView(this); }
  void OnUpdate() override {
    ++updates;
    // Reads the state at the moment of the call, so the event shows what the document held when it
    // notified, not what it holds when the test checks.
    events_.push_back("update " + std::to_string(doc_.GetShownState()));
  }
  int updates = 0;

 private:
  COrvinaDoc& doc_;
  std::vector<std::string>& events_;
};

class RecordingFrame : public IPreviewFrame {
 public:
  // The view takes the parameter `events` because `events_` is declared after `view` and is not
  // yet bound here.
  RecordingFrame(COrvinaDoc& doc, std::vector<std::string>& events)
      : view(doc, events), events_(events) {}
  // Runs before the member view is torn down, so "destroyed" is recorded while the view is still
  // registered with the document.
  ~RecordingFrame() override { events_.push_back("destroyed"); }
  void ShowWindow(int showCommand) override {
    events_.push_back("show " + std::to_string(showCommand));
  }
  void UpdateWindow() override { events_.push_back("paint"); }
  void PostClose() override { events_.push_back("close"); }
  void RunAboutBox() override { events_.push_back("about"); }
  RecordingView view;

 private:
  std::vector<std::string>& events_;
};

// Owns the event list that its frames and their views write to by reference, so it must outlive
// every frame it makes.
class RecordingWindowMaker : public IPreviewWindowMaker {
 public:
  std::unique_ptr<IPreviewFrame> MakeMainWindow(COrvinaDoc& doc,
                                                const std::string& profilePath) override {
    events.push_back("made");
    profile = profilePath;
    // The event and the profile are already recorded here, so a test of failed creation can still
    // check both.
    if (fail) return nullptr;
    auto frame = std::make_unique<RecordingFrame>(doc, events);
    // Borrowed pointer: the caller owns the frame, and `last` dangles once that frame is
    // destroyed.
    last = frame.get();
    return frame;
  }
  void ReportOpenFailure(const std::string& path, COrvinaDoc::OpenFailure why) override {
    events.push_back("report " + std::to_string(static_cast<int>(why)));
    reported = path;
  }
  bool fail = false;
  std::vector<std::string> events;
  std::string reported;
  std::string profile;
  RecordingFrame* last = nullptr;
};

}  // namespace preview_test
