// The print host plays PDF documents made by Ghostscript through the
// recording test driver: the pages match Ghostscript's own rendering, the
// driver sees the document, page and band calls in order, the band height
// does not change the pixels, and a bad document leaves no output.
#include "platform/gdi/print_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/testing/memory_dc.h"
#include "platform/gdi/testing/pdf_objects.h"
#include "platform/gdi/testing/print_host_pages.h"
#include "platform/gdi/testing/test_driver_printer.h"
#include "platform/modules/module_loader.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system.h"
#include "platform/text/wide_string.h"

namespace {

using platform::gdi::PrintOptions;
using platform::gdi::PrintReport;
using platform::gdi::testing::pdf_of_objects;
using platform::gdi::testing::pdf_of_pages;
using platform::gdi::testing::PdfPage;
using platform::gdi::testing::stream_object;
using namespace print_host_test;

constexpr const char* kShapes =
    "0 setgray 72 500 144 72 rectfill\n"
    "0 setgray 300 300 100 200 rectfill 1 setgray 320 320 20 20 rectfill\n"
    "0 setgray 4 setlinewidth newpath 72 100 moveto 500 160 lineto stroke\n"
    "newpath 400 650 60 0 360 arc closepath fill\n"
    "showpage\n";

TEST_F(PrintHost, PagesMatchGhostscriptInTheirInteriors) {
  std::string pdf =
      make_pdf("shapes", std::string(kShapes) + "0 setgray 100 100 50 50 rectfill showpage\n");
  std::string out = root_.path() + "/shapes.pbm", error;
  ASSERT_TRUE(print(pdf, out, u"surface=bitmap;band=64", &error)) << error;
  std::vector<Page> want = gs_pages(pdf), got = read_pbm_pages(file_bytes(out));
  ASSERT_EQ(want.size(), 2u);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    // The driver rounds the paper's millimetres, Ghostscript its points.
    EXPECT_LE(std::abs(got[i].width - want[i].width), 1);
    EXPECT_LE(std::abs(got[i].height - want[i].height), 1);
    EXPECT_GT(ink_count(got[i]), 1000);
    EXPECT_EQ(interior_differences(want[i], got[i]), 0);
    EXPECT_LE(differences_beyond_one_pixel(want[i], got[i]), want[i].width * want[i].height / 5000);
  }
  EXPECT_FALSE(exists(out + ".part"));
}

// An 8 x 8 grey ramp enlarged to 200 points square.
constexpr const char* kPicture =
    "gsave 100 400 translate 200 200 scale 8 8 8 [8 0 0 -8 0 8] "
    "{<"
    "0020406080a0c0e00424446484a4c4e40828486888a8c8e80c2c4c6c8cacccec1030507090b0d0f01434547494b4d4"
    "f41838587898b8d8f81c3c5c7c9cbcdcfc>} image grestore\n"
    "showpage\n";

TEST_F(PrintHost, PicturesArePlacedAndHalftonedAcrossBands) {
  std::string pdf = make_pdf("picture", kPicture);
  std::string one = root_.path() + "/picture1.pbm", many = root_.path() + "/picture3.pbm", error;
  ASSERT_TRUE(print(pdf, one, u"surface=bitmap;band=2000", &error)) << error;
  // A4 at 100 dpi is 1169 rows: 3 bands of 400, the picture across two.
  ASSERT_TRUE(print(pdf, many, u"surface=bitmap;band=400", &error)) << error;
  std::vector<Page> want = gs_pages(pdf), got = read_pbm_pages(file_bytes(one));
  ASSERT_EQ(want.size(), 1u);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_GT(ink_count(got[0]), 10000);
  // The picture's ink lies where Ghostscript puts it.
  int outside = 0;
  for (int y = 0; y < got[0].height; ++y)
    for (int x = 0; x < got[0].width; ++x)
      if (got[0].at(x, y) && !want[0].at(x, y)) {
        bool near = false;
        for (int dy = -3; dy <= 3 && !near; ++dy)
          for (int dx = -3; dx <= 3 && !near; ++dx) near = want[0].at(x + dx, y + dy);
        outside += near ? 0 : 1;
      }
  EXPECT_LT(outside, 200);
  EXPECT_TRUE(file_bytes(one) == file_bytes(many));
}

TEST_F(PrintHost, DriverSeesDocumentPagesAndBandsInOrder) {
  std::string pdf = make_pdf("one", "0 setgray 72 72 72 72 rectfill showpage\n");
  std::string out = root_.path() + "/one.pbm", error;
  printer_.take_log();
  // A4 at 100 dpi is 1169 rows: 3 bands of 400.
  ASSERT_TRUE(print(pdf, out, u"surface=device;band=400", &error)) << error;
  std::string log = printer_.take_log();
  std::vector<std::string> calls;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("DrvBitBlt", 0) == 0 || line.rfind("DrvCopyBits", 0) == 0) continue;
    calls.push_back(line);
  }
  std::vector<std::string> want = {"DrvEnableDriver",
                                   "DrvEnablePDEV 827x1169 1 device",
                                   "DrvCompletePDEV",
                                   "DrvEnableSurface",
                                   "",
                                   "DrvStartPage",
                                   "DrvStartBanding 0",
                                   "DrvNextBand 400",
                                   "DrvNextBand 800",
                                   "DrvNextBand end",
                                   "DrvSendPage",
                                   "DrvEndDoc 0"};
  ASSERT_GE(calls.size(), want.size()) << log;
  for (std::size_t i = 0, j = 0; i < want.size(); ++i, ++j) {
    if (want[i].empty()) {
      EXPECT_EQ(calls[j].rfind("DrvStartDoc ", 0), 0u) << log;
      continue;
    }
    EXPECT_EQ(calls[j], want[i]) << log;
  }
}

TEST_F(PrintHost, BandHeightDoesNotChangeThePixels) {
  std::string pdf = make_pdf("bands", kShapes);
  std::string one = root_.path() + "/one-band.pbm", many = root_.path() + "/many-bands.pbm";
  std::string error;
  ASSERT_TRUE(print(pdf, one, u"surface=bitmap;band=2000", &error)) << error;
  ASSERT_TRUE(print(pdf, many, u"surface=bitmap;band=37", &error)) << error;
  std::string a = file_bytes(one), b = file_bytes(many);
  std::vector<Page> pa = read_pbm_pages(a), pb = read_pbm_pages(b);
  ASSERT_EQ(pa.size(), 1u);
  ASSERT_EQ(pb.size(), 1u);
  EXPECT_GT(ink_count(pa[0]), 1000);
  int differ = 0;
  for (int y = 0; y < pa[0].height; ++y)
    for (int x = 0; x < pa[0].width; ++x)
      if (pa[0].at(x, y) != pb[0].at(x, y) && differ++ < 5) ADD_FAILURE() << x << "," << y;
  EXPECT_EQ(differ, 0) << ink_count(pa[0]) << " " << ink_count(pb[0]);
}

TEST_F(PrintHost, DocumentsPrintedAtOnceOnTwoThreadsGiveTheirOwnPages) {
  std::string pdfs[2] = {make_pdf("first",
                                  "/Times-Roman findfont 18 scalefont setfont 60 760 moveto "
                                  "(The first document) show\n" +
                                      std::string(kShapes)),
                         make_pdf("second",
                                  "0 setgray 50 50 400 30 rectfill /Helvetica findfont 20 "
                                  "scalefont setfont 60 700 moveto (Fonts on two threads) show "
                                  "/URWBookman-Light findfont 14 scalefont setfont 60 650 moveto "
                                  "(an embedded one too) show showpage\n")};
  std::string alone[2], error;
  for (int i = 0; i < 2; ++i) {
    std::string out = root_.path() + "/alone" + std::to_string(i) + ".pbm";
    ASSERT_TRUE(print(pdfs[i], out, u"surface=bitmap;band=50", &error)) << error;
    alone[i] = file_bytes(out);
  }
  // Each thread has its own handle of the printer, as two applications do.
  HANDLE handles[2] = {};
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ACCESS_USE};
  for (HANDLE& h : handles) ASSERT_TRUE(OpenPrinterW(u"Print Host Printer", &h, &d));
  bool ok[2] = {false, false};
  std::string errors[2];
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] {
      std::string out = root_.path() + "/together" + std::to_string(i) + ".pbm";
      ok[i] = print(pdfs[i], out, u"surface=device;band=50", &errors[i], handles[i]);
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(ok[i]) << errors[i];
    EXPECT_TRUE(file_bytes(root_.path() + "/together" + std::to_string(i) + ".pbm") == alone[i]);
    ClosePrinter(handles[i]);
  }
}

