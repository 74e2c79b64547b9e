#include "driver/render/BandCompress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "driver/render/CompInterface.h"
#include "driver/render/testing/BandCompressTestSupport.h"
#include "driver/render/testing/LosslessTestDecoder.h"
#include "platform/modules/module_loader.h"
#include "platform/text/wide_string.h"

namespace {

using band_compress_test::Bytes;
using band_compress_test::QueuedImage;

// Pixel patterns picked for how well they shrink: constant bytes and short runs compress, noise is
// there to make a result larger than its input.
enum class Fill { kWhite, kNoise, kGradient, kBlank1Bit };

// The generator is seeded with the size, so noise of one length is the same on each run and a
// failure can be repeated.
Bytes MakePixels(Fill fill, std::size_t size) {
  Bytes out(size);
  std::mt19937 rng(static_cast<std::uint32_t>(size));
  for (std::size_t i = 0; i < size; ++i) switch (fill) {
      case Fill::kWhite:
        out[i] = 0xFF;
        break;
      case Fill::kNoise:
        out[i] = static_cast<std::uint8_t>(rng());
        break;
      case Fill::kGradient:
        // Runs of seven equal bytes, wrapping after 7 * 256 = 1792 bytes: bytes 0 to 6 are 0,
        // bytes 7 to 13 are 1, and byte 1792 is 0 again.
        out[i] = static_cast<std::uint8_t>(i / 7);
        break;
      case Fill::kBlank1Bit:
        // With 100-byte rows (800 one-bit pixels) this marks bytes 0 and 50 of each row and leaves
        // long zero runs between them.
        out[i] = i % 50 == 0 ? 0x81 : 0;
        break;
    }
  return out;
}

// kReadsNothing sends the work file to /dev/null, which accepts writes and returns no bytes; kNone
// passes a null work file to the request.
enum class WorkFile { kNormal, kReadsNothing, kNone };

class BandImageCompressTest : public band_compress_test::WorkFileTest {};

TEST_F(BandImageCompressTest, ChoosesTheEncoderAndLeavesRefusedImagesAsTheyWere) {
  HMODULE standIn = LoadLibraryA(KRT_ZNCMP_LIBRARY);
  ASSERT_NE(standIn, nullptr);
  auto counts = reinterpret_cast<void (*)(int*, int*, int*, int*)>(
      GetProcAddress(standIn, "zncmp_TestCounts"));
  auto control =
      reinterpret_cast<void (*)(int, long long)>(GetProcAddress(standIn, "zncmp_TestControl"));
  CompInterface* library = CompLoadLibrary(platform::utf8_to_utf16(KRT_ZNCMP_LIBRARY).c_str());
  ASSERT_NE(library, nullptr);

  // One request and what must come of it. The defaulted fields at the end belong to the library,
  // the work file and the refusal cases, so most rows leave them out.
  struct Case {
    const char* name;
    BYTE format, bits;
    DWORD width, height;
    DWORD rawLength;  // 0: the image's size
    BYTE kind;
    BYTE ropKind;
    DWORD rop;
    Fill fill;
    int answer;
    BYTE encoding;  // 0xEE: untouched
    // Differs from format in the JPEG source-copy case, where format 4 becomes 5.
    BYTE formatAfter;
    int libraryMode = 0;
    // 0 leaves the coder on its memory path; 1 is too little for these images, which sends it
    // through the work file.
    DWORD memoryLimit = 0;
    WorkFile workFile = WorkFile::kNormal;
    DWORD compressible = 1;
  };
  // The sizes sit on the edges being tested. 341 pixels of 3 bytes make 1023 bytes, one short of
  // being tried, and the next row states 1024 for the same pixels. A stated 8000 is short of the
  // 100 * 30 * 3 = 9000 bytes the image needs. Answer 0 means compressed, 1 left raw, and 0x1000 a
  // work file that could not be read back.
  const Case cases[] = {
      {"1023 bytes are not tried", 4, 24, 341, 1, 0, 8, 2, 0xCC, Fill::kWhite, 1, 0xEE, 4},
      {"1024 bytes are tried", 4, 24, 341, 1, 1024, 8, 2, 0xCC, Fill::kWhite, 0, 8, 4},
      {"own coder for 8-bit grey", 3, 8, 100, 30, 0, 8, 2, 0xCC, Fill::kGradient, 0, 8, 3},
      {"own coder for palette indices", 11, 8, 100, 30, 0, 8, 2, 0xCC, Fill::kGradient, 0, 8, 11},
      {"own coder for grey-map indices", 10, 8, 100, 30, 0, 8, 2, 0xCC, Fill::kGradient, 0, 8, 10},
      {"JPEG for a source copy", 4, 24, 100, 30, 0, 4, 2, 0xCC, Fill::kGradient, 0, 4, 5},
      {"JPEG with another raster operation uses the own coder", 4, 24, 100, 30, 0, 4, 2, 0x88,
       Fill::kGradient, 0, 8, 4},
      {"JPEG with another operation kind uses the own coder", 3, 8, 100, 30, 0, 4, 1, 0xCC,
       Fill::kGradient, 0, 8, 3},
      {"JPEG asked for palette indices uses the own coder", 11, 8, 100, 30, 0, 4, 2, 0xCC,
       Fill::kGradient, 0, 8, 11},
      {"own coding of a 1-bit palette image uses library mode 1", 11, 1, 800, 20, 0, 8, 2, 0xCC,
       Fill::kBlank1Bit, 0, 7, 11, 1},
      {"JPEG of a 1-bit grey-map image uses library mode 1", 10, 1, 800, 20, 0, 4, 2, 0xCC,
       Fill::kBlank1Bit, 0, 7, 10, 1},
      {"library kind 6 is mode 2", 11, 1, 800, 20, 0, 6, 2, 0xCC, Fill::kBlank1Bit, 0, 6, 11, 2},
      {"library kind 7 is mode 1", 10, 1, 800, 20, 0, 7, 2, 0xCC, Fill::kBlank1Bit, 0, 7, 10, 1},
      {"library asked for a 24-bit image", 4, 24, 100, 30, 0, 7, 2, 0xCC, Fill::kWhite, 1, 0xEE, 4},
      {"1-bit direct colour fits nothing", 4, 1, 800, 20, 0, 8, 2, 0xCC, Fill::kBlank1Bit, 1, 0xEE,
       4},
      {"no compression asked", 4, 24, 100, 30, 0, 1, 2, 0xCC, Fill::kWhite, 1, 0xEE, 4},
      {"not compressible", 4, 24, 100, 30, 0, 8, 2, 0xCC, Fill::kWhite, 1, 0xEE, 4, 0, 0,
       WorkFile::kNormal, 0},
      {"own result larger than the raw data", 3, 8, 100, 30, 0, 8, 2, 0xCC, Fill::kNoise, 1, 0xEE,
       3},
      // A column of noise: every 8x8 block holds 8 pixels of it.
      {"JPEG result larger than the raw data", 3, 8, 1, 1024, 0, 4, 2, 0xCC, Fill::kNoise, 1, 0xEE,
       3},
      {"library result larger than the raw data", 11, 1, 800, 20, 0, 8, 2, 0xCC, Fill::kNoise, 1,
       0xEE, 11, 1},
      {"own coder through the work file", 4, 24, 100, 30, 0, 8, 2, 0xCC, Fill::kGradient, 0, 8, 4,
       0, 1},
      {"own result larger than the raw data through the work file", 3, 8, 100, 30, 0, 8, 2, 0xCC,
       Fill::kNoise, 1, 0xEE, 3, 0, 1},
      {"own coder without a work file to fall back on", 4, 24, 100, 30, 0, 8, 2, 0xCC,
       Fill::kGradient, 1, 0xEE, 4, 0, 1, WorkFile::kNone},
      {"short read-back of the own coder's work file", 4, 24, 100, 30, 0, 8, 2, 0xCC,
       Fill::kGradient, 0x1000, 0xEE, 4, 0, 1, WorkFile::kReadsNothing},
      {"short read-back of the JPEG work file", 4, 24, 100, 30, 0, 4, 2, 0xCC, Fill::kGradient,
       0x1000, 0xEE, 4, 0, 0, WorkFile::kReadsNothing},
      {"JPEG without a work file", 4, 24, 100, 30, 0, 4, 2, 0xCC, Fill::kGradient, 1, 0xEE, 4, 0, 0,
       WorkFile::kNone},
      {"data shorter than the image", 4, 24, 100, 30, 8000, 8, 2, 0xCC, Fill::kWhite, 1, 0xEE, 4},
      {"24-bit row too wide for the own coder", 4, 24, 16379, 1, 0, 8, 2, 0xCC, Fill::kWhite, 1,
       0xEE, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops what the previous case left in the work file, so that each case starts without one
    // unless it is redirected below.
    TmpFileDelete(&work_);
    if (c.workFile == WorkFile::kReadsNothing) Redirect("/dev/null", O_RDWR);
    BandCompressMemoryLimitForTest(c.memoryLimit);
    control(0, -1);
    // One-bit rows round up to whole bytes, so 800 pixels take 100; bits / 8 would give 0 for
    // them. A 24-bit row of 100 pixels takes 300.
    const std::uint64_t rowBytes = c.bits == 1 ? (c.width + 7) / 8 : c.width * (c.bits / 8);
    const Bytes pixels = MakePixels(c.fill, rowBytes * c.height);
    QueuedImage image(pixels, c.format, c.bits, c.width, c.height, c.kind,
                      c.workFile == WorkFile::kNone ? nullptr : &work_,
                      c.rawLength == 0 ? std::nullopt : std::optional<DWORD>(c.rawLength));
    image.request.ropKind = c.ropKind;
    image.request.rop = c.rop;
    image.request.compressible = c.compressible;
    // Given to every case, so a case that avoids the library does so because of its format and
    // kind, not because the library is absent.
    image.request.library = library;
    Bytes greyMap(256);
    // An inverting map changes every index, as i = 255 - i has no whole solution. The comparisons
    // with the raw pixels below would therefore fail if a lossless route applied it.
    for (int i = 0; i < 256; ++i) greyMap[i] = static_cast<BYTE>(255 - i);
    image.request.greyMap = greyMap.data();
    // Compression overwrites the caller's buffer and length, so both are copied first.
    const Bytes before = image.data;
    const DWORD lengthBefore = image.length;

    EXPECT_EQ(BandImageCompress(&image.request, image.data.data()), c.answer);
    EXPECT_EQ(image.encoding, c.encoding);
    EXPECT_EQ(image.format, c.formatAfter);
    int gets = 0, finishes = 0, frees = 0, mode = 0;
    counts(&gets, &finishes, &frees, &mode);
    EXPECT_EQ(mode, c.libraryMode);
    // Only the plain refusal promises untouched data and length. For 0x1000 the encoding and
    // format are still checked above, but not the bytes.
    if (c.answer == 1) {
      EXPECT_EQ(image.data, before);
      EXPECT_EQ(image.length, lengthBefore);
    }
    if (c.answer != 0) continue;
    // The result must be shorter than the stated raw length. In the 1024-byte case the pixels are
    // 1023, so the bound becomes 1023 + 1.
    EXPECT_LT(image.length, pixels.size() + (c.rawLength == 0 ? 0 : 1));
    if (c.encoding == 8) {
      // A 24-bit image is decoded as three channels, the 8-bit ones as one; the round trip must
      // give back the exact input.
      lossless_test::Decoder decoder(static_cast<int>(c.width), static_cast<int>(c.height),
                                     c.bits == 24 ? 3 : 1);
      ASSERT_TRUE(decoder.decode(image.data.data(), image.length)) << decoder.error();
      EXPECT_EQ(decoder.pixels(), pixels);
    } else if (c.encoding == 4) {
      // JPEG is lossy, so only its start marker FF D8 and end marker FF D9 are checked. The length
      // test keeps the indexes from the end in range.
      ASSERT_GE(image.length, 4u);
      EXPECT_EQ(image.data[0], 0xFF);
      EXPECT_EQ(image.data[1], 0xD8);
      EXPECT_EQ(image.data[image.length - 2], 0xFF);
      EXPECT_EQ(image.data[image.length - 1], 0xD9);
    } else {
      Bytes unpaired;
      for (DWORD i = 0; i + 1 < image.length; i += 2)
        unpaired.insert(unpaired.end(), image.data[i], image.data[i + 1]);
      EXPECT_EQ(unpaired, pixels);
    }
  }
  // Must come before the module is freed, since control points into it.
  control(0, -1);
  EXPECT_EQ(CompUnloadLibrary(library), 0);
  FreeLibrary(standIn);
}

// The 3000 white bytes are well above the size threshold, so the refusals come from the null
// pointers alone.
TEST_F(BandImageCompressTest, NullRequestOrDataIsNotCompressed) {
  const Bytes pixels = MakePixels(Fill::kWhite, 3000);
  QueuedImage image(pixels, 4, 24, 1000, 1, 8, &work_);
  EXPECT_EQ(BandImageCompress(nullptr, image.data.data()), 1);
  EXPECT_EQ(BandImageCompress(&image.request, nullptr), 1);
  // A request that exists but has no length field to update is refused in the same way.
  image.request.length = nullptr;
  EXPECT_EQ(BandImageCompress(&image.request, image.data.data()), 1);
  EXPECT_EQ(image.encoding, 0xEE);
}

// The work-file path gives the same stream as the memory path, whether the
// work file exists already or is made for the image, for every row size.
TEST_F(BandImageCompressTest, WorkFilePathMatchesTheMemoryPath) {
  struct Case {
    BYTE format, bits;
    DWORD width, height;
    Fill fill;
  };
  // Rows run from 1 byte (1 pixel of 8 bits) through 300, 333 and 1024 up to 6000 bytes (2000
  // pixels of 24 bits).
  for (Case c : {Case{4, 24, 100, 30, Fill::kGradient}, Case{3, 8, 1024, 3, Fill::kGradient},
                 Case{10, 8, 1, 5000, Fill::kGradient}, Case{4, 24, 2000, 20, Fill::kWhite},
                 Case{11, 8, 333, 77, Fill::kGradient}}) {
    for (bool fileExists : {false, true}) {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                   (fileExists ? " file exists" : " file made"));
      const Bytes pixels = MakePixels(c.fill, std::size_t{c.width} * c.height * (c.bits / 8));
      BandCompressMemoryLimitForTest(0);
      QueuedImage inMemory(pixels, c.format, c.bits, c.width, c.height, 8, &work_);
      ASSERT_EQ(BandImageCompress(&inMemory.request, inMemory.data.data()), 0);

      // Removes the file before the streamed run, so the "file made" pass really begins without
      // one.
      TmpFileDelete(&work_);
      if (fileExists) {
        ASSERT_EQ(TmpFileCreate(&work_), 0);
        // If old contents were taken as part of the result, the length or the bytes would differ
        // from the memory result.
        const Bytes stale(100000, 0x77);  // longer than any result
        ASSERT_EQ(TmpFileWrite(&work_, stale.data(), static_cast<DWORD>(stale.size())), 100000);
      }
      BandCompressMemoryLimitForTest(1);
      QueuedImage streamed(pixels, c.format, c.bits, c.width, c.height, 8, &work_);
      ASSERT_EQ(BandImageCompress(&streamed.request, streamed.data.data()), 0);
      EXPECT_EQ(streamed.encoding, 8);
      ASSERT_EQ(streamed.length, inMemory.length);
      // Only the first length bytes are the stream; the lengths were asserted equal just before,
      // so both ranges are valid.
      EXPECT_TRUE(std::equal(streamed.data.begin(), streamed.data.begin() + streamed.length,
                             inMemory.data.begin()));
      EXPECT_EQ(TmpFileState(&work_), 1);
    }
  }
}

// The first two blocks call BandCompressLossless directly to see its own status code; the last
// goes through BandImageCompress, which turns a failure into answer 1.
TEST_F(BandImageCompressTest, MissingScratchOrUnwritableWorkFileLeavesTheImageRaw) {
  const Bytes pixels = MakePixels(Fill::kGradient, 100 * 30 * 3);
  {
    SCOPED_TRACE("no scratch");
    BandCompressMemoryLimitForTest(1);
    PsMemFailAfterForTest(1);  // the coder, then nothing
    QueuedImage image(pixels, 4, 24, 100, 30, 8, &work_);
    EXPECT_EQ(BandCompressLossless(&work_, 4, 24, 100, 30, &image.encoding, &image.length,
                                   image.data.data()),
              kBandStatusNoScratch);
    // Allocation failures are switched off again at once, so they cannot reach later code.
    PsMemFailAfterForTest(-1);
    EXPECT_EQ(image.data, pixels);
  }
  {
    SCOPED_TRACE("work file takes no write");
    // A descriptor opened read-only makes every write fail. The memory limit of 1 set in the first
    // block still holds, so the coder has to use the file.
    Redirect("/dev/zero", O_RDONLY);
    GiveUpOnWriteErrors();
    QueuedImage image(pixels, 4, 24, 100, 30, 8, &work_);
    EXPECT_EQ(BandCompressLossless(&work_, 4, 24, 100, 30, &image.encoding, &image.length,
                                   image.data.data()),
              kBandStatusWorkFile);
    EXPECT_EQ(image.data, pixels);
    EXPECT_EQ(image.encoding, 0xEE);
  }
  {
    SCOPED_TRACE("no memory for the coder");
    // Even the first allocation fails, so the coder itself cannot be made.
    PsMemFailAfterForTest(0);
    QueuedImage image(pixels, 4, 24, 100, 30, 8, &work_);
    EXPECT_EQ(BandImageCompress(&image.request, image.data.data()), 1);
    PsMemFailAfterForTest(-1);
    EXPECT_EQ(image.data, pixels);
  }
}

}  // namespace
