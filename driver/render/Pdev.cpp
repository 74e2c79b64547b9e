#include "driver/render/Pdev.h"

bool PdevIsValid(const RmPdev* pdev) {
  return pdev != nullptr && pdev->signature == kRmPdevSignature &&
         pdev->trailingSignature == kRmPdevSignature;
}
