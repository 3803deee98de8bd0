/*
 * Carries an effect's stored values to its own GL program, to a render buffer or to a parameter
 * table. Declare has to run after each build, because it finds the indices that Upload needs;
 * Apply and Export go by name and need no program. Values are read through pointers at the moment
 * of the call, so a setter changes its field first and uploads afterwards.
 */
#include "common/movenagl/opengl/effect/effect_uniforms.h"

#include "common/movenagl/opengl/shader/mgl_opengl_shader_program.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"
#include "common/movenagl/render/s3d_shader_parameter_table.h"

namespace MovenaGL {

// Entries past the sixteenth are dropped, as indices_ has no room for them. Starting at -1 makes
// an Upload before the first Declare do nothing.
EffectUniformList::EffectUniformList(const EffectUniform *uniforms, const void *const *values, uint32_t count)
    : uniforms_(uniforms), values_(values), count_(count < kMaxEffectUniforms ? count : kMaxEffectUniforms) {
  for (int64_t &index : indices_) index = -1;
}

void EffectUniformList::Declare(MGLOpenGLShaderProgram *program) {
  for (uint32_t i = 0; i < count_; ++i) program->DeclareUniform(uniforms_[i].name, uniforms_[i].kind, uniforms_[i].count);
  for (uint32_t i = 0; i < count_; ++i) indices_[i] = program->FindUniform(uniforms_[i].name);
  // The program's copy starts from the effect's stored values, not from zeros.
  for (uint32_t i = 0; i < count_; ++i) Upload(program, i);
}

void EffectUniformList::Upload(MGLOpenGLShaderProgram *program, uint32_t i) const {
  if (i >= count_ || indices_[i] < 0) return;
  program->SetUniform(indices_[i], uniforms_[i].kind, values_[i], uniforms_[i].count);
}

void EffectUniformList::Apply(S3DRenderBufferInterface *buffer, const uint32_t *order, uint32_t n) const {
  if (buffer == nullptr) return;
  for (uint32_t k = 0; k < n; ++k) {
    // Without an order the entries go out as 0 to n - 1; numbers outside the list are skipped.
    const uint32_t i = order ? order[k] : k;
    if (i >= count_) continue;
    buffer->SetCustomShaderUniform(uniforms_[i].name, uniforms_[i].kind, values_[i], uniforms_[i].count);
  }
}

void EffectUniformList::Export(S3DShaderParameterTable *table, const uint32_t *order, uint32_t n) const {
  if (table == nullptr) return;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t i = order ? order[k] : k;
    if (i >= count_) continue;
    table->SetValue(uniforms_[i].name, uniforms_[i].kind, values_[i], uniforms_[i].count);
  }
}

void EffectUniformList::Apply(S3DRenderBufferInterface *buffer) const { Apply(buffer, nullptr, count_); }
void EffectUniformList::Export(S3DShaderParameterTable *table) const { Export(table, nullptr, count_); }

}  // namespace MovenaGL
