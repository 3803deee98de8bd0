// The callbacks of `PaintContext`: target, view port, transformations, flags and drawing.
#include "bindings/calmeth/imaging/cm_paint_context_members.h"

#include <cstring>
#include <vector>

#include "bindings/calmeth/imaging/cm_paint_param_reader.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/memory/cm_element_type.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/paint/mgl_draw_context_interface.h"
#include "common/movenagl/paint/mgl_paint_context.h"

namespace Calmeth {

namespace paint_members {

namespace {

using MovenaGL::MGLDrawContextInterface;
using MovenaGL::MGLImageObject;
using MovenaGL::MGLPaintContextInterface;

MGLPaintContextInterface *This(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<MGLPaintContextInterface>(ctx, self, CMThisForm::kPlain, L"PaintContext", nullptr);
}

// The draw interface of `this`; null (nothing raised) for a context without one.
MGLDrawContextInterface *Draw(CMContext *ctx, CMObject *self) {
  MGLPaintContextInterface *paint = This(ctx, self);
  return paint != nullptr ? BSLCast<MGLDrawContextInterface>(paint) : nullptr;
}

MGLImageObject *ImageArgument(const CMNativeArguments &args, uint32_t i) {
  SSystem::SObject *engine = ResolveEngineObject(args.GetObject(i));
  return engine != nullptr ? BSLCast<MGLImageObject>(engine) : nullptr;
}

CMObject *Succeeded(CMContext *ctx, int32_t result) { return ctx->NewBoolean(result == 0); }

CMObject *RaiseNull(CMContext *ctx, const wchar_t *method) {
  SSystem::SString message(L"PaintContext.");
  message += method;
  message += L" の引数が null です";
  return RaiseOnce(ctx, message.GetWideCharArray(), L"NullPointerException");
}

int32_t Int32(const CMNativeArguments &args, uint32_t i) { return static_cast<int32_t>(args.GetInteger(i, 0)); }
uint32_t Uint32(const CMNativeArguments &args, uint32_t i) { return static_cast<uint32_t>(args.GetInteger(i, 0)); }
float Float(const CMNativeArguments &args, uint32_t i) { return ToFloat(args.GetNumber(i, 0.0)); }

// A point list of count Vector2D entries (8 bytes each), copied out of the view, or false
// after the method's message.
bool Points(CMContext *ctx, const CMNativeArguments &args, const wchar_t *method, std::vector<float> &points) {
  const int32_t n = Int32(args, 1);
  const uint8_t *at = ViewCovers(args.GetObject(0), n, 8) ? ViewBytes(args.GetObject(0), 0) : nullptr;
  if (args.GetCount() == 0 || at == nullptr) {
    RaiseNull(ctx, method);
    return false;
  }
  points.resize(static_cast<size_t>(n) * 2);
  if (n > 0) std::memcpy(points.data(), at, static_cast<size_t>(n) * 8);
  return true;
}

// A mesh of (w + 1) × (h + 1) grid points copied out of the view; false when it is too short.
bool Mesh(CMObject *value, int32_t w, int32_t h, std::vector<float> &mesh) {
  if (w < -1 || h < -1) return false;
  const int64_t points = (static_cast<int64_t>(w) + 1) * (static_cast<int64_t>(h) + 1);
  if (!ViewCovers(value, points, 8)) return false;
  mesh.resize(static_cast<size_t>(points) * 2);
  if (points > 0) std::memcpy(mesh.data(), ViewBytes(value, 0), static_cast<size_t>(points) * 8);
  return true;
}

// A source clip: the 16 bytes of a Rect-sized view copied out, or none.
const MovenaGL::MGLRect *Clip(const CMNativeArguments &args, uint32_t i, MovenaGL::MGLRect &clip) {
  const uint8_t *at = args.GetCount() > i ? ViewBytes(args.GetObject(i), sizeof clip) : nullptr;
  if (at == nullptr) return nullptr;
  std::memcpy(&clip, at, sizeof clip);
  return &clip;
}

void WriteRect(CMContext *ctx, CMObject *to, const MovenaGL::MGLRect &r) {
  WriteMemberInteger(ctx, to, L"x", r.x);
  WriteMemberInteger(ctx, to, L"y", r.y);
  WriteMemberInteger(ctx, to, L"w", r.width);
  WriteMemberInteger(ctx, to, L"h", r.height);
}

}  // namespace

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"PaintContext");
  if (wrapper == nullptr) return nullptr;
  // The images the old context drew on are no longer needed.
  wrapper->RemoveHeldObjects(0, wrapper->GetHeldCount());
  AttachOwnedObject(wrapper, new MovenaGL::MGLPaintContext());
  return nullptr;
}

