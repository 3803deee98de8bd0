// RuxalTez4.PaintContext: the software painter over a target image, its transformation stack
// and paint flags, and the shapes, lines, images, meshes and gradations it paints.
#include <cstdint>
#include <limits>
#include <memory>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/hosting/converters/record_converters.h"
#include "bindings/sorvath/image/borrowed_image_lock.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/paint/mgl_draw_context_interface.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLAffine;
using MovenaGL::MGLDrawContextInterface;
using MovenaGL::MGLImageObject;
using MovenaGL::MGLPaintContextInterface;
using MovenaGL::MGLRect;
using Paint = MGLPaintContextInterface;

// Lets scripts paint in software on an image: a native reads its arguments in script order, this
// first, makes one engine call and mostly answers whether the status was 0. Some natives go
// through the paint interface, others through the draw interface of the same painter. The state
// they share is the painter and the two slots of its wrapper: attaching fills the slots, detaching
// empties them, and the image getters and TargetLocked read them. The table at the end decides
// which natives run under TargetLocked.
constexpr char32_t kImageClass[] = U"RuxalTez4.Image";
// The slots a painter's wrapper keeps its attached images in.
constexpr size_t kKeptTarget = 0;
constexpr size_t kKeptZBuffer = 1;

// The engine reports success as 0, so 0 becomes true; the different failure codes all become the
// same false, and a script cannot tell them apart.
void ResultStatus(LContext &context, int32_t status) { context.SetResultBoolean(status == 0); }

// The script's row-by-row affine as the engine's column-by-column one, and back.
MGLAffine AffineFromScript(const float *a) { return MGLAffine{a[0], a[3], a[1], a[4], a[2], a[5]}; }
// Naming the members keeps this direction independent of their order in the struct. With the
// identity on the left and a13 = 10, a23 = 20, the script gets 1, 0, 10, 0, 1, 20.
void AffineToScript(const MGLAffine &m, float *a) {
  const float values[6] = {m.a11, m.a12, m.a13, m.a21, m.a22, m.a23};
  for (int i = 0; i < 6; ++i) a[i] = values[i];
}

// this as the draw interface: the NPE only without a native reference; another engine object
// answers false (nothing for the natives without a result).
MGLDrawContextInterface *DrawThis(LNativeArgs &args, bool answerFalse = true) {
  // Consumes the this argument, so it has to be the first read of a native. After a null return
  // the outcome is already settled, by an exception or by a false result, and the caller just
  // returns.
  std::shared_ptr<Object> held = args.Reader().NextNativeObject();
  // The cast of a null pointer is null as well, so a missing this and an object that is no native
  // reference both end here.
  if (dynamic_cast<LReference *>(held.get()) == nullptr) {
    ThrowNullPointer(args.Context());
    return nullptr;
  }
  auto *draw = GetEngineObjectAs<MGLDrawContextInterface>(held);
  // A native with a boolean result must still leave one when it gives up early; freeGradation
  // passes false because it has none to leave.
  if (draw == nullptr && answerFalse) args.Context().SetResultBoolean(false);
  return draw;
}

// count points of 8 bytes (plus `extra` more) at the pointer argument, the count being
// argument `countArg`; a negative count or one whose size passes 64 bits raises the NPE.
const float *NeedPoints(LNativeArgs &args, uint64_t countArg, int64_t extra, uint64_t elementBytes = 8) {
  // The count follows the pointer in the argument list but is needed first, to know how many bytes
  // to ask for. Peeking leaves the reader at the pointer, and the caller reads the count again in
  // its turn. Indexes start at this = 0, so drawPoints has its points at 1 and the count at 2.
  const int64_t count = args.PeekInt64(countArg);
  // Compares by subtraction because count + extra could itself overflow: with extra = 1, a count
  // of the largest int64 is refused here instead of wrapping to a negative sum.
  if (count < 0 || count > std::numeric_limits<int64_t>::max() - extra) {
    args.NextPointer(uint64_t{0});
    ThrowNullPointer(args.Context());
    return nullptr;
  }
  // The element count and size go in separately, so the product is not formed here. Three thin
  // lines with extra = 1 ask for 4 elements of 8 bytes, 32 in all.
  return static_cast<const float *>(args.NeedPointer(count + extra, elementBytes));
}

