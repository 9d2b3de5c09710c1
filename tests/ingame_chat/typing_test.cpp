#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "ingame_chat/ingame_chat.h"

namespace ingame_chat {
namespace {

using std::chrono::milliseconds;

std::string describe(const KeyInput& e) {
  char text[32];
  std::snprintf(text, sizeof text, "%02X/%04X/%04X", e.virtual_key, e.scan_code, e.flags);
  return text;
}

// Writes every injector call and every pause into one log, in order.
struct Recorder {
  base::ManualClock clock;
  std::vector<std::string> log;
};

class FakeInjector final : public KeyInjector {
 public:
  explicit FakeInjector(Recorder& recorder) : recorder_(recorder) {}
  void send_input(std::span<const KeyInput> events) override {
    std::string entry = "send";
    for (const auto& e : events) entry += " " + describe(e);
    recorder_.log.push_back(entry);
  }

 private:
  Recorder& recorder_;
};

class RecordingSleeper final : public base::Sleeper {
 public:
  explicit RecordingSleeper(Recorder& recorder) : recorder_(recorder) {}
  void sleep_for(base::Millis duration) override {
    recorder_.log.push_back("sleep " + std::to_string(duration.count()));
    recorder_.clock.advance(duration);
  }

 private:
  Recorder& recorder_;
};

const std::string kEnterDownText = "send 0D/001C/0008";
const std::string kEnterUpText = "send 0D/001C/000A";

std::vector<std::string> open_chat() { return {kEnterDownText, "sleep 30", kEnterUpText, "sleep 110"}; }
std::vector<std::string> unit(const char* hex) {
  return {std::string("send 00/") + hex + "/0004 00/" + hex + "/0006", "sleep 2"};
}
std::vector<std::string> send_line() { return {"sleep 80", kEnterDownText, "sleep 30", kEnterUpText}; }

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

struct Typing {
  Recorder recorder;
  FakeInjector injector{recorder};
  RecordingSleeper sleeper{recorder};
  int checks = 0;
  // The game is in front until this much time has passed (always when unset).
  std::optional<milliseconds> front_for;
  base::Instant start = recorder.clock.now();

