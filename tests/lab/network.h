// The lab's network. A lab program starts on the public segment, where the servers are; hosts and
// routers are network namespaces that hang on it by one cable each.
//
//   lab::Router router(lab::Nat::kPortPreserving);
//   lab::Host alice(router), bob;
//
// A router must outlive its hosts.

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tests/lab/descriptor.h"
#include "tests/lab/process.h"

namespace lab {

// While it lives, the thread that made it is in another network namespace. Sockets, threads and
// processes stay where they were made, also after the visit.
class [[nodiscard]] Visit {
 public:
  explicit Visit(const Descriptor& network);
  Visit(const Visit&) = delete;
  Visit& operator=(const Visit&) = delete;
  ~Visit();

 private:
  const Descriptor home_;
};

Visit EnterPublicSegment();

class Router;

// What hosts and routers have in common. Each fault acts on the node's cable, in both directions
// and silently, and they add up.
class Node {
 public:
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // The address at the cable: for a router, its public one.
  const std::string& ip() const { return ip_; }

  Visit Enter() const { return Visit(network_); }
  std::unique_ptr<Process> Start(const Command& command) const;

  void Cut();
  void BlockUdp();
  void BlockAddress(const std::string& ip);
  // As a firewall that lets nothing out but connections to its proxy.
  void BlockAllButTcpPort(uint16_t port);
  void Lose(double share);
  // Drops the IPv4 packets that an nftables expression matches, such as "tcp dport 443".
  void Block(const std::string& match);
  // Lifts all of the above.
  void Restore();

  void Shape(int kilobits_per_second, int queue_ms = 50);

 protected:
  // Without a router, on the public segment.
  explicit Node(Router* router);
  ~Node() = default;

 private:
  // The script finds the name of the cable's end in $end.
  void RunAtBothEnds(const std::string& script) const;
  Visit EnterUpstream() const;

  const Router* const router_;
  const Descriptor network_;
  const std::string far_end_;
  std::string ip_;
};

enum class Nat { kPortPreserving, kFullyRandom };

// As a home router, it lets in nothing but answers.
class Router : public Node {
 public:
  explicit Router(Nat nat);

 private:
  friend class Node;

  const std::string subnet_;
  int hosts_ = 0;
};

class Host : public Node {
 public:
  // With a public address.
  Host() : Node(nullptr) {}
  explicit Host(Router& router) : Node(&router) {}
};

// For Enter.
void CreatePublicSegment();

}  // namespace lab
