// A test root with the blit state's work file for the band compression
// tests, the image header fields a request points at, and ways to make the
// work file misbehave: give back nothing when read, or refuse every write.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "driver/job/TmpFile.h"
#include "driver/render/BandCompress.h"
#include "driver/settings/base/PsMem.h"
#include "platform/files/file_api.h"
#include "platform/system/system_info.h"
#include "platform/system/system_root.h"
#include "platform/ui/message_box.h"
#include "platform/ui/user_agent.h"

namespace band_compress_test {

using Bytes = std::vector<std::uint8_t>;

class WorkFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_administrator(true);
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
    ASSERT_EQ(TmpFileInit(&work_, FALSE, nullptr), 0);
    live_ = PsMemLiveCount();
  }
  void TearDown() override {
    BandCompressMemoryLimitForTest(0);
    PsMemFailAfterForTest(-1);
    EXPECT_EQ(PsMemLiveCount(), live_);
    TmpFileDelete(&work_);
    platform::UserAgent::instance().reset();
    platform::set_administrator(std::nullopt);
  }

  // Makes the work file and puts `path`, opened with `flags`, behind its
  // descriptor: /dev/null reads back nothing, a read-only file takes no write.
  void Redirect(const char* path, int flags) {
    ASSERT_EQ(TmpFileCreate(&work_), 0);
    const int fd = platform::file_descriptor(work_.file);
    ASSERT_GE(fd, 0);
    const int other = open(path, flags);
    ASSERT_GE(other, 0);
    ASSERT_EQ(dup2(other, fd), fd);
    close(other);
  }
  // Every box about the refused write is answered Cancel.
  static void GiveUpOnWriteErrors() {
    platform::UserAgent::instance().script_answers(std::vector<int>(16, IDCANCEL));
  }

  platform::ScopedTestRoot root_;
  TmpFile work_{};
  LONG live_ = 0;
};

// The image header fields and the data of one queued image.
struct QueuedImage {
  Bytes data;
  BYTE format = 0;
  BYTE encoding = 0xEE;  // untouched while raw
  DWORD length = 0;
  BandImageRequest request{};

  QueuedImage(const Bytes& pixels, BYTE imageFormat, BYTE bits, DWORD width, DWORD height,
              BYTE kind, TmpFile* workFile, std::optional<DWORD> rawLength = std::nullopt)
      : data(pixels), format(imageFormat) {
    length = rawLength.value_or(static_cast<DWORD>(pixels.size()));
    if (data.size() < length) data.resize(length, 0);
    request.compressible = 1;
    request.bitsPerPixel = bits;
    request.width = width;
    request.height = height;
    request.encoding = &encoding;
    request.requestedKind = kind;
    request.format = &format;
    request.length = &length;
    request.workFile = workFile;
    request.ropKind = 2;
    request.rop = 0xCC;
  }
  // The request points at the fields: the object stays where it was made.
  QueuedImage(const QueuedImage&) = delete;
  QueuedImage& operator=(const QueuedImage&) = delete;
};

}  // namespace band_compress_test