CMObject *GetTargetImage(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLPaintContextInterface *paint = This(ctx, self);
  return paint != nullptr ? NewWrappedResult(ctx, L"Image", paint->GetTargetImage(), false) : nullptr;
}

CMObject *GetTargetZBuffer(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLPaintContextInterface *paint = This(ctx, self);
  return paint != nullptr ? NewWrappedResult(ctx, L"Image", paint->GetTargetZBuffer(), false) : nullptr;
}

CMObject *GetViewPort(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLPaintContextInterface *paint = This(ctx, self);
  if (paint == nullptr) return nullptr;
  MovenaGL::MGLRect view{};
  if (paint->GetViewPort(&view) != 0) return ctx->NewBoolean(false);
  CMObject *to = CMNativeArguments(arguments, count).GetObject(0);
  if (to == nullptr) return RaiseNull(ctx, L"getViewPort");
  WriteRect(ctx, to, view);
  return ctx->NewBoolean(true);
}

// The engine keeps bare pointers to its target and z-buffer: the value holds the two Image
// values for as long as they are attached, so neither dies under it.
CMObject *AttachTargetImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLPaintContextInterface *paint = This(ctx, self);
  if (paint == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  MGLImageObject *target = count >= 1 ? ImageArgument(args, 0) : nullptr;
  MGLImageObject *zBuffer = count >= 2 ? ImageArgument(args, 1) : nullptr;
  MovenaGL::MGLRect view{};
  CMObject *viewValue = count >= 3 ? args.GetObject(2) : nullptr;
  if (viewValue != nullptr) {
    view = {static_cast<int32_t>(ReadMemberInteger(ctx, viewValue, L"x")),
            static_cast<int32_t>(ReadMemberInteger(ctx, viewValue, L"y")),
            static_cast<int32_t>(ReadMemberInteger(ctx, viewValue, L"w")),
            static_cast<int32_t>(ReadMemberInteger(ctx, viewValue, L"h"))};
  }
  CMNativeObject *wrapper = BSLCast<CMNativeObject>(self);
  const uint32_t before = wrapper->GetHeldCount();
  if (target != nullptr) wrapper->HoldObject(args.GetObject(0));
  if (zBuffer != nullptr) wrapper->HoldObject(args.GetObject(1));
  const int32_t result = paint->AttachTargetImage(target, zBuffer, viewValue != nullptr ? &view : nullptr);
  // The earlier targets go; an array held there is a render context's list of extra targets,
  // which the engine keeps drawing on until it detaches or gets another list.
  for (uint32_t i = before; i-- > 0;) {
    CMObject *held = wrapper->GetHeldObject(i);
    if (held == nullptr || BSLCast<CMArray>(held) == nullptr) wrapper->RemoveHeldObjects(i, 1);
  }
  return Succeeded(ctx, result);
}

CMObject *DetachTargetImage(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLPaintContextInterface *paint = This(ctx, self);
  if (paint == nullptr) return nullptr;
  const int32_t result = paint->DetachTargetImage();
  auto *wrapper = BSLCast<CMNativeObject>(self);
  wrapper->RemoveHeldObjects(0, wrapper->GetHeldCount());
  return Succeeded(ctx, result);
}

template <int32_t (MGLPaintContextInterface::*Apply)(const MovenaGL::MGLAffine &, uint32_t)>
CMObject *Transform(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, const wchar_t *method) {
  MGLPaintContextInterface *paint = This(ctx, self);
  if (paint == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMObject *affine = args.GetObject(0);
  if (affine == nullptr) return RaiseNull(ctx, method);
  const MovenaGL::MGLAffine a = ReadAffineMembers(ctx, affine);
  return Succeeded(ctx, (paint->*Apply)(a, count >= 2 ? Uint32(args, 1) : 0));
}

CMObject *AppendTransformation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return Transform<&MGLPaintContextInterface::AppendTransformation>(ctx, self, arguments, count,
                                                                    L"appendTransformation");
}

