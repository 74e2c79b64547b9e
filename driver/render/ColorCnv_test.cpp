/*
 * Checks how a conversion object is built from the settings, how it turns pixels, palettes and
 * solid colours into output, and how images are gathered into batches for a loadable colour
 * engine. The plain fixture puts settings items on a sample PDEV, creates the object from them and
 * calls the conversion directly. The engine fixture goes further: it announces a picture, queues
 * pixels in a job's image list and lets a flush run the engine over them. Settings must be in
 * place before the object is created, and a batch must be announced before its pixels are queued.
 */
#include "driver/render/ColorCnv.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "driver/common/testing/PdevTestSupport.h"
#include "driver/render/ImgLnk.h"
#include "driver/render/testing/BltTestJob.h"
#include "driver/render/testing/IccTestProfile.h"
#include "driver/render/testing/LosslessTestDecoder.h"
#include "driver/settings/base/Res.h"
#include "platform/files/file_api.h"
#include "platform/files/path_map.h"
#include "platform/modules/modules.h"
#include "platform/system/global_memory.h"
#include "platform/system/system_root.h"
#include "platform/text/wide_string.h"
#include "platform/ui/message_box.h"
#include "platform/ui/user_agent.h"

namespace {

using Bytes = std::vector<BYTE>;

struct CnvEnd {
  // The destroy call takes the address of a pointer, so it gets that of the parameter, a local
  // copy; what it writes there does not reach the unique_ptr. A null holder does not come here,
  // since unique_ptr skips its deleter for null.
  void operator()(ColorCnvObject* o) const { ColorCnvDestroy(&o); }
};
using CnvHolder = std::unique_ptr<ColorCnvObject, CnvEnd>;

// The stand-in engine's controls (see testing/VmcTestEngine.cpp).
struct Engine {
  // Must stay the first member: members are initialised in the order of declaration, and both
  // function pointers below are looked up through this handle.
  HMODULE module = LoadLibraryA(KRT_VMC_LIBRARY);
  void (*control)(int,
                  int) = reinterpret_cast<void (*)(int, int)>(GetProcAddress(module,
                                                                             "VmcTestControl"));
  void (*counts)(long long*, int*, int*, int*, int*) =
      reinterpret_cast<void (*)(long long*, int*, int*, int*, int*)>(
          GetProcAddress(module, "VmcTestCounts"));
  ~Engine() { FreeLibrary(module); }
  // The library reports its five counters in one call through pointers, so the ones not wanted
  // still need somewhere to go.
  long long pixels() const {
    long long p = 0;
    int b, c, d, f;
    counts(&p, &b, &c, &d, &f);
    return p;
  }
  int converts() const {
    long long p = 0;
    int b, c = 0, d, f;
    counts(&p, &b, &c, &d, &f);
    return c;
  }
};

class ColorCnvTest : public testing::Test {
 protected:
  // The user agent is one instance shared by the whole process, so scripted answers and recorded
  // boxes of an earlier test are dropped first. A derived fixture has to call this before its own
  // steps.
  void SetUp() override {
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
    // A fatal check, because the lines below go through the pointer.
    ASSERT_NE(t_, nullptr);
    // The colour model's defaults set no conversion; make sure of it.
    t_->set(270, 0);
    t_->set(286, 0);
    t_->set(291, 0);
    t_->set(1314, 0);
    t_->set(273, 0);
    t_->set(293, 4);  // colour handling that leaves the colour items on
  }
  void TearDown() override { platform::UserAgent::instance().reset(); }
  // Points into the live PDEV, so an item set later in a test is seen by the next create() without
  // fetching the settings again.
  const SettingsBuffer* settings() { return &t_->pdev.settings; }
  // The holder comes back empty when creation fails, and the code is then in result. Both trailing
  // arguments are null here, so no resource module is given and a warning shows its fallback text.
  CnvHolder create(int* result = nullptr) {
    ColorCnvObject* object = nullptr;
    const int r = ColorCnvCreate(&object, settings(), nullptr, nullptr);
    if (result != nullptr) *result = r;
    return CnvHolder(object);
  }
  // The colour folder of the system root, as a POSIX path, made.
  std::string colourFolder() {
    WCHAR system[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    std::string out;
    // EXPECT and not ASSERT: a fatal check returns without a value, which a function returning a
    // string cannot do. The length n from the system call leaves out the terminator, so the folder
    // suffix joins directly.
    EXPECT_EQ(platform::resolve_path(std::u16string(system, n) + u"\\spool\\drivers\\color", &out),
              ERROR_SUCCESS);
    std::filesystem::create_directories(out);
    return out;
  }
  void writeProfile(const std::string& name, const icc_test::Bytes& profile) {
    // The stream is a temporary that closes at the end of the statement, so the profile is
    // completely written before a test creates an object that reads it.
    std::ofstream(colourFolder() + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(profile.data()), std::streamsize(profile.size()));
  }

  // Declared before the PDEV, so the test root is set up first and taken down last; the PDEV lives
  // entirely within it.
  platform::ScopedTestRoot root_;
  std::unique_ptr<pdev_test::TestPdev> t_ = pdev_test::MakeSamplePdev("KRTC55F.DDD");
};

TEST_F(ColorCnvTest, NoColourSettingCopiesUnchanged) {
  int result = 0;
  CnvHolder object = create(&result);
  ASSERT_EQ(result, 0);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->features, 0);
  ImageLinkState* links = nullptr;
  ASSERT_EQ(ImgLnkCreate(&links), 0);
  const Bytes pixels = {1, 2, 3, 200, 100, 50};
  // After the pixels come width 2, height 1, the depth, then the kind and code of the raster
  // operation and the caller, the same values the batch check compares.
  ASSERT_EQ(ColorCnvPrepareImage(object.get(), links, settings(), &t_->pdev, pixels.data(), 2, 1,
                                 24, 2, 0xCC, 1),
            0);
  Bytes out(6, 0);
  // Format 4 goes with direct 24-bit pixels and needs no palette, hence the two nulls and the
  // count 0. The answer 1 stands for converted pixels; the palette case below gets 2.
  EXPECT_EQ(ColorCnvConvertImage(object.get(), pixels.data(), out.data(), 2, 1, nullptr, nullptr, 0,
                                 4, 24),
            1);
  EXPECT_EQ(out, pixels);
  EXPECT_EQ(ColorCnvGetMode(object.get()), 3);
  ImgLnkDestroy(&links);
}

TEST_F(ColorCnvTest, MonochromeOutputTurnsAPaletteGrey) {
  t_->set(270, 1);
  CnvHolder object = create();
  ASSERT_NE(object, nullptr);
  ImageLinkState* links = nullptr;
  ASSERT_EQ(ImgLnkCreate(&links), 0);
  const Bytes indices = {0, 1, 2};
  ASSERT_EQ(ColorCnvPrepareImage(object.get(), links, settings(), &t_->pdev, indices.data(), 3, 1,
                                 8, 2, 0xCC, 1),
            0);
  const Bytes palette = {255, 255, 255, 0, 0, 0, 0, 0, 255};
  // Three bytes an entry would fill this buffer, but the grey result takes one byte an entry, so
  // just the first three are compared.
  Bytes grey(9, 0xEE);
  Bytes pixelsOut(3, 0);
  EXPECT_EQ(ColorCnvConvertImage(object.get(), indices.data(), pixelsOut.data(), 3, 1,
                                 palette.data(), grey.data(), 3, 11, 8),
            2);
  // Entries are blue, green, red and the grey is inverted: white gives 0, black 255. Pure red
  // gives (77 * 255) >> 8 = 76, and 255 - 76 = 179.
  EXPECT_EQ((Bytes{grey[0], grey[1], grey[2]}), (Bytes{0, 255, 179}));
  ImgLnkDestroy(&links);
}

TEST_F(ColorCnvTest, BuiltInTransformFromTheSettings) {
  struct Case {
    LONG white, gamma;
    bool built;
  };
  // Settings values are codes, not measures: white 0 selects 5000 and 2 selects 9300, gamma 3
  // selects 22 and 0 selects 10. White 3 is refused although gamma 3 is accepted in the first row.
  // A refused pair does not fail the creation: the feature bit stays set and only the transform is
  // absent.
  for (const Case& c : {Case{0, 3, true}, Case{2, 0, true}, Case{3, 3, false}, Case{1, 7, false}}) {
    SCOPED_TRACE(testing::Message() << c.white << " " << c.gamma);
    t_->set(286, 1);
    t_->set(287, static_cast<ULONGLONG>(c.white));
    t_->set(288, static_cast<ULONGLONG>(c.gamma));
    CnvHolder object = create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->features & kColorCnvBuiltIn, kColorCnvBuiltIn);
    EXPECT_EQ(object->builtIn != nullptr, c.built);
    if (!c.built) continue;
    ColorTransform expected{};
    ColorTransformReset(&expected);
    ASSERT_EQ(
        ColorTransformSetStandard(&expected, c.white == 0 ? 5000 : 9300, c.gamma == 3 ? 22 : 10),
        0);
    // No image is prepared in this test, so the step is switched on by hand; otherwise the
    // conversion would not be told to run the transform.
    object->steps = kColorCnvStepBuiltIn;
    const Bytes pixels = {30, 120, 220};
    Bytes ours(3), theirs(3);
    EXPECT_EQ(ColorCnvConvertImage(object.get(), pixels.data(), ours.data(), 1, 1, nullptr, nullptr,
                                   0, 4, 24),
              1);
    // The expected bytes come from a transform set up separately with the same two values, so the
    // test checks the mapping of the codes and not fixed colours.
    ColorTransformApply(&expected, pixels.data(), theirs.data(), 1);
    EXPECT_EQ(ours, theirs);
  }
}

