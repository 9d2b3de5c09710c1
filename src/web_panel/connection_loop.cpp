#include "web_panel/connection_loop.h"

#include <algorithm>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/thread.h"
#include "web_panel/request.h"

namespace web_panel {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// After its reply a connection is read a little longer, so that a close with
// unread bytes does not turn into a reset that throws the reply away unread.
constexpr milliseconds kDrainTime{200};
constexpr size_t kDrainBytes = 64 * 1024;
// The loop's own refusals are a few dozen bytes into an empty send buffer;
// this only keeps a broken peer from stalling the loop.
constexpr milliseconds kRefusalSendLimit{50};
// Accepts per wake, so a burst of connections cannot starve the reading.
constexpr int kAcceptsPerRound = 64;

// A complete head on its way to a handler thread.
struct Job {
  platform::Socket conn;
  std::string head;
  std::shared_ptr<const matcher::AugmentDatabase> db;
};

// What the loop and the handler threads share.
struct Handlers {
  std::mutex mutex;
  std::deque<Job> waiting;                 // complete heads no thread has taken yet
  size_t live = 0;                         // handler threads running
  std::vector<platform::Socket> answered;  // replied to, back to the loop for draining
  platform::Waker waker;
  ConnContext base;
  size_t max_handlers = 1;
};

void serve(const Handlers& handlers, Job& job) {
  ConnContext ctx = handlers.base;
  ctx.db = std::move(job.db);
  HeadRead head;
  head.outcome = HeadRead::Complete;
  head.bytes = std::move(job.head);
  respond_to_head(job.conn, head, ctx);
}

// Serves the job, then every job that waits for a thread, and ends when none is left.
void handler_thread(const std::shared_ptr<Handlers>& handlers, Job job) {
  for (;;) {
    try {
      serve(*handlers, job);
    } catch (...) {
      base::report_failure(base::describe_current_exception());
    }
    std::unique_lock lock(handlers->mutex);
    if (job.conn.valid()) {
      handlers->answered.push_back(std::move(job.conn));
      handlers->waker.wake();
    }
    if (handlers->waiting.empty()) {
      --handlers->live;
      return;
    }
    job = std::move(handlers->waiting.front());
    handlers->waiting.pop_front();
  }
}

void dispatch(const std::shared_ptr<Handlers>& handlers, Job job) {
  {
    std::lock_guard lock(handlers->mutex);
    if (handlers->live >= handlers->max_handlers) {
      handlers->waiting.push_back(std::move(job));
      return;
    }
    ++handlers->live;
  }
  try {
    std::thread([handlers, job = std::move(job)]() mutable { handler_thread(handlers, std::move(job)); }).detach();
  } catch (const std::system_error&) {
    // No thread for this one: its connection is closed unanswered and the
    // server goes on with the next.
    std::lock_guard lock(handlers->mutex);
    --handlers->live;
  }
}

// A connection the loop watches: first for its head, then, once answered,
// for what its peer still sends.
struct Conn {
  platform::Socket socket;
  std::string bytes;
  HeadScanner scanner;
  std::shared_ptr<const matcher::AugmentDatabase> db;
  Clock::time_point deadline;
  bool draining = false;
  size_t drained = 0;
};

class Loop {
 public:
  Loop(platform::Listener listener, std::shared_ptr<Handlers> handlers, milliseconds head_limit, LoopLimits limits)
      : listener_(std::move(listener)), handlers_(std::move(handlers)), head_limit_(head_limit), limits_(limits) {}

  void round() {
    const auto now = Clock::now();
    expire(now);
    take_answered(now);

    entries_.clear();
    watched_.clear();
    const bool listening = now >= listen_again_;
    if (listening) entries_.push_back({listener_.handle()});
    entries_.push_back({handlers_->waker.handle()});
    const size_t first_conn = entries_.size();
    std::optional<Clock::time_point> next = listening ? std::nullopt : std::optional(listen_again_);
    for (auto it = open_.begin(); it != open_.end(); ++it) {
      entries_.push_back({it->socket.handle()});
      watched_.push_back(it);
      if (!next || it->deadline < *next) next = it->deadline;
    }
    const milliseconds timeout =
        next ? std::max(milliseconds(0), std::chrono::ceil<milliseconds>(*next - now)) : milliseconds(-1);
    if (platform::poll_readable(entries_, timeout) <= 0) return;

    if (entries_[first_conn - 1].readable) handlers_->waker.clear();
    for (size_t i = 0; i < watched_.size(); ++i) {
      if (entries_[first_conn + i].readable) read(watched_[i]);
    }
    // Unfinished heads hold memory: past the budget the oldest go first.
    while (buffered_ > limits_.max_buffered && !open_.empty()) close(open_.begin());
    if (listening && entries_[0].readable) accept_waiting();
  }

 private:
  using Iter = std::list<Conn>::iterator;

  void close(Iter it) {
    buffered_ -= it->bytes.size();
    open_.erase(it);
  }

