// The base of the wrapping links: every call reaches the wrapped link with its
// arguments, and its result comes back unchanged. Each call is made once
// through the base and once on a twin link directly; the two must not differ.
#include "link/forwarding_link.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/scripted_link.h"

namespace {

using plctest::Bytes;
using plctest::LinkCallKind;
using plctest::ScriptedLink;
using plctest::Text;

// Everything the link saw and what the caller got back, as one comparable text.
std::string Seen(const ScriptedLink& link, uint32_t result, const Bytes& buffer) {
  std::string seen = "result " + std::to_string(result) + "; buffer " +
                     std::string(buffer.begin(), buffer.end()) + "; calls";
  for (const auto& call : link.Calls()) seen += " " + std::to_string(static_cast<int>(call.kind));
  for (const auto& w : link.WriteLog()) {
    seen +=
        "; wrote " + std::string(w.bytes.begin(), w.bytes.end()) + "/" + std::to_string(w.written);
  }
  for (const auto& r : link.ReadLog()) {
    seen += "; read " + std::to_string(r.asked) + " at " + std::to_string(r.readConstantMs) +
            " ms: " + std::string(r.returned.begin(), r.returned.end());
  }
  for (const auto& t : link.TimeoutLog()) {
    seen += "; timeouts " + std::to_string(t.readInterval) + " " +
            std::to_string(t.readMultiplier) + " " + std::to_string(t.readConstant) + " " +
            std::to_string(t.writeMultiplier) + " " + std::to_string(t.writeConstant);
  }
  for (const auto s : link.LineSettingsLog()) {
    seen += s == LineSettings::Fast ? "; fast" : "; slow";
  }
  for (const auto& p : link.PurgeLog()) {
    seen += "; purged " + std::string(p.discarded.begin(), p.discarded.end());
  }
  return seen;
}

struct ForwardedCall {
  const char* name;
  LinkCallKind kind;
  std::function<void(ScriptedLink&)> prepare;   // the inner link's state before the call
  std::function<uint32_t(Link&, Bytes&)> call;  // returns the call's result, if it has one
};

TEST(ForwardingLink, PassesEveryCallAndItsResultThrough) {
  const ForwardedCall calls[] = {
      {"Write, short", LinkCallKind::Write, [](ScriptedLink& l) { l.FallShort(1, 3); },
       [](Link& l, Bytes&) {
         const Bytes request = Text("ERASE");
         return l.Write(request.data(), static_cast<uint32_t>(request.size()));
       }},
      {"Read, fewer than asked", LinkCallKind::Read,
       [](ScriptedLink& l) {
         l.SetTimeouts(CommandTimeouts(700));
         l.Arrive(Text("ACK"));
       },
       [](Link& l, Bytes& buffer) {
         buffer.assign(8, '.');
         return l.Read(buffer.data(), static_cast<uint32_t>(buffer.size()));
       }},
      {"SetTimeouts", LinkCallKind::Timeouts, [](ScriptedLink&) {},
       [](Link& l, Bytes&) {
         l.SetTimeouts(LinkTimeouts{1, 2, 3, 4, 5});
         return 0u;
       }},
      {"ApplyLineSettings", LinkCallKind::LineSettings, [](ScriptedLink&) {},
       [](Link& l, Bytes&) {
         l.ApplyLineSettings(LineSettings::Fast);
         return 0u;
       }},
      {"Purge", LinkCallKind::Purge, [](ScriptedLink& l) { l.Arrive(Text("STALE")); },
       [](Link& l, Bytes&) {
         l.Purge();
         return 0u;
       }},
  };
  for (const ForwardedCall& c : calls) {
    ScriptedLink direct;
    ScriptedLink inner;
    c.prepare(direct);
    c.prepare(inner);
    ForwardingLink wrapper(&inner);
    EXPECT_EQ(wrapper.inner(), &inner);

    Bytes directBuffer;
    const uint32_t directResult = c.call(direct, directBuffer);
    Bytes wrappedBuffer;
    const uint32_t wrappedResult = c.call(wrapper, wrappedBuffer);

    ASSERT_FALSE(direct.Calls().empty()) << c.name;
    EXPECT_EQ(direct.Calls().back().kind, c.kind) << c.name;
    EXPECT_EQ(Seen(inner, wrappedResult, wrappedBuffer), Seen(direct, directResult, directBuffer))
        << c.name;
  }
}

// Wrappers that own what they wrap are closed by closing the outermost: the
// link the system opened is closed once, after the calls reached it; a
// borrowed link is left to whoever opened it.
TEST(ForwardingLink, AnOwnedChainIsClosedOnceThroughItsOutermostLink) {
  static std::vector<Link*> closed;
  closed.clear();
  auto* opened = new ScriptedLink;
  {
    OwnedLink outer = WrapLink<ForwardingLink>(OwnedLink(opened, [](Link* link) {
      closed.push_back(link);
      delete link;
    }));
    outer = WrapLink<ForwardingLink>(std::move(outer));
    const Bytes request = Text("ID");
    EXPECT_EQ(outer->Write(request.data(), static_cast<uint32_t>(request.size())), 2u);
    ASSERT_EQ(opened->WriteLog().size(), 1u);
    EXPECT_TRUE(closed.empty());
  }
  EXPECT_EQ(closed, std::vector<Link*>{opened});

  ScriptedLink borrowed;
  { ForwardingLink wrapper(&borrowed); }
  EXPECT_EQ(closed.size(), 1u);
}

}  // namespace
