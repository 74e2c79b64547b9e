// Fixture of the preview's page-file tests: the page library's fixture (a
// fresh system root with the work folder and the page-output block), page
// records written by the page library's own writer, and job files saved in
// the work folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tiffops/common/testing/PageExportFixture.h"
#include "tiffops/tarnel/ZNMMRPageFile.h"
#include "tiffops/tarnel/testing/ZNMMRTestReader.h"

namespace page_file_test {

using znmmr_test::Bytes;

class PageFileFixture : public page_test::PageExportFixture {
 protected:
  // One page's record as the page library writes it.
  Bytes record(const RstTestPnm& black, const RstTestPnm& red) {
    set_images(black, red);
    EXPECT_EQ(run_page_export(0, [&] { return create_znmmr_file(&block_, &dirs_); }), 1);
    const std::string path = page_slot_name(block_.pageFile);
    Bytes bytes = RstTestTempDir::read_file(path);
    std::filesystem::remove(path);
    return bytes;
  }

  // The records of the pages back to back.
  Bytes job(const std::vector<std::pair<RstTestPnm, RstTestPnm>>& pages) {
    Bytes all;
    for (const auto& [black, red] : pages) {
      const Bytes r = record(black, red);
      all.insert(all.end(), r.begin(), r.end());
    }
    return all;
  }

  // Saves bytes in the work folder; returns the path.
  std::string save(const Bytes& bytes, const std::string& name = "job.znm") {
    const std::string path = work_ + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // A TIFF of `count` text pages of width x height at `dpi`, joined by
  // libtiff's tiffcp.
  std::string multi(unsigned count, uint32_t width, uint32_t height, unsigned dpi) {
    std::string parts;
    for (unsigned i = 0; i < count; ++i) {
      const std::string part = pages_ + "/part" + std::to_string(i) + ".tif";
      page_test::write_tiff(page_test::text_page(width, height, 20 + i), part, dpi);
      parts += "'" + part + "' ";
    }
    const std::string out = pages_ + "/multi.tif";
    const ToolRun joined = ::run("tiffcp " + parts + "'" + out + "'", pages_);
    EXPECT_EQ(joined.exit_code, 0) << joined.err;
    return out;
  }

  // The pages of a TIFF file as libtiff's tiffinfo counts them, reading
  // every strip.
  size_t tiff_directories(const std::string& tif) {
    const ToolRun info = ::run("tiffinfo -D '" + tif + "'", pages_);
    EXPECT_EQ(info.exit_code, 0) << info.err;
    size_t n = 0;
    for (size_t at = info.out.find("TIFF Directory"); at != std::string::npos;
         at = info.out.find("TIFF Directory", at + 1)) {
      ++n;
    }
    return n;
  }
};

}  // namespace page_file_test
