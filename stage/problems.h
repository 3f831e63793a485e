// The stand-in's own complaints (script errors, a plug-in misusing a service, a stalled wait):
// kept for tests and for the exit status, and printed as "stage: TEXT".
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace stage {

class Problems {
 public:
  explicit Problems(std::ostream* err) : err_(err) {}

  void Add(std::string text) {
    if (err_) *err_ << "stage: " << text << '\n';
    list_.push_back(std::move(text));
  }
  const std::vector<std::string>& list() const { return list_; }
  bool empty() const { return list_.empty(); }

 private:
  std::ostream* err_;
  std::vector<std::string> list_;
};

}  // namespace stage
