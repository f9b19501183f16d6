#include "tests/lab/desktop_side.h"

#include <utility>

#include "vorkatel/desktop.h"

namespace lab {

DesktopSide::DesktopSide(Peer& peer, std::string side, const std::string& own_jid)
    : peer_(peer), side_(std::move(side)) {
  if (Do("init", {own_jid.empty() ? peer_.jid() : own_jid}) != "ok") {
    throw Error("the " + side_ + " manager does not start");
  }
}

std::string DesktopSide::Do(const std::string& command, const Words& arguments) {
  Words words = {"desktop-" + command, side_};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return peer_.Do(words);
}

std::string DesktopSide::Await(const std::string& key, int event) {
  return peer_.Await({"desktop", side_, key, std::to_string(event)}).at(0);
}

std::string DesktopSide::Ask(DesktopSide& other) {
  std::string key = Do("request", {other.peer_.jid()});
  other.Await(key, VNCHostEvent::kRequest);
  return key;
}

std::string DesktopSide::Connect(DesktopSide& other) {
  std::string key = Ask(other);
  other.Do("accept", {key});
  Await(key, VNCHostEvent::kAccepted);
  Await(key, VNCHostEvent::kReady);
  other.Await(key, VNCHostEvent::kReady);
  return key;
}

}  // namespace lab
