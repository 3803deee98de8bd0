// Compile errors of a scene's Calmeth script, as the context's pending exception with the
// place the first of them names: a text that did not compile has no code the exception could
// point into, so the place is kept here until the loader takes the exception.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/string/s_string.h"

namespace Calmeth {

class CMContext;
class CMVirtualMachine;

// The name a scene script is compiled under: its path with "/" between the folders, whichever
// separator the scene or its base folder used.
SSystem::SString SceneScriptSourceName(const wchar_t *path);

struct SceneCompilePlace {
  SSystem::SString source;
  SSystem::SString lineText;
  int64_t line = 0;
};

// Raises the machine's error records from firstRecord on (all their messages, one a line) as
// the context's pending exception. With `remember`, the first record's place is kept for
// TakeSceneCompilePlace.
void RaiseCompileErrors(CMContext *ctx, CMVirtualMachine *machine, size_t firstRecord, bool remember);

// The place kept for the context's compile errors, forgotten as it is taken; false when none.
bool TakeSceneCompilePlace(CMContext *ctx, SceneCompilePlace &place);
// Drops what is kept for a context that ends.
void ForgetSceneCompilePlace(CMContext *ctx);

}  // namespace Calmeth
