// Typed signals, delivered at once on the emitting thread.
//
// A connection ends when either side is destroyed. During delivery a slot may connect, disconnect,
// emit again, or destroy the sender or any receiver. Nothing here is locked: an object that listens
// on two threads keeps a second HasSlots as a member, and uses one on each.

#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace base {

class SignalBase;

// The receiving end of connections. Receivers derive from it or hold one.
class HasSlots {
 public:
  HasSlots() = default;
  HasSlots(const HasSlots&) = delete;
  HasSlots& operator=(const HasSlots&) = delete;
  virtual ~HasSlots() { DisconnectAll(); }

  void DisconnectAll();

 private:
  friend class SignalBase;

  std::vector<SignalBase*> senders_;  // One entry for each connection.
};

// The part of a signal that does not depend on its arguments.
class SignalBase {
 public:
  SignalBase(const SignalBase&) = delete;
  SignalBase& operator=(const SignalBase&) = delete;

  void Disconnect(HasSlots* receiver);
  void DisconnectAll();
  bool connected() const;

 protected:
  struct Connection {
    HasSlots* receiver;  // Null once disconnected.
    std::shared_ptr<void> slot;
  };

  // Stands on the stack during one emission, and learns of the signal's death.
  class Delivery {
   public:
    explicit Delivery(SignalBase* signal);
    ~Delivery();

    // The next slot to call, or null. Slots connected during the emission are left out.
    std::shared_ptr<void> Next();
    bool signal_alive() const { return signal_ != nullptr; }

   private:
    friend class SignalBase;

    SignalBase* signal_;
    Delivery* const outer_;
    size_t next_ = 0;
    const size_t end_;
  };

  SignalBase() = default;
  ~SignalBase();

  void Add(HasSlots* receiver, std::shared_ptr<void> slot);

 private:
  void Cut(Connection& connection);
  void Sweep();

  std::vector<Connection> connections_;
  Delivery* delivery_ = nullptr;
};

template <typename... Args>
class Signal : public SignalBase {
 public:
  using Slot = std::function<void(Args...)>;

  // `slot` is called until `receiver` is disconnected or destroyed.
  void Connect(HasSlots* receiver, Slot slot) {
    Add(receiver, std::make_shared<Slot>(std::move(slot)));
  }

  template <typename Receiver, typename Class>
  void Connect(Receiver* receiver, void (Class::*method)(Args...)) {
    Connect(receiver, [receiver, method](Args... args) { (receiver->*method)(args...); });
  }

  // Calls the slots in the order of their connection. False when one of them destroyed the signal:
  // the emitter must then not touch its own members again.
  bool operator()(Args... args) {
    Delivery delivery(this);
    while (const std::shared_ptr<void> slot = delivery.Next()) {
      (*static_cast<Slot*>(slot.get()))(args...);
    }
    return delivery.signal_alive();
  }
};

}  // namespace base
