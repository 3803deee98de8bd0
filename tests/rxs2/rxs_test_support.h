// Small helpers of the RXS2 tests: UTF-16 texts printed readably, and the message of an error.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_string.h"

namespace rxs2test {

inline std::string U8(const std::u16string &s) { return RXS::Utf16ToUtf8(s.c_str()); }
inline std::string U8(const RXS::tRXSString &s) { return RXS::Utf16ToUtf8(s.c_str()); }

// The UTF-8 message of the error `f` raises, "(no error)" when it raises none.
template <typename Error = RXS::eRXSError>
std::string ErrorText(const std::function<void()> &f) {
  try {
    f();
  } catch (const Error &e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace rxs2test
