#include "tests/lab/network.h"

#include <fcntl.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace lab {
namespace {

constexpr char kPublicSubnet[] = "203.0.113.";
constexpr char kForwardingSwitch[] = "/proc/sys/net/ipv4/ip_forward";
// Numbers come round again long after their first owners are gone.
constexpr int kFirstAddress = 10;
constexpr int kAddressCount = 240;

int NewNumber() {
  static std::atomic<int> count = 0;
  return count++;
}

std::string AddressByte(int number) {
  return std::to_string(kFirstAddress + number % kAddressCount);
}

Descriptor OpenNetwork(const std::string& owner) {
  const std::string path = "/proc/" + owner + "/ns/net";
  return {open(path.c_str(), O_RDONLY | O_CLOEXEC), path};
}

Descriptor NewNetwork() {
  const Visit way_back = EnterPublicSegment();
  CheckSystem(unshare(CLONE_NEWNET) == 0, "unshare");
  return OpenNetwork("thread-self");
}

void Ip(const std::string& commands) { Shell("ip -batch - <<END\n" + commands + "\nEND"); }

// Without an address of its own a bridge takes that of a port, and changes it with its ports.
void CreateSegment(const std::string& gateway) {
  Ip("link set lo up\n"
     "link add segment address 02:00:00:00:00:01 up type bridge\n"
     "address add " +
     gateway + "/24 dev segment");
}

}  // namespace

Visit::Visit(const Descriptor& network) : home_(OpenNetwork("thread-self")) {
  CheckSystem(setns(network.get(), CLONE_NEWNET) == 0, "setns");
}

Visit::~Visit() { setns(home_.get(), CLONE_NEWNET); }

Visit EnterPublicSegment() { return Visit(OpenNetwork("1")); }

void CreatePublicSegment() {
  CreateSegment(kServerIp);
  // Whatever is sent to a private address ends here without a word, as on the internet.
  WriteFile(kForwardingSwitch, "0");
}

Node::Node(Router* router)
    : router_(router), network_(NewNetwork()), far_end_("cable" + std::to_string(NewNumber())) {
  const std::string subnet = router ? router->subnet_ : kPublicSubnet;
  ip_ = subnet + AddressByte(router ? router->hosts_++ : NewNumber());
  {
    const Visit upstream = EnterUpstream();
    const std::string here =
        "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(network_.get());
    Ip("link add " + far_end_ + " up master segment type veth peer name eth0 netns " + here);
  }
  {
    const Visit visit = Enter();
    Ip("link set lo up\naddress add " + ip_ + "/24 dev eth0\nlink set eth0 up\n" +
       "route add default via " + subnet + "1");
  }
  // The kernel notes a new carrier up to a second late, and drops packets until then. Asking for
  // the state of the link makes it look now.
  RunAtBothEnds("until ip link show dev $end | grep -q 'state UP'; do sleep 0.01; done");
  const Visit upstream = EnterUpstream();
  Ip("link show dev segment");
}

std::unique_ptr<Process> Node::Start(const Command& command) const {
  const Visit visit = Enter();
  return std::make_unique<Process>(command);
}

void Node::Cut() { Block(""); }

void Node::BlockUdp() { Block("ip protocol udp"); }

void Node::BlockAddress(const std::string& ip) {
  Block("ip saddr " + ip);
  Block("ip daddr " + ip);
}

void Node::BlockAllButTcpPort(uint16_t port) {
  Block("ip protocol != tcp");
  // Ranges, because nft 1.0 merges two plain inequalities into one and so turns "and" into "or".
  const std::string others =
      "{ 0-" + std::to_string(port - 1) + ", " + std::to_string(port + 1) + "-65535 }";
  Block("tcp sport " + others + " tcp dport " + others);
}

void Node::Lose(double share) {
  Block("numgen random mod 1000000 < " + std::to_string(std::lround(share * 1'000'000)));
}

// Dropped on arrival, because a sender is told of a packet that its own machine drops.
void Node::Block(const std::string& match) {
  RunAtBothEnds(
      "nft -f - <<END\n"
      "table netdev $end { chain faults {\n"
      "  type filter hook ingress device $end priority 0\n"
      "  meta protocol ip " +
      match + " drop\n}\n}\nEND");
}

void Node::Restore() { RunAtBothEnds("nft \"add table netdev $end; delete table netdev $end\""); }

void Node::Shape(int kilobits_per_second, int queue_ms) {
  // The bucket holds what passes in 8 ms, and at least two packets.
  const int burst_bytes = std::max(kilobits_per_second, 3200);
  RunAtBothEnds("tc qdisc replace dev $end root tbf rate " + std::to_string(kilobits_per_second) +
                "kbit burst " + std::to_string(burst_bytes) + " latency " +
                std::to_string(queue_ms) + "ms");
}

void Node::RunAtBothEnds(const std::string& script) const {
  {
    const Visit visit = Enter();
    Shell("end=eth0\n" + script);
  }
  const Visit upstream = EnterUpstream();
  Shell("end=" + far_end_ + "\n" + script);
}

Visit Node::EnterUpstream() const { return router_ ? router_->Enter() : EnterPublicSegment(); }

Router::Router(Nat nat) : Node(nullptr), subnet_("192.168." + AddressByte(NewNumber()) + ".") {
  const Visit visit = Enter();
  CreateSegment(subnet_ + "1");
  WriteFile(kForwardingSwitch, "1");
  // The input chain matters to hole punching: an early packet from the peer that reached the
  // router's own stack would be remembered, and take the port that our answer needs.
  Shell(std::string("flags=") + (nat == Nat::kFullyRandom ? "fully-random" : "") + R"(
nft -f - <<END
table ip router {
  chain translate {
    type nat hook postrouting priority srcnat
    oifname eth0 masquerade $flags
  }
  chain input {
    type filter hook input priority filter
    iifname eth0 ct state != { established, related } drop
  }
  chain forward {
    type filter hook forward priority filter
    iifname eth0 ct state != { established, related } drop
  }
}
END)");
}

}  // namespace lab