// A new wrapper of the painter's attached image. An image the script attached is reached
// through the holder the attaching wrapper kept, so the new wrapper (and what it locks) keeps
// the image alive as that wrapper does: pixels locked through it never outlive the image.
void ReturnKeptImage(LNativeArgs &args, size_t slot, MGLImageObject *image) {
  // Having no image attached is a normal answer, null to the script, and not an exception.
  if (image == nullptr) {
    ReturnObject(args.Context(), nullptr);
    return;
  }
  SSystem::SObject *target = image;
  // The last object held is still the painter's wrapper, because the getters read nothing after
  // this. Another engine object read in between would make this look into the wrong wrapper.
  if (auto *owning = dynamic_cast<LOwningReference *>(args.LastHeld().get())) {
    std::shared_ptr<Object> kept = owning->Kept(slot);
    auto *reference = dynamic_cast<LReference *>(kept.get());
    // The slot counts only if it still leads to the image the painter reports. If the two differ,
    // or the holder is already gone, the new wrapper refers to the painter's image directly.
    if (reference != nullptr && reference->GetTargetAs(BSL_RUNTIME_CLASS(MGLImageObject)) == image) {
      if (SSystem::SObject *holder = reference->GetLockedTarget()) target = holder;
    }
  }
  // A wrapper is made on every call, so two calls give a script two distinct objects for one
  // image.
  LObjPtr wrapper = NewNativeObject(*args.Context().m_pVM, kImageClass, MakeReference(target));
  ReturnObject(args.Context(), wrapper.Get());
}

// The shapes and lines taking (points, count, argb, flags, z).
using PointsOperation = int32_t (MGLDrawContextInterface::*)(const float *, uint32_t, uint32_t, uint32_t, double);

// Shared by the natives whose arguments are points, count, argb, z, flags. The extra is the number
// of points needed beyond the count.
void DrawPointList(LContext &context, PointsOperation operation, int64_t extra) {
  LNativeArgs args(context);
  MGLDrawContextInterface *draw = DrawThis(args);
  if (draw == nullptr) return;
  const float *points = NeedPoints(args, 2, extra);
  if (points == nullptr) return;
  const auto count = static_cast<uint32_t>(args.NextInt64());
  const auto argb = static_cast<uint32_t>(args.NextInt32());
  const double z = args.NextDouble();
  // Scripts pass z before flags, but the engine takes flags before z. The reads must keep the
  // script's order, since each one moves on to the next argument; only the call below swaps them.
  const auto flags = static_cast<uint32_t>(args.NextInt32());
  ResultStatus(context, (draw->*operation)(points, count, argb, flags, z));
}

// Ellipses (four geometry values) and arcs (six): argb, flags, the geometry as float32, z.
void DrawRound(LContext &context, bool arc, bool fill) {
  LNativeArgs args(context);
  MGLDrawContextInterface *draw = DrawThis(args);
  if (draw == nullptr) return;
  float g[6] = {};
  // The number of reads has to match the shape: an ellipse that read six values would take its
  // colour and z for geometry. For an ellipse the last two places stay 0 and are not passed on.
  for (int i = 0; i < (arc ? 6 : 4); ++i) g[i] = static_cast<float>(args.NextDouble());
  const auto argb = static_cast<uint32_t>(args.NextInt32());
  const double z = args.NextDouble();
  const auto flags = static_cast<uint32_t>(args.NextInt32());
  int32_t status;
  if (arc) {
    status = fill ? draw->FillArc(argb, flags, g[0], g[1], g[2], g[3], g[4], g[5], z)
                  : draw->DrawArc(argb, flags, g[0], g[1], g[2], g[3], g[4], g[5], z);
  } else {
    status = fill ? draw->FillEllipse(argb, flags, g[0], g[1], g[2], g[3], z)
                  : draw->DrawEllipse(argb, flags, g[0], g[1], g[2], g[3], z);
  }
  ResultStatus(context, status);
}

