// The windows of the preview as the application and the document see them:
// the main window with its view, made over the one document when the program
// starts. The program's main frame and scrolling view fill these; tests
// attach recording ones. The document reaches its views only through
// IPreviewView; the application reaches the main window only through
// IPreviewFrame.
#pragma once

#include <memory>
#include <string>

#include "preview/pivlen/COrvinaDoc.h"

// A view of the document. A view attaches itself with COrvinaDoc::AddView
// and detaches with COrvinaDoc::RemoveView before it goes.
class IPreviewView {
 public:
  virtual ~IPreviewView() = default;
  // What the document shows has changed (a render, a page, an open).
  virtual void OnUpdate() = 0;
};

// The main window.
class IPreviewFrame {
 public:
  virtual ~IPreviewFrame() = default;
  // ShowWindow with a show code ("WINDOWFLAG": 5 normal, 3 maximised).
  virtual void ShowWindow(int showCommand) = 0;
  virtual void UpdateWindow() = 0;
  // Posts WM_CLOSE: the run ends once the message loop reaches it.
  virtual void PostClose() = 0;
  // The about box, modal.
  virtual void RunAboutBox() = 0;
};

// Makes the main window and its view over `doc` (the view attached to it),
// with the settings file at `profilePath`; null when the window cannot be
// made, which fails the start.
class IPreviewWindowMaker {
 public:
  virtual ~IPreviewWindowMaker() = default;
  virtual std::unique_ptr<IPreviewFrame> MakeMainWindow(COrvinaDoc& doc,
                                                        const std::string& profilePath) = 0;
  // Tells the user that the file `path` cannot be shown and why (a message
  // box over the main window when it is shown, else on its own).
  virtual void ReportOpenFailure(const std::string& path, COrvinaDoc::OpenFailure why) = 0;
};
