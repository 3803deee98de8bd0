/*
 * Turns a text and its look into one cached ARGB image and adds that image to the canvas draw
 * list. The setters write into the lettering context, the decoration or plain fields and raise
 * dirty_ when a text parameter really changes; nothing is rendered there. DrawContent sees the
 * flag and runs Letter, which picks a font, lays out and decorates the letters, measures them,
 * draws them into a new image and hands it to ReplaceImage. Every way out of Letter goes through
 * ReplaceImage, so the flag is cleared after a failure too.
 */
#include "scene3d/items/canvas/s3d_canvas_text_controller.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/items/canvas/s3d_canvas_serializer.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using T = S3DCanvasTextController;

BSLObject *CreateTextController() { return static_cast<C::Controller *>(new S3DCanvasTextController); }

// Categories 1 to 3 pair with the names GetParameterCategoryName returns for those numbers.
constexpr uint32_t kC1 = 1u << C::attrCategoryShift;
constexpr uint32_t kC2 = 2u << C::attrCategoryShift;
constexpr uint32_t kC3 = 3u << C::attrCategoryShift;
constexpr uint32_t kOpaque = 0xFF000000u;
// The position in each table is the stored value: usage_ 1 is "c_string" and typeAlignment 2 is
// "center". Reordering a table would change what Letter does with a stored number.
const wchar_t *const kUsages[2] = {L"plain", L"c_string"};
const wchar_t *const kAligns[3] = {L"left", L"right", L"center"};

// Rounds to the nearest integer, then limits it to one byte: 127.5 gives 128, 300 gives 255 and -3
// gives 0. NaN is caught first because it has no nearest integer.
uint32_t ColorComponent(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<uint32_t>(std::clamp(std::lround(static_cast<float>(value)), 0l, 255l));
}

// Red lands in bits 16-23, green in 8-15 and blue in 0-7, so (255, 128, 0) gives 0x00FF8000. The
// top byte stays zero for the caller to add an alpha.
uint32_t PackColor(const S3DSceneComposer::Vector3 &value) {
  return ColorComponent(value.v[0]) << 16 | ColorComponent(value.v[1]) << 8 | ColorComponent(value.v[2]);
}

// Null counts as the empty string, in line with SetStringValue, which stores null as empty.
bool SameText(const SSystem::SString &stored, const wchar_t *text) {
  return stored.Compare(text != nullptr ? text : L"") == 0;
}

// The index of text among names, or -1.
int32_t ChoiceOf(const wchar_t *const *names, int32_t count, const wchar_t *text) {
  // The match is exact and case-sensitive; a null text matches no name and falls through to -1.
  for (int32_t i = 0; i < count; ++i) {
    if (text != nullptr && std::wcscmp(text, names[i]) == 0) return i;
  }
  return -1;
}

// Releases the image with the scene lock held: the render thread may be drawing it.
void ReleaseLocked(MGLImage *&slot, MGLImage *replacement) {
  const bool locked = LockSceneSystem(-1) == 0;
  // The slot gets its new value before the old image is deleted, so it does not point at a deleted
  // image.
  MGLImage *previous = slot;
  slot = replacement;
  if (locked) UnlockSceneSystem();
  delete previous;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DCanvasTextController, "MovenaGL::S3DCanvasTextController", CreateTextController,
                              S3DCanvasBasicController)

