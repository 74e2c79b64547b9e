#include "driver/job/MonJob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "driver/common/RmPdev.h"
#include "driver/job/testing/JobChannelTest.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/printer/MonClient.h"
#include "platform/modules/modules.h"
#include "platform/registry/registry_api.h"
#include "platform/system/system.h"
#include "platform/system/system_root.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"
#include "tools/dddc/DddCompiler.h"

namespace {

// The entries carry seconds, so the expected time is 1765700000000 / 1000 = 1765700000, which
// still fits an unsigned 32-bit field.
constexpr std::int64_t kNow = 1765700000000;  // the clock of the tests, in milliseconds

// Widens byte by byte, so only ASCII text comes through unchanged. The stored size counts the
// terminator: "abc" is written as 8 bytes. A null `name` sets the key's default value.
void SetText(HKEY key, const char16_t* name, const std::string& text) {
  const std::u16string wide(text.begin(), text.end());
  ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                           static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
}

// Reads a little-endian value or a text at an offset of captured bytes.
DWORD U32(const std::string& bytes, std::size_t at) {
  DWORD v = 0;
  // Copied rather than read through a cast pointer, because the offset need not be aligned.
  // Nothing checks the range here, so callers assert the captured size first.
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}
std::string Text(const std::string& bytes, std::size_t at, std::size_t size) {
  const std::string field = bytes.substr(at, size);
  // Without a terminator, find gives npos and the whole field is returned, so an unterminated text
  // shows up as a mismatch.
  return field.substr(0, field.find('\0'));
}
// A range that runs past the end gives a shorter substring and therefore false.
bool Zero(const std::string& bytes, std::size_t at, std::size_t size) {
  return bytes.substr(at, size) == std::string(size, '\0');
}

// A stand-in client installed in a test root; its controls reached through
// the same loaded library the client loader uses.
class MonJobTest : public ::testing::Test {
 protected:
  void SetUp() override { Install(KRT_PELLWATCH_CLIENT); }
  void TearDown() override {
    if (self_ != nullptr) FreeLibrary(self_);
    platform::set_clock(nullptr);
    platform::set_user_name(std::nullopt);
    platform::set_administrator(std::nullopt);
  }

