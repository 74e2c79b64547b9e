// The PDF core's document structure against poppler's pdfinfo, on real files
// made at test time: img2pdf of a cjpeg JPEG and of a Group 4 TIFF,
// ImageMagick PDFs with JPEG and Group 4 compression, and a 3-page
// Ghostscript PDF, each also rewritten by qpdf (object streams, QDF,
// linearized, a page rotated) and given an incremental Info update by
// exiftool. The page object tables of the same files against pdfimages: the
// list of images and the bytes it extracts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "raster/mrc/pdf/PdfCore.h"
#include "raster/mrc/pdf/PdfPageTable.h"
#include "raster/mrc/pdf/testing/PdfTestSupport.h"
#include "tests/interop/ToolRun.h"

namespace {

namespace fs = std::filesystem;

// exiftool writes this into the _exif files and the summary's title is compared with it. It stands
// between single quotes in a shell command, so it must not hold an apostrophe.
const char kTitle[] = "Scanned page";

// Two opposite corners as x0, y0, x1, y1 in PDF units. Both sides of a comparison need the lower
// left corner first, which normal() sees to for our boxes.
struct Box {
  float v[4];
};

// What the pdfinfo lines of one page gave; a line that did not parse leaves its zeros.
struct TheirPage {
  Box media{};
  Box crop{};
  int rotate = 0;
};

// The -1 values mean that pdfinfo failed or printed no such line. The version is 10 * major +
// minor, so 1.7 is 17, and the map's keys are page numbers from 1.
struct TheirDocument {
  int pages = -1;
  int version = -1;
  std::map<int, TheirPage> page;
};

// The temporary stream closes at the end of the statement, so a tool started next finds the bytes
// written out.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// pdfinfo -box over every page: the page count, the version, and each page's
// MediaBox, CropBox and rotation.
TheirDocument pdfinfo(const fs::path& file, const fs::path& dir) {
  TheirDocument d;
  const ToolRun first = run("pdfinfo " + file.string(), dir);
  // The page count is still -1 here, which stops the comparing test at its check for more than 0
  // pages.
  if (first.exit_code != 0) return d;
  std::istringstream lines(first.out);
  for (std::string line; std::getline(lines, line);) {
    int major = 0, minor = 0;
    // A blank in a sscanf format matches any run of blanks, so the padding pdfinfo puts after the
    // colon does not matter.
    if (std::sscanf(line.c_str(), "Pages: %d", &d.pages) == 1) continue;
    if (std::sscanf(line.c_str(), "PDF version: %d.%d", &major, &minor) == 2) {
      d.version = 10 * major + minor;
    }
  }
  // pdfinfo prints a line per page and box only when given a page range, so the count from the
  // first run is needed here.
  const ToolRun boxes =
      run("pdfinfo -box -f 1 -l " + std::to_string(d.pages) + " " + file.string(), dir);
  std::istringstream box_lines(boxes.out);
  for (std::string line; std::getline(box_lines, line);) {
    int n = 0;
    char kind[16] = {};
    Box b{};
    // Only a box line yields six values. "Page 1 rot: 90" stops after three (1, "rot", 90) and
    // falls through to the rotation pattern below. The width 15 leaves room in kind for the
    // closing null.
    if (std::sscanf(line.c_str(), "Page %d %15[A-Za-z]: %f %f %f %f", &n, kind, &b.v[0], &b.v[1],
                    &b.v[2], &b.v[3]) == 6) {
      if (std::string(kind) == "MediaBox") d.page[n].media = b;
      // The other boxes pdfinfo prints (BleedBox, TrimBox, ArtBox) match the pattern too and are
      // dropped by the continue.
      if (std::string(kind) == "CropBox") d.page[n].crop = b;
      continue;
    }
    int rotate = 0;
    if (std::sscanf(line.c_str(), "Page %d rot: %d", &n, &rotate) == 2) d.page[n].rotate = rotate;
  }
  return d;
}

// A box with its corners in order, as a viewer takes it.
Box normal(const PdfRect& r) {
  // PDF lets a rectangle name any two opposite corners: [612 792 0 0] becomes [0 0 612 792].
  return Box{{std::min(r.v[0], r.v[2]), std::min(r.v[1], r.v[3]), std::max(r.v[0], r.v[2]),
              std::max(r.v[1], r.v[3])}};
}

// The visible area: the CropBox (the MediaBox without one) within the MediaBox.
Box visible(const Box& media, const std::optional<PdfRect>& crop) {
  if (!crop) return media;
  const Box c = normal(*crop);
  // The intersection of the two: a crop of [-10 -10 300 900] on a media box of [0 0 612 792] gives
  // [0 0 300 792].
  return Box{{std::max(c.v[0], media.v[0]), std::max(c.v[1], media.v[1]),
              std::min(c.v[2], media.v[2]), std::min(c.v[3], media.v[3])}};
}

// pdfinfo prints box numbers with two decimals, so the tolerance takes up its rounding.
void expect_box(const Box& ours, const Box& theirs, const char* what) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(ours.v[i], theirs.v[i], 0.01) << what << " " << i;
  }
}