S3DCanvasTextController::S3DCanvasTextController() : S3DCanvasBasicController(L"canvas_text") {
  // Parameters are addressed by position, so these calls must keep the order of TextIndex: "text"
  // is 6, "text_usage" 7, "font" 8, and so on to "line_pitch" at 29. A call inserted, dropped or
  // moved without the same change in the enum would connect the later names to the wrong fields.
  AppendParameter({L"text", C::typeSelector, kC1, L"テキスト", nullptr, 0, 0});
  AppendParameter({L"text_usage", C::typeSelector,
                   kC1 | C::attrStringEnumeration | C::attrUIOnlyEnumeration | C::attrConstant, L"テキスト文法",
                   nullptr, 0, 0});
  AppendParameter({L"font", C::typeSelector, kC1 | C::attrStringEnumeration, L"フォント名", nullptr, 0, 0});
  AppendParameter({L"font_size", C::typeInteger, kC1, L"フォントサイズ", nullptr, 0, 0});
  AppendParameter({L"text_color", C::typeColor, kC2, L"文字色", nullptr, 0, 0});
  AppendParameter({L"use_gradation", C::typeBoolean, kC2, L"グラデーション有効", nullptr, 0, 0});
  AppendParameter({L"gradation_color", C::typeColor, kC2, L"グラデーション色", nullptr, 0, 0});
  AppendParameter({L"border_width1", C::typeInteger, kC2, L"文字縁幅1", nullptr, 0, 0});
  AppendParameter({L"border_color1", C::typeColor, kC2, L"文字縁色1", nullptr, 0, 0});
  AppendParameter({L"border_width2", C::typeInteger, kC2, L"文字縁幅2", nullptr, 0, 0});
  AppendParameter({L"border_color2", C::typeColor, kC2, L"文字縁色2", nullptr, 0, 0});
  AppendParameter({L"shadow_alpha", C::typeScalar, kC2 | C::attrUIScalarSlider, L"文字影α", nullptr, 0, 1});
  AppendParameter({L"shadow_color", C::typeColor, kC2, L"文字影色", nullptr, 0, 0});
  AppendParameter({L"shadow_offset_x", C::typeInteger, kC2, L"文字影オフセットｘ", nullptr, 0, 0});
  AppendParameter({L"shadow_offset_y", C::typeInteger, kC2, L"文字影オフセットｙ", nullptr, 0, 0});
  AppendParameter({L"line_width", C::typeInteger, kC3, L"行幅", nullptr, 0, 0});
  AppendParameter({L"text_align", C::typeSelector, kC3 | C::attrStringEnumeration | C::attrUIOnlyEnumeration,
                   L"アライメント", nullptr, 0, 0});
  AppendParameter({L"vert_center", C::typeBoolean, kC3, L"垂直センタリング", nullptr, 0, 0});
  AppendParameter({L"char_pitch", C::typeInteger, kC3, L"文字ピッチ", L"※ 0 の時はデフォルトのピッチ", 0, 0});
  AppendParameter({L"pitch_offset", C::typeInteger, kC3, L"ピッチオフセット", nullptr, 0, 0});
  AppendParameter({L"pitch_scale", C::typeScalar, kC3 | C::attrUIScalarSlider, L"ピッチスケール", nullptr, 0.5, 2});
  AppendParameter({L"in_half_offset", C::typeInteger, kC3, L"半角前ピッチ", nullptr, 0, 0});
  AppendParameter({L"out_half_offset", C::typeInteger, kC3, L"半角後ピッチ", nullptr, 0, 0});
  AppendParameter({L"line_pitch", C::typeInteger, kC3, L"行間", L"※ 0 の時はデフォルトの行間", 0, 0});

  // The defaults go straight into the fields and leave dirty_ false. That is enough, because the
  // text starts empty and there is nothing to letter yet.
  fontName_.AssignWide(L"Default");
  context_.rectWritable = {0, 0, lineWidth_, 0x7FFF};
  context_.strProhibition = kDefaultLineStartProhibition;
  decoration_.rgbaBody = 0xFFFFFFFF;
  decoration_.rgbaBorder = kOpaque;
  decoration_.rgbaBorder2 = 0xFFFFFFFF;
  // A zero word means no shadow: Letter sets the shadow flag only when this word is non-zero. The
  // offset of (1, 1) below has no effect until then.
  decoration_.rgbaShadow = 0;
  decoration_.ptShadowX = 1;
  decoration_.ptShadowY = 1;
}

S3DCanvasTextController::~S3DCanvasTextController() { ReleaseLocked(image_, nullptr); }

