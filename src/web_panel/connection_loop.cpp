#include "web_panel/connection_loop.h"

#include <algorithm>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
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
  uint64_t id = 0;
  platform::Socket socket;
  std::string bytes;
  HeadScanner scanner;
  std::shared_ptr<const matcher::AugmentDatabase> db;
  Clock::time_point deadline;
  bool draining = false;
  size_t drained = 0;
};

constexpr uint64_t kListenerToken = 0;
constexpr uint64_t kWakerToken = 1;

class Loop {
 public:
  Loop(platform::Listener listener, platform::ReadinessSet set, std::shared_ptr<Handlers> handlers,
       milliseconds head_limit, LoopLimits limits)
      : listener_(std::move(listener)),
        set_(std::move(set)),
        handlers_(std::move(handlers)),
        head_limit_(head_limit),
        limits_(limits) {
    set_.add(listener_.handle(), kListenerToken);
    set_.add(handlers_->waker.handle(), kWakerToken);
  }

  void round() {
    const auto now = Clock::now();
    expire(now);
    take_answered(now);
    if (resting_ && now >= listen_again_) {
      resting_ = !set_.add(listener_.handle(), kListenerToken);
      if (resting_) listen_again_ = now + milliseconds(20);
    }

    // Both lists are in deadline order: every deadline is its start plus one fixed span.
    std::optional<Clock::time_point> next;
    const auto consider = [&](Clock::time_point at) {
      if (!next || at < *next) next = at;
    };
    if (!reading_.empty()) consider(reading_.front().deadline);
    if (!draining_.empty()) consider(draining_.front().deadline);
    if (resting_) consider(listen_again_);
    const milliseconds timeout =
        next ? std::max(milliseconds(0), std::chrono::ceil<milliseconds>(*next - now)) : milliseconds(-1);
    if (set_.wait(ready_, timeout) <= 0) return;

    bool accepting = false;
    for (const uint64_t token : ready_) {
      if (token == kListenerToken) {
        accepting = true;
      } else if (token == kWakerToken) {
        handlers_->waker.clear();
      } else if (const auto found = by_id_.find(token); found != by_id_.end()) {
        read(found->second);
      }
    }
    // Unfinished heads hold memory: past the budget the oldest go first.
    while (buffered_ > limits_.max_buffered && !reading_.empty()) close(reading_.begin());
    if (accepting) accept_waiting();
  }

 private:
  using Iter = std::list<Conn>::iterator;

  Iter watch(std::list<Conn>& list, Conn conn) {
    conn.id = next_id_++;
    list.push_back(std::move(conn));
    const Iter it = std::prev(list.end());
    if (!set_.add(it->socket.handle(), it->id)) {
      list.erase(it);  // cannot be watched: closed at once
      return list.end();
    }
    by_id_.emplace(it->id, it);
    return it;
  }

  void forget(Iter it) {
    set_.remove(it->socket.handle());
    by_id_.erase(it->id);
    buffered_ -= it->bytes.size();
    it->bytes.clear();
  }

  void close(Iter it) {
    const bool draining = it->draining;
    forget(it);
    (draining ? draining_ : reading_).erase(it);
  }

  // Answers an unfinished or too large head from the loop itself, then drains.
  void refuse(Iter it, HeadRead::Outcome outcome, bool peer_done) {
    it->socket.set_timeouts(kRefusalSendLimit, kRefusalSendLimit);
    write_refusal(it->socket, outcome);
    if (peer_done) return close(it);
    buffered_ -= it->bytes.size();
    it->bytes = std::string();
    it->db.reset();
    it->draining = true;
    it->deadline = Clock::now() + kDrainTime;
    draining_.splice(draining_.end(), reading_, it);
  }

  void expire(Clock::time_point now) {
    while (!draining_.empty() && draining_.front().deadline <= now) close(draining_.begin());
    while (!reading_.empty() && reading_.front().deadline <= now) {
      if (reading_.front().bytes.empty()) {
        close(reading_.begin());  // a silent peer gets no reply
      } else {
        refuse(reading_.begin(), HeadRead::Unfinished, false);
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
      conn.draining = true;
      conn.deadline = now + kDrainTime;
      watch(draining_, std::move(conn));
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
      buffered_ -= it->bytes.size();
      set_.remove(it->socket.handle());
      by_id_.erase(it->id);
      Job job{std::move(it->socket), std::move(it->bytes), std::move(it->db)};
      reading_.erase(it);
      job.head.resize(*length);  // what follows the head is drained after the reply
      dispatch(handlers_, std::move(job));
      return;
    }
    if (it->bytes.size() == kMaxHeadSize) refuse(it, HeadRead::TooLarge, false);
  }

  bool close_oldest() {
    if (!reading_.empty()) {
      close(reading_.begin());
    } else if (!draining_.empty()) {
      close(draining_.begin());
    } else {
      return false;
    }
    return true;
  }

  // Takes every connection the listen queue holds, until it would wait or the
  // bound of held connections has been taken in this one round: a burst left
  // in the queue would fill it, and the system would turn the next ones away
  // to try again a second later.
  void accept_waiting() {
    for (size_t taken = 0; taken < limits_.max_open; ++taken) {
      auto accepted = listener_.accept_waiting();
      if (!accepted) {
        // Out of descriptors and similar: the oldest connection gives up its
        // descriptor; with none to give, the listener rests a moment instead
        // of waking the loop again at once.
        if (!close_oldest()) {
          set_.remove(listener_.handle());
          resting_ = true;
          listen_again_ = Clock::now() + milliseconds(20);
        }
        return;
      }
      if (!*accepted) return;
      make_room();
      Conn conn;
      conn.socket = std::move(**accepted);
      conn.db = handlers_->base.cells.db->copy();
      conn.deadline = Clock::now() + head_limit_;
      watch(reading_, std::move(conn));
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
    while (reading_.size() + draining_.size() + queued + 1 > limits_.max_open && close_oldest()) {
    }
  }

  platform::Listener listener_;
  platform::ReadinessSet set_;
  std::shared_ptr<Handlers> handlers_;
  milliseconds head_limit_;
  LoopLimits limits_;
  std::list<Conn> reading_;   // waiting for their heads, oldest (and first to time out) first
  std::list<Conn> draining_;  // answered, read a little longer, first to time out first
  std::unordered_map<uint64_t, Iter> by_id_;
  uint64_t next_id_ = 2;
  size_t buffered_ = 0;  // bytes of unfinished heads in `reading_`
  bool resting_ = false;
  Clock::time_point listen_again_{};
  std::vector<uint64_t> ready_;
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

void run_connection_loop(platform::Listener listener, platform::ReadinessSet set, platform::Waker waker,
                         ConnContext base, LoopLimits limits) {
  auto handlers = std::make_shared<Handlers>();
  handlers->waker = std::move(waker);
  const milliseconds head_limit = base.io_timeout;
  handlers->base = std::move(base);
  handlers->max_handlers = std::max<size_t>(limits.max_handlers, 1);
  Loop loop(std::move(listener), std::move(set), handlers, head_limit, limits);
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
