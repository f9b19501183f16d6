/*
 * Supplies the empty string that lookups return when nothing is found.
 */
#include "xmpp/constants.h"

#include "base/thread/immortal.h"

namespace xmpp {

const std::string& STR_EMPTY() {
  static const base::Immortal<std::string> empty;
  return *empty;
}

}  // namespace xmpp