CMObject *SetTransformation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return Transform<&MGLPaintContextInterface::SetTransformation>(ctx, self, arguments, count, L"setTransformation");
}

CMObject *CurrentAffine(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLPaintContextInterface *paint = This(ctx, self);
  if (paint == nullptr) return nullptr;
  MovenaGL::MGLAffine a{1, 0, 0, 1, 0, 0};
  if (paint->CurrentAffine(&a) != 0) return ctx->NewBoolean(false);
  CMObject *to = CMNativeArguments(arguments, count).GetObject(0);
  if (to == nullptr) return RaiseNull(ctx, L"currentAffine");
  const float values[6] = {a.a11, a.a21, a.a12, a.a22, a.a13, a.a23};
  const wchar_t *const names[6] = {L"a11", L"a21", L"a12", L"a22", L"a13", L"a23"};
  for (int i = 0; i < 6; ++i) WriteMemberNumber(ctx, to, names[i], values[i]);
  return ctx->NewBoolean(true);
}

CMObject *CurrentTransparency(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLPaintContextInterface *paint = This(ctx, self);
  if (paint == nullptr) return nullptr;
  return ctx->NewInteger(static_cast<uint32_t>(paint->CurrentTransparency()), 7);
}

template <int32_t (MGLPaintContextInterface::*Step)()>
CMObject *StackStep(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLPaintContextInterface *paint = This(ctx, self);
  return paint != nullptr ? Succeeded(ctx, (paint->*Step)()) : nullptr;
}

CMObject *PushTransformation(CMContext *ctx, void *v, CMObject *self, CMObject **a, uint32_t n) {
  return StackStep<&MGLPaintContextInterface::PushTransformation>(ctx, v, self, a, n);
}
CMObject *PopTransformation(CMContext *ctx, void *v, CMObject *self, CMObject **a, uint32_t n) {
  return StackStep<&MGLPaintContextInterface::PopTransformation>(ctx, v, self, a, n);
}
CMObject *ResetTransformation(CMContext *ctx, void *v, CMObject *self, CMObject **a, uint32_t n) {
  return StackStep<&MGLPaintContextInterface::ResetTransformation>(ctx, v, self, a, n);
}
CMObject *Flush(CMContext *ctx, void *v, CMObject *self, CMObject **a, uint32_t n) {
  return StackStep<&MGLPaintContextInterface::Flush>(ctx, v, self, a, n);
}
CMObject *Finish(CMContext *ctx, void *v, CMObject *self, CMObject **a, uint32_t n) {
  return StackStep<&MGLPaintContextInterface::Finish>(ctx, v, self, a, n);
}

CMObject *SetPaintFlags(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLPaintContextInterface *paint = This(ctx, self);
  if (paint != nullptr) paint->SetPaintFlags(static_cast<uint64_t>(CMNativeArguments(arguments, count).GetInteger(0, 0)));
  return nullptr;
}

CMObject *GetPaintFlags(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLPaintContextInterface *paint = This(ctx, self);
  return paint != nullptr ? ctx->NewInteger(static_cast<int64_t>(paint->GetPaintFlags()), 7) : nullptr;
}

