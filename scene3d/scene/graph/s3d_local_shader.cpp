/*
 * Keeps a shader's named values in a table, where setting a name either updates the value already
 * there or adds a new one. A null name and an empty one mean the same entry, both in lookup and in
 * storage.
 */
#include "scene3d/scene/graph/s3d_local_shader.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DScene::LocalShader, "S3DScene::LocalShader", BSLObject)

S3DScene::LocalShader::~LocalShader() { parameters_.RemoveBetween(0, parameters_.GetCount()); }

S3DShaderValue *S3DScene::LocalShader::FindParameter(const wchar_t *name) {
  if (name == nullptr) {
    // Only an entry with an empty name can answer a null name.
    for (uint32_t i = 0; i < parameters_.GetCount(); ++i) {
      S3DShaderParameterTable::Entry *entry = parameters_.GetAt(i);
      if (entry != nullptr && entry->name.GetLength() == 0) return entry->value;
    }
    return nullptr;
  }
  const int64_t index = parameters_.Find(name);
  if (index < 0) return nullptr;
  S3DShaderParameterTable::Entry *entry = parameters_.GetAt(static_cast<uint32_t>(index));
  return entry != nullptr ? entry->value : nullptr;
}

int32_t S3DScene::LocalShader::SetParameter(const wchar_t *name, uint32_t kind, const void *data, uint64_t count) {
  // An existing value is changed in place, so a pointer FindParameter gave out earlier still
  // refers to the current value.
  if (S3DShaderValue *value = FindParameter(name)) return value->SetValue(kind, data, count);
  auto *value = new S3DShaderValue;
  value->SetValue(kind, data, count);
  // Here the answer is the table's, not SetValue's.
  return static_cast<int32_t>(parameters_.SetAt(name != nullptr ? name : L"", value));
}

}  // namespace MovenaGL
