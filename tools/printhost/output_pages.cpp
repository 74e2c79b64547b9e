#include "tools/printhost/output_pages.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/text/text.h"
#include "preview/pivlen/CZNMMRFile.h"
#include "raster/core/FileInputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/readers/RstMakePrivateHeader.h"
#include "raster/readers/RstReadTIFF.h"
#include "tools/printhost/pbm_pages_tiff.h"

namespace {

// The universal exit that opens a PJL job and closes each framed page, and
// the line that starts a page in the language it names.
constexpr char kExit[] = "\x1b%-12345X";
constexpr std::size_t kExitBytes = sizeof kExit - 1;
constexpr char kEnterLanguage[] = "@PJL ENTER LANGUAGE = ";
// Largest framed file read whole.
constexpr std::uint64_t kMaxFramedBytes = std::uint64_t{1} << 32;
// The header checks of a TIFF page that the preview applies too.
constexpr int8_t kTiffCheckLevel = 3;

bool starts_with(const std::string& bytes, std::size_t at, std::string_view head) {
  return bytes.size() - at >= head.size() && bytes.compare(at, head.size(), head) == 0;
}

// The pages of a TIFF file: its chain of directories, each checked as the
// preview checks it, and whether every page is MMR coded. 0 when it is no
// TIFF file that can be read.
int tiff_pages(const std::string& path, bool* mmr) {
  constexpr uint32_t kMmr = 4;
  try {
    FileInputStorage storage;
    if (!storage.open(path)) return 0;
    RstPrivateHeaderHolder<RstReadTIFFHeader> chain(
        RstReadTIFF::private_header(&storage, kTiffCheckLevel));
    int pages = 0;
    *mmr = true;
    for (RstReadTIFFHeaderBase* p = chain.get(); p != nullptr; p = p->next()) {
      ++pages;
      *mmr = *mmr && p->tiff_header().compression().value() == kMmr;
    }
    return pages;
  } catch (const RstStatus&) {
    return 0;  // a damaged file
  }
}

// The records of a page file, each read whole as the preview reads it. 0
// when it is no page file that can be read to its end.
int page_file_pages(const std::string& path) {
  // Opened by its name in UTF-16: any name the output was given.
  CZNMMRFile file;
  if (!file.OpenFileW(platform::utf8_to_utf16(path).c_str())) return 0;
  int pages = 0;
  for (int read = file.ReadFirstPage(); read != 0; read = file.ReadNextPage()) {
    if (read < 0) return 0;
    ++pages;
  }
  return pages;
}

// A file in PJL job framing: its page frames, each opened by a language line
// and closed by the universal exit; the lines between the frames (the job
// header, a page's reference and file name, the end of the job) are text.
bool framed_pages(const std::string& bytes, OutputPages* out, std::string* why) {
  std::size_t at = kExitBytes;
  bool language_known = false;
  while (at < bytes.size()) {
    if (starts_with(bytes, at, kExit)) {
      at += kExitBytes;
      continue;
    }
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    if (starts_with(bytes, at, kEnterLanguage)) {
      const std::string language =
          bytes.substr(at + sizeof kEnterLanguage - 1, end - at - (sizeof kEnterLanguage - 1));
      const OutputKind kind = language == "TIFF6"   ? OutputKind::kTiff
                              : language == "ZNMMR" ? OutputKind::kPageFile
                                                    : OutputKind::kPbm;
      if (kind == OutputKind::kPbm || (language_known && kind != out->kind)) {
        *why = "a page in the language \"" + language + "\"";
        return false;
      }
      out->kind = kind;
      language_known = true;
      // The page runs to the universal exit that closes its frame.
      const std::size_t close = bytes.find(kExit, end);
      if (close == std::string::npos) {
        *why = "page " + std::to_string(out->pages + 1) + " is cut short";
        return false;
      }
      ++out->pages;
      at = close + kExitBytes;
      continue;
    }
    if (end > at && !starts_with(bytes, at, "@PJL")) {
      *why = "bytes outside a page that are no PJL line";
      return false;
    }
    at = end + 1;
  }
  if (out->pages == 0) {
    *why = "no page";
    return false;
  }
  return true;
}

}  // namespace

bool read_output_pages(const std::string& path, OutputPages* out, std::string* error) {
  *out = OutputPages();
  std::ifstream in(path, std::ios::binary);
  char head[kExitBytes] = {};
  in.read(head, sizeof head);
  const std::string start(head, std::size_t(in.gcount()));
  in.close();
  std::string why = "it is neither a TIFF file, nor a page file, nor PBM pages";
  if (start.empty()) {
    why = "it is empty";
  } else if (start.compare(0, 4, std::string("II*\0", 4)) == 0 ||
             start.compare(0, 4, std::string("MM\0*", 4)) == 0) {
    out->kind = OutputKind::kTiff;
    out->pages = tiff_pages(path, &out->mmr);
    why = "it is a damaged TIFF file";
  } else if (start.compare(0, 2, "P4") == 0) {
    out->kind = OutputKind::kPbm;
    out->pages = pbm_page_count(path);
    why = "it is no run of whole PBM pages";
  } else if (start == kExit) {
    out->framed = true;
    std::ifstream whole(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = whole ? std::streamoff(whole.tellg()) : -1;
    std::string bytes;
    if (size > 0 && std::uint64_t(size) <= kMaxFramedBytes) {
      bytes.resize(std::size_t(size));
      whole.seekg(0);
      whole.read(bytes.data(), size);
    }
    if (!whole || bytes.empty()) {
      why = "it cannot be read";
    } else if (!framed_pages(bytes, out, &why)) {
      why = "its PJL job framing holds " + why;
      out->pages = 0;
    }
  } else if (static_cast<unsigned char>(start[0]) == 0x9B) {
    out->kind = OutputKind::kPageFile;
    out->pages = page_file_pages(path);
    why = "it is a damaged page file";
  }
  if (out->pages <= 0) {
    *error = "the output " + path + " cannot be read back: " + why;
    return false;
  }
  return true;
}
