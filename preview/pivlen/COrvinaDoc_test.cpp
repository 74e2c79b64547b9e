// The preview document: TIFF and page-file jobs, its temporary files (made
// and deleted by exact name), the fit, zoom steps, largest zoom, size limit,
// paging, quarter turns and failures, with libtiff's tools reading what the
// conversion writes.
#include "preview/pivlen/COrvinaDoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/files/profile.h"
#include "preview/pivlen/testing/PageFileFixture.h"
#include "preview/pivlen/testing/RecordingWindows.h"
#include "raster/tiff/testing/TiffTestFile.h"

namespace {

namespace fs = std::filesystem;
using namespace page_test;
using znmmr_test::Bytes;

// A page record from planes {index, width, height, MMR stream}.
Bytes build_record(const std::vector<znmmr_test::Plane>& planes) {
  Bytes r;
  auto word = [&](uint32_t marker, uint32_t value) {
    znmmr_test::be16(r, marker);
    znmmr_test::be16(r, 2);
    znmmr_test::be16(r, value);
  };
  for (size_t i = 0; i < planes.size(); ++i) {
    word(0x9B5E, planes.size() == 2 ? 1 : 0);
    word(0x9B60, planes[i].index);
    znmmr_test::be16(r, 0x9B5F);
    znmmr_test::be16(r, 8);
    znmmr_test::be32(r, planes[i].width);
    znmmr_test::be32(r, planes[i].height);
    word(0x9B5D, 0x0207);
    znmmr_test::be16(r, 0x9B5C);
    znmmr_test::be32(r, static_cast<uint32_t>(planes[i].stream.size()));
    r.insert(r.end(), planes[i].stream.begin(), planes[i].stream.end());
    word(0x9B5D, 0x0200);
  }
  word(0x9B5E, 0);
  return r;
}

// Sets a one-value tag of the `index`th page of a little-endian TIFF to a
// LONG `value`; false when the page or tag is not there.
bool set_long_tag(const std::string& path, unsigned index, uint32_t tag, uint32_t value) {
  Bytes tif = RstTestTempDir::read_file(path);
  if (tif.size() < 8 || tif[0] != 'I') return false;
  auto u16 = [&](size_t at) { return uint32_t{tif.at(at)} | uint32_t{tif.at(at + 1)} << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  size_t ifd = u32(4);
  for (unsigned i = 0; i < index && ifd != 0; ++i) ifd = u32(ifd + 2 + 12 * u16(ifd));
  if (ifd == 0) return false;
  for (size_t i = 0, n = u16(ifd); i < n; ++i) {
    const size_t entry = ifd + 2 + 12 * i;
    if (u16(entry) != tag || u32(entry + 4) != 1) continue;
    tif.at(entry + 2) = 4;
    tif.at(entry + 3) = 0;
    for (size_t b = 0; b < 4; ++b) tif.at(entry + 8 + b) = static_cast<uint8_t>(value >> 8 * b);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(tif.data()), static_cast<std::streamsize>(tif.size()));
    return static_cast<bool>(out);
  }
  return false;
}

class PreviewDocument : public page_file_test::PageFileFixture {
 protected:
  void SetUp() override {
    PageFileFixture::SetUp();
    // A file of the graphics library's with the document's own prefix, which
    // the document must never touch.
    decoy_ = work_ + "/MLT1A.tmp";
    std::ofstream(decoy_) << "graphics library";
  }

  std::string ini() const { return work_ + "/Marlet.ini"; }

  std::unique_ptr<COrvinaDoc> make(bool size_limit = true) {
    return std::make_unique<COrvinaDoc>(ini(), size_limit);
  }

  // The names in the work folder besides the job files, the settings file
  // and the decoy.
  std::set<std::string> made_files(const std::set<std::string>& jobs) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(work_)) {
      const std::string path = entry.path().string();
      if (path != ini() && path != decoy_ && !jobs.count(path)) names.insert(path);
    }
    EXPECT_TRUE(fs::exists(decoy_));
    return names;
  }

  ToolRun tool(const std::string& command) { return ::run(command, pages_); }

  // An A4 page at 300 dpi.
  std::string a4() {
    const std::string path = pages_ + "/a4.tif";
    write_tiff(with_ink(white(2480, 3508), 200, 200, 900, 600), path, 300);
    return path;
  }

  std::string decoy_;
};

TEST_F(PreviewDocument, TIFFJobIsShownDirectly) {
  const std::string tif = a4();
  auto doc = make();
  std::vector<std::string> events;
  preview_test::RecordingView view(*doc, events);
  ASSERT_TRUE(doc->OnOpenDocument(tif.c_str()));
  EXPECT_EQ(doc->GetPathName(), tif);
  EXPECT_FALSE(doc->HasTempFile());
  EXPECT_EQ(doc->GetShownState(), COrvinaDoc::kShownNewPage);
  EXPECT_EQ(doc->GetZoomMode(), COrvinaDoc::kModeFit);
  EXPECT_EQ(doc->GetZoom(), 78);
  EXPECT_EQ(doc->GetCurrentPage(), 1u);
  EXPECT_EQ(doc->GetPageCount(), 1u);
  EXPECT_EQ(doc->GetRenderStatus(), COrvinaDoc::kRenderOk);
  EXPECT_EQ(events, (std::vector<std::string>{"update 1"}));
  EXPECT_TRUE(made_files({}).empty());
}

