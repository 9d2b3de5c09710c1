#pragma once
// The diagnostics report of "/api/diagnostics": a short plain text on the
// program's state that the user copies into a problem report, with local
// paths masked.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace web_panel {

// Every local path that begins with one of the known folder patterns, up to
// the next space, quote or "|", becomes "<本地路径已隐藏>".
std::string sanitize_diag_line(std::string_view line);

// The report's line on the platform's text recogniser (Windows OCR, or
// Tesseract on Linux): its name and whether it is ready.
std::string recogniser_status_line(bool ready);

// crash.log in the working directory, then beside the executable.
std::vector<std::filesystem::path> crash_log_candidates();

// The first candidate holding a non-empty UTF-8 record, trimmed and masked;
// "无崩溃记录" when none does.
std::string read_last_crash_log(const std::vector<std::filesystem::path>& candidates);

}  // namespace web_panel
