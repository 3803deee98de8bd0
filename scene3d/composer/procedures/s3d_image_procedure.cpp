/*
 * Gives image procedures their XML form, their list of source references and the helpers that
 * find, allocate and re-link image memory. Parameters live in the controller's descriptor table,
 * which loading searches by key and saving walks by index. The reference list is the variable tail
 * of that table: DeclareReferenceList fixes where it starts and SetReferenceCount rebuilds it,
 * while the ids are stored apart from the descriptors. The static helpers keep no state of their
 * own and work on the images and memories passed in.
 */
#include "scene3d/composer/procedures/s3d_image_procedure.h"

#include <algorithm>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DImageProcedure, "MovenaGL::S3DImageProcedure", S3DSceneComposer::ImageRsrcProcedure,
                            S3DSceneComposer::Controller)

namespace {
using C = S3DSceneComposer;
}  // namespace

// The name is kept as a pointer and written out again by WriteXML, so it must outlive the
// procedure; a string literal does.
S3DImageProcedure::S3DImageProcedure(const wchar_t *procedureName)
    : Controller(procedureName), procedureName_(procedureName) {}

S3DImageProcedure::~S3DImageProcedure() = default;

// Parameters without a matching child keep their present values. Each key is looked up in the
// table as it stands at that moment, so "ref_image5" is skipped unless the list already has at
// least six entries.
void S3DImageProcedure::ReadXML(const SSystem::SXMLDocument &element) {
  for (uint32_t i = 0; i < element.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = element.GetChildAt(i);
    if (child == nullptr || child->type != SSystem::SXMLDocument::xmlTag) continue;
    SSystem::SString tag(child->tag);
    const wchar_t *key = tag.GetWideCharArray();
    const int64_t index = key != nullptr ? FindParameter(key) : -1;
    if (index < 0) continue;
    const SSystem::SString *value = child->FindAttrText(L"value");
    if (value == nullptr) continue;
    ParseValueText(GetParameterType(index), index, *value);
  }
}

// Old children are removed first, so saving into the same element twice does not duplicate
// parameters. Table order puts "ref_count" ahead of the references that depend on it.
void S3DImageProcedure::WriteXML(SSystem::SXMLDocument &element) {
  element.SetAttrString(L"proc_id", procedureName_);
  element.RemoveAllElements();
  const uint64_t count = GetParameterCount();
  for (uint64_t i = 0; i < count; ++i) {
    const int64_t index = static_cast<int64_t>(i);
    if ((GetParameterFlags(index) & C::attrNoSerializeFlags) != 0) continue;
    const wchar_t *key = GetParameterKey(index);
    if (key == nullptr) continue;
    SSystem::SXMLDocument *child = element.AddElement(key);
    if (child == nullptr) continue;
    SSystem::SString value;
    FormatValueText(value, GetParameterType(index), index);
    const wchar_t *text = value.GetWideCharArray();
    // An empty value is still written, because ReadXML skips a child that has no "value"
    // attribute.
    child->SetAttrString(L"value", text != nullptr ? text : L"");
  }
}

// ---- The reference list ----

void S3DImageProcedure::DeclareReferenceList(int64_t countIndex, int32_t initialCount) {
  // Must be set first: SetReferenceCount does nothing while countIndex_ is negative.
  countIndex_ = countIndex;
  SetReferenceCount(initialCount);
}

// Cuts the table back to its fixed part and appends one descriptor per reference. Counts are
// limited to 0 to 128, so 200 becomes 128. Stored ids are not touched, so shrinking the list and
// growing it again brings them back.
void S3DImageProcedure::SetReferenceCount(int32_t count) {
  if (countIndex_ < 0) return;
  count = std::clamp(count, 0, kMaxReferences);
  ExtendParameterTable(countIndex_);  // the fixed parameters and "ref_count"
  for (int32_t i = 0; i < count; ++i) {
    // Texts are made once per position and reused on later calls. They sit behind unique_ptr so
    // that growing the vector leaves the characters the descriptors point at in place. Keys count
    // from 0 and captions from 1.
    if (static_cast<size_t>(i) >= keys_.size()) {
      keys_.push_back(std::make_unique<std::wstring>(L"ref_image" + std::to_wstring(i)));
      captions_.push_back(std::make_unique<std::wstring>(L"参照画像[" + std::to_wstring(i + 1) + L"]"));
    }
    AppendParameter({keys_[i]->c_str(), C::typeCommand, C::attrConstant | C::attrStringEnumeration,
                     captions_[i]->c_str(), nullptr, 0, 1.0});
  }
  referenceCount_ = count;
}

// With "ref_count" at index 3 and two references, indices 4 and 5 give 0 and 1; 3 and 6 give -1.
int64_t S3DImageProcedure::ReferenceOf(int64_t index) const {
  if (countIndex_ >= 0) {
    const int64_t reference = index - countIndex_ - 1;
    return reference >= 0 && reference < referenceCount_ ? reference : -1;
  }
  return -1;
}

// Checked against the stored ids rather than the current count, so an id beyond a shortened list
// can still be read. Null means not set, an empty string means set without text.
const wchar_t *S3DImageProcedure::GetReferenceID(int64_t reference) {
  if (reference < 0 || static_cast<uint64_t>(reference) >= ids_.size() || !hasId_[reference]) return nullptr;
  const wchar_t *text = ids_[reference].GetWideCharArray();
  return text != nullptr ? text : L"";
}