TEST_F(PreviewDocument, PageFileBecomesTwoPageTemporaryTIFFDeletedByName) {
  const std::string job = save(this->job({{text_page(240, 160, 1), text_page(240, 160, 2)},
                                          {text_page(200, 120, 3), white(200, 120)}}));
  // Planes at full resolution keep their pixels.
  WritePrivateProfileStringA("SCALEINFO", "RESOLUTION", "400", ini().c_str());
  auto doc = make();
  ASSERT_TRUE(doc->OnOpenDocument(job.c_str()));
  ASSERT_TRUE(doc->HasTempFile());
  const std::string mlt = doc->GetTempFileName();
  EXPECT_EQ(doc->GetPathName(), mlt);
  EXPECT_EQ(fs::path(mlt).parent_path(), fs::path(job).parent_path());
  EXPECT_EQ(fs::path(mlt).filename().string().substr(0, 3), "MLT");
  EXPECT_EQ(fs::path(mlt).extension(), ".tmp");
  // Only the multi-page file is left: no plane or combined file.
  EXPECT_EQ(made_files({job}), (std::set<std::string>{mlt}));
  EXPECT_EQ(tiff_directories(mlt), 2u);
  EXPECT_EQ(doc->GetPageCount(), 2u);
  EXPECT_EQ(doc->GetShownState(), COrvinaDoc::kShownNewPage);
  ASSERT_EQ(tool("tiffsplit '" + mlt + "' '" + pages_ + "/part_'").exit_code, 0);
  const auto first = tiff_pixels(pages_ + "/part_aaa.tif", pages_);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 240u);
  EXPECT_EQ(first->height, 160u);
  expect_same_pixels(tiff_pixels(pages_ + "/part_aab.tif", pages_), text_page(200, 120, 3));

  // Another file: the temporary file goes.
  const std::string tif = a4();
  ASSERT_TRUE(doc->OnOpenDocument(tif.c_str()));
  EXPECT_FALSE(fs::exists(mlt));
  EXPECT_FALSE(doc->HasTempFile());
  EXPECT_TRUE(made_files({job}).empty());

  // The document goes: its temporary file goes with it.
  ASSERT_TRUE(doc->OnOpenDocument(job.c_str()));
  const std::string second = doc->GetTempFileName();
  ASSERT_TRUE(fs::exists(second));
  doc.reset();
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(made_files({job}).empty());
}

TEST_F(PreviewDocument, FailedConversionsLeaveNoTemporaryFile) {
  const Bytes good = job({{text_page(240, 160, 4), text_page(240, 160, 5)}});
  // A red plane two pixels wide scales to nothing at 96 dpi: the page
  // cannot be shown with its red ink.
  size_t at = 0;
  auto planes = znmmr_test::parse_record(good, at);
  ASSERT_TRUE(planes && planes->size() == 2);
  (*planes)[1].width = 2;
  Bytes truncated = good;
  truncated.resize(truncated.size() - 3);
  Bytes second_damaged = good;
  second_damaged.insert(second_damaged.end(), good.begin(), good.begin() + 20);
  using Why = COrvinaDoc::OpenFailure;
  const struct {
    const char* name;
    Bytes bytes;
    Why why;
  } cases[] = {
      {"truncated", truncated, Why::kDamaged},
      {"second record damaged", second_damaged, Why::kDamaged},
      {"red plane lost", build_record(*planes), Why::kDamaged},
      {"empty", {}, Why::kEmpty},
      {"not a page file", Bytes(100, 0x41), Why::kNotSupported},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = save(c.bytes, "bad.znm");
    auto doc = make();
    EXPECT_FALSE(doc->OnOpenDocument(path.c_str()));
    EXPECT_EQ(doc->GetOpenFailure(), c.why);
    EXPECT_TRUE(made_files({path}).empty());
    EXPECT_TRUE(doc->GetPathName().empty());
    EXPECT_EQ(doc->GetShownState(), COrvinaDoc::kShownNone);
  }
  // The conversion itself, into a target of the test's.
  auto doc = make();
  const std::string target = work_ + "/target.tif";
  EXPECT_FALSE(
      doc->ConvertPageFileToTIFF(save(build_record(*planes), "lost.znm").c_str(), target.c_str()));
  EXPECT_TRUE(doc->ConvertPageFileToTIFF(save(good, "good.znm").c_str(), target.c_str()));
  EXPECT_EQ(tiff_directories(target), 1u);
  // A missing file fails the open before anything changes.
  EXPECT_FALSE(doc->OnOpenDocument((work_ + "/missing.znm").c_str()));
}