// The tool-made files of one process, each made when first asked for.
class PdfDocumentInterop : public ::testing::Test {
 protected:
  // googletest calls this once for each suite, the two parameterized ones derived from this class
  // included, so each suite starts with an empty folder and makes its own files.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    for (const char* tool : {"pdfinfo", "pdfimages", "qpdf", "img2pdf", "exiftool", "cjpeg",
                             "tiffcp", "gs", "convert-im6.q16"}) {
      ASSERT_EQ(run(std::string("command -v ") + tool, dir_->path()).exit_code, 0)
          << tool << " is needed";
    }
  }

  // Suites run one after another and share the pointer; the next SetUpTestSuite sets it again.
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // One of the five real files.
  static fs::path base(const std::string& name) {
    const fs::path d = dir_->path();
    const fs::path file = d / (name + ".pdf");
    // The finished PDF itself is the cache: a later test of the same suite that asks for this name
    // gets the file already made.
    if (fs::exists(file)) return file;
    // A colour image and a 1-bit image, seeded.
    std::mt19937 gen(97);
    std::string ppm = "P6\n64 48\n255\n";
    for (int i = 0; i < 64 * 48 * 3; ++i) ppm += static_cast<char>(gen() % 256);
    std::string pbm = "P4\n64 48\n";
    // 64 pixels take 8 bytes a row. The mask clears the middle four bits of each byte, so every
    // byte has a white run of at least four pixels among the random ones.
    for (int i = 0; i < 8 * 48; ++i) pbm += static_cast<char>(gen() % 256 & 0xC3);
    write_file(d / "colour.ppm", ppm);
    write_file(d / "bilevel.pbm", pbm);
    write_file(d / "three.ps",
               "%!PS\n/Helvetica findfont 24 scalefont setfont\n"
               "1 1 3 { 72 700 moveto (Page ) show 3 string cvs show showpage } for\n");
    // Debian's ImageMagick policy refuses the PDF coder by that name; the
    // EPDF name reaches the same writer. Nothing is read through Ghostscript.
    const std::map<std::string, std::string> makers = {
        {"img2pdf_jpeg",
         "cjpeg -quality 85 colour.ppm > colour.jpg && img2pdf colour.jpg -o "
         "img2pdf_jpeg.pdf"},
        {"img2pdf_g4",
         "convert-im6.q16 bilevel.pbm -compress none bilevel.tif && tiffcp -c g4 "
         "bilevel.tif g4.tif && img2pdf g4.tif -o img2pdf_g4.pdf"},
        {"magick_jpeg", "convert-im6.q16 colour.ppm -compress JPEG EPDF:magick_jpeg.pdf"},
        {"magick_g4", "convert-im6.q16 bilevel.pbm -compress Group4 EPDF:magick_g4.pdf"},
        {"gs_3pages",
         "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite "
         "-sOutputFile=gs_3pages.pdf three.ps"},
    };
    // The commands use relative names, hence the cd. A name that is not a key of the table makes
    // at() throw.
    const ToolRun r = run("cd " + d.string() + " && " + makers.at(name), d);
    // EXPECT, because googletest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(r.exit_code, 0) << name << ": " << r.err;
    return file;
  }

  // The file rewritten by qpdf with option.
  static fs::path rewrite(const fs::path& file, const std::string& suffix,
                          const std::string& option) {
    // gs_3pages.pdf with the suffix qdf becomes gs_3pages_qdf.pdf in the same folder.
    const fs::path out = fs::path(file).replace_extension("").string() + "_" + suffix + ".pdf";
    const ToolRun r =
        run("qpdf " + option + " " + file.string() + " " + out.string(), dir_->path());
    // qpdf exits with 3 when it only warns, so a warning fails this check as well.
    EXPECT_EQ(r.exit_code, 0) << suffix << ": " << r.err;
    return out;
  }

  // The base file and its qpdf rewrites, each also with an exiftool Info update.
  static std::vector<fs::path> variants_of(const std::string& name) {
    const fs::path original = base(name);
    // The count decides which page is turned below: page 2 where there is one, so that its
    // neighbours must stay unturned, else page 1.
    const int pages = pdfinfo(original, dir_->path()).pages;
    std::vector<fs::path> files = {
        original,
        rewrite(original, "objstm", "--object-streams=generate"),
        rewrite(original, "qdf", "--qdf"),
        rewrite(original, "linearized", "--linearize"),
        rewrite(original, "rotated", pages >= 2 ? "--rotate=+90:2" : "--rotate=+90:1"),
    };
    // One exiftool run updates them all: name_exif.pdf beside each.
    std::string command = "exiftool -q -Title='" + std::string(kTitle) + "' -o %d%f_exif.%e";
    // exiftool does not overwrite an existing -o target, so this function can run only once for a
    // name within one suite's folder.
    for (const fs::path& f : files) command += " " + f.string();
    const ToolRun r = run(command, dir_->path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const size_t plain = files.size();
    // The bound is taken before the loop because the vector grows in it: five plain files in, ten
    // files out, each _exif file five places after its source.
    for (size_t i = 0; i < plain; ++i) {
      files.push_back(fs::path(files[i]).replace_extension("").string() + "_exif.pdf");
    }
    return files;
  }

  static TempDir* dir_;
};

