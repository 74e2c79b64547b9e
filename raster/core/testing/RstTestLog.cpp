/*
 * Stores each event as one "name.event" string in order of arrival; count() compares whole strings
 * and deleted() looks at the ending.
 */
#include "raster/core/testing/RstTestLog.h"

#include <algorithm>

void RstTestLog::record(const std::string& name, const std::string& event) {
  events_.push_back(name + "." + event);
}

int RstTestLog::count(const std::string& name, const std::string& event) const {
  const std::string key = name + "." + event;
  return static_cast<int>(std::count(events_.begin(), events_.end(), key));
}

std::vector<std::string> RstTestLog::deleted() const {
  static const std::string kSuffix = ".deleted";
  std::vector<std::string> names;
  for (const std::string& e : events_) {
    // "node.deleted" has 12 characters, the suffix 8, which leaves "node". A record with an empty
    // name is passed over.
    if (e.size() > kSuffix.size() &&
        e.compare(e.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0) {
      names.push_back(e.substr(0, e.size() - kSuffix.size()));
    }
  }
  return names;
}