TEST_F(ColorCnvTest, ProfilesFromTheColourFolderAndTheWarning) {
  // Just this one name exists in the colour folder, so any other name in the table below has to
  // end in the warning.
  writeProfile("monitor.icc", icc_test::MonitorProfile());
  // A usable profile outside the system root: a path from the settings must
  // not reach it, whole or relative with enough steps up.
  const std::filesystem::path outside = std::filesystem::temp_directory_path() /
                                        ("krt-outside-" + std::to_string(::getpid()) + ".icc");
  {
    const icc_test::Bytes profile = icc_test::MonitorProfile();
    std::ofstream(outside, std::ios::binary)
        .write(reinterpret_cast<const char*>(profile.data()), std::streamsize(profile.size()));
  }
  const std::u16string outsideName = platform::utf8_to_utf16(outside.string());
  // Ends up as thirteen steps up followed by the absolute path. That path begins with a slash,
  // which joins the two parts, and the loop below turns the slashes into backslashes so that the
  // whole reads as one relative path.
  std::u16string climbing = u"..";
  for (int i = 0; i < 12; ++i) climbing += u"\\..";
  climbing += platform::utf8_to_utf16(outside.string());
  for (char16_t& c : climbing)
    if (c == u'/') c = u'\\';
  // One creation: the two profile names, whether images share the first profile, the scripted
  // button presses, and the outcome. The two loaded flags are compared only in rows whose result
  // is 0, since a failed creation leaves no object to look into.
  struct Case {
    const char16_t* profile1;
    const char16_t* profile2;
    LONG imagesUseProfile1;
    std::vector<int> answers;
    int result;
    bool profile1Loaded, imageProfile;
    int boxes;
  };
  // A profile that cannot be used raises one box. OK goes on without correction: the object is
  // created, but neither profile is kept, even when the second name is good. Cancel fails the
  // creation with -3 for the first profile and -4 for the second. The rows with outside paths
  // point at a profile that would load, so their -3 comes from the location and not from the
  // contents.
  const Case cases[] = {
      {u"monitor.icc", u"monitor.icc", 0, {}, 0, true, true, 0},
      {u"monitor.icc", u"", 1, {}, 0, true, true, 0},
      {u"missing.icc", u"monitor.icc", 0, {IDOK}, 0, false, false, 1},
      {u"missing.icc", u"monitor.icc", 0, {IDCANCEL}, -3, false, false, 1},
      {u"monitor.icc", u"missing.icc", 0, {IDCANCEL}, -4, true, false, 1},
      {u"missing.icc", u"", 1, {IDOK}, 0, false, false, 1},
      // Outside the folders the driver may use.
      {outsideName.c_str(), u"", 1, {IDCANCEL}, -3, false, false, 1},
      {climbing.c_str(), u"", 1, {IDCANCEL}, -3, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << platform::utf16_to_utf8(c.profile1) << " "
                                    << platform::utf16_to_utf8(c.profile2));
    // Boxes are counted per row, so the record and any unused answers of the row before must go
    // before the new script is set.
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
    platform::UserAgent::instance().script_answers(c.answers);
    t_->set(286, 2);
    t_->set(1303, 1);
    t_->set(1304, 1);
    t_->set(1305, static_cast<ULONGLONG>(c.imagesUseProfile1));
    t_->setText(289, c.profile1);
    // Rows with an empty second name let images use the first profile. The name x has no file, so
    // a lookup of it would raise a box, and the second row expects none.
    t_->setText(290, c.profile2[0] != 0 ? c.profile2 : u"x");
    int result = 1;
    CnvHolder object = create(&result);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(object == nullptr, c.result != 0);
    const auto shown = platform::UserAgent::instance().shown();
    // Fatal on a mismatch, because the block below reads the first box.
    ASSERT_EQ(static_cast<int>(shown.size()), c.boxes);
    if (c.boxes == 1) {
      EXPECT_EQ(shown[0].caption, u"not use message");
      EXPECT_EQ(shown[0].type, MB_OKCANCEL | MB_ICONINFORMATION);
      EXPECT_NE(shown[0].text.find(u"ICCプロファイルが使用できません。"), std::u16string::npos);
    }
    if (object == nullptr) continue;
    EXPECT_EQ(object->profile1 != nullptr, c.profile1Loaded);
    EXPECT_EQ(object->imageProfile != nullptr, c.imageProfile);
  }
  std::filesystem::remove(outside);
}

