// The guard for code that calls out, into a slot or a listener, and must not go on afterwards when
// what it was doing has ended meanwhile: the callee may have finished it, begun the next one, or
// destroyed the object. Only the object's own thread uses it.
//
//   const base::Lifetime::Witness turn = turn_.Watch();
//   notify_->OnComplete(mode, error);  // May destroy `this`.
//   if (turn.ended()) return;
//
// The owner begins a lifetime and ends it, or lets it end with itself. A witness taken during one
// lifetime sees it end, and never mistakes the next one for it.

#pragma once

#include <memory>

namespace base {

class Lifetime {
 public:
  class Witness {
   public:
    bool ended() const { return token_.expired(); }

   private:
    friend class Lifetime;
    explicit Witness(std::weak_ptr<void> token) : token_(std::move(token)) {}

    std::weak_ptr<void> token_;
  };

  enum class Start { kNow, kLater };

  explicit Lifetime(Start start = Start::kLater) {
    if (start == Start::kNow) Begin();
  }

  // Ends the present one, if there is one.
  void Begin() { token_ = std::make_shared<char>(); }
  void End() { token_.reset(); }
  bool active() const { return token_ != nullptr; }

  // A witness of no lifetime sees one that has ended.
  Witness Watch() const { return Witness(token_); }

 private:
  std::shared_ptr<void> token_;
};

}  // namespace base
