// The engine's path drawing. Against Ghostscript: fills by both rules,
// curves, pens with every join and cap, dashes and one-pixel lines drawn at
// 600 dpi into a 1-bit page, and the same geometry rendered by gs from a
// PostScript program written here; pages agree when, after a one-pixel
// tolerance, at most 0.02% of their pixels differ, and a page missing any one
// shape must not agree. Against itself: the drawing calls on the test
// driver's device surface paint, through the driver's hooked blits alone
// (one a region, the region as its clip), exactly the pixels they paint on
// an engine bitmap.
#include "platform/gdi/eng_paint.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/ddi_device.h"
#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_fallback.h"
#include "platform/gdi/eng_path.h"
#include "platform/gdi/eng_region.h"
#include "platform/gdi/eng_stroke.h"
#include "platform/gdi/eng_surface.h"
#include "platform/gdi/testing/test_bitmap.h"
#include "platform/gdi/testing/test_driver_printer.h"
#include "platform/system/system.h"

namespace {

using platform::gdi::EngClip;
using platform::gdi::EngPath;

struct Pt {
  double x, y;
};

// A segment: a line to one point, or a curve through three.
struct Seg {
  std::vector<Pt> pts;
};

struct Fig {
  Pt start;
  std::vector<Seg> segs;
  bool closed;
};

enum class Kind { kFillAlternate, kFillWinding, kStroke };

struct Shape {
  const char* what = "";
  Kind kind = Kind::kStroke;
  std::vector<Fig> figs;
  float width = 0;  // 0: a one-pixel line
  ULONG join = JOIN_MITER;
  ULONG cap = ENDCAP_BUTT;
  float miter = 10;
  std::vector<float> dash;
};

Shape fill(const char* what, Kind kind, std::vector<Fig> figs) {
  Shape s;
  s.what = what;
  s.kind = kind;
  s.figs = std::move(figs);
  return s;
}

Shape stroke(const char* what, std::vector<Fig> figs, float width, ULONG join = JOIN_MITER,
             ULONG cap = ENDCAP_BUTT, float miter = 10, std::vector<float> dash = {}) {
  Shape s = fill(what, Kind::kStroke, std::move(figs));
  s.width = width;
  s.join = join;
  s.cap = cap;
  s.miter = miter;
  s.dash = std::move(dash);
  return s;
}

constexpr LONG kWidth = 1800, kHeight = 1200;  // 3 x 2 inches at 600 dpi

Fig polygon(const std::vector<Pt>& p, bool closed) {
  Fig f{p[0], {}, closed};
  for (std::size_t i = 1; i < p.size(); ++i) f.segs.push_back(Seg{{p[i]}});
  return f;
}

// Points of a star, rounded to sixteenths so both pages hold the same ones.
std::vector<Pt> star(double cx, double cy, double r, int points, int step) {
  std::vector<Pt> p;
  for (int i = 0; i < points; ++i) {
    double a = 2 * std::numbers::pi * (i * step % points) / points - std::numbers::pi / 2;
    p.push_back(Pt{std::round((cx + r * std::cos(a)) * 16) / 16,
                   std::round((cy + r * std::sin(a)) * 16) / 16});
  }
  return p;
}

std::vector<Shape> shapes() {
  std::vector<Shape> s;
  s.push_back(
      fill("convex hexagon", Kind::kFillAlternate,
           {polygon({{150, 60}, {270, 130}, {270, 270}, {150, 340}, {30, 270}, {30, 130}}, true)}));
  s.push_back(fill("concave arrow", Kind::kFillWinding,
                   {polygon({{320, 40}, {580, 200}, {320, 360}, {400, 200}}, true)}));
  s.push_back(fill("star by the alternate rule", Kind::kFillAlternate,
                   {polygon(star(750, 200, 150, 5, 2), true)}));
  s.push_back(fill("star by the winding rule", Kind::kFillWinding,
                   {polygon(star(1050, 200, 150, 5, 2), true)}));
  s.push_back(fill("seven-point star, alternate", Kind::kFillAlternate,
                   {polygon(star(1350, 200, 140, 7, 3), true)}));
  s.push_back(fill("curved blob", Kind::kFillWinding,
                   {Fig{{1500, 200},
                        {Seg{{{1540, 20}, {1760, 60}, {1740, 180}}},
                         Seg{{{1720, 300}, {1620, 380}, {1560, 300}}},
                         Seg{{{1520, 250}, {1470, 330}, {1500, 200}}}},
                        true}}));
  s.push_back(stroke("mitred zigzag",
                     {polygon({{40, 470}, {120, 740}, {200, 480}, {270, 760}}, false)}, 24,
                     JOIN_MITER, ENDCAP_BUTT));
  s.push_back(stroke("round joins and caps",
                     {polygon({{340, 480}, {560, 520}, {400, 620}, {560, 740}}, false)}, 30,
                     JOIN_ROUND, ENDCAP_ROUND));
  s.push_back(stroke("bevels and square caps",
                     {polygon({{640, 470}, {860, 560}, {650, 650}, {870, 750}}, false)}, 20,
                     JOIN_BEVEL, ENDCAP_SQUARE));
  s.push_back(stroke("dashed lines",
                     {polygon({{930, 460}, {1160, 460}, {1160, 760}, {940, 620}}, false)}, 12,
                     JOIN_MITER, ENDCAP_BUTT, 10, {40, 20}));
  s.push_back(stroke("dashed curve with round caps",
                     {Fig{{1240, 740}, {Seg{{{1200, 400}, {1560, 400}, {1500, 740}}}}, false}}, 10,
                     JOIN_ROUND, ENDCAP_ROUND, 10, {30, 15, 5, 15}));
  s.push_back(stroke("curved stroke",
                     {Fig{{1560, 460}, {Seg{{{1800, 460}, {1560, 760}, {1760, 760}}}}, false}}, 16,
                     JOIN_MITER, ENDCAP_BUTT));
  s.push_back(stroke("sharp corner past the miter limit",
                     {polygon({{40, 880}, {280, 940}, {40, 1000}}, false)}, 14, JOIN_MITER,
                     ENDCAP_BUTT, 3));
  s.push_back(stroke("sharp corner within the miter limit",
                     {polygon({{330, 880}, {530, 940}, {330, 1000}}, false)}, 14, JOIN_MITER,
                     ENDCAP_BUTT, 8));
  s.push_back(
      stroke("one-pixel zigzag",
             {polygon({{620, 860}, {700, 1150}, {780, 860}, {860, 1150}, {900, 870}}, false)}, 0));
  s.push_back(stroke("closed square, mitred all round",
                     {polygon({{980, 880}, {1200, 880}, {1200, 1120}, {980, 1120}}, true)}, 18));
  s.push_back(stroke("stroked star", {polygon(star(1420, 1000, 160, 5, 2), true)}, 6));
  s.push_back(fill("two figures, winding", Kind::kFillWinding,
                   {polygon({{1620, 860}, {1780, 860}, {1780, 1000}, {1620, 1000}}, true),
                    polygon({{1660, 960}, {1660, 1140}, {1760, 1140}, {1760, 960}}, true)}));
  return s;
}

std::unique_ptr<EngPath> path_of(const Shape& s) {
  auto path = std::make_unique<EngPath>();
  auto fix = [](Pt p) {
    return POINTFIX{LONG(std::lround(p.x * 16)), LONG(std::lround(p.y * 16))};
  };
  for (const Fig& f : s.figs) {
    EXPECT_TRUE(path->move_to(fix(f.start)));
    for (const Seg& g : f.segs) {
      std::vector<POINTFIX> p;
      for (Pt q : g.pts) p.push_back(fix(q));
      if (p.size() == 3) {
        EXPECT_TRUE(path->beziers_to(p.data(), 3));
      } else {
        EXPECT_TRUE(path->lines_to(p.data(), 1));
      }
    }
    if (f.closed) {
      EXPECT_TRUE(path->close_figure());
    }
  }
  return path;
}

// The shape in PostScript, in pixels with y down. One-pixel lines go
// through pixel centres, which are whole coordinates for them here.
std::string postscript_of(const Shape& s) {
  std::ostringstream o;
  o.precision(10);
  double shift = s.kind == Kind::kStroke && s.width == 0 ? 0.5 : 0;
  o << "newpath\n";
  for (const Fig& f : s.figs) {
    o << f.start.x + shift << ' ' << f.start.y + shift << " moveto\n";
    for (const Seg& g : f.segs) {
      for (Pt q : g.pts) o << q.x + shift << ' ' << q.y + shift << ' ';
      o << (g.pts.size() == 3 ? "curveto\n" : "lineto\n");
    }
    if (f.closed) o << "closepath\n";
  }
  switch (s.kind) {
    case Kind::kFillAlternate:
      o << "eofill\n";
      break;
    case Kind::kFillWinding:
      o << "fill\n";
      break;
    case Kind::kStroke: {
      int cap = s.cap == ENDCAP_BUTT ? 0 : s.cap == ENDCAP_ROUND ? 1 : 2;
      int join = s.join == JOIN_MITER ? 0 : s.join == JOIN_ROUND ? 1 : 2;
      o << s.width << " setlinewidth " << cap << " setlinecap " << join << " setlinejoin "
        << s.miter << " setmiterlimit [";
      for (float d : s.dash) o << d << ' ';
      o << "] 0 setdash stroke\n";
      break;
    }
  }
  return o.str();
}

// The shape drawn by the engine on a 1-bit bitmap, in palette index 0.
void draw(const Shape& s, SURFOBJ* page, BRUSHOBJ* black) {
  auto path = path_of(s);
  if (s.kind == Kind::kStroke) {
    LINEATTRS la{};
    la.fl = s.width > 0 ? LA_GEOMETRIC : 0;
    la.iJoin = s.join;
    la.iEndCap = s.cap;
    la.elWidth.e = s.width;
    la.eMiterLimit = s.miter;
    std::vector<FLOAT_LONG> style;
    for (float d : s.dash) style.push_back(FLOAT_LONG{.e = d});
    la.cstyle = ULONG(style.size());
    la.pstyle = style.empty() ? nullptr : style.data();
    EXPECT_TRUE(EngStrokePath(page, path.get(), nullptr, nullptr, black, nullptr, &la, 0x0D0D))
        << s.what;
  } else {
    FLONG options = s.kind == Kind::kFillWinding ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    EXPECT_TRUE(EngFillPath(page, path.get(), nullptr, black, nullptr, 0x0D0D, options)) << s.what;
  }
}

// Pixels that differ beyond the tolerance: a pixel counts when the other page
// has no pixel of its colour in its 3 x 3 neighbourhood.
long long differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  auto has_near = [](const std::vector<unsigned char>& p, LONG x, LONG y, unsigned char v) {
    for (LONG dy = -1; dy <= 1; ++dy) {
      for (LONG dx = -1; dx <= 1; ++dx) {
        LONG nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight) continue;
        if (p[std::size_t(ny) * kWidth + nx] == v) return true;
      }
    }
    return false;
  };
  long long n = 0;
  for (LONG y = 0; y < kHeight; ++y) {
    for (LONG x = 0; x < kWidth; ++x) {
      std::size_t i = std::size_t(y) * kWidth + x;
      if (a[i] == b[i]) continue;
      if (!has_near(b, x, y, a[i]) || !has_near(a, x, y, b[i])) ++n;
    }
  }
  return n;
}

