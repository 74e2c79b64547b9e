// The pages of output in PJL job framing, counted as the file is read: each
// frame a page, wherever the frames fall in the file (large pages, a
// universal exit's first bytes inside a page, long lines between frames),
// and a file that is no whole framed job told by what is wrong with it.
#include "tools/printhost/output_pages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string kExit = "\x1b%-12345X";

// A page's bytes: `size` bytes holding escapes and the first bytes of a
// universal exit, never a whole one.
std::string page_bytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(seed >> 16);
  }
  const std::string near = kExit.substr(0, kExit.size() - 1) + ".";
  for (std::size_t at = 7; at + near.size() < size; at += 4093)
    bytes.replace(at, near.size(), near);
  if (size >= near.size()) bytes.replace(size - near.size() + 1, near.size() - 1, near, 0, 8);
  EXPECT_EQ(bytes.find(kExit), std::string::npos);
  return bytes;
}

// A framed job: its header, each page in a frame of `language`, its end.
std::string framed_job(const std::vector<std::size_t>& pages, const std::string& language,
                       const std::string& between = "") {
  std::string job = kExit + "@PJL JOB NAME = \"doc\"\n@PJL SET RESOLUTION = 600\n";
  unsigned seed = 1;
  for (std::size_t size : pages) {
    job += between + "@PJL ENTER LANGUAGE = " + language + "\n" + page_bytes(size, seed++) + kExit;
  }
  return job + "@PJL EOJ\n" + kExit;
}

class FramedOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("framed_output_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string write(const std::string& bytes) {
    const std::string path = (folder_ / "job.pjl").string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::filesystem::path folder_;
};

TEST_F(FramedOutput, EachFrameIsAPageWhereverItFalls) {
  // Pages sized so that each frame's closing exit, then the next frame's
  // language line, starts one byte further before a multiple of 64 KiB: a
  // read of any power of two up to that size ends inside each of them once.
  std::string across = kExit + "@PJL JOB\n";
  const std::string open = "@PJL ENTER LANGUAGE = TIFF6\n";
  for (std::size_t before = 1; before <= kExit.size() + open.size() + 2; ++before) {
    const std::size_t start = across.size() + open.size();
    std::size_t exit_at = (start >> 16 << 16) + (std::size_t{1} << 16) - before;
    if (exit_at < start) exit_at += std::size_t{1} << 16;
    across += open + page_bytes(exit_at - start, unsigned(before)) + kExit;
  }
  across += "@PJL EOJ\n" + kExit;
  const std::string long_line = "@PJL COMMENT " + std::string(200000, 'c') + "\n";
  struct Case {
    const char* name;
    std::string bytes;
    OutputKind kind;
    int pages;
  };
  const Case cases[] = {
      {"three small TIFF pages", framed_job({10, 0, 300}, "TIFF6"), OutputKind::kTiff, 3},
      {"pages across the reads", across, OutputKind::kTiff, 39},
      {"page file pages", framed_job({70000, 1, 140000}, "ZNMMR"), OutputKind::kPageFile, 3},
      {"long lines and blank lines between frames",
       framed_job({5, 65540, 5}, "ZNMMR", long_line + "\n\n"), OutputKind::kPageFile, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputPages held;
    std::string error;
    ASSERT_TRUE(read_output_pages(write(c.bytes), &held, &error)) << error;
    EXPECT_TRUE(held.framed);
    EXPECT_EQ(held.kind, c.kind);
    EXPECT_EQ(held.pages, c.pages);
  }
}

TEST_F(FramedOutput, AFileThatIsNoWholeFramedJobIsTold) {
  const std::string whole = framed_job({100, 70000, 100}, "TIFF6");
  const std::string cut = whole.substr(0, whole.rfind(kExit, whole.size() - kExit.size() - 1));
  std::string mixed = framed_job({100}, "TIFF6");
  mixed.insert(mixed.size() - kExit.size() - 9, "@PJL ENTER LANGUAGE = ZNMMR\nzz" + kExit);
  std::string stray = framed_job({100, 100}, "TIFF6");
  stray.insert(stray.find("@PJL ENTER"), "stray bytes\n");
  struct Case {
    const char* name;
    std::string bytes;
    std::string said;
  };
  const Case cases[] = {
      {"cut short in its last page", cut, "page 3 is cut short"},
      {"a page without its closing exit", kExit + "@PJL ENTER LANGUAGE = TIFF6\nII*",
       "page 1 is cut short"},
      {"pages of two languages", mixed, "a page in the language \"ZNMMR\""},
      {"a language that is no output's", framed_job({10}, "PCL"), "a page in the language \"PCL\""},
      {"bytes between frames that are no PJL line", stray,
       "bytes outside a page that are no PJL line"},
      {"no page", kExit + "@PJL JOB\n@PJL EOJ\n" + kExit, "no page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputPages held;
    std::string error;
    EXPECT_FALSE(read_output_pages(write(c.bytes), &held, &error));
    EXPECT_EQ(held.pages, 0);
    EXPECT_NE(error.find("its PJL job framing holds " + c.said), std::string::npos) << error;
  }
}

}  // namespace
