// The preview's main window: the menu and keyboard table of the program's
// resources, a flat toolbar with the zoom box in its third slot, a status
// bar with the page size and page number, the view between them, and the
// window placement kept in "WINDOWINFO" of the settings file between runs.
// It fills the application's IPreviewFrame; PreviewWindowMaker makes it.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/accelerator.h"
#include "platform/ui/window.h"
#include "preview/pivlen/COrvinaView.h"
#include "preview/pivlen/CToolBarCmb.h"
#include "preview/pivlen/PreviewWindows.h"

class CMainFrame : public IPreviewFrame {
 public:
  CMainFrame(COrvinaDoc& doc, HINSTANCE resources, std::string profilePath);
  ~CMainFrame() override;
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // Makes the window at the placement of the settings file; false when the
  // window, its toolbar or its status bar cannot be made.
  bool Create();

  void ShowWindow(int showCommand) override;
  void UpdateWindow() override;
  void PostClose() override;
  void RunAboutBox() override;

  // The program's idle time: the view is painted when it is invalid, and
  // the toolbar buttons follow the view's update rules.
  void OnIdle();
  // The keyboard table (and Enter in the zoom box) applied to a message of
  // the loop; true when it took it.
  bool TranslateAccelerator(MSG* msg);

  HWND GetSafeHwnd() const { return window_; }
  HWND GetToolBar() const { return toolbar_.GetSafeHwnd(); }
  HWND GetStatusBar() const { return status_; }
  HWND GetZoomCombo() const { return combo_; }
  COrvinaView& GetView() { return view_; }

  // The sides (CBRS_ALIGN_ bits) of the frame that take docked bars.
  bool EnableDocking(DWORD sides);
  // Docks the bar at `side` (0: the first side both take, top first).
  bool DockControlBar(CToolBarCmb* bar, DWORD side = 0);

  // WINDOWINFO key := value as a decimal text.
  void WriteProfileInt(const char* section, const char* key, int value) const;

 private:
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  // The window's place and size from "WINDOWINFO" of the settings file.
  bool PreCreateWindow(CREATESTRUCTW& cs);
  int OnCreate();
  void OnClose();
  bool CreateToolBar();
  bool AddToolBarControl(int slot, int id, int width, int height, HWND* control, DWORD style);
  void FillZoomCombo();
  void LayOut();
  void OnInitMenuPopup(HMENU menu);
  // The prompt of the command `id` (its string's text before the line
  // break) in the status bar's first pane; the idle text for 0 or a command
  // without a prompt.
  void SetMessageText(UINT id);
  void NotePlaces();
  void TakeTestCommands();

  COrvinaView view_;
  HINSTANCE resources_;
  std::string profile_path_;
  HWND window_ = nullptr;
  CToolBarCmb toolbar_;
  HWND status_ = nullptr;
  HWND combo_ = nullptr;
  HACCEL accelerators_ = nullptr;
  std::string noted_places_;
  std::size_t commands_taken_ = 0;
};

// Makes the main frame over the application's document.
class PreviewWindowMaker : public IPreviewWindowMaker {
 public:
  explicit PreviewWindowMaker(HINSTANCE resources) : resources_(resources) {}
  std::unique_ptr<IPreviewFrame> MakeMainWindow(COrvinaDoc& doc,
                                                const std::string& profilePath) override;
  // Message 59160 with the file's name and the reason's text.
  void ReportOpenFailure(const std::string& path, COrvinaDoc::OpenFailure why) override;
  CMainFrame* GetFrame() const { return frame_; }

 private:
  HINSTANCE resources_;
  CMainFrame* frame_ = nullptr;
};
