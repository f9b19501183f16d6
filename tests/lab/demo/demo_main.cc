// "./run demo": two example hosts, each behind a NAT of its own, log in to Prosody and chat.

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "tests/lab/network.h"
#include "tests/lab/prosody.h"

namespace {

using lab::Prosody;

// One user's home, with the example host running in it. What is typed and answered is shown.
class User {
 public:
  User(const std::string& name, lab::Nat nat) : name_(name), router_(nat), home_(router_) {
    std::cout << name_ << " is at " << home_.ip() << ", behind " << router_.ip() << std::endl;
    host_ = home_.Start({lab::Program("example_host"), jid(), lab::kServerName});
    host_->WriteLine(Prosody::Password(name_));
  }

  std::string jid() const { return Prosody::Jid(name_); }
  std::string full_jid() const { return jid() + "/example"; }

  void Type(const std::string& command) {
    std::cout << name_ << "\t> " << command << std::endl;
    host_->WriteLine(command);
  }

  void Expect(const std::string& wanted) {
    while (const auto line = host_->ReadLine()) {
      if (*line != wanted) continue;
      std::cout << name_ << "\t  " << *line << std::endl;
      return;
    }
    throw lab::Error(name_ + " never saw: " + wanted);
  }

  void Tell(User& other, const std::string& text) {
    Type("say " + other.jid() + " " + text);
    other.Expect("message " + full_jid() + ": " + text);
  }

  void Leave() {
    if (host_->Finish() != EXIT_SUCCESS) throw lab::Error(name_ + " did not end well");
    Expect("offline");
  }

 private:
  const std::string name_;
  lab::Router router_;
  lab::Host home_;
  std::unique_ptr<lab::Process> host_;
};

void RunDemo() {
  const Prosody prosody({.friends = {{"alice", "bob"}}});
  User alice("alice", lab::Nat::kPortPreserving);
  User bob("bob", lab::Nat::kFullyRandom);
  alice.Expect("online");
  bob.Expect("online");
  alice.Expect("here " + bob.full_jid());
  bob.Expect("here " + alice.full_jid());

  alice.Tell(bob, "Hello Bob, can you read me?");
  bob.Tell(alice, "Loud & clear <3");

  alice.Leave();
  bob.Expect("gone " + alice.full_jid());
  bob.Leave();
}

}  // namespace

int main(int /*argc*/, char** argv) {
  lab::Enter(argv);
  try {
    RunDemo();
  } catch (const lab::Error& error) {
    std::cerr << "demo: " << error.what() << std::endl;
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
