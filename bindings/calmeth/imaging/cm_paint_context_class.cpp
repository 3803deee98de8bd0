// `PaintContext`'s class object: the PaintParam class, the paint-flag constants and the
// member table.
#include "bindings/calmeth/imaging/cm_paint_context_class.h"

#include "bindings/calmeth/imaging/cm_paint_context_members.h"
#include "bindings/calmeth/cm_integer_constants.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/memory/cm_element_type.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"

namespace Calmeth {

// The last argument names the base class and must agree with the C++ inheritance, since runtime
// casts rely on this record. The nested parameter class needs a record of its own.
BSL_IMPLEMENT_RUNTIME_CLASS(CMPaintContextClass, "Calmeth::CMPaintContextClass", CMGenericNativeObjectClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMPaintContextClass::PaintParamClass, "Calmeth::CMPaintContextClass::PaintParamClass",
                            CMClass)

namespace paint_class {

// The values form separate bit fields. Bits 16 to 23 hold the apply mode and bits 24 to 31 the
// function, with a mask and a shift for each: 0x82820010 & 0xFF0000 is 0x820000, and shifted right
// by 16 it is 0x82. The low values are single bits that can be combined. Some names share a value,
// such as paintFunctionMove and paintNoBlendAlpha. The two clearTarget values overlap the paint
// bits (0x2 is also paintWithZOrder), so the two sets must not be mixed.
constexpr CMIntegerConstant kConstants[] = {
    {L"paintApplyColorAdd", 0x800000},
    {L"paintApplyColorMul", 0x820000},
    {L"paintApplyAlphaMul", 0x880000},
    {L"paintApplyColorMask", 0x890000},
    {L"paintMaskApply", 0xFF0000},
    {L"paintApplyShifter", 16},
    {L"paintFunctionAdd", 0x80000000},
    {L"paintFunctionSub", 0x81000000},
    {L"paintFunctionMul", 0x82000000},
    {L"paintFunctionDiv", 0x83000000},
    {L"paintFunctionMax", 0x84000000},
    {L"paintFunctionMin", 0x85000000},
    {L"paintFunctionMove", 0x88000000},
    {L"paintMultipleByAlpha", 0x89000000},
    {L"paintDstAlphaMask", 0x8A000000},
    {L"paintMaskFunction", 0xFF000000},
    {L"paintFunctionShifter", 24},
    {L"paintNoBlendAlpha", 0x88000000},
    {L"paintNoProductOfAlpha", 0x880000},
    {L"paintWithZOrder", 0x2},
    {L"paintWithZOrderNoWrite", 0x4},
    {L"paintSmoothStretch", 0x10},
    {L"paintUnsmoothStretch", 0x20},
    {L"paintFixedPosition", 0x40},
    {L"paintPolygonShaped", 0x80},
    {L"paintDelayable", 0x100},
    {L"paintOrderNoCare", 0x200},
    {L"clearTargetColor", 0x1},
    {L"clearTargetZBuffer", 0x2},
};

// Adds one default member to a template object. The object that DefineMember returns is released
// at once, as nothing here uses it.
void Define(CMContext *ctx, CMObject *object, const wchar_t *name, CMObject *value) {
  ctx->ReleaseObject(object->DefineMember(ctx, name, value));
  // Clearing a pending exception keeps one failed member from affecting the definitions that
  // follow; the failure is not reported to the caller.
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
}

}  // namespace paint_class

// Builds one object holding the default value of every parameter and registers it as the template
// for new instances. A field added here also needs handling wherever the paint methods read the
// structure.
void CMPaintContextClass::PaintParamClass::DeclareMembers(CMContext *ctx) {
  auto *params = new CMGenericObject(this);
  paint_class::Define(ctx, params, L"nFlags", ctx->NewInteger(0, 7));
  // `Point` here and `Affine` below are looked up by name while this runs, so both classes have to
  // be known by then.
  paint_class::Define(ctx, params, L"ptPaint", ctx->NewObjectByTypeName(L"Point"));
  paint_class::Define(ctx, params, L"nTransparency", ctx->NewInteger(0, 7));
  paint_class::Define(ctx, params, L"zOrder", ctx->NewNumber(0.0));
  paint_class::Define(ctx, params, L"rgbColorParam", ctx->NewInteger(0, 7));
  // A null pointer that still carries its class, so the member has the type `Affine` before a
  // script assigns one.
  paint_class::Define(ctx, params, L"pAffine", ctx->NewPointer(nullptr, ctx->FindClass(L"Affine")));
  // Starts as a null pointer to 32-bit floats, matched by a `countVertex` of 0 below: the default
  // describes no vertices.
  paint_class::Define(ctx, params, L"pVertices", ctx->NewTypedArrayPointer(nullptr, kElementFloat32, 0, -1));
  paint_class::Define(ctx, params, L"countVertex", ctx->NewInteger(0, 7));
  // Installed last, when the object already has its full set of members.
  SetInstanceTemplate(ctx, params);
}

void CMPaintContextClass::DeclareMembers(CMContext *ctx) {
  using namespace paint_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  // Declared ahead of the methods because drawImage and drawMesh name `PaintContext.PaintParam` in
  // their parameter lists.
  declare.NestedClass(new PaintParamClass(ctx->GetCachedClass(kCachedClass), L"PaintParam"));
  DeclareIntegerConstants(declare, paint_class::kConstants);
  declare.Constructor(L"", &Construct);
  // Each entry gives the script name, return type, parameter list as script text, and callback.
  // The text and the callback must agree on argument order, which the C++ compiler cannot check.
  // Getters such as this one also carry the const flag.
  declare.Method(L"getTargetImage", L"Image", L"", &GetTargetImage, kNativeConst);
  declare.Method(L"getTargetZBuffer", L"Image", L"", &GetTargetZBuffer, kNativeConst);
  declare.Method(L"getViewPort", L"boolean", L"Rect rctView", &GetViewPort, kNativeConst);
  // The defaults in the text let a script pass the target alone, leaving the depth buffer and the
  // view null.
  declare.Method(L"attachTargetImage", L"boolean", L"Image pImage, Image pZBuffer = null, Rect pView = null",
                 &AttachTargetImage);
  declare.Method(L"detachTargetImage", L"boolean", L"", &DetachTargetImage);
  declare.Method(L"appendTransformation", L"boolean", L"Affine af, int nTransparency = 0", &AppendTransformation);
  declare.Method(L"setTransformation", L"boolean", L"Affine af, int nTransparency = 0", &SetTransformation);
  declare.Method(L"currentAffine", L"boolean", L"Affine af", &CurrentAffine, kNativeConst);
  declare.Method(L"currentTransparency", L"int", L"", &CurrentTransparency, kNativeConst);
  declare.Method(L"pushTransformation", L"boolean", L"", &PushTransformation);
  declare.Method(L"popTransformation", L"boolean", L"", &PopTransformation);
  declare.Method(L"resetTransformation", L"boolean", L"", &ResetTransformation);
  // A null return type marks a method without a result. The flags are `long` here because function
  // values from 0x80000000 up exceed the positive range of a signed 32-bit integer.
  declare.Method(L"setPaintFlags", nullptr, L"long nFlags", &SetPaintFlags);
  declare.Method(L"getPaintFlags", L"long", L"", &GetPaintFlags);
  // Called without arguments, this passes opaque black, 0xFF000000, and flags of 0. The flags
  // belong to the clearTarget constants, not to the paint ones.
  declare.Method(L"fillClearTarget", L"boolean", L"int argb = 0xFF000000, long flags = 0", &FillClearTarget);
  declare.Method(L"drawThinLine", L"boolean", L"int x0, int y0, int x1, int y1, int argb, double z = 0.0, int flags = 0",
                 &DrawThinLine);
  // The point pointer comes with a separate count, as in drawBezier and fillPolygon, so the script
  // states how many elements apply.
  declare.Method(L"drawThinLines", L"boolean", L"Vector2D pLines, int nLines, int argb, double z = 0.0, int flags = 0",
                 &DrawThinLines);
  declare.Method(L"drawEllipse", L"boolean",
                 L"double xCenter, double yCenter, double rWidth, double rHeight, int argb, double z = 0.0, "
                 L"int flags = 0",
                 &DrawEllipse);
  declare.Method(L"drawArc", L"boolean",
                 L"double xCenter, double yCenter, double rWidth, double rHeight, double radFirst, double radEnd, "
                 L"int argb, double z = 0.0, int flags = 0",
                 &DrawArc);
  declare.Method(L"drawBezier", L"boolean", L"Vector2D pPoints, int nPoints, int argb, double z = 0.0, int flags = 0",
                 &DrawBezier);
  declare.Method(L"fillRectangle", L"boolean",
                 L"int x, int y, int width, int height, int argb, double z = 0.0, int flags = 0", &FillRectangle);
  declare.Method(L"fillPolygon", L"boolean", L"Vector2D vertices, int count, int argb, double z = 0.0, int flags = 0",
                 &FillPolygon);
  declare.Method(L"fillEllipse", L"boolean",
                 L"double xCenter, double yCenter, double rWidth, double rHeight, int argb, double z = 0.0, "
                 L"int flags = 0",
                 &FillEllipse);
  declare.Method(L"fillArc", L"boolean",
                 L"double xCenter, double yCenter, double rWidth, double rHeight, double radFirst, double radEnd, "
                 L"int argb, double z = 0.0, int flags = 0",
                 &FillArc);
  // Position, transparency, depth and transformation travel in the parameter object, so they do
  // not appear as arguments; the source image and its clip may be omitted.
  declare.Method(L"drawImage", L"boolean", L"PaintContext.PaintParam ppPaint, Image pSrcImage = null, Rect pSrcClip = null",
                 &DrawImage);
  declare.Method(L"drawMesh", L"boolean",
                 L"Vector2D pDstMesh, Vector2D pSrcMesh, int widthMesh, int heightMesh, PaintContext.PaintParam "
                 L"ppPaint, Image pSrcImage = null, Rect pSrcClip = null",
                 &DrawMesh);
  declare.Method(L"flush", L"boolean", L"", &Flush);
  declare.Method(L"finish", L"boolean", L"", &Finish);
}

// Tells whether a native object may back a `PaintContext`: it must be non-null and cast to the
// paint interface. The object is only examined, not stored.
bool CMPaintContextClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::MGLPaintContextInterface>(object) != nullptr;
}

}  // namespace Calmeth
