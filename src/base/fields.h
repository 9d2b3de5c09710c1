#pragma once
// One list of fields per record, walked by its reader and by every writer.
//
// A record lists its fields once, beside its definition, as a function
// template found by argument-dependent lookup:
//
//   struct CardRegion {
//     std::string name;
//     float dx_ratio = 0.0f;
//     std::string note;
//   };
//
//   template <base::FieldsOf<CardRegion> Self, class Field>
//   void visit_fields(Self& r, Field&& field) {
//     field("name", r.name, base::required);
//     field("dx_ratio", r.dx_ratio, base::required);
//     field("note", r.note);
//   }
//
// `Self` is the record or the const record, so the one list serves the
// reader (which assigns) and the writers (which look). Each call names the
// JSON key, the member and any options; the order of the calls is the JSON
// key order of the writers and the element order of a record's array form.
//
// Options (writers ignore them):
//   base::required       the strict reader fails on an absent key; without
//                        it an absent key leaves the member's declared default
//   base::read_with(fn)  the strict reader takes the value with
//                        `void fn(base::json::Reader&, T&)` (a tolerant reader)
//
// The walkers (base/json_fields.h):
//   base::json::read_fields(reader, "CardRegion", region)  strict reader
//   base::json::write_fields(writer, region)               byte-stream form
//   base::json::to_value(region)                           nlohmann::json value
// A new JSON record is therefore its struct, its list and one-line
// `read_json` / `write_json` / `to_json` overloads calling these.

#include <concepts>
#include <type_traits>

namespace base {

// `Self` is `Record` or `const Record`.
template <class Self, class Record>
concept FieldsOf = std::same_as<std::remove_const_t<Self>, Record>;

struct Required {};
inline constexpr Required required{};

template <class Fn>
struct ReadWith {
  Fn read;
};
template <class Fn>
constexpr ReadWith<Fn> read_with(Fn read) {
  return {read};
}

namespace detail {
struct AnyField {
  template <class... Args>
  void operator()(Args&&...) const {}
};
}  // namespace detail

// A record type with a field list.
template <class T>
concept HasFields = requires(const T& record) { visit_fields(record, detail::AnyField{}); };

}  // namespace base