TEST_F(ColorCnvTest, TheWarningTakesItsTextFromTheResources) {
  // The module has to stay loaded through the creation, which takes the text of the warning from
  // it; it is released at the end.
  ResModule* resources = ResLoadModule(platform::utf8_to_utf16(KRT_IVREL).c_str());
  ASSERT_NE(resources, nullptr);
  platform::UserAgent::instance().script_answers({IDCANCEL});
  t_->set(286, 2);
  t_->set(1303, 1);
  t_->setText(289, u"absent.icc");
  ColorCnvObject* object = nullptr;
  EXPECT_EQ(ColorCnvCreate(&object, settings(), resources, nullptr), -3);
  EXPECT_EQ(object, nullptr);
  const auto shown = platform::UserAgent::instance().shown();
  ASSERT_EQ(shown.size(), 1u);
  // The name from the settings is put into the resource text, and the caller's pointer stays null
  // after Cancel.
  EXPECT_EQ(shown[0].text,
            u"The ICC profile absent.icc cannot be used.\nPrinting goes on without colour "
            u"correction.");
  ResFreeModule(resources);
}

TEST_F(ColorCnvTest, BatchCheckTable) {
  ImageLinkState* links = nullptr;
  ASSERT_EQ(ImgLnkCreate(&links), 0);
  struct Step {
    LONG width, height;
    WORD bits;
    BYTE ropKind;
    DWORD rop;
    WORD caller;
    int answer;
  };
  // The rows share one state and build on each other, so their order matters. Answer 6 stores a
  // new key, 7 joins the batch, 8 drops the key. Joining by one dimension clears the other: 300x90
  // joins 600x90 by height and clears the width, so 300x80 starts anew although the width just
  // seen was also 300. A change of caller starts a new batch with 6, unlike a change of raster
  // operation, which answers 8.
  const Step steps[] = {
      {1200, 100, 24, 2, 0xCC, 1, 6},  // a new batch
      {1200, 80, 24, 2, 0xCC, 1, 7},   // same width: the height is cleared
      {1200, 70, 24, 2, 0xCC, 1, 7},   // the width alone must match
      {600, 90, 24, 2, 0xCC, 1, 6},    // a new batch
      {300, 90, 24, 2, 0xCC, 1, 7},    // same height: the width is cleared
      {300, 80, 24, 2, 0xCC, 1, 6},    // the height alone must match
      {300, 80, 24, 2, 0x66, 1, 8},    // another raster operation
      {300, 80, 24, 2, 0xCC, 1, 6},    // the key was cleared
      {300, 80, 8, 2, 0xCC, 1, 8},     // another depth
      {300, 80, 32, 2, 0xCC, 1, 6},   {300, 80, 32, 2, 0xCC, 2, 6},  // another caller
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " " << s.bits);
    EXPECT_EQ(ColorCnvBatchCheck(links, s.width, s.height, s.bits, s.ropKind, s.rop, s.caller),
              s.answer);
  }
  EXPECT_EQ(ColorCnvBatchCheck(nullptr, 1, 1, 24, 2, 0xCC, 1), -1);
  ImgLnkDestroy(&links);
}

