// Pictures into a script sprite: AttachImage shows an image taken from a Resource; FillRect,
// DrawImage and DrawText paint into the native sprite's off-screen buffer and keep the letter
// boxes of the text layout export current.
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string>
#include <vector>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_paint_context.h"
#include "common/movenagl/text/mgl_letterer.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/image/mglx_sprite_animator.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_draw_state.h"
#include "bindings/lindrel/objects/sprite/sprite_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_drawing_methods.h"
#include "bindings/lindrel/objects/sprite/sprite_resource_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_text_layout.h"
#include "bindings/lindrel/objects/translation/translation_continuation.h"
#include "lindrel/runtime/structures/bvs_structure.h"

namespace BVSSpriteObjects {

namespace {

const char kAttachImageRequiresResource[] = "AttachImage requires an image Resource";
const char kFillRectRequiresRect[] = "FillRect requires Rect";
const char kDrawImageArguments[] = "DrawImage requires image Resource and SpriteParam";
const char kDrawTextRequiresParam[] = "DrawText requires DrawTextParam";
const char kDrawTextAreaMissing[] = "DrawTextParam.rcArea is missing";
const char kDrawTextFlags[] = "Unsupported DrawText flags";
constexpr int32_t kDrawTextMaxFontSize = 2048;

// Script rectangles count their right and bottom pixels in, so a width is right - left + 1. The
// defaults describe an empty area: -1 - 0 + 1 = 0.
struct PaintRect {
  int32_t left = 0, top = 0, right = -1, bottom = -1;
};

// A null structure and a Rect without members both give the empty default, so callers that must
// tell a missing Rect from an empty one test the argument itself.
PaintRect ReadPaintRect(BVSStructure *rect) {
  PaintRect out;
  if (rect == nullptr) return out;
  out.left = rect->GetMemberInteger(L"left", 0);
  out.top = rect->GetMemberInteger(L"top", 0);
  out.right = rect->GetMemberInteger(L"right", -1);
  out.bottom = rect->GetMemberInteger(L"bottom", -1);
  return out;
}

// Turns inclusive edges into an origin and a size: left 10 and right 19 give x 10 and width 10.
MovenaGL::MGLRect ClipOf(const PaintRect &rect) {
  return MovenaGL::MGLRect{rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1};
}

// The buffer image and its depth image, or null without a buffer.
MovenaGL::MGLImageObject *BufferImage(MovenaGL::MGLSprite *native, MovenaGL::MGLImageObject **zBuffer) {
  // Both pointers lead into the sprite's own Buffer, so callers borrow them and must not delete
  // them. *zBuffer is cleared before the early return, so a sprite without a buffer or without
  // depth leaves null there.
  MovenaGL::MGLSprite::Buffer *buffer = native->GetBuffer();
  if (zBuffer != nullptr) *zBuffer = nullptr;
  if (buffer == nullptr) return nullptr;
  if (zBuffer != nullptr && buffer->depth) *zBuffer = &buffer->depthImage;
  return &buffer->image;
}

// Results go two ways in these methods: a returned text is an error, while PushSpriteInteger hands
// the script a number, 0 for success. Arguments are read from index 1, so a count of 2 to 4 means
// an image with an optional frame and an optional Rect.
const char *AttachImageMethod(BVSContextServices *context, BVSSprite *sprite, ObjectList &arguments) {
  if (arguments.count < 2 || arguments.count > 4) return BVSMessage::kArgumentCount;
  BVSObject *resource = SpriteArgumentObject(arguments, 1);
  MovenaGL::MGLImageObject *source = ResourceImageOf(resource);
  if (source == nullptr) return kAttachImageRequiresResource;
  int32_t frame = -1;
  if (const char *failed = SpriteIntegerArgument(arguments, 2, -1, &frame)) return failed;
  const int64_t frames = source->GetFrameCount();
  // With 4 frames, -1 and 0 to 3 pass, while 4 and -2 give the script a 3. The default of -1
  // stands for the whole sequence, which is animated below.
  if (frame < -1 || (frame >= 0 && frame >= frames)) return PushSpriteInteger(context, 3);
  BVSStructure *rectArgument = SpriteStructureArgument(arguments, 3, L"Rect");
  PaintRect rect = ReadPaintRect(rectArgument);
  const MovenaGL::MGLRect clip = ClipOf(rect);
  // The reference is taken before anything in the sprite changes, so a failure here leaves the old
  // picture in place. Without a Rect the clip must be null, because the rectangle read from a null
  // argument is empty and not the whole image.
  MovenaGL::MGLImageObject *reference = source->NewReference(rectArgument != nullptr ? &clip : nullptr, frame, 0);
  if (reference == nullptr) return PushSpriteInteger(context, 1);
  // The Resource may be this sprite itself: its buffer goes with the release, the reference
  // keeps the pixels.
  sprite->ReleaseResource();
  std::shared_ptr<LegacySpriteDrawState> state = sprite->GetDrawState();
  // The draw state owns the MGLImage and the native sprite or its animator gets a plain pointer,
  // so the image has to stay in the state for as long as it is shown.
  state->image = std::make_unique<MovenaGL::MGLImage>(reference, true);
  MovenaGL::MGLSprite *native = sprite->GetNative();
  // The whole sequence goes through an animator set as the native sprite's imager; a single frame
  // is attached to the sprite directly.
  if (frame == -1) {
    auto *animator = new LegacyAnimator();
    animator->AttachImage(state->image.get(), nullptr);
    state->animator = animator;
    native->SetImager(animator);
  } else {
    native->AttachImage(state->image.get(), nullptr);
  }
  // The record keeps the script's inclusive edges, not the width and height in clip, and a null
  // tells that no Rect was given.
  const int32_t recorded[4] = {rect.left, rect.top, rect.right, rect.bottom};
  sprite->RecordImageSource(resource, frame, rectArgument != nullptr ? recorded : nullptr, context);
  return PushSpriteInteger(context, 0);
}

const char *FillRectMethod(BVSContextServices *context, BVSSprite *sprite, ObjectList &arguments) {
  if (arguments.count < 3 || arguments.count > 5) return BVSMessage::kArgumentCount;
  BVSStructure *rectArgument = SpriteStructureArgument(arguments, 1, L"Rect");
  if (rectArgument == nullptr) return kFillRectRequiresRect;
  int32_t colour = 0, transparency = 0, flags = 0;
  if (const char *failed = SpriteIntegerArgument(arguments, 2, 0, &colour)) return failed;
  if (const char *failed = SpriteIntegerArgument(arguments, 3, 0, &transparency)) return failed;
  if (const char *failed = SpriteIntegerArgument(arguments, 4, 0, &flags)) return failed;
  // The unsigned cast refuses negative values as well: -1 becomes 4294967295, which is above 256.
  // The accepted range is 0 to 256, where 256 paints nothing at all.
  if (static_cast<uint32_t>(transparency) > 256) return InvalidSpriteParameter();
  MovenaGL::MGLSprite *native = sprite->GetNative();
  MovenaGL::MGLImageObject *zBuffer = nullptr;
  MovenaGL::MGLImageObject *target = BufferImage(native, &zBuffer);
  if (target == nullptr) return PushSpriteInteger(context, 1);
  const PaintRect rect = ReadPaintRect(rectArgument);
  // An invisible fill or an empty rectangle, such as left 5 and right 4, succeeds without touching
  // the buffer, the parent or the letter boxes. The draw flags are translated only after this
  // point.
  if (transparency == 256 || rect.right < rect.left || rect.bottom < rect.top) return PushSpriteInteger(context, 0);
  uint32_t nativeFlags = 0;
  if (const char *failed = TranslateLegacyDrawFlags(static_cast<uint32_t>(flags), &nativeFlags)) return failed;
  MovenaGL::MGLPaintContext paint;
  if (const int32_t failed = paint.AttachTargetImage(target, zBuffer, nullptr)) {
    return PushSpriteInteger(context, failed);
  }
  paint.SetTransformation(MovenaGL::kMGLIdentityAffine, static_cast<uint32_t>(transparency));
  const int32_t result = paint.FillRectangle(rect.left, rect.top, rect.right - rect.left + 1,
                                             rect.bottom - rect.top + 1, static_cast<uint32_t>(colour),
                                             nativeFlags, 0.0);
  // Finish and the detach run whether or not the fill worked, so the paint context has let go of
  // the buffer image before the parent is told to update.
  paint.Finish();
  paint.DetachTargetImage();
  native->PostUpdateToParent();
  // Text under the fill is gone, so its boxes must leave the layout export. Adding 1 turns the
  // last pixel into the far edge: right 9 becomes 10.0, which takes in a box centred at 9.5.
  if (result == 0 && transparency <= 255) {
    RemoveCoveredLetterBoxes(native, static_cast<float>(rect.left), static_cast<float>(rect.top),
                             static_cast<float>(rect.right) + 1.0f, static_cast<float>(rect.bottom) + 1.0f);
  }
  return PushSpriteInteger(context, result);
}

const char *DrawImageMethod(BVSContextServices *context, BVSSprite *sprite, ObjectList &arguments) {
  if (arguments.count < 3 || arguments.count > 5) return BVSMessage::kArgumentCount;
  BVSResource *resource = AsSpriteResource(SpriteArgumentObject(arguments, 1));
  BVSStructure *param = SpriteStructureArgument(arguments, 2, L"SpriteParam");
  if (resource == nullptr || param == nullptr) return kDrawImageArguments;
  MovenaGL::MGLImageObject *source = resource->GetImage();
  // A Resource that holds no image gives the script a 1, whereas an argument of the wrong type
  // ends in an error text.
  if (source == nullptr) return PushSpriteInteger(context, 1);
  int32_t frame = 0;
  if (const char *failed = SpriteIntegerArgument(arguments, 3, 0, &frame)) return failed;
  // Unlike AttachImage, -1 is refused here: a drawing takes exactly one frame, and frame 0 is the
  // default.
  if (frame < 0 || frame >= static_cast<int64_t>(source->GetFrameCount())) return PushSpriteInteger(context, 3);
  MovenaGL::MGLSprite *native = sprite->GetNative();
  MovenaGL::MGLImageObject *zBuffer = nullptr;
  MovenaGL::MGLImageObject *target = BufferImage(native, &zBuffer);
  if (target == nullptr) return PushSpriteInteger(context, 1);
  // The reference belongs to this call, and the unique_ptr drops it on each way out below.
  std::unique_ptr<MovenaGL::MGLImageObject> reference(source->NewReference(nullptr, frame, 0));
  if (!reference) return PushSpriteInteger(context, 1);
  BVSStructure *clipArgument = SpriteStructureArgument(arguments, 4, L"Rect");
  const MovenaGL::MGLRect clip = ClipOf(ReadPaintRect(clipArgument));
  MovenaGL::MGLSprite::Parameter record;
  record.nFlags = 16;
  // ReadSpriteParam is given a throwaway draw state, so the parameters of one drawing do not land
  // in the state the sprite itself is shown with.
  LegacySpriteDrawState scratch;
  if (const char *failed = ReadSpriteParam(param, nullptr, scratch, &record)) return failed;
  MovenaGL::MGLPaintParam paintParam = {};
  paintParam.nFlags = record.nFlags;
  paintParam.nTransparency = record.nTransparency;
  paintParam.zOrder = static_cast<float>(record.vDst[2]);
  paintParam.rgbColorParam = record.rgbColorParam;
  // The matrix is worked out together with paintParam and kept, because the area the picture
  // covered is calculated from it after drawing.
  MovenaGL::MGLAffine affine = MovenaGL::kMGLIdentityAffine;
  MovenaGL::MGLPaintParam::SetAffineTransform(&paintParam, &affine, record.vDst[0], record.vDst[1],
                                              record.vCenter[0], record.vCenter[1], record.vZoom[0],
                                              record.vZoom[1], record.zAngle, record.xyCross);
  MovenaGL::MGLPaintContext paint;
  if (const int32_t failed = paint.AttachTargetImage(target, zBuffer, nullptr)) {
    return PushSpriteInteger(context, failed);
  }
  const int32_t result = paint.DrawImage(&paintParam, reference.get(), clipArgument != nullptr ? &clip : nullptr);
  paint.Finish();
  paint.DetachTargetImage();
  native->PostUpdateToParent();
  // A picture hides the text beneath it only while it is less transparent than not: 127 removes
  // the covered boxes, 128 leaves them in the export.
  if (result == 0 && record.nTransparency <= 127) {
    double width = clip.width, height = clip.height;
    if (clipArgument == nullptr) {
      MovenaGL::MGLImageBufferInfo info = {};
      reference->GetImageInfo(&info);
      width = info.width;
      height = info.height;
    }
    const double corners[4][2] = {{0, 0}, {width, 0}, {0, height}, {width, height}};
    double left = 0, top = 0, right = 0, bottom = 0;
    // The covered area is the upright rectangle around the four transformed corners. A 30 x 40
    // picture with a11 = a22 = 2, a12 = a21 = 0, a13 = 10 and a23 = 20 covers x 10 to 70 and y 20
    // to 100. The first corner seeds all four bounds, since starting from zero would pull the
    // origin into the area; min and max are needed because rotation or a negative zoom can put any
    // corner outermost.
    for (int i = 0; i < 4; ++i) {
      const double x = affine.a11 * corners[i][0] + affine.a12 * corners[i][1] + affine.a13;
      const double y = affine.a21 * corners[i][0] + affine.a22 * corners[i][1] + affine.a23;
      left = i == 0 ? x : std::min(left, x);
      right = i == 0 ? x : std::max(right, x);
      top = i == 0 ? y : std::min(top, y);
      bottom = i == 0 ? y : std::max(bottom, y);
    }
    RemoveCoveredLetterBoxes(native, static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                             static_cast<float>(bottom));
  }
  return PushSpriteInteger(context, result);
}

// Closing brackets, stops and small kana, which Japanese typesetting keeps away from the start of
// a line; DrawTextMethod passes them to the letterer as strProhibition.
const wchar_t kDrawTextLineStartSet[] =
    L",.!?;:)]，．、。！？；：」】）〕｝〉》』ぁぃぅぇぉっゃゅょァィゥェォッャュョー～";

const char *DrawTextMethod(BVSContextServices *context, BVSSprite *sprite, ObjectList &arguments) {
  if (arguments.count != 3) return BVSMessage::kArgumentCount;
  BVSStructure *param = SpriteStructureArgument(arguments, 1, L"DrawTextParam");
  if (param == nullptr) return kDrawTextRequiresParam;
  EWideString text;
  if (const char *failed = SpriteStringArgument(context, arguments, 2, L"", &text)) return failed;
  MovenaGL::MGLSprite *native = sprite->GetNative();
  MovenaGL::MGLImageObject *zBuffer = nullptr;
  MovenaGL::MGLImageObject *target = BufferImage(native, &zBuffer);
  // Without a buffer the result is 0 and not the 1 of FillRect and DrawImage, because this method
  // otherwise returns the value of LayoutText, where 1 would not read as a failure.
  if (target == nullptr) return PushSpriteInteger(context, 0);
  BVSStructure *area = SpriteAsStructure(param->FindMember(L"rcArea"), nullptr);
  if (area == nullptr) return kDrawTextAreaMissing;
  BVSStructure *position = SpriteAsStructure(param->FindMember(L"ptCurPos"), nullptr);
  const int32_t flags = param->GetMemberInteger(L"nFlags", 0);
  // Accepted bits are 0x01 for vertical writing, 0x02 for the font style and 0x10 and 0x20 for
  // alignment. 0x21 passes as vertical text with alignment index 2; 0x04 is refused.
  if ((static_cast<uint32_t>(flags) & ~0x33u) != 0) return kDrawTextFlags;
  // Indexed by bits 4 and 5 of nFlags: 0x10 picks 2, 0x20 picks 1 and 0x30 picks 3. The order
  // differs from the script's, so the index must not be passed on directly.
  static constexpr uint16_t kAlignments[4] = {0, 2, 1, 3};
  const PaintRect areaRect = ReadPaintRect(area);
  MovenaGL::MGLLetteringContext layout;
  layout.rectWritable = {areaRect.left, areaRect.top, areaRect.right, areaRect.bottom};
  // Without ptCurPos the pen starts at 0,0 and its final place is not handed back.
  layout.penX = position != nullptr ? position->GetMemberInteger(L"x", 0) : 0;
  layout.penY = position != nullptr ? position->GetMemberInteger(L"y", 0) : 0;
  layout.typeAlignment = kAlignments[(flags >> 4) & 3];
  layout.flagVertical = (flags & 0x01) != 0 ? 1 : 0;
  layout.pitchLine = param->GetMemberInteger(L"nLineHeight", 0);
  layout.widthIndent = param->GetMemberInteger(L"nIndentWidth", 0);
  layout.minHyphening = 7;
  layout.maxProhibition = 3;
  layout.strProhibition = kDrawTextLineStartSet;
  const EWideString face = param->GetMemberText(L"strFontFace", L"Default");
  // A script's font size reaches the glyph rasteriser: sizes no screen shows are refused
  // before they can ask for glyph images of any size.
  const int32_t fontSize = param->GetMemberInteger(L"nFontSize", 16);
  if (fontSize < 1 || fontSize > kDrawTextMaxFontSize) return InvalidSpriteParameter();
  MovenaGL::MGLFont font;
  const MovenaGL::MGLFontStyle style{(flags & 0x02) != 0 ? 1u : 0u, static_cast<uint32_t>(fontSize),
                                     face.GetText() != nullptr ? face.GetText() : L"Default"};
  if (const int32_t failed = font.CreateFont(style)) return BVSContext::ResultCode(failed);

  const std::wstring original = text.GetText() != nullptr ? text.GetText() : L"";
  // The sprite goes on with a translation the last call could not fit when given its tail.
  std::shared_ptr<LegacySpriteDrawState> drawState = sprite->PeekDrawState();
  // Stands in when the sprite has no draw state. Being const, it makes the whole conditional
  // const, so Begin only reads the continuation, and progress is recorded by Finish once the text
  // is drawn.
  const BVSTranslation::TranslationContinuation idle;
  const BVSTranslation::TranslationContinuation::Step step =
      (drawState ? drawState->textContinuation : idle).Begin(original);
  const std::wstring &shown = step.shown;

  MovenaGL::MGLLetterer letterer;
  // The layout goes in by address, and its penX and penY are read afterwards as the new ptCurPos.
  // Boxes are collected now but stored only when DrawToContext returns 0.
  const uint32_t laidOut = letterer.LayoutText(&font, &layout, shown.c_str());
  std::vector<MovenaGL::MGLLetterBox> boxes;
  letterer.GetLetterBoxes(&boxes, 0.0f, 0.0f);
  MovenaGL::MGLLetteringDecoration decoration;
  // The script's colour has no use for its top byte, which is forced to full: 0x00336699 becomes
  // 0xFF336699. Transparency is applied separately through the paint context.
  decoration.rgbaBody = static_cast<uint32_t>(param->GetMemberInteger(L"rgbColor", 0)) | 0xFF000000u;
  letterer.DecorateLetters(&decoration, 0, -1);
  const int32_t transparency = param->GetMemberInteger(L"nTransparency", 0);
  // Leaving here or at the failed attach below keeps ptCurPos and the continuation as they were,
  // since both are updated only after drawing.
  if (static_cast<uint32_t>(transparency) > 256) return InvalidSpriteParameter();
  MovenaGL::MGLPaintContext paint;
  if (const int32_t failed = paint.AttachTargetImage(target, zBuffer, nullptr)) {
    return PushSpriteInteger(context, failed);
  }
  paint.SetTransformation(MovenaGL::kMGLIdentityAffine, static_cast<uint32_t>(transparency));
  const int32_t drawn = letterer.DrawToContext(&paint, 0, 0);
  paint.Finish();
  paint.DetachTargetImage();
  if (drawn == 0) {
    LegacySpriteTextLayout *list = FindSpriteTextLayout(native, true);
    // New boxes are added to those of earlier calls up to the cap: with 2040 stored and 20 new,
    // room is 8 and the first 8 are taken. A full list keeps its revision, so the host sees no
    // change.
    if (!boxes.empty() && list->boxes.size() < LegacySpriteTextLayout::kMaxBoxes) {
      const size_t room = LegacySpriteTextLayout::kMaxBoxes - list->boxes.size();
      const size_t taken = std::min(room, boxes.size());
      list->boxes.insert(list->boxes.end(), boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(taken));
      // One flag serves the whole list, so the latest call that added boxes decides it for the
      // earlier ones too.
      list->vertical = (flags & 0x01) != 0;
      ++list->revision;
    }
  }
  if (position != nullptr) {
    position->SetMemberInteger(L"x", layout.penX);
    position->SetMemberInteger(L"y", layout.penY);
  }
  int64_t result = laidOut;
  // Plain text with nothing pending skips Finish and returns the laid-out value as it is.
  // GetDrawState is used here because PeekDrawState may have given null above, and the
  // continuation needs a state to live in.
  if (step.translated || (drawState && drawState->textContinuation.Pending())) {
    result = sprite->GetDrawState()->textContinuation.Finish(step, original, laidOut);
  }
  native->PostUpdateToParent();
  return PushSpriteInteger(context, result);
}

}  // namespace

// Null is returned both for success and for a name not listed here, so the caller must look at
// *handled before taking null as a finished call.
const char *CallPaintMethod(BVSContextServices *context, BVSSprite *sprite, const wchar_t *name,
                            ObjectList &arguments, bool *handled) {
  *handled = true;
  if (std::wcscmp(name, L"AttachImage") == 0) return AttachImageMethod(context, sprite, arguments);
  if (std::wcscmp(name, L"FillRect") == 0) return FillRectMethod(context, sprite, arguments);
  if (std::wcscmp(name, L"DrawImage") == 0) return DrawImageMethod(context, sprite, arguments);
  if (std::wcscmp(name, L"DrawText") == 0) return DrawTextMethod(context, sprite, arguments);
  *handled = false;
  return nullptr;
}

}  // namespace BVSSpriteObjects
