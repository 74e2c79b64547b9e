#include "tools/printhost/output_pages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <string_view>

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
// The most of a page's language name kept (the names known are short).
constexpr std::size_t kMostLanguageBytes = 64;
// The header checks of a TIFF page that the preview applies too.
constexpr int8_t kTiffCheckLevel = 3;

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

// A file in PJL job framing read front to back, a window of it at a time:
// the memory it takes is bounded whatever the file's size.
class FramedReader {
 public:
  explicit FramedReader(std::istream& in) : in_(in) {}

  // Whether the bytes at the reading place start with `head`.
  bool at(std::string_view head) {
    return fill(head.size()) && window_.compare(place_, head.size(), head) == 0;
  }
  bool at_end() { return !fill(1); }
  // Whether a read of the file failed (not its end).
  bool failed() const { return in_.bad(); }
  void skip(std::size_t n) { place_ += n; }
  // Reads the rest of the line, up to `most` bytes of it kept in *line (the
  // rest passed over), and its line feed.
  void line(std::string* line, std::size_t most) {
    line->clear();
    for (;;) {
      if (!fill(1)) return;
      const std::size_t feed = window_.find('\n', place_);
      const std::size_t end = feed == std::string::npos ? window_.size() : feed;
      if (line->size() < most)
        line->append(window_, place_, std::min(end - place_, most - line->size()));
      place_ = end;
      if (feed != std::string::npos) {
        ++place_;
        return;
      }
    }
  }
  // Passes over the bytes up to and past the next `mark`; false at the end
  // of the file without it.
  bool past(std::string_view mark) {
    for (;;) {
      if (!fill(mark.size())) return false;
      const std::size_t found = window_.find(mark, place_);
      if (found != std::string::npos) {
        place_ = found + mark.size();
        return true;
      }
      // The mark may start in the last bytes: they stay for the next read.
      place_ = window_.size() - (mark.size() - 1);
      if (!more()) return false;
    }
  }

 private:
  // Bytes read at a time.
  static constexpr std::size_t kChunk = std::size_t{1} << 16;

  // Whether `n` bytes at least are there to read from the reading place.
  bool fill(std::size_t n) {
    while (window_.size() - place_ < n)
      if (!more()) return false;
    return true;
  }
  // Reads the next chunk, the bytes before the reading place dropped.
  bool more() {
    window_.erase(0, place_);
    place_ = 0;
    const std::size_t had = window_.size();
    window_.resize(had + kChunk);
    in_.read(window_.data() + had, std::streamsize(kChunk));
    window_.resize(had + std::size_t(in_.gcount()));
    return window_.size() > had;
  }

  std::istream& in_;
  std::string window_;
  std::size_t place_ = 0;
};

// A file in PJL job framing: its page frames, each opened by a language line
// and closed by the universal exit; the lines between the frames (the job
// header, a page's reference and file name, the end of the job) are text.
// Counted as the file is read.
bool framed_pages(std::istream& in, OutputPages* out, std::string* why) {
  FramedReader file(in);
  if (!file.at(kExit)) {
    *why = "no PJL job header";
    return false;
  }
  file.skip(kExitBytes);
  bool language_known = false;
  std::string line;
  while (!file.at_end()) {
    if (file.at(kExit)) {
      file.skip(kExitBytes);
      continue;
    }
    if (file.at(kEnterLanguage)) {
      file.skip(sizeof kEnterLanguage - 1);
      file.line(&line, kMostLanguageBytes);
      const std::string language = line;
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
      if (!file.past(kExit)) {
        *why = file.failed() ? std::string("bytes that cannot be read")
                             : "page " + std::to_string(out->pages + 1) + " is cut short";
        return false;
      }
      ++out->pages;
      continue;
    }
    if (!file.at("@PJL") && !file.at("\n")) {
      *why = "bytes outside a page that are no PJL line";
      return false;
    }
    file.line(&line, 0);
  }
  if (file.failed()) {
    *why = "bytes that cannot be read";
    return false;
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
    std::ifstream framed(path, std::ios::binary);
    if (!framed) {
      why = "it cannot be read";
    } else if (!framed_pages(framed, out, &why)) {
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
