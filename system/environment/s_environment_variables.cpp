/*
 * Looks up one variable through the C runtime and lists all names through SDL's environment
 * object, converting between UTF-8 and the system's strings.
 */
#include "system/environment/s_environment_variables.h"

#include <cstdlib>
#include <cstring>

#include <SDL3/SDL_stdinc.h>

namespace SSystem {

const wchar_t *GetEnvironmentVariable(const wchar_t *name, SString &value) {
  if (name != nullptr) {
    const SString key(name);
    SByteArray utf8;
    const char *text = key.GetUTF8(utf8);
    const char *found = text != nullptr ? std::getenv(text) : nullptr;
    if (found != nullptr) {
      value.AssignUTF8(found, -1);
      // The empty text is a value too: keep it apart from the null string of "not set".
      if (value.IsNull()) value.AssignUTF16(u"", 0);
      return value.GetWideCharArray();
    }
  }
  value.SetNull();
  return nullptr;
}

void GetEnvironmentVariableNames(SStringArray &names) {
  names.RemoveBetween(0, names.count);
  // SDL fills this object once and later setenv calls don't change it, so the list can differ from
  // what getenv finds.
  SDL_Environment *environment = SDL_GetEnvironment();
  if (environment == nullptr) return;
  char **list = SDL_GetEnvironmentVariables(environment);
  if (list == nullptr) return;
  for (char **entry = list; *entry != nullptr; ++entry) {
    // The first '=' ends the name: "A=b=c" gives a length of 1 and the name "A".
    const char *equals = std::strchr(*entry, '=');
    if (equals == nullptr) continue;
    auto *name = new SString();
    name->AssignUTF8(*entry, equals - *entry);
    names.Add(name);
  }
  SDL_free(list);
}

}  // namespace SSystem
