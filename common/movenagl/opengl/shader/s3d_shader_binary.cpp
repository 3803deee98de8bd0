/*
 * Holds one saved program: a name, a header block, the binary bytes and a set of named text
 * properties. The properties exist in two forms, a map for lookups and a flat run of
 * zero-terminated names and values. Changing the map marks the flat text as stale and
 * GetPropertyText rebuilds it on demand, while SetPropertyText goes the other way and fills the
 * map from the text.
 */
#include "common/movenagl/opengl/shader/s3d_shader_binary.h"

#include "common/movenagl/opengl/shader/decimal_text.h"

#include <climits>
#include <cstring>

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DShaderBinary, "MovenaGL::S3DShaderBinary", BSLObject)

void S3DShaderBinary::SetName(const wchar_t *name) {
  if (name == nullptr) {
    name_.AssignWide(L"");
  } else {
    name_.AssignWide(name);
  }
}

// Replaces both blocks or leaves both empty: the counts are cleared first, and a failure never
// keeps one block without the other.
bool S3DShaderBinary::SetBlocks(const void *header, uint64_t headerSize, const void *binary,
                                uint64_t binarySize) {
  header_.count = 0;
  binary_.count = 0;
  // The arrays count in 32 bits. Without this test a size of 4294967296 would be cut to 0 and then
  // copied in full.
  if (headerSize > UINT32_MAX || binarySize > UINT32_MAX) return false;
  if (!header_.SetLength(static_cast<uint32_t>(headerSize)) ||
      !binary_.SetLength(static_cast<uint32_t>(binarySize))) {
    header_.count = 0;
    binary_.count = 0;
    return false;
  }
  // A size of 0 skips the copy, so the matching pointer may then be null.
  if (headerSize) std::memcpy(header_.items, header, headerSize);
  if (binarySize) std::memcpy(binary_.items, binary, binarySize);
  return true;
}

// The kind is the first four bytes of the header in the machine's own byte order, or 0 when the
// header is shorter.
uint32_t S3DShaderBinary::GetKind() const {
  uint32_t kind = 0;
  if (header_.count >= 4) std::memcpy(&kind, header_.items, 4);
  return kind;
}

void S3DShaderBinary::SetIntegerProperty(const wchar_t *name, int64_t value) {
  auto *text = new SSystem::SString(value, 0, 10);
  properties_.SetValue(name, text);
  // Makes the next GetPropertyText build the flat text again, since the map has moved ahead of it.
  propertiesChanged_ = true;
}

int64_t S3DShaderBinary::ParseInteger(const char16_t *units, uint32_t length) {
  const DecimalText text = ParseDecimalText(units, length);
  return text.hasDigits ? text.value : INT64_MIN;
}

// Two different answers mean there is no number: defaultValue when the name is absent, INT64_MIN
// when it exists but its text has no digits or is null.
int64_t S3DShaderBinary::GetIntegerProperty(const wchar_t *name, int64_t defaultValue) const {
  const int64_t index = properties_.Find(name);
  if (index < 0) return defaultValue;
  const SSystem::SString *text = properties_.items[index]->value;
  if (text == nullptr) return INT64_MIN;
  return ParseInteger(text->GetText(), text->GetLength());
}

// A property "a" with value "12" becomes the five units a, 0, 1, 2, 0. The reference is to the
// member itself, so a later change to the properties can alter what it shows.
const SSystem::SArray<char16_t> &S3DShaderBinary::GetPropertyText() {
  if (propertiesChanged_) {
    propertyText_.count = 0;
    for (uint32_t i = 0; i < properties_.count; ++i) {
      const SSystem::SStringMapEntry *entry = properties_.items[i];
      const SSystem::SString *parts[2] = {&entry->name, entry->value};
      for (const SSystem::SString *part : parts) {
        // A null value counts as length 0 but still gets its terminator, so names and values stay
        // in step.
        const uint32_t n = part ? part->GetLength() : 0;
        // This return leaves propertiesChanged_ set, so the next call starts the text again from
        // the beginning.
        if (!propertyText_.Reserve(static_cast<uint64_t>(propertyText_.count) + n + 1)) return propertyText_;
        if (n) std::memcpy(propertyText_.items + propertyText_.count, part->GetText(), n * sizeof(char16_t));
        propertyText_.count += n;
        propertyText_.items[propertyText_.count++] = 0;
      }
    }
    propertiesChanged_ = false;
  }
  return propertyText_;
}

// Reads names and values in turn, each up to a zero or the end of the input. The last terminator
// may be missing, and a name with nothing after it gets an empty value. The old properties are
// dropped first, so nothing is merged.
void S3DShaderBinary::SetPropertyText(const char16_t *units, uint32_t length) {
  properties_.RemoveAll();
  propertyText_.count = 0;
  if (propertyText_.Reserve(length)) {
    if (length) std::memcpy(propertyText_.items, units, length * sizeof(char16_t));
    propertyText_.count = length;
  }
  uint32_t i = 0;
  while (i < length) {
    const uint32_t keyStart = i;
    while (i < length && units[i] != 0) ++i;
    SSystem::SString key;
    key.AssignUTF16(units + keyStart, i - keyStart);
    if (i < length) ++i;
    const uint32_t valueStart = i;
    while (i < length && units[i] != 0) ++i;
    auto *value = new SSystem::SString;
    value->AssignUTF16(units + valueStart, i - valueStart);
    if (i < length) ++i;
    // An empty name may come back as a null pointer, so the map is given an empty string instead.
    properties_.SetValue(key.GetWideCharArray() ? key.GetWideCharArray() : L"", value);
  }
  propertiesChanged_ = false;
}

}  // namespace MovenaGL