// Lines of text in the urw fonts from 6 to 24 points, and turned; `skip`
// leaves out the word "quartz" of the 12-point line.
std::string text_page(bool skip) {
  std::string ps;
  const char* fonts[] = {"Times-Roman", "Helvetica", "Courier", "Times-Bold"};
  int y = 780, i = 0;
  for (int size : {6, 8, 10, 12, 14, 18, 24}) {
    ps += "/" + std::string(fonts[i++ % 4]) + " findfont " + std::to_string(size) +
          " scalefont setfont 40 " + std::to_string(y) + " moveto (Sphinx of black " +
          (skip && size == 12 ? "" : "quartz, ") + "judge my vow 0123) show\n";
    y -= size * 2 + 10;
  }
  // A font Ghostscript embeds (not one of the standard 14).
  ps +=
      "/URWBookman-Light findfont 11 scalefont setfont 40 300 moveto (Embedded Bookman, "
      "eleven points) show\n";
  // A TrueType font, which Ghostscript embeds as such.
  ps +=
      "/DejaVuSans findfont 13 scalefont setfont 40 200 moveto (TrueType: DejaVu Sans, "
      "thirteen points) show\n";
  ps +=
      "gsave 150 250 translate 30 rotate /Helvetica findfont 16 scalefont setfont 0 0 moveto "
      "(Turned text in Helvetica) show grestore\n";
  ps +=
      "gsave 400 150 translate -75 rotate /Times-Italic findfont 11 scalefont setfont 0 0 "
      "moveto (Down the page it runs) show grestore\n";
  return ps + "showpage\n";
}

TEST_F(PrintHost, TextMatchesGhostscriptAt600Dpi) {
  std::string pdf = make_pdf("text", text_page(false));
  std::string fewer = make_pdf("text-fewer", text_page(true));
  std::string out = root_.path() + "/text.pbm", error;
  ASSERT_TRUE(print(pdf, out, u"surface=bitmap;band=1500", &error, nullptr, 600)) << error;
  std::vector<Page> want = gs_pages(pdf, 600), got = read_pbm_pages(file_bytes(out));
  std::vector<Page> other = gs_pages(fewer, 600);
  ASSERT_EQ(want.size(), 1u);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(other.size(), 1u);
  // The driver rounds the paper's millimetres, Ghostscript its points.
  EXPECT_LE(std::abs(got[0].width - want[0].width), 3);
  EXPECT_LE(std::abs(got[0].height - want[0].height), 3);
  const long long pixels = (long long)(want[0].width) * want[0].height;
  EXPECT_GT(ink_count(got[0]), ink_count(want[0]) * 9 / 10);
  long long same = differences_in_uniform_squares(want[0], got[0], 1);
  EXPECT_LE(same, pixels * 2 / 10000) << same << " of " << pixels;
  // The same measure sees a page that lacks one word.
  long long missing = differences_in_uniform_squares(other[0], got[0], 1);
  EXPECT_GT(missing, pixels * 2 / 10000) << missing << " of " << pixels;
}

// Shapes, strokes, a clip and text on A4, Letter and A4 landscape at 600 dpi:
// the shapes' insides exact, at most 0.02% of pixels beyond one pixel of
// Ghostscript's.
struct PaperCase {
  const char* name;
  SHORT paper;
  bool landscape;
  const char* gs_paper;
};

class PrintHostPapers : public PrintHost, public testing::WithParamInterface<PaperCase> {};

TEST_P(PrintHostPapers, DrawingMatchesGhostscriptAt600Dpi) {
  const PaperCase& c = GetParam();
  std::string ps = std::string(c.landscape ? "<< /PageSize [842 595] >> setpagedevice\n" : "") +
                   "0 setgray 60 60 200 120 rectfill 1 setgray 90 90 60 40 rectfill\n"
                   "0 setgray 3 setlinewidth newpath 300 80 moveto 500 200 lineto stroke\n"
                   "gsave newpath 400 400 70 0 360 arc clip 300 300 200 200 rectfill grestore\n"
                   "/Helvetica findfont 10 scalefont setfont 60 300 moveto (Paper " +
                   c.name +
                   ": every word counts) show\n"
                   "/Times-Roman findfont 18 scalefont setfont 60 330 moveto (Eighteen "
                   "points of Times) show\n"
                   "gsave 250 520 translate 20 rotate /Courier findfont 9 scalefont setfont 0 0 "
                   "moveto (turned Courier) show grestore showpage\n";
  std::string src = root_.path() + "/" + c.name + ".ps", pdf = root_.path() + "/" + c.name + ".pdf";
  std::ofstream(src) << "%!PS\n" << ps;
  ASSERT_EQ(run(std::string("gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=") + c.gs_paper +
                (c.landscape ? " " : " -dFIXEDMEDIA ") + "-sDEVICE=pdfwrite -o '" + pdf + "' '" +
                src + "'"),
            0);
  PrintOptions o;
  o.paper = c.paper;
  o.landscape = c.landscape;
  std::string out = root_.path() + "/" + c.name + ".pbm", error;
  ASSERT_TRUE(print(pdf, out, u"surface=bitmap;band=2000", &error, nullptr, 600, o)) << error;
  std::vector<Page> want = gs_pages(pdf, 600), got = read_pbm_pages(file_bytes(out));
  ASSERT_EQ(want.size(), 1u);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_LE(std::abs(got[0].width - want[0].width), 3);
  EXPECT_LE(std::abs(got[0].height - want[0].height), 3);
  EXPECT_EQ(got[0].width > got[0].height, c.landscape);
  EXPECT_GT(ink_count(got[0]), 100000);
  const long long pixels = (long long)(want[0].width) * want[0].height;
  EXPECT_EQ(differences_in_uniform_squares(want[0], got[0], 2), 0);
  EXPECT_LE(differences_in_uniform_squares(want[0], got[0], 1), pixels * 2 / 10000);
}