// The pages of a multi-page raw PBM file, one byte a pixel.
std::vector<std::vector<unsigned char>> read_pbm_pages(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::vector<unsigned char>> pages;
  std::size_t pos = 0;
  // A header field: white space and comment lines skipped.
  auto number = [&](long* v) {
    for (;;) {
      while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
      if (pos < bytes.size() && bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
        continue;
      }
      break;
    }
    std::size_t start = pos;
    while (pos < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[pos]))) ++pos;
    if (start == pos) return false;
    *v = std::stol(bytes.substr(start, pos - start));
    return true;
  };
  while (pos + 2 < bytes.size() && bytes.compare(pos, 2, "P4") == 0) {
    pos += 2;
    long w = 0, h = 0;
    if (!number(&w) || !number(&h) || w != kWidth || h != kHeight) break;
    ++pos;  // one white-space byte after the height
    std::size_t row = (std::size_t(w) + 7) / 8;
    if (pos + row * h > bytes.size()) break;
    std::vector<unsigned char> page(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        page[std::size_t(y) * w + x] = (bytes[pos + y * row + x / 8] >> (7 - x % 8)) & 1;
      }
    }
    pages.push_back(std::move(page));
    pos += row * h;
  }
  return pages;
}

TEST(EngPaint, FillsAndStrokesMatchGhostscriptAt600Dpi) {
  platform::ScopedTestRoot root;
  std::vector<Shape> all = shapes();
  // Page 0 holds every shape; page k + 1 all but shape k.
  std::ofstream ps(root.path() + "/shapes.ps");
  ps << "%!PS\n<< /PageSize [216 144] >> setpagedevice\n";
  for (std::size_t page = 0; page <= all.size(); ++page) {
    ps << "gsave 72 600 div dup scale 0 1200 translate 1 -1 scale false setstrokeadjust"
          " 0.1 setflat\n";
    for (std::size_t k = 0; k < all.size(); ++k) {
      if (page != k + 1) ps << postscript_of(all[k]);
    }
    ps << "grestore showpage\n";
  }
  ps.close();
  std::string out = root.path() + "/shapes.pbm";
  std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r600 -sOutputFile='" +
                        out + "' '" + root.path() + "/shapes.ps' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  auto pages = read_pbm_pages(out);
  ASSERT_EQ(pages.size(), all.size() + 1);

  platform::gdi::testing::TestBitmap page(kWidth, kHeight, BMF_1BPP);
  std::memset(page.so()->pvBits, 0xFF, page.so()->cjBits);
  auto black = platform::gdi::EngBrush::create_solid(0);
  for (const Shape& s : all) draw(s, page.so(), black.get());
  std::vector<unsigned char> ours(std::size_t(kWidth) * kHeight, 0);
  for (LONG y = 0; y < kHeight; ++y) {
    for (LONG x = 0; x < kWidth; ++x) ours[std::size_t(y) * kWidth + x] = page.ink(x, y);
  }
  const long long allowed = std::int64_t(kWidth) * kHeight * 2 / 10000;
  long long full = differences(ours, pages[0]);
  EXPECT_LE(full, allowed);
  for (std::size_t k = 0; k < all.size(); ++k) {
    SCOPED_TRACE(all[k].what);
    EXPECT_GT(differences(ours, pages[k + 1]), allowed) << "left out of the Ghostscript page";
  }
  std::printf("pixels differing beyond the tolerance: %lld of %lld allowed\n", full, allowed);
}

