// What a debugger attached to a context hears. A host fills the table and installs it on a
// context; a null entry is not called. The context does not own the table.
#pragma once

#include <cstdint>

namespace Calmeth {

class CMContext;
class CMFunctionPrototype;
class CMScript;

struct CMDebugHook {
  void *user = nullptr;  // handed back unchanged
  // A statement that carries a line marker is about to run.
  void (*lineReached)(void *user, CMContext *ctx, CMScript *script, uint64_t index) = nullptr;
  // A script body is about to run, its parameters bound.
  void (*functionEntered)(void *user, CMContext *ctx, CMFunctionPrototype *prototype) = nullptr;
  // A script body ended without a pending exception; the caller's place, its script may be null.
  void (*functionLeft)(void *user, CMContext *ctx, CMScript *script, uint64_t index) = nullptr;
};

}  // namespace Calmeth
