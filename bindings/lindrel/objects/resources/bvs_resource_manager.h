// The script's "ResourceManager": loads a skin and shows each of its resources as a named
// element, a Resource that shares the skin's image (or holds a clone of its sound). A name the
// skin lacks gives an empty Resource (logged once), so a game keeps running. Saved, it keeps
// only the skin's path and rebuilds the elements by loading the skin again.
#pragma once

#include <cstdint>
#include <memory>

#include "base/e_wide_string.h"
#include "lindrel/runtime/globals/bvs_global.h"

class BSLFileObject;

namespace MovenaGL {
class MGLSkinManager;
}

class BVSResourceManager : public BVSGlobal {
  BSL_DECLARE_RUNTIME_CLASS(BVSResourceManager)

 public:
  enum Method : int32_t { kLoadResource, kDeleteContents, kCreateFormPage };

  static const char kUnknownMethod[];        // "Unknown ResourceManager method"
  static const char kInvalidMethodIndex[];   // "Invalid ResourceManager method index"
  static const char kFormPageNeedsSprite[];  // "CreateFormPage requires a Sprite"
  static const char kEmptyMemberName[];      // "Empty ResourceManager member name"
  static const char kStreamSkinNotSaved[];   // "Cannot save a skin loaded from a stream ..."

  // Builds the skin's form page of that name into a script Sprite and records the manager and
  // the name as the page's source; installed by the script sprites. 0 on success.
  // The skin is handed over shared: the sprite holds it while it shows the page.
  using FormPageBuilder = int32_t (*)(BVSObject *sprite, std::shared_ptr<MovenaGL::MGLSkinManager> skin,
                                      const wchar_t *form, BVSResourceManager *manager);
  static void InstallFormPageBuilder(FormPageBuilder builder);

  BVSResourceManager();
  ~BVSResourceManager() override;

  // Empties the manager, then loads the skin of the stream: null, 1 (not opened or read) or
  // -1 (a resource that is neither image nor sound).
  const char *LoadSkin(BSLFileObject *stream);
  // Opens the path through the context and loads it; remembers the path on success.
  const char *LoadSkinFile(const wchar_t *path, BVSContextServices *context);
  // Elements, skin and path go.
  void ClearSkin();
  MovenaGL::MGLSkinManager *GetSkin() const { return skin_.get(); }
  // Shared with the message sprites whose styles come from it.
  std::shared_ptr<MovenaGL::MGLSkinManager> GetSharedSkin() const { return skin_; }
  const EWideString &GetSkinPath() const { return skinPath_; }

  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *ResolveElementName(int32_t *elementIndex, const wchar_t *name) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;

 private:
  std::shared_ptr<MovenaGL::MGLSkinManager> skin_;
  EWideString skinPath_;
};
