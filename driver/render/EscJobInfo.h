// The job information the user-interface library hands over with
// DRVESC_SET_JOB_INFO (user name, user and computer, date and time) and
// hands back, with the job's own values, through DRVESC_GET_JOB_INFO. The
// PDEV keeps one block per field, each made on first use from the tracked
// allocator; they live until the job ends or the PDEV is disabled
// (EscJobInfoFree, declared for the job side in RenderServices.h).
#pragma once

#include "driver/common/EscapeRecords.h"
#include "driver/common/RmPdev.h"
#include "platform/win/win_types.h"

// Stores the fields of `record` whose first character is not 0, each cut to
// its field and terminated. When device-block item 4615 is 1 (or 5) the
// user-and-computer text is the text of device-block item 4609 (or 4638)
// instead. 1, or -1 when a block cannot be had (the other fields are still
// stored) or the PDEV is missing.
int EscJobInfoSet(RmPdev* pdev, const JobInfoRecord* record);

// Fills `record` from the stored fields and the job: the stamp value and
// positions of the job settings, each stored field while its stamp position
// is on (else its first character 0), the document name of the job and the
// current sheet number. Bytes 728 and 766 are left as they are. Without
// stored information the stamp value and the texts are cleared, the sheet
// field receives the sheets finished, and the answer is -1; else 1.
int EscJobInfoGet(RmPdev* pdev, JobInfoRecord* record);
