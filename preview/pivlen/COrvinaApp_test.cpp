// The preview application: command lines, the exit code, the settings file
// in the work folder, and what it asks of its main window.
#include "preview/pivlen/COrvinaApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/profile.h"
#include "preview/pivlen/testing/PageFileFixture.h"
#include "preview/pivlen/testing/RecordingWindows.h"

namespace {

namespace fs = std::filesystem;
using namespace page_test;

class PreviewApplication : public page_file_test::PageFileFixture {
 protected:
  std::string ini() const { return work_ + "/Marlet.ini"; }

  // Runs the start with the arguments after the program's name.
  bool start(COrvinaApp& app, const std::vector<std::string>& args) {
    std::vector<const char*> argv{"pivlen"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return app.InitInstance(static_cast<int>(argv.size()), argv.data());
  }

  std::string page() { return put(text_page(300, 200, 1), "job"); }

  preview_test::RecordingWindowMaker windows_;
};

TEST_F(PreviewApplication, CommandLines) {
  const std::string job = page();
  const std::string missing = pages_ + "/missing.tif";
  const struct {
    std::vector<std::string> args;
    bool started, limit;
    std::vector<std::string> events;
  } cases[] = {
      {{}, false, true, {}},
      {{job}, true, true, {"made", "update 1", "update 1", "show 5", "paint"}},
      {{job, "/M"}, true, false, {"made", "update 1", "update 1", "show 5", "paint"}},
      {{job, "second"}, true, false, {"made", "update 1", "update 1", "show 5", "paint"}},
      {{"/M", job}, true, false, {"made", "update 1", "update 1", "show 5", "paint"}},
      {{"/M"}, false, true, {}},
      {{missing}, false, true, {"made", "report 1", "destroyed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + " ...");
    windows_.events.clear();
    COrvinaApp app(&windows_);
    EXPECT_EQ(COrvinaApp::Current(), &app);
    EXPECT_EQ(start(app, c.args), c.started);
    EXPECT_EQ(windows_.events, c.events);
    ASSERT_NE(app.GetDocument(), nullptr);
    EXPECT_EQ(app.GetDocument()->IsSizeLimited(), c.limit);
    if (c.started) {
      EXPECT_EQ(app.GetDocument()->GetPathName(), job);
    }
    EXPECT_EQ(app.ExitInstance(), PreviewExitClose);
  }
  EXPECT_EQ(COrvinaApp::Current(), nullptr);
}

// The name on the command line is the user's: a relative one starts at the
// current folder; a file that cannot be shown is reported with its full
// name and the reason before the start fails.
TEST_F(PreviewApplication, NamesAreTheUsersAndFailuresAreReported) {
  const std::string job = page();
  std::ofstream(pages_ + "/notes.txt") << "no image";
  const fs::path before = fs::current_path();
  fs::current_path(pages_);
  const struct {
    std::string name;
    bool started;
    std::string shown_or_reported;
    std::vector<std::string> events;
  } cases[] = {
      {"job.tif", true, job, {"made", "update 1", "update 1", "show 5", "paint"}},
      {"./../pages/job.tif", true, job, {"made", "update 1", "update 1", "show 5", "paint"}},
      {"gone.tif", false, pages_ + "/gone.tif", {"made", "report 1", "destroyed"}},
      {"notes.txt", false, pages_ + "/notes.txt", {"made", "report 4", "destroyed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    windows_.events.clear();
    windows_.reported.clear();
    COrvinaApp app(&windows_);
    EXPECT_EQ(start(app, {c.name}), c.started);
    EXPECT_EQ(windows_.events, c.events);
    EXPECT_EQ(c.started ? app.GetDocument()->GetPathName() : windows_.reported,
              c.shown_or_reported);
    EXPECT_EQ(app.ExitInstance(), PreviewExitClose);
  }
  fs::current_path(before);
}

TEST_F(PreviewApplication, AWindowThatCannotBeMadeFailsTheStart) {
  windows_.fail = true;
  COrvinaApp app(&windows_);
  EXPECT_FALSE(start(app, {page()}));
  EXPECT_EQ(windows_.events, (std::vector<std::string>{"made"}));
  EXPECT_EQ(app.ExitInstance(), PreviewExitClose);
}

TEST_F(PreviewApplication, OnlyStartPrintingGivesExitCodeOne) {
  const std::string job = page();
  {
    COrvinaApp app(&windows_);
    ASSERT_TRUE(start(app, {job}));
    windows_.events.clear();
    app.StartPrinting();
    EXPECT_EQ(windows_.events, (std::vector<std::string>{"close"}));
    EXPECT_EQ(app.ExitInstance(), PreviewExitPrint);
  }
  {
    // Closed any other way; the about box changes nothing.
    COrvinaApp app(&windows_);
    ASSERT_TRUE(start(app, {job}));
    windows_.events.clear();
    app.OnAppAbout();
    EXPECT_EQ(windows_.events, (std::vector<std::string>{"about"}));
    EXPECT_EQ(app.ExitInstance(), PreviewExitClose);
  }
  {
    // A failed start.
    COrvinaApp app(&windows_);
    EXPECT_FALSE(start(app, {pages_ + "/missing.tif"}));
    EXPECT_EQ(app.ExitInstance(), PreviewExitClose);
  }
}

TEST_F(PreviewApplication, SettingsFileInTheWorkFolder) {
  char path[MAX_PATH] = {};
  ASSERT_TRUE(COrvinaApp::MakeProfilePath(path));
  EXPECT_EQ(std::string(path), root_.path() + "/tmp\\Marlet\\Marlet.ini");
  // Without "WINDOWINFO": shown normally, the fit box 752 x 660; the
  // conversion settings are written back into the work folder's file.
  {
    COrvinaApp app(&windows_);
    ASSERT_TRUE(start(app, {page()}));
    EXPECT_EQ(app.GetProfilePath(), path);
    EXPECT_EQ(windows_.profile, path);
    EXPECT_EQ(windows_.events.at(windows_.events.size() - 2), "show 5");
    EXPECT_EQ(app.GetDocument()->GetFitWidth(), 752);
    EXPECT_EQ(app.GetDocument()->GetFitHeight(), 660);
    app.ExitInstance();
  }
  EXPECT_EQ(GetPrivateProfileIntA("SCALEINFO", "RESOLUTION", 0, ini().c_str()), 96u);
  // A window closed maximised opens maximised.
  WritePrivateProfileStringA("WINDOWINFO", "WINDOWFLAG", "3", ini().c_str());
  windows_.events.clear();
  COrvinaApp app(&windows_);
  ASSERT_TRUE(start(app, {page()}));
  EXPECT_EQ(windows_.events.at(windows_.events.size() - 2), "show 3");
  app.ExitInstance();
}

TEST_F(PreviewApplication, PageFileJobAndDroppedFile) {
  const std::string job = save(this->job({{text_page(200, 100, 2), text_page(200, 100, 3)}}));
  COrvinaApp app(&windows_);
  ASSERT_TRUE(start(app, {job, "/M"}));
  const std::string mlt = app.GetDocument()->GetTempFileName();
  ASSERT_TRUE(fs::exists(mlt));
  // A dropped TIFF replaces it; a file that cannot be opened is refused.
  const std::string tif = page();
  EXPECT_EQ(app.OpenDocumentFile(tif.c_str()), app.GetDocument());
  EXPECT_FALSE(fs::exists(mlt));
  EXPECT_EQ(app.OpenDocumentFile((pages_ + "/missing.tif").c_str()), nullptr);
  EXPECT_EQ(app.GetDocument()->GetPathName(), tif);
  // The end of the run deletes the temporary file of the document shown.
  ASSERT_NE(app.OpenDocumentFile(job.c_str()), nullptr);
  const std::string second = app.GetDocument()->GetTempFileName();
  ASSERT_TRUE(fs::exists(second));
  EXPECT_EQ(app.ExitInstance(), PreviewExitClose);
  EXPECT_FALSE(fs::exists(second));
  EXPECT_EQ(files_in_work(), 2u);  // the job and the settings file
}

}  // namespace