// Each file that cannot be shown gives the reason the user is told: a
// missing one, one this process may not read (outside its folders), no
// image, a TIFF cut short before its first page's directory, a TIFF of tiled
// pages (told as such, never as damaged); none of them
// leaves a file behind. A readable file clears the reason.
TEST_F(PreviewDocument, FailedOpensTellWhy) {
  using Why = COrvinaDoc::OpenFailure;
  const std::string tif = pages_ + "/page.tif";
  write_tiff(text_page(300, 200, 7), tif, 100);
  const Bytes whole = RstTestTempDir::read_file(tif);
  ASSERT_GT(whole.size(), 16u);
  // The header alone, and a header whose directory lies past the end.
  Bytes header_only(whole.begin(), whole.begin() + 8);
  Bytes far_directory = header_only;
  far_directory[4] = 0x00;
  far_directory[5] = 0x10;
  far_directory.insert(far_directory.end(), 40, 0);
  const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
  // A whole, readable page of one 16 x 16 tile: not shown, and not damaged.
  TiffTestFile tiled;
  const uint32_t tile = tiled.add_data(std::vector<uint8_t>(32, 0x0F));
  tiled.add_ifd({{256, 3, {16}},
                 {257, 3, {16}},
                 {258, 3, {1}},
                 {259, 3, {1}},
                 {262, 3, {0}},
                 {322, 3, {16}},
                 {323, 3, {16}},
                 {324, 4, {tile}},
                 {325, 4, {32}}});
  char outside_template[] = "/tmp/pivlen-outside-XXXXXX";
  ASSERT_NE(::mkdtemp(outside_template), nullptr);
  const std::string outside = outside_template;
  const std::string outside_tif = outside + "/page.tif";
  fs::copy_file(tif, outside_tif);
  const struct {
    const char* name;
    std::string path;
    Why why;
  } cases[] = {
      {"missing", pages_ + "/missing.tif", Why::kMissing},
      {"missing folder", pages_ + "/no/such/page.tif", Why::kMissing},
      {"outside the process's folders", outside_tif, Why::kNoPermission},
      {"a folder", pages_, Why::kNotSupported},
      {"wrong magic", save(png, "picture.png"), Why::kNotSupported},
      {"a TIFF header alone", save(header_only, "header.tif"), Why::kDamaged},
      {"a directory past the end", save(far_directory, "far.tif"), Why::kDamaged},
      {"tiled pages", save(tiled.bytes(), "tiled.tif"), Why::kTiledPages},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = make();
    EXPECT_FALSE(doc->OnOpenDocument(c.path.c_str()));
    EXPECT_EQ(doc->GetOpenFailure(), c.why);
    EXPECT_TRUE(doc->GetPathName().empty());
    EXPECT_TRUE(
        made_files({work_ + "/picture.png", work_ + "/header.tif", work_ + "/far.tif",
                    work_ + "/tiled.tif"})
            .empty());
    ASSERT_TRUE(doc->OnOpenDocument(tif.c_str()));
    EXPECT_EQ(doc->GetOpenFailure(), Why::kNone);
  }
  fs::remove_all(outside);
}

// A file refused while another is shown (a dropped one) leaves the shown
// one as it was: its work file, its page, the bridge's page count and
// picture; paging and zooming go on working. Refused in each way: by its
// first bytes, in the page-file conversion, and as a TIFF cut short.
TEST_F(PreviewDocument, FailedOpenAfterAShownFileKeepsIt) {
  const std::string tif = pages_ + "/page.tif";
  write_tiff(text_page(300, 200, 7), tif, 100);
  const Bytes whole = RstTestTempDir::read_file(tif);
  const Bytes cut(whole.begin(), whole.begin() + 8);
  const Bytes good = job({{text_page(120, 80, 6), white(120, 80)}});
  const Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  const struct {
    const char* name;
    Bytes bytes;
    const char* file;
  } cases[] = {
      {"not a page file", Bytes(64, 0x42), "bad.znm"},
      {"a page file cut short", truncated, "cut.znm"},
      {"a TIFF cut short", cut, "cut.tif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = make();
    std::vector<std::string> events;
    preview_test::RecordingView view(*doc, events);
    const std::string two = save(
        job({{text_page(120, 80, 6), white(120, 80)}, {text_page(120, 80, 3), white(120, 80)}}));
    ASSERT_TRUE(doc->OnOpenDocument(two.c_str()));
    ASSERT_TRUE(doc->GoToPage(1, 0));
    const std::string mlt = doc->GetTempFileName();
    const std::string shown = doc->GetPathName();
    const std::vector<uint8_t> picture(
        doc->GetRstInterface()->GetDIB(),
        doc->GetRstInterface()->GetDIB() +
            std::size_t{doc->GetRstInterface()->GetStride()} *
                doc->GetRstInterface()->GetDisplayHeight());
    events.clear();
    const std::string refused = save(c.bytes, c.file);
    EXPECT_FALSE(doc->OnOpenDocument(refused.c_str()));
    EXPECT_TRUE(fs::exists(mlt));
    EXPECT_EQ(doc->GetTempFileName(), mlt);
    EXPECT_EQ(doc->GetPathName(), shown);
    EXPECT_EQ(doc->GetCurrentPage(), 2u);
    EXPECT_EQ(doc->GetPageCount(), 2u);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), doc->GetRstInterface()->GetDIB()));
    // No work file of the refused one is left; the shown one's stays.
    EXPECT_EQ(made_files({two, refused}), (std::set<std::string>{mlt}));
    // It pages and zooms as before.
    EXPECT_TRUE(doc->GoToPage(-1, 0));
    EXPECT_EQ(doc->GetCurrentPage(), 1u);
    EXPECT_TRUE(doc->SetZoom(50, 1, 0));
    fs::remove(refused);
  }
}

