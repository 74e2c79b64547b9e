#include "driver/render/Escape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/common/JobServices.h"
#include "driver/job/testing/ControlTestJob.h"
#include "driver/render/EscExtended.h"
#include "driver/render/EscJobSetting.h"
#include "driver/render/Pdev.h"
#include "driver/render/SettingValues.h"
#include "driver/render/testing/EscapeTestPdev.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/Stamp.h"
#include "driver/settings/defaults/DmSettings.h"
#include "driver/settings/store/NonDev.h"
#include "platform/files/file_api.h"
#include "platform/files/path_map.h"
#include "platform/gdi/gdi_records.h"
#include "platform/system/system_root.h"
#include "platform/win/win_errors.h"

namespace {

using escape_test::EscTarget;
using escape_test::U32At;
using escape_test::U32Bytes;

constexpr ULONG kBad = 0xFFFFFFFF;

// QUERYESCSUPPORT names the code it asks about in its first 16 bits; the
// extended escapes after 4209 are offered only in the extended mode.
TEST(DrvEscape, QueryEscSupportAnswersByCode) {
  struct Case {
    DWORD queried;
    ULONG modeOff;
    ULONG modeOn;
  };
  const Case cases[] = {
      {17, 999, 999}, {20, 4209, 4209}, {20481, 1, 1},       {20496, 1, 1}, {20491, 1, 1},
      {0x500C, 0, 0}, {8, 0, 0},        {4209, 1, 1},        {4210, 0, 1},  {4211, 0, 1},
      {4212, 0, 1},   {4213, 0, 0},     {0x10011, 999, 999},  // only the low 16 bits count
  };
  EscTarget target;
  ASSERT_TRUE(target.ok());
  ASSERT_EQ(EscJobSettingInit(&target.pdev()->escJobSetting, 0x1010701, 1, 1), 0);
  for (int mode : {0, 1}) {
    target.pdev()->escJobSetting.mode = static_cast<DWORD>(mode);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.queried) + " mode " + std::to_string(mode));
      std::vector<BYTE> in = U32Bytes(c.queried);
      EXPECT_EQ(target.Call(QUERYESCSUPPORT, &in, nullptr), mode == 0 ? c.modeOff : c.modeOn);
      EXPECT_EQ(target.Call(0x70000 | QUERYESCSUPPORT, &in, nullptr),
                mode == 0 ? c.modeOff : c.modeOn);
    }
  }
  std::vector<BYTE> one{17};
  EXPECT_EQ(target.Call(QUERYESCSUPPORT, &one, nullptr), kBad);
  EXPECT_EQ(target.Call(QUERYESCSUPPORT, nullptr, nullptr), kBad);
}

TEST(DrvEscape, SurfaceAndPdevAreChecked) {
  std::vector<BYTE> in = U32Bytes(17);
  EXPECT_EQ(DrvEscapeImpl(nullptr, QUERYESCSUPPORT, 4, in.data(), 0, nullptr), kBad);
  SURFOBJ none{};
  EXPECT_EQ(DrvEscapeImpl(&none, QUERYESCSUPPORT, 4, in.data(), 0, nullptr), 999u);
  std::vector<BYTE> extended = U32Bytes(4210);
  EXPECT_EQ(DrvEscapeImpl(&none, QUERYESCSUPPORT, 4, extended.data(), 0, nullptr), kBad);
  // A PDEV whose signatures do not hold is not touched.
  EscTarget target;
  ASSERT_TRUE(target.ok());
  target.pdev()->trailingSignature = 0;
  EXPECT_EQ(target.Call(QUERYESCSUPPORT, &extended, nullptr), kBad);
  for (ULONG code : {17u, 20u, 4209u, 4210u, 0x5002u, 0x5006u}) {
    SetLastError(0);
    std::vector<BYTE> out(4);
    EXPECT_EQ(target.Call(code, &in, &out), 0u) << code;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << code;
  }
  target.pdev()->trailingSignature = kRmPdevSignature;
  std::vector<BYTE> out(4);
  EXPECT_EQ(target.Call(0x500C, &in, &out), 0u);
  EXPECT_EQ(target.Call(21, &in, &out), 0u);
}