// A job with a colour engine: the image list, the conversion object and the
// PDEV that the band flush reaches.
class ColorCnvEngineTest : public ColorCnvTest {
 protected:
  // The settings go on the job's own PDEV, not on the one of the base fixture, and before the
  // creation that reads them.
  void SetUp() override {
    ColorCnvTest::SetUp();
    ASSERT_TRUE(job_.ok());
    job_.t->set(293, 4);
    job_.t->set(291, 1);
    ASSERT_EQ(job_.createBlt(), 0);
    ColorCnvObject* object = nullptr;
    ASSERT_EQ(ColorCnvCreate(&object, &job_.t->pdev.settings, nullptr, nullptr), 0);
    // Ownership passes to the holder before the next fatal check, so a failed engine load still
    // frees the object.
    object_.reset(object);
    ASSERT_EQ(
        ColorCnvLoadEngine(object, platform::utf8_to_utf16(KRT_VMC_LIBRARY).c_str(), u"engine.dat"),
        0);
    links_ = job_.links();
    // The PDEV only borrows the object. This link is how a band flush, which is handed just the
    // PDEV, finds the conversion.
    job_.pdev()->objects.colorCnv = object;
    // Both switches off: the first makes the engine decline a batch, the second makes it fail. A
    // test that wants either sets it after this point.
    engine_.control(0, 0);
  }
  void queue(DWORD width, DWORD height, BYTE value) { job_.queue(width, height, value); }
  BYTE firstByte() { return job_.firstByte(); }
  // Announces a picture without queuing it. The size given here drives the batch check, while the
  // pixels that get converted come from queue(), so 1200x100 can be announced and 4x2 queued.
  int prepare(LONG width, LONG height, DWORD rop = 0xCC) {
    const BYTE pixel[3] = {};
    return ColorCnvPrepareImage(object_.get(), links_, &job_.t->pdev.settings, job_.pdev(), pixel,
                                width, height, 24, 2, rop, 1);
  }

