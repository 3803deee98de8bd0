// What the classes that wrap one engine object share beyond the `this` check: the
// constructor's `this`, the owning holder it attaches, and new wrapped results.
#pragma once

namespace SSystem {
class SObject;
}

namespace Calmeth {

class CMContext;
class CMNativeObject;
class CMObject;

// `this` of a wrapper "<init>": the native object, or null after
// "<Class>.<init> の this が <Class> ではありません".
CMNativeObject *WrapperConstructorThis(CMContext *ctx, CMObject *thisValue, const wchar_t *className);

// Makes the owning holder AttachOwnedObject puts an engine object in (consumed). The engine's
// bindings install theirs, which links the object to its holder so that the engine can hold it
// while it calls out; without one it is a plain smart holder.
using CMOwningBoxMaker = SSystem::SObject *(*)(SSystem::SObject *engine);
void SetOwningBoxMaker(CMOwningBoxMaker maker);

// Gives the engine object (consumed) to the native object through a new owning holder: the
// engine object dies with the holder's last reference. The holder is attached inside the
// reference lock, replacing whatever the native object held.
void AttachOwnedObject(CMNativeObject *wrapper, SSystem::SObject *engine);

// A new value of the named class holding the engine object: through an owning holder when
// owned (the engine object is consumed), else by reference to the engine object itself, which
// the value then sees vanish when the engine destroys it. Null when the class is not
// registered (an owned engine object is deleted then) or the engine object is null.
CMObject *NewWrappedResult(CMContext *ctx, const wchar_t *className, SSystem::SObject *engine, bool owned);

}  // namespace Calmeth
