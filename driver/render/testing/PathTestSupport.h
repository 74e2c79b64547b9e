// Test helper: engine paths of whole-pixel points for the path back ends.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/eng_path.h"
#include "platform/win/win_types.h"

namespace path_test {

inline POINTFIX Fix(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

struct PathDeleter {
  void operator()(PATHOBJ* p) const { EngDeletePath(p); }
};
using PathPtr = std::unique_ptr<PATHOBJ, PathDeleter>;

// A path of figures of whole-pixel points, each closed when asked.
inline PathPtr MakePath(const std::vector<std::vector<POINTL>>& figures, bool close) {
  PathPtr path(EngCreatePath());
  for (const auto& figure : figures) {
    PATHOBJ_bMoveTo(path.get(), Fix(figure[0].x, figure[0].y));
    std::vector<POINTFIX> rest;
    for (size_t i = 1; i < figure.size(); ++i) rest.push_back(Fix(figure[i].x, figure[i].y));
    PATHOBJ_bPolyLineTo(path.get(), rest.data(), static_cast<ULONG>(rest.size()));
    if (close) PATHOBJ_bCloseFigure(path.get());
  }
  return path;
}

}  // namespace path_test