  // Can be called again to switch to another library or to register the client in a newer root.
  // Its ASSERTs leave only this function, so a test that calls it has to check HasFatalFailure
  // itself.
  void Install(const char* library) {
    if (self_ != nullptr) FreeLibrary(self_);
    self_ = LoadLibraryA(library);
    ASSERT_NE(self_, nullptr);
    // These pointers lead into the loaded library, so they are fetched anew whenever self_
    // changes.
    setAnswers_ = Get<void (*)(int, int)>("PwqTestSetAnswers");
    counts_ = Get<void (*)(int*, int*, void**)>("PwqTestCounts");
    setCalls_ = Get<void (*)(int, int, int)>("PwqTestSetCallAnswers");
    setIds_ = Get<void (*)(const char*, const char*)>("PwqTestSetIds");
    setData_ = Get<void (*)(int)>("PwqTestSetDataAnswer");
    lastData_ = Get<int (*)(const unsigned char**, std::size_t*)>("PwqTestLastData");
    // The starting point is a client that accepts everything; a test then changes only the answer
    // it is about.
    setAnswers_(1, 1);
    setCalls_(1, 1, 1);
    setIds_("client7", "job42");
    setData_(1);
    // Administrator rights are on just for the HKEY_LOCAL_MACHINE write and off again before the
    // code under test runs.
    platform::set_administrator(true);
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Calvoro\\Harbentry\\Client\\Pellwatch", 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const std::string marker = platform::system_root() + "/pellwatch.ini";
    std::ofstream(marker) << "[Client]\n";
    SetText(key, nullptr, marker);
    SetText(key, u"PwqApi", library);
    RegCloseKey(key);
    platform::set_administrator(false);
    platform::set_clock([] { return kNow; });
  }
  // GetProcAddress knows no types, so F must match the export's real signature. EXPECT is used
  // because ASSERT cannot leave a function that returns a value.
  template <typename F>
  F Get(const char* name) {
    auto f = reinterpret_cast<F>(GetProcAddress(self_, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  void ExpectCounts(int inits, int uninits) {
    // Starting at -1 makes a call that fills in nothing fail even where 0 is expected.
    int i = -1, u = -1;
    void* handle = nullptr;
    counts_(&i, &u, &handle);
    EXPECT_EQ(i, inits);
    EXPECT_EQ(u, uninits);
  }
  // The last job data the client was handed: 0 none, 1 older, 2 current.
  int LastData(std::string* bytes) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    const int which = lastData_(&data, &size);
    // Copied out so that later calls into the client cannot change the bytes being compared.
    bytes->assign(reinterpret_cast<const char*>(data), size);
    return which;
  }

  // Fills the fields of both forms, so a test can switch `form` alone and see that the other
  // form's texts stay out of the record.
  static MonJobSource Source() {
    MonJobSource s{};
    s.form = 0;
    s.value = 9;
    s.entryKind = 3;
    s.port = "C:\\port.prn";
    s.document = "report.doc";
    s.settingText = "Plain Paper";
    s.printer = "Office KRT";
    s.user = "carol";
    s.formText1 = "one";
    s.formText2 = "two";
    return s;
  }

  // As a member it exists before SetUp writes to the registry, and it goes only after TearDown has
  // freed the library.
  platform::ScopedTestRoot root_;
  HMODULE self_ = nullptr;
  // The first answer is for starting the client, the second for releasing it.
  void (*setAnswers_)(int, int) = nullptr;
  void (*counts_)(int*, int*, void**) = nullptr;
  // The answers, in order, for the client id, the job id and the monitor run.
  void (*setCalls_)(int, int, int) = nullptr;
  void (*setIds_)(const char*, const char*) = nullptr;
  void (*setData_)(int) = nullptr;
  int (*lastData_)(const unsigned char**, std::size_t*) = nullptr;
};

TEST_F(MonJobTest, RegistersTheJobWithTheCurrentRecord) {
  for (WORD form : {0, 1}) {
    SCOPED_TRACE(form);
    setAnswers_(1, 1);
    MonJobSource source = Source();
    source.form = form;
    HANDLE handle = nullptr;
    char name[kMonJobNameBytes] = {};
    ASSERT_EQ(MonRegisterJob(&handle, name, &source), kMonDone);
    EXPECT_NE(handle, nullptr);
    EXPECT_STREQ(name, "client7.job42");
    std::string d;
    ASSERT_EQ(LastData(&d), 2);
    // The capture is the header directly followed by its single entry, 608 + 812 = 1420 bytes, so
    // the offsets into `e` below are those of MonJobInfoEntry.
    ASSERT_EQ(d.size(), 608u + 812u);
    EXPECT_EQ(U32(d, 0), 608u);
    EXPECT_EQ(U32(d, 4), 1u);
    EXPECT_EQ(U32(d, 8), 3u);
    EXPECT_EQ(U32(d, 12), 11u);
    EXPECT_EQ(Text(d, 16, 260), "C:\\port.prn");
    // The port text has 11 characters and a terminator, so the remaining 248 bytes of the field
    // must be zero: no leftover memory may reach the client.
    EXPECT_TRUE(Zero(d, 16 + 12, 260 - 12));
    EXPECT_EQ(Text(d, 276, 256), "Office KRT");
    EXPECT_EQ(Text(d, 532, 64), "carol");
    EXPECT_EQ(U32(d, 596), 0u);
    const std::string e = d.substr(608);
    EXPECT_EQ(U32(e, 0), 812u);
    EXPECT_EQ(U32(e, 4), 3u);
    EXPECT_EQ(U32(e, 8), static_cast<DWORD>(kNow / 1000));
    EXPECT_EQ(Text(e, 12, 260), "C:\\port.prn");
    EXPECT_EQ(Text(e, 272, 64), "job42");
    EXPECT_EQ(Text(e, 336, 260), "report.doc");
    EXPECT_EQ(Text(e, 596, 32), form == 1 ? "one" : "");
    EXPECT_EQ(Text(e, 628, 32), form == 1 ? "two" : "");
    EXPECT_EQ(U32(e, 660), form == 0 ? 9u : 0u);
    // The reserved bytes lie between `value`, which ends at 664, and the setting text at 732.
    EXPECT_TRUE(Zero(e, 664, 732 - 664));
    EXPECT_EQ(Text(e, 732, 80), form == 0 ? "Plain Paper" : "");
    EXPECT_EQ(MonExecJob(handle), kMonDone);
    ExpectCounts(1, 1);
  }
}

TEST_F(MonJobTest, AClientWithoutTheExtendedCallGetsTheOlderRecord) {
  // This library lacks PwqSetPwqDataEx, which forces MonSetJobData to convert the records for
  // PwqSetPwqData.
  Install(KRT_PELLWATCH_REQUIRED);
  ASSERT_FALSE(HasFatalFailure());
  for (WORD kind : {3, 6}) {
    SCOPED_TRACE(kind);
    setAnswers_(1, 1);
    MonJobSource source = Source();
    source.form = 1;
    source.entryKind = kind;
    HANDLE handle = nullptr;
    char name[kMonJobNameBytes] = {};
    ASSERT_EQ(MonRegisterJob(&handle, name, &source), kMonDone);
    std::string d;
    ASSERT_EQ(LastData(&d), 1);
    ASSERT_EQ(d.size(), 536u + 660u);
    EXPECT_EQ(U32(d, 0), 1u);
    // Derived, not copied: the current header's third word is 3, which becomes 2 here, while its
    // fourth word, 11, moves over unchanged.
    EXPECT_EQ(U32(d, 4), 2u);
    EXPECT_EQ(U32(d, 8), 11u);
    EXPECT_EQ(Text(d, 12, 260), "C:\\port.prn");
    EXPECT_EQ(Text(d, 272, 256), "Office KRT");
    const std::string e = d.substr(536);
    EXPECT_EQ(U32(e, 0), 660u);
    // The older entry has room only for a flag, so kind 6 becomes 1 and kind 3 becomes 0.
    EXPECT_EQ(U32(e, 4), kind == 6 ? 1u : 0u);
    EXPECT_EQ(U32(e, 8), static_cast<DWORD>(kNow / 1000));
    EXPECT_EQ(Text(e, 12, 260), "C:\\port.prn");
    EXPECT_EQ(Text(e, 272, 64), "job42");
    EXPECT_EQ(Text(e, 336, 260), "report.doc");
    EXPECT_EQ(Text(e, 596, 32), "one");
    EXPECT_EQ(Text(e, 628, 32), "two");
    EXPECT_EQ(MonReleaseJob(handle), kMonDone);
    ExpectCounts(1, 1);
  }
}

TEST_F(MonJobTest, RegistrationFailuresReleaseTheClient) {
  // The dot and the terminator count against the 48-byte name: 20 + 1 + 27 is 48 characters and
  // leaves no room for the terminator, while 20 + 1 + 26 is 47 and just fits.
  const std::string id20(20, 'c'), id27(27, 'j'), id26(26, 'j');
  // The port limit of 260 includes the terminator, so 259 characters are the longest accepted.
  // Pointers into the tail of port260 serve as other texts at their limit: offset 196 leaves 64
  // characters, 180 leaves 80 and 228 leaves 32.
  const std::string port260(260, 'p'), port259(259, 'p');
  struct Case {
    const char* name;
    std::function<void(MonJobSource&)> change;
    int result;
    // Zero starts means the arguments were rejected before the client was touched. A client that
    // refuses to start counts one start and no release; a later failure must release it.
    int inits;
    int uninits;
    // As LastData returns it. Refused data still gives 2, because the client had been handed the
    // record before it answered.
    int dataCall;
  };
  const Case cases[] = {
      {"a joined name of 48 bytes", [&](MonJobSource&) { setIds_(id20.c_str(), id27.c_str()); },
       kMonTextTooLong, 1, 1, 0},
      {"a joined name of 47 bytes", [&](MonJobSource&) { setIds_(id20.c_str(), id26.c_str()); },
       kMonDone, 1, 0, 2},
      {"a port of 260 bytes", [&](MonJobSource& s) { s.port = port260.c_str(); }, kMonTextTooLong,
       0, 0, 0},
      {"a port of 259 bytes", [&](MonJobSource& s) { s.port = port259.c_str(); }, kMonDone, 1, 0,
       2},
      {"a user of 64 bytes", [&](MonJobSource& s) { s.user = port260.c_str() + 196; },
       kMonTextTooLong, 0, 0, 0},
      {"a setting text of 80 bytes",
       [&](MonJobSource& s) { s.settingText = port260.c_str() + 180; }, kMonTextTooLong, 0, 0, 0},
      {"a form text of 32 bytes",
       [&](MonJobSource& s) {
         // The form texts belong to form 1, so the case has to leave the default form 0.
         s.form = 1;
         s.formText2 = port260.c_str() + 228;
       },
       kMonTextTooLong, 0, 0, 0},
      {"a missing text", [&](MonJobSource& s) { s.document = nullptr; }, kMonMissingArgument, 0, 0,
       0},
      {"another form", [&](MonJobSource& s) { s.form = 2; }, kMonBadForm, 0, 0, 0},
      {"the client refuses", [&](MonJobSource&) { setAnswers_(0, 1); }, kMonClientFailed, 1, 0, 0},
      {"no client id", [&](MonJobSource&) { setCalls_(0, 1, 1); }, kMonClientFailed, 1, 1, 0},
      {"no job id", [&](MonJobSource&) { setCalls_(1, 0, 1); }, kMonClientFailed, 1, 1, 0},
      {"the data is refused", [&](MonJobSource&) { setData_(0); }, kMonClientFailed, 1, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setAnswers_(1, 1);
    setCalls_(1, 1, 1);
    setIds_("client7", "job42");
    setData_(1);
    MonJobSource source = Source();
    c.change(source);
    // Starts non-null so that the null expected after a failure can only come from MonRegisterJob.
    HANDLE handle = reinterpret_cast<HANDLE>(1);
    char name[kMonJobNameBytes] = {};
    EXPECT_EQ(MonRegisterJob(&handle, name, &source), c.result);
    // Read before the handle is released below, which is why successful cases expect no release
    // yet.
    ExpectCounts(c.inits, c.uninits);
    std::string d;
    EXPECT_EQ(LastData(&d), c.dataCall);
    if (c.result == kMonDone) {
      EXPECT_NE(handle, nullptr);
      EXPECT_EQ(MonReleaseJob(handle), kMonDone);
    } else {
      EXPECT_EQ(handle, nullptr);
      // A joined name that is too long must not leave a cut-off piece in the buffer either.
      EXPECT_STREQ(name, "");
    }
  }
  MonJobSource source = Source();
  HANDLE handle = nullptr;
  char name[kMonJobNameBytes] = {};
  EXPECT_EQ(MonRegisterJob(nullptr, name, &source), kMonMissingArgument);
  EXPECT_EQ(MonRegisterJob(&handle, nullptr, &source), kMonMissingArgument);
  EXPECT_EQ(MonRegisterJob(&handle, name, nullptr), kMonMissingArgument);
}

TEST_F(MonJobTest, ExecuteAndReleaseReportTheClientsAnswers) {
  struct Case {
    int exec;
    int uninit;
    int executed;
    int released;
  };
  // A failed run spoils only MonExecJob, since MonReleaseJob does not run the monitor; a failed
  // release spoils both.
  const Case cases[] = {{1, 1, kMonDone, kMonDone},
                        {0, 1, kMonClientFailed, kMonDone},
                        {1, 0, kMonClientFailed, kMonClientFailed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.exec << " " << c.uninit);
    for (bool execute : {true, false}) {
      setAnswers_(1, c.uninit);
      setCalls_(1, 1, c.exec);
      HANDLE client = MonClientInitialize(0);
      ASSERT_NE(client, nullptr);
      EXPECT_EQ(execute ? MonExecJob(client) : MonReleaseJob(client),
                execute ? c.executed : c.released);
      ExpectCounts(1, 1);  // released whatever the client answered
    }
  }
  EXPECT_EQ(MonExecJob(nullptr), kMonMissingArgument);
  EXPECT_EQ(MonReleaseJob(nullptr), kMonMissingArgument);
}

TEST_F(MonJobTest, SetJobDataWithoutAClientAnswersZero) {
  MonJobInfoEntry entry{};
  MonJobInfoHeader header{};
  header.entryCount = 1;
  header.firstEntry = reinterpret_cast<std::uintptr_t>(&entry);
  // Must come before MonClientInitialize: the 0 is due to the client not being loaded, and the
  // handle is just a made-up non-null value.
  EXPECT_EQ(MonSetJobData(reinterpret_cast<HANDLE>(1), &header), 0);  // not loaded
  HANDLE client = MonClientInitialize(0);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(MonSetJobData(client, nullptr), 0);
  // Passes on the client's own answer, which Install set to 1.
  EXPECT_EQ(MonSetJobData(client, &header), 1);
  MonReleaseJob(client);
}

TEST_F(MonJobTest, TheUserNameOfAServiceIsTheWinlogonDefault) {
  struct Case {
    const char* name;
    std::optional<std::u16string> user;
    const char16_t* winlogon;  // null: no value
    int result;
    std::u16string expected;
  };
  // The first case also has a Winlogon default, to show that a real user takes precedence over it.
  // The last cuts 100 characters to 64, and the terminator comes on top, so the caller's buffer
  // needs 65.
  const Case cases[] = {
      {"a logged-on user", u"alice", u"bob", 0, u"alice"},
      {"SYSTEM", u"SYSTEM", u"bob", 0, u"bob"},
      {"SYSTEM without a default", u"SYSTEM", nullptr, -1, u""},
      {"a long name is cut", std::u16string(100, u'n'), nullptr, 0, std::u16string(64, u'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::set_user_name(c.user);
    platform::set_administrator(true);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (c.winlogon != nullptr) {
      const std::u16string value = c.winlogon;
      RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * 2));
    } else {
      // The cases share one registry root, so the "bob" of an earlier case would otherwise still
      // be found.
      RegDeleteValueW(key, u"DefaultUserName");
    }
    RegCloseKey(key);
    platform::set_administrator(false);
    WCHAR out[65];
    // Filled with a visible character, so an empty name or a terminator can only have been written
    // by the call.
    std::fill(std::begin(out), std::end(out), u'x');
    EXPECT_EQ(MonGetJobUserName(out), c.result);
    EXPECT_EQ(std::u16string(out), c.expected);
  }
  EXPECT_EQ(MonGetJobUserName(nullptr), -1);
}

// The whole registration of a PDEV's job: the printer's port and name, the
// document, the setting text of the model and the user.
TEST_F(MonJobTest, RegistersThePdevsJob) {
  // The job brings its own root, so the registration made in SetUp does not serve here and Install
  // has to run again after this line.
  job_test::JobChannel job(u"C:\\port.prn", pdev_test::MakeSamplePdev("KRTM35.DDD"));
  RmPdev* pdev = job.pdev();
  job.test().setDocumentName(u"report.doc");
  Install(KRT_PELLWATCH_CLIENT);  // into the job's root
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(job.test().set(334, 1), 0);
  char name[kMonJobNameBytes] = {};
  // Without the model's data the setting text is missing: nothing is sent.
  EXPECT_EQ(MonRegisterJobInfo(pdev, u"carol", name), nullptr);
  // No start is counted, so the setting text is looked up before the client is started.
  ExpectCounts(0, 0);
  // A model that names the values of item 266.
  const DddCompileResult compiled = DddCompile(
      "identification \"m266\"\nversion \"Version:1.2.0\"\ndata-level 6000\n"
      "model-name \"M266\"\n"
      "item 266 \"Media\" type=u16 default=1\n"
      "  value \"Plain Paper\" u16:0\n"
      "  value \"Thick Paper\" u16:7\n",
      "model", "", "common");
  ASSERT_TRUE(compiled.ok) << compiled.error;
  const std::string modelPath = job.root() + "/M266.DDD";
  {
    // The inner block closes the stream, so the whole file is on disk before CdddOpenPath reads
    // it.
    std::ofstream out(modelPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(compiled.model.data()),
              static_cast<std::streamsize>(compiled.model.size()));
  }
  // Closes the instance on the early returns of the ASSERTs as well.
  std::unique_ptr<DddInstance, int (*)(DddInstance*)> opened(
      CdddOpenPath(platform::utf8_to_utf16(modelPath).c_str()), CdddClose);
  DddInstance* model = opened.get();
  ASSERT_NE(model, nullptr);
  // The PDEV only borrows these two; `opened` keeps owning them.
  pdev->modelFile = model->model;
  pdev->commonFile = model->common;
  // Picks value 7 rather than the first one listed, so "Thick Paper" below proves that the text is
  // looked up by the item's value.
  ASSERT_EQ(job.test().set(266, 7), 0);
  for (const char16_t* user : {u"carol", u""}) {
    SCOPED_TRACE(platform::utf16_to_utf8(user));
    // Differs from "carol", so the user field tells which source was used: the argument, or the
    // logged-on user when the argument is empty.
    platform::set_user_name(u"dave");
    setAnswers_(1, 1);
    HANDLE handle = MonRegisterJobInfo(pdev, user, name);
    ASSERT_NE(handle, nullptr);
    EXPECT_STREQ(name, "client7.job42");
    std::string d;
    ASSERT_EQ(LastData(&d), 2);
    EXPECT_EQ(Text(d, 16, 260), "C:\\port.prn");
    EXPECT_EQ(Text(d, 276, 256), "Port KRT");
    EXPECT_EQ(Text(d, 532, 64), user[0] != 0 ? "carol" : "dave");
    const std::string e = d.substr(608);
    EXPECT_EQ(U32(e, 4), 3u);  // item 334 is 1
    EXPECT_EQ(Text(e, 336, 260), "report.doc");
    // A filled setting text means the job was announced as form 0; the value that goes with that
    // form is 0.
    EXPECT_EQ(Text(e, 732, 80), "Thick Paper");
    EXPECT_EQ(U32(e, 660), 0u);
    EXPECT_EQ(MonExecJob(handle), kMonDone);
  }
  // `opened` is destroyed before `job`, so without this the PDEV would be torn down while still
  // pointing into a closed instance.
  pdev->modelFile = nullptr;
  pdev->commonFile = nullptr;
  EXPECT_EQ(MonRegisterJobInfo(nullptr, u"carol", name), nullptr);
}

TEST(MonJobRecord, InitResetsThePdevsRecord) {
  EXPECT_EQ(MonJobInit(nullptr, 1), 0x1010501);
  auto t = pdev_test::MakeEmptyPdev();
  // A made-up leftover handle; the 0 expected below shows that MonJobInit cleared it.
  t->pdev.objects.monJob.client = 77;
  EXPECT_EQ(MonJobInit(&t->pdev, 2), 0);
  EXPECT_EQ(t->pdev.objects.monJob.mode, 2u);
  EXPECT_EQ(t->pdev.objects.monJob.client, 0u);
}

}  // namespace
