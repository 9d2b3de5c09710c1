#include "base/numeric.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace base {

namespace {

template <class Int, class Float>
Int saturate(Float value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<Float>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  // The max of a wide integer is not exactly representable; compare against 2^bits.
  const Float upper = std::ldexp(Float(1), std::numeric_limits<Int>::digits);
  if (value >= upper) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

// Shortest round-trip digits of a finite, non-zero magnitude: the digit string
// and the decimal exponent k with value = digits * 10^k.
template <class Float>
void shortest_digits(Float magnitude, std::string& digits, int& k) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  std::string text(buffer, result.ptr);
  auto e = text.find('e');
  std::string mantissa = text.substr(0, e);
  int exponent = std::stoi(text.substr(e + 1));
  digits.clear();
  for (char c : mantissa)
    if (c != '.') digits.push_back(c);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  k = exponent - static_cast<int>(digits.size()) + 1;
}

// Layout of the shortest digits with a forced fraction or exponent. `max_int`
// and `min_frac` are the widths up to which plain decimal notation is used.
template <class Float>
std::string format_json_number(Float value, int max_int, int min_frac) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out = std::signbit(value) ? "-" : "";
  if (value == 0) return out + "0.0";
  std::string digits;
  int k = 0;
  shortest_digits(std::fabs(value), digits, k);
  const int length = static_cast<int>(digits.size());
  const int kk = length + k;  // 10^(kk-1) <= v < 10^kk
  if (k >= 0 && kk <= max_int) {
    out += digits + std::string(k, '0') + ".0";
  } else if (kk > 0 && kk <= max_int) {
    out += digits.substr(0, kk) + "." + digits.substr(kk);
  } else if (kk > min_frac && kk <= 0) {
    out += "0." + std::string(-kk, '0') + digits;
  } else if (length == 1) {
    out += digits + "e" + std::to_string(kk - 1);
  } else {
    out += digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(kk - 1);
  }
  return out;
}

// When two shortest digit strings lie exactly equally close to the value,
// shortest_digits keeps the one with the even last digit; the plain display
// form takes the larger one instead (1604895.25f shows as "1604895.3").
template <class Float>
void prefer_larger_of_two_nearest(Float magnitude, std::string& digits, int& k) {
  // Every float and double has a finite decimal expansion; 800 digits hold it whole.
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, "%.800e", static_cast<double>(magnitude));
  const std::string text(buffer);
  const size_t e = text.find('e');
  std::string exact;
  for (size_t i = 0; i < e; ++i)
    if (text[i] != '.') exact.push_back(text[i]);
  while (exact.size() > 1 && exact.back() == '0') exact.pop_back();
  const int exact_exponent = std::stoi(text.substr(e + 1));
  const int length = static_cast<int>(digits.size());
  const bool tie = exact_exponent == k + length - 1 && exact.size() == digits.size() + 1 && exact.back() == '5' &&
                   exact.compare(0, digits.size(), digits) == 0;
  if (!tie) return;
  size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i == 0)
    digits.insert(digits.begin(), '1');
  else
    ++digits[i - 1];
  if (static_cast<int>(digits.size()) > length) {
    digits.pop_back();
    ++k;
  }
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++k;
  }
}

template <class Float>
std::string display_number(Float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out = std::signbit(value) ? "-" : "";
  if (value == 0) return out + "0";
  std::string digits;
  int k = 0;
  shortest_digits(std::fabs(value), digits, k);
  prefer_larger_of_two_nearest(std::fabs(value), digits, k);
  const int length = static_cast<int>(digits.size());
  const int kk = length + k;
  if (k >= 0) {
    out += digits + std::string(k, '0');
  } else if (kk > 0) {
    out += digits.substr(0, kk) + "." + digits.substr(kk);
  } else {
    out += "0." + std::string(-kk, '0') + digits;
  }
  return out;
}

}  // namespace

int32_t f32_to_i32(float value) { return saturate<int32_t>(value); }
int32_t f64_to_i32(double value) { return saturate<int32_t>(value); }
int64_t f64_to_i64(double value) { return saturate<int64_t>(value); }

uint32_t f32_to_u32(float value) {
  if (std::isnan(value) || value <= 0) return 0;
  if (value >= 4294967296.0f) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(value);
}

uint32_t f64_to_u32(double value) {
  if (std::isnan(value) || value <= 0) return 0;
  if (value >= 4294967296.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(value);
}

uint64_t f64_to_u64(double value) {
  if (std::isnan(value) || value <= 0) return 0;
  if (value >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(value);
}

float round_half_away(float value) { return std::round(value); }
double round_half_away(double value) { return std::round(value); }

std::string format_f32(float value) { return format_json_number(value, 13, -6); }
std::string format_f64(double value) { return format_json_number(value, 16, -5); }
std::string display_f32(float value) { return display_number(value); }
std::string display_f64(double value) { return display_number(value); }

std::string fixed(double value, int decimals) {
  // The C library spells these "nan", "-nan" and "inf"; the display form is kept.
  if (!std::isfinite(value)) return display_number(value);
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

}  // namespace base