  // Destruction runs upwards from the last member, so the engine library keeps this reference
  // until the conversion object and the job are gone.
  Engine engine_;
  blt_test::BltTestJob job_;
  CnvHolder object_;  // freed before the job
  ImageLinkState* links_ = nullptr;
};

TEST_F(ColorCnvEngineTest, StripsOfOnePictureFormOneBatch) {
  ASSERT_EQ(prepare(1200, 100), 0);
  EXPECT_EQ(ColorCnvGetMode(object_.get()), 4);
  queue(4, 2, 10);
  // The width 1200 matches, so this strip joins the batch and the image already queued stays in
  // the list.
  ASSERT_EQ(prepare(1200, 80), 0);
  EXPECT_EQ(links_->count, 1u);  // no flush within the batch
  queue(4, 1, 20);
  EXPECT_EQ(ColorCnvGetMode(object_.get()), 4);
  // The batch is converted as a whole when the engine flushes the band.
  ASSERT_EQ(ColorCnvFlushImages(object_.get(), links_, 1), 0);
  // 4 * 2 + 4 * 1 = 12 pixels are counted over the two images, with one conversion for each image.
  // The engine inverts bytes, so the first one goes from 10 to 255 - 10 = 245.
  EXPECT_EQ(engine_.pixels(), 12);
  EXPECT_EQ(engine_.converts(), 2);
  EXPECT_EQ(firstByte(), 245);
}