TEST_F(PreviewDocument, FitZoomOfUprightTurnedAndUnevenPages) {
  const std::string tif = a4();
  // 1700 x 1100 at 200 x 100 dpi: 8.5 x 11 inches.
  const std::string uneven = pages_ + "/uneven.tif";
  write_tiff(white(1700, 1100), uneven, 200);
  ASSERT_EQ(tool("tiffset -s 283 100 '" + uneven + "'").exit_code, 0);
  const struct {
    std::string file;
    int width, height, angle, fit;
  } cases[] = {
      // rx = 126.3, ry = 78.3.
      {tif, 752, 660, 0, 78},
      // Turned: 89.3 and 110.8.
      {tif, 752, 660, 90, 89},
      {tif, 752, 660, -270, 89},
      {tif, 752, 660, 180, 78},
      {tif, 10, 10, 0, 1},
      {tif, 100000, 100000, 0, 200},
      // Each side by its own resolution: 8.5 in into 612 pixels, 11 in into
      // 792 pixels, both at 100 %.
      {uneven, 613, 10000, 0, 100},
      {uneven, 10000, 793, 0, 100},
      {uneven, 10000, 400, 0, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + std::to_string(c.width) + " x " + std::to_string(c.height) + " " +
                 std::to_string(c.angle));
    auto doc = make();
    ASSERT_TRUE(doc->OnOpenDocument(c.file.c_str()));
    if (c.angle != 0) {
      ASSERT_TRUE(doc->RotatePage(c.angle, false));
    }
    EXPECT_EQ(doc->ComputeFitZoom(c.width, c.height), c.fit);
  }
}

TEST_F(PreviewDocument, FitFollowsAQuarterTurn) {
  auto doc = make();
  ASSERT_TRUE(doc->OnOpenDocument(a4().c_str()));
  const CRstInterface& bridge = *doc->GetRstInterface();
  const struct {
    int angle, zoom;
    unsigned width, height;
  } steps[] = {{90, 89, 749, 530}, {90, 78, 464, 657}, {-90, 89, 749, 530}, {1, 78, 464, 657}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.angle);
    ASSERT_TRUE(doc->RotatePage(s.angle, false));
    EXPECT_EQ(doc->GetZoom(), s.zoom);
    EXPECT_EQ(bridge.GetDisplayWidth(), s.width);
    EXPECT_EQ(bridge.GetDisplayHeight(), s.height);
    EXPECT_LE(bridge.GetDisplayWidth(), 752u);
    EXPECT_LE(bridge.GetDisplayHeight(), 660u);
    EXPECT_EQ(doc->GetZoomPercent(), s.zoom);
  }
  // A sum past the int range is taken modulo a full turn.
  ASSERT_TRUE(doc->RotatePage(2147483610, false));
  EXPECT_EQ(doc->GetAngle(), 90);
  ASSERT_TRUE(doc->RotatePage(1, false));
  EXPECT_EQ(doc->GetAngle(), 0);
  // In a fixed zoom a turn keeps the zoom, and the zoom shown follows.
  ASSERT_TRUE(doc->SetZoom(50, 1, 0));
  ASSERT_TRUE(doc->RotatePage(90, false));
  EXPECT_EQ(doc->GetZoom(), 50);
  EXPECT_EQ(doc->GetZoomPercent(), 50);
  // The same angle again renders nothing.
  ASSERT_TRUE(doc->RotatePage(0, false));
  EXPECT_EQ(doc->GetShownState(), COrvinaDoc::kShownReshown);

  // A page the file itself turns (Orientation 6) is fitted turned at once.
  const std::string turned = a4();
  ASSERT_EQ(tool("tiffset -s 274 6 '" + turned + "'").exit_code, 0);
  auto other = make();
  ASSERT_TRUE(other->OnOpenDocument(turned.c_str()));
  EXPECT_EQ(other->GetZoom(), 89);
  EXPECT_EQ(other->GetRstInterface()->GetDisplayWidth(), 749u);
  EXPECT_EQ(other->GetRstInterface()->GetDisplayHeight(), 530u);
  EXPECT_EQ(other->GetZoomPercent(), 89);
  ASSERT_TRUE(other->RotatePage(-90, false));
  EXPECT_EQ(other->GetZoom(), 78);
}