  // Answers an unfinished or too large head from the loop itself, then drains.
  void refuse(Iter it, HeadRead::Outcome outcome, bool peer_done) {
    it->socket.set_timeouts(kRefusalSendLimit, kRefusalSendLimit);
    write_refusal(it->socket, outcome);
    if (peer_done) return close(it);
    start_draining(it, Clock::now());
  }

  void start_draining(Iter it, Clock::time_point now) {
    buffered_ -= it->bytes.size();
    it->bytes = std::string();
    it->db.reset();
    it->draining = true;
    it->deadline = now + kDrainTime;
  }

  void expire(Clock::time_point now) {
    for (auto it = open_.begin(); it != open_.end();) {
      const auto current = it++;
      if (current->deadline > now) continue;
      if (current->draining || current->bytes.empty()) {
        close(current);  // a silent peer gets no reply
      } else {
        refuse(current, HeadRead::Unfinished, false);
      }
    }
  }

  void take_answered(Clock::time_point now) {
    std::vector<platform::Socket> answered;
    {
      std::lock_guard lock(handlers_->mutex);
      answered.swap(handlers_->answered);
    }
    for (auto& socket : answered) {
      Conn conn;
      conn.socket = std::move(socket);
      open_.push_back(std::move(conn));
      start_draining(std::prev(open_.end()), now);
    }
  }

  void read(Iter it) {
    if (it->draining) {
      const auto got = it->socket.receive_now(scratch_, sizeof scratch_);
      if (got == platform::Socket::kNothingYet) return;
      if (got <= 0 || (it->drained += static_cast<size_t>(got)) >= kDrainBytes) close(it);
      return;
    }
    const size_t room = kMaxHeadSize - it->bytes.size();
    const auto got = it->socket.receive_now(scratch_, std::min(room, sizeof scratch_));
    if (got == platform::Socket::kNothingYet) return;
    if (got < 0 || (got == 0 && it->bytes.empty())) return close(it);
    if (got == 0) return refuse(it, HeadRead::Unfinished, true);
    it->bytes.append(scratch_, static_cast<size_t>(got));
    buffered_ += static_cast<size_t>(got);
    if (const auto length = it->scanner.scan(it->bytes)) {
      Job job{std::move(it->socket), std::move(it->bytes), std::move(it->db)};
      buffered_ -= job.head.size();
      it->bytes.clear();
      job.head.resize(*length);  // what follows the head is drained after the reply
      open_.erase(it);
      dispatch(handlers_, std::move(job));
      return;
    }
    if (it->bytes.size() == kMaxHeadSize) refuse(it, HeadRead::TooLarge, false);
  }

  void accept_waiting() {
    for (int i = 0; i < kAcceptsPerRound; ++i) {
      auto accepted = listener_.accept_waiting();
      if (!accepted) {
        // Out of descriptors and similar: the oldest connection gives up its
        // descriptor; with none to give, the listener rests a moment instead
        // of waking the loop again at once.
        if (!open_.empty()) {
          close(open_.begin());
        } else {
          listen_again_ = Clock::now() + milliseconds(20);
        }
        return;
      }
      if (!*accepted) return;
      make_room();
      Conn conn;
      conn.socket = std::move(**accepted);
      conn.db = handlers_->base.cells.db->current();
      conn.deadline = Clock::now() + head_limit_;
      open_.push_back(std::move(conn));
    }
  }

  // Keeps the connections held (watched here or waiting for a handler) under
  // the bound by closing the oldest watched ones.
  void make_room() {
    size_t queued;
    {
      std::lock_guard lock(handlers_->mutex);
      queued = handlers_->waiting.size();
    }
    while (!open_.empty() && open_.size() + queued + 1 > limits_.max_open) close(open_.begin());
  }

  platform::Listener listener_;
  std::shared_ptr<Handlers> handlers_;
  milliseconds head_limit_;
  LoopLimits limits_;
  std::list<Conn> open_;  // oldest first
  size_t buffered_ = 0;   // bytes of unfinished heads in `open_`
  Clock::time_point listen_again_{};
  std::vector<platform::PollEntry> entries_;
  std::vector<Iter> watched_;
  char scratch_[16 * 1024];
};

}  // namespace

size_t default_max_open() {
  const size_t limit = platform::raise_descriptor_limit();
  // Room for the program's files, pipes, client connections and the
  // connections the handler threads hold.
  constexpr size_t kReserve = 256;
  const size_t bound = limit > 2 * kReserve ? limit - kReserve : limit / 2;
  // Past this one wait over every connection costs more than it protects.
  return std::clamp<size_t>(bound, 16, 65536);
}

void run_connection_loop(platform::Listener listener, platform::Waker waker, ConnContext base, LoopLimits limits) {
  auto handlers = std::make_shared<Handlers>();
  handlers->waker = std::move(waker);
  const milliseconds head_limit = base.io_timeout;
  handlers->base = std::move(base);
  handlers->max_handlers = std::max<size_t>(limits.max_handlers, 1);
  Loop loop(std::move(listener), handlers, head_limit, limits);
  for (;;) {
    try {
      loop.round();
    } catch (...) {
      base::report_failure(base::describe_current_exception());
      std::this_thread::sleep_for(milliseconds(20));
    }
  }
}

}  // namespace web_panel
