// The page-output block inside the job record.
#include "driver/common/RenderServices.h"
#include "driver/job/RmJobData.h"

PageOutputParams* JobGetPageBlock(RmJobData* jobData) {
  return jobData != nullptr ? &jobData->page : nullptr;
}
