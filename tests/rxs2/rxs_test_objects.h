// Test doubles of RXS2 objects: a function object whose call runs a lambda.
#pragma once

#include <functional>

#include "rxs2/core/rxs_dispatch.h"
#include "rxs2/core/rxs_variant.h"

namespace rxs2test {

class Function : public RXS::tRXSDispatch {
 public:
  using Body = std::function<int32_t(RXS::tRXSVariant *result, int32_t n, RXS::tRXSVariant **params,
                                     RXS::iRXSDispatch2 *objthis)>;
  explicit Function(Body body) : body_(std::move(body)) {}
  int32_t FuncCall(uint32_t, const char16_t *membername, uint32_t *, RXS::tRXSVariant *result, int32_t n,
                   RXS::tRXSVariant **params, RXS::iRXSDispatch2 *objthis) override {
    if (membername) return RXS::MemberNotFound;
    return body_(result, n, params, objthis);
  }

 private:
  Body body_;
};

// A new function object held by the returned value (context as given).
inline RXS::tRXSVariant MakeFunction(Function::Body body, RXS::iRXSDispatch2 *context = nullptr) {
  auto *f = new Function(std::move(body));
  RXS::tRXSVariant v;
  v.SetObject(f, context);
  f->Release();
  return v;
}

}  // namespace rxs2test
