// Calls into built-in class objects the way the machine does: members by name on the object,
// arguments as value pointers.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "rxs2/core/rxs_dispatch.h"
#include "rxs2/core/rxs_variant.h"

namespace rxs2test {

inline int32_t Call(RXS::iRXSDispatch2 *object, const char16_t *member, std::initializer_list<RXS::tRXSVariant> args,
                    RXS::tRXSVariant *result = nullptr) {
  std::vector<RXS::tRXSVariant> values(args);
  std::vector<RXS::tRXSVariant *> ptrs;
  for (auto &v : values) ptrs.push_back(&v);
  return object->FuncCall(0, member, nullptr, result, int32_t(ptrs.size()), ptrs.data(), object);
}

inline RXS::tRXSVariant Get(RXS::iRXSDispatch2 *object, const char16_t *member, uint32_t flags = 0) {
  RXS::tRXSVariant v;
  EXPECT_GE(object->PropGet(flags, member, nullptr, &v, object), 0) << "reading a member";
  return v;
}

inline RXS::tRXSVariant Int(int64_t v) { return RXS::tRXSVariant::FromInteger(v); }
inline RXS::tRXSVariant Text(const char16_t *t) { return RXS::tRXSVariant::FromText(t); }

// Counts its destructions: the canary a test hangs on an object whose lifetime it checks.
class Canary : public RXS::tRXSDispatch {
 public:
  explicit Canary(int *deaths) : deaths_(deaths) {}
  ~Canary() override { ++*deaths_; }

 private:
  int *deaths_;
};

}  // namespace rxs2test
