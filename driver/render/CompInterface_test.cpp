#include "driver/render/CompInterface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "driver/render/BandCompress.h"
#include "driver/settings/base/PsMem.h"
#include "platform/modules/module_loader.h"
#include "platform/text/wide_string.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The stand-in library's controls (see testing/CompTestLibrary.cpp).
struct StandIn {
  // This reference keeps the module loaded after CompUnloadLibrary, so the counts can still be
  // read then. The member comes first because the two entry points below are looked up in it while
  // the object is being built.
  HMODULE module = LoadLibraryA(KRT_ZNCMP_LIBRARY);
  void (*control)(int, long long) =
      reinterpret_cast<void (*)(int, long long)>(GetProcAddress(module, "zncmp_TestControl"));
  void (*counts)(int*, int*, int*, int*) = reinterpret_cast<void (*)(int*, int*, int*, int*)>(
      GetProcAddress(module, "zncmp_TestCounts"));
  ~StandIn() { FreeLibrary(module); }
  struct Counts {
    int gets, finishes, frees, mode;
  };
  Counts read() const {
    Counts c{};
    counts(&c.gets, &c.finishes, &c.frees, &c.mode);
    return c;
  }
};

// The stand-in's (count, byte) pairs back to bytes.
Bytes Unpairs(const std::uint8_t* data, std::size_t size) {
  Bytes out;
  // The pair 3, 0x5A becomes three bytes 0x5A. The bound i + 1 < size keeps a lone last byte from
  // being read as a pair.
  for (std::size_t i = 0; i + 1 < size; i += 2) out.insert(out.end(), data[i], data[i + 1]);
  return out;
}

class CompInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(standIn_.module, nullptr);
    ASSERT_NE(standIn_.control, nullptr);
    ASSERT_NE(standIn_.counts, nullptr);
    // The first argument picks the call that fails, 0 for none; the second is a false compressed
    // size, -1 for the true one.
    standIn_.control(0, -1);
    live_ = PsMemLiveCount();
  }
  void TearDown() override {
    // Tests may end with a failure still switched on, so the normal behaviour is restored for the
    // next one.
    standIn_.control(0, -1);
    EXPECT_EQ(PsMemLiveCount(), live_);
  }
  static CompInterface* Load(const char* path) {
    return CompLoadLibrary(platform::utf8_to_utf16(path).c_str());
  }

  StandIn standIn_;
  LONG live_ = 0;
};

TEST_F(CompInterfaceTest, LoadsResolvesAllSixAndUnloadsWithTheLibrarysAnswer) {
  CompInterface* library = Load(KRT_ZNCMP_LIBRARY);
  ASSERT_NE(library, nullptr);
  EXPECT_NE(library->handle, nullptr);
  EXPECT_EQ(CompUnloadLibrary(library), 0);
  EXPECT_EQ(standIn_.read().frees, 1);

  // The library's refusal must come back as the answer, yet the record is released all the same,
  // which the allocation count in TearDown confirms.
  standIn_.control(6, -1);  // zncmp_FreeCompress answers 1
  library = Load(KRT_ZNCMP_LIBRARY);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(CompUnloadLibrary(library), 1);
}

TEST_F(CompInterfaceTest, RefusesALibraryWithoutAnExportOrWithoutACompressor) {
  EXPECT_EQ(Load(KRT_ZNCMP_PARTIAL), nullptr);
  standIn_.control(1, -1);  // zncmp_LoadCompress answers null
  EXPECT_EQ(Load(KRT_ZNCMP_LIBRARY), nullptr);
  EXPECT_EQ(Load("/nonexistent/libznone.so"), nullptr);
  EXPECT_EQ(CompLoadLibrary(nullptr), nullptr);
  EXPECT_EQ(CompLoadLibrary(u""), nullptr);
}

TEST_F(CompInterfaceTest, CallsWithoutALibraryAnswerOne) {
  DWORD size = 0;
  BYTE byte = 0;
  EXPECT_EQ(CompUnloadLibrary(nullptr), 1);
  EXPECT_EQ(CompInitBitmap(nullptr, 1, 8, 8, 1), 1);
  EXPECT_EQ(CompCompressBitmap(nullptr, &byte, 1, &size), 1);
  EXPECT_EQ(CompGetBitmap(nullptr, &byte), 1);
  EXPECT_EQ(CompFinishBitmap(nullptr), 1);
}

