// Named shader values sorted by name (UTF-16 units, a prefix first): the custom-shader uniforms
// of a render buffer node, of scene shaders and of compute dispatches. The table owns its
// entries; slots may be null.
#pragma once

#include <cstdint>

#include "common/movenagl/render/s3d_shader_value.h"
#include "system/object/s_array.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DRenderBufferInterface;

class S3DShaderParameterTable {
 public:
  struct Entry {
    SSystem::SString name;
    S3DShaderValue *value = nullptr;  // owned
    ~Entry() { delete value; }
  };

  S3DShaderParameterTable() = default;
  // Deep copy: every non-null entry is duplicated at the same index, nulls stay null.
  S3DShaderParameterTable(const S3DShaderParameterTable &other);
  S3DShaderParameterTable &operator=(const S3DShaderParameterTable &) = delete;
  ~S3DShaderParameterTable();

  uint32_t GetCount() const { return entries_.count; }
  Entry *GetAt(uint32_t index) const { return index < entries_.count ? entries_.items[index] : nullptr; }

  // Cuts the table (deleting the cut entries) or grows it with null slots.
  bool SetCount(uint32_t count);
  // Stores the entry at the index (the table takes it), growing the table and deleting the
  // entry there before.
  bool SetAtIndex(uint32_t index, Entry *entry);
  // Deletes count entries from index on (cut to the end); nothing when index is past the end.
  void RemoveBetween(uint32_t index, uint32_t count);
  // Inserts count null slots at min(index, count of entries).
  bool InsertGap(uint32_t index, uint32_t count);

  // Binary search by name: the index, or -1 with the insertion point in *insertAt.
  int64_t Find(const wchar_t *name, uint32_t *insertAt = nullptr) const;
  // Stores the value (taken over) under the name, replacing and freeing an earlier one, or
  // inserting a new entry at its sorted place. Returns the entry's index, -1 when the table
  // cannot grow (the value is then freed).
  int64_t SetAt(const wchar_t *name, S3DShaderValue *value);
  // Stores the data in the named value (made when absent); the value's SetValue result, or 0
  // when the table cannot grow.
  int32_t SetValue(const wchar_t *name, uint32_t kind, const void *data, uint64_t count);

  // A new entry with a copy of the name and of the value.
  static Entry *CopyEntry(const Entry &entry);

 private:
  SSystem::SPointerArray<Entry> entries_;
};

// Packs count 3x3 matrices given as rows padded to four floats (48 bytes a matrix) into tight
// 36-byte matrices and records them on the buffer as one kind-6 uniform.
int32_t SetCustomShaderUniformMatrix3(S3DRenderBufferInterface *buffer, const wchar_t *name,
                                      const float *matrices, uint64_t count);

}  // namespace MovenaGL
