#pragma once
// Whole files read in tests: fixtures under tests/data, the replies captured
// from real clients, golden texts. One place, so every test reads them alike.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace test_support {

// The file's bytes; empty when it cannot be opened, so the comparison that
// follows names what is missing.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file's bytes; throws, naming the file, when it cannot be read, so a
// missing fixture is not mistaken for a fault of the reader under test.
inline std::string read_required_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing test file " + path.generic_string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

#ifdef VORLINK_REAL_FIXTURES_DIR
// A reply captured from a real client, by its path under tests/data/real.
inline std::string real_fixture(const std::string& relative) {
  return read_required_file(std::filesystem::path(VORLINK_REAL_FIXTURES_DIR) / relative);
}
#endif

}  // namespace test_support
