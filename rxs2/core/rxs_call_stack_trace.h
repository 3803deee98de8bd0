// The engine's call-stack trace list: one record for every script call running now (and one for
// every try block open in it), innermost last. It exists only when the host asks for it
// (`tRXS::EnableCallStackTrace`); then the machine pushes a record as a call starts and pops it
// as the call ends, and the list tells where each running call stands.
#pragma once

#include <cstdint>
#include <vector>

#include "rxs2/core/rxs_string.h"

namespace RXS {

class tRXSCodeContextBase;

struct tRXSCallStackRecord {
  tRXSCodeContextBase *Context;  // one reference held
  const int32_t *Code;           // the running call's code, once it runs
  const int32_t *const *Ip;      // where the running call keeps its current instruction
  bool InTry;
};

class tRXSCallStackTrace {
 public:
  tRXSCallStackTrace() = default;
  tRXSCallStackTrace(const tRXSCallStackTrace &) = delete;
  tRXSCallStackTrace &operator=(const tRXSCallStackTrace &) = delete;
  ~tRXSCallStackTrace();

  const std::vector<tRXSCallStackRecord> &Records() const { return records_; }
  std::vector<tRXSCallStackRecord> &Records() { return records_; }
  // Each running call where it stands, innermost first, as an error's trace names them
  // (joined by " <-- "); a call with a try block open stands where the try block stands.
  tRXSString Describe() const;

 private:
  std::vector<tRXSCallStackRecord> records_;
};

// A record for the context, taking a reference to it.
void PushCallStackTrace(tRXSCallStackTrace *list, tRXSCodeContextBase *context, bool inTry);
// Removes the last record, releasing its context.
void PopCallStackTrace(tRXSCallStackTrace *list) noexcept;

// Pushes as it is made and pops as it goes, when the list exists.
class tRXSCallStackEntry {
 public:
  tRXSCallStackEntry(tRXSCallStackTrace *list, tRXSCodeContextBase *context, bool inTry) : list_(list) {
    if (list_) PushCallStackTrace(list_, context, inTry);
  }
  ~tRXSCallStackEntry() {
    if (list_) PopCallStackTrace(list_);
  }
  tRXSCallStackEntry(const tRXSCallStackEntry &) = delete;
  tRXSCallStackEntry &operator=(const tRXSCallStackEntry &) = delete;

 private:
  tRXSCallStackTrace *list_;
};

}  // namespace RXS