// Maps a colour parameter to the word that stores it, or to null for any other index.
// GetVectorValue and SetVectorValue both rely on that null to tell colours from the inherited
// vectors, so a new colour parameter needs a case here.
uint32_t *S3DCanvasTextController::ColorWord(int64_t index) {
  switch (index) {
    case indexTextColor: return &decoration_.rgbaBody;
    // Only the second gradation entry is a parameter; Letter fills the first from the text colour.
    case indexGradationColor: return &gradationColors_[1];
    case indexBorderColor1: return &decoration_.rgbaBorder;
    case indexBorderColor2: return &decoration_.rgbaBorder2;
    case indexShadowColor: return &decoration_.rgbaShadow;
    default: return nullptr;
  }
}

S3DSceneComposer::Vector3 S3DCanvasTextController::GetVectorValue(int64_t index) {
  const uint32_t *word = ColorWord(index);
  if (word == nullptr) return S3DCanvasBasicController::GetVectorValue(index);
  // Unpacks the three colour bytes and leaves the alpha out: 0xFFFF8000 reads as (255, 128, 0).
  // The shadow's alpha is read through GetRealValue instead.
  return Vector3{{static_cast<double>((*word >> 16) & 0xFF), static_cast<double>((*word >> 8) & 0xFF),
                  static_cast<double>(*word & 0xFF)}};
}

void S3DCanvasTextController::SetVectorValue(int64_t index, const Vector3 &value) {
  uint32_t *word = ColorWord(index);
  if (word == nullptr) {
    // Position and zoom are the only other vectors accepted; a write to any other index is
    // dropped.
    if (index == indexPosition || index == indexZoom) S3DCanvasBasicController::SetVectorValue(index, value);
    return;
  }
  // The shadow keeps its own alpha; the other colours are opaque.
  const uint32_t alpha = index == indexShadowColor ? (*word & kOpaque) : kOpaque;
  // The packed words are compared rather than the doubles, so a change too small to alter a byte
  // does not cause a new lettering.
  const uint32_t packed = alpha | PackColor(value);
  if (packed != *word) dirty_ = true;
  *word = packed;
}

double S3DCanvasTextController::GetRealValue(int64_t index) {
  switch (index) {
    // The alpha is the top byte of the shadow word, scaled to 0..1: 128 reads back as about 0.502.
    case indexShadowAlpha: return static_cast<double>(decoration_.rgbaShadow >> 24) / 255.0;
    case indexPitchScale: return static_cast<double>(context_.scalePitch) / 65536.0;
    default: return S3DCanvasBasicController::GetRealValue(index);
  }
}

void S3DCanvasTextController::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexShadowAlpha: {
      // The value is limited to just outside the byte range before rounding, so that llround gets
      // a number it can represent. For example 0.5 becomes 127.5, rounds to 128 and is stored as
      // 0x80 in the top byte; 3.0 becomes 256 and ends as 255. NaN counts as 0.
      const double scaled = std::isnan(value) ? 0.0 : std::clamp(value * 255.0, -1.0, 256.0);
      const uint32_t alpha = static_cast<uint32_t>(std::clamp<long long>(std::llround(scaled), 0, 255));
      // Only the top byte is replaced; the colour set through "shadow_color" stays in the low 24
      // bits.
      const uint32_t word = (decoration_.rgbaShadow & 0xFFFFFF) | alpha << 24;
      if (word != decoration_.rgbaShadow) dirty_ = true;
      decoration_.rgbaShadow = word;
      return;
    }
    case indexPitchScale: {
      // Held in 16.16: far values saturate instead of overflowing.
      const double scaled = std::isnan(value) ? 65536.0 : std::clamp(value * 65536.0, -2147483648.0, 2147483647.0);
      // 1.5 is held as 98304 and 1.0 as 65536, which is also what NaN becomes. The limits above
      // make the cast to 32 bits fit.
      const int32_t stored = static_cast<int32_t>(std::llround(scaled));
      if (stored != context_.scalePitch) dirty_ = true;
      context_.scalePitch = stored;
      return;
    }
    default: S3DCanvasBasicController::SetRealValue(index, value); return;
  }
}

