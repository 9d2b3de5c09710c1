#pragma once
// Saturating conversions, rounding and number text shared by every module.

#include <cstdint>
#include <string>

namespace base {

// Truncates toward zero, saturating at the limits; NaN gives 0.
int32_t f32_to_i32(float value);
int32_t f64_to_i32(double value);
uint32_t f32_to_u32(float value);
uint32_t f64_to_u32(double value);
int64_t f64_to_i64(double value);
uint64_t f64_to_u64(double value);

// Nearest integer with halves away from zero (as a float, not yet converted).
float round_half_away(float value);
double round_half_away(double value);

// Shortest decimal text that reads back as the same f32, always with a
// fraction or an exponent ("1.0", "0.392", "1e20", "1.5e-7"). Non-finite
// values have no JSON form; callers decide (this returns "NaN", "inf", "-inf").
std::string format_f32(float value);
// Same rule for f64.
std::string format_f64(double value);
// Shortest round-trip digits laid out without exponent and without a forced
// fraction ("1", "0.5", "100000000000000000000"): the plain display form.
std::string display_f32(float value);
std::string display_f64(double value);
// Fixed number of decimals, rounding the exact binary value ("{:.1}");
// non-finite values as display_f64 writes them ("NaN", "inf", "-inf").
std::string fixed(double value, int decimals);

}  // namespace base