// ---- Device surfaces and engine bitmaps -------------------------------------

constexpr LONG kPageW = 200, kPageH = 150;

// One drawing call, made on any surface with the brush given.
using Drawing = std::function<BOOL(SURFOBJ*, BRUSHOBJ*)>;

std::unique_ptr<EngPath> path_from(const std::vector<Pt>& p, bool closed) {
  auto path = std::make_unique<EngPath>();
  auto fix = [](Pt q) {
    return POINTFIX{LONG(std::lround(q.x * 16)), LONG(std::lround(q.y * 16))};
  };
  EXPECT_TRUE(path->move_to(fix(p[0])));
  for (std::size_t i = 1; i < p.size(); ++i) {
    POINTFIX f = fix(p[i]);
    EXPECT_TRUE(path->lines_to(&f, 1));
  }
  if (closed) {
    EXPECT_TRUE(path->close_figure());
  }
  return path;
}

struct Drawings {
  std::unique_ptr<EngPath> star = path_from(star_points(), true);
  std::unique_ptr<EngPath> zigzag = path_from({{10, 140}, {40, 100}, {70, 140}, {100, 95}}, false);
  std::unique_ptr<EngPath> box = path_from({{120, 20}, {190, 30}, {180, 90}, {125, 80}}, true);
  std::unique_ptr<EngClip> clip =
      EngClip::create({{0, 0, 90, 60}, {60, 40, 200, 70}, {20, 100, 180, 120}});
  std::vector<FLOAT_LONG> dash = {FLOAT_LONG{.e = 12}, FLOAT_LONG{.e = 6}};
  LINEATTRS wide{LA_GEOMETRIC, JOIN_ROUND, ENDCAP_ROUND, {.e = 7}, 10, 2, nullptr, {}};
  LINEATTRS thin{0, JOIN_MITER, ENDCAP_BUTT, {}, 10, 0, nullptr, {}};

