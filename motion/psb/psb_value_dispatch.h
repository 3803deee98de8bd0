// The RXS2 view of a PSB value: dictionaries answer member reads by name, lists by index and
// "count". The view keeps its part of the tree alive.
#pragma once

#include <cstdint>
#include <memory>

#include "motion/psb/psb_value.h"
#include "rxs2/core/rxs_dispatch.h"
#include "rxs2/core/rxs_variant.h"

namespace PSB {

// Read flag asking the member to exist: a missing one answers MemberNotFound.
constexpr uint32_t kMemberMustExist = 0x400;

class PSBValueDispatch : public RXS::tRXSDispatch {
 public:
  explicit PSBValueDispatch(std::shared_ptr<const PSBValue> value) : value_(std::move(value)) {}

  int32_t PropGet(uint32_t flags, const char16_t *membername, uint32_t *hint, RXS::tRXSVariant *result,
                  RXS::iRXSDispatch2 *objthis) override;
  int32_t PropGetByNum(uint32_t flags, int32_t num, RXS::tRXSVariant *result, RXS::iRXSDispatch2 *objthis) override;

  const PSBValue &value() const { return *value_; }

 private:
  std::shared_ptr<const PSBValue> value_;
};

// The RXS2 value of a tree node: lists and dictionaries become new views.
RXS::tRXSVariant PSBValueToVariant(const std::shared_ptr<const PSBValue> &value);

}  // namespace PSB
