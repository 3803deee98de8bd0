// The system natives that ask the script environment for modules and archives.
#include "base/e_string.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/natives/system_native_table.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/paths/bvs_environment.h"

// Answers with what LoadPluginModule gives, or 0 when the image has no script environment.
const char *BVSContext::NativeAddModule(BVSArray &list) {
  const ObjectList &arguments = list.Elements();
  if (arguments.count != 1) return BVSMessage::kArgumentCount;
  EWideString name;
  if (const char *failure = GetStringArgument(name, arguments, 0, nullptr)) return failure;
  int64_t result = 0;
  if (BVSEnvironment *environment = BVSNatives::ScriptEnvironmentOf(image)) {
    result = environment->LoadPluginModule(name.GetText());
  }
  PushObject(BVSInteger::Create(this, result, BVSInteger::kFull));
  return nullptr;
}

// The second and third arguments may be left out. They are still asked for at indexes 1 and 2 when
// the list is shorter, so this relies on GetStringArgument accepting an index past the end.
const char *BVSContext::NativeOpenToAddArchiveFile(BVSArray &list) {
  const ObjectList &arguments = list.Elements();
  if (arguments.count < 1 || arguments.count > 3) return BVSMessage::kArgumentCount;
  EWideString path, key, extra;
  if (const char *failure = GetStringArgument(path, arguments, 0, nullptr)) return failure;
  if (const char *failure = GetStringArgument(key, arguments, 1, nullptr)) return failure;
  if (const char *failure = GetStringArgument(extra, arguments, 2, nullptr)) return failure;
  // Stays 1 when there is no script environment, where NativeAddModule answers 0.
  int64_t result = 1;
  if (BVSEnvironment *environment = BVSNatives::ScriptEnvironmentOf(image)) {
    // The key is passed on as narrow text, and this local has to live until the mount call
    // returns. A null key or path becomes an empty string, but a null third text is passed on as
    // null.
    const EString narrowKey(key.GetText() != nullptr ? key.GetText() : L"");
    result = environment->MountLegacyArchive(path.GetText() != nullptr ? path.GetText() : L"",
                                             narrowKey.GetText(), extra.GetText());
  }
  PushObject(BVSInteger::Create(this, result, BVSInteger::kFull));
  return nullptr;
}

// Both arguments are required. Any nonzero second argument switches the archive on, including the
// -1 that enable starts with, and only 0 switches it off.
const char *BVSContext::NativeEnableArchiveFilePath(BVSArray &list) {
  const ObjectList &arguments = list.Elements();
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  EWideString path;
  int32_t enable = -1;
  if (const char *failure = GetStringArgument(path, arguments, 0, nullptr)) return failure;
  if (const char *failure = GetIntegerArgument(enable, arguments, 1, -1)) return failure;
  // As in NativeOpenToAddArchiveFile, 1 is the answer without a script environment.
  int64_t result = 1;
  if (BVSEnvironment *environment = BVSNatives::ScriptEnvironmentOf(image)) {
    result = environment->EnableLegacyArchive(path.GetText(), enable != 0);
  }
  PushObject(BVSInteger::Create(this, result, BVSInteger::kFull));
  return nullptr;
}
