// The game script's Sprite: a Resource that owns exactly one native sprite of the graphics
// library. The script side keeps the legacy vocabulary (method names, Boolean results,
// Resource semantics); the native side draws, hit-tests and receives input. SpriteOwnerMap
// tells which script object owns a native sprite; every field here, that map and the
// callback maps are guarded by the one system lock.
#pragma once

#include <cstdint>
#include <memory>

#include "base/e_wide_string.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "bindings/lindrel/objects/resources/bvs_resource.h"

class BVSContext;

namespace MovenaGL {
class MGLImageObject;
class MGLSkinManager;
class MGLSprite;
}  // namespace MovenaGL

namespace BVSSpriteObjects {
class LegacySpriteBlendEffect;
struct LegacySpriteDrawState;
struct LegacySpriteCallbackState;
class NativeSpriteOwner;
}  // namespace BVSSpriteObjects

class BVSSprite : public BVSResource {
  BSL_DECLARE_RUNTIME_CLASS(BVSSprite)

 public:
  // Sprite method indices: 1024 + position in the name table.
  static constexpr int32_t kFirstMethod = 1024;
  static constexpr int32_t kLastMethod = 1114;

  static const char kAssignRequiresSprite[];  // "Sprite assignment requires a Sprite"
  static const char kSaveBeforeCommit[];      // "Sprite cannot save before restoration is committed"
  static const char kDependencyCycle[];       // "Saved Sprite graphics dependency cycle cannot be ..."

  // Takes over a native sprite the caller has just made.
  explicit BVSSprite(MovenaGL::MGLSprite *native);
  ~BVSSprite() override;

  // The factory behind the script class "Sprite": a plain Sprite over a callback sprite.
  static BVSSprite *CreateWithCallbackNative();
  // The script owner of a native sprite, or null. The caller holds the system lock.
  static BVSSprite *FindOwner(const MovenaGL::MGLSprite *native);

  MovenaGL::MGLSprite *GetNative() const { return native_; }
  bool IsDynamicMode() const { return dynamicMode_; }
  // Sets the dynamic mode; answers the previous one.
  bool SetDynamicMode(bool on);

  // Object operations.
  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  // Negative indices: -1 the Resource's reference, -2..-6 the recorded sources, -7..-10 the
  // callback procedures.
  BVSObject *GetElementAt(int32_t elementIndex) override;
  BVSReference *GetInternalReference(int32_t index);
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  // The names of the method table (FindMethod and CallMethod of the legacy runtime).
  const char *FindMethod(BVSContextServices *context, int32_t *index, const wchar_t *name) {
    return ResolveMemberFunction(context, index, name);
  }
  const char *CallMethod(BVSContextServices *context, int32_t index, ObjectList &arguments) {
    return InvokeMemberFunction(context, index, arguments);
  }
  // The method name of an index in 1024..1114, or null.
  static const wchar_t *MethodName(int32_t index);

  // Saving (saved_sprite.cpp): the Resource part, the sources of image, mask, tone and skin
  // page, the legacy parameters and the animation state. Reading only records; the commit
  // rebuilds native state, committing the sprites this one depends on first.
  void LinkChildren() override;
  void NotifyReferences(BVSContextServices *context) override;
  const char *ResolveLoadedReferences(BVSContextServices *context) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;

  // Resource operations.
  MovenaGL::MGLImageObject *GetImage() override;
  // The Resource's image opening; a decoded image is then shown by the native sprite.
  const char *OpenImageFile(BSLFileObject *file) override;
  // Empties the sprite: drawing state (the tone kept), children that are not script sprites,
  // form, image, buffer and the recorded sources; then the Resource's own release.
  const char *ReleaseMedia() override;
  const char *ReleaseResource() { return ReleaseMedia(); }

  // Copies image, source path and native parameters; null, or the image copy's code.
  const char *CopyFrom(BVSSprite *source);

