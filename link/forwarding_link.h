#pragma once
// A link that passes every call, and its result, to the link it wraps: the base
// of the links that watch or change a few calls on their way. A call added to
// the seam is forwarded here once, so no wrapper can quietly swallow it.

#include <memory>
#include <utility>

#include "link/link.h"

// A link with the way it is closed: the system's CloseLink for one the system
// opened, delete for a wrapper.
using OwnedLink = std::unique_ptr<Link, void (*)(Link*)>;

// The link a wrapper passes its calls to. A borrowed one is closed by whoever
// opened it; an owned one when the wrapper goes, so a chain of wrappers is
// closed by closing its outermost link, with no unwrapping. Implicit from
// either, so that a wrapper takes both.
class InnerLink {
 public:
  InnerLink(Link* borrowed) : link_(borrowed), owned_(nullptr, nullptr) {}
  InnerLink(OwnedLink owned) : link_(owned.get()), owned_(std::move(owned)) {}
  Link* get() const { return link_; }

 private:
  Link* link_;
  OwnedLink owned_;  // null when borrowed
};

class ForwardingLink : public Link {
 public:
  explicit ForwardingLink(InnerLink inner) : inner_(std::move(inner)) {}
  Link* inner() const { return inner_.get(); }

  uint32_t Write(const uint8_t* data, uint32_t count) override {
    return inner()->Write(data, count);
  }
  uint32_t Read(uint8_t* buffer, uint32_t count) override { return inner()->Read(buffer, count); }
  void SetTimeouts(const LinkTimeouts& timeouts) override { inner()->SetTimeouts(timeouts); }
  void ApplyLineSettings(LineSettings settings) override { inner()->ApplyLineSettings(settings); }
  void Purge() override { inner()->Purge(); }
  uint64_t NowMicros() const override { return inner()->NowMicros(); }
  int LostError() const override { return inner()->LostError(); }

 private:
  InnerLink inner_;
};

// A `Wrapper` made around `inner`, owning it, and owned in its turn.
template <class Wrapper, class... Args>
OwnedLink WrapLink(OwnedLink inner, Args&&... args) {
  return OwnedLink(new Wrapper(std::move(inner), std::forward<Args>(args)...),
                   [](Link* link) { delete link; });
}