int32_t S3DCanvasTextController::GetIntegerValue(int64_t index) {
  switch (index) {
    case indexFontSize: return fontSize_;
    case indexBorderWidth1: return static_cast<int32_t>(decoration_.widthBorder);
    case indexBorderWidth2: return static_cast<int32_t>(decoration_.widthBorder2);
    case indexShadowOffsetX: return decoration_.ptShadowX;
    case indexShadowOffsetY: return decoration_.ptShadowY;
    case indexLineWidth: return lineWidth_;
    case indexCharPitch: return context_.pitchChar;
    case indexPitchOffset: return context_.offsetChar;
    case indexInHalfOffset: return context_.spaceBeforeWide;
    case indexOutHalfOffset: return context_.spaceAfterWide;
    case indexLinePitch: return context_.pitchLine;
    // Other integers exist only for an index that has a sequencer, and go directly to Controller;
    // the rest read as 0.
    default: return HasSequencer(index) ? Controller::GetIntegerValue(index) : 0;
  }
}

// The switch only picks the field, so that the comparison, the dirty flag and the store are
// written once below for all of them. A new integer parameter needs a case here and one in
// GetIntegerValue.
void S3DCanvasTextController::SetIntegerValue(int64_t index, int32_t value) {
  int32_t *target = nullptr;
  switch (index) {
    case indexFontSize: target = &fontSize_; break;
    case indexBorderWidth1: target = reinterpret_cast<int32_t *>(&decoration_.widthBorder); break;
    case indexBorderWidth2: target = reinterpret_cast<int32_t *>(&decoration_.widthBorder2); break;
    case indexShadowOffsetX: target = &decoration_.ptShadowX; break;
    case indexShadowOffsetY: target = &decoration_.ptShadowY; break;
    case indexLineWidth: target = &lineWidth_; break;
    case indexCharPitch: target = &context_.pitchChar; break;
    case indexPitchOffset: target = &context_.offsetChar; break;
    case indexInHalfOffset: target = &context_.spaceBeforeWide; break;
    case indexOutHalfOffset: target = &context_.spaceAfterWide; break;
    case indexLinePitch: target = &context_.pitchLine; break;
    default:
      // This branch must return before the shared store, as target is still null here.
      if (HasSequencer(index)) Controller::SetIntegerValue(index, value);
      return;
  }
  // Writing the value already held keeps the cached image.
  if (*target != value) dirty_ = true;
  *target = value;
}

bool S3DCanvasTextController::GetBooleanValue(int64_t index) {
  switch (index) {
    case indexUseGradation: return gradationOn_;
    case indexVertCenter: return vertCenter_;
    default: return S3DCanvasBasicController::GetBooleanValue(index);
  }
}

void S3DCanvasTextController::SetBooleanValue(int64_t index, bool value) {
  // Only the two flags of this class have a target; a null target means the index belongs to the
  // base class, which gets the call unchanged.
  bool *target = index == indexUseGradation ? &gradationOn_ : index == indexVertCenter ? &vertCenter_ : nullptr;
  if (target == nullptr) return S3DCanvasBasicController::SetBooleanValue(index, value);
  if (*target != value) dirty_ = true;
  *target = value;
}

const wchar_t *S3DCanvasTextController::GetStringValue(int64_t index) {
  switch (index) {
    // An empty text reads as null rather than as an empty string, and so does an empty font name.
    case indexText: return text_.GetLength() != 0 ? text_.GetWideCharArray() : nullptr;
    // Any usage other than usageCString reads as "plain".
    case indexTextUsage: return kUsages[usage_ == usageCString ? 1 : 0];
    case indexFont: return fontName_.GetLength() != 0 ? fontName_.GetWideCharArray() : nullptr;
    // The clamp keeps the lookup inside the three names whatever number the context holds.
    case indexTextAlign: return kAligns[std::clamp<int32_t>(context_.typeAlignment, 0, 2)];
    default: return HasSequencer(index) ? Controller::GetStringValue(index) : nullptr;
  }
}

