/*
 * Keeps two engine resources usable as machine objects. For the font it records the requested
 * style as UTF-16, so that saving writes the request rather than the font, and loading replays it
 * through the same creation call. For materials a process-wide registry maps each image to the
 * layers set with it; setting a layer, destroying a material and destroying an image all update
 * that registry under one mutex, so no layer set through it keeps a pointer to a freed image.
 */
#include "bindings/lindrel/natives/font_material_objects.h"

#include <mutex>
#include <unordered_map>

#include "common/movenagl/image/mgl_image_object.h"
#include "vm/objects/stream_io.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::FontObject, "BVSMovena2::FontObject", BVSMovena2::Object, MovenaGL::MGLFont)
BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::MaterialObject, "BVSMovena2::MaterialObject", BVSMovena2::Object,
                            MovenaGL::S3DMaterial)

namespace BVSMovena2 {
namespace {

// A stored length that LoadObject reads as "no name", the same as 0; SaveObject writes 0 for an
// empty name.
constexpr uint32_t kFontNoName = 0xFFFFFFFFu;

// Which material layers hold which image: (material, back << 8 | layer) by image.
struct MaterialTextureRegistry {
  // Guards holders and is not recursive: helpers called with it held must not take it again.
  std::mutex lock;
  std::unordered_multimap<MovenaGL::MGLImageObject *, std::pair<MaterialObject *, uint32_t>> holders;
};
MaterialTextureRegistry &MaterialTextures() {
  // Allocated once and never freed, so a material or image destroyed late in process exit still
  // finds a live mutex and map.
  static MaterialTextureRegistry *registry = new MaterialTextureRegistry;
  return *registry;
}

// The caller must hold the registry lock. The map is keyed by image, so finding a (material, slot)
// pair means walking all of it.
void ForgetMaterialLayer(MaterialObject *material, uint32_t slot) {
  MaterialTextureRegistry &registry = MaterialTextures();
  for (auto it = registry.holders.begin(); it != registry.holders.end();) {
    if (it->second.first == material && it->second.second == slot) {
      it = registry.holders.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

FontObject::~FontObject() = default;

const wchar_t *FontObject::GetTypeName() const { return L"MovenaGL::Font"; }

int32_t FontObject::CreateFont(const MovenaGL::MGLFontStyle &style) {
  // The style is recorded before the engine is asked, so a saved heap keeps the request even if
  // creation fails here and may succeed after loading.
  styleSet_ = true;
  styleFlags_ = style.nStyles;
  styleSize_ = style.nSize;
  faceName_.clear();
  for (const wchar_t *p = style.strFace; p != nullptr && *p != 0; ++p) {
    const auto point = static_cast<uint32_t>(*p);
    // wchar_t may hold a whole code point, so those above 0xFFFF are split into a surrogate pair.
    // U+1F600 leaves 0xF600 after the subtraction: 0xD800 + 0x3D = 0xD83D, then 0xDC00 + 0x200 =
    // 0xDE00.
    if (point >= 0x10000 && point <= 0x10FFFF) {
      faceName_.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
      faceName_.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
    } else {
      faceName_.push_back(static_cast<char16_t>(point));
    }
  }
  return MGLFont::CreateFont(style);
}

int32_t FontObject::SaveObject(SSystem::SFileInterface *stream, VirtualMachine *, ProcessorContext *) {
  const auto length = static_cast<uint32_t>(faceName_.size());
  // The order of these fields is the record format that LoadObject reads back; the && chain stops
  // at the first short write.
  const bool written = WriteU32(stream, styleSet_ ? 1 : 0) && WriteU32(stream, styleFlags_) &&
                       WriteU32(stream, styleSize_) && WriteU32(stream, length) &&
                       (length == 0 || WriteExact(stream, faceName_.data(), 2 * uint64_t{length}));
  return written ? 0 : 1;
}

int32_t FontObject::LoadObject(SSystem::SFileInterface *stream, VirtualMachine *, ProcessorContext *) {
  uint32_t set = 0, flags = 0, size = 0, length = 0;
  if (!ReadU32(stream, set) || !ReadU32(stream, flags) || !ReadU32(stream, size) || !ReadU32(stream, length)) {
    return 1;
  }
  std::u16string name;
  if (length != kFontNoName && length != 0) {
    // Checked before the resize, so a damaged length cannot cause a huge allocation. The product
    // is taken in 64 bits: 0x80000000 units would wrap to 0 bytes in 32.
    if (uint64_t{length} * 2 > BytesLeft(stream)) return 1;
    name.resize(length);
    if (!ReadExact(stream, name.data(), 2 * uint64_t{length})) return 1;
  }
  // Members change only from here on, so a short record leaves the font as it was. CreateFont sets
  // the flag again for a styled font.
  styleSet_ = false;
  styleFlags_ = flags;
  styleSize_ = size;
  faceName_ = name;
  if ((set & 1) != 0) {
    std::wstring wide;
    for (size_t i = 0; i < name.size(); ++i) {
      const char32_t unit = name[i];
      // Joins a surrogate pair, the reverse of the split in CreateFont: 0xD83D, 0xDE00 gives
      // 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired surrogate is passed on as it is.
      if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000) {
        wide.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (name[i + 1] - 0xDC00)));
        ++i;
      } else {
        wide.push_back(static_cast<wchar_t>(unit));
      }
    }
    // The result is not looked at: a font that cannot be made here still loads, with its style
    // recorded. The name comes from the local string because CreateFont clears faceName_ while it
    // reads the style.
    CreateFont(MovenaGL::MGLFontStyle{flags, size, wide.c_str()});
  }
  return 0;
}

MaterialObject::~MaterialObject() {
  MaterialTextureRegistry &registry = MaterialTextures();
  // Entries hold raw material pointers, so they must go before the object does. Waiting for the
  // lock here also keeps the material whole while ForgetMaterialTextures works on it in another
  // thread.
  std::lock_guard<std::mutex> hold(registry.lock);
  for (auto it = registry.holders.begin(); it != registry.holders.end();) {
    if (it->second.first == this) {
      it = registry.holders.erase(it);
    } else {
      ++it;
    }
  }
}

const wchar_t *MaterialObject::GetTypeName() const { return L"MovenaGL::Material"; }

void MaterialObject::SetLayerImage(bool back, MovenaGL::MGLImageObject *image, uint32_t layer, uint32_t flags,
                                   float apply, float param1) {
  if (layer >= kLayerCount) return;
  MaterialTextureRegistry &registry = MaterialTextures();
  std::lock_guard<std::mutex> hold(registry.lock);
  // Packs side and layer into one number: back layer 2 is 0x102, front layer 2 is 0x002. The range
  // check above keeps the layer clear of bit 8.
  const uint32_t slot = (back ? 0x100u : 0u) | layer;
  // Dropping the slot's old entry first leaves it at most one holder, so freeing the earlier image
  // no longer concerns this layer.
  ForgetMaterialLayer(this, slot);
  if (back) {
    SetBackTexture(image, layer, flags, nullptr, apply, param1);
  } else {
    SetTexture(image, layer, flags, nullptr, apply, param1);
  }
  // An emptied layer needs no entry. One image set in two slots gets two entries, hence the
  // multimap.
  if (image != nullptr) registry.holders.emplace(image, std::make_pair(this, slot));
}

void ForgetMaterialTextures(MovenaGL::MGLImageObject *image) {
  if (image == nullptr) return;
  MaterialTextureRegistry &registry = MaterialTextures();
  std::lock_guard<std::mutex> hold(registry.lock);
  auto [first, last] = registry.holders.equal_range(image);
  for (auto it = first; it != last; ++it) {
    MaterialObject *material = it->second.first;
    const uint32_t layer = it->second.second & 0xFF;
    const bool back = (it->second.second & 0x100) != 0;
    const MovenaGL::S3DMaterial::TextureLayer &held =
        back ? material->GetBackSurface().layers[layer] : material->GetFrontSurface().layers[layer];
    // The layer can have been given another image through the engine's own setters, which do not
    // update the registry; such a layer must not be emptied.
    if (held.image != image) continue;
    // Only the image is taken away; the layer's flags, apply and param1 are handed back unchanged.
    if (back) {
      material->SetBackTexture(nullptr, layer, held.typeFlags, nullptr, held.apply, held.param1);
    } else {
      material->SetTexture(nullptr, layer, held.typeFlags, nullptr, held.apply, held.param1);
    }
  }
  // All entries of the image go in one step after the loop, as erasing inside it would invalidate
  // the iterator in use. Stale entries skipped above go too.
  registry.holders.erase(image);
}

}  // namespace BVSMovena2
