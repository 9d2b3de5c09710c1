/*
 * Keeps a table of answers by exact path and serves GETs from it over HTTPS, with two control
 * routes through which another process fills the table and reads back what was asked. Handlers run
 * on the server's threads, so the table is touched only under the mutex. The request log belongs
 * to the HttpsServer and is merely filtered here.
 */
#include "fakes/fake_release_source.h"

namespace fakes {

FakeReleaseSource::FakeReleaseSource(const TestCa& ca) : server_(ca.issue(kHost)) {
  server_.on_post("/__script", [this](const httplib::Request& req, httplib::Response& res) {
    ScriptedAnswer answer;
    answer.status = req.has_param("status") ? std::stoi(req.get_param_value("status")) : 200;
    answer.body = req.body;
    if (req.has_param("type")) answer.content_type = req.get_param_value("type");
    answer.location = req.get_param_value("location");
    if (req.has_param("padding")) answer.padding = std::stoul(req.get_param_value("padding"));
    script(req.get_param_value("path"), std::move(answer));
    res.set_content("scripted", "text/plain");
  });
  server_.on_get("/__requests", [this](const httplib::Request& req, httplib::Response& res) {
    std::string lines;
    for (const auto& r : requests(req.get_param_value("prefix"))) {
      auto header = [&](const char* name) {
        auto found = r.headers.find(name);
        return found == r.headers.end() ? std::string() : found->second;
      };
      lines += r.target + "\t" + header("User-Agent") + "\t" + header("Accept") + "\n";
    }
    res.set_content(lines, "text/plain");
  });
  // Registered after /__requests because the first matching GET handler answers; placed earlier,
  // this pattern would swallow that route.
  server_.on_get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    ScriptedAnswer answer;
    {
      std::lock_guard lock(mutex_);
      auto found = answers_.find(req.path);
      if (found == answers_.end()) {
        res.status = 404;
        res.set_content("not scripted: " + req.path, "text/plain");
        return;
      }
      answer = found->second;
    }
    res.status = answer.status;
    if (!answer.location.empty()) res.set_header("Location", answer.location);
    // With padding 3, {"a":"x"} is sent as {"a":"xnnn"}: the closing quote and brace stay last, so
    // the JSON remains valid.
    if (answer.padding > 0 && answer.body.size() >= 2) answer.body.insert(answer.body.size() - 2, answer.padding, 'n');
    res.set_content(answer.body, answer.content_type.c_str());
  });
}

void FakeReleaseSource::script(const std::string& path, ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(answer);
}

std::vector<RecordedRequest> FakeReleaseSource::requests(std::string_view prefix) const {
  std::vector<RecordedRequest> chosen;
  for (auto& r : server_.requests()) {
    // The server's log also holds the scripting POSTs and the log reads themselves; both are left
    // out. An empty prefix matches every path.
    if (r.method == "GET" && r.path != "/__requests" && r.path.compare(0, prefix.size(), prefix) == 0) {
      chosen.push_back(std::move(r));
    }
  }
  return chosen;
}

}  // namespace fakes
