// The PaintContext class natives: 2D painting through any object that answers the paint
// context (paint-context objects and render-context objects alike).
#include <cstring>

#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/paint_context_object.h"
#include "vm/natives/family_support.h"
#include "vm/natives/native_tables.h"

namespace BVSMovena2 {
namespace {

using MovenaGL::MGLAffine;
using MovenaGL::MGLImageObject;
using MovenaGL::MGLPaintContextInterface;
using MovenaGL::MGLPaintParam;
using MovenaGL::MGLRect;

// The paint parameter as machine code lays it out.
struct VMPaintParam {
  uint64_t nFlags;
  int32_t ptPaint[2];
  uint32_t nTransparency;
  float zOrder;
  uint64_t rgbColorParam;
  uint64_t pAffine;
  uint64_t pVertices;
  uint64_t countVertex;
};
static_assert(sizeof(VMPaintParam) == 56);
static_assert(offsetof(VMPaintParam, zOrder) == 20);
static_assert(offsetof(VMPaintParam, pAffine) == 32);
static_assert(offsetof(VMPaintParam, countVertex) == 48);

void SetPaintResult(ProcessorContext *context, int32_t result) {
  ResultRegister(context) = static_cast<uint64_t>(static_cast<int64_t>(result));
}

MGLPaintContextInterface *PaintThis(ProcessorContext *context, uint64_t address) {
  return LookUpObject<MGLPaintContextInterface>(context, address);
}

double PaintReal(uint64_t slot) {
  double value = 0;
  std::memcpy(&value, &slot, sizeof value);
  return value;
}

const MGLRect *PaintRectangle(ProcessorContext *context, uint64_t address, MGLRect &rect) {
  const uint8_t *bytes = CheckPointer(context, address, sizeof rect);
  if (bytes == nullptr) return nullptr;
  std::memcpy(&rect, bytes, sizeof rect);
  return &rect;
}

// A point list of count points, or null.
const float *PaintPoints(ProcessorContext *context, uint64_t address, uint64_t count) {
  if (address == 0 || count == 0 || count > UINT32_MAX / 8) return nullptr;
  return reinterpret_cast<const float *>(CheckPointer(context, address, 8 * count));
}

// The engine's parameter from the machine's (pointers inside it pass as null when they fail).
bool PaintParameter(ProcessorContext *context, uint64_t address, bool withShape, MGLPaintParam &param) {
  const uint8_t *bytes = CheckPointer(context, address, sizeof(VMPaintParam));
  if (bytes == nullptr) return false;
  VMPaintParam record;
  std::memcpy(&record, bytes, sizeof record);
  param = MGLPaintParam{};
  param.nFlags = static_cast<uint32_t>(record.nFlags);
  param.ptPaintX = record.ptPaint[0];
  param.ptPaintY = record.ptPaint[1];
  param.nTransparency = static_cast<int32_t>(record.nTransparency);
  param.zOrder = record.zOrder;
  param.rgbColorParam = static_cast<uint32_t>(record.rgbColorParam);
  if (withShape) {
    param.pAffine = reinterpret_cast<const MGLAffine *>(CheckPointer(context, record.pAffine, sizeof(MGLAffine)));
    param.countVertex = static_cast<uint32_t>(record.countVertex);
    param.pVertices = PaintPoints(context, record.pVertices, param.countVertex);
  }
  return true;
}

uint64_t PaintImageAddress(MGLImageObject *image) {
  Object *object = BSLCast<Object>(image);
  return object != nullptr && object->GetSelector() != 0 ? MakeAddress(object->GetSelector(), 0) : 0;
}

Object *NewPaintContextObject(ProcessorContext *, uint32_t) { return new PaintContextOwnerObject; }

const wchar_t *PaintNative_NewContext(ProcessorContext *c, uint64_t *) {
  ResultRegister(c) = RegisterNewObject(c, new PaintContextOwnerObject, 0);
  return nullptr;
}

const wchar_t *PaintNative_GetTargetImage(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLPaintContextInterface *paint = PaintThis(c, args[0]);
  if (paint == nullptr) return L"invalid this pointer at PaintContext::GetTargetImage";
  ResultRegister(c) = PaintImageAddress(paint->GetTargetImage());
  return nullptr;
}

const wchar_t *PaintNative_GetTargetZBuffer(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLPaintContextInterface *paint = PaintThis(c, args[0]);
  if (paint == nullptr) return L"invalid this pointer at PaintContext::GetTargetZBuffer";
  ResultRegister(c) = PaintImageAddress(paint->GetTargetZBuffer());
  return nullptr;
}

const wchar_t *PaintNative_GetViewPort(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLPaintContextInterface *paint = PaintThis(c, args[0]);
  if (paint == nullptr) return L"invalid this pointer at PaintContext::GetViewPort";
  uint8_t *bytes = CheckPointer(c, args[1], sizeof(MGLRect));
  if (bytes == nullptr) return L"invalid pointer for PaintContext::GetViewPort";
  MGLRect view{};
  const int32_t result = paint->GetViewPort(&view);
  std::memcpy(bytes, &view, sizeof view);
  SetPaintResult(c, result);
  return nullptr;
}

const wchar_t *PaintNative_AttachTargetImage(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLPaintContextInterface *paint = PaintThis(c, args[0]);
  if (paint == nullptr) return L"invalid this pointer at PaintContext::AttachTargetImage";
  MGLRect rect{};
  SetPaintResult(c, paint->AttachTargetImage(LookUpObject<MGLImageObject>(c, args[1]),
                                             LookUpObject<MGLImageObject>(c, args[2]), PaintRectangle(c, args[3], rect)));
  return nullptr;
}

template <int32_t (MGLPaintContextInterface::*Operation)()>
const wchar_t *PaintPlain(ProcessorContext *c, uint64_t *a, const wchar_t *thisMessage) {
  NativeArguments args(c, a);
  MGLPaintContextInterface *paint = PaintThis(c, args[0]);
  if (paint == nullptr) return thisMessage;
  SetPaintResult(c, (paint->*Operation)());
  return nullptr;
}
const wchar_t *PaintNative_DetachTargetImage(ProcessorContext *c, uint64_t *a) {
  return PaintPlain<&MGLPaintContextInterface::DetachTargetImage>(c, a, L"invalid this pointer at PaintContext::DetachTargetImage");
}
const wchar_t *PaintNative_PushTransformation(ProcessorContext *c, uint64_t *a) {
  return PaintPlain<&MGLPaintContextInterface::PushTransformation>(c, a, L"invalid this pointer at PaintContext::PushTransformation");
}
const wchar_t *PaintNative_PopTransformation(ProcessorContext *c, uint64_t *a) {
  return PaintPlain<&MGLPaintContextInterface::PopTransformation>(c, a, L"invalid this pointer at PaintContext::PopTransformation");
}
const wchar_t *PaintNative_ResetTransformation(ProcessorContext *c, uint64_t *a) {
  return PaintPlain<&MGLPaintContextInterface::ResetTransformation>(c, a, L"invalid this pointer at PaintContext::ResetTransformation");
}
const wchar_t *PaintNative_Flush(ProcessorContext *c, uint64_t *a) {
  return PaintPlain<&MGLPaintContextInterface::Flush>(c, a, L"invalid this pointer at PaintContext::Flush");
}
const wchar_t *PaintNative_Finish(ProcessorContext *c, uint64_t *a) {
  return PaintPlain<&MGLPaintContextInterface::Finish>(c, a, L"invalid this pointer at PaintContext::Finish");
}

template <bool Append>
const wchar_t *PaintTransformation(ProcessorContext *c, uint64_t *a, const wchar_t *thisMessage,
                                   const wchar_t *pointerMessage) {
  NativeArguments args(c, a);
  MGLPaintContextInterface *paint = PaintThis(c, args[0]);
  if (paint == nullptr) return thisMessage;
  const uint8_t *bytes = CheckPointer(c, args[1], sizeof(MGLAffine));
  if (bytes == nullptr) return pointerMessage;
  MGLAffine affine;
  std::memcpy(&affine, bytes, sizeof affine);
  const auto transparency = static_cast<uint32_t>(args[2]);
  SetPaintResult(c, Append ? paint->AppendTransformation(affine, transparency) : paint->SetTransformation(affine, transparency));
  return nullptr;
}
const wchar_t *PaintNative_AppendTransformation(ProcessorContext *c, uint64_t *a) {
  return PaintTransformation<true>(c, a, L"invalid this pointer at PaintContext::AppendTransformation",
                                   L"invalid pointer for PaintContext::AppendTransformation");
}
const wchar_t *PaintNative_SetTransformation(ProcessorContext *c, uint64_t *a) {
  return PaintTransformation<false>(c, a, L"invalid this pointer at PaintContext::SetTransformation",
                                    L"invalid pointer for PaintContext::SetTransformation");
}

const wchar_t *PaintNative_CurrentAffine(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLPaintContextInterface *paint = PaintThis(c, args[0]);
  if (paint == nullptr) return L"invalid this pointer at PaintContext::CurrentAffine";
  uint8_t *bytes = CheckPointer(c, args[1], sizeof(MGLAffine));
  if (bytes == nullptr) return L"invalid pointer for PaintContext::CurrentAffine";
  MGLAffine affine{};
  const int32_t result = paint->CurrentAffine(&affine);
  std::memcpy(bytes, &affine, sizeof affine);
  SetPaintResult(c, result);
  return nullptr;
}

const wchar_t *PaintNative_CurrentTransparency(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLPaintContextInterface *paint = PaintThis(c, args[0]);
  if (paint == nullptr) return L"invalid this pointer at PaintContext::CurrentTransparency";
  ResultRegister(c) = static_cast<uint32_t>(paint->CurrentTransparency());
  return nullptr;
}

const wchar_t *PaintNative_SetPaintFlags(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLPaintContextInterface *paint = PaintThis(c, args[0]);
  if (paint == nullptr) return L"invalid this pointer at PaintContext::SetPaintFlags";
  paint->SetPaintFlags(args[1]);
  return nullptr;
}

const wchar_t *PaintNative_GetPaintFlags(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLPaintContextInterface *paint = PaintThis(c, args[0]);
  if (paint == nullptr) return L"invalid this pointer at PaintContext::GetPaintFlags";
  ResultRegister(c) = paint->GetPaintFlags();
  return nullptr;
}

const wchar_t *PaintNative_FillClearTarget(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLPaintContextInterface *paint = PaintThis(c, args[0]);
  if (paint == nullptr) return L"invalid this pointer at PaintContext::FillClearTarget";
  SetPaintResult(c, paint->FillClearTarget(static_cast<uint32_t>(args[1]), static_cast<uint32_t>(args[2])));
  return nullptr;
}

const wchar_t *PaintNative_FillRectangle(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLPaintContextInterface *paint = PaintThis(c, args[0]);
  if (paint == nullptr) return L"invalid this pointer at PaintContext::FillRectangle";
  SetPaintResult(c, paint->FillRectangle(static_cast<int32_t>(args[1]), static_cast<int32_t>(args[2]),
                                         static_cast<int32_t>(args[3]), static_cast<int32_t>(args[4]),
                                         static_cast<uint32_t>(args[5]), static_cast<uint32_t>(args[7]),
                                         PaintReal(args[6])));
  return nullptr;
}

const wchar_t *PaintNative_FillPolygon(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLPaintContextInterface *paint = PaintThis(c, args[0]);
  if (paint == nullptr) return L"invalid this pointer at PaintContext::FillPolygon";
  const uint64_t count = args[2];
  const float *points = PaintPoints(c, args[1], count);
  if (points == nullptr && args[1] != 0 && count != 0) return L"invalid pointer for PaintContext::FillPolygon";
  SetPaintResult(c, paint->FillPolygon(points, points != nullptr ? static_cast<uint32_t>(count) : 0,
                                       static_cast<uint32_t>(args[3]), static_cast<uint32_t>(args[5]),
                                       PaintReal(args[4])));
  return nullptr;
}

const wchar_t *PaintNative_DrawImage(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLPaintContextInterface *paint = PaintThis(c, args[0]);
  if (paint == nullptr) return L"invalid this pointer at PaintContext::DrawImage";
  MGLPaintParam param;
  if (!PaintParameter(c, args[1], true, param)) return L"invalid pointer for PaintContext::DrawImage";
  MGLRect rect{};
  const MGLRect *clip = PaintRectangle(c, args[3], rect);
  SetPaintResult(c, paint->DrawImage(&param, LookUpObject<MGLImageObject>(c, args[2]), clip));
  return nullptr;
}

const wchar_t *PaintNative_DrawMesh(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLPaintContextInterface *paint = PaintThis(c, args[0]);
  if (paint == nullptr) return L"invalid this pointer at PaintContext::DrawMesh";
  const auto width = static_cast<uint32_t>(args[3]), height = static_cast<uint32_t>(args[4]);
  const uint64_t points = (uint64_t{width} + 1) * (uint64_t{height} + 1);
  const float *dstMesh = PaintPoints(c, args[1], points);
  const float *srcMesh = PaintPoints(c, args[2], points);
  MGLPaintParam param;
  if (!PaintParameter(c, args[5], false, param)) return L"invalid pointer for PaintContext::DrawMesh";
  MGLRect rect{};
  const MGLRect *clip = PaintRectangle(c, args[7], rect);
  SetPaintResult(c, paint->DrawMesh(dstMesh, srcMesh, width, height, &param, LookUpObject<MGLImageObject>(c, args[6]),
                                    clip));
  return nullptr;
}

}  // namespace

void InstallPaintContextNatives() {
  InstallClassNativeRow(L"MovenaGL_PaintContext", NewPaintContextObject);
  const struct {
    const wchar_t *name;
    SystemCallNative function;
  } rows[] = {
      {L"MovenaGL_PaintContext_AppendTransformation", PaintNative_AppendTransformation},
      {L"MovenaGL_PaintContext_AttachTargetImage", PaintNative_AttachTargetImage},
      {L"MovenaGL_PaintContext_CurrentAffine", PaintNative_CurrentAffine},
      {L"MovenaGL_PaintContext_CurrentTransparency", PaintNative_CurrentTransparency},
      {L"MovenaGL_PaintContext_DetachTargetImage", PaintNative_DetachTargetImage},
      {L"MovenaGL_PaintContext_DrawImage", PaintNative_DrawImage},
      {L"MovenaGL_PaintContext_DrawMesh", PaintNative_DrawMesh},
      {L"MovenaGL_PaintContext_FillClearTarget", PaintNative_FillClearTarget},
      {L"MovenaGL_PaintContext_FillPolygon", PaintNative_FillPolygon},
      {L"MovenaGL_PaintContext_FillRectangle", PaintNative_FillRectangle},
      {L"MovenaGL_PaintContext_Finish", PaintNative_Finish},
      {L"MovenaGL_PaintContext_Flush", PaintNative_Flush},
      {L"MovenaGL_PaintContext_GetPaintFlags", PaintNative_GetPaintFlags},
      {L"MovenaGL_PaintContext_GetTargetImage", PaintNative_GetTargetImage},
      {L"MovenaGL_PaintContext_GetTargetZBuffer", PaintNative_GetTargetZBuffer},
      {L"MovenaGL_PaintContext_GetViewPort", PaintNative_GetViewPort},
      {L"MovenaGL_PaintContext_NewContext", PaintNative_NewContext},
      {L"MovenaGL_PaintContext_PopTransformation", PaintNative_PopTransformation},
      {L"MovenaGL_PaintContext_PushTransformation", PaintNative_PushTransformation},
      {L"MovenaGL_PaintContext_ResetTransformation", PaintNative_ResetTransformation},
      {L"MovenaGL_PaintContext_SetPaintFlags", PaintNative_SetPaintFlags},
      {L"MovenaGL_PaintContext_SetTransformation", PaintNative_SetTransformation},
  };
  for (const auto &row : rows) InstallSystemCallRow(row.name, row.function);
}

}  // namespace BVSMovena2
