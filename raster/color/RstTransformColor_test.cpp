/*
 * Exercises the stage that runs a colour transformer over the lines of an image, the lists that
 * stack several such stages, and the two stages that select or insert channels. Most tests build a
 * small source with the test kit, put a stage on it, compare the header it reports and drain it to
 * compare the bytes. Draining also ends the chain, so those tests make no end() call. After a
 * refused create the source still belongs to the test, which ends it itself. A transformer that
 * counts its living copies shows who deletes it.
 */
#include "raster/color/RstTransformColor.h"

#include <gtest/gtest.h>

#include "raster/color/ColorTestKit.h"
#include "raster/color/CtExtendChannel.h"
#include "raster/color/CtSelectChannel.h"
#include "raster/color/RstExtendChannel.h"
#include "raster/color/RstSelectChannel.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

// A transformer that counts its living copies, to prove ownership.
class CountingInvert : public CtColorTransformer1To1xM<UIntNBit<8>, UIntNBit<8>> {
 public:
  // `alive` must outlive the object and its clones, because construction and destruction both
  // write through it. Passing false for `valid` gives a transformer that a stage has to refuse.
  explicit CountingInvert(int* alive, bool valid = true)
      : CtColorTransformer1To1xM(1), alive_(alive), valid_(valid) {
    ++*alive_;
  }
  // The implicit copy constructor would skip the increment while the destructor still decrements:
  // one object and one clone would then end at -1 instead of 0.
  CountingInvert(const CountingInvert& o)
      : CtColorTransformer1To1xM(o), alive_(o.alive_), valid_(o.valid_) {
    ++*alive_;
  }
  ~CountingInvert() override { --*alive_; }
  bool valid() const override { return valid_; }
  std::unique_ptr<ColorTransformer> clone() const override {
    return std::unique_ptr<ColorTransformer>(new CountingInvert(*this));
  }
  // Inverting twice restores the sample, 255 - (255 - v) = v, so a copy serves as the inverse. The
  // 0 beside it is the success status that the list's inverse() is checked for below.
  ColorTransformerInverse inverse() const override { return {clone(), 0}; }
  void transform_samples(RstSampleReader<UIntNBit<8>>& in, RstSampleWriter<UIntNBit<8>>& out,
                         unsigned pixels) const override {
    // With one channel on each side, exactly one sample is read and one written per pixel.
    for (unsigned p = 0; p < pixels; ++p) out.put(static_cast<std::uint8_t>(255 - in.get()));
  }

 private:
  // Shared by the copies and owned by the test, so it is not deleted here.
  int* alive_;
  bool valid_;
};

TEST(RstTransformColor, RunsTheTransformerOverEveryLine) {
  int alive = 0;
  {
    RstRead* src = color_test_source(color_test_header(3, 2, 8, 1, RstColorType::gray()),
                                     {{0, 1, 2}, {100, 200, 255}});
    RstRead* node =
        RstTransformColor::create(src, new CountingInvert(&alive), RstColorType::gray_reverse());
    ASSERT_NE(nullptr, node);
    // The count is still 1: the stage took over the pointer it was given, and no second copy is
    // alive beside it.
    EXPECT_EQ(1, alive);
    EXPECT_EQ(RstColorType::gray_reverse(), RstHeader(*node).color_type);
    EXPECT_EQ((Lines{{255, 254, 253}, {155, 55, 0}}), color_test_drain(node));
  }
  EXPECT_EQ(0, alive) << "the stage deletes its transformer";
}

