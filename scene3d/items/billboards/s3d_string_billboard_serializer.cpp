/*
 * Draws a string in the scene as camera-facing quads cut from images. Setters store values and,
 * where glyphs depend on them, raise imagesDirty_ or glyphsDirty_; the work waits for BuildQuads.
 * That runs in a fixed order: ids become held image pointers, the expanded character set is
 * matched to rectangles of those images, and the string is laid out and shifted for its alignment.
 * Draw turns the quads into letter records for shaper_. The parameters for single character images
 * are not in the fixed table; their descriptors are made when the count is set.
 */
#include "scene3d/items/billboards/s3d_string_billboard_serializer.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

// The cast decides which base the returned BSLObject pointer goes through: the S3DScene::Item part
// of the new object.
BSLObject *CreateStringBillboard() { return static_cast<S3DScene::Item *>(new S3DStringBillboardSerializer); }

// Puts a parameter in category 1, the number that GetParameterCategoryName turns into a heading.
constexpr uint32_t kC1 = 1u << C::attrCategoryShift;
constexpr uint32_t kChoice = C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration | kC1;

// The position in this table is the parameter's index less indexHorzAlign, so entries must stand
// in the order of the Index enum.
const C::ParameterDescriptor kStringEntries[] = {
    {L"horz_align", C::typeSelector, kChoice, L"水平アライメント", nullptr, 0, 0},
    {L"vert_align", C::typeSelector, kChoice, L"垂直アライメント", nullptr, 0, 0},
    {L"kerning", C::typeInteger, C::attrConstant | kC1, L"カーニング", L"文字画像間の幅[pixel]", 0, 0},
    {L"line_pitch", C::typeInteger, C::attrConstant | kC1, L"行間", L"改行を行う場合の行間[pixel]。改行は \\n", 0, 0},
    {L"billboard_string", C::typeCommand, C::attrConstant | kC1, L"ビルボード文字列", nullptr, 0, 0},
    {L"pixel_density", C::typeScalar, C::attrConstant | kC1, L"表示スケール",
     L"3D 空間上の 1.0 の距離に何ピクセル分の表示を行うかを指定します。", 0, 0},
    {L"z_bias", C::typeScalar, C::attrConstant | kC1, L"ｚバイアス",
     L"実際にビルボードを表示する座標を修正します。\nプラスは奥へ、マイナスは手前へオフセットします。", 0, 0},
    {L"zbuf_operation", C::typeSelector, kChoice, L"ｚバッファ処理", nullptr, 0, 0},
    {L"charset_expr", C::typeCommand, C::attrConstant | kC1, L"文字集合",
     L"画像を割り当てる文字集合（文字列）。\n例えば 0-9A-F は 0123456789ABCDEF と同じ。\n\\ と - 記号は \\\\ \\- "
     L"のようにエスケープする。",
     0, 0},
    {L"tile_font_image", C::typeSelector, C::attrConstant | C::attrStringEnumeration | kC1, L"格子状文字画像",
     L"文字画像を格子状に並べた画像を指定します。\n割り当てられる画像は、左から右、上から下の順序でインデックスされます。", 0,
     0},
    {L"tile_width", C::typeInteger, C::attrConstant | kC1, L"格子状文字画像幅 [pixel]", nullptr, 0, 0},
    {L"tile_height", C::typeInteger, C::attrConstant | kC1, L"格子状文字画像高 [pixel]", nullptr, 0, 0},
    {L"char_image_count", C::typeInteger, C::attrConstant | C::attrDynamicValidation | kC1, L"文字画像数",
     L"格子状に画像を切り出すのとば別に、追加で設定する画像数を指定します。", 0, 0},
};
// Checks the number of entries (32 - 19 = 13), not their order: two swapped rows would still
// compile and would then show the wrong key for an index.
static_assert(sizeof(kStringEntries) / sizeof(kStringEntries[0]) ==
              S3DStringBillboardSerializer::indexCharImage0 - S3DStringBillboardSerializer::indexHorzAlign);