INSTANTIATE_TEST_SUITE_P(Papers, PrintHostPapers,
                         testing::Values(PaperCase{"A4", 9, false, "a4"},
                                         PaperCase{"Letter", 1, false, "letter"},
                                         PaperCase{"Landscape", 9, true, "a4"}),
                         [](const testing::TestParamInfo<PaperCase>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(PrintHost, TextReachesDrvTextOutInBothFormsBandRelative) {
  // 100 dpi: the short word lies in the second band of 400 rows.
  std::string pdf = make_pdf("runs",
                             "/Helvetica findfont 20 scalefont setfont 100 400 moveto (Hi) show\n"
                             "100 100 moveto (A line of more than sixteen glyphs) show showpage\n");
  std::string out = root_.path() + "/runs.pbm", bitmap = root_.path() + "/runs-bitmap.pbm";
  std::string error;
  printer_.take_log();
  ASSERT_TRUE(print(pdf, out, u"surface=device;band=400;hooks=0x409", &error)) << error;
  std::string log = printer_.take_log();
  int arrays = 0, enums = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("DrvTextOut ", 0) != 0) continue;
    unsigned glyphs = 0;
    char form[8] = {};
    long l, t, r, b;
    ASSERT_EQ(std::sscanf(line.c_str(), "DrvTextOut %u %7s %ld,%ld,%ld,%ld", &glyphs, form, &l, &t,
                          &r, &b),
              6)
        << line;
    // Within the band's rows, in band coordinates.
    EXPECT_GE(b, 0) << line;
    EXPECT_LE(t, 400) << line;
    if (std::string(form) == "array") {
      ++arrays;
      EXPECT_EQ(glyphs, 2u) << line;
      // "Hi" at 400 points up is row 1169 - 556 = 613 of the page: band 2.
      EXPECT_GT(t, 150) << line;
      EXPECT_LT(b, 260) << line;
    } else {
      ++enums;
      EXPECT_GT(glyphs, 16u) << line;
    }
  }
  EXPECT_EQ(arrays, 1) << log;
  EXPECT_EQ(enums, 1) << log;
  // The driver's text gives the pixels the engine gives on a bitmap surface.
  ASSERT_TRUE(print(pdf, bitmap, u"surface=bitmap;band=2000", &error)) << error;
  EXPECT_TRUE(file_bytes(out) == file_bytes(bitmap));
  EXPECT_GT(ink_count(read_pbm_pages(file_bytes(out))[0]), 500);
}

TEST_F(PrintHost, ClipsDashesAndStencilsMatchGhostscript) {
  std::string pdf = make_pdf(
      "clips",
      // A circle clip, an even-odd clip (a frame), a clip within a clip.
      "gsave newpath 150 650 80 0 360 arc clip 0 setgray 50 550 200 200 rectfill grestore\n"
      "gsave newpath 300 560 moveto 450 560 lineto 450 710 lineto 300 710 lineto closepath\n"
      " 340 600 moveto 410 600 lineto 410 670 lineto 340 670 lineto closepath eoclip\n"
      " 0 setgray 280 540 200 200 rectfill grestore\n"
      "gsave 470 560 100 150 rectclip newpath 520 640 60 0 360 arc clip 0 setgray 450 500 200 "
      "300 rectfill grestore\n"
      // Dashed pens, wide and thin, and a dash with a phase.
      "gsave 0 setgray [30 15] 0 setdash 6 setlinewidth newpath 60 450 moveto 540 450 lineto "
      "stroke\n"
      " [12 6] 5 setdash 2 setlinewidth newpath 60 420 moveto 540 400 lineto stroke grestore\n"
      // Stencil masks: upright and turned.
      "gsave 0 setgray 60 120 translate 200 200 scale 8 8 true [8 0 0 -8 0 8] "
      "{<F00FF00FF00FF00F>} imagemask grestore\n"
      "gsave 0 setgray 400 140 translate 25 rotate 150 150 scale 4 4 true [4 0 0 -4 0 4] "
      "{<50A050A0>} imagemask grestore\n"
      "showpage\n");
  std::string out = root_.path() + "/clips.pbm", error;
  ASSERT_TRUE(print(pdf, out, u"surface=bitmap;band=300", &error)) << error;
  std::vector<Page> want = gs_pages(pdf), got = read_pbm_pages(file_bytes(out));
  ASSERT_EQ(want.size(), 1u);
  ASSERT_EQ(got.size(), 1u);
  expect_same_drawing(want[0], got[0]);
  // On a device surface the stencils go to DrvBitBlt 0xB8B8 with the brush.
  std::string device = root_.path() + "/clips-device.pbm";
  printer_.take_log();
  ASSERT_TRUE(print(pdf, device, u"surface=device;band=300", &error)) << error;
  EXPECT_NE(printer_.take_log().find("DrvBitBlt 47288 "), std::string::npos);
  EXPECT_TRUE(file_bytes(device) == file_bytes(out));
}

// A PDF of one A4 page with the content stream and image objects given
// (each "<< dictionary >>" and its data), objects 5 on.
std::string hand_made_pdf(const std::string& content,
                          const std::vector<std::pair<std::string, std::string>>& images) {
  std::vector<std::string> objects;
  std::string names;
  for (std::size_t i = 0; i < images.size(); ++i)
    names += "/Im" + std::to_string(i + 1) + " " + std::to_string(i + 5) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  objects.push_back(
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
      "/Resources << /XObject << " +
      names + ">> >> >>");
  objects.push_back(stream_object("<< >>", content));
  for (const auto& [dict, data] : images) objects.push_back(stream_object(dict, data));
  return pdf_of_objects(objects);
}

TEST_F(PrintHost, MaskedPicturesShowWhereTheirMasksLetThem) {
  // Black pictures, so that only the masks shape them: a soft mask (of 0 and
  // 255), a colour key hiding the value 200, an explicit 1-bit mask; the
  // soft-masked one is also drawn turned.
  std::string black(64, '\0'), soft(16, '\0'), keyed(64, '\0');
  for (int i = 0; i < 16; ++i) soft[i] = ((i / 4 + i % 4) % 2) != 0 ? char(255) : 0;
  for (int i = 0; i < 64; ++i) keyed[i] = ((i / 8 + i % 8) % 3) == 0 ? char(200) : 0;
  std::string mask = "\xF0\xF0\xF0\xF0\x0F\x0F\x0F\x0F";
  const std::string grey8 =
      "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
      "/BitsPerComponent 8 ";
  std::string pdf = hand_made_pdf(
      "q 200 0 0 200 50 580 cm /Im1 Do Q q 200 0 0 200 320 580 cm /Im3 Do Q "
      "q 200 0 0 200 50 300 cm /Im4 Do Q q 0.9 0.5 -0.5 0.9 400 150 cm 150 0 0 150 0 0 cm /Im1 "
      "Do Q",
      {{grey8 + "/SMask 6 0 R >>", black},
       {"<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8 >>",
        soft},
       {grey8 + "/Mask [150 255] >>", keyed},
       {grey8 + "/Mask 9 0 R >>", black},
       {"<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true "
        "/BitsPerComponent 1 >>",
        mask}});
  std::string path = root_.path() + "/masks.pdf", out = root_.path() + "/masks.pbm", error;
  std::ofstream(path, std::ios::binary) << pdf;
  ASSERT_TRUE(print(path, out, u"surface=bitmap;band=250", &error)) << error;
  std::vector<Page> want = gs_pages(path), got = read_pbm_pages(file_bytes(out));
  ASSERT_EQ(want.size(), 1u);
  ASSERT_EQ(got.size(), 1u);
  expect_same_drawing(want[0], got[0]);
}

TEST_F(PrintHost, PicturesUprightAndTurnedKeepTheirDarknessPerBlock) {
  std::string ramp = std::string(kPicture).substr(0, std::string(kPicture).find("showpage"));
  std::string turned = ramp;
  turned.replace(turned.find("100 400 translate"), 17, "380 150 translate 30 rotate");
  std::string pdf = make_pdf("pictures", ramp + turned + "showpage\n");
  std::string out = root_.path() + "/pictures.pbm", error;
  ASSERT_TRUE(print(pdf, out, u"surface=bitmap;band=200;htpattern=14", &error)) << error;
  std::vector<Page> want = gs_pages(pdf), got = read_pbm_pages(file_bytes(out));
  ASSERT_EQ(want.size(), 1u);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_GT(ink_count(got[0]), 20000);
  EXPECT_LE(largest_block_difference(want[0], got[0]), 0.08);
}