CMObject *FillClearTarget(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLPaintContextInterface *paint = This(ctx, self);
  if (paint == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  return Succeeded(ctx, paint->FillClearTarget(static_cast<uint32_t>(args.GetInteger(0, 0xFF000000)), Uint32(args, 1)));
}

CMObject *DrawThinLine(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLDrawContextInterface *draw = Draw(ctx, self);
  if (draw == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  return Succeeded(ctx, draw->DrawThinLine(Int32(args, 0), Int32(args, 1), Int32(args, 2), Int32(args, 3),
                                           Uint32(args, 4), Uint32(args, 6)));
}

CMObject *DrawThinLines(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLDrawContextInterface *draw = Draw(ctx, self);
  if (draw == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  std::vector<float> points;
  if (!Points(ctx, args, L"drawThinLines", points)) return nullptr;
  const uint32_t n = static_cast<uint32_t>(points.size() / 2);
  // The engine draws n segments through n + 1 points; the list holds n points, so one fewer
  // segment is all it can describe.
  if (n == 0) return ctx->NewBoolean(false);
  return Succeeded(ctx, draw->DrawThinLines(points.data(), n - 1, Uint32(args, 2), Uint32(args, 4), args.GetNumber(3, 0.0)));
}

CMObject *DrawEllipse(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLDrawContextInterface *draw = Draw(ctx, self);
  if (draw == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  return Succeeded(ctx, draw->DrawEllipse(Uint32(args, 4), Uint32(args, 6), Float(args, 0), Float(args, 1),
                                          Float(args, 2), Float(args, 3), args.GetNumber(5, 0.0)));
}

CMObject *FillEllipse(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLDrawContextInterface *draw = Draw(ctx, self);
  if (draw == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  return Succeeded(ctx, draw->FillEllipse(Uint32(args, 4), Uint32(args, 6), Float(args, 0), Float(args, 1),
                                          Float(args, 2), Float(args, 3), args.GetNumber(5, 0.0)));
}

CMObject *DrawArc(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLDrawContextInterface *draw = Draw(ctx, self);
  if (draw == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  return Succeeded(ctx, draw->DrawArc(Uint32(args, 6), Uint32(args, 8), Float(args, 0), Float(args, 1), Float(args, 2),
                                      Float(args, 3), Float(args, 4), Float(args, 5), args.GetNumber(7, 0.0)));
}

CMObject *FillArc(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLDrawContextInterface *draw = Draw(ctx, self);
  if (draw == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  return Succeeded(ctx, draw->FillArc(Uint32(args, 6), Uint32(args, 8), Float(args, 0), Float(args, 1), Float(args, 2),
                                      Float(args, 3), Float(args, 4), Float(args, 5), args.GetNumber(7, 0.0)));
}

CMObject *DrawBezier(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLDrawContextInterface *draw = Draw(ctx, self);
  if (draw == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  std::vector<float> points;
  if (!Points(ctx, args, L"drawBezier", points)) return nullptr;
  return Succeeded(ctx, draw->DrawBezier(points.data(), static_cast<uint32_t>(points.size() / 2), Uint32(args, 2), Uint32(args, 4), args.GetNumber(3, 0.0)));
}

CMObject *FillRectangle(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLPaintContextInterface *paint = This(ctx, self);
  if (paint == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  return Succeeded(ctx, paint->FillRectangle(Int32(args, 0), Int32(args, 1), Int32(args, 2), Int32(args, 3),
                                             Uint32(args, 4), Uint32(args, 6), args.GetNumber(5, 0.0)));
}

CMObject *FillPolygon(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLPaintContextInterface *paint = This(ctx, self);
  if (paint == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  std::vector<float> points;
  if (!Points(ctx, args, L"fillPolygon", points)) return nullptr;
  return Succeeded(ctx, paint->FillPolygon(points.data(), static_cast<uint32_t>(points.size() / 2), Uint32(args, 2), Uint32(args, 4), args.GetNumber(3, 0.0)));
}

CMObject *DrawImage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLPaintContextInterface *paint = This(ctx, self);
  if (paint == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMObject *param = args.GetObject(0);
  if (param == nullptr) return RaiseNull(ctx, L"drawImage");
  const CMPaintParamReader reader(ctx, param);
  MovenaGL::MGLRect clip;
  return Succeeded(ctx, paint->DrawImage(reader.Record(), count >= 2 ? ImageArgument(args, 1) : nullptr,
                                         Clip(args, 2, clip)));
}

CMObject *DrawMesh(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLPaintContextInterface *paint = This(ctx, self);
  if (paint == nullptr || count == 0) return nullptr;
  const CMNativeArguments args(arguments, count);
  const int32_t w = Int32(args, 2), h = Int32(args, 3);
  std::vector<float> dst, src;
  if (!Mesh(args.GetObject(0), w, h, dst)) return nullptr;
  const bool hasSource = Mesh(args.GetObject(1), w, h, src);
  CMObject *param = args.GetObject(4);
  if (param == nullptr) return RaiseNull(ctx, L"drawImage");
  const CMPaintParamReader reader(ctx, param);
  MovenaGL::MGLRect clip;
  return Succeeded(ctx, paint->DrawMesh(dst.data(), hasSource ? src.data() : nullptr, static_cast<uint32_t>(w), static_cast<uint32_t>(h), reader.Record(),
                                        ImageArgument(args, 5), Clip(args, 6, clip)));
}

}  // namespace paint_members

}  // namespace Calmeth
