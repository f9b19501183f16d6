// The lab peer is a host of the shared library that is driven by lines on its standard input and
// reports by lines on its standard output (see words.h). It uses the public interface and standard
// C++ alone, so that it runs on either platform. lab::Peer is the other end.
//
// Each command is answered by one line, "= RESULT"; reports come whenever they happen. At the end
// of its input the peer destroys its network object and ends with status 0.
//
// Commands come in families, one to a file, which opens with the list of its lines. A new family
// gets a factory below and a row in main.cc.

#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "tests/peer/words.h"
#include "vorkatel/vorkatel.h"

namespace peer {

// Writes one line. Any thread may call it.
void Say(const Words& words);

// The words after a command's name. One that was left out is the empty text, or null.
class Arguments {
 public:
  explicit Arguments(Words words) : words_(std::move(words)) {}

  std::string operator[](size_t index) const { return index < words_.size() ? words_[index] : ""; }
  const char* OrNull(size_t index) const {
    return index < words_.size() ? words_[index].c_str() : nullptr;
  }
  const Words& all() const { return words_; }

 private:
  const Words words_;
};

// Runs on the main thread, and gives the result.
using Handler = std::function<std::string(const Arguments&)>;
using Commands = std::map<std::string, Handler>;

inline std::string Result(bool ok) { return ok ? "ok" : "refused"; }

// Made before the first command, and destroyed just before the network object.
class Family {
 public:
  virtual ~Family() = default;

  virtual Commands commands() = 0;

  // On the network object's thread.
  virtual void OnEvent(int /*event*/, int /*code*/, void* /*data*/) {}
  virtual void OnFailure(int /*failure*/, int /*code*/, void* /*data*/) {}
};

std::unique_ptr<Family> MakeLoginFamily(IJNetWork* network);
std::unique_ptr<Family> MakeChatFamily(IJNetWork* network);
std::unique_ptr<Family> MakeFileFamily(IJNetWork* network);
std::unique_ptr<Family> MakeQueryFamily(IJNetWork* network);
std::unique_ptr<Family> MakeDesktopFamily(IJNetWork* network);

}  // namespace peer
