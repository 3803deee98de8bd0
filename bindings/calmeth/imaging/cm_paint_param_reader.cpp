#include "bindings/calmeth/imaging/cm_paint_param_reader.h"

#include <cstring>

#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/memory/cm_element_type.h"
#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

namespace {

// A member's value as it designates something, released by the holder's end.
class Member {
 public:
  Member(CMContext *ctx, CMObject *owner, const wchar_t *name) : ctx_(ctx) {
    const bool pending = ctx->GetPendingException() != nullptr;
    value_ = owner != nullptr ? owner->GetMember(ctx, name) : nullptr;
    if (!pending && ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  }
  ~Member() { ctx_->ReleaseObject(value_); }
  Member(const Member &) = delete;
  Member &operator=(const Member &) = delete;
  CMObject *Designated() const { return value_ != nullptr ? value_->Dereference() : nullptr; }

 private:
  CMContext *ctx_;
  CMObject *value_;
};

}  // namespace

MovenaGL::MGLAffine ReadAffineMembers(CMContext *ctx, CMObject *value) {
  auto read = [ctx, value](const wchar_t *name) { return ToFloat(ReadMemberNumber(ctx, value, name)); };
  return {read(L"a11"), read(L"a21"), read(L"a12"), read(L"a22"), read(L"a13"), read(L"a23")};
}

CMPaintParamReader::CMPaintParamReader(CMContext *ctx, CMObject *param) {
  record_.nFlags = static_cast<uint32_t>(ReadMemberInteger(ctx, param, L"nFlags"));
  {
    Member point(ctx, param, L"ptPaint");
    if (CMObject *at = point.Designated()) {
      record_.ptPaintX = static_cast<int32_t>(ReadMemberInteger(ctx, at, L"x"));
      record_.ptPaintY = static_cast<int32_t>(ReadMemberInteger(ctx, at, L"y"));
    }
  }
  record_.nTransparency = static_cast<int32_t>(ReadMemberInteger(ctx, param, L"nTransparency"));
  record_.zOrder = ToFloat(ReadMemberNumber(ctx, param, L"zOrder"));
  record_.rgbColorParam = static_cast<uint32_t>(ReadMemberInteger(ctx, param, L"rgbColorParam"));
  {
    Member affine(ctx, param, L"pAffine");
    if (CMObject *at = affine.Designated()) {
      affine_ = ReadAffineMembers(ctx, at);
      record_.pAffine = &affine_;
    }
  }
  // The count is held to the vertices the view has: a longer or negative count passes none.
  const int64_t count = ReadMemberInteger(ctx, param, L"countVertex");
  record_.countVertex = 0;
  Member list(ctx, param, L"pVertices");
  CMObject *vertices = list.Designated();
  if (count > 0 && vertices != nullptr && ViewCovers(vertices, count, 8)) {
    vertices_.resize(static_cast<size_t>(count) * 2);
    std::memcpy(vertices_.data(), ViewBytes(vertices, 0), static_cast<size_t>(count) * 8);
    record_.pVertices = vertices_.data();
    record_.countVertex = static_cast<uint32_t>(count);
  }
}

}  // namespace Calmeth