void S3DCanvasTextController::SetStringValue(int64_t index, const wchar_t *text) {
  switch (index) {
    case indexText:
    case indexFont: {
      SSystem::SString &target = index == indexText ? text_ : fontName_;
      // The equality test comes before the assignment, so setting the same text or font again
      // every frame costs no new lettering.
      if (SameText(target, text)) return;
      target.AssignWide(text != nullptr ? text : L"");
      dirty_ = true;
      return;
    }
    case indexTextUsage: {
      const int32_t choice = ChoiceOf(kUsages, 2, text);
      // An unknown or null name leaves the current usage in place, and naming the current one does
      // not raise the flag.
      if (choice < 0 || choice == usage_) return;
      usage_ = choice;
      dirty_ = true;
      return;
    }
    case indexTextAlign: {
      const int32_t choice = ChoiceOf(kAligns, 3, text);
      // The same rule as for the usage: an unknown name is ignored and does not reset the
      // alignment.
      if (choice < 0 || choice == context_.typeAlignment) return;
      context_.typeAlignment = static_cast<uint16_t>(choice);
      dirty_ = true;
      return;
    }
    default:
      if (HasSequencer(index)) Controller::SetStringValue(index, text);
      return;
  }
}

bool S3DCanvasTextController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  switch (index) {
    case indexTextUsage:
      for (const wchar_t *name : kUsages) choices.AddCopy(SSystem::SString(name));
      return true;
    case indexFont:
      // The two standard names come first and are offered whether or not a registered face bears
      // them, since SelectFace has a fallback for both.
      choices.AddCopy(SSystem::SString(L"Default"));
      choices.AddCopy(SSystem::SString(L"FixedDefault"));
      {
        // The registry's listing starts its array afresh.
        SSystem::SStringArray faces;
        MGLFont::EnumerateFonts(&faces);
        for (uint32_t i = 0; i < faces.count; ++i) {
          if (faces[i] != nullptr) choices.AddCopy(*faces[i]);
        }
      }
      return true;
    case indexTextAlign:
      for (const wchar_t *name : kAligns) choices.AddCopy(SSystem::SString(name));
      return true;
    default: return false;
  }
}

const wchar_t *S3DCanvasTextController::GetParameterCategoryName(uint32_t category) {
  // Only 1 to 3 are used by the parameters added in this class; a number outside 0 to 3 has no
  // name.
  switch (category) {
    case 0: return L"基本設定";
    case 1: return L"文字設定";
    case 2: return L"文字装飾設定";
    case 3: return L"文字配置設定";
    default: return nullptr;
  }
}

// Takes ownership of image, which may be null, and deletes the one held before. Clearing dirty_
// here means a text that could not be lettered is not tried again each frame, but only after the
// next parameter change.
void S3DCanvasTextController::ReplaceImage(MGLImage *image) {
  ReleaseLocked(image_, image);
  hasImage_ = image != nullptr ? 1 : 0;
  dirty_ = false;
}

