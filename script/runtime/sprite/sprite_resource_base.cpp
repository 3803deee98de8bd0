/*
 * Gives the base behaviour of a script resource: it holds shared media and a file name, answers
 * type queries, and refuses method calls with fixed messages. Callers holding an arbitrary script
 * object go through AsSpriteResource, which follows references and checks the type, and
 * ResourceImageOf builds on it to reach the image. Media is held by shared pointers, while the
 * attachment reference belongs to one resource alone and lives exactly as long as it does.
 */
#include "script/runtime/sprite/sprite_resource_base.h"

#include <cwchar>

#include "common/movenagl/image/mgl_image_object.h"
#include "script/runtime/references/bvs_reference.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSSpriteResourceBase, "BVSResource", BVSObject)

const char BVSSpriteResourceBase::kUnknownResourceMethod[] = "Unknown Resource method";
const char BVSSpriteResourceBase::kUnknownResourceMethodIndex[] = "Unknown Resource method index";

BVSSpriteResourceBase::BVSSpriteResourceBase() : m_attachment(new BVSReference()) {}

BVSSpriteResourceBase::~BVSSpriteResourceBase() {
  delete m_attachment;
  m_attachment = nullptr;
}

MovenaGL::MGLImageObject *BVSSpriteResourceBase::GetImage() { return m_image.get(); }

// Drops only this resource's shares: an image that a copy still holds stays alive. The attachment
// is kept, so element -1 remains valid afterwards.
const char *BVSSpriteResourceBase::ReleaseMedia() {
  m_image.reset();
  m_secondaryMedia.reset();
  m_fileName = static_cast<const wchar_t *>(nullptr);
  return nullptr;
}

const char *BVSSpriteResourceBase::InvokeMemberFunction(BVSContextServices *, int32_t,
                                                        ObjectList &) {
  return kUnknownResourceMethodIndex;
}

// The index is optional; when given, it is set to -1 so that a caller never keeps a stale one.
const char *BVSSpriteResourceBase::ResolveMemberFunction(BVSContextServices *,
                                                         int32_t *functionIndex,
                                                         const wchar_t *) {
  if (functionIndex != nullptr) *functionIndex = -1;
  return kUnknownResourceMethod;
}

const wchar_t *BVSSpriteResourceBase::GetTypeName() const { return L"Resource"; }

// Matches the base name as well as the object's own, so a derived class that overrides GetTypeName
// still answers to "Resource".
BVSObject *BVSSpriteResourceBase::IsTypeOf(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  const wchar_t *own = GetTypeName();
  if (std::wcscmp(name, L"Resource") == 0 || (own != nullptr && std::wcscmp(name, own) == 0)) {
    return this;
  }
  return nullptr;
}

// The resource keeps ownership of the returned attachment.
BVSObject *BVSSpriteResourceBase::GetElementAt(int32_t elementIndex) {
  return elementIndex == -1 ? m_attachment : nullptr;
}

// The type name alone does not prove the C++ class, so the runtime-class cast makes the final
// decision before the pointer is used as a resource.
BVSSpriteResourceBase *AsSpriteResource(BVSObject *object) {
  BVSObject *target = FollowReferences(object);
  if (target == nullptr || target->IsTypeOf(L"Resource") == nullptr) return nullptr;
  return static_cast<BVSSpriteResourceBase *>(
      target->DynamicCast(BSL_RUNTIME_CLASS(BVSSpriteResourceBase)));
}

MovenaGL::MGLImageObject *ResourceImageOf(BVSObject *object) {
  BVSSpriteResourceBase *resource = AsSpriteResource(object);
  return resource != nullptr ? resource->GetImage() : nullptr;
}