// The paint parameter object, the source image and the optional clip of drawImage and drawMesh;
// false after raising.
struct ImageSource {
  // Param and storage are filled by the same conversion and kept in one object, so the storage
  // lives as long as the parameters, until the engine call has returned.
  MovenaGL::MGLPaintParam param{};
  LPaintStorage storage;
  MGLImageObject *image = nullptr;
  const MGLRect *clip = nullptr;
};

// Reads three arguments in a row: paint, image, clip. The callers' lock indexes rest on this
// order: the image is argument 2 of drawImage and argument 6 of drawMesh.
bool ReadImageSource(LNativeArgs &args, ImageSource &source) {
  LObjPtr paint = args.Reader().NextObject();
  if (!paint) {
    ThrowNullPointer(args.Context());
    return false;
  }
  source.image = args.NeedEngineObject<MGLImageObject>();
  if (source.image == nullptr) return false;
  // The clip may be left out: a null one is passed on as null, unlike the paint object and the
  // image, which are both required.
  source.clip = static_cast<const MGLRect *>(args.NextPointer(sizeof(MGLRect)));
  // Converted last, so a call with a missing image returns before any of this work is done.
  ConvertPaintParam(source.param, source.storage, paint.Get());
  return true;
}

// appendTransformation and setTransformation: the affine (24 bytes), then the transparency.
void PutTransformation(LContext &context, int32_t (Paint::*put)(const MGLAffine &, uint32_t)) {
  // Both callers differ only in the engine method they hand over, one that appends to the current
  // transformation and one that replaces it.
  LNativeArgs args(context);
  Paint *paint = args.NeedEngineObject<Paint>();
  if (paint == nullptr) return;
  // Six floats of 4 bytes each. They are rearranged into a local matrix, so the engine does not
  // see the script's layout.
  const auto *af = static_cast<const float *>(args.NeedPointer(uint64_t{24}));
  if (af == nullptr) return;
  const MGLAffine affine = AffineFromScript(af);
  ResultStatus(context, (paint->*put)(affine, static_cast<uint32_t>(args.NextInt32())));
}

// The painter reaches the target and z-buffer it has attached in every drawing and query: when
// either is borrowed (a sprite's shown image), the native runs under the lock its sprite frees
// it under, and the painter, which lets go of an ending target, then finds it gone.
template <LNativeFunction Native>
void TargetLocked(LContext &context) {
  // Starts out with no argument to lock for, since the images at stake are not arguments but sit
  // in the painter's slots. It is declared first so that it is still held while the native runs
  // and is let go only on return.
  BorrowedImageLock borrowed(context, {});
  // A reader of its own: the native builds another and starts again at this, so looking ahead here
  // takes no argument away from it.
  LArgumentReader peek(context);
  // A null or foreign this simply goes on without a lock; the native itself then raises or answers
  // for it.
  if (auto *owning = dynamic_cast<LOwningReference *>(peek.NextNativeObject().get())) {
    borrowed.TakeForAnyOf({owning->Kept(kKeptTarget), owning->Kept(kKeptZBuffer)});
  }
  Native(context);
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_PaintContext_init) {
  LNativeArgs args(context);
  // The holder keeps the painter by its first base, which answers for the draw interface too.
  Paint *painter = new MovenaGL::MGLPaintBuffer();
  // Construct is given the type Paint, not the concrete buffer class, so that later lookups as
  // Paint or as the draw interface start from the same base.
  args.Construct<Paint>(painter);
}

