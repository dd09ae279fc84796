// Forced into every C++ file of the browser build (the wasm preset's
// CMAKE_CXX_FLAGS): Emscripten's libc++ declares std::from_chars for floating
// point but deletes it. Calls reach this one instead, which parses with the C
// library's strtod (Emscripten's is musl's, correctly rounded, as from_chars is)
// and keeps from_chars' contract: no leading blanks or '+', the rest as parsed.
// The text must end with a NUL at `last`, as the PLY reader's words do.
#pragma once
#ifdef __cplusplus
#include <cerrno>
#include <charconv>
#include <cstdlib>

namespace std {

inline from_chars_result glintwork_from_chars(const char *first, const char *last, double &value) {
  if (first == last || *first == ' ' || *first == '+' || (*first >= '\t' && *first <= '\r'))
    return {first, errc::invalid_argument};
  char *end = nullptr;
  errno = 0;
  const double parsed = strtod(first, &end);
  if (end == first || end > last) return {first, errc::invalid_argument};
  if (errno == ERANGE) return {end, errc::result_out_of_range};
  value = parsed;
  return {end, errc()};
}

template <class Integer>
from_chars_result glintwork_from_chars(const char *first, const char *last, Integer &value, int base = 10) {
  return from_chars(first, last, value, base);
}

}  // namespace std

#define from_chars glintwork_from_chars
#endif
