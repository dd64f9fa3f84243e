#pragma once
// A run-time failure with a numeric code and a description, the way the
// program's procedures report failures to the callers that trap them.
#include <stdexcept>
#include <string>

namespace halvorine {

struct RuntimeError : std::runtime_error {
  RuntimeError(int code, const std::string& description)
      : std::runtime_error(description), code(code) {}
  int code;
};

// Codes the program raises itself.
inline constexpr int kErrInvalidProcedureCall = 5;
inline constexpr int kErrOverflow = 6;
inline constexpr int kErrTypeMismatch = 13;

inline RuntimeError InvalidProcedureCall() {
  return RuntimeError(kErrInvalidProcedureCall, "Invalid procedure call or argument");
}
inline RuntimeError Overflow() { return RuntimeError(kErrOverflow, "Overflow"); }
inline RuntimeError TypeMismatch() { return RuntimeError(kErrTypeMismatch, "Type mismatch"); }

}  // namespace halvorine
