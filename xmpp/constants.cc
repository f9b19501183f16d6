#include "xmpp/constants.h"

namespace xmpp {

const std::string& STR_EMPTY() {
  // In a union, so that its destructor never runs under a thread that outlives main.
  static const union Holder {
    Holder() : text() {}
    ~Holder() {}
    std::string text;
  } holder;
  return holder.text;
}

}  // namespace xmpp
