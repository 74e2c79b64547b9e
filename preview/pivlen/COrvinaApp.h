// The preview's application object. The graphics library runs the preview on
// a job file and waits; the user either starts printing or closes the window,
// and the exit code tells which: PreviewExitPrint (1) sends the job,
// PreviewExitClose (0) drops it.
//
// The settings file is "Marlet.ini" in the work folder ("Marlet" under the
// temporary folder; folder names compare without case), read and written
// through the platform's profile calls.
//
// Command line: the first argument that is not a flag ("-x", or "/" with
// letters only, such as "/M"; an absolute path is no flag) is the job file;
// more than one argument after the program's name lifts the preview size
// limit (the graphics library passes "/M"; only the count matters).
#pragma once

#include <memory>
#include <string>

#include "preview/pivlen/COrvinaDoc.h"
#include "preview/pivlen/PreviewWindows.h"

// Exit codes.
inline constexpr int PreviewExitClose = 0;
inline constexpr int PreviewExitPrint = 1;

class COrvinaApp {
 public:
  // `windows` makes the main window and its view (may be null: no windows).
  explicit COrvinaApp(IPreviewWindowMaker* windows);
  ~COrvinaApp();
  COrvinaApp(const COrvinaApp&) = delete;
  COrvinaApp& operator=(const COrvinaApp&) = delete;

  // The application of this process, or null.
  static COrvinaApp* Current();

  // Finds the settings file, makes the document, opens the job file named on
  // the command line (argv[0] is the program) and shows the main window with
  // the show code of "WINDOWFLAG" (5 when absent). False, with nothing shown,
  // when no file is named, the window cannot be made or the file cannot be
  // opened.
  bool InitInstance(int argc, const char* const* argv);
  // Ends the run: the main window and the document go (the document deletes
  // its temporary file), and the print flag is the exit code.
  int ExitInstance();
  // Opens `path` in the one document (a file dropped on the window comes
  // here too) and updates the views; the document, or null when the open
  // failed, after the user was told which file cannot be shown and why.
  // `path` is the user's name for the file: absolute, or relative to the
  // current folder.
  COrvinaDoc* OpenDocumentFile(const char* path);
  // The about box.
  void OnAppAbout();
  // "Start printing": print flag 1 and the main window closed.
  void StartPrinting();

  // The file the command line names: its first argument that is no flag
  // ("-x...", or "/" with letters only, such as "/M"); null when none is.
  static const char* FileArgument(int argc, const char* const* argv);

  // The temporary folder with "\Marlet\Marlet.ini" appended, into `buffer`
  // (260 characters); false, with the buffer untouched, when the temporary
  // folder is unknown or the path does not fit.
  static bool MakeProfilePath(char* buffer);

  const std::string& GetProfilePath() const { return profile_path_; }
  int GetPrintFlag() const { return print_flag_; }
  void SetPrintFlag(int flag) { print_flag_ = flag; }
  COrvinaDoc* GetDocument() const { return doc_.get(); }
  IPreviewFrame* GetMainWindow() const { return frame_.get(); }

 private:
  IPreviewWindowMaker* windows_;
  std::string profile_path_;
  int print_flag_ = PreviewExitClose;
  // The document outlives the window and its view, which point at it.
  std::unique_ptr<COrvinaDoc> doc_;
  std::unique_ptr<IPreviewFrame> frame_;
};