// Tries the chosen name first. If that fails and the name is one of the two standard ones, each
// registered face is tried in turn and the first that can be created serves. Any other name fails
// at once, with a report to the composer.
bool S3DCanvasTextController::SelectFace(MGLFont &font) {
  const wchar_t *face = fontName_.GetWideCharArray() != nullptr ? fontName_.GetWideCharArray() : L"";
  const uint32_t size = static_cast<uint32_t>(fontSize_);
  if (font.CreateFont(MGLFontStyle{0, size, face}) == 0) return true;
  // The standard names serve from the first registered face where the host maps them nowhere.
  if (std::wcscmp(face, L"Default") == 0 || std::wcscmp(face, L"FixedDefault") == 0) {
    SSystem::SStringArray faces;
    MGLFont::EnumerateFonts(&faces);
    for (uint32_t i = 0; i < faces.count; ++i) {
      const wchar_t *name = faces[i] != nullptr ? faces[i]->GetWideCharArray() : nullptr;
      if (name != nullptr && font.CreateFont(MGLFontStyle{0, size, name}) == 0) return true;
    }
  }
  // Only the last reported name is remembered, so a face failing repeatedly is told once, while A,
  // then B, then A again gives three reports. The separate flag matters for an empty name, which
  // would otherwise equal the initial empty reportedFace_ and go unreported.
  if (!faceReported_ || reportedFace_.Compare(face) != 0) {
    faceReported_ = true;
    reportedFace_.AssignWide(face);
    S3DSceneComposer::ItemSerializer *owner = GetOwner();
    S3DSceneComposer *composer = owner != nullptr ? owner->GetComposer() : nullptr;
    // A controller without an owner, or whose owner has no composer, reports to the current
    // composer; with neither, the failure stays silent but still counts as reported.
    if (composer == nullptr) composer = GetCurrentSceneComposer();
    if (composer != nullptr) {
      const std::wstring message = std::wstring(face) + L" : フォントを作成できませんでした";
      composer->ReportError(message.c_str(), nullptr, 0, nullptr);
    }
  }
  return false;
}