TempDir* PdfDocumentInterop::dir_ = nullptr;

// The parameter is a name that base() can make.
class PdfDocumentVariants : public PdfDocumentInterop,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(PdfDocumentVariants, PagesVersionBoxesAndRotationEqualPdfinfo) {
  {
    for (const fs::path& file : variants_of(GetParam())) {
      SCOPED_TRACE(file.filename().string());
      const TheirDocument theirs = pdfinfo(file, dir_->path());
      ASSERT_GT(theirs.pages, 0);
      const PdfDocSummary ours = pdf_summary_of_path(file.string());
      ASSERT_EQ(ours.code, 0);
      EXPECT_EQ(ours.close_code, 0);
      EXPECT_EQ(ours.page_count, theirs.pages);
      EXPECT_EQ(ours.version, theirs.version);
      ASSERT_EQ(static_cast<int>(ours.pages.size()), theirs.pages);
      for (int n = 1; n <= theirs.pages; ++n) {
        SCOPED_TRACE(n);
        const PdfPageSummary& page = ours.pages[static_cast<size_t>(n - 1)];
        // at() throws when pdfinfo gave no line for page n, so a missing page is not compared as a
        // box of zeros.
        const TheirPage& their = theirs.page.at(n);
        ASSERT_TRUE(page.media_box);
        const Box media = normal(*page.media_box);
        expect_box(media, their.media, "MediaBox");
        // pdfinfo prints a CropBox even for a page without one, so our optional box is resolved to
        // the visible area first.
        expect_box(visible(media, page.crop_box), their.crop, "CropBox");
        // -1 counts as no rotation. Other values are brought into 0 to 359, as % keeps the sign in
        // C++: -90 gives -90 + 360 = 270, and 450 gives 90.
        const int rotate = page.rotate == -1 ? 0 : (page.rotate % 360 + 360) % 360;
        EXPECT_EQ(rotate, their.rotate);
        EXPECT_TRUE(page.has_contents);
        EXPECT_TRUE(page.has_resources);
      }
      // This searches the whole path, so the folder's own name must not contain the marker; the
      // same holds for "rotated" below.
      if (file.string().find("_exif") != std::string::npos) {
        EXPECT_EQ(ours.title, kTitle);
      }
      if (file.string().find("rotated") != std::string::npos) {
        // The _rotated_exif file comes here too, which checks that the rotation outlasts the
        // incremental update.
        EXPECT_EQ(ours.pages[theirs.pages >= 2 ? 1 : 0].rotate % 360, 90);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, PdfDocumentVariants,
                         ::testing::Values("img2pdf_jpeg", "img2pdf_g4", "magick_jpeg", "magick_g4",
                                           "gs_3pages"));

TEST_F(PdfDocumentInterop, AnEncryptedFileIsRefusedWith20) {
  const fs::path d = dir_->path();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"rc4_40", "--allow-weak-crypto --encrypt user owner 40 --"},
      {"rc4_128", "--allow-weak-crypto --encrypt user owner 128 --"},
      {"aes_256", "--encrypt user owner 256 --"},
      {"aes_256_objstm", "--object-streams=generate --encrypt user owner 256 --"},
      {"empty_user_password", "--encrypt '' owner 256 --"},
  };
  for (const auto& [name, options] : cases) {
    SCOPED_TRACE(name);
    const fs::path out = d / ("encrypted_" + name + ".pdf");
    // The "--" in each option string ends qpdf's encryption arguments; the file names must follow
    // it.
    const ToolRun r =
        run("qpdf " + options + " " + base("gs_3pages").string() + " " + out.string(), d);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const PdfDocSummary s = pdf_summary_of_path(out.string());
    EXPECT_EQ(s.code, kPdfUnsupported);
    // A refused document must still close without an error.
    EXPECT_EQ(s.close_code, 0);
  }
}

TEST_F(PdfDocumentInterop, EveryTruncationOfARealFileGivesACodeAndCloses) {
  const fs::path g4 = base("img2pdf_g4");
  // Object streams need a cross-reference stream, so the second source has its cuts fall into that
  // form of the file too.
  for (const fs::path& source : {g4, rewrite(g4, "objstm", "--object-streams=generate")}) {
    SCOPED_TRACE(source.filename().string());
    const std::string file = read_file(source);
    ASSERT_FALSE(file.empty());
    const size_t eof = file.rfind("%%EOF");
    ASSERT_NE(eof, std::string::npos);
    const fs::path cut = dir_->path() / "cut.pdf";
    // n is the length kept, from the empty file up to one byte short of the whole. Each length
    // means a write and a parse, so the sources have to stay small.
    for (size_t n = 0; n < file.size(); ++n) {
      write_file(cut, file.substr(0, n));
      const PdfDocSummary s = pdf_summary_of_path(cut.string());
      ASSERT_EQ(s.close_code, 0) << n;
      // One revision: no prefix ends a whole document.
      if (n < eof + 5 && file.find("%%EOF") == eof) {
        // With the only %%EOF at byte 1000, lengths 0 to 1004 lack the full marker and must fail.
        // From 1005 on just the bytes after it are missing, and only the clean close is required.
        ASSERT_NE(s.code, 0) << n;
      }
    }
  }
}

// One line of pdfimages -list.
struct TheirImage {
  int page = 0;
  std::string type;
  int width = 0, height = 0;
  std::string colour;
  int components = 0, bits = 0;
  std::string encoding;
  double x_ppi = 0, y_ppi = 0;
};

std::vector<TheirImage> pdfimages_list(const fs::path& file, const fs::path& dir) {
  std::vector<TheirImage> images;
  const ToolRun r = run("pdfimages -list " + file.string(), dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    TheirImage t;
    int num = 0;
    char type[16] = {}, colour[16] = {}, encoding[16] = {};
    // The suppressed fields (interpolation, object number and generation) do not count towards the
    // 11. The heading and the dashed line do not start with a number and so are skipped.
    if (std::sscanf(line.c_str(), "%d %d %15s %d %d %15s %d %d %15s %*s %*d %*d %lf %lf", &t.page,
                    &num, type, &t.width, &t.height, colour, &t.components, &t.bits, encoding,
                    &t.x_ppi, &t.y_ppi) == 11) {
      t.type = type;
      t.colour = colour;
      t.encoding = encoding;
      images.push_back(t);
    }
  }
  return images;
}

// What pdfimages -list says of one of our records.
std::string encoding_of(const PdfImageRecord& r) {
  // pdfimages does not tell Group 3 from Group 4, and it says "image" for data it lists under no
  // codec of its own.
  switch (r.compression) {
    case kPdfCompressionJpeg:
      return "jpeg";
    case kPdfCompressionG3:
    case kPdfCompressionG4:
      return "ccitt";
    default:
      return "image";
  }
}

int components_of(const PdfImageRecord& r) { return r.colour == 16 || r.colour == 18 ? 1 : 3; }

// pdfimages lists no thumbnails, so the test has to leave these records out before it pairs the
// rest with the list.
bool is_thumbnail(const PdfImageRecord& r) {
  return r.type == kPdfRecordThumbnail8 || r.type == kPdfRecordThumbnail1;
}

class PdfPageVariants : public PdfDocumentInterop,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(PdfPageVariants, RecordsAgreeWithPdfimagesAndHoldTheBytesItExtracts) {
  for (const fs::path& file : variants_of(GetParam())) {
    SCOPED_TRACE(file.filename().string());
    const std::vector<TheirImage> theirs = pdfimages_list(file, dir_->path());
    ASSERT_FALSE(theirs.empty());
    const std::vector<PdfPageRun> runs = pdf_run_pages_of_path(file.string());
    const std::string bytes = read_file(file);
    // The list covers the whole file, so this index runs on across the pages, while the index of
    // extracted files starts again at 0 on each.
    size_t next = 0;  // their image
    for (size_t p = 0; p < runs.size(); ++p) {
      SCOPED_TRACE(p + 1);
      const PdfPageRun& page = runs[p];
      ASSERT_EQ(page.code, 0);
      EXPECT_EQ(page.close_code, 0);
      ASSERT_TRUE(page.has_end);
      // The end record counts itself: an image and its thumbnail make a count of 3.
      EXPECT_EQ(page.end.count, static_cast<int32_t>(page.records.size()) + 1);
      // pdfimages extracts the page's images in drawing order, as -j and
      // -ccitt files numbered from 0.
      const fs::path prefix = dir_->path() / "extract";
      // Files left from the page or variant before would otherwise satisfy the exists check below.
      for (const fs::directory_entry& e : fs::directory_iterator(dir_->path())) {
        if (e.path().filename().string().rfind("extract-", 0) == 0) fs::remove(e.path());
      }
      const ToolRun x = run("pdfimages -j -ccitt -f " + std::to_string(p + 1) + " -l " +
                                std::to_string(p + 1) + " " + file.string() + " " + prefix.string(),
                            dir_->path());
      ASSERT_EQ(x.exit_code, 0) << x.err;
      int index = 0;
      for (const PdfImageRecord& r : page.records) {
        if (is_thumbnail(r)) continue;
        ASSERT_LT(next, theirs.size());
        const TheirImage& t = theirs[next++];
        SCOPED_TRACE(index);
        EXPECT_EQ(t.page, static_cast<int>(p + 1));
        EXPECT_EQ(r.data_width, t.width);
        EXPECT_EQ(r.data_height, t.height);
        EXPECT_EQ(components_of(r), t.components);
        EXPECT_EQ(r.type == kPdfRecordImage ? 8 : 1, t.bits);
        EXPECT_EQ(encoding_of(r), t.encoding);
        EXPECT_EQ(r.type == kPdfRecordStencil, t.type == "stencil");
        // The hypotenuse is the drawn length of the image's side in 1/600 inch: 64 pixels over a
        // length of 400 are 64 * 600 / 400 = 96 ppi. A quarter turn only moves the length from a
        // to b, so rotated pages need no special case.
        const double x_ppi = r.data_width * 600.0 / std::hypot(r.a, r.b);
        const double y_ppi = r.data_height * 600.0 / std::hypot(r.c, r.d);
        EXPECT_NEAR(x_ppi, t.x_ppi, 1.0);
        EXPECT_NEAR(y_ppi, t.y_ppi, 1.0);
        char name[32];
        std::snprintf(name, sizeof name, "extract-%03d.%s", index++,
                      r.compression == kPdfCompressionJpeg ? "jpg" : "ccitt");
        const fs::path extracted = dir_->path() / name;
        ASSERT_TRUE(fs::exists(extracted)) << name;
        // The sum is made in 64 bits so that it cannot overflow, and it is checked first because
        // compare() throws for an offset past the end and shortens a range that runs over it.
        ASSERT_LE(int64_t{r.data_offset} + r.data_size, static_cast<int64_t>(bytes.size()));
        EXPECT_TRUE(bytes.compare(static_cast<size_t>(r.data_offset),
                                  static_cast<size_t>(r.data_size), read_file(extracted)) == 0);
      }
    }
    // Catches images that pdfimages lists and our records lack, including those of pages that gave
    // no run.
    EXPECT_EQ(next, theirs.size());
  }
}

// gs_3pages is left out because its pages hold text, which the test below expects to be refused.
INSTANTIATE_TEST_SUITE_P(Tools, PdfPageVariants,
                         ::testing::Values("img2pdf_jpeg", "img2pdf_g4", "magick_jpeg",
                                           "magick_g4"));

TEST_F(PdfDocumentInterop, PagesWithTextOrVectorDrawingAreRefusedWith20) {
  const fs::path d = dir_->path();
  // Two pages without text: one with a stroked line, one with a filled rectangle. The pages of
  // gs_3pages supply the text case.
  write_file(d / "vector.ps",
             "%!PS\nnewpath 72 72 moveto 300 400 lineto stroke showpage\n"
             "72 72 200 100 rectfill showpage\n");
  ASSERT_EQ(run("cd " + d.string() +
                    " && gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite "
                    "-sOutputFile=vector.pdf vector.ps",
                d)
                .exit_code,
            0);
  for (const fs::path& file : {base("gs_3pages"), d / "vector.pdf"}) {
    SCOPED_TRACE(file.filename().string());
    const std::vector<PdfPageRun> runs = pdf_run_pages_of_path(file.string());
    // The refusal is per page: the document itself opens and every page still gives a run with its
    // own code.
    ASSERT_EQ(static_cast<int>(runs.size()), pdfinfo(file, d).pages);
    for (const PdfPageRun& r : runs) {
      EXPECT_EQ(r.code, kPdfUnsupported);
      EXPECT_EQ(r.close_code, 0);
    }
  }
}

}  // namespace
