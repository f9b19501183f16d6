// Sends one request that the caller has written, and does not wait for its answer.
//
// It stands below the client, on the XMPP thread.

#pragma once

#include <memory>
#include <string>
#include <utility>

#include "xmpp/xmpp_task.h"

namespace client {

class QueryFilterTask : public xmpp::XmppTask {
 public:
  QueryFilterTask(base::Task* parent, std::unique_ptr<xmpp::XmlElement> element)
      : XmppTask(parent), element_(std::move(element)) {}
  // The text goes out unchecked.
  QueryFilterTask(base::Task* parent, std::string raw_text)
      : XmppTask(parent), raw_text_(std::move(raw_text)) {}

 protected:
  int ProcessStart() override;

 private:
  const std::string raw_text_;
  const std::unique_ptr<xmpp::XmlElement> element_;
};

}  // namespace client
