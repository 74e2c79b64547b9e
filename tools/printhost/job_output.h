// Where a print job's output goes and what it is: the file the port writes
// (printhost's -o), or a file the driver writes itself (print to file into
// its save folder, output to a folder), found after the job as the file of
// that folder the job wrote; the names an output may take; and the words
// the closing line tells it by.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/win/win_types.h"
#include "tools/printhost/output_pages.h"

// Whether a name promises a TIFF file: it ends in .tif or .tiff, in any
// case.
bool named_as_tiff(const std::string& path);

// What is wrong with `path` (absolute) as the name of an output file: a
// folder, a folder that does not exist, or a file where its folder should
// be. Empty when it can be written as far as the name goes.
std::string output_path_problem(const std::string& path);

// The file an output name leads to: the name itself, or the file its
// symbolic links lead to, followed to the end (the file need not exist).
// False with a message for links that lead round in a loop.
bool follow_output_links(std::string* path, std::string* error);

// How an output that exists already is written.
enum class OutputWrite {
  kReplace,  // none there, or a regular file: the finished output is renamed onto it
  kInPlace,  // a character device or a FIFO: the finished output is written into it
};
// How the output at `path` (links followed) is written; false with a
// message for what cannot be an output (a block device, a socket).
bool output_write(const std::string& path, OutputWrite* how, std::string* error);

// Whether `a` and `b` name the same existing file (device and node),
// whatever their spelling.
bool same_file(const std::string& a, const std::string& b);

// Where the driver puts a job's output, by the job's settings (`devmode`,
// the job's devmode; empty: the printer's own).
struct JobDestination {
  enum class Kind {
    kPort,          // to the port: the file printhost names
    kSaveFolder,    // print to file: a file the driver names in its save folder
    kOutputFolder,  // output to a folder: the folder's file
  };
  Kind kind = Kind::kPort;
  // The folder of a file the driver names (as a POSIX path); empty when
  // the folder's name does not resolve to a place the driver may write.
  std::string folder;
  // Why the driver may not write there, when `folder` is empty: no folder
  // set, one outside the system root, or a save folder that does not exist
  // or is a file.
  std::string refused;
  // The folder's name as the settings give it, for messages.
  std::string folder_setting;
  // Output to a folder: the file the driver makes there, by the folder and
  // its base name (items 337, 338) and ".kfd".
  std::string folder_file;
};
JobDestination job_destination(HANDLE printer, const std::vector<BYTE>& devmode);

// The file print to file writes in the save folder of `where` for the
// document `document`, by its own name (item 4621 and the stored name, item
// 5396) or the document's, with the extension of its kind (PJL file, page
// file, TIFF); empty when the folder is none the driver may write.
std::string print_to_file_name(HANDLE printer, const std::vector<BYTE>& devmode,
                               const JobDestination& where, const std::string& document);

// Whether the job sends PJL job framing to the port (PJL framing on, the
// output to the port): job data for a printer, neither a TIFF file nor a
// plain page file.
bool job_sends_framed(HANDLE printer, const std::vector<BYTE>& devmode);

// The regular files of a folder as they stand, to tell afterwards which
// one a job wrote.
class FolderFiles {
 public:
  // Takes the folder's files as they are now (none when it does not exist).
  explicit FolderFiles(const std::string& folder);
  // The file that is new or changed since, the latest written of them;
  // empty when there is none.
  std::string written() const;

 private:
  struct Stamp {
    std::uintmax_t size = 0;
    std::int64_t changed = 0;  // modification time in nanoseconds
    std::uintmax_t node = 0;
    bool operator==(const Stamp&) const = default;
  };
  static std::map<std::string, Stamp> take(const std::string& folder);

  std::string folder_;
  std::map<std::string, Stamp> before_;
};

// The words of the closing line for what the output holds: its pages and
// kind ("3 pages, MMR TIFF"). `packed`: the test driver's pages packed into
// a TIFF.
std::string describe_output(const OutputPages& held, bool packed);
