/*
 * Registers a plain function that makes message sprites on demand, then has the named sprites
 * register theirs in the same call.
 */
#include "bindings/lindrel/objects/message/install_message_objects.h"

#include <new>

#include "bindings/lindrel/objects/message/bvs_message_sprite.h"
#include "bindings/lindrel/objects/message/named_sprite.h"
#include "lindrel/runtime/setup/script_runtime.h"

namespace BVSMessageObjects {

namespace {
// Answers null when the object's memory cannot be had.
BVSObject *CreateMessageSprite(BVSContextServices *) { return new (std::nothrow) BVSMessageSprite(); }
}  // namespace

void InstallMessageObjects() {
  BVSRuntime::InstallPlatformObjectFactory(L"MessageSprite", &CreateMessageSprite);
  InstallNamedSprites();
}

}  // namespace BVSMessageObjects
