/*
 * Runs the two file storages against real files in a temporary folder and against system paths
 * that make reads or writes fail. Most tests check the returned count together with the position
 * or size that results, since a clamped or short operation shows itself only there. Error tests
 * collect reports in a RstTestReportScope; without one, the same failure arrives as a thrown
 * RstStatus.
 */
#include "raster/core/FileOutputStorage.h"

#include <gtest/gtest.h>

#include "raster/core/FileInputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestBytes.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(FileInputStorage, MissingFileFailsAndKeepsName) {
  RstTestTempDir dir;
  FileInputStorage in;
  EXPECT_TRUE(in.fail());
  EXPECT_FALSE(in.open(dir.path("missing")));
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(in.name(), dir.path("missing"));
}

// The steps run in order on one 100-byte file, each starting where the one before it stopped. The
// result of move is the distance covered, so 20 from position 90 gives 10; seek_from_end answers
// the position minus the size, so -300 stops at 0 and gives -100.
TEST(FileInputStorage, MovesAndSeeksAreClampedToTheFile) {
  RstTestTempDir dir;
  FileInputStorage in;
  ASSERT_TRUE(in.open(dir.write_file("f", rst_test_counting_bytes(100))));
  ASSERT_EQ(in.size(), 100);
  struct Step {
    const char* op;
    int64_t arg, result, position;
  } steps[] = {
      {"seek", 90, 90, 90},
      {"move", 20, 10, 100},
      {"seek", 90, 90, 90},
      {"move", -200, -90, 0},
      {"seek", 150, 100, 100},
      {"seek", 90, 90, 90},
      {"seek", -1, 0, 0},
      {"seek", 90, 90, 90},
      {"seek_from_end", -10, -10, 90},
      {"seek_from_end", 5, 0, 100},
      {"seek_from_end", -300, -100, 0},
      {"move", 0, 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.op << "(" << s.arg << ")");
    const std::string op = s.op;
    const int64_t r = op == "seek"   ? in.seek(s.arg)
                      : op == "move" ? in.move(s.arg)
                                     : in.seek_from_end(s.arg);
    EXPECT_EQ(r, s.result);
    EXPECT_EQ(in.tell(), s.position);
  }
  in.seek_end();
  uint8_t b[4];
  EXPECT_EQ(in.read(b, 4), 0);
  EXPECT_EQ(in.get(), -1);
  // No separate end flag is involved: eof holds because tell() equals size().
  EXPECT_TRUE(in.eof());
}

TEST(FileOutputStorage, OpenEmptiesExistingFile) {
  RstTestTempDir dir;
  FileOutputStorage out;
  ASSERT_TRUE(out.open(dir.write_file("f", rst_test_counting_bytes(50))));
  EXPECT_EQ(out.size(), 0);
  EXPECT_EQ(out.name(), dir.path("f"));
}

TEST(FileOutputStorage, PadGrowsWithZerosAndKeepsExistingBytes) {
  RstTestTempDir dir;
  FileOutputStorage out;
  ASSERT_TRUE(out.open(dir.path("f")));
  const Bytes ten = rst_test_counting_bytes(10);
  ASSERT_EQ(out.write(ten.data(), 10), 10);
  EXPECT_EQ(out.pad(0), 0);
  EXPECT_EQ(out.pad(-3), 0);
  // The target 14 lies past the size 10, so pad seeks to 13 and writes one zero byte; the system
  // fills the gap before it with zeros.
  EXPECT_EQ(out.pad(4), 4);
  EXPECT_EQ(out.size(), 14);
  // Passing over bytes that exist changes none of them.
  EXPECT_EQ(out.seek(2), 2);
  // From 2 to 7 lies inside the 14 bytes, so this pad only seeks and writes nothing.
  EXPECT_EQ(out.pad(5), 5);
  EXPECT_EQ(out.tell(), 7);
  out.close();
  Bytes want = ten;
  want.resize(14, 0);
  EXPECT_EQ(RstTestTempDir::read_file(dir.path("f")), want);
}

TEST(FileOutputStorage, ToInputReadsWhatWasWritten) {
  RstTestTempDir dir;
  FileOutputStorage out;
  ASSERT_TRUE(out.open(dir.path("f")));
  const Bytes bytes = rst_test_counting_bytes(37);
  ASSERT_EQ(out.write(bytes.data(), 37), 37);
  std::unique_ptr<InputStorage> in = out.to_input();
  ASSERT_NE(in, nullptr);
  // The output is already closed at this point; the input reads through its own descriptor, opened
  // by path.
  EXPECT_TRUE(out.fail());
  EXPECT_EQ(in->size(), 37);
  EXPECT_EQ(in->tell(), 0);
  Bytes back(37);
  EXPECT_EQ(in->read(back.data(), 37), 37);
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(dynamic_cast<Namable*>(in.get())->name(), dir.path("f"));
}

TEST(FileOutputStorage, FailedWriteReportsIoError) {
  FileOutputStorage out;
  // On Linux this device accepts the open but refuses written data with a "no space" error.
  ASSERT_TRUE(out.open("/dev/full"));
  const Bytes bytes = rst_test_counting_bytes(100);
  {
    RstTestReportScope reports;
    EXPECT_LT(out.write(bytes.data(), 100), 100);
    EXPECT_EQ(out.put(7), -1);
    // One report comes from write and one from put, which passes its byte through write.
    ASSERT_EQ(reports.errors().size(), 2u);
    EXPECT_EQ(reports.errors()[0].code, RST_STATUS_IO_ERROR);
    EXPECT_EQ(reports.errors()[0].text, "PosixLowLevelIO::write()");
    EXPECT_EQ(reports.errors()[0].source, &out);
  }
  // The report scope has ended, so the same failing write now throws.
  try {
    out.write(bytes.data(), 100);
    ADD_FAILURE() << "no exception";
  } catch (const RstStatus& s) {
    EXPECT_EQ(s.code(), RST_STATUS_IO_ERROR);
  }
}

TEST(FileInputStorage, ReadErrorReportsIoError) {
  // Reading a folder fails in the system with EISDIR.
  RstTestTempDir dir;
  FileInputStorage in;
  // A folder can be opened read-only, so open succeeds and the failure shows only in read.
  ASSERT_TRUE(in.open(dir.path()));
  RstTestReportScope reports;
  uint8_t b[8];
  EXPECT_EQ(in.read(b, 8), 0);
  EXPECT_TRUE(reports.has_error(RST_STATUS_IO_ERROR, "PosixLowLevelIO::read()"));
}

TEST(FileStorage, PositionsBeyondFourGigabytesWork) {
  RstTestTempDir dir;
  FileOutputStorage out;
  ASSERT_TRUE(out.open(dir.path("sparse")));
  // The value is 5368709123, above 2^32; cut to 32 bits it would become 1073741827, and the checks
  // below would fail.
  const int64_t far = (int64_t{5} << 30) + 3;
  EXPECT_EQ(out.pad(far), far);
  EXPECT_EQ(out.put(0x5A), 0x5A);
  EXPECT_EQ(out.size(), far + 1);
  EXPECT_EQ(out.seek(far), far);
  std::unique_ptr<InputStorage> in = out.to_input();
  EXPECT_EQ(in->size(), far + 1);
  EXPECT_EQ(in->seek_from_end(-1), -1);
  EXPECT_EQ(in->tell(), far);
  EXPECT_EQ(in->get(), 0x5A);
  // Reads the byte just before 0x5A, the zero that pad wrote to close the gap.
  EXPECT_EQ(in->seek(far - 1), far - 1);
  EXPECT_EQ(in->get(), 0);
}

}  // namespace
