// The uniform list every effect shader keeps: each uniform's name, kind and element count, its
// index in the program's uniform table (-1 until the program is built, or when the linked
// program lacks it) and where the effect stores its value. One list serves the declaration
// after a build, the uploads of the setters and the hand-over to render contexts and
// parameter tables by name.
#pragma once

#include <cstdint>

namespace MovenaGL {

class MGLOpenGLShaderProgram;
class S3DRenderBufferInterface;
class S3DShaderParameterTable;

struct EffectUniform {
  const wchar_t *name;
  uint32_t kind;   // S3DShaderValueKind
  uint64_t count;  // elements
};

class EffectUniformList {
 public:
  // `values[i]` is where the value of `uniforms[i]` lives (an image pointer's address for
  // samplers); both arrays outlive the list.
  EffectUniformList(const EffectUniform *uniforms, const void *const *values, uint32_t count);

  // Declares every uniform on the program, finds each and uploads the stored values (after a
  // build or a binary load).
  void Declare(MGLOpenGLShaderProgram *program);
  // Uploads the stored value of entry i to the program's copy (quietly nothing at index -1).
  void Upload(MGLOpenGLShaderProgram *program, uint32_t i) const;
  // The stored values by name, in the list's order (or the given order of entries).
  void Apply(S3DRenderBufferInterface *buffer) const;
  void Export(S3DShaderParameterTable *table) const;
  void Apply(S3DRenderBufferInterface *buffer, const uint32_t *order, uint32_t n) const;
  void Export(S3DShaderParameterTable *table, const uint32_t *order, uint32_t n) const;

  int64_t GetIndex(uint32_t i) const { return i < count_ ? indices_[i] : -1; }
  uint32_t GetCount() const { return count_; }

 private:
  static constexpr uint32_t kMaxEffectUniforms = 16;
  const EffectUniform *uniforms_;
  const void *const *values_;
  uint32_t count_;
  int64_t indices_[kMaxEffectUniforms];
};

}  // namespace MovenaGL
