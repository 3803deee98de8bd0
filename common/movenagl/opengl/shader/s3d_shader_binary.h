// One stored GL program: its name, a format header (for GL program binaries: kind 1 and the GL
// binary format, two 64-bit words), the binary bytes and named integer properties.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "system/object/s_array.h"
#include "system/string/s_string.h"
#include "system/string/s_string_map.h"

namespace MovenaGL {

class S3DShaderBinary : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DShaderBinary)

 public:
  static constexpr uint32_t kKindGLProgram = 1;

  S3DShaderBinary() = default;
  ~S3DShaderBinary() override = default;

  void SetName(const wchar_t *name);
  const SSystem::SString &GetName() const { return name_; }
  // Copies both blocks; false when memory ran out (the blocks are then empty).
  bool SetBlocks(const void *header, uint64_t headerSize, const void *binary, uint64_t binarySize);
  const SSystem::SByteArray &GetHeader() const { return header_; }
  const SSystem::SByteArray &GetBinary() const { return binary_; }
  // The low 32 bits of the first header word; 0 without a header.
  uint32_t GetKind() const;

  void SetIntegerProperty(const wchar_t *name, int64_t value);
  // The default when absent; otherwise the property text read as a decimal integer (blanks
  // skipped, one sign, stops at anything else), or INT64_MIN when it holds no digit.
  int64_t GetIntegerProperty(const wchar_t *name, int64_t defaultValue) const;
  const SSystem::SStringMap &GetProperties() const { return properties_; }

  // The property text of the file: key, 0, value, 0 for each property in key order. Rebuilt
  // from the map when the properties changed.
  const SSystem::SArray<char16_t> &GetPropertyText();
  // Replaces the properties with those of a property text.
  void SetPropertyText(const char16_t *units, uint32_t length);

  // The decimal reading used for properties (exposed for the table of cases).
  static int64_t ParseInteger(const char16_t *units, uint32_t length);

 private:
  SSystem::SString name_;
  SSystem::SByteArray header_;
  SSystem::SByteArray binary_;
  SSystem::SStringMap properties_;
  bool propertiesChanged_ = false;
  SSystem::SArray<char16_t> propertyText_;
};

}  // namespace MovenaGL