// The wrapper handed out is built from the target slot where possible. It must be looked up
// straight after this is read, because ReturnKeptImage relies on the last held object.
SORVATH_NATIVE(RuxalTez4_PaintContext_getTargetImage) {
  LNativeArgs args(context);
  if (Paint *paint = args.NeedEngineObject<Paint>()) ReturnKeptImage(args, kKeptTarget, paint->GetTargetImage());
}

SORVATH_NATIVE(RuxalTez4_PaintContext_getTargetZBuffer) {
  LNativeArgs args(context);
  if (Paint *paint = args.NeedEngineObject<Paint>()) ReturnKeptImage(args, kKeptZBuffer, paint->GetTargetZBuffer());
}

SORVATH_NATIVE(RuxalTez4_PaintContext_getViewPort) {
  LNativeArgs args(context);
  Paint *paint = args.NeedEngineObject<Paint>();
  if (paint == nullptr) return;
  // The engine writes the rectangle straight into the script's memory, which is why room for a
  // whole MGLRect is demanded first.
  if (auto *view = static_cast<MGLRect *>(args.NeedPointer(sizeof(MGLRect)))) ResultStatus(context, paint->GetViewPort(view));
}

// A borrowed image (a sprite's shown one) is attached under the lock its sprite frees it under.
SORVATH_NATIVE(RuxalTez4_PaintContext_attachTargetImage) {
  // Arguments 1 and 2 are the new target and z-buffer. The table also runs this native under
  // TargetLocked, which covers the images attached until now, so both the old and the new ones are
  // covered during the switch.
  const BorrowedImageLock borrowed(context, {1, 2});
  LNativeArgs args(context);
  Paint *paint = args.NeedEngineObject<Paint>();
  if (paint == nullptr) return;
  // Saved now because each engine object read replaces the last held one; after the next read the
  // painter's wrapper could no longer be reached this way.
  std::shared_ptr<Object> self = args.LastHeld();
  MGLImageObject *target = args.NeedEngineObject<MGLImageObject>();
  if (target == nullptr) return;
  std::shared_ptr<Object> targetHeld = args.LastHeld();
  MGLImageObject *zBuffer = args.NextEngineObject<MGLImageObject>();
  // Without the test, a missing z-buffer could pick up whatever was held before it, and the target
  // would land in the z-buffer slot.
  std::shared_ptr<Object> zHeld = zBuffer != nullptr ? args.LastHeld() : nullptr;
  const auto *view = static_cast<const MGLRect *>(args.NextPointer(sizeof(MGLRect)));
  // Runs before the slots change: the earlier images are still kept while the painter lets go of
  // its plain pointers to them.
  const int32_t status = paint->AttachTargetImage(target, zBuffer, view);
  // The painter holds plain pointers: its wrapper keeps the attached images alive.
  if (auto *owning = dynamic_cast<LOwningReference *>(self.get())) {
    // The slots follow the outcome: on success they hold the new images, with an empty z-buffer
    // slot if none was given, and on failure both are emptied.
    owning->Keep(kKeptTarget, status == 0 ? std::move(targetHeld) : nullptr);
    owning->Keep(kKeptZBuffer, status == 0 ? std::move(zHeld) : nullptr);
  }
  ResultStatus(context, status);
}

SORVATH_NATIVE(RuxalTez4_PaintContext_detachTargetImage) {
  LNativeArgs args(context);
  Paint *paint = args.NeedEngineObject<Paint>();
  if (paint == nullptr) return;
  // The painter has to drop its plain pointers before the slots are emptied, as emptying them may
  // end the images. The slots are cleared whatever the status says.
  const int32_t status = paint->DetachTargetImage();
  if (auto *owning = dynamic_cast<LOwningReference *>(args.LastHeld().get())) {
    owning->Keep(kKeptTarget, nullptr);
    owning->Keep(kKeptZBuffer, nullptr);
  }
  ResultStatus(context, status);
}

SORVATH_NATIVE(RuxalTez4_PaintContext_appendTransformation) {
  PutTransformation(context, &Paint::AppendTransformation);
}

