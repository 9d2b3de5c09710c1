#include <algorithm>
#include <system_error>

#include "base/ascii.h"
#include "base/file.h"
#include "lcu/locator.h"

namespace lcu {

namespace {

std::optional<long> pid_of(const std::filesystem::path& entry) {
  std::string name = entry.filename().string();
  if (name.empty() || name.size() > 9 || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::stol(name);
}

}  // namespace

std::optional<std::string> find_process_command_line(const std::filesystem::path& proc_root,
                                                     const std::string& program) {
  std::error_code ec;
  std::vector<std::pair<long, std::filesystem::path>> processes;
  for (auto it = std::filesystem::directory_iterator(proc_root, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    if (auto pid = pid_of(it->path())) processes.emplace_back(*pid, it->path());
  }
  std::sort(processes.begin(), processes.end());
  for (const auto& [pid, dir] : processes) {
    auto raw = base::read_file(dir / "cmdline");
    if (!raw || raw->empty()) continue;
    std::vector<std::string> args;
    std::string current;
    for (char c : *raw) {
      if (c == '\0') {
        args.push_back(std::move(current));
        current.clear();
      } else {
        current += c;
      }
    }
    if (!current.empty()) args.push_back(std::move(current));
    if (args.empty()) continue;
    std::string_view first = args.front();
    auto cut = first.find_last_of("/\\");
    if (!base::ascii_iequals(cut == std::string_view::npos ? first : first.substr(cut + 1), program)) continue;
    std::string joined;
    for (const auto& arg : args) {
      if (!joined.empty()) joined += ' ';
      joined += arg;
    }
    return joined;
  }
  return std::nullopt;
}

}  // namespace lcu
