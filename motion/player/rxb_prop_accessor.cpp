/*
 * Reads members of one referenced object and converts them. The typed readers go through Read,
 * which throws on a negative code; with a null object they convert void instead, so ReadInt and
 * ReadCount give 0.
 */
#include "motion/player/rxb_prop_accessor.h"

#include "motion/psb/psb_value_dispatch.h"
#include "rxs2/core/rxs_error.h"

namespace motion {

// Integers beyond 32 bits wrap: 4294967301, which is 2 to the power 32 plus 5, gives 5.
int32_t VariantToInt32(const RXS::tRXSVariant &value) {
  // The 64-bit conversion saturates; the low 32 bits are the integer the readers keep.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value.AsInteger())));
}

}  // namespace motion

namespace {
RXS::iRXSDispatch2 *ObjectOf(const RXS::tRXSVariant &value) {
  RXS::iRXSDispatch2 *object = nullptr;
  RXS::iRXSDispatch2 *context = nullptr;
  value.AsObject(object, context);
  return object;
}
}  // namespace

// A reference is taken here and given back in the destructor, so the object lives at least as long
// as the accessor.
rxbPropAccessor::rxbPropAccessor(RXS::iRXSDispatch2 *object) : object_(object) {
  if (object_) object_->AddRef();
}

// Delegating to the pointer constructor lets the one AddRef there serve both ways in.
rxbPropAccessor::rxbPropAccessor(const RXS::tRXSVariant &value) : rxbPropAccessor(ObjectOf(value)) {}

rxbPropAccessor::~rxbPropAccessor() {
  if (object_) object_->Release();
}

RXS::tRXSVariant rxbPropAccessor::Read(const char16_t *name, uint32_t flags, uint32_t *hint) const {
  RXS::tRXSVariant v;
  if (!object_) return v;
  const int32_t rc = object_->PropGet(flags, name, hint, &v, object_);
  if (rc < 0) RXS::ThrowFromErrorCode(rc, name);
  return v;
}

bool rxbPropAccessor::Probe(const char16_t *name, uint32_t *hint, RXS::tRXSVariant &out) const {
  if (!object_) return false;
  RXS::tRXSVariant v;
  const int32_t rc = object_->PropGet(PSB::kMemberMustExist, name, hint, &v, object_);
  // Absence is tested before the general error check, so it comes back as false and does not
  // throw. The read goes to a local value, which keeps out unchanged on both failures.
  if (rc == RXS::MemberNotFound) return false;
  if (rc < 0) RXS::ThrowFromErrorCode(rc, name);
  out = v;
  return true;
}

RXS::tRXSVariant rxbPropAccessor::ReadAt(int32_t index) const {
  RXS::tRXSVariant v;
  if (!object_) return v;
  const int32_t rc = object_->PropGetByNum(0, index, &v, object_);
  if (rc < 0) RXS::ThrowFromErrorCode(rc, nullptr);
  return v;
}

int32_t rxbPropAccessor::ReadInt(const char16_t *name, uint32_t flags, uint32_t *hint) const {
  return motion::VariantToInt32(Read(name, flags, hint));
}

bool rxbPropAccessor::ReadBool(const char16_t *name, uint32_t flags, uint32_t *hint) const {
  return Read(name, flags, hint).AsBoolean();
}

double rxbPropAccessor::ReadReal(const char16_t *name, uint32_t flags, uint32_t *hint) const {
  return Read(name, flags, hint).AsReal();
}

int32_t rxbPropAccessor::ReadCount() const { return motion::VariantToInt32(Read(u"count", 0, nullptr)); }