TEST_F(PreviewDocument, ZoomSteps) {
  auto doc = make();
  ASSERT_TRUE(doc->OnOpenDocument(a4().c_str()));
  const struct {
    int from, step;
    bool changed;
    int to;
  } cases[] = {
      {99, 1, true, 100},  {100, 1, true, 125}, {200, 1, false, 200}, {24, 1, true, 25},
      {100, -1, true, 75}, {25, -1, false, 25}, {26, -1, true, 25},   {176, -1, true, 175},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.step));
    ASSERT_TRUE(doc->SetZoom(c.from, 1, 0));
    ASSERT_EQ(doc->GetZoomPercent(), c.from);
    EXPECT_EQ(doc->StepZoom(c.step, 0, 0, 0, 0), c.changed);
    EXPECT_EQ(doc->GetZoom(), c.to);
    EXPECT_EQ(doc->GetZoomPercent(), c.to);
    EXPECT_EQ(doc->GetZoomMode(), COrvinaDoc::kModeFixed);
  }
  // Step 0 fits the rectangle, which becomes the fit box.
  EXPECT_TRUE(doc->StepZoom(0, 10, 20, 762, 680));
  EXPECT_EQ(doc->GetZoom(), 78);
  EXPECT_EQ(doc->GetZoomMode(), COrvinaDoc::kModeFit);
  EXPECT_EQ(doc->GetFitWidth(), 752);
  EXPECT_EQ(doc->GetFitHeight(), 660);
  // The same zoom and mode again renders nothing; forced, it renders.
  EXPECT_TRUE(doc->SetZoom(78, 2, 0));
  EXPECT_EQ(doc->GetShownState(), COrvinaDoc::kShownReshown);
  EXPECT_TRUE(doc->SetZoom(78, 2, 1));
}

TEST_F(PreviewDocument, LargestZoomBySize) {
  const struct {
    int width, height, zoom;
  } cases[] = {
      {10000, 10000, 200}, {10000, 12000, 150}, {10000, 15000, 150},
      {10000, 15001, 100}, {15001, 100, 100},   {10001, 10, 150},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(COrvinaDoc::MaxZoomForMillimetres(c.width, c.height), c.zoom)
        << c.width << " x " << c.height;
  }
  // At 1 dpi: 9982 x 11989 mm, and 9982 x 15011 mm; opened, not rendered.
  const struct {
    uint32_t height;
    int zoom;
  } pages[] = {{472, 150}, {591, 100}, {300, 200}};
  for (const auto& p : pages) {
    const std::string tif = pages_ + "/big.tif";
    write_tiff(white(393, p.height), tif, 1);
    auto doc = make();
    ASSERT_TRUE(doc->OnOpenDocument(tif.c_str()));
    EXPECT_EQ(doc->GetShownState(), COrvinaDoc::kShownNone);
    EXPECT_EQ(doc->GetMaxZoom(), p.zoom) << p.height;
  }
  EXPECT_EQ(COrvinaDoc::PixelsToMillimetres(2480, 300), 210);
  EXPECT_EQ(COrvinaDoc::PixelsToMillimetres(3508, 300), 297);
  EXPECT_EQ(COrvinaDoc::PixelsToMillimetres(4845, 100), 1231);
  EXPECT_EQ(COrvinaDoc::PixelsToMillimetres(100, 0), 0);
}

TEST_F(PreviewDocument, SizeLimit) {
  // At 100 dpi: 4845 pixels are 1231 mm, 4841 are 1230 mm, 1168 are 297 mm.
  const struct {
    uint32_t width, height;
    bool limit, rendered;
  } cases[] = {
      {4845, 1168, true, false}, {4845, 1168, false, true}, {4841, 1168, true, true},
      {4841, 1168, false, true}, {1168, 4845, true, false}, {1168, 4845, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                 (c.limit ? " limit" : " no limit"));
    const std::string tif = pages_ + "/long.tif";
    write_tiff(with_ink(white(c.width, c.height), 10, 10, 400, 300), tif, 100);
    auto doc = make(c.limit);
    EXPECT_EQ(doc->IsSizeLimited(), c.limit);
    ASSERT_TRUE(doc->OnOpenDocument(tif.c_str()));
    EXPECT_EQ(doc->GetShownState(),
              c.rendered ? COrvinaDoc::kShownNewPage : COrvinaDoc::kShownNone);
    EXPECT_EQ(doc->GetRenderStatus(), COrvinaDoc::kRenderOk);
    EXPECT_EQ(doc->GetCurrentPage(), 1u);
  }
}