// Patches of greys 1/16 to 15/16, filled and as pictures, on the 16 x 16
// halftone: the share of ink in each is Ghostscript's within 3%, and the
// lightest grey still inks. So too on a device of 24-bit pixels (a PAL_BGR
// palette) whose halftone output is 1-bit: its fills reach it as solid
// brushes of their greys, device colours that it halftones itself, not
// halftone brushes the host made for it.
TEST_F(PrintHost, GreysHalftoneToGhostscriptsCoverage) {
  for (const char16_t* surface :
       {u"surface=bitmap;htpattern=14", u"surface=device24;htpattern=14;hooks=0x441"}) {
    const bool device = surface[8] == u'd';
    SCOPED_TRACE(device ? "24-bit surface" : "1-bit surface");
    std::string ps;
    for (int k = 1; k < 16; ++k) {
      int x = 30 + (k % 8) * 68, y = 700 - (k / 8) * 110;
      char grey[16];
      std::snprintf(grey, sizeof grey, "%.4f", k / 16.0);
      ps += std::string(grey) + " setgray " + std::to_string(x) + " " + std::to_string(y) +
            " 60 100 rectfill\n";
      std::snprintf(grey, sizeof grey, "%02x", std::min(255, k * 16));
      ps += "gsave " + std::to_string(x) + " " + std::to_string(y - 300) +
            " translate 60 100 scale 1 1 8 [1 0 0 -1 0 1] {<" + grey + ">} image grestore\n";
    }
    std::string pdf = make_pdf("greys", ps + "showpage\n");
    std::string out = root_.path() + "/greys.pbm", error;
    printer_.take_log();
    ASSERT_TRUE(print(pdf, out, surface, &error)) << error;
    if (device) {
      // The fills' brushes: solid, of the patches' greys (0x00RRGGBB).
      const std::string log = printer_.take_log();
      EXPECT_EQ(log.find("DrvFillPath pattern"), std::string::npos) << log;
      EXPECT_NE(log.find("DrvFillPath " + std::to_string(0x808080) + " "), std::string::npos)
          << log;
    }
    std::vector<Page> want = gs_pages(pdf), got = read_pbm_pages(file_bytes(out));
    ASSERT_EQ(want.size(), 1u);
    ASSERT_EQ(got.size(), 1u);
    auto share = [](const Page& p, int x, int y) {
      // The patch's inside at kDpi, away from its edges.
      int x0 = (x + 6) * kDpi / 72, x1 = (x + 54) * kDpi / 72;
      int y0 = (842 - y - 94) * kDpi / 72, y1 = (842 - y - 6) * kDpi / 72;
      int ink = 0, all = 0;
      for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx, ++all) ink += p.at(xx, yy) ? 1 : 0;
      return double(ink) / all;
    };
    for (int k = 1; k < 16; ++k) {
      for (int picture = 0; picture < 2; ++picture) {
        SCOPED_TRACE(std::to_string(k) + (picture ? "/16 picture" : "/16 fill"));
        int x = 30 + (k % 8) * 68, y = 700 - (k / 8) * 110 - picture * 300;
        double ours = share(got[0], x, y), theirs = share(want[0], x, y);
        EXPECT_NEAR(ours, theirs, 0.03);
        EXPECT_GT(ours, 0.0);
        EXPECT_LT(ours, 1.0);
      }
    }
  }
}

// A portrait, a landscape and a portrait page.
constexpr const char* kMixedPages =
    "0 setgray 72 600 200 100 rectfill showpage\n"
    "<< /PageSize [842 595] >> setpagedevice 0 setgray 100 100 500 60 rectfill showpage\n"
    "<< /PageSize [595 842] >> setpagedevice 0 setgray 300 300 60 300 rectfill showpage\n";

TEST_F(PrintHost, PagesOfTheOtherOrientationResetTheDevice) {
  std::string pdf = make_pdf("mixed", kMixedPages, false);
  std::string out = root_.path() + "/mixed.pbm", error;
  PrintOptions o;
  o.follow_page_orientation = true;
  o.copies = 2;
  printer_.take_log();
  ASSERT_TRUE(print(pdf, out, u"surface=bitmap;band=300", &error, nullptr, kDpi, o)) << error;
  std::string log = printer_.take_log();
  // Copies asked once; two resets, each before the page that needs it.
  EXPECT_NE(log.find("DrvEscape SETCOPYCOUNT 2\n"), std::string::npos) << log;
  std::size_t first_reset = log.find("DrvResetPDEV 1169x827\n");
  std::size_t second_reset = log.find("DrvResetPDEV 827x1169\n");
  ASSERT_NE(first_reset, std::string::npos) << log;
  ASSERT_NE(second_reset, std::string::npos) << log;
  EXPECT_LT(log.find("DrvSendPage"), first_reset);
  EXPECT_LT(first_reset, second_reset);
  // The document goes on over the resets: one DrvStartDoc, one DrvEndDoc.
  EXPECT_EQ(log.find("DrvStartDoc"), log.rfind("DrvStartDoc"));
  EXPECT_EQ(log.find("DrvEndDoc"), log.rfind("DrvEndDoc"));
  std::vector<Page> want = gs_pages(pdf), got = read_pbm_pages(file_bytes(out));
  ASSERT_EQ(want.size(), 3u);
  ASSERT_EQ(got.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].width > got[i].height, i == 1);
    expect_same_drawing(want[i], got[i]);
  }
  // Without the request the device keeps its orientation and the landscape
  // page is turned onto it.
  ASSERT_TRUE(print(pdf, out, u"surface=bitmap;band=300", &error)) << error;
  EXPECT_EQ(printer_.take_log().find("DrvResetPDEV"), std::string::npos);
  got = read_pbm_pages(file_bytes(out));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_LT(got[1].width, got[1].height);
  EXPECT_NEAR(ink_count(got[1]), ink_count(want[1]), ink_count(want[1]) / 30);
}

// The resolution, copies and collation the job's devmode holds (as the
// printer's settings store them) are the job's unless the options give
// them: uncollated copies bring each page its copies in a row, and copies
// the driver makes are asked of it.
TEST_F(PrintHost, StoredResolutionCopiesAndCollationHoldUnlessGiven) {
  const std::string pdf = make_pdf("two",
                                   "0 setgray 72 600 144 144 rectfill showpage\n"
                                   "0 setgray 300 100 200 50 rectfill showpage\n");
  struct Case {
    const char* what;
    DWORD fields;  // of the stored devmode
    SHORT dpi, copies, collate;
    LONG given_dpi;
    SHORT given_copies;
    bool host_copies;
    LONG want_dpi;
    std::vector<int> order;  // the pages printed, 0 the first
  };
  constexpr DWORD kAll = DM_PRINTQUALITY | DM_COPIES | DM_COLLATE;
  const Case cases[] = {
      {"stored, uncollated", kAll, 150, 2, DMCOLLATE_FALSE, 0, 0, true, 150, {0, 0, 1, 1}},
      {"stored, collated", kAll, 150, 2, DMCOLLATE_TRUE, 0, 0, true, 150, {0, 1, 0, 1}},
      {"given win, collated", kAll, 150, 2, DMCOLLATE_FALSE, 100, 3, true, 100, {0, 1, 0, 1, 0, 1}},
      {"fields the devmode does not hold",
       DM_PRINTQUALITY,
       150,
       3,
       DMCOLLATE_FALSE,
       0,
       0,
       true,
       150,
       {0, 1}},
      {"the driver makes them", kAll, 100, 2, DMCOLLATE_FALSE, 0, 0, false, 100, {0, 1}},
  };
  std::string error;
  std::vector<Page> once[2];
  for (LONG dpi : {100, 150}) {
    const std::string out = root_.path() + "/once.pbm";
    ASSERT_TRUE(print(pdf, out, u"surface=bitmap", &error, nullptr, dpi)) << error;
    once[dpi == 150] = read_pbm_pages(file_bytes(out));
    ASSERT_EQ(once[dpi == 150].size(), 2u);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmFields = c.fields;
    dm.dmPrintQuality = c.dpi;
    dm.dmCopies = c.copies;
    dm.dmCollate = c.collate;
    PrintOptions o;
    o.devmode.assign(reinterpret_cast<const BYTE*>(&dm), reinterpret_cast<const BYTE*>(&dm + 1));
    o.copies = c.given_copies;
    o.host_copies = c.host_copies;
    const std::string out = root_.path() + "/copies.pbm";
    printer_.take_log();
    PrintReport report;
    o.dpi = c.given_dpi;
    o.device_name = u"surface=bitmap";
    ASSERT_TRUE(platform::gdi::print_document(printer_.printer(), pdf, out, o, &error, &report))
        << error;
    EXPECT_EQ(report.dpi, c.want_dpi);
    const std::string log = printer_.take_log();
    EXPECT_EQ(log.find("DrvEscape SETCOPYCOUNT 2\n") != std::string::npos, !c.host_copies) << log;
    const std::vector<Page> got = read_pbm_pages(file_bytes(out));
    ASSERT_EQ(got.size(), c.order.size());
    const std::vector<Page>& want = once[c.want_dpi == 150];
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].width, want[0].width);
      EXPECT_TRUE(got[i].ink == want[std::size_t(c.order[i])].ink);
    }
  }
}

