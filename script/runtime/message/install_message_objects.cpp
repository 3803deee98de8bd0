/*
 * Registers the factory behind the script type name "MessageSprite", then has the named sprites
 * installed.
 */
#include "script/runtime/message/install_message_objects.h"

#include <new>

#include "script/runtime/message/bvs_message_sprite.h"
#include "script/runtime/message/named_sprite.h"
#include "script/runtime/setup/script_runtime.h"

namespace BVSMessageObjects {

namespace {
// The nothrow form makes a failed allocation come back as null instead of an exception.
BVSObject *CreateMessageSprite(BVSContextServices *) { return new (std::nothrow) BVSMessageSprite(); }
}  // namespace

void InstallMessageObjects() {
  BVSRuntime::InstallPlatformObjectFactory(L"MessageSprite", &CreateMessageSprite);
  InstallNamedSprites();
}

}  // namespace BVSMessageObjects
