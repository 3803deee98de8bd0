// The class object "System": the console object, the clock, trace output, evaluation, the
// places scripts read and write files from, the process environment, opening URLs through
// the host, and saving values to XML text and byte buffers. "System.ShellResult" is the plain
// record "shellOpenFile" fills.
#pragma once

#include "calmeth/values/class/cm_class.h"

struct SDL_DateTime;

namespace Calmeth {

class CMSystemClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMSystemClass)

 public:
  class ShellResultClass : public CMClass {
    BSL_DECLARE_RUNTIME_CLASS(ShellResultClass)

   public:
    ShellResultClass(CMClass *metaClass, const wchar_t *name) : CMClass(metaClass, name) {}
    void DeclareMembers(CMContext *ctx) override;
  };

  CMSystemClass(CMClass *metaClass, const wchar_t *name) : CMClass(metaClass, name) {}

  void DeclareMembers(CMContext *ctx) override;

  // The local date and time with its UTC offset; false when the clock cannot be read. Tests
  // replace it (null restores the system clock).
  using LocalTimeSource = bool (*)(SDL_DateTime &now);
  static void SetLocalTimeSourceForTesting(LocalTimeSource source);
  // Milliseconds since 1970-01-01 00:00 UTC from a local date-time and its offset.
  static int64_t MillisecondsOf(const SDL_DateTime &local, bool offsetKnown);
};

}  // namespace Calmeth