TEST_F(PreviewDocument, RequestsThatNeedNoRenderAndForcedRenders) {
  // Without resolution the page is 72 dpi, where every mode gives one size.
  const std::string tif = pages_ + "/nores.tif";
  ASSERT_EQ(
      tool("pnmtotiff -g4 " + pbm(text_page(200, 100, 11), "nores") + " > '" + tif + "'").exit_code,
      0);
  auto doc = make();
  std::vector<std::string> events;
  preview_test::RecordingView view(*doc, events);
  ASSERT_TRUE(doc->OnOpenDocument(tif.c_str()));
  const int fit = doc->GetZoom();
  events.clear();
  EXPECT_TRUE(doc->SetZoom(fit, COrvinaDoc::kModeFixed, 0));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(doc->GetShownState(), COrvinaDoc::kShownReshown);
  EXPECT_EQ(doc->GetZoomMode(), COrvinaDoc::kModeFit);
  // Forced, the page is rendered again (the retry after a failed render).
  EXPECT_TRUE(doc->SetZoom(fit, COrvinaDoc::kModeFixed, 1));
  EXPECT_EQ(events, (std::vector<std::string>{"update 2"}));

  // A page opened but not rendered is rendered by a request for the zoom
  // and mode the document holds.
  const std::string wide = pages_ + "/wide.tif";
  write_tiff(white(4845, 1168), wide, 100);
  ASSERT_TRUE(doc->OnOpenDocument(wide.c_str()));
  ASSERT_EQ(doc->GetShownState(), COrvinaDoc::kShownNone);
  events.clear();
  EXPECT_TRUE(doc->SetZoom(doc->GetZoom(), doc->GetZoomMode(), 0));
  EXPECT_EQ(events, (std::vector<std::string>{"update 2"}));
  EXPECT_GT(doc->GetRstInterface()->GetDisplayWidth(), 0u);
}

TEST_F(PreviewDocument, PagesOfOtherSizesAreFittedEach) {
  const std::string small = pages_ + "/small.tif", large = pages_ + "/large.tif";
  write_tiff(text_page(300, 200, 12), small, 100);
  write_tiff(text_page(900, 1200, 13), large, 100);
  const std::string both = pages_ + "/both.tif";
  ASSERT_EQ(tool("tiffcp '" + small + "' '" + large + "' '" + both + "'").exit_code, 0);
  auto doc = make();
  ASSERT_TRUE(doc->OnOpenDocument(both.c_str()));
  // 300 x 200 at 100 dpi in 752 x 660: min(348, 458) → 200.
  EXPECT_EQ(doc->GetZoom(), 200);
  ASSERT_TRUE(doc->GoToPage(1, 0));
  // 900 x 1200: min(116.0, 76.3).
  EXPECT_EQ(doc->GetZoom(), 76);
  EXPECT_EQ(doc->GetRstInterface()->GetImageWidth(), 900u);
  // A fixed zoom stays across pages.
  ASSERT_TRUE(doc->SetZoom(50, 1, 0));
  ASSERT_TRUE(doc->GoToPage(-1, 0));
  EXPECT_EQ(doc->GetZoom(), 50);
  EXPECT_EQ(doc->GetRstInterface()->GetDisplayWidth(), 108u);

  // A second page that cannot be rendered: the first stays shown, and the
  // bridge describes it again.
  ASSERT_TRUE(set_long_tag(both, 1, 257, 0x04000000));
  auto again = make(false);
  ASSERT_TRUE(again->OnOpenDocument(both.c_str()));
  const unsigned shown_width = again->GetRstInterface()->GetDisplayWidth();
  EXPECT_FALSE(again->GoToPage(2, 0));
  EXPECT_EQ(again->GetCurrentPage(), 1u);
  EXPECT_EQ(again->GetZoom(), 200);
  EXPECT_EQ(again->GetRstInterface()->GetImageWidth(), 300u);
  EXPECT_EQ(again->GetRstInterface()->GetImageHeight(), 200u);
  EXPECT_EQ(again->GetRstInterface()->GetDisplayWidth(), shown_width);
  EXPECT_EQ(again->GetRenderStatus(), COrvinaDoc::kRenderOk);
}

TEST_F(PreviewDocument, Paging) {
  auto doc = make();
  ASSERT_TRUE(doc->OnOpenDocument(multi(3, 300, 200, 100).c_str()));
  ASSERT_EQ(doc->GetPageCount(), 3u);
  const struct {
    unsigned from;
    int step, page;
    bool changed;
    unsigned to;
  } cases[] = {
      {1, -1, 0, false, 1}, {1, -2, 0, false, 1}, {1, 1, 0, true, 2},  {2, 2, 0, true, 3},
      {3, 1, 0, false, 3},  {3, 2, 0, false, 3},  {3, -1, 0, true, 2}, {2, -2, 0, true, 1},
      {1, 0, 3, true, 3},   {3, 0, 0, false, 3},  {3, 0, 4, false, 3}, {3, 5, 0, false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " step " + std::to_string(c.step) + " page " +
                 std::to_string(c.page));
    ASSERT_EQ(doc->GetCurrentPage(), c.from);
    EXPECT_EQ(doc->GoToPage(c.step, c.page), c.changed);
    EXPECT_EQ(doc->GetCurrentPage(), c.to);
  }
  // A page change turns the page back unless the turn is kept.
  ASSERT_TRUE(doc->RotatePage(90, false));
  ASSERT_TRUE(doc->GoToPage(-1, 0));
  EXPECT_EQ(doc->GetAngle(), 0);
  EXPECT_EQ(doc->GetShownState(), COrvinaDoc::kShownNewPage);
  ASSERT_TRUE(doc->RotatePage(180, true));
  ASSERT_TRUE(doc->GoToPage(1, 0));
  EXPECT_EQ(doc->GetAngle(), 180);

  // One page: no step does anything.
  auto single = make();
  ASSERT_TRUE(single->OnOpenDocument(multi(1, 300, 200, 100).c_str()));
  for (int step : {-2, -1, 0, 1, 2}) {
    EXPECT_FALSE(single->GoToPage(step, 1)) << step;
  }
  EXPECT_EQ(single->GetCurrentPage(), 1u);
}