  static std::vector<Pt> star_points() {
    std::vector<Pt> p;
    for (int i = 0; i < 5; ++i) {
      double a = 2 * std::numbers::pi * (i * 2 % 5) / 5 - std::numbers::pi / 2;
      p.push_back(Pt{60 + 55 * std::cos(a), 60 + 55 * std::sin(a)});
    }
    return p;
  }

  std::vector<std::pair<const char*, Drawing>> all() {
    wide.pstyle = dash.data();
    clip->iDComplexity = DC_COMPLEX;
    return {
        {"star, winding",
         [this](SURFOBJ* so, BRUSHOBJ* b) {
           return EngFillPath(so, star.get(), nullptr, b, nullptr, 0x0D0D, FP_WINDINGMODE);
         }},
        {"star, alternate, clipped",
         [this](SURFOBJ* so, BRUSHOBJ* b) {
           return EngFillPath(so, star.get(), clip.get(), b, nullptr, 0x0D0D, FP_ALTERNATEMODE);
         }},
        {"dashed wide zigzag",
         [this](SURFOBJ* so, BRUSHOBJ* b) {
           return EngStrokePath(so, zigzag.get(), nullptr, nullptr, b, nullptr, &wide, 0x0D0D);
         }},
        {"one-pixel zigzag, clipped",
         [this](SURFOBJ* so, BRUSHOBJ* b) {
           return EngStrokePath(so, zigzag.get(), clip.get(), nullptr, b, nullptr, &thin, 0x0D0D);
         }},
        {"box filled and stroked",
         [this](SURFOBJ* so, BRUSHOBJ* b) {
           return EngStrokeAndFillPath(so, box.get(), nullptr, nullptr, b, &wide, b, nullptr,
                                       0x0D0D, FP_ALTERNATEMODE);
         }},
        {"painted clip",
         [this](SURFOBJ* so, BRUSHOBJ* b) { return EngPaint(so, clip.get(), b, nullptr, 0x0D0D); }},
        {"line",
         [](SURFOBJ* so, BRUSHOBJ* b) {
           return EngLineTo(so, nullptr, b, 5, 3, 190, 148, nullptr, 0x0D0D);
         }},
    };
  }
};

