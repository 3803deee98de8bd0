// The model formats the engine reads and writes, and the two reader factories. Names are
// matched whole, with only the letters a to z taken without case.
#pragma once

#include <cstdint>

namespace MovenaGL {

class S3DModelLoaderInterface;

struct ModelFormatEntry {
  uint32_t kind;
  const wchar_t *extensions[8];  // ended by a null slot
  const wchar_t *mimeType;
};

enum ModelFormatKind : uint32_t {
  modelFormatStandard = 0,
  modelFormatXML = 1,
  modelFormatLegacy = 2,
  modelFormatGLTF = 3,
};

extern const ModelFormatEntry kModelFormatTable[4];

// Equal after turning a to z into capitals on both sides; a null text never matches.
bool IsSameFormatName(const wchar_t *a, const wchar_t *b);

// A new reader the caller deletes, or null for a null or unknown name.
S3DModelLoaderInterface *CreateModelLoaderByExtension(const wchar_t *extension);
S3DModelLoaderInterface *CreateModelLoaderByMIME(const wchar_t *mimeType);

// Puts the factories, readers and writers in the model buffer's hook table.
void S3DInstallModelFileHooks();

}  // namespace MovenaGL
