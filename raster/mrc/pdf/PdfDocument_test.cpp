#include "raster/mrc/pdf/PdfDocument.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "raster/mrc/pdf/testing/PdfTestSupport.h"

namespace {

using Rows = std::vector<PdfXrefRow>;

const PdfXrefRow kFree0{0, 0, 0, 65535};

// Catalog 1, page tree 2 with tree_entries, and one page object per entry of
// pages from number 3 on.
std::vector<std::string> tree(const std::string& tree_entries,
                              const std::vector<std::string>& pages) {
  std::string kids;
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(i + 3) + " 0 R ";
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                          std::to_string(pages.size()) + " " + tree_entries +
                                          " >>"};
  for (const std::string& page : pages) {
    objects.push_back("<< /Type /Page /Parent 2 0 R " + page + " >>");
  }
  return objects;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A one-revision file: objects numbered from 1, a classic section, and the
// trailer /Size /Root 1 0 R with more entries.
std::string document(const std::vector<std::string>& objects, const std::string& trailer = "",
                     const std::string& header = "%PDF-1.7\n") {
  PdfBuilder b(header);
  Rows rows{kFree0};
  for (size_t i = 0; i < objects.size(); ++i) {
    rows.push_back(b.object(static_cast<int32_t>(i + 1), objects[i]));
  }
  return b.finish(
      b.classic_section(rows, "/Size " + std::to_string(rows.size()) + " /Root 1 0 R " + trailer));
}

const std::string kLetter = "/MediaBox [0 0 612 792]";

bool same_box(const std::optional<PdfRect>& box, float x0, float y0, float x1, float y1) {
  return box && box->v[0] == x0 && box->v[1] == y0 && box->v[2] == x1 && box->v[3] == y1;
}

// ---- The structure's own examples --------------------------------------------

TEST(PdfDocument, ExamplesOfHeaderPageTreeAndInfo) {
  struct Case {
    const char* name;
    std::string file;
    int32_t code;
    std::function<void(const PdfDocSummary&)> check;
  };
  const std::vector<Case> cases = {
      {"the header %PDF-1.7 gives version 17", document(tree(kLetter, {""})), 0,
       [](const PdfDocSummary& s) {
         EXPECT_EQ(s.version, 17);
         EXPECT_EQ(s.page_count, 1);
       }},
      {"a blank first line is refused", "\n" + document(tree(kLetter, {""})), kPdfMalformed,
       nullptr},
      {"pages without a box take the root's MediaBox", document(tree(kLetter, {"", "", ""})), 0,
       [](const PdfDocSummary& s) {
         ASSERT_EQ(s.page_count, 3);
         ASSERT_EQ(s.pages.size(), 3u);
         for (const PdfPageSummary& p : s.pages) {
           EXPECT_TRUE(same_box(p.media_box, 0, 0, 612, 792));
           EXPECT_FALSE(p.crop_box);
           EXPECT_EQ(p.rotate, -1);
         }
       }},
      {"a page's own Rotate replaces the inherited one",
       document(tree(kLetter + " /Rotate 90", {"", "/Rotate 180"})), 0,
       [](const PdfDocSummary& s) {
         ASSERT_EQ(s.pages.size(), 2u);
         EXPECT_EQ(s.pages[0].rotate, 90);
         EXPECT_EQ(s.pages[1].rotate, 180);
       }},
      {"Kids that is no array gives no pages",
       document({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids (3 0 R) >>",
                 "<< /Type /Page >>"}),
       0, [](const PdfDocSummary& s) { EXPECT_EQ(s.page_count, 0); }},
      {"Kids that refers to an array is read",
       document({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids 3 0 R >>", "[4 0 R]",
                 "<< /Type /Page >>"}),
       0, [](const PdfDocSummary& s) { EXPECT_EQ(s.page_count, 1); }},
      {"Info without Title",
       document(tree(kLetter, {""}) +
                    std::vector<std::string>{"<< /Author (A. Writer) /Producer (p) >>"},
                "/Info 4 0 R"),
       0,
       [](const PdfDocSummary& s) {
         EXPECT_FALSE(s.title);
         EXPECT_EQ(s.author, "A. Writer");
         EXPECT_EQ(s.producer, "p");
         EXPECT_FALSE(s.subject);
         EXPECT_FALSE(s.mod_date);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PdfDocSummary s = pdf_summary(c.file);
    EXPECT_EQ(s.open_code, 0);
    EXPECT_EQ(s.code, c.code);
    EXPECT_EQ(s.close_code, 0);
    if (c.check && s.code == 0) c.check(s);
  }
}

// ---- Cross-reference sections ---------------------------------------------------

// Catalog 1 and tree 2 in the file, page 3 and Info 5 in object stream 4, and
// a cross-reference stream 6 with the given widths.
std::string stream_file(std::array<int, 3> w = {1, 2, 1}, const std::string& page = "") {
  PdfBuilder b("%PDF-1.5\n");
  Rows rows{kFree0};
  rows.push_back(b.object(1, "<< /Type /Catalog /Pages 2 0 R >>"));
  rows.push_back(b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 " + kLetter + " >>"));
  rows.push_back(b.object(4, pdf_object_stream({{3, "<< /Type /Page /Parent 2 0 R " + page + " >>"},
                                                {5, "<< /Title (In a stream) >>"}})));
  rows.push_back({3, 2, 4, 0});
  rows.push_back({5, 2, 4, 1});
  return b.finish(b.stream_section(6, rows, w, "/Size 7 /Root 1 0 R /Info 5 0 R"));
}

// The same objects as a hybrid file: the classic section lists the stream's
// objects as free, and its XRefStm names the stream that holds them.
std::string hybrid_file(bool with_xref_stm = true) {
  PdfBuilder b("%PDF-1.5\n");
  Rows classic{kFree0};
  classic.push_back(b.object(1, "<< /Type /Catalog /Pages 2 0 R >>"));
  classic.push_back(b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 " + kLetter + " >>"));
  classic.push_back(b.object(
      4, pdf_object_stream({{3, "<< /Type /Page /Parent 2 0 R /CropBox [10 20 300 400] >>"},
                            {5, "<< /Title (Hybrid) >>"}})));
  classic.push_back({3, 0, 0, 0});
  classic.push_back({5, 0, 0, 0});
  const size_t stm = b.stream_section(6, {{3, 2, 4, 0}, {5, 2, 4, 1}}, {1, 2, 1}, "/Size 7");
  const std::string xref_stm = with_xref_stm ? "/XRefStm " + std::to_string(stm) : "";
  return b.finish(b.classic_section(classic, "/Size 7 /Root 1 0 R /Info 5 0 R " + xref_stm));
}

// A file whose object 5 (the Info dictionary) is replaced by an update; the
// update's section is classic or a stream.
std::string updated_file(bool stream_update, const std::string& base_entries = "") {
  PdfBuilder b("%PDF-1.4\n");
  Rows rows{kFree0};
  rows.push_back(b.object(1, "<< /Type /Catalog /Pages 2 0 R >>"));
  rows.push_back(b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 " + kLetter + " >>"));
  rows.push_back(b.object(3, "<< /Type /Page /Parent 2 0 R >>"));
  rows.push_back(b.object(4, "<< /Title (unused) >>"));
  rows.push_back(b.object(5, "<< /Title (old) >>"));
  const size_t base = b.classic_section(rows, "/Size 6 /Root 1 0 R /Info 5 0 R " + base_entries);
  b.raw("startxref\n" + std::to_string(base) + "\n%%EOF\n");
  const PdfXrefRow moved = b.object(5, "<< /Title (new) >>");
  const std::string entries = "/Root 1 0 R /Info 5 0 R /Prev " + std::to_string(base);
  if (stream_update) {
    return b.finish(b.stream_section(6, {moved}, {1, 4, 2}, "/Size 7 " + entries));
  }
  return b.finish(b.classic_section({moved}, "/Size 6 " + entries));
}

TEST(PdfXref, StreamAndHybridSectionsAndUpdatesResolveEveryObject) {
  struct Case {
    const char* name;
    std::string file;
    const char* title;
    bool crop;
  };
  const std::vector<Case> cases = {
      {"stream W [1 2 1], type 2 entries in an object stream", stream_file(), "In a stream", false},
      {"stream with fields wider than 4 bytes", stream_file({2, 6, 5}), "In a stream", false},
      {"hybrid: XRefStm fills the entries still at 0", hybrid_file(), "Hybrid", true},
      {"update: object 5 read from the newer offset", updated_file(false), "new", false},
      {"update by a stream section", updated_file(true), "new", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PdfDocSummary s = pdf_summary(c.file);
    ASSERT_EQ(s.code, 0);
    EXPECT_EQ(s.page_count, 1);
    EXPECT_EQ(s.title, c.title);
    ASSERT_EQ(s.pages.size(), 1u);
    EXPECT_TRUE(same_box(s.pages[0].media_box, 0, 0, 612, 792));
    if (c.crop) {
      EXPECT_TRUE(same_box(s.pages[0].crop_box, 10, 20, 300, 400));
    }
    EXPECT_EQ(s.close_code, 0);
  }
  // Without its XRefStm the hybrid file's page is a free entry: null, no page.
  EXPECT_EQ(pdf_summary(hybrid_file(false)).code, kPdfWrongKind);
}

TEST(PdfXref, WidthZeroTypeMakesEveryEntryInUse) {
  PdfBuilder b("%PDF-1.5\n");
  Rows rows;
  rows.push_back(b.object(1, "<< /Type /Catalog /Pages 2 0 R >>"));
  rows.push_back(b.object(2, "<< /Type /Pages /Kids [3 0 R] " + kLetter + " >>"));
  rows.push_back(b.object(3, "<< /Type /Page /Parent 2 0 R /Rotate 270 >>"));
  for (PdfXrefRow& r : rows) r.type = 7;  // not written with W [0 3 0]
  const std::string file = b.finish(b.stream_section(4, rows, {0, 3, 0}, "/Size 5 /Root 1 0 R"));
  const PdfDocSummary s = pdf_summary(file);
  ASSERT_EQ(s.code, 0);
  ASSERT_EQ(s.pages.size(), 1u);
  EXPECT_EQ(s.pages[0].rotate, 270);
}

TEST(PdfXref, TheFirstValueWrittenWinsAndOlderSectionsFillOnlyZeroEntries) {
  PdfTestFile f("%PDF-1.4\n");
  EXPECT_EQ(0, pdf_run([] {
              auto* table = static_cast<PdfXrefTable*>(pdfAlloc(sizeof(PdfXrefTable)));
              *table = PdfXrefTable{nullptr, nullptr, pdfListCreate()};
              pdfDoc()->xref = table;
              pdfXrefSubsectionCreate(0, 3);  // the newest section
              pdfXrefSet(1, 100, 0, kPdfXrefInUse);
              pdfXrefSet(2, 0, 1, kPdfXrefFree);
              pdfXrefSubsectionCreate(0, 10);  // an older one
              pdfXrefSet(1, 200, 0, kPdfXrefInUse);
              pdfXrefSet(2, 300, 0, kPdfXrefInUse);
              pdfXrefSet(7, 700, 0, kPdfXrefInUse);
              EXPECT_EQ(pdfXrefFind(1)->field1, 100);
              EXPECT_EQ(pdfXrefFind(2)->field1, 300);
              EXPECT_EQ(pdfXrefFind(2)->type, kPdfXrefInUse);
              EXPECT_EQ(pdfXrefFind(7)->field1, 700);
              EXPECT_EQ(pdfXrefFind(10), nullptr);
              EXPECT_EQ(pdfXrefFind(-1), nullptr);
              pdfXrefSet(40, 4000, 0, kPdfXrefInUse);  // covered by no subsection
              EXPECT_EQ(table->last->first, 40);
              EXPECT_EQ(table->last->count, 1);
              EXPECT_EQ(pdfXrefFind(40)->field1, 4000);
            }));
}

TEST(PdfXref, KeywordTable) {
  EXPECT_EQ(pdfKeywordId("xref"), kPdfKeywordXref);
  EXPECT_EQ(pdfKeywordId("trailer"), kPdfKeywordTrailer);
  EXPECT_EQ(pdfKeywordId("startxref"), kPdfKeywordStartxref);
  EXPECT_EQ(pdfKeywordId("obj"), kPdfKeywordObj);
  EXPECT_EQ(pdfKeywordId("endobj"), kPdfKeywordNone);
  EXPECT_EQ(pdfKeywordId("Xref"), kPdfKeywordNone);
}

// ---- Chains and trees that come back on themselves ----------------------------

// Offsets patched in after the section they name is written.
std::string patch(std::string file, const std::string& mark, size_t value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%010zu", value);
  const size_t at = file.find(mark);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no mark";
    return file;
  }
  return file.replace(at, mark.size(), digits);
}

std::string prev_loop(int kind) {
  PdfBuilder b("%PDF-1.4\n");
  Rows rows{kFree0};
  for (const std::string& o : tree(kLetter, {""})) {
    rows.push_back(b.object(static_cast<int32_t>(rows.size()), o));
  }
  switch (kind) {
    case 0: {  // a classic section that is its own Prev
      const size_t at = b.size();
      return b.finish(b.classic_section(rows, "/Size 4 /Root 1 0 R /Prev " + std::to_string(at)));
    }
    case 1: {  // two sections, each the other's Prev
      const size_t a = b.classic_section(rows, "/Size 4 /Root 1 0 R /Prev @@@@@@@@@@");
      const size_t c =
          b.classic_section({rows[1]}, "/Size 4 /Root 1 0 R /Prev " + std::to_string(a));
      return patch(b.finish(c), "@@@@@@@@@@", c);
    }
    case 2: {  // a stream section that is its own Prev
      const size_t at = b.size();
      return b.finish(
          b.stream_section(5, rows, {1, 2, 1}, "/Size 6 /Root 1 0 R /Prev " + std::to_string(at)));
    }
    case 3: {  // Prev reaches the stream a newer XRefStm named
      const size_t stm = b.stream_section(5, {}, {1, 2, 1}, "/Size 6");
      return b.finish(b.classic_section(
          rows,
          "/Size 6 /Root 1 0 R /XRefStm " + std::to_string(stm) + " /Prev " + std::to_string(stm)));
    }
    default: {  // the newest section's XRefStm names the section itself
      const size_t at = b.size();
      return b.finish(
          b.classic_section(rows, "/Size 4 /Root 1 0 R /XRefStm " + std::to_string(at)));
    }
  }
}

TEST(PdfXref, AChainThatComesBackToASectionAlreadyReadIsRefusedWith1) {
  for (int kind = 0; kind < 5; ++kind) {
    SCOPED_TRACE(kind);
    const PdfDocSummary s = pdf_summary(prev_loop(kind));
    EXPECT_EQ(s.code, kPdfMalformed);
    EXPECT_EQ(s.close_code, 0);
  }
}

TEST(PdfXref, AnOlderTrailerRepeatingTheXRefStmOfANewerOneIsRead) {
  PdfBuilder b("%PDF-1.5\n");
  Rows classic{kFree0};
  classic.push_back(b.object(1, "<< /Type /Catalog /Pages 2 0 R >>"));
  classic.push_back(b.object(2, "<< /Type /Pages /Kids [3 0 R] " + kLetter + " >>"));
  classic.push_back(b.object(4, pdf_object_stream({{3, "<< /Type /Page >>"}})));
  classic.push_back({3, 0, 0, 0});
  const size_t stm = b.stream_section(6, {{3, 2, 4, 0}}, {1, 2, 1}, "/Size 7");
  const std::string entries = "/Size 7 /Root 1 0 R /XRefStm " + std::to_string(stm);
  const size_t old = b.classic_section(classic, entries);
  b.raw("startxref\n" + std::to_string(old) + "\n%%EOF\n");
  const PdfXrefRow catalog = b.object(1, "<< /Type /Catalog /Pages 2 0 R /Lang (en) >>");
  const std::string file =
      b.finish(b.classic_section({catalog}, entries + " /Prev " + std::to_string(old)));
  const PdfDocSummary s = pdf_summary(file);
  EXPECT_EQ(s.code, 0);
  EXPECT_EQ(s.page_count, 1);
}

std::string tree_of_depth(int levels) {
  // 2 is the root; 3 .. levels + 1 are intermediate nodes; the last is a page.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  for (int n = 2; n <= levels + 1; ++n) {
    objects.push_back("<< /Type /Pages /Kids [" + std::to_string(n + 1) + " 0 R] >>");
  }
  objects.push_back("<< /Type /Page " + kLetter + " >>");
  return document(objects);
}

TEST(PdfPageTree, ANodeThatIsItsOwnAncestorOrTooDeepATreeIsRefusedWith1) {
  const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
  struct Case {
    const char* name;
    std::string file;
    int32_t code;
    int32_t pages;
  };
  const std::vector<Case> cases = {
      {"the root among its own kids", document({catalog, "<< /Type /Pages /Kids [2 0 R] >>"}),
       kPdfMalformed, 0},
      {"a kid's kid is the root",
       document({catalog, "<< /Type /Pages /Kids [3 0 R] >>", "<< /Type /Pages /Kids [2 0 R] >>"}),
       kPdfMalformed, 0},
      {"a node below that names its parent",
       document({catalog, "<< /Type /Pages /Kids [3 0 R] >>", "<< /Type /Pages /Kids [4 0 R] >>",
                 "<< /Type /Pages /Kids [3 0 R] >>"}),
       kPdfMalformed, 0},
      {"one page named twice is two pages",
       document({catalog, "<< /Type /Pages /Kids [3 0 R 3 0 R] >>", "<< /Type /Page >>"}), 0, 2},
      {"a page among direct kids",
       document({catalog, "<< /Type /Pages /Kids [<< /Kids [3 0 R] >> << >>] >>", "<< >>"}), 0, 2},
      {"63 levels below the root", tree_of_depth(63), 0, 1},
      {"64 levels below the root", tree_of_depth(64), kPdfMalformed, 0},
      {"deeper still", tree_of_depth(300), kPdfMalformed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PdfDocSummary s = pdf_summary(c.file);
    EXPECT_EQ(s.code, c.code);
    EXPECT_EQ(s.page_count, c.pages);
    EXPECT_EQ(s.close_code, 0);
  }
}

// ---- Bounded resolution ------------------------------------------------------------

TEST(PdfResolve, SelfReferringStreamsAndObjectStreamsEndWith1) {
  // A stream whose Length is itself, reached through Info.
  const std::string self_length = document(
      tree(kLetter, {""}) + std::vector<std::string>{"<< /Length 4 0 R >>\nstream\nabc\nendstream"},
      "/Info 4 0 R");
  EXPECT_EQ(pdf_summary(self_length).code, kPdfMalformed);

  // Two streams whose Lengths name each other.
  const std::string crossed = document(
      tree(kLetter, {""}) + std::vector<std::string>{"<< /Length 5 0 R >>\nstream\nabc\nendstream",
                                                     "<< /Length 4 0 R >>\nstream\nabc\nendstream"},
      "/Info 4 0 R");
  EXPECT_EQ(pdf_summary(crossed).code, kPdfMalformed);

  // An object stream whose Length is an object inside it.
  PdfBuilder b("%PDF-1.5\n");
  Rows rows{kFree0};
  rows.push_back(b.object(1, "<< /Type /Catalog /Pages 2 0 R >>"));
  rows.push_back(b.object(2, "<< /Type /Pages /Kids [3 0 R] " + kLetter + " >>"));
  std::string stm = pdf_object_stream({{3, "<< /Type /Page >>"}, {7, "60"}});
  stm.replace(stm.find("/Length "), stm.find(' ', stm.find("/Length ") + 8) - stm.find("/Length "),
              "/Length 7 0 R");
  rows.push_back(b.object(4, stm));
  rows.push_back({3, 2, 4, 0});
  rows.push_back({7, 2, 4, 1});
  const PdfDocSummary s =
      pdf_summary(b.finish(b.stream_section(6, rows, {1, 2, 1}, "/Size 8 /Root 1 0 R")));
  EXPECT_EQ(s.code, kPdfMalformed);
  EXPECT_EQ(s.close_code, 0);
}

TEST(PdfResolve, AnObjectStreamMustItselfBeInUse) {
  for (int stream_type : {0, 2}) {
    SCOPED_TRACE(stream_type);
    PdfBuilder b("%PDF-1.5\n");
    Rows rows{kFree0};
    rows.push_back(b.object(1, "<< /Type /Catalog /Pages 2 0 R >>"));
    rows.push_back(b.object(2, "<< /Type /Pages /Kids [3 0 R] " + kLetter + " >>"));
    PdfXrefRow stm = b.object(4, pdf_object_stream({{3, "<< /Type /Page >>"}}));
    stm.type = stream_type;
    if (stream_type == 2) stm.field1 = 4;  // itself
    rows.push_back(stm);
    rows.push_back({3, 2, 4, 0});
    const PdfDocSummary s =
        pdf_summary(b.finish(b.stream_section(6, rows, {1, 4, 1}, "/Size 7 /Root 1 0 R")));
    EXPECT_EQ(s.code, kPdfMalformed);
  }
}

TEST(PdfResolve, ObjectsAreFoundAtTheirOffsetsWithinTheObjectStream) {
  // Several objects, the wanted one last; headers separated by any white space.
  PdfBuilder b("%PDF-1.5\n");
  Rows rows{kFree0};
  rows.push_back(b.object(1, "<< /Type /Catalog /Pages 2 0 R >>"));
  std::vector<std::pair<int32_t, std::string>> objects = {
      {2, "<< /Type /Pages /Kids [3 0 R 8 0 R] /MediaBox [0 0 100 200] >>"},
      {3, "<< /Type /Page /Rotate 90 >>"},
      {5, "(a string with ) inside)"},
      {8, "<< /Type /Page /MediaBox [1 2 3 4] >>"},
  };
  objects[2].second = "(a string with \\) inside)";
  rows.push_back(b.object(4, pdf_object_stream(objects)));
  rows.push_back({2, 2, 4, 0});
  rows.push_back({3, 2, 4, 1});
  rows.push_back({5, 2, 4, 2});
  rows.push_back({8, 2, 4, 3});
  const PdfDocSummary s = pdf_summary(
      b.finish(b.stream_section(6, rows, {1, 2, 1}, "/Size 9 /Root 1 0 R /Info 5 0 R")));
  ASSERT_EQ(s.code, 0);
  ASSERT_EQ(s.pages.size(), 2u);
  EXPECT_EQ(s.pages[0].rotate, 90);
  EXPECT_TRUE(same_box(s.pages[0].media_box, 0, 0, 100, 200));
  EXPECT_TRUE(same_box(s.pages[1].media_box, 1, 2, 3, 4));
  EXPECT_EQ(s.pages[1].rotate, -1);
  EXPECT_FALSE(s.title);  // Info is a string, no dictionary: passed over
}

// ---- Refusals --------------------------------------------------------------------

std::string replace(std::string s, const std::string& from, const std::string& to);

// The one-page document (and an integer object 4) with the first object text
// that holds from edited.
std::string edited(const std::string& from, const std::string& to,
                   const std::string& header = "%PDF-1.7\n") {
  std::vector<std::string> objects = tree(kLetter, {""}) + std::vector<std::string>{"12"};
  for (std::string& o : objects) {
    if (o.find(from) != std::string::npos) {
      o = replace(o, from, to);
      break;
    }
  }
  return document(objects, "", header);
}

// The last occurrence of from in s replaced.
std::string replace_last(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.rfind(from);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no " << from << " in the fixture";
    return s;
  }
  return s.replace(at, from.size(), to);
}

std::string replace(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no " << from << " in the fixture";
    return s;
  }
  return s.replace(at, from.size(), to);
}

TEST(PdfDocument, MalformedStructureIsRefusedWithItsCode) {
  const std::string good = document(tree(kLetter, {""}));
  const std::string stream = stream_file();
  struct Case {
    const char* name;
    std::string file;
    int32_t code;
  };
  const std::vector<Case> cases = {
      // header and startxref
      {"no %%EOF", replace(good, "%%EOF", "%%EOX"), kPdfMalformed},
      {"no startxref", replace(good, "startxref", "startxrex"), kPdfMalformed},
      {"startxref without a number", replace(good, "startxref\n", "startxref\n/N "), kPdfMalformed},
      {"a negative startxref", good.substr(0, good.rfind("startxref")) + "startxref\n-5\n%%EOF\n",
       kPdfEmptyPage},
      {"startxref past the end",
       good.substr(0, good.rfind("startxref")) + "startxref\n999999\n%%EOF\n", kPdfMalformed},
      {"a header line of 79 characters", edited("", "", "%PDF-1.7" + std::string(71, 'x') + "\n"),
       kPdfLineTooLong},
      {"a header line of 78 characters", edited("", "", "%PDF-1.7" + std::string(70, 'x') + "\r\n"),
       0},
      {"a version without digits", replace(good, "%PDF-1.7", "%PDF-x.7"), kPdfMalformed},
      {"a version without its point", replace(good, "%PDF-1.7", "%PDF-1,7"), kPdfMalformed},
      // classic sections and trailers
      {"Root missing", replace(good, "/Root 1 0 R", ""), kPdfMissing},
      {"Root no reference", replace(good, "/Root 1 0 R", "/Root << >>"), kPdfWrongKind},
      {"Root a free object", replace(good, "/Root 1 0 R", "/Root 0 0 R"), kPdfWrongKind},
      {"Root an integer", replace(edited("12", "13"), "/Root 1 0 R", "/Root 4 0 R"), kPdfWrongKind},
      {"a negative subsection start", replace(good, "xref\n0 ", "xref\n-1 "), kPdfMalformed},
      {"a negative count", replace(good, "xref\n0 4", "xref\n0 -4"), kPdfMalformed},
      {"numbers past 32 bits", replace(good, "xref\n0 4", "xref\n2147483646 4"), kPdfMalformed},
      {"a count the pool cannot hold", replace(good, "xref\n0 4", "xref\n0 2000000000"),
       kPdfNoMemory},
      {"an offset past 32 bits", replace(good, "0000000000 65535 f", "9999999999 65535 f"),
       kPdfMalformed},
      {"an entry type x", replace(good, " n \n", " x \n"), kPdfMalformed},
      {"an entry type nn", replace(good, " n \n", " nn \n"), kPdfMalformed},
      {"too few entries", replace(good, "xref\n0 4", "xref\n0 5"), kPdfMalformed},
      {"startxref where trailer stands", replace(good, "trailer", "startxref"), kPdfMalformed},
      {"a word that is no keyword before the trailer", replace(good, "trailer", "tail"), 0},
      {"a trailer that is no dictionary", replace(good, "trailer\n<<", "trailer\n[ <<"),
       kPdfMalformed},
      {"Prev no integer", replace(good, "/Root 1 0 R", "/Root 1 0 R /Prev (0)"), kPdfWrongKind},
      {"XRefStm no integer", replace(good, "/Root 1 0 R", "/Root 1 0 R /XRefStm /X"),
       kPdfWrongKind},
      {"ID no array", replace(good, "/Root 1 0 R", "/Root 1 0 R /ID (x)"), kPdfWrongKind},
      {"ID without a string", replace(good, "/Root 1 0 R", "/Root 1 0 R /ID [1 2]"), kPdfWrongKind},
      {"ID of two strings", replace(good, "/Root 1 0 R", "/Root 1 0 R /ID [<00> <01>]"), 0},
      {"an object offset that leads nowhere (the file is never scanned)",
       replace(good, "0000000009 00000 n", "0000000012 00000 n"), kPdfMalformed},
      {"a reference to an absent object", replace(good, "/Root 1 0 R", "/Root 1 0 R /Info 9 0 R"),
       kPdfMissing},
      {"Encrypt in the newest trailer", replace(good, "/Root 1 0 R", "/Root 1 0 R /Encrypt << >>"),
       kPdfUnsupported},
      // cross-reference streams
      {"an xref stream without Type", replace_last(stream, "/Type /XRef", "/Tyqe /XRef"),
       kPdfMissing},
      {"an xref stream of another Type", replace_last(stream, "/Type /XRef", "/Type /XRex"),
       kPdfWrongKind},
      {"an xref stream without Size", replace_last(stream, "/Size 7", "/Sizf 7"), kPdfMissing},
      {"an xref stream without W", replace_last(stream, "/W [", "/V ["), kPdfMissing},
      {"W of two widths", replace_last(stream, "/W [1 2 1]", "/W [1 2]  "), kPdfWrongKind},
      {"a negative width", replace_last(stream, "/W [1 2 1]", "/W [1 -2 1]"), kPdfMalformed},
      {"an odd Index", replace_last(stream, "/Index [", "/Index [9 "), kPdfWrongKind},
      {"a negative Index start", replace_last(stream, "/Index [0 ", "/Index [-1 "), kPdfMalformed},
      {"entries past the stream's data", replace_last(stream, "/W [1 2 1]", "/W [1 2 9]"),
       kPdfMalformed},
      {"an xref stream that is no stream", replace_last(stream, ">>\nstream\n", ">>\nstrean\n"),
       kPdfMalformed},
      {"an xref stream with a negative Length", replace_last(stream, "/Length ", "/Length -"),
       kPdfMalformed},
      {"an xref stream longer than the file", replace_last(stream, "/Length ", "/Length 9"),
       kPdfMalformed},
      // page tree
      {"Pages missing", edited("/Pages 2 0 R", ""), kPdfMissing},
      {"Pages no dictionary", edited("/Pages 2 0 R", "/Pages [2 0 R]"), kPdfWrongKind},
      {"Kids missing", edited("/Kids [", "/Kidz ["), kPdfMissing},
      {"a kid that is no dictionary", edited("/Kids [3 0 R", "/Kids [4 0 R"), kPdfWrongKind},
      {"a kid that is absent", edited("/Kids [3 0 R", "/Kids [9 0 R"), kPdfMissing},
      {"a MediaBox of three numbers", edited("[0 0 612 792]", "[0 612 792]"), kPdfWrongKind},
      {"a MediaBox that is no array", edited("[0 0 612 792]", "<< >>"), kPdfWrongKind},
      {"a CropBox of five numbers", edited("/Parent 2 0 R", "/CropBox [1 2 3 4 5]"), kPdfWrongKind},
      {"a Rotate that is no integer", edited("/Parent 2 0 R", "/Rotate 90.0"), kPdfWrongKind},
      {"Resources that is no dictionary", edited("/Parent 2 0 R", "/Resources [ ]"), kPdfWrongKind},
      {"Annots that is no array", edited("/Parent 2 0 R", "/Annots << >>"), kPdfWrongKind},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PdfDocSummary s = pdf_summary(c.file);
    EXPECT_EQ(s.open_code, 0);
    EXPECT_EQ(s.code, c.code);
    EXPECT_EQ(s.close_code, 0);
  }
}

TEST(PdfDocument, EncryptInAnOlderTrailerOnlyIsNotLookedAt) {
  const PdfDocSummary s = pdf_summary(updated_file(false, "/Encrypt 4 0 R"));
  EXPECT_EQ(s.code, 0);
  EXPECT_EQ(s.title, "new");
}

TEST(PdfDocument, InfoThatIsNoDictionaryLeavesTheStringsNull) {
  const std::vector<std::string> infos = {"/Info 4 0 R", "/Info [ (Title) ]", "/Info (x)",
                                          "/Info 5 0 R"};
  for (const std::string& info : infos) {
    SCOPED_TRACE(info);
    const PdfDocSummary s = pdf_summary(
        document(tree(kLetter, {""}) + std::vector<std::string>{"12", "[<< /Title (t) >>]"}, info));
    EXPECT_EQ(s.code, 0);
    EXPECT_FALSE(s.title);
    EXPECT_FALSE(s.producer);
  }
  const PdfDocSummary wrong = pdf_summary(
      document(tree(kLetter, {""}) + std::vector<std::string>{"<< /Title 12 >>"}, "/Info 4 0 R"));
  EXPECT_EQ(wrong.code, kPdfWrongKind);
}

TEST(PdfDocument, InfoStringsAreCopiedWithTwoZeroBytes) {
  PdfTestFile f(document(
      tree(kLetter, {""}) + std::vector<std::string>{"<< /Title <FEFF00410042> /Author 5 0 R "
                                                     "/Subject (s) /Keywords (k) /Creator (c) "
                                                     "/Producer (p) /CreationDate (D:2024) "
                                                     "/ModDate (D:2025) >>",
                                                     "(indirect)"},
      "/Info 4 0 R"));
  ASSERT_EQ(f.open_code(), 0);
  PdfDocInfo info{};
  ASSERT_EQ(pdfGetInfo(&info), 0);
  ASSERT_NE(info.title, nullptr);
  EXPECT_EQ(std::string(info.title, 8), std::string("\xFE\xFF\0A\0B\0\0", 8));
  EXPECT_STREQ(info.author, "indirect");
  EXPECT_EQ(info.author[9], '\0');
  EXPECT_STREQ(info.subject, "s");
  EXPECT_STREQ(info.keywords, "k");
  EXPECT_STREQ(info.creator, "c");
  EXPECT_STREQ(info.producer, "p");
  EXPECT_STREQ(info.creation_date, "D:2024");
  EXPECT_STREQ(info.mod_date, "D:2025");
}

TEST(PdfDocument, EveryTruncationGivesACodeAndClosesCleanly) {
  for (const std::string& file : {hybrid_file(), stream_file(), updated_file(true)}) {
    const size_t last_eof = file.rfind("%%EOF");
    for (size_t n = 0; n < file.size(); ++n) {
      const PdfDocSummary s = pdf_summary(file.substr(0, n));
      ASSERT_EQ(s.close_code, 0) << n;
      if (n < last_eof + 5 && file.find("%%EOF") == last_eof) {
        ASSERT_NE(s.code, 0) << n;
      }
    }
  }
}

}  // namespace