TEST_F(PrintHost, AFontThatCannotBeReadIsToldOnceAndItsTextLeftOut) {
  // Two lines in an embedded font whose file is not a font, and one line in
  // a standard font.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R /F2 7 0 R >> >> >>",
      stream_object("<< >>",
                    "BT /F1 24 Tf 72 700 Td (Broken) Tj 0 -40 Td (Broken again) Tj ET "
                    "BT /F2 24 Tf 72 500 Td (Helvetica) Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Broken /FirstChar 32 /LastChar 126 "
      "/Widths [" +
          [] {
            std::string w;
            for (int i = 32; i <= 126; ++i) w += "600 ";
            return w;
          }() +
          "] /FontDescriptor 6 0 R >>",
      "<< /Type /FontDescriptor /FontName /Broken /Flags 32 /FontBBox [0 0 600 700] "
      "/ItalicAngle 0 /Ascent 700 /Descent 0 /CapHeight 700 /StemV 80 /FontFile 8 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      stream_object("<< /Length1 20 /Length2 0 /Length3 0 >>", "this is not a font file"),
  };
  std::string path = root_.path() + "/broken-font.pdf", out = root_.path() + "/broken-font.pbm";
  std::ofstream(path, std::ios::binary) << pdf_of_objects(objects);
  std::vector<std::string> warnings;
  PrintOptions o;
  o.warn = [&](const std::string& w) { warnings.push_back(w); };
  std::string error;
  ASSERT_TRUE(print(path, out, u"surface=bitmap;band=300", &error, nullptr, kDpi, o)) << error;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Broken"), std::string::npos) << warnings[0];
  std::vector<Page> got = read_pbm_pages(file_bytes(out));
  ASSERT_EQ(got.size(), 1u);
  // The standard font's line prints (rows 450 to 480 at 100 dpi); the
  // broken lines leave their rows white.
  int helvetica = 0, broken = 0;
  for (int y = 0; y < got[0].height; ++y)
    for (int x = 0; x < got[0].width; ++x) {
      if (!got[0].at(x, y)) continue;
      (y > 420 && y < 500 ? helvetica : broken) += 1;
    }
  EXPECT_GT(helvetica, 200);
  EXPECT_EQ(broken, 0);
}

// A TrueType font file whose glyphs' headers claim 32767 contours each: the
// font opens, but FreeType reads none of its glyphs.
std::string with_glyphs_broken(std::string ttf) {
  auto u16 = [&](std::size_t at) {
    return std::size_t((unsigned char)ttf[at]) << 8 | (unsigned char)ttf[at + 1];
  };
  auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
  std::size_t head = 0, loca = 0, glyf = 0, maxp = 0;
  for (std::size_t i = 0; i < u16(4); ++i) {
    const std::string tag = ttf.substr(12 + 16 * i, 4);
    const std::size_t offset = u32(12 + 16 * i + 8);
    if (tag == "head") head = offset;
    if (tag == "loca") loca = offset;
    if (tag == "glyf") glyf = offset;
    if (tag == "maxp") maxp = offset;
  }
  const bool long_offsets = u16(head + 50) != 0;
  for (std::size_t g = 0; g < u16(maxp + 4); ++g) {
    const std::size_t from = long_offsets ? u32(loca + 4 * g) : 2 * u16(loca + 2 * g);
    const std::size_t to = long_offsets ? u32(loca + 4 * g + 4) : 2 * u16(loca + 2 * g + 2);
    if (to <= from) continue;
    ttf[glyf + from] = '\x7F';
    ttf[glyf + from + 1] = '\xFF';
  }
  return ttf;
}

// Two pages of text in a TrueType font embedded by cairo (a subset in a
// FlateDecode FontFile2 stream), whole and with 200 bytes of the stream
// zeroed near its end: the data still decodes, to the stream's length,
// but its checksum fails and what follows the damage is garbage. Whole, the
// text prints and nothing is told; damaged, each page is told as drawn
// incompletely, naming the font, and the job's warnings name it once. So
// is a font file stored whole whose glyphs FreeType cannot read.
TEST_F(PrintHost, ADamagedEmbeddedFontIsToldOnEveryPageItsTextIsOn) {
  const std::string made =
      make_pdf("font", "/DejaVuSans findfont 24 scalefont setfont 72 700 moveto (Sphinx of "
                       "black quartz) show showpage 72 600 moveto (judge my vow) show showpage\n");
  const std::string cairo = root_.path() + "/cairo.pdf";
  ASSERT_EQ(run("pdftocairo -pdf '" + made + "' '" + cairo + "'"), 0);
  const std::string whole = file_bytes(cairo);
  // The font file's stream: "/FontFile2 N 0 R", then object N's data.
  const std::size_t key = whole.find("/FontFile2 ");
  ASSERT_NE(key, std::string::npos);
  const int object = std::atoi(whole.c_str() + key + 11);
  const std::size_t at = whole.find("\n" + std::to_string(object) + " 0 obj");
  ASSERT_NE(at, std::string::npos);
  const std::size_t data = whole.find("stream\n", at) + 7;
  const std::size_t end = whole.find("endstream", data);
  ASSERT_GT(end, data + 400);
  std::string damaged = whole;
  damaged.replace(end - 260, 200, 200, '\0');
  // DejaVu Sans stored as it is, but for its glyphs' headers.
  const std::string ttf = file_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_GT(ttf.size(), 100000u);
  std::string widths;
  for (int i = 32; i <= 126; ++i) widths += "600 ";
  const std::string broken = pdf_of_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 5 0 R "
      "/Resources << /Font << /F1 7 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 6 0 R "
      "/Resources << /Font << /F1 7 0 R >> >> >>",
      stream_object("<< >>", "BT /F1 24 Tf 72 700 Td (Sphinx of black quartz) Tj ET"),
      stream_object("<< >>", "BT /F1 24 Tf 72 600 Td (judge my vow) Tj ET"),
      "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 126 "
      "/Widths [" + widths + "] /Encoding /WinAnsiEncoding /FontDescriptor 8 0 R >>",
      "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [0 -250 1000 900] "
      "/ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /FontFile2 9 0 R >>",
      stream_object("<< /Length1 " + std::to_string(ttf.size()) + " >>", with_glyphs_broken(ttf)),
  });
  struct Case {
    const char* what;
    const std::string* bytes;
    const char* told;  // a word of each page's cause; null: nothing told
  } cases[] = {{"whole", &whole, nullptr},
               {"zeroed late", &damaged, "damaged"},
               {"glyphs broken", &broken, "glyphs cannot be read"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pdf = root_.path() + "/case.pdf", out = root_.path() + "/case.pbm";
    std::ofstream(pdf, std::ios::binary) << *c.bytes;
    std::vector<std::string> warnings;
    PrintOptions o;
    o.dpi = kDpi;
    o.device_name = u"surface=bitmap";
    o.warn = [&](const std::string& w) { warnings.push_back(w); };
    PrintReport report;
    std::string error;
    ASSERT_TRUE(platform::gdi::print_document(printer_.printer(), pdf, out, o, &error, &report))
        << error;
    EXPECT_EQ(report.pages, 2);
    if (c.told == nullptr) {
      EXPECT_TRUE(report.incomplete.empty());
      EXPECT_TRUE(warnings.empty());
      const std::vector<Page> got = read_pbm_pages(file_bytes(out));
      ASSERT_EQ(got.size(), 2u);
      EXPECT_GT(ink_count(got[0]), 200);
      EXPECT_GT(ink_count(got[1]), 100);
      continue;
    }
    ASSERT_EQ(report.incomplete.size(), 2u);
    for (int page = 1; page <= 2; ++page) {
      EXPECT_EQ(report.incomplete[std::size_t(page - 1)].first, page);
      const std::string& cause = report.incomplete[std::size_t(page - 1)].second;
      EXPECT_NE(cause.find("DejaVuSans"), std::string::npos) << cause;
      EXPECT_NE(cause.find(c.told), std::string::npos) << cause;
    }
    // Each page's own warning names the font: nothing is told twice.
    EXPECT_TRUE(warnings.empty());
  }
}