// Builds the image in a fixed order: layout, letter images, decoration, measuring, drawing. Each
// step uses the result of the one before.
void S3DCanvasTextController::Letter() {
  if (text_.GetLength() == 0) return ReplaceImage(nullptr);
  // Canvas text always runs horizontally from (0, 0); the line width is where lines break.
  context_.penX = 0;
  // The pen and the area are set anew on each run, which also brings the present line_width into
  // the context; SetIntegerValue stores it only in lineWidth_.
  context_.penY = 0;
  context_.rectWritable = {0, 0, lineWidth_, 0x7FFF};
  context_.flagVertical = 0;

  using D = MGLLetteringDecoration;
  MGLLetteringDecoration decoration = decoration_;
  // The flags are derived from the values: a border is on when its width is non-zero, so no
  // separate switch can disagree with it.
  decoration.nFlags = decoration.widthBorder != 0 ? uint32_t{D::flagBorder} : 0u;
  if (decoration.widthBorder2 != 0) decoration.nFlags |= D::flagBorder2;
  if (decoration.rgbaShadow != 0) decoration.nFlags |= D::flagShadow;
  decoration.gradationColors = nullptr;
  decoration.gradationCount = 0;
  if (gradationOn_) {
    decoration.nFlags |= D::flagGradation;
    // The pair starts from the present text colour, so changing "text_color" also changes the
    // start of the gradation.
    gradationColors_[0] = decoration.rgbaBody;
    decoration.gradationColors = gradationColors_;
    decoration.gradationCount = 2;
  }
  // The derived parts are copied back so that GetDecoration shows what this lettering used.
  // gradationColors then points into this object's own array.
  decoration_.nFlags = decoration.nFlags;
  decoration_.gradationColors = decoration.gradationColors;
  decoration_.gradationCount = decoration.gradationCount;

  MGLFont font;
  if (!SelectFace(font)) return ReplaceImage(nullptr);
  SSystem::SString decoded;
  if (usage_ == usageCString) {
    // Decoding goes into a local string; text_ keeps the form that was set, and GetStringValue
    // returns that.
    decoded.DecodeEscapeSequence(text_.GetWideCharArray());
  } else {
    decoded = text_;
  }
  const wchar_t *codes = decoded.GetWideCharArray();

  MGLLetterer letterer;
  letterer.LayoutText(&font, &context_, codes != nullptr ? codes : L"");
  if (letterer.CreateLettersImage() != 0) return ReplaceImage(nullptr);
  letterer.DecorateLetters(&decoration, 0, -1);

  // Finds the box around all letters that have an image, with inclusive edges. It runs after
  // decoration, so it measures the images as they will be drawn. The any flag lets the first
  // letter set the box; starting from zeros alone would stretch it to include (0, 0).
  bool any = false;
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (uint32_t i = 0; i < letterer.GetLetterCount(); ++i) {
    const MGLLetter *letter = letterer.GetLetter(i);
    if (letter->image == nullptr) continue;
    // The sums are made in 64 bits, so that far-off positions cannot overflow before the size
    // check below.
    const int64_t left = int64_t{letter->x} + letter->originX, top = int64_t{letter->y} + letter->originY;
    const int64_t right = left + int64_t{letter->image->info.width} - 1;
    const int64_t bottom = top + int64_t{letter->image->info.height} - 1;
    x0 = any ? std::min(x0, left) : left;
    y0 = any ? std::min(y0, top) : top;
    x1 = any ? std::max(x1, right) : right;
    y1 = any ? std::max(y1, bottom) : bottom;
    any = true;
  }
  if (!any) return ReplaceImage(nullptr);
  // A one-pixel margin on every side; a side no canvas could show makes no buffer.
  const int64_t width = x1 - x0 + 3, height = y1 - y0 + 3;
  if (width <= 0 || height <= 0 || width > S3DCanvasSerializer::kMaxSide || height > S3DCanvasSerializer::kMaxSide) {
    return ReplaceImage(nullptr);
  }
  auto *image = new MGLImage;
  MGLImageBufferInfo format{};
  format.format = formatARGB;
  format.depth = 32;
  format.width = static_cast<uint32_t>(width);
  format.height = static_cast<uint32_t>(height);
  // Until ReplaceImage takes the image it belongs to this function, so a failed buffer must be
  // deleted here.
  if (image->CreateBuffer(&format, 0, 1, 0) != 0) {
    delete image;
    return ReplaceImage(nullptr);
  }
  {
    MGLPaintBuffer paint;
    if (paint.AttachTargetImage(image, nullptr, nullptr) == 0) {
      // The shift moves the leftmost pixel to column 1 and the top one to row 1. In the example it
      // is 1 - (-2) = 3, so the letters fill columns 1 to 20 and columns 0 and 21 stay as margin.
      letterer.DrawToContext(&paint, static_cast<int32_t>(1 - x0), static_cast<int32_t>(1 - y0));
      // Drawing is finished and the target detached before the image is given its origin and
      // published.
      paint.Finish();
      paint.DetachTargetImage();
    }
  }
  // The origin is the pixel that will sit on the placement. Left alignment uses the pen's start,
  // column 3 in the example; right uses the full width, 22; centre uses half the lettered width,
  // 10.
  int64_t originX = 1 - x0;
  if (context_.typeAlignment == 1) originX = width;
  if (context_.typeAlignment == 2) originX = (x1 - x0 + 1) / 2;
  // Vertically the same choice is between half the lettered height and the row of the pen's start:
  // for y0 = 0 and y1 = 15 that is 8 or 1.
  const int64_t originY = vertCenter_ ? (y1 - y0 + 1) / 2 : 1 - y0;
  image->SetImageOrigin(static_cast<int32_t>(originX), static_cast<int32_t>(originY));
  ReplaceImage(image);
}

void S3DCanvasTextController::DrawContent(MGLDrawImageParamList *list) {
  // Lettering waits until the image is needed, so several parameter changes between two frames
  // cost one run.
  if (dirty_) Letter();
  if (image_ == nullptr) return;
  MGLImageBufferInfo info{};
  if (image_->GetImageInfo(&info) != 0) return;
  MGLPaintParam param{};
  param.nFlags = paintDelayable | paintSmoothStretch;
  // Painting at minus the origin puts the origin pixel on the canvas placement, which is how the
  // alignment chosen in Letter takes effect.
  param.ptPaintX = -info.ptOriginX;
  param.ptPaintY = -info.ptOriginY;
  list->AddImage(param, image_, nullptr);
}

}  // namespace MovenaGL
