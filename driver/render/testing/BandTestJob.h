// A print job for the band-control tests: a sample PDEV printing to a port
// file (or to a chosen file), its pages drawn by test code into the band
// planes through the banding hooks, with the page libraries copied beside
// the graphics library; and reading the results back through libtiff's and
// netpbm's tools.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/common/ComServices.h"
#include "driver/common/ComSettings.h"
#include "driver/common/JobServices.h"
#include "driver/common/testing/PdevTestSupport.h"
#include "driver/job/JobData.h"
#include "driver/job/JobOutputName.h"
#include "driver/job/testing/JobChannelTest.h"
#include "driver/render/Band.h"
#include "driver/render/Output.h"
#include "driver/render/SettingValues.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/ddd/DddRecord.h"
#include "platform/files/profile.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"
#include "platform/ui/user_agent.h"

namespace band_test {

namespace fs = std::filesystem;

inline constexpr WORD kFlagPageFileMode = 1326;
inline constexpr WORD kFlagDebugTuning = 1343;
inline constexpr WORD kItemResolution = 20;
inline constexpr LONG kDpi = 200;

// What the job controller's page opening answers (defined by the test
// program's double of JobEnsurePage), and how often it was called.
extern int gEnsurePageAnswer;
extern int gEnsurePageCalls;

// Runs a shell command; its exit code, or -1.
inline int Run(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadFile(const std::string& path) {
  return job_test::JobChannel::ReadFile(path);
}

// Page units that give exactly `pixels` at `dpi`.
inline LONG Units(LONG pixels, LONG dpi = kDpi) { return (pixels * kUnitsPerInch + dpi - 1) / dpi; }

// Which page libraries lie beside the graphics library, and where the job
// goes.
struct BandJobOptions {
  bool pageLibrary = true;  // the page library of the job's mode
  bool toFile = false;      // printed to a file chosen in C:\out (save type 0)
  bool pageFileMode = false;
  bool preview = false;
};

// A job printing straight to a port file, on a page of width x height
// pixels whose paper record is A4; TIFF mode at 200 dpi, or page-file mode
// at 400 dpi (its output resolution, so that no band is scaled).
class BandJob {
 public:
  BandJob(LONG width, LONG height, bool withPageLibrary = true, bool toFile = false)
      : BandJob(width, height, BandJobOptions{withPageLibrary, toFile, false, false}) {}
  BandJob(LONG width, LONG height, const BandJobOptions& options)
      : channel_(u"C:\\port.prn", pdev_test::MakeSamplePdev("KRTM35.DDD")),
        dpi_(options.pageFileMode ? 400 : kDpi) {
    const std::string folder = channel_.base().folder();
    if (options.pageLibrary) {
      if (options.pageFileMode)
        fs::copy_file(KRT_TARNEL_LIBRARY, folder + "/libtarnel.so",
                      fs::copy_options::overwrite_existing);
      else
        fs::copy_file(KRT_COBRIN_LIBRARY, folder + "/libcobrin.so",
                      fs::copy_options::overwrite_existing);
    }
    fs::copy_file(KRT_DALSOR_LIBRARY, folder + "/libdalsor.so",
                  fs::copy_options::overwrite_existing);
    LibResetModule();
    LibInitModule(nullptr, platform::utf8_to_utf16(folder + "/libfenmora.so").c_str());
    pdev_test::TestPdev& t = channel_.test();
    for (WORD flag : {WORD{1303}, WORD{1307}, WORD{4616}, WORD{477}, kFlagPageFileMode})
      EXPECT_EQ(t.set(flag, 0), 0);
    if (options.pageFileMode) {
      EXPECT_EQ(t.set(kFlagPageFileMode, 1), 0);
    }
    EXPECT_EQ(t.set(kItemResolution, dpi_), 0);
    if (options.toFile) {
      platform::set_ansi_code_page(932);
      platform::UserAgent::instance().reset();
      platform::UserAgent::instance().set_echo(false);
      EXPECT_EQ(t.set(1303, 1), 0);
      EXPECT_EQ(t.set(4624, 0), 0);
      EXPECT_EQ(t.setText(4635, u"C:\\out"), 0);
      EXPECT_EQ(t.set(4621, 1), 0);
      EXPECT_EQ(t.setText(5396, u"doc"), 0);
      EXPECT_EQ(t.set(4623, 1), 0);
      fs::create_directories(channel_.root() + "/c/out");
    }
    // Pages at their own size.
    EXPECT_EQ(t.set(263, 1000), 0);
    EXPECT_EQ(t.set(480, 1000), 0);
    OutSetError(0);
    if (options.toFile) {
      EXPECT_EQ(JobChooseOutputFile(pdev()), 1);
    }
    paper_.head.kind = kDddPaper;
    paper_.head.key = 9;
    PageGeometry& g = pdev()->documentGeometry;
    g.imageableLeft = 0;
    g.imageableTop = 0;
    g.imageableRight = Units(width, dpi_);
    g.imageableBottom = Units(height, dpi_);
    g.paperRecord = reinterpret_cast<DddRecord*>(&paper_);
    g.paperSizeCode = 9;
    gEnsurePageAnswer = 0;
    gEnsurePageCalls = 0;
    EXPECT_EQ(channel_.Open(), 0);
    EXPECT_EQ(OutModeInit(pdev()), 1);
    if (options.preview) channel_.record()->outputMode.preview = 1;
    EXPECT_EQ(PageBlockInit(pdev(), block()), 1);
    device_.dhpdev = reinterpret_cast<DHPDEV>(pdev());
  }
  ~BandJob() {
    platform::UserAgent::instance().reset();
    BandFreePlanes(channel_.record());
    LibResetModule();
    OutSetError(0);
  }
  BandJob(const BandJob&) = delete;
  BandJob& operator=(const BandJob&) = delete;

  RmPdev* pdev() { return channel_.pdev(); }
  PageOutputParams* block() { return &channel_.record()->page; }
  SURFOBJ* surface() { return &device_; }
  pdev_test::TestPdev& test() { return channel_.test(); }
  std::string root() const { return channel_.root(); }
  std::string folder() const { return channel_.base().folder(); }
  // Ends the job in its mode and the spooler document: what the printer
  // received.
  std::string EndJob() {
    if (ComIsPageFileMode(pdev()) != 0)
      BandOutputPageFile(pdev(), PAGE_CALL_END_JOB);
    else
      BandOutputTiff(pdev(), PAGE_CALL_END_JOB);
    return CloseJob();
  }
  // Closes the output channel and the spooler document without the job
  // end: what the printer received.
  std::string CloseJob() {
    JobOutputClose(pdev(), TRUE);
    channel_.EndDoc();
    return channel_.Port();
  }
  std::string PortFile() const { return channel_.root() + "/c/port.prn"; }
  // The real file behind a driver path on drive C.
  std::string RealPath(std::string path) const {
    if (path.rfind("C:\\", 0) == 0) path = channel_.root() + "/c/" + path.substr(3);
    for (char& c : path)
      if (c == '\\') c = '/';
    return path;
  }
  // The real file behind the chosen print-to-file name.
  std::string ChosenFile() { return RealPath(channel_.record()->outputMode.chosenFile); }

  // Prints one page: `ink(x, y)` decides each pixel of the black plane and
  // `red(x, y)`, when given, of the red plane; bands where nothing is inked
  // stay undrawn, as the rasteriser leaves them. The band heights seen, or an
  // empty list when a banding call failed.
  std::vector<DWORD> PrintPage(const std::function<bool(LONG, LONG)>& ink,
                               const std::function<bool(LONG, LONG)>& red = nullptr) {
    std::vector<DWORD> heights;
    POINTL origin{};
    if (DrvStartBanding(surface(), &origin) != TRUE) {
      ADD_FAILURE() << "DrvStartBanding";
      return {};
    }
    PageOutputParams* b = block();
    for (;;) {
      heights.push_back(b->bandHeight);
      Draw(b, b->blackPlane, ink);
      if (red) Draw(b, b->redPlane, red);
      if (DrvNextBand(surface(), &origin) != TRUE) {
        ADD_FAILURE() << "DrvNextBand at row " << b->bandTop << ", error " << OutGetError();
        return {};
      }
      if (origin.x == -1 && origin.y == -1) return heights;
    }
  }

 private:
  static void Draw(PageOutputParams* b, uint8_t* plane,
                   const std::function<bool(LONG, LONG)>& ink) {
    if (plane == nullptr) return;
    for (DWORD y = b->bandTop; y < b->bandBottom; ++y)
      for (DWORD x = 0; x < b->pageWidth; ++x)
        if (ink(static_cast<LONG>(x), static_cast<LONG>(y))) {
          plane[(y - b->bandTop) * b->rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
          b->bandDrawn = 1;
        }
  }

  job_test::JobChannel channel_;
  LONG dpi_;
  DddPaperRecord paper_{};
  SURFOBJ device_{};
};

// The PBM (P4) image of a page of width x height pixels.
inline std::string Pbm(LONG width, LONG height, const std::function<bool(LONG, LONG)>& ink) {
  std::string out = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  const LONG rowBytes = (width + 7) / 8;
  for (LONG y = 0; y < height; ++y) {
    std::string row(static_cast<std::size_t>(rowBytes), '\0');
    for (LONG x = 0; x < width; ++x)
      if (ink(x, y)) row[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    out += row;
  }
  return out;
}

// The pages of a multi-page TIFF as PBM files, read by libtiff and netpbm.
inline std::vector<std::string> PagesOf(const std::string& tiff, const std::string& scratch) {
  fs::create_directories(scratch);
  if (Run("tiffinfo -D '" + tiff + "' > /dev/null 2>&1") != 0) return {};
  if (Run("tiffcp -c none '" + tiff + "' '" + scratch + "/plain.tif' 2>/dev/null") != 0) return {};
  if (Run("cd '" + scratch + "' && tiffsplit plain.tif page_") != 0) return {};
  std::vector<std::string> pages;
  for (char c = 'a'; c <= 'z'; ++c) {
    const std::string page = scratch + "/page_aa" + c + ".tif";
    if (!fs::exists(page)) break;
    const std::string pbm = scratch + "/page_" + c + ".pbm";
    if (Run("tifftopnm '" + page + "' > '" + pbm + "' 2>/dev/null") != 0) return {};
    pages.push_back(ReadFile(pbm));
  }
  return pages;
}

// The files left in the work folder, the tuning file aside.
inline std::vector<std::string> LeftInWorkFolder() {
  char folder[MAX_PATH] = {};
  if (ComGetTempDir(folder) == 0) return {"no work folder"};
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename() != "Marlet.ini") left.push_back(entry.path().filename().string());
  return left;
}

// The number of pages libtiff reads in a TIFF; -1 when it refuses it.
inline int PageCount(const std::string& tiff, const std::string& scratch) {
  const std::string list = scratch + "/directories.txt";
  if (Run("tiffinfo -D '" + tiff + "' > '" + list + "' 2>/dev/null") != 0) return -1;
  const std::string text = ReadFile(list);
  int n = 0;
  for (std::size_t at = text.find("TIFF Directory"); at != std::string::npos;
       at = text.find("TIFF Directory", at + 1))
    ++n;
  return n;
}

}  // namespace band_test
