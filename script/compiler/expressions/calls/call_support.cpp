// Shared pieces of the call compilers.
#include "script/compiler/expressions/calls/call_support.h"

#include "script/compiler/expressions/expression_common.h"
#include "script/runtime/objects/bvs_object.h"

namespace BVSCalls {

const char* ConvertValue(BVSCompiler& c, BVSTypeInfo& result, const BVSTypeInfo& target, const BVSTypeInfo& source,
                         std::uint32_t options, std::uint32_t access) {
  (void)c;
  (void)options;
  (void)access;
  // Until the conversion entry is in: the value is taken as the target's type.
  BVSTypeInfo converted(target);
  BVSExpressions::CopyStoragePart(converted, source);
  result = converted;
  return nullptr;
}

const BVSPrototypeInfo* FindFunction(BVSCompiler& c, const wchar_t* name, bool globalOnly) {
  (void)c;
  (void)name;
  (void)globalOnly;
  return nullptr;
}

void Write32(BVSCompiler& c, std::uint32_t value) {
  std::uint8_t bytes[4];
  BVSExpressions::Little32(bytes, value);
  c.ReportEncoderResult(c.Output->WriteBytes(bytes, 4));
}

}  // namespace BVSCalls
