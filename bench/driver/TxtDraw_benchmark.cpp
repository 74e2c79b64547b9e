// The text back end on a dense text page: the glyph runs of the first page of
// the print host's 10-page text document (60 lines of Times, Helvetica,
// Courier and Times-Bold at 8 to 14 points), as the print host hands them to
// DrvTextOut at 600 dpi, drawn by DrvTextOutImpl into an A4 band of the whole
// page with the glyph bits already made (the FreeType glyph source keeps
// them for the document). No independent tool takes glyph runs, so the goal
// is a share of the 25 ms page of the whole print path: at most 4 ms a page
// (the time an iteration).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/render/TxtDraw.h"
#include "driver/render/testing/DrawTestJob.h"
#include "driver/render/testing/PdfTextPage.h"
#include "platform/gdi/band_output_dev.h"
#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_font.h"
#include "platform/gdi/testing/sink_driver.h"
#include "tests/interop/ToolRun.h"

namespace {

using platform::gdi::EngBrush;
using platform::gdi::EngClip;
using platform::gdi::EngFont;
using platform::gdi::EngString;

constexpr LONG kWidth = 4960;  // A4 at 600 dpi
constexpr LONG kHeight = 7016;
constexpr MIX kCopyPen = 0x0D0D;

// The first page of the print host benchmark's generator.
constexpr const char* kTextPage =
    "%!PS\n/fonts [/Times-Roman /Helvetica /Courier /Times-Bold] def\n"
    "1 1 1 { /page exch def\n"
    "  0 1 59 { /i exch def fonts i 4 mod get findfont 8 i 7 mod add scalefont setfont\n"
    "    40 800 i 13 mul sub moveto\n"
    "    (Page ) show page 3 string cvs show ( line ) show i 3 string cvs show\n"
    "    (: the quick brown fox jumps over the lazy dog, 0123456789.) show } for\n"
    "  showpage } for\n";

// One glyph run as DrvTextOut received it.
struct Run {
  FONTOBJ* font = nullptr;
  std::unique_ptr<EngString> string;
  std::unique_ptr<EngClip> clip;
  std::unique_ptr<EngBrush> brush;
  ULONG glyphs = 0;
};

// The page's runs, recorded from a device whose DrvTextOut keeps them.
struct RecordedPage {
  TempDir dir;
  std::unique_ptr<draw_test::PdfTextPage> document;
  std::vector<Run> runs;
  std::string error;

  RecordedPage() {
    const std::string pdf = draw_test::MakePdf(dir.path(), "text", kTextPage, "-sPAPERSIZE=a4");
    if (pdf.empty()) {
      error = "Ghostscript does not make the document";
      return;
    }
    document = std::make_unique<draw_test::PdfTextPage>(pdf);
    if (!document->ok()) {
      error = "the document does not open";
      return;
    }
    auto device = platform::gdi::testing::SinkDevice::create(
        kWidth, kHeight, 600, 0,
        [](SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) { return FALSE; },
        [this](SURFOBJ*, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL*, RECTL*,
               BRUSHOBJ* fore, BRUSHOBJ*, POINTL*,
               MIX) { return record(string, font, clip, fore); });
    if (!device || !document->play(device->surface(), 1, 600) || runs.empty())
      error = "the page's text does not play";
  }

  BOOL record(STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, BRUSHOBJ* fore) {
    std::vector<GLYPHPOS> positions;
    if (string->pgp != nullptr) {
      positions.assign(string->pgp, string->pgp + string->cGlyphs);
    } else {
      STROBJ_vEnumStart(string);
      for (BOOL more = TRUE; more;) {
        ULONG count = 0;
        GLYPHPOS* batch = nullptr;
        more = STROBJ_bEnum(string, &count, &batch);
        positions.insert(positions.end(), batch, batch + count);
      }
    }
    std::vector<HGLYPH> glyphs;
    std::vector<POINTL> points;
    for (const GLYPHPOS& g : positions) {
      glyphs.push_back(g.hg);
      points.push_back(g.ptl);
    }
    std::u16string text(glyphs.size(), u'\0');
    if (string->pwszOrg != nullptr)
      text.assign(reinterpret_cast<const char16_t*>(string->pwszOrg), glyphs.size());
    Run run;
    run.font = font;
    run.string = EngString::create_placed(EngFont::from(font), glyphs, text, points,
                                          platform::gdi::BandOutputDev::kShortRun);
    if (clip != nullptr && clip->iDComplexity != DC_TRIVIAL) {
      run.clip =
          EngClip::create(clip->iDComplexity == DC_COMPLEX ? EngClip::from(clip)->rectangles()
                                                           : std::vector<RECTL>{clip->rclBounds});
    }
    run.brush = EngBrush::create_solid(fore->iSolidColor);
    run.glyphs = static_cast<ULONG>(glyphs.size());
    if (!run.string || !run.brush) return FALSE;
    runs.push_back(std::move(run));
    return TRUE;
  }
};

void BM_TextPageGlyphRuns600Dpi(benchmark::State& state) {
  static RecordedPage page;
  if (!page.error.empty()) {
    state.SkipWithError(page.error.c_str());
    return;
  }
  draw_test::DrawTestJob job(kWidth, kHeight);
  if (!job.ok()) {
    state.SkipWithError("no job for the band");
    return;
  }
  job.page().blackHalftone = 1;
  POINTL origin{0, 0};
  std::int64_t glyphs = 0;
  for (const Run& run : page.runs) glyphs += run.glyphs;
  for (auto _ : state) {
    for (const Run& run : page.runs) {
      if (!DrvTextOutImpl(job.surface(), run.string.get(), run.font, run.clip.get(), nullptr,
                          nullptr, run.brush.get(), nullptr, &origin, kCopyPen)) {
        state.SkipWithError("DrvTextOutImpl failed");
        return;
      }
    }
    benchmark::ClobberMemory();
  }
  state.counters["runs"] = static_cast<double>(page.runs.size());
  state.counters["glyphs"] = static_cast<double>(glyphs);
  state.SetItemsProcessed(state.iterations() * glyphs);
}
BENCHMARK(BM_TextPageGlyphRuns600Dpi)->Unit(benchmark::kMillisecond);

}  // namespace