SORVATH_NATIVE(RuxalTez4_PaintContext_setTransformation) { PutTransformation(context, &Paint::SetTransformation); }

SORVATH_NATIVE(RuxalTez4_PaintContext_currentAffine) {
  LNativeArgs args(context);
  Paint *paint = args.NeedEngineObject<Paint>();
  if (paint == nullptr) return;
  auto *af = static_cast<float *>(args.NeedPointer(uint64_t{24}));
  if (af == nullptr) return;
  // The identity in the engine's column order. It is written back whatever the status, so a matrix
  // the engine leaves untouched reaches the script as the identity and not as stray memory.
  MGLAffine affine{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  const int32_t status = paint->CurrentAffine(&affine);
  AffineToScript(affine, af);
  ResultStatus(context, status);
}

SORVATH_NATIVE(RuxalTez4_PaintContext_currentTransparency) {
  LNativeArgs args(context);
  if (Paint *paint = args.NeedEngineObject<Paint>()) context.SetResultInteger(paint->CurrentTransparency());
}

SORVATH_NATIVE(RuxalTez4_PaintContext_pushTransformation) {
  LNativeArgs args(context);
  if (Paint *paint = args.NeedEngineObject<Paint>()) ResultStatus(context, paint->PushTransformation());
}

SORVATH_NATIVE(RuxalTez4_PaintContext_popTransformation) {
  LNativeArgs args(context);
  if (Paint *paint = args.NeedEngineObject<Paint>()) ResultStatus(context, paint->PopTransformation());
}

SORVATH_NATIVE(RuxalTez4_PaintContext_resetTransformation) {
  LNativeArgs args(context);
  if (Paint *paint = args.NeedEngineObject<Paint>()) ResultStatus(context, paint->ResetTransformation());
}

SORVATH_NATIVE(RuxalTez4_PaintContext_setPaintFlags) {
  LNativeArgs args(context);
  // All 64 bits pass through the script's signed integer unchanged; with the top bit set,
  // getPaintFlags shows a negative number that can be passed back here as it is.
  if (Paint *paint = args.NeedEngineObject<Paint>()) paint->SetPaintFlags(static_cast<uint64_t>(args.NextInt64()));
}

SORVATH_NATIVE(RuxalTez4_PaintContext_getPaintFlags) {
  LNativeArgs args(context);
  if (Paint *paint = args.NeedEngineObject<Paint>()) context.SetResultInteger(static_cast<int64_t>(paint->GetPaintFlags()));
}

SORVATH_NATIVE(RuxalTez4_PaintContext_fillClearTarget) {
  LNativeArgs args(context);
  Paint *paint = args.NeedEngineObject<Paint>();
  if (paint == nullptr) return;
  // Read in a statement of its own: C++ does not fix the order in which the arguments of a call
  // are evaluated, so two reads inside the call below could swap colour and flags.
  const auto argb = static_cast<uint32_t>(args.NextInt32());
  context.SetResultBoolean(paint->FillClearTarget(argb, static_cast<uint32_t>(args.NextInt64())) == 0);
}

SORVATH_NATIVE(RuxalTez4_PaintContext_fillRectangle) {
  LNativeArgs args(context);
  Paint *paint = args.NeedEngineObject<Paint>();
  if (paint == nullptr) return;
  int32_t box[4];
  // Taken in a loop for the same reason: four reads written as call arguments might run in any
  // order.
  for (int32_t &value : box) value = args.NextInt32();
  const auto argb = static_cast<uint32_t>(args.NextInt32());
  const double z = args.NextDouble();
  const auto flags = static_cast<uint32_t>(args.NextInt32());
  ResultStatus(context, paint->FillRectangle(box[0], box[1], box[2], box[3], argb, flags, z));
}

// Takes its arguments as DrawPointList does, but through the paint interface, so it cannot share
// that helper, whose operation belongs to the draw interface.
SORVATH_NATIVE(RuxalTez4_PaintContext_fillPolygon) {
  LNativeArgs args(context);
  Paint *paint = args.NeedEngineObject<Paint>();
  if (paint == nullptr) return;
  const float *points = NeedPoints(args, 2, 0);
  if (points == nullptr) return;
  const auto count = static_cast<uint32_t>(args.NextInt64());
  const auto argb = static_cast<uint32_t>(args.NextInt32());
  const double z = args.NextDouble();
  const auto flags = static_cast<uint32_t>(args.NextInt32());
  ResultStatus(context, paint->FillPolygon(points, count, argb, flags, z));
}

// A borrowed source image is drawn from under the lock its sprite frees it under (as for drawMesh).
SORVATH_NATIVE(RuxalTez4_PaintContext_drawImage) {
  // Declared before the arguments and the source, and therefore released after them: whatever they
  // hold is let go while the lock is still held.
  const BorrowedImageLock borrowed(context, {2});
  LNativeArgs args(context);
  Paint *paint = args.NeedEngineObject<Paint>();
  if (paint == nullptr) return;
  ImageSource source;
  // When reading the source fails, an exception is already raised and no result is set.
  if (ReadImageSource(args, source)) ResultStatus(context, paint->DrawImage(&source.param, source.image, source.clip));
}

SORVATH_NATIVE(RuxalTez4_PaintContext_drawMesh) {
  const BorrowedImageLock borrowed(context, {6});
  LNativeArgs args(context);
  // Width and height come after the two mesh pointers, yet they decide how large the meshes must
  // be, so they are peeked by index before anything is read.
  const int64_t width = args.PeekInt64(3);
  const int64_t height = args.PeekInt64(4);
  Paint *paint = args.NeedEngineObject<Paint>();
  if (paint == nullptr) return;
  // (width + 1) × (height + 1) points of 8 bytes each, refused when it passes 64 bits.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // The order of the tests matters: the bounds come first, so that neither + 1 can overflow, and
  // the product is checked by division. A mesh of 2 by 1 cells has 3 × 2 = 6 points, 48 bytes.
  const bool fits = width >= 0 && height >= 0 && width < kMax && height < kMax &&
                    width + 1 <= kMax / 8 / (height + 1);
  if (!fits) {
    ThrowNullPointer(context);
    return;
  }
  // Cannot overflow after the test above. Both meshes have the same number of points, one for each
  // corner of the grid.
  const int64_t points = (width + 1) * (height + 1);
  const auto *dstMesh = static_cast<const float *>(args.NeedPointer(points, 8));
  if (dstMesh == nullptr) return;
  const auto *srcMesh = static_cast<const float *>(args.NeedPointer(points, 8));
  if (srcMesh == nullptr) return;
  // Reads the peeked values again so that the reader moves past them to the paint object.
  const auto w = static_cast<uint32_t>(args.NextInt64());
  const auto h = static_cast<uint32_t>(args.NextInt64());
  ImageSource source;
  if (ReadImageSource(args, source)) {
    ResultStatus(context, paint->DrawMesh(dstMesh, srcMesh, w, h, &source.param, source.image, source.clip));
  }
}

SORVATH_NATIVE(RuxalTez4_PaintContext_flush) {
  LNativeArgs args(context);
  if (Paint *paint = args.NeedEngineObject<Paint>()) ResultStatus(context, paint->Flush());
}

SORVATH_NATIVE(RuxalTez4_PaintContext_finish) {
  LNativeArgs args(context);
  if (Paint *paint = args.NeedEngineObject<Paint>()) ResultStatus(context, paint->Finish());
}

// One point for each count, so nothing extra; the same goes for drawBezier.
SORVATH_NATIVE(RuxalTez4_PaintContext_drawPoints) { DrawPointList(context, &MGLDrawContextInterface::DrawPoints, 0); }

// Cannot use DrawPointList: the ends are four integers among the arguments, not an array, and the
// engine method takes no z.
SORVATH_NATIVE(RuxalTez4_PaintContext_drawThinLine) {
  LNativeArgs args(context);
  MGLDrawContextInterface *draw = DrawThis(args);
  if (draw == nullptr) return;
  int32_t ends[4];
  for (int32_t &value : ends) value = args.NextInt32();
  const auto argb = static_cast<uint32_t>(args.NextInt32());
  args.NextDouble();  // z: the software painter places lines at no depth
  const auto flags = static_cast<uint32_t>(args.NextInt32());
  ResultStatus(context, draw->DrawThinLine(ends[0], ends[1], ends[2], ends[3], argb, flags));
}

// The extra point is the end of the last line: lines joined end to end have one point more than
// there are lines.
SORVATH_NATIVE(RuxalTez4_PaintContext_drawThinLines) { DrawPointList(context, &MGLDrawContextInterface::DrawThinLines, 1); }
// The first flag chooses arc over ellipse, the second fill over outline.
SORVATH_NATIVE(RuxalTez4_PaintContext_drawEllipse) { DrawRound(context, false, false); }
SORVATH_NATIVE(RuxalTez4_PaintContext_drawArc) { DrawRound(context, true, false); }
SORVATH_NATIVE(RuxalTez4_PaintContext_drawBezier) { DrawPointList(context, &MGLDrawContextInterface::DrawBezier, 0); }
SORVATH_NATIVE(RuxalTez4_PaintContext_fillEllipse) { DrawRound(context, false, true); }
SORVATH_NATIVE(RuxalTez4_PaintContext_fillArc) { DrawRound(context, true, true); }

SORVATH_NATIVE(RuxalTez4_PaintContext_freeGradation) {
  LNativeArgs args(context);
  if (MGLDrawContextInterface *draw = DrawThis(args, false)) draw->FreeGradation();
}

SORVATH_NATIVE(RuxalTez4_PaintContext_setLinearGradation) {
  LNativeArgs args(context);
  MGLDrawContextInterface *draw = DrawThis(args);
  if (draw == nullptr) return;
  float g[4];
  for (float &value : g) value = static_cast<float>(args.NextDouble());
  // Colours take 4 bytes each, not the 8 of a point, hence the explicit size and the cast. The
  // count is argument 6: this, four geometry values and the colours come before it.
  const auto *colors = reinterpret_cast<const uint32_t *>(NeedPoints(args, 6, 0, 4));
  if (colors == nullptr) return;
  const auto count = static_cast<uint32_t>(args.NextInt64());
  ResultStatus(context, draw->SetLinearGradation(colors, count, g[0], g[1], g[2], g[3]));
}

SORVATH_NATIVE(RuxalTez4_PaintContext_setRingedGradation) {
  LNativeArgs args(context);
  MGLDrawContextInterface *draw = DrawThis(args);
  if (draw == nullptr) return;
  float g[3];
  for (float &value : g) value = static_cast<float>(args.NextDouble());
  // With only three geometry values before the colours, the count moves up to argument 5; adding
  // or dropping a value means changing this index too.
  const auto *colors = reinterpret_cast<const uint32_t *>(NeedPoints(args, 5, 0, 4));
  if (colors == nullptr) return;
  const auto count = static_cast<uint32_t>(args.NextInt64());
  ResultStatus(context, draw->SetRingedGradation(colors, count, g[0], g[1], g[2]));
}

namespace {

// Natives that may touch the attached images go in through TargetLocked, instantiated once for
// each function. Those entered directly are the constructor, which has nothing attached yet, and
// the ones for transformation, paint flags and gradation. A new native that draws on or reads the
// target needs the wrapper here, since its own body does not take that lock.
LNativeFuncEntry paintNatives[] = {
    {U"RuxalTez4_PaintContext_<init>", &sorvath_func_RuxalTez4_PaintContext_init, nullptr},
    {U"RuxalTez4_PaintContext_getTargetImage", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_getTargetImage>, nullptr},
    {U"RuxalTez4_PaintContext_getTargetZBuffer", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_getTargetZBuffer>, nullptr},
    {U"RuxalTez4_PaintContext_getViewPort", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_getViewPort>, nullptr},
    {U"RuxalTez4_PaintContext_attachTargetImage", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_attachTargetImage>, nullptr},
    {U"RuxalTez4_PaintContext_detachTargetImage", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_detachTargetImage>, nullptr},
    {U"RuxalTez4_PaintContext_appendTransformation", &sorvath_func_RuxalTez4_PaintContext_appendTransformation, nullptr},
    {U"RuxalTez4_PaintContext_setTransformation", &sorvath_func_RuxalTez4_PaintContext_setTransformation, nullptr},
    {U"RuxalTez4_PaintContext_currentAffine", &sorvath_func_RuxalTez4_PaintContext_currentAffine, nullptr},
    {U"RuxalTez4_PaintContext_currentTransparency", &sorvath_func_RuxalTez4_PaintContext_currentTransparency, nullptr},
    {U"RuxalTez4_PaintContext_pushTransformation", &sorvath_func_RuxalTez4_PaintContext_pushTransformation, nullptr},
    {U"RuxalTez4_PaintContext_popTransformation", &sorvath_func_RuxalTez4_PaintContext_popTransformation, nullptr},
    {U"RuxalTez4_PaintContext_resetTransformation", &sorvath_func_RuxalTez4_PaintContext_resetTransformation, nullptr},
    {U"RuxalTez4_PaintContext_setPaintFlags", &sorvath_func_RuxalTez4_PaintContext_setPaintFlags, nullptr},
    {U"RuxalTez4_PaintContext_getPaintFlags", &sorvath_func_RuxalTez4_PaintContext_getPaintFlags, nullptr},
    {U"RuxalTez4_PaintContext_fillClearTarget", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_fillClearTarget>, nullptr},
    {U"RuxalTez4_PaintContext_fillRectangle", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_fillRectangle>, nullptr},
    {U"RuxalTez4_PaintContext_fillPolygon", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_fillPolygon>, nullptr},
    {U"RuxalTez4_PaintContext_drawImage", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_drawImage>, nullptr},
    {U"RuxalTez4_PaintContext_drawMesh", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_drawMesh>, nullptr},
    {U"RuxalTez4_PaintContext_flush", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_flush>, nullptr},
    {U"RuxalTez4_PaintContext_finish", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_finish>, nullptr},
    {U"RuxalTez4_PaintContext_drawPoints", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_drawPoints>, nullptr},
    {U"RuxalTez4_PaintContext_drawThinLine", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_drawThinLine>, nullptr},
    {U"RuxalTez4_PaintContext_drawThinLines", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_drawThinLines>, nullptr},
    {U"RuxalTez4_PaintContext_drawEllipse", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_drawEllipse>, nullptr},
    {U"RuxalTez4_PaintContext_drawArc", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_drawArc>, nullptr},
    {U"RuxalTez4_PaintContext_drawBezier", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_drawBezier>, nullptr},
    {U"RuxalTez4_PaintContext_fillEllipse", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_fillEllipse>, nullptr},
    {U"RuxalTez4_PaintContext_fillArc", &TargetLocked<&sorvath_func_RuxalTez4_PaintContext_fillArc>, nullptr},
    {U"RuxalTez4_PaintContext_freeGradation", &sorvath_func_RuxalTez4_PaintContext_freeGradation, nullptr},
    {U"RuxalTez4_PaintContext_setLinearGradation", &sorvath_func_RuxalTez4_PaintContext_setLinearGradation, nullptr},
    {U"RuxalTez4_PaintContext_setRingedGradation", &sorvath_func_RuxalTez4_PaintContext_setRingedGradation, nullptr},
};

// Stands below the table because variables of one file are initialised from top to bottom, and the
// table must be complete when the loop links its entries.
const bool paintRegistered = [] {
  for (LNativeFuncEntry &entry : paintNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
