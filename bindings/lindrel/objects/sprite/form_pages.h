// Building a skin page into a script sprite: the page's items become native children of the
// sprite's formed native sprite, the sprite's own script children survive the build, and what
// a saved game needs to build the page again is recorded.
#pragma once

#include <memory>
#include <vector>

class BVSObject;
class BVSSprite;

namespace MovenaGL {
class MGLSkinManager;
class MGLSprite;
}  // namespace MovenaGL

namespace BVSSpriteObjects {

// False when the page was built (the manager is then taken over), true when not.
bool CreateFormPage(BVSSprite *sprite, std::shared_ptr<MovenaGL::MGLSkinManager> &manager, const wchar_t *pageName);
// The script ResourceManager's CreateFormPage: builds the skin's page into a script Sprite and
// records the manager and the page name as its source; 0 built, 1 not. The sprite shares the
// skin with the manager: the manager may load another skin or none while the page is shown.
int32_t BuildFormPageForScript(BVSObject *sprite, std::shared_ptr<MovenaGL::MGLSkinManager> skin,
                               const wchar_t *pageName, BVSObject *manager);
// Attaches again every listed sprite that is still script-owned and has no parent; never throws.
void ReattachScriptChildren(MovenaGL::MGLSprite *native, const std::vector<MovenaGL::MGLSprite *> &children) noexcept;

}  // namespace BVSSpriteObjects
