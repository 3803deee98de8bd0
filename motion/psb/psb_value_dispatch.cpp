/*
 * Presents a PSB tree to RXS2 code lazily: scalars are copied into values, while a list or
 * dictionary is wrapped in a view whose reads call PSBValueToVariant again for the child asked
 * for. Reading the same container twice therefore yields two distinct view objects over one node.
 */
#include "motion/psb/psb_value_dispatch.h"

#include <string>

#include "rxs2/core/rxs_octet_block.h"

namespace PSB {

RXS::tRXSVariant PSBValueToVariant(const std::shared_ptr<const PSBValue> &value) {
  RXS::tRXSVariant v;
  if (!value) return v;
  switch (value->kind()) {
    case PSBValue::Kind::Void: break;
    case PSBValue::Kind::Integer: v.SetInteger(value->integer()); break;
    case PSBValue::Kind::Real: v.SetReal(value->real()); break;
    case PSBValue::Kind::String: v.SetString(value->string().c_str()); break;
    case PSBValue::Kind::Octet:
      v.SetOctet(RXS::tRXSOctetBlock::Create(value->octet().data(), uint32_t(value->octet().size())));
      break;
    case PSBValue::Kind::List:
    case PSBValue::Kind::Dictionary: {
      auto *view = new PSBValueDispatch(value);
      v.SetObject(view, view);
      // The value holds the view now, so the creation reference is dropped.
      view->Release();
      break;
    }
  }
  return v;
}

int32_t PSBValueDispatch::PropGet(uint32_t flags, const char16_t *membername, uint32_t *, RXS::tRXSVariant *result,
                                  RXS::iRXSDispatch2 *) {
  if (!membername) return RXS::NotImplemented;
  const std::u16string name(membername);
  // This covers lists; a dictionary's own member named count is found by the search below.
  if (value_->kind() == PSBValue::Kind::List && name == u"count") {
    if (result) result->SetInteger(int64_t(value_->elements().size()));
    return RXS::Ok;
  }
  if (value_->kind() == PSBValue::Kind::Dictionary) {
    for (const auto &m : value_->members())
      if (m.first == name) {
        if (result) *result = PSBValueToVariant(m.second);
        return RXS::Ok;
      }
  }
  // Absence is an error under the flag; otherwise it reads as void with Ok.
  if (flags & kMemberMustExist) return RXS::MemberNotFound;
  if (result) result->Clear();
  return RXS::Ok;
}

int32_t PSBValueDispatch::PropGetByNum(uint32_t flags, int32_t num, RXS::tRXSVariant *result, RXS::iRXSDispatch2 *) {
  if (value_->kind() == PSBValue::Kind::List) {
    const int64_t size = int64_t(value_->elements().size());
    // Negative indexes count from the end: with 3 elements, -1 gives 2, while -4 gives -1 and
    // counts as missing.
    const int64_t i = num < 0 ? size + num : num;
    if (i >= 0 && i < size) {
      if (result) *result = PSBValueToVariant(value_->elements()[size_t(i)]);
      return RXS::Ok;
    }
  }
  if (flags & kMemberMustExist) return RXS::MemberNotFound;
  if (result) result->Clear();
  return RXS::Ok;
}

}  // namespace PSB