// The position of a name is the value stored in the member. BuildQuads and Draw test the bare
// numbers 0, 1 and 2, so reordering these arrays changes what they do.
const wchar_t *const kHorzNames[3] = {L"center", L"left", L"right"};
const wchar_t *const kVertNames[3] = {L"center", L"top", L"bottom"};
const wchar_t *const kZbufNames[3] = {L"write_z", L"no_write_z", L"no_zbuf"};

// Null counts as empty text, so setting null on an empty string is no change and raises no dirty
// flag.
bool SameText(const SSystem::SString &a, const wchar_t *b) { return a.Compare(b != nullptr ? b : L"") == 0; }

// Unknown or null text leaves the value as it was. The value thus stays within 0 to 2, which lets
// GetStringValue index the name arrays without a check.
void Choose(int32_t &value, const wchar_t *const (&names)[3], const wchar_t *text) {
  for (int32_t i = 0; text != nullptr && i < 3; ++i) {
    if (std::wcscmp(text, names[i]) == 0) value = i;
  }
}

// An empty string is reported as null, not as a pointer to empty text.
const wchar_t *TextOf(SSystem::SString &text) { return text.GetLength() != 0 ? text.GetWideCharArray() : nullptr; }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DStringBillboardSerializer, "MovenaGL::S3DStringBillboardSerializer",
                              CreateStringBillboard, S3DSceneComposer::ItemBasicSerializer)

const S3DSceneComposer::ParameterDescriptorTable S3DStringBillboardSerializer::kStringBillboardTable{
    &S3DSceneComposer::ItemCommonSerializer::kItemTable, sizeof(kStringEntries) / sizeof(kStringEntries[0]),
    kStringEntries};

S3DStringBillboardSerializer::S3DStringBillboardSerializer()
    : ItemBasicSerializer(L"string_billboard", &kStringBillboardTable) {
  SetRenderClass(14);  // "effect_item"
  S3DScene::Item::SetItemFlags(5);
}

// Lets go of the references that ResolveImages attached, before the vector that holds them is
// destroyed.
S3DStringBillboardSerializer::~S3DStringBillboardSerializer() {
  for (SSystem::SSyncReference &hold : imageHolds_) hold.Detach();
}

// ---- Dynamic parameters ----

void S3DStringBillboardSerializer::BuildDescriptors(int32_t count) {
  // Starts at the present size, so descriptors are only ever added: going from 2 images to 5 makes
  // numbers 2, 3 and 4. Lowering the count leaves the old ones in place for later. Growing
  // dynamic_ can move its elements, so a pointer from GetParameterDescriptor must not be kept
  // across a raised count.
  for (int32_t i = static_cast<int32_t>(dynamic_.size()); i < count; ++i) {
    wchar_t text[32];
    std::swprintf(text, 32, L"char_image%d", i);
    // The descriptor keeps a bare pointer to this text. A string stored directly in the vector
    // could move when the vector grows, taking short text with it; behind a unique_ptr its address
    // stays fixed.
    dynamicTexts_.push_back(std::make_unique<std::wstring>(text));
    const wchar_t *key = dynamicTexts_.back()->c_str();
    std::swprintf(text, 32, L"文字画像 [%d]", i);
    dynamicTexts_.push_back(std::make_unique<std::wstring>(text));
    dynamic_.push_back({key, C::typeSelector, C::attrConstant | C::attrStringEnumeration | kC1,
                        dynamicTexts_.back()->c_str(), nullptr, 0, 0});
  }
}

uint64_t S3DStringBillboardSerializer::GetParameterCount() const {
  // The base counts the fixed table; the character images in use follow it.
  return ItemBasicSerializer::GetParameterCount() + static_cast<uint64_t>(charImageCount_);
}

