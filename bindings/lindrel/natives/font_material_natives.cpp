// The Font and Material class natives: styles and glyph metrics of fonts, surface attributes
// and texture layers of materials.
#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image_object.h"
#include "bindings/lindrel/natives/font_material_objects.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "vm/natives/family_support.h"
#include "vm/natives/native_tables.h"
#include "system/string/s_string_array.h"

namespace BVSMovena2 {
namespace {

using MovenaGL::S3DMaterial;
using MovenaGL::SurfaceAttribute;

// Sizes of the records in machine memory. The style record is 4 bytes of flags, 4 of size and an
// 8-byte name address. For metrics and surface attributes the check uses these constants but the
// copy uses sizeof the engine type, so a change to either type must be matched here.
constexpr uint64_t kFontStyleBytes = 16;
constexpr uint64_t kGlyphMetricsBytes = 40;
constexpr uint64_t kSurfaceRecordBytes = 128;

// These two are the factories that the class rows below refer to; both ignore their parameters and
// return a new object with no further setup.
Object *NewFontObject(ProcessorContext *, uint32_t) { return new FontObject; }
Object *NewMaterialObject(ProcessorContext *, uint32_t) { return new MaterialObject; }

// The slot carries the bit pattern of a double, so it is copied rather than converted:
// 0x3FF0000000000000 gives 1.0, where a numeric cast would give about 4.6e18.
double MaterialReal(uint64_t slot) {
  double value = 0;
  std::memcpy(&value, &slot, sizeof value);
  return value;
}

// As with the other natives here, a null return means the call went through and a returned text is
// the error message. Error returns come before the result register is written. The list's 16 bytes
// are checked before the fonts are enumerated, so a bad pointer costs no enumeration.
const wchar_t *FontNative_EnumerateFonts(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  if (CheckPointer(c, args[0], 16) == nullptr) return L"invalid pointer for listFonts at Font::EnumerateFonts";
  SSystem::SStringArray names;
  MovenaGL::MGLFont::EnumerateFonts(&names);
  std::vector<std::u16string> texts;
  for (uint32_t i = 0; i < names.GetLength(); ++i) {
    const SSystem::SString *name = names[i];
    // A null entry becomes an empty text instead of being skipped, so the count and the positions
    // match the engine's list.
    texts.push_back(name != nullptr ? UnitsOf(*name) : std::u16string());
  }
  HandBackTextList(c, args[0], texts);
  return nullptr;
}

const wchar_t *FontNative_SetStyle(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  // Looks for FontObject because the style goes through its CreateFont; GetMetrics below asks for
  // MGLFont and so works on the engine's font interface directly.
  auto *font = LookUpObject<FontObject>(c, args[0]);
  if (font == nullptr) return L"invalid this pointer at Font::SetStyle";
  const uint8_t *record = CheckPointer(c, args[1], kFontStyleBytes);
  if (record == nullptr) return L"invalid pointer for style at Font::SetStyle";
  uint32_t flags = 0, size = 0;
  uint64_t nameAddress = 0;
  // The fields are copied out one by one, so the record needs no particular alignment in machine
  // memory.
  std::memcpy(&flags, record, 4);
  std::memcpy(&size, record + 4, 4);
  std::memcpy(&nameAddress, record + 8, 8);
  std::u16string name;
  // A zero address or a name that cannot be read is not an error: the style then goes to
  // CreateFont with a null name.
  const bool named = nameAddress != 0 && ReadTextArgument(c, nameAddress, name);
  // The style borrows the characters of this string, so it has to stay alive until CreateFont
  // returns.
  const std::wstring wide = WideOfUnits(name);
  const int32_t result = font->CreateFont(MovenaGL::MGLFontStyle{flags, size, named ? wide.c_str() : nullptr});
  // Widening through int64_t keeps the sign: a result of -1 fills the register with ones, instead
  // of reading as 4294967295.
  ResultRegister(c) = static_cast<uint64_t>(static_cast<int64_t>(result));
  return nullptr;
}

const wchar_t *FontNative_GetMetrics(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *font = LookUpObject<MovenaGL::MGLFont>(c, args[0]);
  if (font == nullptr) return L"invalid this pointer at Font::GetMetrics";
  // A buffer that fails its check is left out; one that passes goes to the face with its size,
  // even a size of 0.
  uint8_t *buffer = CheckPointer(c, args[1], args[2]);
  uint8_t *record = nullptr;
  // The metrics record is optional. Address 0 means none was passed, while a nonzero address that
  // fails its check is an error, unlike the buffer above.
  if (args[3] != 0) {
    record = CheckPointer(c, args[3], kGlyphMetricsBytes);
    if (record == nullptr) return L"invalid pointer for metrics at Font::GetMetrics";
  }
  MovenaGL::MGLGlyphMetrics metrics;
  // The record is read as well as written: its current contents go in first, so fields that the
  // font leaves alone come back unchanged.
  if (record != nullptr) std::memcpy(&metrics, record, sizeof metrics);
  const int32_t result = font->GetMetrics(buffer, buffer != nullptr ? args[2] : 0, metrics,
                                          static_cast<uint32_t>(args[4]));
  // Written back whatever the result is, so the script sees what the font stored even when the
  // call reports failure.
  if (record != nullptr) std::memcpy(record, &metrics, sizeof metrics);
  ResultRegister(c) = static_cast<uint64_t>(static_cast<int64_t>(result));
  return nullptr;
}

// The four attribute natives share one shape: this, then the 128-byte record.
template <bool Back, bool Store>
const wchar_t *MaterialAttributeNative(ProcessorContext *c, uint64_t *a, const wchar_t *thisMessage,
                                       const wchar_t *pointerMessage) {
  NativeArguments args(c, a);
  auto *material = LookUpObject<S3DMaterial>(c, args[0]);
  if (material == nullptr) return thisMessage;
  uint8_t *record = CheckPointer(c, args[1], kSurfaceRecordBytes);
  if (record == nullptr) return pointerMessage;
  // Store picks the direction, from the record into the material or back, and Back picks which of
  // the two attributes is used. Both are compile-time constants, so each of the four natives keeps
  // one path.
  if (Store) {
    SurfaceAttribute attribute;
    // The record is copied into a local first, so the material receives a properly aligned
    // attribute and not a reference into machine memory.
    std::memcpy(&attribute, record, sizeof attribute);
    if (Back) {
      material->SetBackSurfaceAttribute(attribute);
    } else {
      material->SetSurfaceAttribute(attribute);
    }
  } else {
    const SurfaceAttribute &attribute = Back ? material->GetBackSurfaceAttribute() : material->GetSurfaceAttribute();
    std::memcpy(record, &attribute, sizeof attribute);
  }
  return nullptr;
}

// This and the next three natives just pick the template flags and supply their own messages. The
// first flag is Back and the second is Store, so swapping them would turn a read of the back
// attribute into a write of the front one.
const wchar_t *MaterialNative_GetSurfaceAttribute(ProcessorContext *c, uint64_t *a) {
  return MaterialAttributeNative<false, false>(c, a, L"invalid this pointer at Material::GetSurfaceAttribute",
                                               L"invalid pointer for Material::GetSurfaceAttribute");
}
const wchar_t *MaterialNative_GetBackSurfaceAttribute(ProcessorContext *c, uint64_t *a) {
  return MaterialAttributeNative<true, false>(c, a, L"invalid this pointer at Material::GetBackSurfaceAttribute",
                                              L"invalid pointer for Material::GetBackSurfaceAttribute");
}
const wchar_t *MaterialNative_SetSurfaceAttribute(ProcessorContext *c, uint64_t *a) {
  return MaterialAttributeNative<false, true>(c, a, L"invalid this pointer at Material::SetSurfaceAttribute",
                                              L"invalid pointer for Material::SetSurfaceAttribute");
}
const wchar_t *MaterialNative_SetBackSurfaceAttribute(ProcessorContext *c, uint64_t *a) {
  return MaterialAttributeNative<true, true>(c, a, L"invalid this pointer at Material::SetBackSurfaceAttribute",
                                             L"invalid pointer for Material::SetBackSurfaceAttribute");
}

const wchar_t *MaterialNative_IsEnabledBackSurfaceAttribute(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *material = LookUpObject<S3DMaterial>(c, args[0]);
  if (material == nullptr) return L"invalid this pointer at Material::IsEnabledBackSurfaceAttribute";
  // True is returned with all 64 bits set, not as 1; false is 0.
  ResultRegister(c) = material->IsEnabledBackSurfaceAttribute() ? ~uint64_t{0} : 0;
  return nullptr;
}

const wchar_t *MaterialNative_EnableBackSurfaceAttribute(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *material = LookUpObject<S3DMaterial>(c, args[0]);
  if (material == nullptr) return L"invalid this pointer at Material::EnableBackSurfaceAttribute";
  // Any nonzero slot enables, so both 1 and the all-ones value returned by the query above work.
  material->EnableBackSurfaceAttribute(args[1] != 0);
  return nullptr;
}

// Returns the machine address of the image on a layer, or 0 when there is none to give. The same
// code serves the front and back textures, chosen by Back.
template <bool Back>
const wchar_t *MaterialTextureGet(ProcessorContext *c, uint64_t *a, const wchar_t *thisMessage) {
  NativeArguments args(c, a);
  auto *material = LookUpObject<S3DMaterial>(c, args[0]);
  if (material == nullptr) return thisMessage;
  const auto layer = static_cast<uint32_t>(args[1]);
  MovenaGL::MGLImageObject *image = nullptr;
  // A layer out of range gives 0 and no error. The cast is unsigned, so -1 becomes 4294967295 and
  // fails this same test; no separate check for negatives is needed.
  if (layer < S3DMaterial::kLayerCount) image = Back ? material->GetBackTexture(layer) : material->GetTexture(layer);
  Object *object = BSLCast<Object>(image);
  // An image can be named by machine code just through its selector. One that is not a machine
  // object, or has selector 0, therefore yields 0 even though the layer is in use.
  ResultRegister(c) = object != nullptr && object->GetSelector() != 0 ? MakeAddress(object->GetSelector(), 0) : 0;
  return nullptr;
}

const wchar_t *MaterialNative_GetTexture(ProcessorContext *c, uint64_t *a) {
  return MaterialTextureGet<false>(c, a, L"invalid this pointer at Material::GetTexture");
}
const wchar_t *MaterialNative_GetBackTexture(ProcessorContext *c, uint64_t *a) {
  return MaterialTextureGet<true>(c, a, L"invalid this pointer at Material::GetBackTexture");
}

// Sets an image on one layer. The slots after this are image, layer, flags, and then two doubles
// that are narrowed to float.
template <bool Back>
const wchar_t *MaterialTextureSet(ProcessorContext *c, uint64_t *a, const wchar_t *thisMessage) {
  NativeArguments args(c, a);
  auto *material = LookUpObject<S3DMaterial>(c, args[0]);
  if (material == nullptr) return thisMessage;
  // The lookup result is not checked: if the slot names no image, the null goes on to the setter.
  MovenaGL::MGLImageObject *image = LookUpObject<MovenaGL::MGLImageObject>(c, args[1]);
  const auto layer = static_cast<uint32_t>(args[2]);
  // A layer out of range is ignored without an error, and this has to come before the setters,
  // which get the layer unchecked.
  if (layer >= S3DMaterial::kLayerCount) return nullptr;
  const auto flags = static_cast<uint32_t>(args[3]);
  const auto apply = static_cast<float>(MaterialReal(args[4]));
  const auto param1 = static_cast<float>(MaterialReal(args[5]));
  // The same slot is looked up again as MaterialObject, and its SetLayerImage is preferred when it
  // is one. Other engine materials have no such method and take the image through their own
  // texture setters.
  if (auto *object = LookUpObject<MaterialObject>(c, args[0])) {
    object->SetLayerImage(Back, image, layer, flags, apply, param1);
  } else if (Back) {
    material->SetBackTexture(image, layer, flags, nullptr, apply, param1);
  } else {
    material->SetTexture(image, layer, flags, nullptr, apply, param1);
  }
  return nullptr;
}

const wchar_t *MaterialNative_SetTexture(ProcessorContext *c, uint64_t *a) {
  return MaterialTextureSet<false>(c, a, L"invalid this pointer at Material::SetTexture");
}
const wchar_t *MaterialNative_SetBackTexture(ProcessorContext *c, uint64_t *a) {
  return MaterialTextureSet<true>(c, a, L"invalid this pointer at Material::SetBackTexture");
}

const wchar_t *MaterialNative_SetSubTextureZ(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  auto *material = LookUpObject<S3DMaterial>(c, args[0]);
  if (material == nullptr) return L"invalid this pointer at Material::SetSubTextureZ";
  // The depth also arrives as the bits of a double, so it needs MaterialReal before narrowing to
  // float.
  material->SetSubTextureZ(static_cast<float>(MaterialReal(args[1])));
  return nullptr;
}

}  // namespace

// Registers the two class factories first, then the natives by name. A new native needs a row
// here, as its function is local to this file and cannot be reached by name otherwise.
void InstallFontMaterialNatives() {
  InstallClassNativeRow(L"MovenaGL_Font", NewFontObject);
  InstallClassNativeRow(L"MovenaGL_Material", NewMaterialObject);
  const struct {
    const wchar_t *name;
    SystemCallNative function;
  } rows[] = {
      {L"MovenaGL_Font_EnumerateFonts", FontNative_EnumerateFonts},
      {L"MovenaGL_Font_GetMetrics", FontNative_GetMetrics},
      {L"MovenaGL_Font_SetStyle", FontNative_SetStyle},
      {L"MovenaGL_Material_EnableBackSurfaceAttribute", MaterialNative_EnableBackSurfaceAttribute},
      {L"MovenaGL_Material_GetBackSurfaceAttribute", MaterialNative_GetBackSurfaceAttribute},
      {L"MovenaGL_Material_GetBackTexture", MaterialNative_GetBackTexture},
      {L"MovenaGL_Material_GetSurfaceAttribute", MaterialNative_GetSurfaceAttribute},
      {L"MovenaGL_Material_GetTexture", MaterialNative_GetTexture},
      {L"MovenaGL_Material_IsEnabledBackSurfaceAttribute", MaterialNative_IsEnabledBackSurfaceAttribute},
      {L"MovenaGL_Material_SetBackSurfaceAttribute", MaterialNative_SetBackSurfaceAttribute},
      {L"MovenaGL_Material_SetBackTexture", MaterialNative_SetBackTexture},
      {L"MovenaGL_Material_SetSubTextureZ", MaterialNative_SetSubTextureZ},
      {L"MovenaGL_Material_SetSurfaceAttribute", MaterialNative_SetSurfaceAttribute},
      {L"MovenaGL_Material_SetTexture", MaterialNative_SetTexture},
  };
  // The table itself is gone after this call, but the names are string literals and the functions
  // are static code, so the pointers passed on stay valid.
  for (const auto &row : rows) InstallSystemCallRow(row.name, row.function);
}

}  // namespace BVSMovena2
