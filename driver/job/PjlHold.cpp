#include "driver/job/PjlHold.h"

#include <array>

#include "driver/common/ComServices.h"
#include "driver/common/ComSettings.h"
#include "driver/job/PjlLine.h"

namespace {

// Hold user names: item 461 holds 24 characters, item 435 seven.
constexpr int kHoldUserChars = 25;
// The coded key (item 483) holds at most 16 characters; the held job name 24.
constexpr int kHoldTextChars = 25;
constexpr int kHoldKeyChars = 17;
constexpr int kHoldNameMaxBytes = 24;
constexpr int kHoldNameAnsiBytes = 101;
// User detail texts; the user text is kept up to 32 ANSI bytes.
constexpr int kDetailChars = 130;
constexpr int kDetailUserAnsiBytes = 101;
constexpr int kDetailUserMaxBytes = 32;

using UserGetter = int (*)(const RmPdev*, WCHAR*, int);

// The coded key is Base64 text; anything else is no coded key.
bool IsCodedKey(const WCHAR* key) {
  for (const WCHAR* p = key; *p != 0; ++p) {
    const WCHAR c = *p;
    const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                    (c >= u'0' && c <= u'9') || c == u'+' || c == u'/' || c == u'=';
    if (!ok) return false;
  }
  return true;
}

int AnsiLength(const char* text) {
  int n = 0;
  while (text[n] != 0) ++n;
  return n;
}

int WriteHold(RmPdev* pdev, UserGetter user) {
  if (pdev == nullptr) return 0;
  std::array<WCHAR, kHoldTextChars> jobName{};
  // Reads the key in a buffer of the job name's size, so a longer stored
  // text is seen whole and refused rather than cut.
  std::array<WCHAR, kHoldTextChars> keyRead{};
  if (ComGetHoldTexts(pdev, keyRead.data(), jobName.data(), kHoldTextChars) == 0)
    return 0;  // held printing off
  std::array<WCHAR, kHoldUserChars> userName{};
  user(pdev, userName.data(), kHoldUserChars);
  std::array<WCHAR, kHoldKeyChars> key{};
  int keyLength = 0;
  while (keyRead[static_cast<std::size_t>(keyLength)] != 0) ++keyLength;
  if (keyLength < kHoldKeyChars && IsCodedKey(keyRead.data())) {
    for (int i = 0; i <= keyLength; ++i)
      key[static_cast<std::size_t>(i)] = keyRead[static_cast<std::size_t>(i)];
  }
  PjlWipe(keyRead.data(), sizeof keyRead);

  PjlWriteText(pdev, PjlOutput::kMain, "@PJL SET HOLD = STORE\n");
  PjlWriteText(pdev, PjlOutput::kMain, "@PJL SET HOLDTYPE = PRIVATE\n");
  PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, u"@PJL SET USERNAME = \"%s\"\n",
               {userName.data()});
  PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, u"@PJL SET HOLDENCRYPTKEY = \"%s\"\n",
               {PjlValue::Secret(key.data())});
  PjlWipe(key.data(), sizeof key);

  std::array<char, kHoldNameAnsiBytes> name{};
  if (ComToAnsi(jobName.data(), name.data(), kHoldNameAnsiBytes) == 0) name[0] = 0;
  const int length = ComDbcsSafeLength(name.data(), kHoldNameMaxBytes);
  name[static_cast<std::size_t>(length)] = 0;
  PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, u"@PJL SET JOBNAME = \"%s\"\n",
               {PjlValue::Ansi(name.data())});
  return 1;
}

}  // namespace

int PjlWriteHold(RmPdev* pdev) { return WriteHold(pdev, ComGetHoldUserName); }
int PjlWriteHoldAltUser(RmPdev* pdev) { return WriteHold(pdev, ComGetHoldUserNameAlt); }

int PjlWriteJobAttributes(RmPdev* pdev) {
  if (pdev == nullptr) return 0;
  std::array<WCHAR, kDetailChars> user{}, second{}, third{}, fourth{};
  const int got = ComGetUserDetailTexts(pdev, user.data(), second.data(), third.data(),
                                        fourth.data(), kDetailChars);
  if (got == 0) return 0;
  std::array<char, kDetailUserAnsiBytes> ansi{};
  const char* userText = "UnknownUser";
  if (ComToAnsi(user.data(), ansi.data(), kDetailUserAnsiBytes) != 0 &&
      AnsiLength(ansi.data()) <= kDetailUserMaxBytes) {
    userText = ansi.data();
  }
  PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, u"@PJL SET JOBATTR = \"@JOAU=%s\"\n",
               {PjlValue::Ansi(userText)});
  // The third text is the device block's coded passcode: wiped like the key.
  PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, u"@PJL SET JOBATTR = \"@JOEP=%s\"\n",
               {PjlValue::Secret(third.data())});
  PjlWipe(third.data(), sizeof third);
  PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, u"@PJL SET JOBATTR = \"@DAID=%s\"\n",
               {fourth.data()});
  return 1;
}
