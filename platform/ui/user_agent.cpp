#include "platform/ui/user_agent.h"

#include <cstdio>

#include "platform/text/wide_string.h"
#include "platform/ui/message_box.h"

namespace platform {

UserAgent& UserAgent::instance() {
  static UserAgent agent;
  return agent;
}

void UserAgent::script_answers(const std::vector<int>& answers) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.insert(script_.end(), answers.begin(), answers.end());
}

void UserAgent::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.clear();
  shown_.clear();
  active_ = nullptr;
}

std::vector<ShownMessageBox> UserAgent::shown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shown_;
}

void UserAgent::set_echo(bool echo) {
  std::lock_guard<std::mutex> lock(mutex_);
  echo_ = echo;
}

void UserAgent::set_active_window(HWND window) {
  std::lock_guard<std::mutex> lock(mutex_);
  active_ = window;
}

HWND UserAgent::active_window() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return active_;
}

int UserAgent::answer_message_box(HWND owner, std::u16string text, std::u16string caption,
                                  UINT type) {
  std::lock_guard<std::mutex> lock(mutex_);
  int answer;
  if (!script_.empty()) {
    answer = script_.front();
    script_.pop_front();
  } else {
    answer = default_button(type);
    if (echo_)
      std::fprintf(stderr, "[message box] %s: %s -> %d\n", utf16_to_utf8(caption).c_str(),
                   utf16_to_utf8(text).c_str(), answer);
  }
  shown_.push_back({owner, std::move(text), std::move(caption), type, answer});
  return answer;
}

}  // namespace platform