// The transformer is handed over as soon as create() is called, so each failure must delete it: a
// coded input, a null input, a transformer that says it is invalid, and a report that throws.
TEST(RstTransformColor, FailedCreateDeletesTheTransformer) {
  int alive = 0;
  RstHeader coded = color_test_header(3, 1, 8, 1, RstColorType::gray());
  coded.encode_type = RstEncodeType::kPackBits;
  {
    // While this scope lives, errors are recorded and a failing create() returns null. Once it has
    // closed, the same failure throws, which the last part of the test relies on.
    RstTestReportScope reports;
    RstRead* src = color_test_source(coded, {});
    EXPECT_EQ(nullptr, RstTransformColor::create(src, new CountingInvert(&alive), nullptr));
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstTransformColor::create()"));
    EXPECT_EQ(0, alive);
    EXPECT_EQ(nullptr, RstTransformColor::create(nullptr, new CountingInvert(&alive), nullptr));
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstTransformColor::create()"));
    EXPECT_EQ(0, alive);
    RstRead* plain = color_test_source(color_test_header(3, 1, 8, 1, RstColorType::gray()), {});
    // The input is acceptable here and the refusal comes from valid() returning false. It is found
    // in initiate(), after the node exists, hence the different text in the report.
    EXPECT_EQ(nullptr,
              RstTransformColor::create(plain, new CountingInvert(&alive, false), nullptr));
    EXPECT_TRUE(reports.has_error(RST_STATUS_NO_MEMORY, "RstTransformColor::initiate()"));
    EXPECT_EQ(0, alive);
    // The half-made node must have unlinked itself, or the source would keep a pointer to a
    // deleted output.
    EXPECT_TRUE(plain->outputs().empty());
    plain->end();
    src->end();
  }
  // With the default observer the failure throws and nothing leaks.
  RstRead* src = color_test_source(coded, {});
  // The exception leaves create() in the middle, so the transformer has to be freed during
  // unwinding and not by a statement after the report.
  EXPECT_THROW(RstTransformColor::create(src, new CountingInvert(&alive), nullptr), RstStatus);
  EXPECT_EQ(0, alive);
  src->end();
}

TEST(RstTransformColor, PartialPixelAtTheLineEndIsDropped) {
  // 7 bytes of 8-bit RGB: two whole pixels and one byte left over.
  RstTestSource::Config config;
  config.header = color_test_header(2, 1, 8, 3, RstColorType::rgb());
  // Two RGB pixels need 2 x 3 = 6 bytes; this sets the source's line to one byte more than the
  // header implies.
  config.line_bytes = 7;
  config.lines = {{1, 2, 3, 4, 5, 6, 7}};
  RstRead* node = RstSelectChannel::create(RstTestSource::create(config), 2, nullptr);
  ASSERT_NE(nullptr, node);
  // 7 / 3 gives 2 whole pixels, and one 8-bit channel of each makes 2 bytes. The seventh byte must
  // not begin a third pixel.
  EXPECT_EQ(2u, node->line_bytes());
  EXPECT_EQ((Lines{{3, 6}}), color_test_drain(node));
}

TEST(RstTransformColor, PadBitsOfPackedOutputAreZero) {
  // Channel 0 of 3 pixels of 2 one-bit channels (pad bits of the input 0): the
  // caller's bits after those written come out 0.
  RstRead* src =
      color_test_source(color_test_header(3, 1, 1, 2, RstColorType::unknown()), {{0xFC}});
  // This test reads the line directly instead of draining the node, so the smart pointer has to
  // end the chain.
  std::unique_ptr<RstRead, RstEnd> node(RstSelectChannel::create(src, 0, nullptr));
  ASSERT_TRUE(node);
  // The buffer starts as all ones so that untouched pad bits would show. 0xFC holds the pixels 11
  // 11 11 and two pad bits; channel 0 gives 111, and zero padding makes 1110 0000 = 0xE0. Without
  // the padding the byte would stay 0xFF.
  std::uint8_t line = 0xFF;
  ASSERT_EQ(1u, node->read(&line));
  EXPECT_EQ(0xE0, line);
}

TEST(RstTransformColor, ListBuildsOneStagePerTransformer) {
  int alive = 0;
  ColorTransformerList list;
  for (int i = 0; i < 3; ++i) list.push_back(new CountingInvert(&alive));
  RstTestLog log;
  RstRead* src =
      color_test_source(color_test_header(2, 1, 8, 1, RstColorType::gray()), {{5, 250}}, &log);
  // An empty list adds no stage, so the input itself comes back and can be used for the real chain
  // below.
  EXPECT_EQ(src, RstTransformColor::create_previous(src, ColorTransformerList()));
  RstRead* node =
      RstTransformColor::create_from_list<RstTransformColor>(src, list, nullptr, "test::create()");
  ASSERT_NE(nullptr, node);
  // The list keeps its own three objects and each stage owns a clone, 3 + 3 = 6. Ending the chain
  // frees the clones only, which is why 3 remain after the drain.
  EXPECT_EQ(6, alive) << "three stages hold clones";
  // Three inversions: one inversion.
  EXPECT_EQ((Lines{{250, 5}}), color_test_drain(node));
  EXPECT_EQ(3, alive);
  // Ending the last stage must reach through all three to the source and delete it exactly once.
  EXPECT_EQ(std::vector<std::string>{"source"}, log.deleted());
}