class EngPaintDevice : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(printer_.install(root_.path(), u"Drawing Printer", KRT_TEST_DRIVER_PATH));
  }
  void TearDown() override {
    if (so_ != nullptr) EngUnlockSurface(so_);
    device_.reset();
  }

  // A device of the test driver with a surface of the whole page.
  void open(const char16_t* options) {
    auto driver = platform::gdi::DdiDriver::load(KRT_TEST_DRIVER_PATH);
    ASSERT_TRUE(driver);
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_PRINTQUALITY | DM_PAPERWIDTH | DM_PAPERLENGTH;
    dm.dmPrintQuality = 100;
    dm.dmPaperWidth = 508;   // 200 pixels
    dm.dmPaperLength = 381;  // 150 pixels
    device_ = platform::gdi::DdiDevice::enable(driver, &dm, options, printer_.printer());
    ASSERT_TRUE(device_);
    HSURF hs = device_->enable_surface();
    ASSERT_NE(hs, nullptr);
    so_ = EngLockSurface(hs);
    ASSERT_NE(so_, nullptr);
    take_log();
  }

  std::string take_log() { return printer_.take_log(); }

  platform::ScopedTestRoot root_;
  platform::gdi::testing::TestDriverPrinter printer_;
  std::shared_ptr<platform::gdi::DdiDevice> device_;
  SURFOBJ* so_ = nullptr;
};