TEST_F(CompInterfaceTest, LibraryEncoderCompressesOneBitImagesInBothModes) {
  CompInterface* library = Load(KRT_ZNCMP_LIBRARY);
  ASSERT_NE(library, nullptr);
  struct Case {
    BYTE kind;
    int mode;
    BYTE format;
  };
  for (Case c : {Case{kBandEncodingLibraryOne, 1, kBandFormatIndex},
                 Case{kBandEncodingLibraryTwo, 2, kBandFormatGreyIndex}}) {
    SCOPED_TRACE(c.kind);
    // Also starts the counts afresh: finishes is expected to be 1 in the second round too.
    standIn_.control(0, -1);
    const DWORD width = 1000, height = 20;  // 125 bytes a row
    Bytes image(125 * height, 0);
    // One marked byte in every 97 leaves long runs of zeros, so the pairs take far less room than
    // the 2500 raw bytes, while the marks would reveal lost or shifted data.
    for (std::size_t i = 0; i < image.size(); i += 97) image[i] = 0x5A;
    Bytes data = image;
    BYTE encoding = 0xEE;
    DWORD length = static_cast<DWORD>(image.size());
    EXPECT_EQ(BandCompressLibrary(c.kind, library, c.format, 1, width, height, &encoding, &length,
                                  data.data()),
              kBandStatusDone);
    EXPECT_EQ(encoding, c.kind);
    EXPECT_LT(length, image.size());
    EXPECT_EQ(Unpairs(data.data(), length), image);
    EXPECT_EQ(standIn_.read().mode, c.mode);
    EXPECT_EQ(standIn_.read().finishes, 1);
  }
  EXPECT_EQ(CompUnloadLibrary(library), 0);
}

TEST_F(CompInterfaceTest, LibraryFailuresAndOversizeResultsLeaveTheImageAsItWas) {
  CompInterface* library = Load(KRT_ZNCMP_LIBRARY);
  ASSERT_NE(library, nullptr);
  // The fixed seed gives the same noise in each run. Neighbouring bytes seldom match, so nearly
  // every byte needs a pair of its own.
  std::mt19937 rng(3);
  Bytes noise(125 * 20);
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
  const Bytes blank(125 * 20, 0);
  struct Case {
    const char* name;
    int failing;
    long long falseSize;
    const Bytes* image;
    int status;
    int gets;  // calls of zncmp_GetBitmap
  };
  const Case cases[] = {
      {"init refused", 2, -1, &blank, kBandStatusRefused, 0},
      {"compress refused", 3, -1, &blank, kBandStatusRefused, 0},
      {"get refused", 4, -1, &blank, kBandStatusRefused, 1},
      {"finish refused", 5, -1, &blank, kBandStatusRefused, 1},
      // Pairs of noise are twice the raw size: nothing is copied.
      {"larger than raw", 0, -1, &noise, kBandStatusNoFit, 0},
      {"size beyond the buffer", 0, 0x7FFFFFFF, &blank, kBandStatusNoFit, 0},
      {"empty result", 0, 0, &blank, kBandStatusRefused, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    standIn_.control(c.failing, c.falseSize);
    Bytes data = *c.image;
    // 0xEE is a marker: it must still be there after a failure, which shows that the encoding was
    // not written.
    BYTE encoding = 0xEE;
    DWORD length = static_cast<DWORD>(data.size());
    EXPECT_EQ(BandCompressLibrary(kBandEncodingLibraryOne, library, kBandFormatIndex, 1, 1000, 20,
                                  &encoding, &length, data.data()),
              c.status);
    // When finish is refused the compressed bytes have already been fetched, as gets is 1, and the
    // caller's buffer must hold the raw image even so.
    EXPECT_EQ(data, *c.image);
    EXPECT_EQ(length, c.image->size());
    EXPECT_EQ(encoding, 0xEE);
    EXPECT_EQ(standIn_.read().gets, c.gets);
    // Every compression the library started is finished.
    EXPECT_EQ(standIn_.read().finishes, c.failing == 2 ? 0 : 1);
  }
  standIn_.control(0, -1);
  EXPECT_EQ(CompUnloadLibrary(library), 0);
}

TEST_F(CompInterfaceTest, LibraryEncoderRefusesBadArguments) {
  CompInterface* library = Load(KRT_ZNCMP_LIBRARY);
  ASSERT_NE(library, nullptr);
  Bytes data(125 * 20, 0);
  BYTE encoding = 0xEE;
  DWORD length = static_cast<DWORD>(data.size());
  struct Case {
    const char* name;
    BYTE kind, format, bits;
    DWORD width, height, length;
    CompInterface* library;
  };
  // The full image needs 125 * 20 = 2500 bytes, exactly the length given, so 21 rows need 2625 and
  // are refused. The 8-bit case is 100 pixels wide to need only 2000 bytes, which leaves the depth
  // as the reason for its refusal.
  const Case cases[] = {
      {"kind 8", 8, kBandFormatIndex, 1, 1000, 20, length, library},
      {"no library", 7, kBandFormatIndex, 1, 1000, 20, length, nullptr},
      {"8 bits", 7, kBandFormatIndex, 8, 100, 20, length, library},
      {"direct colour", 7, kBandFormatDirect, 1, 1000, 20, length, library},
      {"data shorter than the image", 7, kBandFormatIndex, 1, 1000, 21, length, library},
      {"empty", 7, kBandFormatIndex, 1, 0, 20, length, library},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD n = c.length;
    EXPECT_EQ(BandCompressLibrary(c.kind, c.library, c.format, c.bits, c.width, c.height, &encoding,
                                  &n, data.data()),
              kBandStatusBadArgument);
    EXPECT_EQ(n, c.length);
  }
  EXPECT_EQ(encoding, 0xEE);
  EXPECT_EQ(CompUnloadLibrary(library), 0);
}

}  // namespace