TEST_F(ColorCnvEngineTest, ANewBatchFlushesTheBandFirst) {
  ASSERT_EQ(prepare(1200, 100), 0);
  queue(4, 2, 10);
  // Neither 600 nor 90 matches the stored key, so the 8 pixels already queued are converted and
  // flushed before the new batch begins. The mode stays 4: the engine remains on.
  ASSERT_EQ(prepare(600, 90), 0);
  EXPECT_EQ(links_->count, 0u);
  EXPECT_EQ(engine_.pixels(), 8);
  EXPECT_EQ(ColorCnvGetMode(object_.get()), 4);
}

TEST_F(ColorCnvEngineTest, AnotherRasterOperationTurnsTheEngineOff) {
  ASSERT_EQ(prepare(1200, 100), 0);
  queue(4, 2, 10);
  // Same size but another raster operation: the queue is flushed as for a new batch, and the mode
  // drops to 3, the value an object without any colour setting reports.
  ASSERT_EQ(prepare(1200, 100, 0x66), 0);
  EXPECT_EQ(links_->count, 0u);
  EXPECT_EQ(ColorCnvGetMode(object_.get()), 3);
}

TEST_F(ColorCnvEngineTest, DecliningTheBatchKeepsTheFirstPass) {
  // The engine still counts the 8 pixels but converts none. Declining is not an error: the flush
  // succeeds, the bytes stay as queued and the mode falls back to 3.
  engine_.control(1, 0);
  ASSERT_EQ(prepare(1200, 100), 0);
  queue(4, 2, 10);
  ASSERT_EQ(ColorCnvFlushImages(object_.get(), links_, 1), 0);
  EXPECT_EQ(engine_.pixels(), 8);
  EXPECT_EQ(engine_.converts(), 0);
  EXPECT_EQ(firstByte(), 10);
  EXPECT_EQ(ColorCnvGetMode(object_.get()), 3);
}

TEST_F(ColorCnvEngineTest, AFailingEngineFailsTheFlush) {
  engine_.control(0, 1);
  ASSERT_EQ(prepare(1200, 100), 0);
  queue(4, 2, 10);
  // Unlike a declined batch, a failure reaches the caller as -6, and the queued bytes are left as
  // they were.
  EXPECT_EQ(ColorCnvFlushImages(object_.get(), links_, 1), -6);
  EXPECT_EQ(firstByte(), 10);
}

TEST_F(ColorCnvEngineTest, TheBandFlushConvertsRotatesCompressesAndRemoves) {
  job_.pdev()->objects.blt->compressionKind = 8;
  job_.pdev()->job.settings.rotationBuffer = 1;
  ASSERT_EQ(prepare(1200, 100), 0);
  // The sides differ so that the quarter turn shows in the record: 65x70 goes in and 70x65 comes
  // out.
  const std::vector<BYTE> pixels = blt_test::Gradient(65, 70);
  ASSERT_EQ(job_.queuePixels(65, 70, pixels), 0);
  ASSERT_EQ(BltFlushBand(job_.pdev(), 1), 0);
  EXPECT_EQ(links_->count, 0u);
  EXPECT_EQ(engine_.converts(), 1);
  const auto& written = blt_test::BltTestJob::written();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].record.width, 70u);
  EXPECT_EQ(written[0].record.height, 65u);
  EXPECT_EQ(written[0].encoding, 8);
  // The stream holds the engine's colours (every byte inverted), turned.
  std::vector<BYTE> expected = blt_test::TurnedClockwise(pixels, 65, 70);
  // Inversion works on single bytes and the turn only moves pixels, so the expected picture is the
  // same whichever is done first.
  for (BYTE& b : expected) b = static_cast<BYTE>(255 - b);
  lossless_test::Decoder decoder(70, 65, 3);
  ASSERT_TRUE(decoder.decode(written[0].bytes.data(), written[0].bytes.size())) << decoder.error();
  EXPECT_EQ(decoder.pixels(), expected);
}

