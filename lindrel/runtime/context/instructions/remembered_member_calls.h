// Native member calls on Strings, Integers, Reals and Hashes remembered by the position of
// their operands: the class record the receiver had and the member it resolved to. The code
// and the class records do not change while an image runs, and those classes' member tables
// are the process's own, so a site's receiver of the same class and kind takes the same
// member. Held by the context only, never saved; forgotten with the names remembered by
// position.
#pragma once

#include <cstdint>
#include <vector>

#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/strings/plain_member_calls.h"

class BVSClassInfo;

namespace BVSLegacy {

struct RememberedMemberCall {
  const uint8_t *code = nullptr;     // the code it was read from
  uint32_t position = 0;             // its first operand byte
  const BVSClassInfo *info = nullptr;  // the receiver's class record
  int32_t kind = 0;                  // the receiver's kind
  BVSPlainMembers::Resolved member;
};

// Direct-mapped by position: a site whose slot another one took is resolved again.
class RememberedMemberCalls {
 public:
  const RememberedMemberCall *Find(const uint8_t *code, uint32_t position) const {
    if (slots_.empty()) return nullptr;
    const RememberedMemberCall &slot = slots_[position % kSlots];
    return slot.code == code && slot.position == position && code != nullptr ? &slot : nullptr;
  }
  void Remember(const RememberedMemberCall &call) {
    if (slots_.empty()) slots_.resize(kSlots);
    slots_[call.position % kSlots] = call;
  }
  void Forget() { slots_.clear(); }

  // The Integers a run hands a remembered plain member as its worked-out number arguments
  // (never the pools': such a member keeps none of its arguments), held by one call at a time:
  // a member that lets an object go may run its destructor's script, whose own calls then make
  // their numbers from the pool.
  static constexpr uint32_t kArgumentIntegers = 4;
  BVSInteger *ArgumentIntegers() { return argumentIntegers_; }
  bool ArgumentIntegersHeld() const { return argumentIntegersHeld_; }
  void HoldArgumentIntegers(bool held) { argumentIntegersHeld_ = held; }
  // Beside them, under the same hold, the Strings that hand such a member the image's String
  // constants (`row.Find( ",", at )`): each shares its constant's text again for every call, as
  // the constant's load would push it, without a temporary from the pool and its release.
  // Made on first use (null until then, or when none could be made).
  BVSObject *&ArgumentString(uint32_t i) { return argumentStrings_[i]; }

  RememberedMemberCalls() = default;
  RememberedMemberCalls(const RememberedMemberCalls &) = delete;
  RememberedMemberCalls &operator=(const RememberedMemberCalls &) = delete;
  ~RememberedMemberCalls() {
    for (BVSObject *string : argumentStrings_) delete string;
  }

 private:
  static constexpr uint32_t kSlots = 256;
  std::vector<RememberedMemberCall> slots_;
  BVSInteger argumentIntegers_[kArgumentIntegers];
  BVSObject *argumentStrings_[kArgumentIntegers] = {};
  bool argumentIntegersHeld_ = false;
};

}  // namespace BVSLegacy