TEST(RstTransformColor, ListWithInvalidEntryFails) {
  int alive = 0;
  ColorTransformerList list;
  // The invalid entry comes first and a valid one follows, so the whole list must be refused
  // rather than only its bad entry skipped.
  list.push_back(new CountingInvert(&alive, false));
  list.push_back(new CountingInvert(&alive));
  RstTestReportScope reports;
  RstRead* src = color_test_source(color_test_header(2, 1, 8, 1, RstColorType::gray()), {});
  EXPECT_EQ(nullptr, RstTransformColor::create_previous(src, list));
  EXPECT_TRUE(reports.has_error(RST_STATUS_NO_MEMORY, "RstTransformColor::create_previous()"));
  src->end();
}

// The list widens pixels from 1 to 2 to 4 channels. Its inverse must undo the last step first, so
// it goes from 4 to 2 and then from 2 to 1.
TEST(ColorTransformerList, InverseReversesTheOrder) {
  ColorTransformerList list;
  list.push_back(new CtExtendChannel<UIntNBit<8>>(1, 2, 0));
  list.push_back(new CtExtendChannel<UIntNBit<8>>(2, 4, 1));
  // Starts at a value that success does not produce, so the 0 checked below proves that inverse()
  // wrote it.
  int status = -9;
  ColorTransformerList inv = list.inverse(&status);
  ASSERT_EQ(0, status);
  ASSERT_EQ(2u, inv.size());
  EXPECT_EQ(4, inv[0]->in_channels());
  EXPECT_EQ(2, inv[0]->channels());
  EXPECT_EQ(1, inv[1]->channels());
  // Dropped channels cannot be restored, so one selection in the list leaves the whole inverse
  // empty, even though the other two entries can be inverted.
  list.push_back(new CtSelectChannel<UIntNBit<8>>(1, 1, 0));
  EXPECT_TRUE(list.inverse(&status).empty());
  EXPECT_EQ(2, status);
}

