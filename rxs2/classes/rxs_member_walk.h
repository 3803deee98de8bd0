// Walks the visible members of an object through its member enumeration.
#pragma once

#include <cstdint>
#include <utility>

#include "rxs2/core/rxs_dispatch.h"
#include "rxs2/core/rxs_variant.h"

namespace RXS {

inline bool IsHiddenMemberFlags(const tRXSVariant &flags) {
  return (static_cast<uint32_t>(flags.AsInteger()) & MemberFlag::HiddenMember) != 0;
}

// Calls `each(name, flags, value)` for every member that is not hidden.
template <typename Each>
class tRXSMemberWalk : public tRXSDispatch {
 public:
  explicit tRXSMemberWalk(Each each) : each_(std::move(each)) {}
  int32_t FuncCall(uint32_t, const char16_t *membername, uint32_t *, tRXSVariant *result, int32_t numparams,
                   tRXSVariant **params, iRXSDispatch2 *) override {
    if (membername) return MemberNotFound;
    if (numparams < 3) return BadParamCount;
    if (!IsHiddenMemberFlags(*params[1])) each_(*params[0], *params[1], *params[2]);
    if (result) result->SetInteger(1);
    return Ok;
  }

 private:
  Each each_;
};

template <typename Each>
void WalkVisibleMembers(iRXSDispatch2 *source, Each each) {
  // Lives on the stack: the walk's own reference is the one it starts with.
  tRXSMemberWalk<Each> walk(std::move(each));
  walk.AddRef();
  ObjectClosure closure{&walk, nullptr};
  source->EnumMembers(MemberFlag::IgnoreProperty, &closure, nullptr);
}

}  // namespace RXS