TEST_F(PrintHost, AFailedDriverCallAbortsTheJobAndLeavesNoOutput) {
  std::string pdf = make_pdf("two", std::string(kShapes) + kShapes);
  std::string out = root_.path() + "/two.pbm", error;
  printer_.take_log();
  // Bands of 400 rows: 3 a page; the 5th DrvNextBand is on page 2.
  EXPECT_FALSE(print(pdf, out, u"surface=bitmap;band=400;failband=5", &error));
  EXPECT_NE(error.find("DrvNextBand"), std::string::npos) << error;
  std::string log = printer_.take_log();
  EXPECT_NE(log.find("DrvNextBand failed\nDrvEndDoc 1\n"), std::string::npos) << log;
  EXPECT_FALSE(exists(out));
  EXPECT_FALSE(exists(out + ".part"));
}

TEST_F(PrintHost, BadDocumentsGiveAnErrorAndNoOutput) {
  std::string good = file_bytes(make_pdf("good", kShapes));
  ASSERT_GT(good.size(), 200u);
  std::string broken_xref = good;
  std::size_t xref = broken_xref.rfind("startxref");
  ASSERT_NE(xref, std::string::npos);
  // The offset of the cross-reference table points into the middle of nowhere.
  broken_xref.replace(xref, std::string::npos, "startxref\n17\n%%EOF\n");
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"truncated", good.substr(0, good.size() * 2 / 3)},
      {"not-a-pdf", "hello, printer\n"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string pdf = root_.path() + "/" + c.name + ".pdf", out = pdf + ".pbm", error;
    std::ofstream(pdf, std::ios::binary) << c.bytes;
    EXPECT_FALSE(print(pdf, out, u"surface=bitmap", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(exists(out));
    EXPECT_FALSE(exists(out + ".part"));
  }
  std::string error;
  EXPECT_FALSE(print(root_.path() + "/absent.pdf", root_.path() + "/absent.pbm", u"", &error));
  EXPECT_FALSE(exists(root_.path() + "/absent.pbm"));
  // A whole file whose cross-reference offset is wrong is repaired, told,
  // and prints as the good one does.
  std::string pdf = root_.path() + "/damaged-xref.pdf", out = pdf + ".pbm";
  std::ofstream(pdf, std::ios::binary) << broken_xref;
  std::vector<std::string> warnings;
  PrintOptions o;
  o.warn = [&](const std::string& w) { warnings.push_back(w); };
  ASSERT_TRUE(print(pdf, out, u"surface=bitmap", &error, nullptr, kDpi, o)) << error;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("repaired"), std::string::npos) << warnings[0];
  std::string good_pdf = root_.path() + "/good.pdf";
  std::ofstream(good_pdf, std::ios::binary) << good;
  ASSERT_TRUE(print(good_pdf, good_pdf + ".pbm", u"surface=bitmap", &error)) << error;
  EXPECT_TRUE(file_bytes(out) == file_bytes(good_pdf + ".pbm"));
}

// An A4 page, an A2 page (twice A4 each way) and a small card on a printer
// whose only paper is the job's A4: the A4 page prints as it is, the A2 page
// is shrunk to the paper and the card centred at full size, as Ghostscript
// fits them (-dPDFFitPage), each told by a warning naming its page. Without
// fitting the A2 page is cut at the paper's edges, and told so.
TEST_F(PrintHost, PagesOfNoPaperOfTheirSizeAreFittedAndTold) {
  const std::string frame = "0 g 20 w 60 60 m 535 60 l 535 782 l 60 782 l h S 150 300 300 200 re f";
  std::string pdf = root_.path() + "/sizes.pdf";
  std::ofstream(pdf, std::ios::binary)
      << pdf_of_pages({{"0 0 595 842", frame},
                       {"0 0 1190 1684",
                        "0 g 40 w 100 100 m 1090 100 l 1090 1584 l 100 1584 l h S "
                        "300 600 600 400 re f"},
                       {"0 0 150 200", "0 g 20 20 110 160 re f"}});
  std::vector<std::string> warnings;
  PrintOptions o;
  o.warn = [&](const std::string& w) { warnings.push_back(w); };
  std::string out = root_.path() + "/sizes.pbm", error;
  PrintReport report;
  ASSERT_TRUE(platform::gdi::print_document(
      printer_.printer(), pdf, out,
      [&] {
        PrintOptions p = o;
        p.dpi = kDpi;
        p.device_name = u"surface=bitmap;band=300";
        return p;
      }(),
      &error, &report))
      << error;
  EXPECT_EQ(report.pages, 3);
  EXPECT_TRUE(report.incomplete.empty());
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("page 2 (420 x 594 mm) matches no paper"), std::string::npos)
      << warnings[0];
  EXPECT_NE(warnings[0].find("shrunk to 50.0%"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("page 3 (53 x 71 mm)"), std::string::npos) << warnings[1];
  EXPECT_NE(warnings[1].find("centred at full size"), std::string::npos) << warnings[1];
  std::string fitted = root_.path() + "/sizes-gs.pbm";
  ASSERT_EQ(run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pbmraw -r" + std::to_string(kDpi) +
                " -sPAPERSIZE=a4 -dFIXEDMEDIA -dPDFFitPage -o '" + fitted + "' '" + pdf + "'"),
            0);
  std::vector<Page> want = read_pbm_pages(file_bytes(fitted)),
                    got = read_pbm_pages(file_bytes(out));
  ASSERT_EQ(want.size(), 3u);
  ASSERT_EQ(got.size(), 3u);
  // Ghostscript enlarges the card to fit; ours stays at full size, centred.
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    expect_same_drawing(want[i], got[i]);
  }
  int left = got[2].width, right = 0, top = got[2].height, bottom = 0;
  for (int y = 0; y < got[2].height; ++y)
    for (int x = 0; x < got[2].width; ++x)
      if (got[2].at(x, y)) {
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
  EXPECT_NEAR(right - left, 110 * kDpi / 72, 2);
  EXPECT_NEAR(bottom - top, 160 * kDpi / 72, 2);
  EXPECT_NEAR(left, got[2].width - right, 2);
  EXPECT_NEAR(top, got[2].height - bottom, 2);

  // Without fitting: the A2 page from the paper's corner, its far sides cut off.
  warnings.clear();
  o.fit = false;
  o.dpi = kDpi;
  o.device_name = u"surface=bitmap;band=300";
  ASSERT_TRUE(platform::gdi::print_document(printer_.printer(), pdf, out, o, &error)) << error;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("page 2 (420 x 594 mm) is larger than the 210 x 297 mm paper"),
            std::string::npos)
      << warnings[0];
  EXPECT_NE(warnings[0].find("cut off"), std::string::npos) << warnings[0];
  got = read_pbm_pages(file_bytes(out));
  ASSERT_EQ(got.size(), 3u);
  // The frame's corner at (100, 1584) points lies at the top left; its
  // filled box (300..900 x 600..1000 points) runs over the paper's edge.
  EXPECT_TRUE(got[1].at(100 * kDpi / 72, (1684 - 1584) * kDpi / 72));
  EXPECT_TRUE(got[1].at(got[1].width - 2, (1684 - 900) * kDpi / 72));
}

