// The pages an output file holds, read back from the finished file: what
// the printer was really sent, whatever the document had (pages per sheet,
// a job stamp's own pages, copies all change it).
#pragma once

#include <string>

// What kind of file the output is.
enum class OutputKind {
  kPbm,       // the test driver's raw PBM pages, one after another
  kTiff,      // a TIFF file, each directory a page
  kPageFile,  // the driver's page file, each record a page
};

struct OutputPages {
  OutputKind kind = OutputKind::kTiff;
  // Wrapped in PJL job framing: a job header, then each page in a frame of
  // its own between a language line and the universal exit; the page
  // language names the kind. Such a file is for a printer, and neither a
  // plain TIFF file nor a plain page file.
  bool framed = false;
  // Pages the file holds; with PJL framing, the frames, a page repeated by
  // reference counted as the page the printer prints again.
  int pages = 0;
  // A TIFF file whose every page is MMR coded (Compression 4).
  bool mmr = false;
};

// Reads the output at `path`. False with a message when it is none of the
// kinds above or cannot be read whole.
bool read_output_pages(const std::string& path, OutputPages* out, std::string* error);