  // What the save format needs to know about the sprite's sources.
  void RecordImageSource(BVSObject *resource, int32_t frame, const int32_t *rect,
                         BVSContextServices *context);
  void RecordCreatedImage(int32_t format, int32_t width, int32_t height);
  BVSHash *GetItemPropertyHash(const wchar_t *itemPath);
  void SetItemStringProperty(const wchar_t *itemPath, const wchar_t *name, const wchar_t *value);
  void SetItemIntegerProperty(const wchar_t *itemPath, const wchar_t *name, int32_t value);
  void SetFormPageSource(BVSObject *manager, const wchar_t *pageName, BVSContextServices *context);

  // The drawing state, made on first use; the caller holds the system lock.
  std::shared_ptr<BVSSpriteObjects::LegacySpriteDrawState> GetDrawState();
  std::shared_ptr<BVSSpriteObjects::LegacySpriteDrawState> PeekDrawState() const {
    return drawState_;
  }
  // Tears the drawing state down; with keepTone a fresh state keeps an attached tone.
  void ReleaseDrawing(bool keepTone);
  // Installs (or with null removes) the effect a super sprite draws through; the composed and
  // the running action fade it from then on.
  void SetBlendEffect(std::shared_ptr<BVSSpriteObjects::LegacySpriteBlendEffect> effect);
  // The image as the sprite's alpha filter would draw it (the image itself without an active
  // filter, null when the filter could not make it); the blend effect's degree drives the mask.
  MovenaGL::MGLImageObject *GetAlphaFilteredImage(MovenaGL::MGLImageObject *image);
  // 65536 when the last SpriteParam asked for 1/65536 units, else 1.
  double GetCoordinateScale();

  // Pushes an Integer result onto the calling context's object stack.
  static const char *PushIntegerResult(BVSContextServices *context, int64_t value);

  // Unlinks every child of a native sprite; items it owned that no script owns are deleted.
  static void ReleaseNativeChildLinks(MovenaGL::MGLSprite *native);

  // The item a path names below the native sprite (null or empty: the native sprite itself).
  MovenaGL::MGLSprite *FindItem(const wchar_t *path) const;

  // Recorded state, read by the save format and by tests.
  int32_t createdFormat = -1;
  int32_t createdWidth = 0;
  int32_t createdHeight = 0;
  int32_t imageSourceFrame = -1;
  int32_t imageSourceRect[4] = {0, 0, -1, -1};
  bool restoring = false;
  bool restorePending = false;
  bool committing = false;
  EWideString formPageName;
  BVSHash itemProperties;
  std::shared_ptr<MovenaGL::MGLSkinManager> skinProvider;
  std::shared_ptr<BVSSpriteObjects::LegacySpriteCallbackState> callbackState;
  BVSReference imageSourceRef;
  BVSReference alphaSourceRef;
  BVSReference parentOwnerRef;
  BVSReference formManagerRef;
  BVSReference toneFilterRef;

 protected:
  // Pieces of the saved-state slots.
  const char *ReadSavedRecord(BSLFileObject *file, BVSContextServices *context, uint32_t *bufferFormat);
  const char *CommitDrawState(BVSContextServices *context, BVSResource *imageSource, BVSResource *alphaSource);
  const char *RestoreItemProperties();
  // Logs the failure with the sprite, its page and its first children; answers reason.
  const char *ReportItemRestoreFailure(const wchar_t *path, const wchar_t *property, const char *reason);

  // Posts the sprite's current rectangle to its parent (the whole parent without one).
  void PostRectangleToParent();

  MovenaGL::MGLSprite *native_ = nullptr;
  // Deletes the native once the engine's holds on it are given back.
  BVSSpriteObjects::NativeSpriteOwner *nativeOwner_ = nullptr;
  std::shared_ptr<BVSSpriteObjects::LegacySpriteDrawState> drawState_;
  bool dynamicMode_ = false;
};