// Pages of no size are refused before anything prints; a page whose
// content stream is damaged prints as far as it goes and is reported with
// its cause, the pages around it whole.
TEST_F(PrintHost, NoSizePagesAreRefusedAndDamagedPagesReported) {
  const std::string box = "0 g 100 100 200 200 re f";
  for (const char* empty : {"0 0 0 0", "0 0 595 0", "100 100 100 500"}) {
    SCOPED_TRACE(empty);
    std::string pdf = root_.path() + "/nosize.pdf", out = root_.path() + "/nosize.pbm", error;
    std::ofstream(pdf, std::ios::binary) << pdf_of_pages({{"0 0 595 842", box}, {empty, box}});
    EXPECT_FALSE(print(pdf, out, u"surface=bitmap", &error));
    EXPECT_NE(error.find("page 2 has no size"), std::string::npos) << error;
    EXPECT_FALSE(exists(out));
  }
  // Any two opposite corners make a MediaBox, as the PDF reference allows.
  std::string turned = root_.path() + "/corners.pdf", error;
  std::ofstream(turned, std::ios::binary) << pdf_of_pages({{"595 842 0 0", box}});
  EXPECT_TRUE(print(turned, root_.path() + "/corners.pbm", u"surface=bitmap", &error)) << error;

  std::string pdf = root_.path() + "/damaged.pdf", out = root_.path() + "/damaged.pbm";
  std::ofstream(pdf, std::ios::binary) << pdf_of_pages(
      {{"0 0 595 842", box},
       {"0 0 595 842", "0 g 100 100 200 200 re f ]]>> 7 7 (unclosed <<<< 300 300 50 50 re f"},
       {"0 0 595 842", box}});
  PrintReport report;
  PrintOptions o;
  o.dpi = kDpi;
  o.device_name = u"surface=bitmap";
  ASSERT_TRUE(platform::gdi::print_document(printer_.printer(), pdf, out, o, &error, &report))
      << error;
  EXPECT_EQ(report.pages, 3);
  ASSERT_EQ(report.incomplete.size(), 1u);
  EXPECT_EQ(report.incomplete[0].first, 2);
  EXPECT_NE(report.incomplete[0].second.find("damaged"), std::string::npos)
      << report.incomplete[0].second;
  std::vector<Page> got = read_pbm_pages(file_bytes(out));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(ink_count(got[0]), ink_count(got[2]));
}

// Two jobs on one output at once, each through its own temporary file: the
// output is one whole job's pages, and neither job fails for the other.
TEST_F(PrintHost, TwoJobsOnOneOutputNeverMix) {
  std::string pdfs[2] = {make_pdf("long", std::string(kShapes) + kShapes + kShapes + kShapes),
                         make_pdf("short", "0 setgray 50 50 400 30 rectfill showpage\n")};
  std::string alone[2], error;
  for (int i = 0; i < 2; ++i) {
    std::string out = root_.path() + "/alone" + std::to_string(i) + ".pbm";
    ASSERT_TRUE(print(pdfs[i], out, u"surface=bitmap;band=50", &error)) << error;
    alone[i] = file_bytes(out);
  }
  HANDLE handles[2] = {};
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ACCESS_USE};
  for (HANDLE& h : handles) ASSERT_TRUE(OpenPrinterW(u"Print Host Printer", &h, &d));
  const std::string out = root_.path() + "/shared.pbm";
  bool ok[2] = {false, false};
  std::string errors[2];
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i)
    threads.emplace_back(
        [&, i] { ok[i] = print(pdfs[i], out, u"surface=bitmap;band=50", &errors[i], handles[i]); });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(ok[i]) << errors[i];
    ClosePrinter(handles[i]);
  }
  const std::string result = file_bytes(out);
  EXPECT_TRUE(result == alone[0] || result == alone[1]) << result.size() << " bytes";
  int left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root_.path()))
    left += entry.path().filename().string().rfind(".shared.pbm.", 0) == 0 ? 1 : 0;
  EXPECT_EQ(left, 0) << "temporary files left";
}

// A folder the job cannot write in and a document that needs a password
// are named as the cause, and nothing is left.
TEST_F(PrintHost, MessagesNameTheCause) {
  std::string pdf = make_pdf("plain", kShapes), error;
  EXPECT_FALSE(print(pdf, root_.path() + "/absent-folder/out.pbm", u"surface=bitmap", &error));
  EXPECT_NE(error.find("the output folder " + root_.path() + "/absent-folder does not exist"),
            std::string::npos)
      << error;
  std::string locked = root_.path() + "/locked.pdf";
  ASSERT_EQ(run("qpdf --encrypt secret owner 256 -- '" + pdf + "' '" + locked + "'"), 0);
  EXPECT_FALSE(print(locked, root_.path() + "/locked.pbm", u"surface=bitmap", &error));
  EXPECT_NE(error.find("needs a password"), std::string::npos) << error;
  EXPECT_FALSE(exists(root_.path() + "/locked.pbm"));
}

// ---- The printer's user-interface library and its document events -----------

// A printer of the test driver whose user-interface library is the test's
// (testing/test_ui.cpp), set up with `words`: it notes each document event
// in the driver's log, so that the log shows them among the driver's calls.
class PrintHostEvents : public PrintHost {
 protected:
  void SetUp() override {
    PrintHost::SetUp();
    ASSERT_TRUE(ui_printer_.install(root_.path(), u"Events Printer", KRT_TEST_DRIVER_PATH,
                                    u"libkrttestui.so"));
    ASSERT_EQ(run("ln -sf '" KRT_TEST_UI_PATH "' '" + root_.path() + "/drivers/libkrttestui.so'"),
              0);
    ui_ = LoadLibraryW(platform::utf8_to_utf16(KRT_TEST_UI_PATH).c_str());
    ASSERT_NE(ui_, nullptr);
    setup_ = reinterpret_cast<void (*)(const char*)>(GetProcAddress(ui_, "TestUiSetup"));
    ASSERT_NE(setup_, nullptr);
  }
  void TearDown() override {
    if (setup_ != nullptr) setup_("");
    if (ui_ != nullptr) FreeLibrary(ui_);
  }

  // Prints `pdf` on the printer with the library set up with `words`; the
  // log's lines of the events and of the driver's document, page and
  // device calls in `calls`, its other lines in `log`.
  bool print_with(const char* words, const std::string& pdf, const std::string& out,
                  std::string* error, PrintReport* report = nullptr,
                  PrintOptions o = PrintOptions()) {
    setup_(words);
    ui_printer_.take_log();
    o.dpi = kDpi;
    o.device_name = u"surface=bitmap;band=100";
    const bool ok =
        platform::gdi::print_document(ui_printer_.printer(), pdf, out, o, error, report);
    log_ = ui_printer_.take_log();
    calls_.clear();
    std::istringstream lines(log_);
    for (std::string line; std::getline(lines, line);) {
      for (const char* kept : {"event ", "DrvEnablePDEV", "DrvResetPDEV", "DrvStartDoc",
                               "DrvStartPage", "DrvSendPage", "DrvEndDoc"})
        if (line.rfind(kept, 0) == 0) calls_.push_back(line);
    }
    return ok;
  }

