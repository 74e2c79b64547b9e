// The PJL held-job and job-attribute lines of the job header, both in PJL
// SET form. The held-job lines mark the job as a private held job with its
// user name, its coded key and a short job name; the job-attribute lines
// pass three user detail texts. The passcode as typed never reaches this
// module: only its coded form (item 483) goes into HOLDENCRYPTKEY, and every
// buffer here that held it is wiped before it is given back.
#pragma once

struct RmPdev;

// HOLD, HOLDTYPE, USERNAME (item 461), HOLDENCRYPTKEY and JOBNAME when held
// printing (item 334 = 1) is on; 1, or 0 when it is off. A user name whose
// line would not fit 64 bytes is cut at a character boundary; a job name is
// cut to at most 24 ANSI bytes without splitting a double-byte character.
// A coded key of anything but the coded form's alphabet (Base64) is written
// as the empty key rather than altered.
int PjlWriteHold(RmPdev* pdev);
// The same lines with the user name of item 435, as model code 2823 writes
// them.
int PjlWriteHoldAltUser(RmPdev* pdev);

// "@JOAU=" (the user text, "UnknownUser" when longer than 32 ANSI bytes),
// "@JOEP=" (the third text) and "@DAID=" (the fourth text, cut at a
// character boundary to fit its line) from ComGetUserDetailTexts; 1, or 0
// when device item 4644 is off. Texts that cannot be read give empty values.
int PjlWriteJobAttributes(RmPdev* pdev);
