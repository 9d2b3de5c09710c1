#pragma once
// Replies no real game client sends, for the memory benchmarks: 30 MB of JSON
// records, a million nested brackets, 6 MB of JSON cut short, and a 20 MB
// body announced whose connection drops after 4 MB.
//
//   server.on_get("/hostile", [](const httplib::Request&, httplib::Response& res) {
//     fakes::answer_hostile(fakes::HostileReply::Deep, res);
//   });

#include <httplib.h>

#include <cstddef>
#include <string>

namespace fakes {

enum class HostileReply { Huge, Deep, Torn, Dropped };
inline constexpr int kHostileReplyKinds = 4;

// The n-th kind of a rotation through all of them.
inline HostileReply hostile_reply(std::size_t n) { return static_cast<HostileReply>(n % kHostileReplyKinds); }

void answer_hostile(HostileReply kind, httplib::Response& res);

// About `bytes` of well-formed JSON: one long list of small game records.
std::string long_history_json(std::size_t bytes);

}  // namespace fakes
