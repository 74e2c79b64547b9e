#include "driver/job/Cddd.h"

namespace {

// A view of `file`: resources are looked up through `owner`, which keeps
// them, so the view never loads or frees one of its own.
void CopyView(const DddFile& file, DddFile* owner, DddFile* view) {
  *view = file;
  view->parent = owner;
  view->resource = nullptr;
  view->ownsResource = false;
}

}  // namespace

DddInstance* CdddPairDescriptors(const DddFile* model, const DddFile* common) {
  if (model == nullptr || common == nullptr) return nullptr;
  DddInstance* instance = CdddAllocInstance();
  if (instance == nullptr) return nullptr;
  auto* owner = const_cast<DddFile*>(model);
  CopyView(*model, owner, instance->model);
  CopyView(*common, common->parent != nullptr ? common->parent : owner, instance->common);
  return instance;
}