TEST(RstSelectChannel, KeepsChannels) {
  struct Case {
    const char* name;
    RstHeader header;
    unsigned first, count;
    Lines in, want;
    std::uint32_t channels;
  };
  // In the 1-bit case the three bytes are 001 repeated eight times, with pixels crossing byte
  // borders; the third bit of each pixel is 1, which packs to 0xFF. In the 16-bit case channel 1
  // is the second pair of bytes, 3 and 4.
  const Case cases[] = {
      {"G and B of RGB",
       color_test_header(2, 1, 8, 3, RstColorType::rgb()),
       1,
       2,
       {{1, 2, 3, 4, 5, 6}},
       {{2, 3, 5, 6}},
       2},
      {"channel 2 of 1-bit RGB",
       color_test_header(8, 1, 1, 3, RstColorType::rgb()),
       2,
       1,
       {{0x24, 0x92, 0x49}},
       {{0xFF}},
       1},
      {"16 bits",
       color_test_header(1, 1, 16, 2, RstColorType::unknown()),
       1,
       1,
       {{1, 2, 3, 4}},
       {{3, 4}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstRead* node = RstSelectChannel::create(color_test_source(c.header, c.in), c.first, c.count,
                                             RstColorType::gray());
    ASSERT_NE(nullptr, node);
    const RstHeader h(*node);
    EXPECT_EQ(c.channels, h.samples_per_pixel);
    EXPECT_EQ(c.header.bits_per_sample, h.bits_per_sample);
    // The type passed to create() is reported as given, even for the two-channel case.
    EXPECT_EQ(RstColorType::gray(), h.color_type);
    EXPECT_EQ(c.want, color_test_drain(node));
  }
}

TEST(RstSelectChannel, WholePixelPassesAndBadRunsAreRefused) {
  RstRead* one = color_test_source(color_test_header(2, 1, 8, 1, RstColorType::gray()), {});
  // Selecting all channels returns the input unchanged. The requested type is not applied then:
  // the header still says gray although L* was asked for.
  EXPECT_EQ(one, RstSelectChannel::create(one, 0, RstColorType::lstar()));
  EXPECT_EQ(RstColorType::gray(), RstHeader(*one).color_type);
  one->end();
  struct Case {
    const char* name;
    RstHeader header;
    unsigned first, count;
    int code;
  };
  // Three channels from 1 would end at 4 in a pixel of 3. In the "past the pixel" case first +
  // count wraps in 32 bits, 0xFFFFFFFF + 2 = 1, so a bounds check on the plain sum would let it
  // through.
  const Case cases[] = {
      {"three from 1", color_test_header(2, 1, 8, 3, RstColorType::rgb()), 1, 3,
       RST_STATUS_BAD_ARGUMENT},
      {"none", color_test_header(2, 1, 8, 3, RstColorType::rgb()), 0, 0, RST_STATUS_BAD_ARGUMENT},
      {"past the pixel", color_test_header(2, 1, 8, 3, RstColorType::rgb()), 0xFFFFFFFFu, 2,
       RST_STATUS_BAD_ARGUMENT},
      {"4-bit samples", color_test_header(2, 1, 4, 3, RstColorType::rgb()), 0, 1,
       RST_STATUS_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstRead* src = color_test_source(c.header, {});
    EXPECT_EQ(nullptr, RstSelectChannel::create(src, c.first, c.count, nullptr));
    EXPECT_TRUE(reports.has_error(c.code, "RstSelectChannel::create()"));
    // One refusal gives one report, with none added by a deeper layer.
    EXPECT_EQ(1u, reports.errors().size());
    src->end();
  }
}

TEST(RstExtendChannel, PlacesChannels) {
  struct Case {
    const char* name;
    RstHeader header;
    unsigned position, channels;
    const RstColorType* type;
    Lines in, want;
  };
  // Channels that the input does not fill come out as 0: gray reverse 7 placed at position 3 of 4
  // becomes 0, 0, 0, 7.
  const Case cases[] = {
      {"gray reverse as K",
       color_test_header(2, 1, 8, 1, RstColorType::gray_reverse()),
       3,
       4,
       RstColorType::cmyk(),
       {{7, 9}},
       {{0, 0, 0, 7, 0, 0, 0, 9}}},
      {"3 at 1 of 4",
       color_test_header(1, 1, 8, 3, RstColorType::rgb()),
       1,
       4,
       nullptr,
       {{1, 2, 3}},
       {{0, 1, 2, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstRead* node =
        RstExtendChannel::create(color_test_source(c.header, c.in), c.position, c.channels, c.type);
    ASSERT_NE(nullptr, node);
    const RstHeader h(*node);
    EXPECT_EQ(c.channels, h.samples_per_pixel);
    // A null type keeps the colour type of the input.
    EXPECT_EQ(c.type ? c.type : c.header.color_type, h.color_type);
    EXPECT_EQ(c.want, color_test_drain(node));
  }
}

TEST(RstExtendChannel, SamePixelPassesAndNarrowerIsRefused) {
  RstRead* four = color_test_source(color_test_header(2, 1, 8, 4, RstColorType::cmyk()), {});
  EXPECT_EQ(four, RstExtendChannel::create(four, 0, 4, nullptr));
  RstTestReportScope reports;
  // Four channels cannot fit into three. The refusal leaves the input usable, so the same source
  // is ended below.
  EXPECT_EQ(nullptr, RstExtendChannel::create(four, 0, 3, nullptr));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstExtendChannel::create()"));
  four->end();
}

TEST(RstExtendChannel, FixedPointSamplesKeepTheirFormat) {
  RstHeader h = color_test_header(1, 1, 32, 1, RstColorType::unknown());
  h.sample_format = RstSampleFormat::kFixedPoint;
  RstRead* node = RstExtendChannel::create(color_test_source(h, {{1, 2, 3, 4}}), 1, 2, nullptr);
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(RstSampleFormat::kFixedPoint, RstHeader(*node).sample_format);
  // At position 1 of 2, a whole 32-bit zero sample comes first, and the four input bytes follow in
  // their old order.
  EXPECT_EQ((Lines{{0, 0, 0, 0, 1, 2, 3, 4}}), color_test_drain(node));
}

}  // namespace
