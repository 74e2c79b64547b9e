// The job's multi-page TIFF: pages appended one by one read back in libtiff
// (tiffinfo walks the IFD chain, tiffsplit cuts it into valid pages), the
// resolution taken from each page's own header (also a centimetre page made
// by ImageMagick), and failures that leave the job file as it was. Pages
// already coded MMR as the job's pages are have their strip copied byte for
// byte (made here by our writer, libtiff, netpbm and ImageMagick); pages
// coded otherwise are coded again, and a page whose strip is cut short is
// never copied.
#include "tiffops/dalsor/DalsorOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "raster/core/FileInputStorage.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/readers/RstReadRaster.h"
#include "raster/tiff/RstReadTIFFHeader.h"
#include "raster/tiff/RstWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFOption.h"
#include "tiffops/common/PageOperations.h"
#include "tiffops/common/testing/PageExportFixture.h"

namespace {

using namespace page_test;

// The bytes of each strip of page `page` (from 1) of a TIFF file.
std::vector<std::vector<uint8_t>> strips_of(const std::string& path, uint32_t page) {
  FileInputStorage storage;
  if (!storage.open(path)) return {};
  RstReadTIFFHeader header(storage, page, false, 3);
  const RstTIFF6Header& h = header.tiff_header();
  std::vector<std::vector<uint8_t>> strips;
  for (size_t k = 0; k < h.strip_offsets.size() && k < h.strip_byte_counts.size(); ++k) {
    std::vector<uint8_t> bytes(h.strip_byte_counts[k]);
    storage.seek(h.strip_offsets[k]);
    bytes.resize(
        static_cast<size_t>(storage.read(bytes.data(), static_cast<int64_t>(bytes.size()))));
    strips.push_back(std::move(bytes));
  }
  return strips;
}

// Overwrites the little-endian 32-bit value of the one-value LONG field
// `tag` of the first IFD of a file written "II".
void patch_first_ifd_long(const std::string& path, uint16_t tag, uint32_t value) {
  std::vector<uint8_t> bytes = RstTestTempDir::read_file(path);
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(bytes.at(at) | bytes.at(at + 1) << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  ASSERT_GT(bytes.size(), 8u);
  ASSERT_TRUE(bytes[0] == 'I' && bytes[1] == 'I');
  const size_t ifd = u32(4);
  const uint32_t entries = u16(ifd);
  for (uint32_t k = 0; k < entries; ++k) {
    const size_t entry = ifd + 2 + 12 * size_t{k};
    if (u16(entry) != tag) continue;
    ASSERT_EQ(u16(entry + 2), 4u);  // LONG
    ASSERT_EQ(u32(entry + 4), 1u);
    for (int b = 0; b < 4; ++b) bytes.at(entry + 8 + b) = static_cast<uint8_t>(value >> (8 * b));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return;
  }
  FAIL() << "no tag " << tag;
}

class DalsorOutput : public PageExportFixture {
 protected:
  void SetUp() override {
    PageExportFixture::SetUp();
    job_ = work_ + "/MLTjob.tif";
    storage_ = create_file_output_storage(job_.c_str());
    ASSERT_NE(storage_, nullptr);
    block_.multiPageStorage = storage_;
    OutputStorage* as_output = storage_;
    block_.multiPageManager = create_multi_page_manager(&as_output);
    ASSERT_NE(block_.multiPageManager, nullptr);
  }

  void TearDown() override {
    if (block_.multiPageStorage != nullptr) delete_multi_tiff_object(&block_);
  }

  int append(const std::string& page) {
    set_page_slot(block_.pageFile, page);
    return run_page_export(0, [&] { return create_multi_tiff_file(&block_); });
  }

  // libtiff reads the file without a word and walks `pages` IFDs.
  void expect_clean_pages(const std::string& path, size_t pages) {
    const ToolRun info = ::run("tiffinfo -D '" + path + "'", pages_);
    EXPECT_EQ(info.exit_code, 0) << info.err;
    EXPECT_EQ(info.err, "");
    size_t directories = 0;
    for (size_t at = 0; (at = info.out.find("TIFF Directory at offset", at)) != std::string::npos;
         ++at) {
      ++directories;
    }
    EXPECT_EQ(directories, pages) << info.out;
  }

  std::string job_;
  FileOutputStorage* storage_ = nullptr;
};

TEST_F(DalsorOutput, PagesAppendedInOrderReadBackInLibtiff) {
  const std::vector<RstTestPnm> pages = {text_page(64, 40, 1), random_page(33, 17, 2),
                                         text_page(120, 90, 3)};
  const unsigned dpis[] = {600, 400, 300};
  for (size_t k = 0; k < pages.size(); ++k) {
    block_.resolution = static_cast<uint16_t>(dpis[k]);
    ASSERT_EQ(append(put(pages[k], "page" + std::to_string(k))), 1);
  }
  EXPECT_EQ(delete_multi_tiff_object(&block_), 0);
  EXPECT_EQ(block_.multiPageStorage, nullptr);
  EXPECT_EQ(block_.multiPageManager, nullptr);

  expect_clean_pages(job_, 3);
  const ToolRun split = ::run("tiffsplit '" + job_ + "' '" + pages_ + "/part'", pages_);
  ASSERT_EQ(split.exit_code, 0) << split.err;
  const char* parts[] = {"/partaaa.tif", "/partaab.tif", "/partaac.tif"};
  for (size_t k = 0; k < pages.size(); ++k) {
    SCOPED_TRACE(k);
    const std::string part = pages_ + parts[k];
    expect_page_tiff(part, dpis[k], pages_);
    expect_same_pixels(pixels(part), pages[k]);
  }
  EXPECT_FALSE(std::filesystem::exists(pages_ + "/partaad.tif"));
}

TEST_F(DalsorOutput, ACentimetrePageIsAppendedAtItsDotsPerInch) {
  const std::string page = pages_ + "/cm.tif";
  const ToolRun made = ::run(
      "convert-im6.q16 -size 40x30 xc:white -fill black -draw "
      "'rectangle 5,5 20,20' -monochrome -units PixelsPerCentimeter "
      "-density 236.22 -compress Group4 '" +
          page + "'",
      pages_);
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const ToolRun unit = ::run("tiffdump '" + page + "'", pages_);
  ASSERT_NE(unit.out.find("ResolutionUnit (296) SHORT (3) 1<3>"), std::string::npos) << unit.out;
  ASSERT_EQ(append(page), 1);
  delete_multi_tiff_object(&block_);
  const ToolRun dump = ::run("tiffinfo '" + job_ + "'", pages_);
  EXPECT_NE(dump.out.find("Resolution: 600, 600 pixels/inch"), std::string::npos) << dump.out;
  expect_same_pixels(pixels(job_), pixels(page));
}

TEST_F(DalsorOutput, PagesThatCannotBeReadLeaveTheJobFileAsItWas) {
  ASSERT_EQ(append(put(text_page(64, 40, 5), "good")), 1);
  const auto before = RstTestTempDir::read_file(job_);
  const std::string corrupt = pages_ + "/corrupt.tif";
  {
    std::FILE* f = std::fopen(corrupt.c_str(), "wb");
    std::fputs("II*", f);
    std::fclose(f);
  }
  for (const std::string& page : {pages_ + "/none.tif", corrupt}) {
    SCOPED_TRACE(page);
    EXPECT_EQ(append(page), 0);
    EXPECT_EQ(RstTestTempDir::read_file(job_), before);
  }
  // The file still ends at the good page.
  ASSERT_EQ(append(put(text_page(32, 16, 6), "second")), 1);
  delete_multi_tiff_object(&block_);
  const ToolRun info = ::run("tiffinfo -D '" + job_ + "'", pages_);
  EXPECT_EQ(info.exit_code, 0) << info.err;
  EXPECT_EQ(info.err, "");
}

// How a page TIFF is made from the page written by our pipeline (SRC, and
// the same pixels as PBM), and whether appending it copies its strip.
struct MadePage {
  const char* name;
  const char* command;  // SRC, PBM, OUT; empty: our page as it is
  bool copied;
};

const MadePage kMadePages[] = {
    {"ours", "", true},
    {"libtiff_g4", "tiffcp -c g4 SRC OUT", true},
    {"big_endian_g4", "tiffcp -B -c g4 SRC OUT", true},
    {"netpbm_g4", "pnmtotiff -g4 -xresolution 400 -yresolution 400 PBM > OUT", true},
    {"magick_g4", "convert-im6.q16 PBM -density 400 -units PixelsPerInch -compress Group4 OUT",
     true},
    {"fill_order_2", "tiffcp -f lsb2msb -c g4 SRC OUT", false},
    {"mh", "tiffcp -c g3:1d SRC OUT", false},
    {"mr", "tiffcp -c g3:2d SRC OUT", false},
    {"uncompressed", "tiffcp -c none SRC OUT", false},
    {"lzw", "tiffcp -c lzw SRC OUT", false},
    {"strips_of_8_rows", "tiffcp -c g4 -r 8 SRC OUT", false},
    {"uncompressed_mode_allowed", "tiffcp -c g4 SRC OUT && tiffset -s 293 2 OUT", false},
};

TEST_F(DalsorOutput, CodedPagesAreCopiedAndOthersCodedAgain) {
  const RstTestPnm source = text_page(97, 61, 11);
  const std::string ours = put(source, "source");
  const std::string pbm_path = pages_ + "/source.pbm";
  ASSERT_TRUE(source.save(pbm_path));
  std::vector<std::string> inputs;
  for (const MadePage& made : kMadePages) {
    SCOPED_TRACE(made.name);
    std::string path = ours;
    if (*made.command != 0) {
      path = pages_ + "/" + made.name + ".tif";
      std::string command = made.command;
      for (const auto& [key, value] :
           {std::pair<std::string, std::string>{"SRC", ours}, {"PBM", pbm_path}, {"OUT", path}}) {
        for (size_t at; (at = command.find(key)) != std::string::npos;) {
          command.replace(at, key.size(), "'" + value + "'");
        }
      }
      const ToolRun r = ::run(command, pages_);
      ASSERT_EQ(r.exit_code, 0) << command << ": " << r.err;
    }
    EXPECT_EQ(page_appends_by_copy(path.c_str()), made.copied);
    ASSERT_EQ(append(path), 1);
    inputs.push_back(path);
  }
  delete_multi_tiff_object(&block_);

  const ToolRun info = ::run("tiffinfo -D '" + job_ + "'", pages_);
  EXPECT_EQ(info.exit_code, 0) << info.err;
  EXPECT_EQ(info.err, "");
  for (size_t k = 0; k < inputs.size(); ++k) {
    SCOPED_TRACE(kMadePages[k].name);
    const std::string part = pages_ + "/part" + std::to_string(k) + ".tif";
    const ToolRun cut =
        ::run("tiffcp '" + job_ + "," + std::to_string(k) + "' '" + part + "'", pages_);
    ASSERT_EQ(cut.exit_code, 0) << cut.err;
    expect_page_tiff(part, 400, pages_);
    const ToolRun fill = ::run("tiffdump '" + part + "'", pages_);
    EXPECT_NE(fill.out.find("FillOrder (266) SHORT (3) 1<1>"), std::string::npos) << fill.out;
    expect_same_pixels(pixels(part), source);
    const auto written = strips_of(job_, static_cast<uint32_t>(k + 1));
    ASSERT_EQ(written.size(), 1u);
    if (kMadePages[k].copied) {
      EXPECT_TRUE(written == strips_of(inputs[k], 1));
    }
  }
  EXPECT_FALSE(page_appends_by_copy((pages_ + "/none.tif").c_str()));
}

TEST_F(DalsorOutput, ACopiedPageGivesTheFileThatCodingAgainGives) {
  // The job written page by page with the decoding pipeline, as every page
  // was appended before pages were copied.
  const std::vector<RstTestPnm> pages = {text_page(130, 70, 21), random_page(45, 33, 22),
                                         white(16, 9)};
  std::vector<std::string> paths;
  for (size_t k = 0; k < pages.size(); ++k) {
    paths.push_back(put(pages[k], "p" + std::to_string(k)));
    ASSERT_TRUE(page_appends_by_copy(paths.back().c_str()));
    ASSERT_EQ(append(paths.back()), 1);
  }
  delete_multi_tiff_object(&block_);

  const std::string coded = pages_ + "/coded.tif";
  {
    FileOutputStorage storage;
    ASSERT_TRUE(storage.open(coded));
    std::unique_ptr<RstWriteTIFFMultiPageManager, void (*)(RstWriteTIFFMultiPageManager*)> manager(
        RstWriteTIFFMultiPageManager::create(&storage, 0, 0x4949),
        [](RstWriteTIFFMultiPageManager* m) { m->release(); });
    ASSERT_NE(manager, nullptr);
    for (const std::string& path : paths) {
      FileInputStorage input;
      ASSERT_TRUE(input.open(path));
      const RstWriteTIFFOption option(400, 400, RstEncodeType::kMMR);
      RstWrite* writer =
          RstWriteTIFF::create(RstReadRaster::create(&input, 1), manager.get(), &option);
      ASSERT_NE(writer, nullptr);
      while (writer->write() != 0) {
      }
      EXPECT_EQ(writer->status(), 1);
      writer->end();
    }
  }
  EXPECT_TRUE(RstTestTempDir::read_file(job_) == RstTestTempDir::read_file(coded));
}

// A page whose strip is cut short is never copied as if it were good: it
// goes the decoding way and is answered as a damaged page is there. Strip
// data past the end of the file fails the page, which is dropped from the
// job file's chain; a byte count that stops before the end of the data is reported
// and the lines after the cut come out white.
TEST_F(DalsorOutput, AStripCutShortIsNotCopied) {
  ASSERT_EQ(append(put(text_page(64, 40, 31), "good")), 1);
  const RstTestPnm source = text_page(200, 120, 32);
  const std::string whole = put(source, "whole");
  const auto strip = strips_of(whole, 1).at(0);
  ASSERT_GT(strip.size(), 16u);

  const std::string cut_file = pages_ + "/cut_file.tif";
  std::filesystem::copy_file(whole, cut_file);
  std::filesystem::resize_file(cut_file, std::filesystem::file_size(whole) - strip.size() / 2);
  const std::string cut_count = pages_ + "/cut_count.tif";
  std::filesystem::copy_file(whole, cut_count);
  patch_first_ifd_long(cut_count, 279, static_cast<uint32_t>(strip.size() / 2));

  struct Case {
    std::string page;
    int result;
    int code;  // of a report with the text
    const char* text;
  };
  const Case cases[] = {
      {cut_file, 0, -13, "strip data past the end of the file"},
      {cut_count, 1, 4, "RstDecodeMMR::read() - unexpected EOF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_FALSE(page_appends_by_copy(c.page.c_str()));
    RstTestReportScope reports(true);
    EXPECT_EQ(append(c.page), c.result);
    const auto messages = reports.messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const auto& m) {
      return m.code == c.code && m.text.find(c.text) != std::string::npos;
    }));
  }
  delete_multi_tiff_object(&block_);
  // The good page, then the damaged one coded as it was read, and no more.
  expect_clean_pages(job_, 2);
  const auto written = strips_of(job_, 2);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_NE(written[0].size(), strip.size() / 2);
  const std::string part = pages_ + "/part.tif";
  ASSERT_EQ(::run("tiffcp '" + job_ + ",1' '" + part + "'", pages_).exit_code, 0);
  const auto read = pixels(part);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, source.width);
  EXPECT_EQ(read->height, source.height);
  EXPECT_FALSE(read->rows == source.rows);
}

TEST(DalsorObjects, AFileThatCannotBeCreatedGivesNoManager) {
  FileOutputStorage* storage = create_file_output_storage("/no/such/folder/job.tif");
  ASSERT_NE(storage, nullptr);
  EXPECT_TRUE(storage->fail());
  OutputStorage* as_output = storage;
  EXPECT_EQ(
      run_page_export(0, [&] { return create_multi_page_manager(&as_output) == nullptr ? 1 : 2; }),
      0);  // reported: the guard's failure value
  EXPECT_EQ(run_page_export(0, [&] { return create_multi_page_manager(nullptr) ? 2 : 1; }), 0);
  PageOutputParams block{};
  block.multiPageStorage = storage;
  EXPECT_EQ(delete_multi_tiff_object(&block), 0);
  EXPECT_EQ(block.multiPageStorage, nullptr);
  EXPECT_EQ(create_multi_tiff_file(&block), 0);
}

}  // namespace
