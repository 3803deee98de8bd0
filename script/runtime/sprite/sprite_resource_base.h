// The part of the script Resource that a Sprite is built on: an image shared with copies, the
// path it came from, and the Resource's own method table. The script Resource object is made
// by another part of the runtime; until the Sprite derives from it, this class stands in for
// the few operations the Sprite uses, with the same names and results.
#pragma once

#include <cstdint>
#include <memory>

#include "base/e_wide_string.h"
#include "script/runtime/objects/bvs_object.h"

namespace MovenaGL {
class MGLImageObject;
}

class BVSSpriteResourceBase : public BVSObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSSpriteResourceBase)

 public:
  static const char kUnknownResourceMethod[];       // "Unknown Resource method"
  static const char kUnknownResourceMethodIndex[];  // "Unknown Resource method index"

  BVSSpriteResourceBase();
  ~BVSSpriteResourceBase() override;

  // The Resource's own image, or null.
  virtual MovenaGL::MGLImageObject *GetImage();
  // Drops the image and the path it came from; always succeeds.
  virtual const char *ReleaseMedia();
  // The Resource methods (indices below 1024).
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  // The Resource's method names; -1 and "Unknown Resource method" for any other.
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  // Element -1: the Resource's own reference member.
  BVSObject *GetElementAt(int32_t elementIndex) override;

  std::shared_ptr<MovenaGL::MGLImageObject> m_image;
  std::shared_ptr<void> m_secondaryMedia;
  EWideString m_fileName;
  BVSReference *m_attachment = nullptr;  // owned; the Resource's own reference member
};

// The image of any script object that is a Resource, or null.
MovenaGL::MGLImageObject *ResourceImageOf(BVSObject *object);
// The object as a Resource (references followed), or null.
BVSSpriteResourceBase *AsSpriteResource(BVSObject *object);