  void type(const std::vector<std::string>& lines) {
    send_chat_lines(
        lines, injector,
        [this] {
          ++checks;
          return !front_for || recorder.clock.now() - start < *front_for;
        },
        sleeper);
  }
};

TEST(SendChatLines, TypesTheExactKeySequenceWithItsPauses) {
  Typing typing;
  // "我" is one UTF-16 unit; U+1D11E is two, each typed on its own.
  typing.type({"a我", "\xF0\x9D\x84\x9E"});
  const auto expected = concat({open_chat(), unit("0061"), unit("6211"), send_line(), {"sleep 260"},
                                open_chat(), unit("D834"), unit("DD1E"), send_line()});
  EXPECT_EQ(typing.recorder.log, expected);
}

TEST(SendChatLines, TakesTwoHundredFiftyMsPerLinePlusTwoPerUnitAndTwoSixtyBetween) {
  struct Case {
    std::vector<std::string> lines;
    int64_t ms;
  } cases[] = {
      {{}, 0},
      {{""}, 250},
      {{"abc"}, 256},
      {{"[我方均1500] 亚索:隐藏", "x"}, 250 + 2 * 15 + 260 + 250 + 2},
  };
  for (const auto& c : cases) {
    Typing typing;
    typing.type(c.lines);
    EXPECT_EQ(typing.recorder.clock.total_slept().count(), c.ms) << c.lines.size();
  }
}

TEST(SendChatLines, EmptyLineOpensTheChatAndPressesEnterAgain) {
  Typing typing;
  typing.type({""});
  EXPECT_EQ(typing.recorder.log, concat({open_chat(), send_line()}));
}

TEST(SendChatLines, ChecksTheGameBeforeEachLineCharacterAndClosingEnter) {
  Typing typing;
  typing.type({"ab", "\xF0\x9D\x84\x9E"});
  // Line one: before the line, 2 characters, before Enter. Line two: the
  // pair of units is one character, checked once.
  EXPECT_EQ(typing.checks, 4 + 3);
}

TEST(SendChatLines, NothingIsTypedWhenTheGameIsNotInFront) {
  Typing typing;
  typing.front_for = milliseconds(0);
  typing.type({"abc", "def"});
  EXPECT_TRUE(typing.recorder.log.empty());
}

TEST(SendChatLines, StopsMidLineAsSoonAsTheGameLeavesTheFront) {
  Typing typing;
  // Chat opens at 140 ms; 'a' at 140, 'b' at 142; at 144 the game is gone.
  typing.front_for = milliseconds(143);
  typing.type({"abc", "def"});
  EXPECT_EQ(typing.recorder.log, concat({open_chat(), unit("0061"), unit("0062")}));
}

TEST(SendChatLines, NoClosingEnterWhenTheGameLeavesDuringTheLastPause) {
  Typing typing;
  // 'c' is typed at 144 ms; Enter would come at 226.
  typing.front_for = milliseconds(200);
  typing.type({"abc", "def"});
  EXPECT_EQ(typing.recorder.log,
            concat({open_chat(), unit("0061"), unit("0062"), unit("0063"), {"sleep 80"}}));
}

TEST(SendChatLines, LaterLinesAreDroppedWhenTheGameLeavesBetweenLines) {
  Typing typing;
  // Line one ends at 252 ms; the next line would start after 260 more.
  typing.front_for = milliseconds(300);
  typing.type({"a", "b"});
  EXPECT_EQ(typing.recorder.log, concat({open_chat(), unit("0061"), send_line(), {"sleep 260"}}));
}

// Blocks the first call until released, so a second request can try to cut in.
class GateInjector final : public KeyInjector {
 public:
  GateInjector(std::vector<std::string>& log, std::mutex& log_mutex, std::string name)
      : log_(log), log_mutex_(log_mutex), name_(std::move(name)) {}
  void send_input(std::span<const KeyInput>) override {
    {
      std::lock_guard lock(log_mutex_);
      log_.push_back(name_);
    }
    std::unique_lock lock(gate_mutex_);
    started_ = true;
    started_cv_.notify_all();
    gate_cv_.wait(lock, [this] { return open_; });
  }
  void wait_started() {
    std::unique_lock lock(gate_mutex_);
    started_cv_.wait(lock, [this] { return started_; });
  }
  void open() {
    std::lock_guard lock(gate_mutex_);
    open_ = true;
    gate_cv_.notify_all();
  }

 private:
  std::vector<std::string>& log_;
  std::mutex& log_mutex_;
  std::string name_;
  std::mutex gate_mutex_;
  std::condition_variable started_cv_, gate_cv_;
  bool started_ = false;
  bool open_ = false;
};

TEST(SendChatLines, TwoRequestsTypeOneAfterTheOther) {
  std::vector<std::string> log;
  std::mutex log_mutex;
  GateInjector first(log, log_mutex, "first");
  GateInjector second(log, log_mutex, "second");
  second.open();
  base::ManualClock clock_a, clock_b;
  auto in_front = [] { return true; };

  std::thread a([&] { send_chat_lines({"ab"}, first, in_front, clock_a); });
  first.wait_started();
  std::thread b([&] { send_chat_lines({"cd"}, second, in_front, clock_b); });
  // Give the second request every chance to cut in while the first is held.
  std::this_thread::sleep_for(milliseconds(50));
  {
    std::lock_guard lock(log_mutex);
    EXPECT_EQ(log, std::vector<std::string>{"first"});
  }
  first.open();
  a.join();
  b.join();
  // Each request: Enter down, Enter up, two characters, Enter down, Enter up.
  std::vector<std::string> expected(6, "first");
  expected.resize(12, "second");
  EXPECT_EQ(log, expected);
}

}  // namespace
}  // namespace ingame_chat