void S3DImageProcedure::SetReferenceID(int64_t reference, const wchar_t *id) {
  if (reference < 0 || reference >= kMaxReferences) return;
  // Storage grows on demand. Setting reference 5 first also creates 0 to 4, which read as null
  // until they are set.
  if (static_cast<uint64_t>(reference) >= ids_.size()) {
    ids_.resize(static_cast<size_t>(reference) + 1);
    hasId_.resize(static_cast<size_t>(reference) + 1, false);
  }
  ids_[reference] = id != nullptr ? SSystem::SString(id) : SSystem::SString();
  hasId_[reference] = id != nullptr;
}

// Returns true even without a composer, in which case the choices are left as they were.
bool S3DImageProcedure::ListImageResources(SSystem::SStringArray &choices) {
  if (composer_ != nullptr)
    S3DSceneComposer::ListResourceIDsOfClass(composer_->GetResourceAssets(), choices,
                                             BSL_RUNTIME_CLASS(MGLImageObject), true);
  return true;
}

// ---- Sources ----

uint32_t S3DImageProcedure::Resolve(ResourceAssets &assets, const wchar_t *id, MGLImageObject *&image) {
  image = nullptr;
  if (id == nullptr || id[0] == 0) return 0;
  S3DSceneComposer::ResourceContainer *container = assets.FindResource(id);
  // A pending entry is reported before its image is asked for, so the caller can try again later.
  // A status of 0 does not promise an image; callers have to check the pointer.
  if (container != nullptr && container->procedurePending) return kNotReady;
  image = assets.GetImage(id);
  return 0;
}

void S3DImageProcedure::CollectFrames(MGLImageObject *image, std::vector<MGLImageMemory *> &list) {
  if (image == nullptr) return;
  int32_t side = 0;
  // Walking the frames moves the image's own selection, so it is saved here and restored after the
  // loop.
  const int64_t selected = image->GetSelectedFrame(&side);
  const uint32_t frames = image->GetFrameCount();
  for (uint32_t f = 0; f < frames; ++f) {
    image->SelectFrame(f, 0);
    if (MGLImageMemory *memory = image->GetImageMemory()) list.push_back(memory);
  }
  image->SelectFrame(selected, side);
}

void S3DImageProcedure::MakeARGB(MGLImageObject *image) {
  MGLImageBufferInfo info{};
  if (image == nullptr || image->GetImageInfo(&info) != 0) return;
  // Masking out bit 1 lets both channel orders pass with one comparison.
  if ((info.format & ~uint32_t{2}) == formatARGB && info.depth == 32) return;
  image->NormalizeFormat(formatARGB, 32, 0, 0, 0);
}

// Each factor is limited to 2^26 first, so width * height stays within 2^52. Dividing the limit by
// the frame count avoids a third multiplication that could overflow. At 4096 x 4096, four frames
// just fit and five are refused.
MGLImage *S3DImageProcedure::NewImage(uint32_t format, uint32_t depth, uint64_t width, uint64_t height,
                                      uint64_t frames, uint64_t bufferFlags, uint32_t duration) {
  // Checked in 64 bits before anything is made: a scene's sizes are not a memory budget.
  if (width == 0 || height == 0 || frames == 0 || width > kMaxBuiltPixels || height > kMaxBuiltPixels ||
      frames > kMaxBuiltPixels || width * height > kMaxBuiltPixels / frames) {
    return nullptr;
  }
  auto *image = new MGLImage;
  MGLImageBufferInfo info{};
  info.format = format;
  info.depth = depth;
  info.width = static_cast<uint32_t>(width);
  info.height = static_cast<uint32_t>(height);
  if (image->CreateBuffer(&info, bufferFlags, static_cast<uint32_t>(frames), duration) != 0) {
    delete image;
    return nullptr;
  }
  return image;
}

// A memory at (10, 5) in a view that itself lies at (100, 0) in root becomes a direct view at
// (110, 5) with its own size. The order of the list does not matter, since a memory re-pointed
// earlier keeps the same total offset to root.
void S3DImageProcedure::RepointInto(const std::vector<MGLImageMemory *> &memories, MGLImageMemory *root) {
  if (root == nullptr) return;
  for (MGLImageMemory *m : memories) {
    // Root itself is skipped, as it must not become a view of itself.
    if (m == nullptr || m == root) continue;
    // The views' offsets summed up the chain, which a damaged table may loop or make long:
    // at most kMaxViewLinks links are followed, and a memory that leads elsewhere stays.
    int64_t x = 0, y = 0;
    const MGLImageMemory *step = m;
    bool reached = false;
    for (int links = 0; links < kMaxViewLinks && step->parent != nullptr; ++links) {
      x += step->viewX;
      y += step->viewY;
      step = step->parent;
      // Tested after the step, so the offset of the last link into root is already in the sum.
      if (step == root) {
        reached = true;
        break;
      }
    }
    if (!reached) continue;
    const MGLRect rect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(m->info.width),
                       static_cast<int32_t>(m->info.height)};
    MGLImageMemory::ReferTo(m, root, &rect);
  }
}

}  // namespace MovenaGL