TEST_F(EngPaintDevice, DeviceSurfacesGetTheBitmapsPixelsThroughHookedBlitsAlone) {
  open(u"surface=device;band=150");
  Drawings d;
  auto black = platform::gdi::EngBrush::create_solid(0);
  platform::gdi::testing::TestBitmap page(kPageW, kPageH, BMF_1BPP);
  SURFOBJ* bitmap = page.so();
  for (auto& [what, draw] : d.all()) {
    SCOPED_TRACE(what);
    // On the engine bitmap: index 1 everywhere, the drawing in index 0.
    std::memset(bitmap->pvBits, 0xFF, bitmap->cjBits);
    ASSERT_TRUE(draw(bitmap, black.get()));
    std::vector<int> want(kPageW * kPageH, 0);
    long long painted = 0;
    for (LONG y = 0; y < kPageH; ++y) {
      for (LONG x = 0; x < kPageW; ++x) {
        want[y * kPageW + x] = page.ink(x, y);
        painted += want[y * kPageW + x];
      }
    }
    EXPECT_GT(painted, 50);

    // On the device: the driver's log holds one PATCOPY blit a region, over
    // the region's bounds with the region as its clip.
    ASSERT_TRUE(draw(so_, black.get()));
    std::vector<int> got(kPageW * kPageH, 0);
    std::istringstream lines(take_log());
    int calls = 0;
    for (std::string line; std::getline(lines, line);) {
      int rop = 0, parts = 0, used = 0;
      RECTL target{};
      ASSERT_EQ(
          std::sscanf(line.c_str(), "DrvBitBlt %d %d,%d,%d,%d parts %d:%n", &rop, &target.left,
                      &target.top, &target.right, &target.bottom, &parts, &used),
          6)
          << line;
      EXPECT_EQ(rop, 0xF0F0);
      EXPECT_GT(parts, 0);
      ++calls;
      std::istringstream rects(line.substr(std::size_t(used)));
      RECTL bounds{kPageW, kPageH, 0, 0};
      int listed = 0;
      for (std::string word; rects >> word; ++listed) {
        RECTL r{};
        ASSERT_EQ(std::sscanf(word.c_str(), "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom), 4)
            << line;
        bounds = RECTL{std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                       std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom)};
        for (LONG y = r.top; y < r.bottom; ++y) {
          for (LONG x = r.left; x < r.right; ++x) ++got[y * kPageW + x];
        }
      }
      EXPECT_EQ(listed, parts) << line;
      // The target is the region's bounds: nothing of it is cut away.
      EXPECT_EQ(bounds.left, target.left) << line;
      EXPECT_EQ(bounds.top, target.top) << line;
      EXPECT_EQ(bounds.right, target.right) << line;
      EXPECT_EQ(bounds.bottom, target.bottom) << line;
    }
    // Each region's rectangles are apart; only the stroke over the fill
    // paints pixels twice.
    bool two_regions = std::strcmp(what, "box filled and stroked") == 0;
    EXPECT_EQ(calls, two_regions ? 2 : 1);
    int wrong = 0, twice = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      wrong += (got[i] != 0) != (want[i] != 0);
      twice += got[i] > 1;
    }
    EXPECT_EQ(wrong, 0);
    if (!two_regions) {
      EXPECT_EQ(twice, 0);
    }
  }
}

TEST_F(EngPaintDevice, WithoutTheBlitHookTheRegionGoesToDrvCopyBits) {
  open(u"surface=device;band=150;hooks=0x400");
  Drawings d;
  auto black = platform::gdi::EngBrush::create_solid(0);
  ASSERT_TRUE(
      EngFillPath(so_, d.star.get(), nullptr, black.get(), nullptr, 0x0D0D, FP_WINDINGMODE));
  std::string log = take_log();
  EXPECT_NE(log.find("DrvCopyBits"), std::string::npos) << log;
  EXPECT_EQ(log.find("DrvBitBlt 61680"), std::string::npos) << log;
}

TEST_F(EngPaintDevice, ADrvBitBltPaintingThroughTheEngineIsNotCalledBack) {
  open(u"surface=device;band=150");
  Drawings d;
  auto black = platform::gdi::EngBrush::create_solid(0);
  // As when the driver's DrvBitBlt hands its region to EngPaint.
  platform::gdi::HookCall inside(INDEX_DrvBitBlt);
  ASSERT_TRUE(EngPaint(so_, d.clip.get(), black.get(), nullptr, 0x0D0D));
  std::string log = take_log();
  EXPECT_NE(log.find("DrvCopyBits"), std::string::npos) << log;
  EXPECT_EQ(log.find("DrvBitBlt 61680"), std::string::npos) << log;
}