const S3DSceneComposer::ParameterDescriptor *S3DStringBillboardSerializer::GetParameterDescriptor(int64_t index) const {
  if (index < indexCharImage0) return ItemBasicSerializer::GetParameterDescriptor(index);
  // Indexes from 32 on are character images, so index 34 is dynamic_[2]. An index past the
  // descriptors made so far gives null.
  const uint64_t i = static_cast<uint64_t>(index - indexCharImage0);
  return i < dynamic_.size() ? &dynamic_[i] : nullptr;
}

int64_t S3DStringBillboardSerializer::FindParameter(const wchar_t *key) const {
  const int64_t found = ItemBasicSerializer::FindParameter(key);
  if (found >= 0 || key == nullptr) return found;
  // dynamic_ may be longer than the count after the count was lowered, so the search stops at the
  // count and the keys of dropped images are not found.
  const uint64_t counted = std::min<uint64_t>(static_cast<uint64_t>(charImageCount_), dynamic_.size());
  for (uint64_t i = 0; i < counted; ++i) {
    if (std::wcscmp(dynamic_[i].key, key) == 0) return indexCharImage0 + static_cast<int64_t>(i);
  }
  return -1;
}

// ---- Glyphs ----

void S3DStringBillboardSerializer::ResolveImages() {
  S3DSceneComposer *composer = GetComposer();
  const size_t count = static_cast<size_t>(charImageCount_);
  tileImage_ = nullptr;
  charImages_.assign(count, nullptr);
  // The new references are gathered in a separate vector while the old ones still hold. An image
  // used both before and after is then held throughout. Slot 0 is for the tile image, slot i + 1
  // for character image i.
  std::vector<SSystem::SSyncReference> holds(count + 1);
  // Gives null when there is no composer, the id is empty, no resource has that id, or the
  // resource is not an image. The hold is attached only when an image is found.
  auto find = [&](SSystem::SString &id, SSystem::SSyncReference &hold) -> MGLImageObject * {
    if (composer == nullptr || id.GetLength() == 0) return nullptr;
    C::ResourceContainer *container = composer->GetResourceAssets().FindResource(id.GetWideCharArray());
    MGLImageObject *image = container != nullptr ? BSLCast<MGLImageObject>(container->GetObject()) : nullptr;
    if (image != nullptr) hold.Attach(container->GetTarget());
    return image;
  };
  tileImage_ = find(tileFontImageId_, holds[0]);
  // There may be fewer ids than the count asks for; the images without an id stay null from the
  // assign above.
  for (size_t i = 0; i < count && i < charImageIds_.size(); ++i) charImages_[i] = find(charImageIds_[i], holds[i + 1]);
  for (SSystem::SSyncReference &hold : imageHolds_) hold.Detach();
  imageHolds_.swap(holds);
  imagesDirty_ = false;
  // The glyphs carry bare image pointers, and the old holds have just been dropped. The table must
  // be rebuilt here, before anything reads it.
  RebuildGlyphs();
}

void S3DStringBillboardSerializer::RebuildGlyphs() {
  ClearGlyphs();
  charList_ = ExpandCharset(charsetExpr_.GetText(), charsetExpr_.GetLength());
  // Counts the characters used so far and runs on from the tile image into the single images. With
  // 0-9A-F and a 64 by 32 tile image cut in 16 by 16 cells, the grid gives 4 * 2 = 8 glyphs for 0
  // to 7, and the first single image becomes 8.
  size_t c = 0;
  // A side of no pixels cuts no cells (a negative one would step backwards for ever).
  if (tileImage_ != nullptr && tileWidth_ > 0 && tileHeight_ > 0) {
    MGLImageBufferInfo info{};
    // If the size cannot be read it is taken as 0 by 0, and the loops below cut nothing.
    if (tileImage_->GetImageInfo(&info) != 0) info = MGLImageBufferInfo{};
    // Held in 64 bits so that x + tileWidth_ cannot overflow with a very large tile size.
    const int64_t W = info.width, H = info.height;
    // Cells go left to right, then top to bottom. One that would cross the right or bottom edge is
    // left out: a width of 70 with tiles of 16 gives 4 columns and 6 unused pixels.
    for (int64_t y = 0; y + tileHeight_ <= H && c < charList_.size(); y += tileHeight_) {
      for (int64_t x = 0; x + tileWidth_ <= W && c < charList_.size(); x += tileWidth_) {
        SetGlyph({charList_[c++], tileImage_, static_cast<int32_t>(x), static_cast<int32_t>(y), tileWidth_,
                  tileHeight_});
      }
    }
  }
  for (MGLImageObject *image : charImages_) {
    // An unresolved image uses up no character: with the set AB and only the second of two images
    // found, that image becomes A. Images beyond the end of the set are ignored.
    if (image == nullptr || c >= charList_.size()) continue;
    MGLImageBufferInfo info{};
    if (image->GetImageInfo(&info) != 0) info = MGLImageBufferInfo{};
    SetGlyph({charList_[c++], image, 0, 0, static_cast<int32_t>(info.width), static_cast<int32_t>(info.height)});
  }
  glyphsDirty_ = false;
}

