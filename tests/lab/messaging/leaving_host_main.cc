// A host that posts one message and returns from main while it is still online.
//
//   lab_leaving_host PORT JID PASSWORD RECIPIENT

#include <string>

#include "tests/lab/lab.h"
#include "tests/support/recording_host.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  // Never destroyed, like the network object that it holds.
  static auto* const host = new test::RecordingHost(lab::kServerName, std::stoi(argv[1]));
  host->LogIn(argv[2], argv[3]);
  const auto message = MakeRef<CMessageOperator>();
  message->m_to = argv[4];
  message->m_body = "goodbye";
  return host->Post(JCommand::kMessage, message);
}