// The device's most copies (header field 4 of the driver data) bounds the
// copy count; without it the count is not taken.
TEST(DrvEscape, SetCopyCountKeepsToTheDeviceMaximum) {
  struct Case {
    const char* name;
    std::string field;
    INT before;
    DWORD wanted;
    INT copies;
  };
  const Case cases[] = {
      {"0 with most 99", "field 4 u16 99", 3, 0, 1},
      {"500 with most 99", "field 4 u16 99", 3, 500, 99},
      {"7 with most 99", "field 4 u16 99", 3, 7, 7},
      {"500 without a maximum", "", 3, 500, 3},
      {"0 without a maximum", "", 3, 0, 3},
      {"without a maximum from 0", "", 0, 500, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EscTarget target("KRTM35.DDD", &c.field);
    ASSERT_TRUE(target.ok());
    target.pdev()->copies = c.before;
    std::vector<BYTE> in = U32Bytes(c.wanted);
    std::vector<BYTE> out(4, 0xEE);
    EXPECT_EQ(target.Call(17, &in, &out), 1u);
    EXPECT_EQ(target.pdev()->copies, c.copies);
    EXPECT_EQ(U32At(out, 0), static_cast<DWORD>(c.copies));
    EXPECT_EQ(target.Call(17, &in, nullptr), 1u);  // the output is optional
    EXPECT_EQ(target.Call(17, nullptr, &out), kBad);
    std::vector<BYTE> short_in(3);
    EXPECT_EQ(target.Call(17, &short_in, &out), kBad);
  }
}

TEST(DrvEscape, GetTechnologyNeedsFourBytes) {
  EscTarget target;
  ASSERT_TRUE(target.ok());
  std::vector<BYTE> in(1);
  std::vector<BYTE> four(4, 0xEE);
  EXPECT_EQ(target.Call(20, &in, &four), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(four.data()), 4), std::string("KRT\0", 4));
  std::vector<BYTE> three(3, 0xEE);
  SetLastError(0);
  EXPECT_EQ(target.Call(20, &in, &three), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(three, std::vector<BYTE>(3, 0xEE));
  EXPECT_EQ(target.Call(20, nullptr, &four), 0u);
}

// The settings go out and come back byte for byte, pass codes included.
TEST(DrvEscape, SettingsRoundTripByteForByte) {
  EscTarget target;
  ASSERT_TRUE(target.ok());
  const DWORD size = DmGetSettingsSize(0);
  ASSERT_EQ(size, 4956u);
  std::vector<BYTE> shortOut(size - 1, 0xEE);
  EXPECT_EQ(target.Call(DRVESC_GET_SETTINGS, nullptr, &shortOut), kBad);
  EXPECT_EQ(shortOut, std::vector<BYTE>(size - 1, 0xEE));
  std::vector<BYTE> first(size);
  EXPECT_EQ(target.Call(DRVESC_GET_SETTINGS, nullptr, &first), 1u);
  EXPECT_EQ(std::memcmp(first.data(), &target.pdev()->settings, size), 0);
  std::vector<BYTE> sent(size);
  for (DWORD i = 0; i < size; ++i) sent[i] = static_cast<BYTE>(i * 7 + 3);
  std::vector<BYTE> shortIn(sent.begin(), sent.end() - 1);
  EXPECT_EQ(target.Call(DRVESC_SET_SETTINGS, &shortIn, nullptr), kBad);
  EXPECT_EQ(std::memcmp(first.data(), &target.pdev()->settings, size), 0);
  EXPECT_EQ(target.Call(DRVESC_SET_SETTINGS, &sent, nullptr), 1u);
  std::vector<BYTE> back(size);
  EXPECT_EQ(target.Call(DRVESC_GET_SETTINGS, nullptr, &back), 1u);
  EXPECT_EQ(back, sent);
  EXPECT_EQ(target.Call(DRVESC_SET_SETTINGS, nullptr, nullptr), kBad);
}

// Paths that arrive with the settings (the non-device files of items 374
// and 375, the profiles of items 289 and 290) are read only where the
// driver's folders hold them: a valid settings form outside the job files
// is not read, a profile path outside the system root is refused.
TEST(DrvEscape, PathsArrivingWithTheSettingsStayConfined) {
  platform::ScopedTestRoot root;
  EscTarget target;
  ASSERT_TRUE(target.ok());
  // A whole form: "NDEV001", version 27024, block size 2072, the block.
  std::vector<BYTE> form(kNonDevFormSize, 0);
  const char16_t signature[] = u"NDEV001";
  std::memcpy(form.data(), signature, sizeof signature);
  const DWORD version = kNonDevVersion, blockSize = kNonDevFormSize - kNonDevHeaderSize;
  std::memcpy(form.data() + 16, &version, 4);
  std::memcpy(form.data() + 20, &blockSize, 4);
  WCHAR temp[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  const std::u16string inside = std::u16string(temp) + u"ZNF0077.tmp";
  const std::u16string outside = u"C:\\forms\\ZNF0077.tmp";
  for (const std::u16string& path : {inside, outside}) {
    std::string posix;
    ASSERT_EQ(platform::resolve_path(path.c_str(), &posix), ERROR_SUCCESS);
    std::filesystem::create_directories(std::filesystem::path(posix).parent_path());
    std::ofstream(posix, std::ios::binary)
        .write(reinterpret_cast<const char*>(form.data()),
               static_cast<std::streamsize>(form.size()));
  }
  struct Case {
    const std::u16string* path;
    int read;
  };
  for (const Case& c : {Case{&inside, 1}, Case{&outside, 0}}) {
    SCOPED_TRACE(std::string(c.path->begin(), c.path->end()));
    pdev_test::TestPdev sender;
    ASSERT_EQ(sender.setText(375, c.path->c_str()), 0);
    std::vector<BYTE> settings(sizeof(SettingsBuffer));
    std::memcpy(settings.data(), &sender.pdev.settings, settings.size());
    ASSERT_EQ(target.Call(DRVESC_SET_SETTINGS, &settings, nullptr), 1u);
    const auto* named = static_cast<const WCHAR*>(PdevGetItemPointer(target.pdev(), 375));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(std::u16string(named), *c.path);
    auto block = std::make_unique<NonDeviceBlock>();
    EXPECT_EQ(NonDevReadBlock(nullptr, named, 3, nullptr, block.get()), c.read);
  }
  std::string posix;
  EXPECT_EQ(platform::resolve_path(u"/etc/passwd", &posix), ERROR_ACCESS_DENIED);
  EXPECT_EQ(platform::resolve_path(u"C:\\..\\..\\..\\etc\\passwd", &posix), ERROR_ACCESS_DENIED);
}

TEST(DrvEscape, PaperMarginsTakeTenBytes) {
  EscTarget target;
  ASSERT_TRUE(target.ok());
  const PaperMarginTail tail{9, {40, 50, 60, 70}};
  std::vector<BYTE> in(sizeof tail);
  std::memcpy(in.data(), &tail, sizeof tail);
  for (std::size_t n : {std::size_t{9}, std::size_t{11}, std::size_t{0}}) {
    std::vector<BYTE> wrong(in);
    wrong.resize(n);
    EXPECT_EQ(target.Call(DRVESC_SET_PAPER_MARGINS, &wrong, nullptr), kBad) << n;
  }
  const JobPageSetup& setup = target.pdev()->job.pageSetup;
  EXPECT_EQ(setup.explicitMargins[0], 0);
  EXPECT_EQ(target.Call(DRVESC_SET_PAPER_MARGINS, &in, nullptr), 1u);
  EXPECT_EQ(setup.explicitMargins[0], 40);
  EXPECT_EQ(setup.explicitMargins[1], 50);
  EXPECT_EQ(setup.explicitMargins[2], 60);
  EXPECT_EQ(setup.explicitMargins[3], 70);
  EXPECT_EQ(setup.deliveredPaperId, 9);
  EXPECT_EQ(setup.lastMarginTail.paperId, 9);
  EXPECT_EQ(setup.lastMarginTail.margins[3], 70);
}

// The device block is read and answered only with the sizes the sender
// uses.
TEST(DrvEscape, DeviceBlockChecksSizesAndPointers) {
  EscTarget target;
  ASSERT_TRUE(target.ok());
  target.pdev()->job.state.counters.sheets = 3;
  std::vector<BYTE> out(4);
  EXPECT_EQ(target.Call(DRVESC_QUERY_DEVICE_BLOCK, nullptr, &out), 1u);
  EXPECT_EQ(U32At(out, 0), 3u);
  std::vector<BYTE> three(3, 0xEE);
  EXPECT_EQ(target.Call(DRVESC_QUERY_DEVICE_BLOCK, nullptr, &three), kBad);
  EXPECT_EQ(three, std::vector<BYTE>(3, 0xEE));
  EXPECT_EQ(target.Call(DRVESC_QUERY_DEVICE_BLOCK, nullptr, 4, nullptr, 4), kBad);

  const DWORD size = sizeof(DeviceSettingsBlock);
  std::vector<BYTE> block(size);
  for (DWORD i = 0; i < size; ++i) block[i] = static_cast<BYTE>(i ^ 0x5A);
  const DeviceSettingsBlock before = target.test().device;
  std::vector<BYTE> shortBlock(block.begin(), block.end() - 1);
  EXPECT_EQ(target.Call(DRVESC_SET_DEVICE_BLOCK, &shortBlock, nullptr), kBad);
  EXPECT_EQ(target.Call(DRVESC_SET_DEVICE_BLOCK, nullptr, size, nullptr, 0), kBad);
  EXPECT_EQ(std::memcmp(&before, &target.test().device, size), 0);
  EXPECT_EQ(target.Call(DRVESC_SET_DEVICE_BLOCK, &block, nullptr), 1u);
  EXPECT_EQ(std::memcmp(block.data(), &target.test().device, size), 0);
}

TEST(DrvEscape, FaxJobAndDrawingStates) {
  EscTarget target;
  ASSERT_TRUE(target.ok());
  target.pdev()->job.fax.faxMode = 1;
  std::vector<BYTE> out(4);
  EXPECT_EQ(target.Call(DRVESC_GET_FAX_JOB, nullptr, &out), 1u);
  EXPECT_EQ(U32At(out, 0), 1u);
  std::vector<BYTE> three(3);
  SetLastError(0);
  EXPECT_EQ(target.Call(DRVESC_GET_FAX_JOB, nullptr, &three), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // Outside a page the drawing states cannot be set.
  std::vector<BYTE> on = U32Bytes(1);
  EXPECT_EQ(target.Call(DRVESC_ANNOTATION_DRAWING, &on, nullptr), kBad);
  EXPECT_EQ(target.Call(DRVESC_ANNOTATION_DRAWING, nullptr, nullptr), 1u);
  target.OpenPage();
  EXPECT_EQ(target.Call(DRVESC_ANNOTATION_DRAWING, &on, &out), 1u);
  EXPECT_EQ(U32At(out, 0), 0u);  // the state before the call
  EXPECT_EQ(target.Call(DRVESC_ANNOTATION_DRAWING, nullptr, &out), 1u);
  EXPECT_EQ(U32At(out, 0), 1u);
  // A header without header/footer settings is refused, the state staying set.
  EXPECT_EQ(target.Call(DRVESC_HEADER_FOOTER_DRAWING, &on, nullptr), kBad);
  target.pdev()->job.settings.overlayPerPage = 1;
  EXPECT_EQ(target.Call(DRVESC_HEADER_FOOTER_DRAWING, nullptr, &out), 1u);
  EXPECT_EQ(U32At(out, 0), 1u);
  std::vector<BYTE> off = U32Bytes(0);
  EXPECT_EQ(target.Call(DRVESC_HEADER_FOOTER_DRAWING, &off, nullptr), 1u);
  EXPECT_EQ(target.Call(DRVESC_HEADER_FOOTER_DRAWING, nullptr, &out), 1u);
  EXPECT_EQ(U32At(out, 0), 0u);
}

// A stamp position becomes the virtual printer's current placement.
TEST(DrvEscape, StampPositionSetsThePlacement) {
  EscTarget target;
  ASSERT_TRUE(target.ok());
  target.OpenPage();
  RmPdev* p = target.pdev();
  LayoutTransform expected{};
  ASSERT_EQ(JobSetStampPosition(p, &expected, 100, 200, 0), 0);
  std::vector<BYTE> in(8);
  const LONG xy[2] = {100, 200};
  std::memcpy(in.data(), xy, sizeof xy);
  EXPECT_EQ(target.Call(DRVESC_SET_STAMP_POSITION, &in, nullptr), 1u);
  LayoutTransform placed{};
  ASSERT_EQ(VpGetTransform(p->objects.virtualPrinter, &placed), 0);
  EXPECT_EQ(std::memcmp(&placed, &expected, sizeof placed), 0);
  // Another size leaves the placement alone.
  std::vector<BYTE> seven(7);
  EXPECT_EQ(target.Call(DRVESC_SET_STAMP_POSITION, &seven, nullptr), 1u);
  ASSERT_EQ(VpGetTransform(p->objects.virtualPrinter, &placed), 0);
  EXPECT_EQ(std::memcmp(&placed, &expected, sizeof placed), 0);
  // Without a resolution there is no placement.
  p->job.pageSetup.resolutionX = 0;
  EXPECT_EQ(target.Call(DRVESC_SET_STAMP_POSITION, &in, nullptr), kBad);
}

// The stamp position holds for the text drawn after it until a drawing
// state is switched: the text moves by it on the bands.
TEST(DrvEscape, StampPositionHoldsUntilTheDrawingStateChanges) {
  EscTarget target;
  ASSERT_TRUE(target.ok());
  target.OpenPage();
  const JobState& state = target.pdev()->job.state;
  std::vector<BYTE> on = U32Bytes(1);
  std::vector<BYTE> off = U32Bytes(0);
  std::vector<BYTE> at(8);
  const LONG xy[2] = {-40, 3000};
  std::memcpy(at.data(), xy, sizeof xy);
  EXPECT_EQ(target.Call(DRVESC_ANNOTATION_DRAWING, &on, nullptr), 1u);
  EXPECT_EQ(state.stampPlaced, 0u);
  EXPECT_EQ(target.Call(DRVESC_SET_STAMP_POSITION, &at, nullptr), 1u);
  EXPECT_EQ(state.stampPlaced, 1u);
  EXPECT_EQ(state.stampShift.x, -40);
  EXPECT_EQ(state.stampShift.y, 3000);
  // A refused position leaves the one before.
  std::vector<BYTE> seven(7);
  EXPECT_EQ(target.Call(DRVESC_SET_STAMP_POSITION, &seven, nullptr), 1u);
  EXPECT_EQ(state.stampShift.y, 3000);
  EXPECT_EQ(target.Call(DRVESC_ANNOTATION_DRAWING, &off, nullptr), 1u);
  EXPECT_EQ(state.stampPlaced, 0u);
  EXPECT_EQ(state.stampShift.x, 0);
  // Switching a drawing state on starts without a position too.
  EXPECT_EQ(target.Call(DRVESC_SET_STAMP_POSITION, &at, nullptr), 1u);
  target.pdev()->job.settings.overlayPerPage = 1;
  EXPECT_EQ(target.Call(DRVESC_HEADER_FOOTER_DRAWING, &on, nullptr), 1u);
  EXPECT_EQ(state.stampPlaced, 0u);
  // A position the placement refuses is not taken for the text either.
  target.pdev()->job.pageSetup.resolutionX = 0;
  EXPECT_EQ(target.Call(DRVESC_SET_STAMP_POSITION, &at, nullptr), kBad);
  EXPECT_EQ(state.stampPlaced, 0u);
}

// The page boxes are in device units, the printable area's: on a paper
// with margins, a text placed at each corner of the sheet box, and tiled
// copies, lie within the printable area, at that corner.
TEST(DrvEscape, PageBoxesAreThePrintableAreas) {
  EscTarget target;
  ASSERT_TRUE(target.ok());
  RmPdev* p = target.pdev();
  p->job.state.flags = kJobStarted | kJobPageOutputBegun | kJobPhysicalPageOpen;
  p->job.settings.pagesPerSide = 1;
  p->job.settings.overlayPerPage = 1;
  // A4 with 100 pixels of margin on every side at 600 dpi (3072 units).
  constexpr LONG kMargin = 3072;
  PageGeometry& g = p->documentGeometry;
  g.imageableLeft = g.imageableTop = kMargin;
  g.imageableRight = g.paperWidth - kMargin;
  g.imageableBottom = g.paperLength - kMargin;
  const float width = static_cast<float>(UnitsToPixels(g.paperWidth - 2 * kMargin, 600));
  const float height = static_cast<float>(UnitsToPixels(g.paperLength - 2 * kMargin, 600));
  // The header/footer area 5 and 10 mm from the left and top, 15 and 40 mm
  // from the right and bottom; the printable corner lies 100 pixels in.
  const SHORT edges[6] = {0, 0, 50, 150, 100, 400};
  std::memcpy(p->job.pageSetup.layoutEdges, edges, sizeof edges);
  AnnotationQuery q{};
  ASSERT_EQ(EscQueryAnnotations(p, 0, &q), 1);
  ASSERT_EQ(q.drawPageHeader, 1u);
  const float mm = 600 / 25.4f;
  EXPECT_NEAR(q.areaLeft, 5 * mm - 100, 1.0);
  EXPECT_NEAR(q.areaTop, 10 * mm - 100, 1.0);
  EXPECT_NEAR(q.areaRight, (210 - 15) * mm - 100, 1.5);
  EXPECT_NEAR(q.areaBottom, (297 - 40) * mm - 100, 1.5);
  EXPECT_EQ(q.sheetLeft, 0.0f);
  EXPECT_EQ(q.sheetTop, 0.0f);
  EXPECT_EQ(q.sheetWidth, width);
  EXPECT_EQ(q.sheetLength, height);
  // An area reaching into the margins is cut at the printable area.
  const SHORT wide[6] = {0, 0, 0, 0, 0, 0};
  std::memcpy(p->job.pageSetup.layoutEdges, wide, sizeof wide);
  ASSERT_EQ(EscQueryAnnotations(p, 0, &q), 1);
  EXPECT_EQ(q.areaLeft, 0.0f);
  EXPECT_EQ(q.areaTop, 0.0f);
  EXPECT_EQ(q.areaRight, width);
  EXPECT_EQ(q.areaBottom, height);
  // A landscape document: the surface is turned, and the sheet with it.
  {
    const PageGeometry upright = g;
    g.landscape = 1;
    g.paperWidth = upright.paperLength;
    g.paperLength = upright.paperWidth;
    g.imageableRight = g.paperWidth - kMargin;
    g.imageableBottom = g.paperLength - kMargin;
    AnnotationQuery turned{};
    ASSERT_EQ(EscQueryAnnotations(p, 0, &turned), 1);
    EXPECT_EQ(turned.sheetWidth, height);
    EXPECT_EQ(turned.sheetLength, width);
    g = upright;
  }

  struct Case {
    WORD position;
    bool right, bottom;
  } const cases[] = {{0x0101, false, false},
                     {0x0301, true, false},
                     {0x0103, false, true},
                     {0x0303, true, true},
                     {0, false, false}};
  const StampSize page{q.sheetWidth - q.sheetLeft, q.sheetLength - q.sheetTop};
  const StampSize box{900, 120};
  const StampPoint corner{0, 0};
  const StampPoint farCorner{box.width, box.height};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    StampPlacement placement{};
    const LONG count = StampComputePlacement(&page, &box, 0, 0, c.position, &placement);
    ASSERT_GE(count, 1);
    if (c.position == 0) {
      // Tiles cover the area from its corner, each starting on it.
      EXPECT_GT(count, 2);
      StampPoint last{};
      ASSERT_EQ(StampTransformPoint(&placement, &corner, count - 1, &last), 0);
      EXPECT_LT(last.x, width);
      EXPECT_LT(last.y, height);
      EXPECT_GT(last.x, width - box.width - 1);
      EXPECT_GT(last.y, height - box.height - 1);
      continue;
    }
    ASSERT_EQ(count, 1);
    StampPoint from{}, to{};
    ASSERT_EQ(StampTransformPoint(&placement, &corner, 0, &from), 0);
    ASSERT_EQ(StampTransformPoint(&placement, &farCorner, 0, &to), 0);
    EXPECT_GE(from.x, 0.0f);
    EXPECT_GE(from.y, 0.0f);
    EXPECT_LE(to.x, width);
    EXPECT_LE(to.y, height);
    EXPECT_NEAR(c.right ? width - to.x : from.x, 0.0f, 0.5f);
    EXPECT_NEAR(c.bottom ? height - to.y : from.y, 0.0f, 0.5f);
  }
}

// Buffers of every size around the ones the escapes use, each exactly as
// large as given, and input and output that share bytes: no access outside
// them (AddressSanitizer watches), and overlap is refused untouched.
TEST(DrvEscape, TruncatedAndOverlappingBuffersAreRefused) {
  const ULONG codes[] = {8,      17,     20,     4209,   4210,   4211,   4212,
                         0x5001, 0x5002, 0x5003, 0x5004, 0x5005, 0x5006, 0x5007,
                         0x5008, 0x5009, 0x500A, 0x500B, 0x5010};
  const ULONG sizes[] = {0,  1,  2,  3,  4,   7,   8,    9,    10,   19,  20,
                         39, 40, 43, 44, 767, 768, 3503, 3504, 4955, 4956};
  EscTarget target;
  ASSERT_TRUE(target.ok());
  ASSERT_EQ(EscJobSettingInit(&target.pdev()->escJobSetting, 0x1010701, 1, 1), 0);
  target.pdev()->escJobSetting.mode = 1;
  target.OpenPage();
  target.pdev()->job.settings.pagesPerSide = 1;
  for (ULONG code : codes) {
    for (ULONG inSize : sizes) {
      for (ULONG outSize : {0ul, 2ul, 3ul, 4ul, 20ul, 44ul, 768ul, 4956ul}) {
        auto in = std::make_unique<BYTE[]>(inSize ? inSize : 1);
        auto out = std::make_unique<BYTE[]>(outSize ? outSize : 1);
        std::memset(in.get(), 8, inSize);
        target.Call(code, inSize ? in.get() : nullptr, inSize, outSize ? out.get() : nullptr,
                    outSize);
      }
    }
    std::vector<BYTE> shared(5000, 0x11);
    EXPECT_EQ(target.Call(code, shared.data(), 4956, shared.data() + 100, 768), kBad) << code;
    EXPECT_EQ(target.Call(code, shared.data() + 100, 768, shared.data(), 4956), kBad) << code;
    EXPECT_EQ(shared, std::vector<BYTE>(5000, 0x11)) << code;
  }
}

// The annotations due when a page or the document ends, by the counters
// and switches of the job.
TEST(DrvEscape, AnnotationsFollowTheJobCounters) {
  struct Case {
    const char* name;
    LONG flags;
    WORD pagesPerSide;
    WORD logicalPages;  // before the page that ends
    WORD sheets;
    DWORD endOfDocument;
    INT perPage;
    INT perSheet;
    INT firstOnly;
    ULONG result;
    DWORD sheetFlag;
    DWORD pageFlag;
    DWORD stamp;
  };
  constexpr LONG kOpen = kJobStarted | kJobPageOutputBegun | kJobPhysicalPageOpen;
  const Case cases[] = {
      {"outside a page", kJobStarted | kJobPageOutputBegun, 2, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0},
      {"2-up, first page ends", kOpen, 2, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0},
      {"2-up, first page ends, no page header", kOpen, 2, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0},
      {"2-up, second page fills the sheet", kOpen, 2, 1, 0, 0, 0, 1, 0, 1, 1, 0, 7},
      {"2-up, sheet full, no sheet header", kOpen, 2, 1, 0, 0, 0, 0, 0, 1, 0, 0, 7},
      {"2-up, third page, first page only", kOpen, 2, 2, 1, 0, 1, 0, 1, 1, 0, 0, 0},
      {"2-up, first page, first page only", kOpen, 2, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0},
      {"3 pages on 2-up at the end, sheet header", kOpen, 2, 3, 1, 1, 1, 1, 0, 1, 1, 0, 7},
      {"3 pages on 2-up at the end, no sheet header", kOpen, 2, 3, 1, 1, 1, 0, 0, 1, 0, 0, 7},
      {"3 pages on 2-up at the end, second sheet, first only", kOpen, 2, 3, 1, 1, 1, 1, 1, 1, 0, 0,
       7},
      {"4 pages on 2-up at the end", kOpen, 2, 4, 2, 1, 1, 1, 0, 1, 0, 0, 0},
      {"no pages per sheet", kOpen, 0, 0, 0, 0, 1, 1, 0, kBad, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EscTarget target;
    ASSERT_TRUE(target.ok());
    RmPdev* p = target.pdev();
    p->job.state.flags = c.flags;
    p->job.state.counters.logicalPages = c.logicalPages;
    p->job.state.counters.sheets = c.sheets;
    JobSettings& job = p->job.settings;
    job.pagesPerSide = c.pagesPerSide;
    job.overlayPerPage = c.perPage;
    job.overlayPerSheet = c.perSheet;
    job.overlayFirstPageOnly = c.firstOnly;
    job.jobInfoPresent = 7;
    std::vector<BYTE> in = U32Bytes(c.endOfDocument);
    std::vector<BYTE> out(sizeof(AnnotationQuery), 0xEE);
    EXPECT_EQ(target.Call(DRVESC_QUERY_ANNOTATIONS, &in, &out), c.result);
    if (c.result != 1) continue;
    AnnotationQuery q;
    std::memcpy(&q, out.data(), sizeof q);
    EXPECT_EQ(q.drawSheetHeader, c.sheetFlag);
    EXPECT_EQ(q.drawPageHeader, c.pageFlag);
    EXPECT_EQ(q.stampValue, c.stamp);
    EXPECT_EQ(q.sheetLeft, 0.0f);
    EXPECT_EQ(q.sheetTop, 0.0f);
    if (c.flags != kOpen) {
      EXPECT_EQ(out, std::vector<BYTE>(sizeof q, 0));
      continue;
    }
    // A4 at 600 dpi: 4960 x 7015 pixels, whole pixels.
    EXPECT_NEAR(q.sheetWidth, 210 / 25.4 * 600, 1.0);
    EXPECT_NEAR(q.sheetLength, 297 / 25.4 * 600, 1.0);
  }
}

// Makes the PDEV of `channel` one of the monochrome model `model` on A4
// before its job starts, with the settings of a plain job.
void PlainJobBeforeItStarts(job_test::JobChannel& channel, DddInstance* model) {
  RmPdev* p = channel.pdev();
  pdev_test::AttachModelOnA4(p, model);
  JobDataDestroy(p->jobData);
  p->jobData = nullptr;
  p->job.state = JobState{};
  for (const auto& [id, value] : job_test::kPlainJob)
    ASSERT_EQ(channel.test().set(id, value), 0) << id;
}

// The annotations asked for along a job of the controller: three pages
// 2-up with header/footer per page or per sheet, asked when each page ends
// and when the document ends.
TEST(DrvEscape, AnnotationsAlongAJobOfTheController) {
  struct Case {
    const char* name;
    ULONGLONG perSheet;  // flag item 1288: per sheet, else per page
    // Flags asked at the end of pages 1, 2, 3, then of the document:
    // {sheet, page, stamp}.
    DWORD answers[4][3];
  };
  const Case cases[] = {
      {"per page", 0, {{0, 1, 0}, {0, 1, 1}, {0, 1, 0}, {0, 0, 1}}},
      {"per sheet", 1, {{0, 0, 0}, {1, 0, 1}, {0, 0, 0}, {1, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    job_test::JobChannel channel(u"C:\\port.prn", pdev_test::MakeSamplePdev("KRTM35.DDD"));
    RmPdev* p = channel.pdev();
    cddd_test::Opened model(cddd_test::SamplePath("KRTM35.DDD"));
    ASSERT_NE(model.get(), nullptr);
    ASSERT_NO_FATAL_FAILURE(PlainJobBeforeItStarts(channel, model.get()));
    pdev_test::TestPdev& t = channel.test();
    ASSERT_EQ(t.set(295, 2), 0);  // 2-up
    ASSERT_EQ(t.setText(297, u"Header"), 0);
    ASSERT_EQ(t.setText(299, u"Footer"), 0);
    ASSERT_EQ(t.set(1288, c.perSheet), 0);
    ASSERT_EQ(t.set(1296, 1), 0);  // the job stamp carries the user name
    ASSERT_EQ(t.set(20, 600), 0);
    ASSERT_EQ(JobEscStateInit(p), 0);
    SURFOBJ surface{};
    surface.dhpdev = reinterpret_cast<DHPDEV>(p);
    auto ask = [&](DWORD end, AnnotationQuery* q) {
      return DrvEscapeImpl(&surface, DRVESC_QUERY_ANNOTATIONS, 4, &end, sizeof *q, q);
    };
    AnnotationQuery q{};
    std::memset(&q, 0xEE, sizeof q);
    EXPECT_EQ(ask(0, &q), 1u);  // before the job: nothing
    EXPECT_EQ(std::vector<BYTE>(reinterpret_cast<BYTE*>(&q), reinterpret_cast<BYTE*>(&q + 1)),
              std::vector<BYTE>(sizeof q, 0));
    ASSERT_EQ(JobInit(p, channel.printer()), 0);
    ASSERT_EQ(JobStart(p, u"annotations", nullptr, 0), 0);
    ASSERT_EQ(JobStartLogicalPage(p), 0);
    for (int page = 0; page < 4; ++page) {
      SCOPED_TRACE(page);
      if (page < 3) {
        ASSERT_EQ(JobStartPhysicalPage(p), 0);
      }
      ASSERT_EQ(ask(page < 3 ? 0 : 1, &q), 1u);
      EXPECT_EQ(q.drawSheetHeader, c.answers[page][0]);
      EXPECT_EQ(q.drawPageHeader, c.answers[page][1]);
      EXPECT_EQ(q.stampValue, c.answers[page][2]);
      if (page < 3) {
        ASSERT_EQ(JobEndPage(p), 0);
      }
    }
    EXPECT_EQ(JobEndDoc(p), 0);
    EXPECT_EQ(ask(1, &q), 1u);  // after the job: nothing
    EXPECT_EQ(q.stampValue, 0u);
    JobEnd(p);
  }
}

// A page that becomes a cell of an N-up sheet has the whole sheet as its
// second box: the sheet of the job's first page, lying across for two pages
// a sheet, whatever the paper of the page itself; without N-up the output
// paper.
TEST(DrvEscape, AnnotationSheetOfAnNupPageIsTheWholeSheet) {
  struct Case {
    const char* name;
    uint16_t nupKind;
    uint32_t pageNumber;
    float width, length;  // 0: the output paper
  };
  // The first page's sheet 4960 x 7016, this page's (a Letter page) 5100 x 6600.
  const Case cases[] = {
      {"two pages a sheet, a later page", 1, 3, 7016, 4960},
      {"four pages a sheet, a later page", 2, 2, 4960, 7016},
      {"two pages a sheet, the first page", 1, 1, 6600, 5100},
      {"no N-up", 0, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EscTarget target;
    ASSERT_TRUE(target.ok());
    target.OpenPage();
    RmPdev* p = target.pdev();
    p->job.settings.pagesPerSide = 2;
    PageOutputParams& b = p->jobData->page;
    b.nupKind = c.nupKind;
    b.pageNumber = c.pageNumber;
    b.savedSheetWidth = 4960;
    b.savedSheetHeight = 7016;
    b.sheetWidth = 5100;
    b.sheetHeight = 6600;
    AnnotationQuery q{};
    ASSERT_EQ(EscQueryAnnotations(p, 0, &q), 1);
    EXPECT_EQ(q.sheetLeft, 0.0f);
    EXPECT_EQ(q.sheetTop, 0.0f);
    if (c.width == 0) {
      EXPECT_NEAR(q.sheetWidth, 210 / 25.4 * 600, 1.0);
      EXPECT_NEAR(q.sheetLength, 297 / 25.4 * 600, 1.0);
    } else {
      EXPECT_EQ(q.sheetWidth, c.width);
      EXPECT_EQ(q.sheetLength, c.length);
    }
  }
}

TEST(DrvEscape, AnnotationAreaComesFromThePageLayout) {
  struct Case {
    const char* name;
    INT rotated;
    WORD side;
    double left, top, right, bottom;  // millimetres
  };
  // x0, y0 = 5, 10; x1, x2 = 15, 25; y1, y2 = 30, 40 (millimetres).
  const Case cases[] = {
      {"upright", 0, 0, 10, 20, 210 - 20, 297 - 30},
      {"rotated", 1, 0, 30, 10, 210 - 20, 297 - 20},
      {"back face", 0, 1, 10, 20, 210 - 20, 297 - 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EscTarget target;
    ASSERT_TRUE(target.ok());
    RmPdev* p = target.pdev();
    p->job.state.flags = kJobStarted | kJobPageOutputBegun | kJobPhysicalPageOpen;
    p->job.settings.pagesPerSide = 1;
    p->job.settings.overlayPerPage = 1;
    p->job.state.counters.side = c.side;
    // The sheet is the paper of this page's own device (not A4 here), not
    // the job's output paper, which stays the first page's (here another).
    p->sheetPaperWidth = 100000;
    p->outputGeometry.paperWidth = 80000;
    p->outputGeometry.paperLength = 120000;
    const SHORT edges[6] = {50, 100, 150, 250, 300, 400};
    std::memcpy(p->job.pageSetup.layoutEdges, edges, sizeof edges);
    p->job.pageSetup.layoutRotated = c.rotated;
    AnnotationQuery q{};
    ASSERT_EQ(EscQueryAnnotations(p, 0, &q), 1);
    EXPECT_EQ(q.drawPageHeader, 1u);
    const double px = 600 / 25.4;
    EXPECT_NEAR(q.areaLeft, c.left * px, 1.0);
    EXPECT_NEAR(q.areaTop, c.top * px, 1.0);
    EXPECT_NEAR(q.areaRight, c.right * px, 1.5);
    EXPECT_NEAR(q.areaBottom, c.bottom * px, 1.5);
    const double outputWidth = 100000.0 / 18432 * 600;
    const double a4Length = 297 / 25.4 * 600;
    // The back face is drawn on the same surface: its sheet is not turned.
    EXPECT_NEAR(q.sheetWidth, outputWidth, 1.0);
    EXPECT_NEAR(q.sheetLength, a4Length, 1.0);
  }
}

// ------------------------------------------------------------ job information

JobInfoRecord MakeJobInfo(const char16_t* user, const char16_t* userAndComputer,
                          const char16_t* date, const char16_t* time) {
  JobInfoRecord r;
  std::memset(&r, 0, sizeof r);
  std::char_traits<char16_t>::copy(r.userName, user, std::char_traits<char16_t>::length(user));
  std::char_traits<char16_t>::copy(r.userAndComputer, userAndComputer,
                                   std::char_traits<char16_t>::length(userAndComputer));
  std::char_traits<char16_t>::copy(r.date, date, std::char_traits<char16_t>::length(date));
  std::char_traits<char16_t>::copy(r.time, time, std::char_traits<char16_t>::length(time));
  return r;
}

std::vector<BYTE> Bytes(const JobInfoRecord& r) {
  std::vector<BYTE> b(sizeof r);
  std::memcpy(b.data(), &r, sizeof r);
  return b;
}

JobInfoRecord Record(const std::vector<BYTE>& b) {
  JobInfoRecord r;
  std::memcpy(&r, b.data(), sizeof r);
  return r;
}

// Eight pages a side come out as sheets of four (the most an N-up sheet of
// the output holds): along a job of the controller, each sheet of the output
// is stamped when its last page ends (or at the end of the document for the
// last one, filled in part), numbered in the order of the output's sheets,
// two-sided by the papers they print on.
TEST(DrvEscape, EightPagesASideAreStampedAsTheSheetsOfTheOutput) {
  struct Case {
    const char* name;
    ULONGLONG pagesPerSheet;
    int pages;
    // The stamp asked at the end of each page, then of the document, with
    // the sheet number the job information then gives (0 no stamp).
    std::vector<int> numbers;
    bool twoSided = false;
  };
  const Case cases[] = {
      {"eight a side, five pages", 8, 5, {0, 0, 0, 1, 0, 2}},
      {"eight a side, nine pages", 8, 9, {0, 0, 0, 1, 0, 0, 0, 2, 0, 3}},
      {"four a side, five pages", 4, 5, {0, 0, 0, 1, 0, 2}},
      {"two a side, three pages", 2, 3, {0, 1, 0, 2}},
      // Two-sided, each side is numbered as the paper it prints on: the
      // output's sides pair front and back in their order.
      {"eight a side, two-sided, eighteen pages",
       8,
       18,
       {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 3},
       true},
      {"four a side, two-sided, nine pages", 4, 9, {0, 0, 0, 1, 0, 0, 0, 1, 0, 2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    job_test::JobChannel channel(u"C:\\port.prn", pdev_test::MakeSamplePdev("KRTM35.DDD"));
    RmPdev* p = channel.pdev();
    cddd_test::Opened model(cddd_test::SamplePath("KRTM35.DDD"));
    ASSERT_NE(model.get(), nullptr);
    ASSERT_NO_FATAL_FAILURE(PlainJobBeforeItStarts(channel, model.get()));
    pdev_test::TestPdev& t = channel.test();
    ASSERT_EQ(t.set(295, c.pagesPerSheet), 0);
    if (c.twoSided) {
      ASSERT_EQ(t.set(16, 2), 0);
    }
    ASSERT_EQ(t.set(1299, 1), 0);  // the job stamp carries the sheet number
    ASSERT_EQ(t.set(20, 600), 0);
    ASSERT_EQ(JobEscStateInit(p), 0);
    SURFOBJ surface{};
    surface.dhpdev = reinterpret_cast<DHPDEV>(p);
    ASSERT_EQ(JobInit(p, channel.printer()), 0);
    ASSERT_EQ(JobStart(p, u"eight", nullptr, 0), 0);
    ASSERT_EQ(p->job.settings.sidesPerSheet, c.twoSided ? 2 : 1);
    JobInfoRecord info = MakeJobInfo(u"user", u"", u"2026/12/17", u"");
    ASSERT_EQ(DrvEscapeImpl(&surface, DRVESC_SET_JOB_INFO, sizeof info, &info, 0, nullptr), 1u);
    ASSERT_EQ(JobStartLogicalPage(p), 0);
    for (int page = 0; page <= c.pages; ++page) {
      SCOPED_TRACE(page);
      const bool end = page == c.pages;
      if (!end) {
        ASSERT_EQ(JobStartPhysicalPage(p), 0);
      }
      DWORD flag = end ? 1 : 0;
      AnnotationQuery q{};
      ASSERT_EQ(DrvEscapeImpl(&surface, DRVESC_QUERY_ANNOTATIONS, 4, &flag, sizeof q, &q), 1u);
      EXPECT_EQ(q.stampValue != 0, c.numbers[static_cast<size_t>(page)] != 0);
      if (q.stampValue != 0) {
        ASSERT_EQ(DrvEscapeImpl(&surface, DRVESC_GET_JOB_INFO, 0, nullptr, sizeof info, &info), 1u);
        EXPECT_EQ(info.sheetNumber, c.numbers[static_cast<size_t>(page)]);
      }
      if (!end) {
        ASSERT_EQ(JobEndPage(p), 0);
      }
    }
    EXPECT_EQ(JobEndDoc(p), 0);
    EscJobInfoFree(p);
    JobEnd(p);
  }
}

TEST(DrvEscape, JobInfoBeforeAnySetAnswersTheSheet) {
  EscTarget target;
  ASSERT_TRUE(target.ok());
  target.pdev()->job.state.counters.sheets = 4;
  std::vector<BYTE> out(768, 0x41);
  EXPECT_EQ(target.Call(DRVESC_GET_JOB_INFO, nullptr, &out), kBad);
  const JobInfoRecord r = Record(out);
  EXPECT_EQ(r.stampValue, 0u);
  EXPECT_EQ(r.sheetNumber, 4);
  EXPECT_EQ(r.userName[0], 0);
  EXPECT_EQ(r.userAndComputer[0], 0);
  EXPECT_EQ(r.documentName[0], 0);
  EXPECT_EQ(r.date[0], 0);
  EXPECT_EQ(r.time[0], 0);
  std::vector<BYTE> shortOut(767);
  EXPECT_EQ(target.Call(DRVESC_GET_JOB_INFO, nullptr, &shortOut), kBad);
  std::vector<BYTE> shortIn(767);
  EXPECT_EQ(target.Call(DRVESC_SET_JOB_INFO, &shortIn, nullptr), kBad);
}

// Stored fields come back while their stamp positions are on; texts are
// cut to their fields and always terminated.
TEST(DrvEscape, JobInfoComesBackByStampPositions) {
  struct Case {
    const char* name;
    SHORT markers[6];
    bool user, userAndComputer, document, date, time;
  };
  const Case cases[] = {
      {"all on", {1, 2, 3, 4, 5, 6}, true, true, true, true, true},
      {"user and date off", {-1, 2, 3, 4, -1, 6}, false, true, true, false, true},
      {"computer, document and time off", {1, -1, -1, -1, 5, -1}, true, false, false, true, false},
      {"only the fourth off", {1, 2, 3, -1, 5, 6}, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EscTarget target;
    ASSERT_TRUE(target.ok());
    RmPdev* p = target.pdev();
    p->job.settings.jobInfoPresent = 1;
    std::memcpy(p->job.settings.jobInfoMarkers, c.markers, sizeof c.markers);
    p->job.state.counters.sheets = 2;
    target.test().setDocumentName(u"Quarterly report");
    std::vector<BYTE> in = Bytes(MakeJobInfo(u"alice", u"alice\\desk7", u"2026/12/15", u"09:30"));
    EXPECT_EQ(target.Call(DRVESC_SET_JOB_INFO, &in, nullptr), 1u);
    std::vector<BYTE> out(768, 0x41);
    EXPECT_EQ(target.Call(DRVESC_GET_JOB_INFO, nullptr, &out), 1u);
    const JobInfoRecord r = Record(out);
    EXPECT_EQ(r.stampValue, 1u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.stampPositions[i], static_cast<WORD>(c.markers[i]));
    EXPECT_EQ(r.sheetNumber, 3);
    EXPECT_EQ(std::u16string(r.userName), c.user ? u"alice" : u"");
    EXPECT_EQ(std::u16string(r.userAndComputer), c.userAndComputer ? u"alice\\desk7" : u"");
    EXPECT_EQ(std::u16string(r.documentName), c.document ? u"Quarterly report" : u"");
    EXPECT_EQ(std::u16string(r.date), c.date ? u"2026/12/15" : u"");
    EXPECT_EQ(std::u16string(r.time), c.time ? u"09:30" : u"");
    EXPECT_EQ(r.reserved728, 0x4141);  // not written
    EXPECT_EQ(r.reserved766, 0x4141);
  }
}

TEST(DrvEscape, JobInfoTextsAreCutAndTerminated) {
  EscTarget target;
  ASSERT_TRUE(target.ok());
  RmPdev* p = target.pdev();
  p->job.settings.jobInfoPresent = 1;
  // No terminator anywhere in the record.
  std::vector<BYTE> in(768, 0x42);
  EXPECT_EQ(target.Call(DRVESC_SET_JOB_INFO, &in, nullptr), 1u);
  std::u16string documentName(400, u'D');
  std::char_traits<char16_t>::copy(p->job.names.documentName, documentName.c_str(), 260);
  p->job.names.documentName[260] = 0;
  std::vector<BYTE> out(768, 0x43);
  EXPECT_EQ(target.Call(DRVESC_GET_JOB_INFO, nullptr, &out), 1u);
  const JobInfoRecord r = Record(out);
  EXPECT_EQ(std::u16string(r.userName, 64).find(u'\0'), 63u);
  EXPECT_EQ(std::u16string(r.userAndComputer, 32).find(u'\0'), 31u);
  EXPECT_EQ(std::u16string(r.documentName, 260).find(u'\0'), 259u);
  EXPECT_EQ(std::u16string(r.date, 11).find(u'\0'), 10u);
  EXPECT_EQ(std::u16string(r.time, 6).find(u'\0'), 5u);
  EXPECT_EQ(r.userName[0], 0x4242);
  // A later set with an empty field keeps the stored one; another text replaces it.
  std::vector<BYTE> next = Bytes(MakeJobInfo(u"", u"bob@pc", u"", u"10:00"));
  EXPECT_EQ(target.Call(DRVESC_SET_JOB_INFO, &next, nullptr), 1u);
  EXPECT_EQ(target.Call(DRVESC_GET_JOB_INFO, nullptr, &out), 1u);
  const JobInfoRecord again = Record(out);
  EXPECT_EQ(again.userName[0], 0x4242);
  EXPECT_EQ(std::u16string(again.userAndComputer), u"bob@pc");
  EXPECT_EQ(std::u16string(again.time), u"10:00");
}

// Device-block item 4615 chooses the device's own user text.
TEST(DrvEscape, JobInfoUserTextFromTheDevice) {
  struct Case {
    WORD source;
    const char16_t* expected;
  };
  const Case cases[] = {
      {0, u"carol\\pc9"}, {1, u"From 4609"}, {5, u"From 4638"}, {2, u"carol\\pc9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EscTarget target;
    ASSERT_TRUE(target.ok());
    target.pdev()->job.settings.jobInfoPresent = 1;
    ASSERT_EQ(target.test().set(4615, c.source), 0);
    ASSERT_EQ(target.test().setText(4609, u"From 4609"), 0);
    ASSERT_EQ(target.test().setText(4638, u"From 4638"), 0);
    std::vector<BYTE> in = Bytes(MakeJobInfo(u"carol", u"carol\\pc9", u"1/2/3", u"04:05"));
    EXPECT_EQ(target.Call(DRVESC_SET_JOB_INFO, &in, nullptr), 1u);
    std::vector<BYTE> out(768);
    EXPECT_EQ(target.Call(DRVESC_GET_JOB_INFO, nullptr, &out), 1u);
    EXPECT_EQ(std::u16string(Record(out).userAndComputer), c.expected);
  }
}

// The stored blocks are freed at the job's end and at the PDEV's disable;
// a block that cannot be had fails the escape, the others still stored.
TEST(DrvEscape, JobInfoStorageIsFreedWithTheJob) {
  EscTarget target;
  ASSERT_TRUE(target.ok());
  const LONG live = PsMemLiveCount();
  std::vector<BYTE> in = Bytes(MakeJobInfo(u"dave", u"dave\\lab", u"2026/1/2", u"11:12"));
  EXPECT_EQ(target.Call(DRVESC_SET_JOB_INFO, &in, nullptr), 1u);
  EXPECT_EQ(PsMemLiveCount(), live + 5);  // the record and four fields
  EXPECT_EQ(JobEnd(target.pdev()), 0);
  EXPECT_EQ(target.pdev()->job.storedJobInfo, nullptr);
  EXPECT_EQ(PsMemLiveCount(), live);

  PsMemFailAfterForTest(3);  // the record and two fields
  EXPECT_EQ(target.Call(DRVESC_SET_JOB_INFO, &in, nullptr), kBad);
  PsMemFailAfterForTest(-1);
  target.pdev()->job.settings.jobInfoPresent = 1;
  std::vector<BYTE> out(768);
  EXPECT_EQ(target.Call(DRVESC_GET_JOB_INFO, nullptr, &out), 1u);
  const JobInfoRecord r = Record(out);
  EXPECT_EQ(std::u16string(r.userName), u"dave");
  EXPECT_EQ(std::u16string(r.userAndComputer), u"dave\\lab");
  EXPECT_EQ(r.date[0], 0);
  EXPECT_EQ(r.time[0], 0);
  EscJobInfoFree(target.pdev());
  EXPECT_EQ(PsMemLiveCount(), live);
  EscJobInfoFree(target.pdev());  // nothing stored: nothing to free
}

}  // namespace
