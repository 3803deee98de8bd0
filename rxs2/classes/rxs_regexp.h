// The script class RegExp: Oniguruma expressions over UTF-16 texts, with the state of the
// last match kept on the object.
#pragma once

#include <atomic>
#include <cstdint>

#include "rxs2/core/rxs_native_class.h"
#include "rxs2/core/rxs_string.h"
#include "rxs2/core/rxs_variant.h"

struct re_pattern_buffer;
struct re_registers;

namespace RXS {

// Set by each RegExp class made, to the one process-wide id; read from every engine's thread.
extern std::atomic<int32_t> RegExpClassID;

class tRXSNI_RegExp : public iRXSNativeInstance {
 public:
  static constexpr uint32_t kGlobal = 0x80000000u;

  ~tRXSNI_RegExp() override;
  int32_t Construct(int32_t, tRXSVariant **, iRXSDispatch2 *) override { return Ok; }
  void Invalidate() override {}
  void Destroy() override { delete this; }

  void CompilePattern(int32_t numparams, tRXSVariant **params);
  void Compile(const tRXSString &pattern, const char16_t *flags);
  // Searches `target` from the search start and records the match state.
  bool SearchAndRecord(const tRXSString &target);
  void SplitIntoArray(const tRXSString &target, iRXSDispatch2 *array, bool purge);

  re_pattern_buffer *Expression = nullptr;
  uint32_t Flags;
  uint32_t Start = 0;
  tRXSVariant Array;
  int32_t Index = 0;
  tRXSString Input;
  uint32_t LastIndex = 0;
  tRXSString LastMatch, LastParen, LeftContext, RightContext;

  tRXSNI_RegExp();
};

class tRXSNC_RegExp : public tRXSNativeClass {
 public:
  tRXSNC_RegExp();
  iRXSNativeInstance *MakeNativeInstance() override { return new tRXSNI_RegExp; }
};

// Lets go of `RegExp.last` and ends the library; the next use starts it again.
void EndRegExp();

}  // namespace RXS