const std::vector<S3DStringBillboardRenderer::GlyphQuad> &S3DStringBillboardSerializer::BuildQuads() {
  // ResolveImages rebuilds the glyphs too and clears both flags, so the second test acts only when
  // the character set or tile size alone has changed.
  if (imagesDirty_) ResolveImages();
  if (glyphsDirty_) RebuildGlyphs();
  // Callers get a reference to this member, so the quads they see last until the next call.
  quads_.clear();
  if (billboardString_.GetLength() == 0) return quads_;
  // Scene units per pixel: at the default density of 100, a glyph 32 pixels wide covers 0.32
  // units.
  const float s = static_cast<float>(1.0 / pixelDensity_);
  const float scale[2] = {s, s};
  S3DSceneColorPair pair{};
  S3DScene::Item::GetGlobalColorEffect(&pair);
  const uint32_t colours[2] = {pair.multiplier, pair.offset};
  const float origin[3] = {0, 0, 0};
  Layout layout;
  LayoutText(layout, billboardString_.GetText(), billboardString_.GetLength(), origin, scale, colours);
  // Alignment is worked out from the size of the whole layout: at a width of 200, center adds 100,
  // right adds 200 and left adds nothing. The same offset goes to each quad, so the block moves as
  // one and shorter lines are not centred by themselves.
  const float ax = horzAlign_ == 2 ? layout.widthMax : horzAlign_ == 0 ? layout.widthMax / 2.0f : 0.0f;
  const float ay = vertAlign_ == 2 ? layout.heightMax : vertAlign_ == 0 ? layout.heightMax / 2.0f : 0.0f;
  for (GlyphQuad &quad : layout.quads) {
    quad.penOffset[0] += ax;
    quad.penOffset[1] += ay;
  }
  quads_.swap(layout.quads);
  return quads_;
}

