// Leaves passwords and tokens out of one direction of an XML stream, so that it can be logged.
//
// The stream may be cut into chunks anywhere. Whoever traces it owns the filter, on that thread.

#pragma once

#include <string>
#include <string_view>

namespace client {

class SecretFilter {
 public:
  // The stream's next bytes, without the texts and the attribute values that are secrets.
  std::string Apply(std::string_view chunk);

 private:
  enum class Place { kText, kTagName, kTag, kValue, kCdata };

  void Take(char c, std::string& out);
  void TakeInTagName(char c);
  void TakeInTag(char c);
  void TakeInValue(char c, std::string& out);
  void TakeInCdata(char c, std::string& out);

  Place place_ = Place::kText;
  std::string name_;  // Of the tag or the attribute that is being read.
  char quote_ = 0;    // Which ends the value.
  int brackets_ = 0;  // How much of the end of a CDATA section has been seen.
  bool secret_text_ = false;
};

}  // namespace client
