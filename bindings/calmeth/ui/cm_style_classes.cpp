/*
 * Builds the instance templates of three record classes: each DeclareMembers fills a Record with
 * named members and start values, then hands it to SetInstanceTemplate. FontStyle and
 * LetteringDecoration also declare constants on the class itself. The member names are the link to
 * the code that maps these records to the engine's style. It looks them up as strings and keeps
 * the engine's value for a name it can't find, so a rename has to be made on both sides.
 */
#include "bindings/calmeth/ui/cm_style_classes.h"

#include "bindings/calmeth/cm_integer_constants.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "common/movenagl/text/mgl_letterer.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMFontStyleClass, "Calmeth::CMFontStyleClass", CMClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMLetteringContextClass, "Calmeth::CMLetteringContextClass", CMClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMLetteringDecorationClass, "Calmeth::CMLetteringDecorationClass", CMClass)

namespace style_classes {

// The instance template of a record class, its members defined in order; a member that will
// not define is dropped with what it raised.
class Record {
 public:
  Record(CMContext *ctx, CMClass *cls) : ctx_(ctx), record_(new CMGenericObject(cls)) {}
  Record &Long(const wchar_t *name, int64_t value) { return Define(name, ctx_->NewInteger(value, 7)); }
  Record &Text(const wchar_t *name, const wchar_t *text) {
    return Define(name, ctx_->NewPointer(ctx_->NewString(text), ctx_->GetCachedClass(kCachedString)));
  }
  Record &Structure(const wchar_t *name, const wchar_t *cls) { return Define(name, ctx_->NewObjectByClassName(cls)); }
  // Record has no destructor that frees this object, so the caller has to pass it on; the
  // DeclareMembers methods give it to SetInstanceTemplate.
  CMObject *Get() const { return record_; }

 private:
  Record &Define(const wchar_t *name, CMObject *value) {
    ctx_->ReleaseObject(record_->DefineMember(ctx_, name, value));
    // The value was made before this call, so an exception left over from making it is dropped
    // here too, and the chain goes on with the next member.
    if (ctx_->GetPendingException() != nullptr) ctx_->ClearPendingException();
    return *this;
  }

  CMContext *ctx_;
  CMObject *record_;
};

// A text constant: a String pointer, like the text members.
void TextConstant(CMContext *ctx, CMNativeDeclarer &declare, const wchar_t *name, const wchar_t *text) {
  declare.Constant(name, ctx->NewPointer(ctx->NewString(text), ctx->GetCachedClass(kCachedString)));
}

// The values are separate bits and can be combined: italic and bold together are 1 | 2 = 3.
constexpr CMIntegerConstant kFontConstants[] = {
    {L"styleItalic", 1},
    {L"styleBold", 2},
    {L"styleNoSmooth", 0x10000},
};

constexpr CMIntegerConstant kDecorationConstants[] = {
    {L"flagShadow", 1},
    {L"flagBorder", 2},
    {L"flagBorder2", 4},
};

}  // namespace style_classes

void CMFontStyleClass::DeclareMembers(CMContext *ctx) {
  style_classes::Record record(ctx, this);
  record.Long(L"nStyles", 0).Long(L"nSize", 0).Text(L"strFace", L"");
  SetInstanceTemplate(ctx, record.Get());
  CMNativeDeclarer declare(ctx, this);
  DeclareIntegerConstants(declare, style_classes::kFontConstants);
  style_classes::TextConstant(ctx, declare, L"StandardFont", L"Default");
  style_classes::TextConstant(ctx, declare, L"FixedPitchFont", L"FixedDefault");
}

void CMLetteringContextClass::DeclareMembers(CMContext *ctx) {
  style_classes::Record record(ctx, this);
  // These start values reach the engine when a script leaves them alone, because a member that is
  // present replaces the engine's preset. The prohibition text comes from the engine's own
  // constant, so the two can't drift apart.
  record.Structure(L"rectWritable", L"Rect")
      .Long(L"typeAlignment", 0)
      .Long(L"flagVertical", 0)
      .Long(L"pitchChar", 0)
      .Long(L"offsetChar", 0)
      .Long(L"scalePitch", 0x10000)
      .Long(L"pitchTab", 0)
      .Long(L"pitchLine", 0)
      .Long(L"widthIndent", 0)
      .Long(L"minHyphening", 7)
      .Long(L"maxProhibition", 3)
      .Text(L"strProhibition", MovenaGL::kDefaultLineStartProhibition);
  SetInstanceTemplate(ctx, record.Get());
}

void CMLetteringDecorationClass::DeclareMembers(CMContext *ctx) {
  style_classes::Record record(ctx, this);
  record.Long(L"nFlags", 0)
      .Long(L"rgbaBody", 0)
      .Long(L"widthBorder", 0)
      .Long(L"rgbaBorder", 0)
      .Long(L"widthBorder2", 0)
      .Long(L"rgbaBorder2", 0)
      .Long(L"rgbaShadow", 0)
      .Structure(L"ptShadow", L"Point");
  SetInstanceTemplate(ctx, record.Get());
  CMNativeDeclarer declare(ctx, this);
  DeclareIntegerConstants(declare, style_classes::kDecorationConstants);
}

}  // namespace Calmeth
