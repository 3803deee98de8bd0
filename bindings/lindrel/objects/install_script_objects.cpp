#include "bindings/lindrel/objects/install_script_objects.h"

#include <mutex>

#include "bindings/lindrel/objects/media/install_media_objects.h"
#include "bindings/lindrel/objects/message/install_message_objects.h"
#include "bindings/lindrel/objects/resources/install_resource_objects.h"
#include "bindings/lindrel/objects/sprite/install_sprite_objects.h"
#include "bindings/lindrel/objects/window/install_window_objects.h"

namespace BVSScriptObjects {

void InstallScriptObjects() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    // Each folder's install call goes here, one line each.
    InstallResourceObjects();
    BVSSpriteObjects::InstallSpriteObjects();
    InstallWindowObjects();
    BVSMessageObjects::InstallMessageObjects();
    BVSMediaObjects::InstallMediaObjects();
  });
}

}  // namespace BVSScriptObjects