  platform::gdi::testing::TestDriverPrinter ui_printer_;
  HMODULE ui_ = nullptr;
  void (*setup_)(const char*) = nullptr;
  std::string log_;
  std::vector<std::string> calls_;
};

// Lines of `calls` against `want`: each line equal, or beginning with a
// wanted line that ends in "*".
void expect_lines(const std::vector<std::string>& calls, const std::vector<std::string>& want) {
  ASSERT_EQ(calls.size(), want.size()) << testing::PrintToString(calls);
  for (std::size_t i = 0; i < want.size(); ++i) {
    const std::string& w = want[i];
    if (!w.empty() && w.back() == '*')
      EXPECT_EQ(calls[i].rfind(w.substr(0, w.size() - 1), 0), 0u) << i << ": " << calls[i];
    else
      EXPECT_EQ(calls[i], w) << i;
  }
}

// A portrait page, a landscape page (each in its own orientation), and the
// library's own page at the end of the document: every event once, where a
// printing device context sends it; the driver enabled with the library's
// copy of the devmode (its 10 bytes behind the driver's), the copy freed at
// the POST event.
TEST_F(PrintHostEvents, EachEventComesOnceWhereTheContextSendsIt) {
  const std::string pdf =
      make_pdf("turns",
               "0 setgray 300 60 20 20 rectfill showpage\n"
               "<< /PageSize [842 595] >> setpagedevice 0 setgray 700 60 20 20 rectfill "
               "showpage\n",
               false);
  const std::string out = root_.path() + "/turns.pbm";
  std::string error;
  PrintOptions o;
  o.follow_page_orientation = true;
  ASSERT_TRUE(print_with("copy;extra", pdf, out, &error, nullptr, o)) << error << log_;
  expect_lines(calls_, {"event 1",
                        "DrvEnablePDEV 827x1169*",
                        "DrvEnablePDEV extra 10 TAIL:00001",
                        "event 2 freed",
                        "event 5",
                        "DrvStartDoc turns.pdf*",
                        "event 6",
                        "DrvStartPage",
                        "event 7",
                        "DrvSendPage",
                        "event 3",
                        "DrvEnablePDEV 1169x827*",
                        "DrvEnablePDEV extra 10 TAIL:00002",
                        "DrvResetPDEV 1169x827",
                        "event 4 freed",
                        "event 6",
                        "DrvStartPage",
                        "event 7",
                        "DrvSendPage",
                        "event 8",
                        "DrvStartPage",
                        "DrvSendPage",
                        "DrvEndDoc 0"});
  // The end of each page comes once its first band is drawn: after the
  // driver's first band, before its next.
  const std::size_t end = log_.find("event 7");
  ASSERT_NE(end, std::string::npos);
  EXPECT_LT(log_.find("DrvStartBanding"), end);
  EXPECT_GT(log_.find("DrvNextBand"), end);
  EXPECT_EQ(read_pbm_pages(file_bytes(out)).size(), 3u);
}

// What the library draws at the end of a page reaches the page on every
// band, the escapes it sends going to the driver again before the drawing
// of each band; its own page at the end of the document is a page of the
// output. The frame crosses two band edges, the text one; both come out as
// the application side draws them on a bitmap, pixel for pixel.
TEST_F(PrintHostEvents, TheLibrarysDrawingReachesEveryBand) {
  const std::string pdf = make_pdf("mark", "0 setgray 300 60 20 20 rectfill showpage\n");
  const std::string out = root_.path() + "/mark.pbm";
  std::string error;
  PrintReport report;
  ASSERT_TRUE(print_with("draw;extra", pdf, out, &error, &report)) << error;
  EXPECT_EQ(report.pages, 2);
  EXPECT_TRUE(report.incomplete.empty());
  // The escape once as the library sends it, then once a band: 12 bands of
  // 100 rows.
  int escapes = 0, bands = 0;
  const std::size_t end = log_.find("event 7"), sent = log_.find("DrvSendPage", end);
  std::istringstream lines(log_.substr(end, sent - end));
  for (std::string line; std::getline(lines, line);) {
    escapes += line == "DrvEscape 28673 end of page" ? 1 : 0;
    bands += line.rfind("DrvNextBand", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(bands, 12);
  EXPECT_EQ(escapes, bands + 1);

  const std::vector<Page> pages = read_pbm_pages(file_bytes(out));
  ASSERT_EQ(pages.size(), 2u);
  // The page as the application side draws the same frame and text on a
  // bitmap, pixel for pixel, with ink in each of the three bands they cross.
  const Page& page = pages[0];
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(memory, 300, 300);
  HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
  RECT all{0, 0, 300, 300};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
  HGDIOBJ old_pen = SelectObject(memory, pen);
  HGDIOBJ old_brush = SelectObject(memory, GetStockObject(NULL_BRUSH));
  const POINT frame[4] = {{40, 80}, {240, 80}, {240, 230}, {40, 230}};
  ASSERT_TRUE(Polygon(memory, frame, 4));
  HFONT font = platform::gdi::testing::create_arial(30);
  HGDIOBJ old_font = SelectObject(memory, font);
  SetBkMode(memory, TRANSPARENT);
  ASSERT_TRUE(TextOutW(memory, 50, 90, u"UI", 2));
  int ink[3] = {0, 0, 0}, differ = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) {
      const bool want = GetPixel(memory, x, y) == RGB(0, 0, 0);
      if (want) ++ink[std::min(y / 100, 2)];
      if (want != page.at(x, y) && differ++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_GT(ink[0], 300);
  EXPECT_GT(ink[1], 300);
  EXPECT_GT(ink[2], 300);
  EXPECT_EQ(differ, 0);
  SelectObject(memory, old_font);
  SelectObject(memory, old_brush);
  SelectObject(memory, old_pen);
  SelectObject(memory, old_bitmap);
  DeleteObject(font);
  DeleteObject(pen);
  DeleteObject(bitmap);
  DeleteDC(memory);
  // The library's own page: its black ellipse, nothing of the document.
  const Page& own = pages[1];
  EXPECT_TRUE(own.at(200, 175));
  EXPECT_TRUE(own.at(110, 175));
  EXPECT_FALSE(own.at(105, 105));
  EXPECT_FALSE(own.at(310, 70));
}

// A library that refuses the start of the document stops it before the
// spooler and the driver start it: no output, a message.
TEST_F(PrintHostEvents, ARefusedStartLeavesNothing) {
  const std::string pdf = make_pdf("refused", kShapes);
  const std::string out = root_.path() + "/refused.pbm";
  std::string error;
  EXPECT_FALSE(print_with("refuse", pdf, out, &error));
  EXPECT_NE(error.find("did not let the document start"), std::string::npos) << error;
  EXPECT_FALSE(exists(out));
  expect_lines(calls_, {"event 1", "DrvEnablePDEV*", "event 2", "event 5"});
  int left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root_.path()))
    left += entry.path().filename().string().rfind(".refused.pbm.", 0) == 0 ? 1 : 0;
  EXPECT_EQ(left, 0);
}

// A library that fails at the end of each page: the pages print, each told
// as drawn incompletely.
TEST_F(PrintHostEvents, AFailedEndOfPageMarksThePage) {
  const std::string pdf = make_pdf("failed", std::string(kShapes) + kShapes);
  const std::string out = root_.path() + "/failed.pbm";
  std::string error;
  PrintReport report;
  ASSERT_TRUE(print_with("fail", pdf, out, &error, &report)) << error;
  ASSERT_EQ(report.incomplete.size(), 2u);
  for (const auto& [page, cause] : report.incomplete)
    EXPECT_NE(cause.find("user-interface library failed at the end of the page"), std::string::npos)
        << page << ": " << cause;
}

}  // namespace
