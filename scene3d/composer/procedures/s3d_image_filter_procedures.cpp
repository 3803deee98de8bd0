/*
 * Turns one referenced image into a new one: a grid of copies, a copy with chosen channels
 * inverted, or a normal map computed from heights. Each BuildResource starts with ResolveSource,
 * returns its non-zero status unchanged, and hands the finished image over through result.
 * Parameter indices are positions in the descriptor table, so the base constructor's "ref_image"
 * takes index 0 and the derived constructors must append in the order of their Index enums. The
 * repeater also changes its source, whose memory ends up as a view into the new image.
 */
#include "scene3d/composer/procedures/s3d_image_filter_procedures.h"

#include <algorithm>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "common/movenagl/pixel/mgl_tone_filter.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/model/s3d_texture_library.h"

namespace MovenaGL {

namespace {

// The procedures inherit from both ImageRsrcProcedure and Controller, so the cast fixes the base
// through which the BSLObject pointer is formed.
BSLObject *CreateRepeater() {
  return static_cast<S3DSceneComposer::ImageRsrcProcedure *>(new S3DRsrcImageRepeaterProc);
}
BSLObject *CreateInverter() {
  return static_cast<S3DSceneComposer::ImageRsrcProcedure *>(new S3DRsrcImageNormalInverseProc);
}
BSLObject *CreateBumpNormal() {
  return static_cast<S3DSceneComposer::ImageRsrcProcedure *>(new S3DRsrcImageBumpNormalProc);
}

}  // namespace

// The shared base is registered without a creator function; the three concrete procedures below
// each supply one.
BSL_IMPLEMENT_RUNTIME_CLASS(S3DSingleImageProcedure, "MovenaGL::S3DSingleImageProcedure", S3DImageProcedure)
BSL_IMPLEMENT_CREATABLE_CLASS(S3DRsrcImageRepeaterProc, "MovenaGL::S3DRsrcImageRepeaterProc", CreateRepeater,
                              S3DSingleImageProcedure)
BSL_IMPLEMENT_CREATABLE_CLASS(S3DRsrcImageNormalInverseProc, "MovenaGL::S3DRsrcImageNormalInverseProc",
                              CreateInverter, S3DSingleImageProcedure)
BSL_IMPLEMENT_CREATABLE_CLASS(S3DRsrcImageBumpNormalProc, "MovenaGL::S3DRsrcImageBumpNormalProc", CreateBumpNormal,
                              S3DSingleImageProcedure)

namespace {

using C = S3DSceneComposer;

const wchar_t kMipmapText[] = L"ミップマップテクスチャにします。";
const wchar_t kCompressedText[] = L"圧縮テクスチャにします。";

}  // namespace

// ---- One reference ----

S3DSingleImageProcedure::S3DSingleImageProcedure(const wchar_t *procedureName) : S3DImageProcedure(procedureName) {
  AppendParameter({L"ref_image", C::typeCommand, C::attrConstant | C::attrStringEnumeration, L"元画像", nullptr, 0,
                   1.0});
}

// Null means that no reference was set, while a set reference without text reads as an empty
// string. Both builds and frame collection treat the two alike.
const wchar_t *S3DSingleImageProcedure::GetStringValue(int64_t index) {
  if (index != 0 || !hasReference_) return nullptr;
  const wchar_t *text = reference_.GetWideCharArray();
  return text != nullptr ? text : L"";
}

// The flag is kept beside the string because an SString made from null could not be told from one
// set to empty text.
void S3DSingleImageProcedure::SetStringValue(int64_t index, const wchar_t *text) {
  if (index != 0) return;
  reference_ = text != nullptr ? SSystem::SString(text) : SSystem::SString();
  hasReference_ = text != nullptr;
}

// A missing or empty id gives 1 without a lookup. Resolve returns 0 even when it finds nothing, so
// the image pointer decides between 0 and 1 at the end.
uint32_t S3DSingleImageProcedure::ResolveSource(ResourceAssets &assets, MGLImageObject *&image) {
  image = nullptr;
  const wchar_t *id = GetStringValue(0);
  if (id == nullptr || id[0] == 0) return 1;
  if (Resolve(assets, id, image) == kNotReady) return kNotReady;
  return image != nullptr ? 0 : 1;
}

// Appends to the list without clearing it. Having no reference counts as success here and gives 0,
// whereas ResolveSource gives 1 for the same state.
uint32_t S3DSingleImageProcedure::CollectSourceMemories(ResourceAssets &assets, std::vector<MGLImageMemory *> &list) {
  const wchar_t *id = GetStringValue(0);
  if (id == nullptr || id[0] == 0) return 0;
  std::vector<MGLImageMemory *> found;
  const uint32_t status = S3DSceneComposer::CollectImageFrames(assets, found, id);
  // Null entries are dropped, and whatever was found is kept even if the status is not 0.
  for (MGLImageMemory *m : found)
    if (m != nullptr) list.push_back(m);
  return status;
}

// Both options set gives 0x20820, neither gives 0x20000.
uint64_t S3DSingleImageProcedure::TextureFlags(bool mipmap, bool compressed) {
  return 0x20000 | (mipmap ? 0x20 : 0) | (compressed ? 0x800 : 0);
}

// ---- Repeater ----

S3DRsrcImageRepeaterProc::S3DRsrcImageRepeaterProc() : S3DSingleImageProcedure(L"image_rep") {
  AppendParameter({L"x_repeat", C::typeInteger, C::attrConstant, L"ｘ反復数", nullptr, 0, 1.0});
  AppendParameter({L"y_repeat", C::typeInteger, C::attrConstant, L"ｙ反復数", nullptr, 0, 1.0});
}

int32_t S3DRsrcImageRepeaterProc::GetIntegerValue(int64_t index) {
  // Indices 1 and 2 map to repeat_[0] for x and repeat_[1] for y, which relies on the two enum
  // values being adjacent.
  return index == indexXRepeat || index == indexYRepeat ? repeat_[index - indexXRepeat] : 0;
}

void S3DRsrcImageRepeaterProc::SetIntegerValue(int64_t index, int32_t value) {
  // 0 or a negative count is stored as 1 and 100 as 32, so the build has at least one cell in each
  // direction.
  if (index == indexXRepeat || index == indexYRepeat) repeat_[index - indexXRepeat] = std::clamp(value, 1, kMaxRepeat);
}

uint32_t S3DRsrcImageRepeaterProc::BuildResource(BSLObject *&result, ResourceAssets &assets) {
  MGLImageObject *source = nullptr;
  const uint32_t status = ResolveSource(assets, source);
  if (status != 0) return status;
  MGLImageBufferInfo info{};
  if (source->GetImageInfo(&info) != 0) return 1;
  // Widened to 64 bits so that the products reach NewImage's size check unwrapped. A 4096 x 4096
  // source repeated 2 x 2 is exactly the limit of 67108864 pixels and passes; 3 x 2 is refused.
  const uint64_t w = info.width, h = info.height;
  MGLImage *repeated = NewImage(info.format, info.depth, w * repeat_[0], h * repeat_[1], 1, 0, 0);
  if (repeated == nullptr) return 1;  // too large, or nothing to repeat
  MGLImageMemory *N = repeated->GetImageMemory();
  MGLImageMemory *S = source->GetImageMemory();
  if (N != nullptr && S != nullptr) {
    MGLImageBufferInfo locked{};
    repeated->LockBuffer(&locked, lockReadWrite, nullptr);
    source->LockBuffer(&locked, lockRead, nullptr);
    // Cell (c, r) starts at (c * w, r * h): for a 100 x 50 source, cell (1, 1) lands at (100, 50).
    // The offsets fit in 32 bits because NewImage has already bounded the full size.
    for (int32_t r = 0; r < repeat_[1]; ++r) {
      for (int32_t c = 0; c < repeat_[0]; ++c)
        mglCopyImageBuffer(N, S, static_cast<int32_t>(c * w), static_cast<int32_t>(r * h), nullptr);
    }
    source->UnlockBuffer(lockRead);
    repeated->UnlockBuffer(lockReadWrite);
    // The source is turned into a view of the first cell after the copying, since from then on its
    // pixels are those of the new image.
    const MGLRect first{0, 0, static_cast<int32_t>(S->info.width), static_cast<int32_t>(S->info.height)};
    MGLImageMemory::ReferTo(S, N, &first);
    // Memories that were views of the source now reach N through S. Re-pointing makes them direct
    // views of N, and those that do not lead to N stay as they are.
    std::vector<MGLImageMemory *> memories;
    CollectSourceMemories(assets, memories);
    RepointInto(memories, N);
  }
  result = repeated;
  return 0;
}

// ---- Inverter ----

S3DRsrcImageNormalInverseProc::S3DRsrcImageNormalInverseProc() : S3DSingleImageProcedure(L"image_inverser") {
  AppendParameter({L"mipmap", C::typeBoolean, C::attrConstant, L"ミップマップ", kMipmapText, 0, 1.0});
  AppendParameter({L"compressed", C::typeBoolean, C::attrConstant, L"圧縮テクスチャ化", kCompressedText, 0, 1.0});
  // The four channel switches must stay consecutive, as the accessors compute the channel from the
  // distance to indexChannel0.
  AppendParameter({L"channel0", C::typeBoolean, C::attrConstant, L"x 要素反転", L"画像のチャネル0を反転する", 0, 1.0});
  AppendParameter({L"channel1", C::typeBoolean, C::attrConstant, L"y 要素反転", L"画像のチャネル1を反転する", 0, 1.0});
  AppendParameter({L"channel2", C::typeBoolean, C::attrConstant, L"z 要素反転", L"画像のチャネル2を反転する", 0, 1.0});
  AppendParameter({L"channel3", C::typeBoolean, C::attrConstant, L"w 要素反転", L"画像のチャネル3を反転する", 0, 1.0});
}

bool S3DRsrcImageNormalInverseProc::GetBooleanValue(int64_t index) {
  if (index == indexMipmap) return mipmap_;
  if (index == indexCompressed) return compressed_;
  // Indices 3 to 6 select channels 0 to 3.
  if (index >= indexChannel0 && index < indexChannel0 + 4) return channels_[index - indexChannel0];
  return false;
}

void S3DRsrcImageNormalInverseProc::SetBooleanValue(int64_t index, bool value) {
  if (index == indexMipmap) mipmap_ = value;
  if (index == indexCompressed) compressed_ = value;
  if (index >= indexChannel0 && index < indexChannel0 + 4) channels_[index - indexChannel0] = value;
}

// Works on the signed distance from 128 with a factor in 1/256 steps. Inverting 200 gives -72,
// stored as 56; 128 stays 128. For 0 the result is 128, which the clamp lowers to 127 and so
// stores as 255; without the clamp it would wrap back to 0.
void S3DRsrcImageNormalInverseProc::MakeChannelTable(uint8_t table[256], bool invert) {
  const int32_t f = invert ? -256 : 256;
  for (int32_t v = 0; v < 256; ++v) {
    const int32_t t = std::clamp((f * (v - 128)) >> 8, -128, 127);
    // Flipping the top bit of the low byte adds the 128 back.
    table[v] = static_cast<uint8_t>((t & 0xFF) ^ 0x80);
  }
}

uint32_t S3DRsrcImageNormalInverseProc::BuildResource(BSLObject *&result, ResourceAssets &assets) {
  MGLImageObject *source = nullptr;
  const uint32_t status = ResolveSource(assets, source);
  if (status != 0) return status;
  MGLImageBufferInfo info{};
  // An unreadable size becomes 0 x 0, which NewImage refuses, so this case also ends in status 1.
  if (source->GetImageInfo(&info) != 0) info.width = info.height = 0;
  MGLImage *inverted = NewImage(formatARGB, 32, info.width, info.height, 1, 0, 0);
  if (inverted == nullptr) return 1;
  MGLImageMemory *I = inverted->GetImageMemory();
  MGLImageMemory *S = source->GetImageMemory();
  if (I != nullptr && S != nullptr) mglCopyImageBuffer(I, S, 0, 0, nullptr);
  uint8_t tables[4][256];
  // Channels that are not inverted get an identity table, so one filter pass handles all four.
  for (int k = 0; k < 4; ++k) MakeChannelTable(tables[k], channels_[k]);
  MGLImageBufferInfo locked{};
  inverted->LockBuffer(&locked, lockReadWrite, nullptr);
  if (I != nullptr) mglApplyToneImageFilter(I, nullptr, tables[0], tables[1], tables[2], tables[3]);
  inverted->UnlockBuffer(lockReadWrite);
  // Comes after the filter and the unlock, so the texture is made from the final channel values.
  inverted->NormalizeToTexture(TextureFlags(mipmap_, compressed_));
  result = inverted;
  return 0;
}

// ---- Bump normal ----

S3DRsrcImageBumpNormalProc::S3DRsrcImageBumpNormalProc() : S3DSingleImageProcedure(L"bump_normal") {
  AppendParameter({L"mipmap", C::typeBoolean, C::attrConstant, L"ミップマップ", kMipmapText, 0, 1.0});
  AppendParameter({L"compressed", C::typeBoolean, C::attrConstant, L"圧縮テクスチャ化", kCompressedText, 0, 1.0});
  AppendParameter({L"height", C::typeScalar, C::attrConstant | C::attrUIScalarSlider, L"高度係数", nullptr, 0, 5.0});
}

bool S3DRsrcImageBumpNormalProc::GetBooleanValue(int64_t index) {
  return index == indexMipmap ? mipmap_ : index == indexCompressed ? compressed_ : false;
}

void S3DRsrcImageBumpNormalProc::SetBooleanValue(int64_t index, bool value) {
  if (index == indexMipmap) mipmap_ = value;
  if (index == indexCompressed) compressed_ = value;
}

double S3DRsrcImageBumpNormalProc::GetRealValue(int64_t index) { return index == indexHeight ? height_ : 0; }

// The factor is stored unclamped, so zero and negative values reach the build, where it is
// narrowed to float.
void S3DRsrcImageBumpNormalProc::SetRealValue(int64_t index, double value) {
  if (index == indexHeight) height_ = value;
}

uint32_t S3DRsrcImageBumpNormalProc::BuildResource(BSLObject *&result, ResourceAssets &assets) {
  MGLImageObject *source = nullptr;
  const uint32_t status = ResolveSource(assets, source);
  if (status != 0) return status;
  MGLImageBufferInfo info{};
  if (source->GetImageInfo(&info) != 0) return 1;
  // This image does not go through NewImage, so the pixel limit is applied here. In 32 bits a
  // 65536 x 65536 source would multiply to 0 and pass.
  if (uint64_t{info.width} * info.height > kMaxBuiltPixels) return 1;
  auto *normal = new MGLImage;
  if (S3DTextureLibrary::MakeNormalMapFromHeight(normal, source, static_cast<float>(height_)) == nullptr) {
    // Until it is assigned to result, the new image belongs to this method, which must delete it
    // on failure.
    delete normal;
    return 1;
  }
  normal->NormalizeToTexture(TextureFlags(mipmap_, compressed_));
  result = normal;
  return 0;
}

}  // namespace MovenaGL
