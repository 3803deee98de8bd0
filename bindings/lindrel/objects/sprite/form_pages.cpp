/*
 * Builds a named skin page into a script sprite while keeping its script-owned children attached.
 * BuildFormPageForScript resolves the script object and calls CreateFormPage, which empties the
 * sprite, collects the remaining scripted children, has the skin manager build the page and, on
 * success, stores the manager and page name in the sprite. CreateFormPage holds the system lock
 * throughout and ReattachScriptChildren takes it again inside, so one thread must be able to nest
 * holds.
 */
#include "bindings/lindrel/objects/sprite/form_pages.h"

#include <string>

#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_settings.h"
#include "bindings/lindrel/objects/sprite/sprite_resource_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "system/platform/port_log.h"
#include "system/xml/s_xml_document.h"

namespace BVSSpriteObjects {

namespace {

constexpr char kFormPageLogTag[] = "LegacyLindrel";

// Re-attaches the collected children however the build is left.
class FormPageChildrenGuard {
 public:
  FormPageChildrenGuard(MovenaGL::MGLSprite *native, std::vector<MovenaGL::MGLSprite *> children)
      : native_(native), children_(std::move(children)) {}
  ~FormPageChildrenGuard() { ReattachScriptChildren(native_, children_); }
  FormPageChildrenGuard(const FormPageChildrenGuard &) = delete;
  FormPageChildrenGuard &operator=(const FormPageChildrenGuard &) = delete;

 private:
  MovenaGL::MGLSprite *native_;
  std::vector<MovenaGL::MGLSprite *> children_;
};

}  // namespace

void ReattachScriptChildren(MovenaGL::MGLSprite *native, const std::vector<MovenaGL::MGLSprite *> &children) noexcept {
  if (native == nullptr) return;
  SpriteSystemLockHold hold;
  for (MovenaGL::MGLSprite *child : children) {
    // The owner lookup comes before GetParent, so a pointer that no script owns any more is not
    // dereferenced. A child that still has a parent stays where it is.
    if (child == nullptr || BVSSprite::FindOwner(child) == nullptr || child->GetParent() != nullptr) continue;
    if (LegacySpriteChildOrder.load()) {
      native->AppendChild(child);
    } else {
      native->AddChild(child);
    }
  }
}

// Answers true on failure. The caller's manager pointer is emptied only on success.
bool CreateFormPage(BVSSprite *sprite, std::shared_ptr<MovenaGL::MGLSkinManager> &manager, const wchar_t *pageName) {
  const wchar_t *name = pageName != nullptr ? pageName : L"";
  SpriteSystemLockHold hold;
  MovenaGL::MGLSprite *native = sprite != nullptr ? sprite->GetNative() : nullptr;
  auto *formed = native != nullptr
                     ? static_cast<MovenaGL::MGLSpriteFormed *>(native->DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::MGLSpriteFormed)))
                     : nullptr;
  // Failing here leaves the sprite as it was, because nothing has been released yet; a failed
  // build further down leaves it emptied.
  if (formed == nullptr || !manager || manager->FindPage(name) == nullptr) {
    kestrin::platform::sdl::LogMessage(3, kFormPageLogTag, "CreateFormPage: the skin has no form %ls", name);
    return true;
  }
  sprite->ReleaseResource();
  std::vector<MovenaGL::MGLSprite *> scripted;
  for (uint32_t i = 0; i < native->GetChildCount(); ++i) {
    MovenaGL::MGLSprite *child = native->GetChildAt(i);
    if (child != nullptr && BVSSprite::FindOwner(child) != nullptr) scripted.push_back(child);
  }
  // Declared after the lock hold, so it is destroyed first and re-attaches with the lock still
  // held, on success and after a failed build alike.
  FormPageChildrenGuard reattach(native, scripted);
  if (manager->BuildFormedPage(formed, name) != 0) {
    kestrin::platform::sdl::LogMessage(3, kFormPageLogTag, "CreateFormPage: form %ls did not build", name);
    sprite->ReleaseResource();
    return true;
  }
  // Must run before the manager is moved away below. A page without an id attribute gives the
  // sprite the page name as its id.
  if (SSystem::SXMLDocument *page = manager->FindPage(name)) {
    native->SetId(page->GetAttrString(L"id", name));
  }
  sprite->skinProvider = std::move(manager);
  manager.reset();
  sprite->formPageName = name;
  return false;
}

// Answers 0 when built, else 1. The skin is taken by value, so CreateFormPage empties this copy
// and not the caller's pointer. The page source is recorded only after a successful build.
int32_t BuildFormPageForScript(BVSObject *spriteObject, std::shared_ptr<MovenaGL::MGLSkinManager> skin,
                               const wchar_t *pageName, BVSObject *manager) {
  BVSSprite *sprite = AsScriptSprite(spriteObject);
  if (sprite == nullptr) return 1;
  if (CreateFormPage(sprite, skin, pageName)) return 1;
  sprite->SetFormPageSource(manager, pageName, nullptr);
  return 0;
}

}  // namespace BVSSpriteObjects