TEST_F(PreviewDocument, RenderFailuresSetTheStatus) {
  const std::string tif = pages_ + "/page.tif";
  write_tiff(text_page(300, 200, 7), tif, 100);
  auto doc = make();
  ASSERT_TRUE(doc->OnOpenDocument(tif.c_str()));
  const int zoom = doc->GetZoom();
  // A zoom whose page is far over the display bound.
  EXPECT_FALSE(doc->SetZoom(60000, 0, 0));
  EXPECT_EQ(doc->GetRenderStatus(), COrvinaDoc::kRenderFailed);
  EXPECT_EQ(doc->GetZoom(), zoom);

  // A page whose height cannot be rendered at any zoom (72 x height x zoom
  // beyond 32 bits): the information opens, the render fails, and the open
  // still succeeds.
  const std::string broken = pages_ + "/broken.tif";
  write_tiff(text_page(300, 200, 8), broken, 100);
  ASSERT_TRUE(set_long_tag(broken, 0, 257, 0x04000000));
  auto second = make(false);
  ASSERT_TRUE(second->OnOpenDocument(broken.c_str()));
  EXPECT_EQ(second->GetRenderStatus(), COrvinaDoc::kRenderFailed);
  EXPECT_EQ(second->GetShownState(), COrvinaDoc::kShownNone);
}

TEST_F(PreviewDocument, SettingsOfTheFitBoxAndTheConversion) {
  {
    auto doc = make();
    EXPECT_EQ(doc->GetFitWidth(), 752);
    EXPECT_EQ(doc->GetFitHeight(), 660);
    ASSERT_TRUE(doc->OnOpenDocument(a4().c_str()));
  }
  char value[32] = {};
  const struct {
    const char *key, *value;
  } written[] = {{"RESOLUTION", "96"}, {"SCALE", "0"}, {"SCALE_BLK", "0"}};
  for (const auto& w : written) {
    GetPrivateProfileStringA("SCALEINFO", w.key, "(none)", value, sizeof value, ini().c_str());
    EXPECT_STREQ(value, w.value) << w.key;
  }
  WritePrivateProfileStringA("WINDOWINFO", "XSIZE_IMAGE", "1000", ini().c_str());
  WritePrivateProfileStringA("WINDOWINFO", "YSIZE_IMAGE", "800", ini().c_str());
  WritePrivateProfileStringA("SCALEINFO", "RESOLUTION", "200", ini().c_str());
  auto doc = make();
  EXPECT_EQ(doc->GetFitWidth(), 992);
  EXPECT_EQ(doc->GetFitHeight(), 700);
  // The plane resolution is taken at each open.
  ASSERT_TRUE(doc->OnOpenDocument(save(job({{text_page(400, 200, 9), white(400, 200)}})).c_str()));
  EXPECT_EQ(doc->GetRstInterface()->GetXResolution(), 200u);
  EXPECT_EQ(doc->GetRstInterface()->GetImageWidth(), 200u);
  // The box a view sets is the one the next open fits into: an A4 page in
  // 768 x 768 is 91 % (rx 129.0, ry 91.1).
  doc->SetFitBox(768, 768);
  ASSERT_TRUE(doc->OnOpenDocument(a4().c_str()));
  EXPECT_EQ(doc->GetZoom(), 91);
}

