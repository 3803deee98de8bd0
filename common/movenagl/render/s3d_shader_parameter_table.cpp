/*
 * Keeps an array of owned entries in name order so that Find can search it by halves. SetAt and
 * SetValue look a name up first and then replace the value or insert at the place Find reports,
 * which preserves the order. SetAtIndex, SetCount and InsertGap work by position and leave the
 * order to their caller. A free function at the end packs padded 3x3 matrices for a render buffer.
 */
#include "common/movenagl/render/s3d_shader_parameter_table.h"

#include <vector>

#include "common/movenagl/render/s3d_render_buffer_interface.h"
#include "common/movenagl/render/sorted_names.h"
#include "system/string/s_string_map.h"

namespace MovenaGL {

S3DShaderParameterTable::S3DShaderParameterTable(const S3DShaderParameterTable &other) {
  // If the slots cannot be reserved, the copy stays empty. Otherwise every index used below
  // already exists, so SetAtIndex never has to grow the table.
  if (!SetCount(other.GetCount())) return;
  for (uint32_t i = 0; i < other.GetCount(); ++i) {
    if (const Entry *entry = other.GetAt(i)) SetAtIndex(i, CopyEntry(*entry));
  }
}

S3DShaderParameterTable::~S3DShaderParameterTable() { RemoveBetween(0, entries_.count); }

bool S3DShaderParameterTable::SetCount(uint32_t count) {
  if (count < entries_.count) {
    RemoveBetween(count, entries_.count - count);
    return true;
  }
  if (!entries_.Reserve(count)) return false;
  // New slots are nulled before the count takes them in, because RemoveBetween and SetAtIndex
  // delete whatever pointer a slot holds.
  for (uint32_t i = entries_.count; i < count; ++i) entries_.items[i] = nullptr;
  entries_.count = count;
  return true;
}

bool S3DShaderParameterTable::SetAtIndex(uint32_t index, Entry *entry) {
  // For UINT32_MAX, index + 1 would wrap to 0 and SetCount(0) would empty the table, hence the
  // separate test. The entry is deleted on failure because ownership passes to the table either
  // way.
  if (index >= entries_.count && (index == UINT32_MAX || !SetCount(index + 1))) {
    delete entry;
    return false;
  }
  delete entries_.items[index];
  entries_.items[index] = entry;
  return true;
}

void S3DShaderParameterTable::RemoveBetween(uint32_t index, uint32_t count) {
  if (index >= entries_.count) return;
  // Comparing with the remaining length avoids overflow in index + count. With 10 entries, index 8
  // and count 5 are cut to 2.
  if (count > entries_.count - index) count = entries_.count - index;
  for (uint32_t i = index; i < index + count; ++i) delete entries_.items[i];
  entries_.RemoveBetween(index, count);
}

bool S3DShaderParameterTable::InsertGap(uint32_t index, uint32_t count) {
  if (index > entries_.count) index = entries_.count;
  const uint32_t old = entries_.count;
  if (count > UINT32_MAX - old || !SetCount(old + count)) return false;
  // Moves from the back so that no slot is overwritten before it is read: 5 entries with a gap of
  // 1 at index 2 move 4 to 5, 3 to 4, then 2 to 3.
  for (uint32_t i = old; i-- > index;) entries_.items[i + count] = entries_.items[i];
  // The gap may still hold pointers that were just moved up; left there, two slots would own one
  // entry and it would be deleted twice.
  for (uint32_t i = index; i < index + count; ++i) entries_.items[i] = nullptr;
  return true;
}

int64_t S3DShaderParameterTable::Find(const wchar_t *name, uint32_t *insertAt) const {
  // A null slot sorts first: it only occurs between InsertGap and SetAtIndex.
  return FindSortedName(entries_.items, entries_.count, name, [](const Entry *e) -> const SSystem::SString & { return e->name; },
                        insertAt);
}

int64_t S3DShaderParameterTable::SetAt(const wchar_t *name, S3DShaderValue *value) {
  uint32_t at = 0;
  const int64_t found = Find(name, &at);
  if (found >= 0) {
    Entry *entry = entries_.items[found];
    delete entry->value;
    entry->value = value;
    return found;
  }
  auto *entry = new Entry;
  entry->name.AssignWide(name ? name : L"");
  entry->value = value;
  if (!entries_.InsertAt(at, entry)) {
    // Deleting the entry frees the value too, through the Entry destructor.
    delete entry;
    return -1;
  }
  return at;
}

int32_t S3DShaderParameterTable::SetValue(const wchar_t *name, uint32_t kind, const void *data,
                                          uint64_t count) {
  int64_t index = Find(name);
  if (index < 0) index = SetAt(name, new S3DShaderValue);
  if (index < 0) return 0;
  return entries_.items[index]->value->SetValue(kind, data, count);
}

S3DShaderParameterTable::Entry *S3DShaderParameterTable::CopyEntry(const Entry &entry) {
  auto *copy = new Entry;
  copy->name = entry.name;
  copy->value = new S3DShaderValue;
  if (const S3DShaderValue *source = entry.value) {
    if (source->data != nullptr && source->count != 0) {
      copy->value->SetValue(source->kind, source->data, source->count);
    } else {
      copy->value->kind = source->kind;
    }
  }
  return copy;
}

int32_t SetCustomShaderUniformMatrix3(S3DRenderBufferInterface *buffer, const wchar_t *name,
                                      const float *matrices, uint64_t count) {
  if (buffer == nullptr) return 1;
  std::vector<float> packed;
  if (count != 0 && matrices != nullptr) {
    packed.resize(count * 9);
    for (uint64_t m = 0; m < count; ++m) {
      for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
          // The source steps 12 floats a matrix and 4 a row, the target 9 and 3. For m = 1, row =
          // 2, column = 1, source float 21 goes to packed float 16.
          packed[m * 9 + row * 3 + column] = matrices[m * 12 + row * 4 + column];
        }
      }
    }
  }
  return buffer->SetCustomShaderUniform(name, uniformMatrix3x3, packed.empty() ? nullptr : packed.data(),
                                        count);
}

}  // namespace MovenaGL