TEST_F(EngPaintDevice, TheMixChoosesTheRopAndEmptyDrawingsMakeNoCalls) {
  open(u"surface=device;band=150");
  Drawings d;
  auto black = platform::gdi::EngBrush::create_solid(0);
  // R2_NOT is DSTINVERT: the test driver refuses it, and the call fails.
  EXPECT_FALSE(
      EngFillPath(so_, d.star.get(), nullptr, black.get(), nullptr, 0x0606, FP_WINDINGMODE));
  EXPECT_EQ(take_log().substr(0, 16), "DrvBitBlt 21845 ");
  EXPECT_TRUE(EngPaint(so_, d.clip.get(), black.get(), nullptr, 0x0101));  // R2_BLACK
  EXPECT_EQ(take_log().substr(0, 12), "DrvBitBlt 0 ");
  EXPECT_FALSE(EngPaint(so_, nullptr, black.get(), nullptr, 0x0000));
  EXPECT_FALSE(EngPaint(so_, nullptr, black.get(), nullptr, 0x0011));

  // Nothing to draw: a line there and back, a path outside the surface, a
  // clip that misses the path.
  auto flat = path_from({{10, 10}, {100, 80}}, true);
  auto outside = path_from({{300, 10}, {400, 10}, {400, 90}}, true);
  auto away = EngClip::create({{150, 130, 160, 140}});
  EXPECT_TRUE(EngFillPath(so_, flat.get(), nullptr, black.get(), nullptr, 0x0D0D, FP_WINDINGMODE));
  EXPECT_TRUE(
      EngFillPath(so_, outside.get(), nullptr, black.get(), nullptr, 0x0D0D, FP_WINDINGMODE));
  EXPECT_TRUE(
      EngFillPath(so_, d.star.get(), away.get(), black.get(), nullptr, 0x0D0D, FP_WINDINGMODE));
  EXPECT_TRUE(EngLineTo(so_, nullptr, black.get(), 5, 5, 5, 5, nullptr, 0x0D0D));
  EXPECT_EQ(take_log(), "");

  // A complex clip the engine did not make is refused.
  CLIPOBJ foreign{};
  foreign.iDComplexity = DC_COMPLEX;
  EXPECT_FALSE(
      EngFillPath(so_, d.star.get(), &foreign, black.get(), nullptr, 0x0D0D, FP_WINDINGMODE));
  EXPECT_FALSE(EngFillPath(nullptr, d.star.get(), nullptr, black.get(), nullptr, 0x0D0D, 0));
}

TEST(EngPaint, AnInvertingMixOnABitmapUndoesItself) {
  platform::gdi::testing::TestBitmap page(64, 32, BMF_1BPP);
  SURFOBJ* so = page.so();
  std::memset(so->pvBits, 0x5A, so->cjBits);
  auto bits = [so] {
    const BYTE* b = static_cast<const BYTE*>(so->pvBits);
    return std::vector<BYTE>(b, b + so->cjBits);
  };
  std::vector<BYTE> before = bits();
  auto black = platform::gdi::EngBrush::create_solid(0);
  auto star = path_from({{5, 2}, {60, 10}, {8, 30}, {30, 1}, {40, 31}}, true);
  ASSERT_TRUE(EngFillPath(so, star.get(), nullptr, black.get(), nullptr, 0x0606, FP_ALTERNATEMODE));
  EXPECT_NE(bits(), before);
  ASSERT_TRUE(EngFillPath(so, star.get(), nullptr, black.get(), nullptr, 0x0606, FP_ALTERNATEMODE));
  EXPECT_EQ(bits(), before);
}

TEST(EngPaint, MixCodesBecomeTheirRops) {
  const std::pair<MIX, ROP4> cases[] = {{1, 0x0000},  {4, 0x0F0F},     {6, 0x5555},  {7, 0x5A5A},
                                        {9, 0xA0A0},  {11, 0xAAAA},    {13, 0xF0F0}, {15, 0xFAFA},
                                        {16, 0xFFFF}, {0x0B0D, 0xF0F0}};
  for (auto [mix, want] : cases) {
    ROP4 rop = 0;
    ASSERT_TRUE(platform::gdi::rop4_of_mix(mix, &rop)) << mix;
    EXPECT_EQ(rop, want) << mix;
  }
}

}  // namespace
