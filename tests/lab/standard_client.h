// A second client that is not ours: Debian's slixmpp, driven line by line, so that a test sees what
// a standard client sends and what it makes of ours.
//
//   lab::StandardClient bob("bob", server);
//   bob.Do("send none " + Prosody::Jid("alice") + " hello");   // A message without a type.
//   bob.LinesUntil("message " + alice_full_jid);
//
// It prints "message FROM TYPE BODY" for each message, and "presence FROM TYPE" for each presence,
// with "none" and "available" where the stanza has no type. One test thread drives it.

#pragma once

#include <string>
#include <vector>

#include "tests/lab/process.h"
#include "tests/lab/servers.h"

namespace lab {

class StandardClient {
 public:
  // Returns once the client is online, with its roster.
  StandardClient(const std::string& account, const Server& server);

  // "send TYPE TO BODY", where a TYPE of "none" leaves the type out.
  void Do(const std::string& line);
  // What it printed, up to and including the first line that starts with `last`.
  std::vector<std::string> LinesUntil(const std::string& last);

 private:
  Process process_;
};

}  // namespace lab