void S3DStringBillboardSerializer::Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) {
  // Modes 1 and 2 each have a bit that makes Draw return when drawFlags carries it too. Mode 0
  // (write_z) has no bit and is not left out this way. The same bit is passed on in renderFlags
  // below.
  const uint64_t zFlags = zbufOperation_ == 1 ? 0x40000 : zbufOperation_ == 2 ? 0x20000 : 0;
  if ((zFlags & drawFlags) != 0 || scene == nullptr || context == nullptr) return;
  const std::vector<GlyphQuad> &quads = BuildQuads();
  if (quads.empty()) return;
  double M[9], p[3], inverse[9], B[9];
  S3DScene::Item::GetGlobalTransformation(M, p);
  // The item's inverse matrix times the camera's inverse view matrix gives the camera axes as seen
  // from the item's own space. The glyphs can then face the camera however the item is turned.
  SceneInverse(inverse, M);
  SceneMultiply(B, inverse, scene->inverseViewMatrix_);
  S3DMeshShaper::LetteringParams params{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) params.basis.m[r][c] = static_cast<float>(B[3 * r + c]);
  for (int k = 0; k < 3; ++k) params.viewPosition[k] = static_cast<float>(scene->worldEye_[k]);
  params.depthOffset = static_cast<float>(zBias_);
  params.renderFlags = zFlags | 0x20000400;
  // One record per quad, in the order of the string.
  std::vector<S3DMeshShaper::LetterRecord> letters(quads.size());
  for (size_t i = 0; i < quads.size(); ++i) {
    const GlyphQuad &q = quads[i];
    S3DMeshShaper::LetterRecord &l = letters[i];
    l.image = q.image;
    l.frame = -1;
    l.x = q.rect[0];
    l.y = q.rect[1];
    l.width = q.rect[2];
    l.height = q.rect[3];
    l.originX = q.penOffset[0];
    l.originY = q.penOffset[1];
    for (int k = 0; k < 3; ++k) l.position[k] = q.position[k];
    l.mulColor = q.colours[0];
    l.addColor = q.colours[1];
    l.scaleX = q.scale[0];
    l.scaleY = q.scale[1];
    for (int k = 0; k < 4; ++k) l.direction[k] = q.rotation[k];
  }
  shaper_.AddLetters(context, params, letters.size(), letters.data());
}

// ---- Parameters ----

bool S3DStringBillboardSerializer::IsParameterActive(int64_t index) {
  // Hides the inherited parameters from indexForceToon to indexUseCollision, both ends included.
  return index < indexForceToon || index > indexUseCollision;
}

double S3DStringBillboardSerializer::GetRealValue(int64_t index) {
  switch (index) {
    case indexTransparency: return ItemBasicSerializer::GetRealValue(index);
    case indexPixelDensity: return pixelDensity_;
    case indexZBias: return zBias_;
    // The base is asked only about indexes before this class's own; an own parameter that is not a
    // real number reads as 0.
    default: return index < indexHorzAlign ? ItemBasicSerializer::GetRealValue(index) : 0;
  }
}

void S3DStringBillboardSerializer::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexPixelDensity: pixelDensity_ = value; break;
    case indexZBias: zBias_ = value; break;
    default:
      if (index < indexHorzAlign) ItemBasicSerializer::SetRealValue(index, value);
      break;
  }
}

int32_t S3DStringBillboardSerializer::GetIntegerValue(int64_t index) {
  switch (index) {
    case indexRenderPriority: return ItemBasicSerializer::GetIntegerValue(index);
    case indexKerning: return kerning;
    case indexLinePitch: return linePitch;
    case indexTileWidth: return tileWidth_;
    case indexTileHeight: return tileHeight_;
    case indexCharImageCount: return charImageCount_;
    // Covers the other inherited integers as well: apart from the render priority they read as 0,
    // and SetIntegerValue ignores them in the same way.
    default: return 0;
  }
}

void S3DStringBillboardSerializer::SetIntegerValue(int64_t index, int32_t value) {
  switch (index) {
    case indexRenderPriority: ItemBasicSerializer::SetIntegerValue(index, value); break;
    // Kerning and line pitch need no dirty flag, since BuildQuads lays the text out afresh on each
    // call. Tile sizes change the glyph rectangles, so they do.
    case indexKerning: kerning = value; break;
    case indexLinePitch: linePitch = value; break;
    case indexTileWidth:
      if (value != tileWidth_) tileWidth_ = value, glyphsDirty_ = true;
      break;
    case indexTileHeight:
      if (value != tileHeight_) tileHeight_ = value, glyphsDirty_ = true;
      break;
    case indexCharImageCount: {
      // Each character image is a parameter and an image held: a scene file cannot ask for
      // more than the bound.
      const int32_t count = std::clamp(value, 0, kMaxCharImages);
      if (count == charImageCount_) break;
      charImageCount_ = count;
      BuildDescriptors(count);
      break;
    }
    default: break;
  }
}

