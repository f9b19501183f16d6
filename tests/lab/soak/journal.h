// What a busy host has been told, by whichever of its receivers. Any thread may use it.

#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lab {

class Journal {
 public:
  // Runs inside the library's callback, once the entry is written.
  using Hook = std::function<void(std::string_view topic, const std::string& text)>;

  explicit Journal(Hook hook = nullptr) : hook_(std::move(hook)) {}

  void Write(std::string_view topic, const std::string& text = {});
  void Clear();

  std::vector<std::string> Texts(std::string_view topic);
  size_t Count(std::string_view topic);

  // These throw when kPatience runs out. AwaitText waits for `times` entries of `text`.
  void Await(std::string_view topic, size_t count = 1);
  void AwaitText(std::string_view topic, const std::string& text, size_t times = 1);

 private:
  using Entries = std::vector<std::string>;

  void AwaitEntries(std::string_view topic, const std::function<bool(const Entries&)>& enough);

  const Hook hook_;
  std::mutex mutex_;
  std::condition_variable written_;
  std::map<std::string_view, Entries> entries_;  // Topics are literals.
};

}  // namespace lab
