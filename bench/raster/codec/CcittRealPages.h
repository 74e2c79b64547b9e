// Real pages for the CCITT benchmarks, rendered by Ghostscript and dithered
// by netpbm the first time a benchmark asks for them and cached as PBM files
// in the build folder: A4 text at 600 and 300 dpi, an 8x8 ordered dither and
// a Floyd-Steinberg dither of a grey A4 page at 600 dpi, and a 1728-wide fax
// page at 204 x 196 dpi. The PostScript sources live beside this file.
#pragma once

#include <sys/wait.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/raster/codec/CcittBenchPages.h"

namespace ccitt_bench {

enum class RealPage { kText600, kText300, kOrdered600, kDiffused600, kFax };
inline constexpr int kRealPages = 5;

inline const char* real_page_name(RealPage p) {
  switch (p) {
    case RealPage::kText600:
      return "text600";
    case RealPage::kText300:
      return "text300";
    case RealPage::kOrdered600:
      return "dither8_600";
    case RealPage::kDiffused600:
      return "fs_600";
    case RealPage::kFax:
      return "fax204x196";
  }
  return "";
}

namespace real_pages_detail {

inline bool sh(const std::string& command) {
  const int rc = std::system(command.c_str());
  return rc != -1 && WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

// The shell command that writes page `p` as a PBM file to `out`.
inline std::string command(RealPage p, const std::string& out) {
  const std::string src = KRT_CCITT_PAGE_SOURCES;
  const std::string gs = "gs -q -dNOPAUSE -dBATCH -dSAFER ";
  const std::string text = " '" + src + "/text_page.ps'";
  const std::string grey = "-sDEVICE=pgmraw -r600 -sOutputFile=- '" + src + "/grey_page.ps'";
  switch (p) {
    case RealPage::kText600:
      return gs + "-sDEVICE=pbmraw -r600 -sOutputFile='" + out + "'" + text;
    case RealPage::kText300:
      return gs + "-sDEVICE=pbmraw -r300 -sOutputFile='" + out + "'" + text;
    case RealPage::kOrdered600:
      return gs + grey + " | pamditherbw -dither8 | pamtopnm > '" + out + "'";
    case RealPage::kDiffused600:
      return gs + grey + " | pamditherbw -fs | pamtopnm > '" + out + "'";
    case RealPage::kFax:
      // 1728 pixels across at 204 dpi, an A4 length at 196 dpi.
      return gs + "-sDEVICE=pbmraw -r204x196 -g1728x2292 -dFIXEDMEDIA -sOutputFile='" + out + "'" +
             text;
  }
  return "false";
}

// A raw PBM (P4) file as a page; false when it is not one.
inline bool load_pbm(const std::string& path, Page& page) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  size_t at = 0;
  auto number = [&]() -> uint64_t {
    for (;;) {
      while (at < f.size() && std::isspace(f[at])) ++at;
      if (at < f.size() && f[at] == '#') {
        while (at < f.size() && f[at] != '\n') ++at;
        continue;
      }
      break;
    }
    uint64_t v = 0;
    while (at < f.size() && std::isdigit(f[at]) && v < (1u << 24)) v = v * 10 + (f[at++] - '0');
    return v;
  };
  if (f.size() < 3 || f[0] != 'P' || f[1] != '4') return false;
  at = 2;
  page.width = static_cast<uint32_t>(number());
  page.height = static_cast<uint32_t>(number());
  ++at;  // the single white-space byte before the pixels
  const size_t row_bytes = (page.width + 7) / 8;
  if (page.width == 0 || page.height == 0 || f.size() < at + row_bytes * page.height) return false;
  page.rows.resize(page.height);
  for (uint32_t y = 0; y < page.height; ++y, at += row_bytes) {
    page.rows[y].assign(f.begin() + static_cast<ptrdiff_t>(at),
                        f.begin() + static_cast<ptrdiff_t>(at + row_bytes));
  }
  return true;
}

}  // namespace real_pages_detail

// The page, made on first use (null when the tools failed).
inline const Page* real_page(RealPage p) {
  static std::unique_ptr<Page> pages[kRealPages];
  std::unique_ptr<Page>& slot = pages[static_cast<int>(p)];
  if (slot) return slot.get();
  const std::filesystem::path dir = KRT_CCITT_PAGE_CACHE;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::string path = (dir / (std::string(real_page_name(p)) + ".pbm")).string();
  auto page = std::make_unique<Page>();
  if (!real_pages_detail::load_pbm(path, *page)) {
    const std::string part = path + ".part";
    if (!real_pages_detail::sh(real_pages_detail::command(p, part)) ||
        !real_pages_detail::load_pbm(part, *page)) {
      std::filesystem::remove(part, ec);
      return nullptr;
    }
    std::filesystem::rename(part, path, ec);
  }
  slot = std::move(page);
  return slot.get();
}

}  // namespace ccitt_bench
