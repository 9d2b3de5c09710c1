#pragma once
// Where log lines are mirrored besides helper.log: the web panel keeps the newest ones.

#include <string>

namespace base {

class LogMirror {
 public:
  virtual ~LogMirror() = default;
  // One formatted log line, without line feed.
  virtual void push_log(const std::string& line) = 0;
};

}  // namespace base