const wchar_t *S3DStringBillboardSerializer::GetStringValue(int64_t index) {
  switch (index) {
    case indexItemClass: return ItemBasicSerializer::GetStringValue(index);
    case indexHorzAlign: return kHorzNames[horzAlign_];
    case indexVertAlign: return kVertNames[vertAlign_];
    case indexZbufOperation: return kZbufNames[zbufOperation_];
    case indexString: return TextOf(billboardString_);
    case indexCharsetExpr: return TextOf(charsetExpr_);
    case indexTileFontImage: return TextOf(tileFontImageId_);
    default: break;
  }
  if (index >= indexCharImage0) {
    const uint64_t i = static_cast<uint64_t>(index - indexCharImage0);
    // Ids are stored up to the highest index set so far; beyond that the answer is null.
    return i < charImageIds_.size() ? TextOf(charImageIds_[i]) : nullptr;
  }
  return nullptr;
}

void S3DStringBillboardSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  switch (index) {
    case indexHorzAlign: Choose(horzAlign_, kHorzNames, text); return;
    case indexVertAlign: Choose(vertAlign_, kVertNames, text); return;
    case indexZbufOperation: Choose(zbufOperation_, kZbufNames, text); return;
    case indexString: billboardString_.AssignWide(text != nullptr ? text : L""); return;
    case indexCharsetExpr:
      // The flag is raised on a real change only, so setting the same expression again does not
      // cost a new expansion and cut.
      if (!SameText(charsetExpr_, text)) charsetExpr_.AssignWide(text != nullptr ? text : L""), glyphsDirty_ = true;
      return;
    case indexTileFontImage:
      if (!SameText(tileFontImageId_, text)) {
        tileFontImageId_.AssignWide(text != nullptr ? text : L"");
        imagesDirty_ = true;
      }
      return;
    default: break;
  }
  if (index < indexHorzAlign) return ItemBasicSerializer::SetStringValue(index, text);
  // Drops text sent to an own parameter that is not a string, and bounds the index before the
  // resize below, so at most 256 ids are stored.
  if (index < indexCharImage0 || index - indexCharImage0 >= kMaxCharImages) return;
  const size_t i = static_cast<size_t>(index - indexCharImage0);
  // The id may arrive before the count that covers it. It is kept here, and ResolveImages reads
  // just the first charImageCount_ ids.
  if (charImageIds_.size() <= i) charImageIds_.resize(i + 1);
  charImageIds_[i].AssignWide(text != nullptr ? text : L"");
  imagesDirty_ = true;
}

bool S3DStringBillboardSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  const wchar_t *const *names = index == indexHorzAlign      ? kHorzNames
                                : index == indexVertAlign    ? kVertNames
                                : index == indexZbufOperation ? kZbufNames
                                                              : nullptr;
  if (names != nullptr) {
    for (int i = 0; i < 3; ++i) choices.AddCopy(SSystem::SString(names[i]));
    return true;
  }
  if (index == indexTileFontImage || index >= indexCharImage0) {
    // Without a composer the answer is still true, with no choices added.
    if (S3DSceneComposer *composer = GetComposer()) {
      S3DSceneComposer::ListObjectEntryNames(choices, composer->GetResourceAssets().textureLibrary);
      S3DSceneComposer::SortStringList(choices);
    }
    return true;
  }
  return ItemBasicSerializer::ListValueChoices(index, choices);
}

const wchar_t *S3DStringBillboardSerializer::GetParameterCategoryName(uint32_t category) {
  switch (category) {
    case 0: return L"基本設定";
    case 1: return L"ビルボード";
    default: return nullptr;
  }
}

uint32_t S3DStringBillboardSerializer::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  const uint32_t flags = ItemBasicSerializer::CollectSequenceFlags(frame, mask);
  // Resolves even when imagesDirty_ is clear, because the resource behind an unchanged id may have
  // been replaced.
  if ((mask & 1) != 0) ResolveImages();
  // Bit 2 of the base's answer is withheld from the caller.
  return flags & ~2u;
}

}  // namespace MovenaGL