TEST_F(PreviewDocument, ProfileMExportOfEveryPageOfTheDocument) {
  // A page-file job: the export reads the converted pages, not the job.
  const std::string job = save(this->job({{text_page(240, 160, 14), text_page(240, 160, 15)},
                                          {text_page(200, 120, 16), white(200, 120)},
                                          {white(160, 100), text_page(160, 100, 17)}}));
  auto doc = make();
  ASSERT_TRUE(doc->OnOpenDocument(job.c_str()));
  ASSERT_TRUE(doc->GoToPage(2, 0));
  const std::string target = pages_ + "/fx.tif";
  EXPECT_FALSE(doc->WriteTIFFFXProfileM("", 2, 3, 1, 1, 0, 0, 0, 0, 50, 50));
  // "1/3" reductions and the T.43 coding are refused before anything is
  // written.
  EXPECT_FALSE(doc->WriteTIFFFXProfileM(target, 2, 3, 1, 1, 2, 0, 0, 0, 50, 50));
  EXPECT_FALSE(doc->WriteTIFFFXProfileM(target, 2, 3, 2, 1, 0, 0, 0, 0, 50, 50));
  EXPECT_FALSE(fs::exists(target));
  // Every page, each an MMR mask in its own page IFD with two JPEG layers
  // in SubIFDs, at the converted pages' sizes, as libtiff reads them.
  ASSERT_TRUE(doc->WriteTIFFFXProfileM(target, 2, 3, 1, 1, 0, 0, 0, 0, 50, 50));
  const ToolRun info = tool("tiffinfo '" + target + "'");
  ASSERT_EQ(info.exit_code, 0) << info.err;
  auto count = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = info.out.find(text); at != std::string::npos;
         at = info.out.find(text, at + 1)) {
      ++n;
    }
    return n;
  };
  EXPECT_EQ(count("Subfile Type: multi-page document"), 3u) << info.out;
  EXPECT_EQ(count("Compression Scheme: CCITT Group 4"), 3u) << info.out;
  EXPECT_EQ(count("Compression Scheme: JPEG"), 6u) << info.out;
  for (const char* size : {"Image Width: 57 Image Length: 38", "Image Width: 48 Image Length: 28",
                           "Image Width: 38 Image Length: 24"}) {
    EXPECT_EQ(count(size), 3u) << size;
  }
  // The document still shows its last page, and the bridge describes it.
  EXPECT_EQ(doc->GetCurrentPage(), 3u);
  EXPECT_EQ(doc->GetRstInterface()->GetImageWidth(), 160u * 96 / 400);
  EXPECT_EQ(doc->GetShownState(), COrvinaDoc::kShownNewPage);
}

}  // namespace

namespace {

// The read calls this process has made so far (the kernel's count).
long long read_calls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "syscr:") return value;
  ADD_FAILURE() << "no read count in /proc/self/io";
  return 0;
}

}  // namespace

// A page step reads only that page's directory and data: the directory
// chain is read once, when the file is opened. Going to the last page of a
// 300-page file costs no more reads than opening a one-page file and ten;
// opening the 300-page file at most ten a page more; the last page reached
// so is drawn as a render of that page alone draws it. A file changed since
// it was opened is read anew.
TEST_F(PreviewDocument, APageStepReadsOnlyThatPage) {
  const std::string one = pages_ + "/one.tif";
  write_tiff(text_page(300, 200, 7), one, 100);
  std::string parts;
  for (unsigned i = 0; i < 300; ++i) {
    const std::string part = pages_ + "/p" + std::to_string(i) + ".tif";
    write_tiff(text_page(300, 200, 100 + i), part, 100);
    parts += "'" + part + "' ";
  }
  const std::string long_file = pages_ + "/long.tif";
  ASSERT_EQ(tool("tiffcp " + parts + "'" + long_file + "'").exit_code, 0);

  auto single = make();
  long long before = read_calls();
  ASSERT_TRUE(single->OnOpenDocument(one.c_str()));
  const long long open_one = read_calls() - before;

  auto doc = make();
  before = read_calls();
  ASSERT_TRUE(doc->OnOpenDocument(long_file.c_str()));
  const long long open_long = read_calls() - before;
  ASSERT_EQ(doc->GetPageCount(), 300u);
  EXPECT_LE(open_long, open_one + 10 * 300);

  before = read_calls();
  ASSERT_TRUE(doc->GoToPage(2, 0));
  const long long to_last = read_calls() - before;
  ASSERT_EQ(doc->GetCurrentPage(), 300u);
  EXPECT_LE(to_last, open_one + 10) << "opening one page: " << open_one;
  before = read_calls();
  ASSERT_TRUE(doc->GoToPage(-1, 0));
  EXPECT_LE(read_calls() - before, open_one + 10);
  ASSERT_TRUE(doc->GoToPage(1, 0));

  // The page's own pixels, from its directory and by the reader factory.
  ASSERT_TRUE(doc->SetZoom(100, COrvinaDoc::kModeImagePixels, 1));
  CRstInterface alone;
  ASSERT_TRUE(alone.RenderPage(long_file.c_str(), 100, COrvinaDoc::kModeImagePixels, 0, 300));
  const CRstInterface& shown = *doc->GetRstInterface();
  ASSERT_EQ(alone.GetDisplayWidth(), shown.GetDisplayWidth());
  ASSERT_EQ(alone.GetDisplayHeight(), shown.GetDisplayHeight());
  const std::size_t bytes = std::size_t{shown.GetStride()} * shown.GetDisplayHeight();
  EXPECT_TRUE(std::equal(shown.GetDIB(), shown.GetDIB() + bytes, alone.GetDIB()));

  // The same name now holds three pages of another size.
  std::filesystem::copy_file(multi(3, 200, 100, 100), long_file,
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(doc->OnOpenDocument(long_file.c_str()));
  EXPECT_EQ(doc->GetPageCount(), 3u);
  ASSERT_TRUE(doc->GoToPage(2, 0));
  EXPECT_EQ(doc->GetRstInterface()->GetImageWidth(), 200u);
}
