// The loader of "image" assets: decoded by the decoder of the file's extension, else by content,
// then converted as the record's options ask.
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/imageio/mgl_image_codec.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/pixel/mgl_tone_filter.h"
#include "common/movenagl/window/mgl_abstract_window.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/file/s_file_interface.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

constexpr uint32_t kTextureMipmap = 0x20;
// Both s3tc entries of kFormatNames carry this bit, and the loader clears it when no device can
// compress.
constexpr uint32_t kFormatS3TC = 0x1000;
// Set in "argb" and "s3tc_dxt1_rgba"; only images whose format has it are blended with a
// background colour.
constexpr uint32_t kFormatAlpha = 0x4000000;
constexpr uint32_t kFeatureS3TC = 0x10;

// The entry with a null name ends each of these tables and has to stay last.
const SSystem::SXMLDocument::NameValueEntry kTextureFlagNames[] = {
    {L"mipmap", 0x20}, {L"3d_texture", 0x1000}, {L"compressed", 0x800}, {L"tiling", 0x20000}, {nullptr, 0}};
const SSystem::SXMLDocument::NameValueEntry kNormalizeFlagNames[] = {
    {L"merge_animation", 0x1}, {L"straight_pixel", 0x10}, {L"no_dithering", 0x10000}, {nullptr, 0}};
const SSystem::SXMLDocument::NameValueEntry kFormatNames[] = {
    {L"argb", 0x4000001}, {L"rgb", 0x1}, {L"grayscale", 0x2}, {L"s3tc_dxt1_rgb", 0x1103},
    {L"s3tc_dxt1_rgba", 0x4001103}, {nullptr, 0}};

// Copies unit by unit up to the terminator; a null text gives an empty string.
std::u32string Utf32(const wchar_t *text) {
  std::u32string out;
  for (const wchar_t *p = text; p != nullptr && *p != 0; ++p) out.push_back(static_cast<char32_t>(*p));
  return out;
}

// Whether some window's device compresses S3TC textures. The devices are taken under the
// reference lock and asked after it is released: asking may wait for the GL thread.
bool AnyDeviceHasS3TC() {
  std::vector<S3DRenderDevice *> devices;
  // Without the lock no window is visited, the list stays empty and the answer is false.
  if (SSystem::ReferenceLock != nullptr) {
    SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
    for (MGLAbstractWindow *w = MGLAbstractWindow::GetFirstWindow(); w != nullptr; w = w->GetNextWindow()) {
      if (S3DRenderDevice *device = w->GetRenderDevice()) devices.push_back(device);
    }
  }
  for (S3DRenderDevice *device : devices) {
    DeviceFeatures features{};
    // One capable device is enough, and a device whose query fails counts as not capable.
    if (device->GetDeviceFeatures(&features) == 0 && (features.features & kFeatureS3TC) != 0) return true;
  }
  return false;
}

}  // namespace

// Without a record the defaults of ImageOptions stand. With one, each missing attribute reads as
// 0, which the loader takes as not asked for in the case of the background colour and the mipmap
// flag.
S3DSceneComposer::ImageOptions S3DSceneComposer::ReadImageOptions(const SSystem::SXMLDocument *options) {
  ImageOptions o;
  if (options == nullptr) return o;
  o.textureFlags = static_cast<uint32_t>(options->GetAttrFlags(L"texture_flags", kTextureFlagNames, 0, L",|"));
  o.normalizeFlags =
      static_cast<uint32_t>(options->GetAttrFlags(L"normalize_flags", kNormalizeFlagNames, 0, L",|"));
  o.format = static_cast<uint32_t>(options->GetAttrEnum(L"format", kFormatNames, 0));
  o.depth = static_cast<uint32_t>(options->GetAttrInteger(L"depth", 0));
  o.width = static_cast<uint32_t>(options->GetAttrInteger(L"width", 0));
  o.height = static_cast<uint32_t>(options->GetAttrInteger(L"height", 0));
  o.backColor = static_cast<uint32_t>(options->GetAttrHexInteger(L"back_color", 0));
  return o;
}

// Gives the text after the last dot, without the dot and with its case kept: "a.b.PNG" gives
// "PNG". A name without a dot is returned whole, and a null path gives an empty string.
std::wstring S3DSceneComposer::ImageFileExtension(const wchar_t *path) {
  const std::wstring whole = path != nullptr ? path : L"";
  const size_t dot = whole.rfind(L'.');
  return dot == std::wstring::npos ? whole : whole.substr(dot + 1);
}

// Opens, decodes, converts and names the image. A file that cannot be opened or decoded is
// reported with its path and gives null; the results of the later conversion steps are not
// checked.
BSLObject *S3DSceneComposer::LoadImageResource(ResourceAssets &, const wchar_t *, const wchar_t *id,
                                               const wchar_t *file, const SSystem::SXMLDocument *options) {
  std::unique_ptr<SSystem::SFileInterface> stream(OpenFile(file));
  SSystem::SString path(file != nullptr ? file : L"");
  if (stream == nullptr) {
    path += L" : 開けませんでした";
    ReportError(path.GetWideCharArray(), nullptr, 0, nullptr);
    return nullptr;
  }
  ImageOptions o = ReadImageOptions(options);
  const std::u32string extension = Utf32(ImageFileExtension(file).c_str());
  auto image = std::make_unique<MGLImage>();
  // The decoder of the extension first; on failure the stream is back at its start.
  if (mglDecodeWithChosenDecoder(image.get(), stream.get(), extension.c_str(), true, 0) != 0 &&
      image->ReadImage(stream.get(), nullptr, 0) != 0) {
    path += L" : 読み込みに失敗しました";
    ReportError(path.GetWideCharArray(), nullptr, 0, nullptr);
    return nullptr;
  }
  // Falls back to the uncompressed form of the same format: 0x4001103 becomes 0x4000103 and keeps
  // its alpha bit. The devices are asked only when compression was requested.
  if ((o.format & kFormatS3TC) != 0 && !AnyDeviceHasS3TC()) o.format &= ~kFormatS3TC;
  image->NormalizeFormat(o.format, o.depth, o.normalizeFlags, o.width, o.height);
  // Zero means no background colour. The format is read again from the image, because
  // NormalizeFormat may just have changed it, and blending comes before the texture and mipmap
  // steps so that they work on blended pixels.
  if (o.backColor != 0) {
    MGLImageBufferInfo info{};
    if (image->GetImageInfo(&info) == 0 && (info.format & kFormatAlpha) != 0) {
      MGLImageBufferInfo locked{};
      if (image->LockBuffer(&locked, lockReadWrite, nullptr) != nullptr) {
        mglBlendImageBackgroundColor(image->GetImageMemory(), &o.backColor);
        image->UnlockBuffer(lockReadWrite);
      }
    }
  }
  image->NormalizeToTexture(o.textureFlags);
  if ((o.textureFlags & kTextureMipmap) != 0) image->NormalizeToMipmapTexture(0);
  const std::u32string name = Utf32(id);
  image->SetImageName(name.c_str());
  // Until here the unique_ptr frees the image on every early return; now the caller owns it.
  return image.release();
}

}  // namespace MovenaGL