TEST(ColorCnvEngineLoad, MissingLibraryOrEntryLeavesNoEngine) {
  // One object serves the three attempts: a failed load answers 1 and leaves handle and library
  // empty, so another load can follow.
  ColorCnvObject object{};
  EXPECT_EQ(ColorCnvLoadEngine(&object, u"/nonexistent/libvmc.so", u"engine.dat"), 1);
  EXPECT_EQ(object.engineHandle, 0u);
  EXPECT_EQ(
      ColorCnvLoadEngine(&object, platform::utf8_to_utf16(KRT_VMC_PARTIAL).c_str(), u"engine.dat"),
      1);
  EXPECT_EQ(object.engineHandle, 0u);
  EXPECT_EQ(object.engineLibrary, nullptr);
  // The engine declines an empty data path.
  EXPECT_EQ(ColorCnvLoadEngine(&object, platform::utf8_to_utf16(KRT_VMC_LIBRARY).c_str(), u""), 1);
  EXPECT_EQ(object.engineLibrary, nullptr);
}

TEST_F(ColorCnvTest, SolidColoursAreCopied) {
  CnvHolder object = create();
  ASSERT_NE(object, nullptr);
  const LONG state = 0;
  // The last argument takes 0 or 1; 2 is refused with -1, as is a null state. A width of 65536,
  // one more than 16 bits hold, has its own answer, -5.
  const Bytes colour = {1, 2, 3};
  Bytes out(3, 0);
  EXPECT_EQ(ColorCnvPrepareSolid(object.get(), &state, &t_->pdev, settings(), colour.data(),
                                 out.data(), 1, 1, 0),
            1);
  EXPECT_EQ(out, colour);
  EXPECT_EQ(ColorCnvPrepareSolid(object.get(), &state, &t_->pdev, settings(), colour.data(),
                                 out.data(), 65536, 1, 1),
            -5);
  EXPECT_EQ(ColorCnvPrepareSolid(object.get(), &state, &t_->pdev, settings(), colour.data(),
                                 out.data(), 1, 1, 2),
            -1);
  EXPECT_EQ(ColorCnvPrepareSolid(object.get(), nullptr, &t_->pdev, settings(), colour.data(),
                                 out.data(), 1, 1, 0),
            -1);
}

TEST(ColorCnvArguments, NullsAndSizes) {
  ColorCnvObject* object = nullptr;
  EXPECT_EQ(ColorCnvCreate(nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(ColorCnvCreate(&object, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(ColorCnvDestroy(nullptr), -1);
  // Destroying an object that is already null succeeds; only a missing pointer to it is an error.
  EXPECT_EQ(ColorCnvDestroy(&object), 0);
  EXPECT_EQ(ColorCnvGetMode(nullptr), -1);
  ColorCnvObject plain{};
  const Bytes pixels(3, 0);
  Bytes out(3, 0);
  // Format 4 is refused with a depth other than 24, and below, the indexed format 11 is refused
  // without a palette.
  EXPECT_EQ(
      ColorCnvConvertImage(&plain, pixels.data(), out.data(), 1, 1, nullptr, nullptr, 0, 4, 32),
      -1);
  EXPECT_EQ(
      ColorCnvConvertImage(&plain, pixels.data(), out.data(), 1, 1, nullptr, nullptr, 0, 11, 8),
      -1);
  plain.steps = kColorCnvStepGrey;
  // A size whose buffer would pass the limits is refused before allocating.
  EXPECT_EQ(ColorCnvConvertImage(&plain, pixels.data(), out.data(), 0x7FFFFFFF, 0x7FFFFFFF, nullptr,
                                 nullptr, 0, 4, 24),
            -1);
  EXPECT_EQ(ColorCnvFlushImages(nullptr, nullptr, 1), -1);
}

}  // namespace
