// One GLSL program of the OpenGL device: turns source pieces into vertex, optional geometry
// and fragment shaders (or one compute shader), compiles and links them, keeps the logs and the
// source of a stage that failed, saves and restores program binaries, and keeps a table of
// named uniforms whose values reach GL when the program is current on the render thread
// (textures on texture units, images on image units). The default and custom shaders derive
// from it and supply the three matrix operations.
#pragma once

#include <GLES3/gl32.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/opengl/shader/shader_source_piece.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "common/movenagl/render/s3d_shader_value.h"
#include "system/object/s_array.h"
#include "system/string/s_string.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class MGLImageObject;
class MGLOpenGLContext;
class S3DShaderBinary;

// The format an image is bound to an image unit with.
GLenum mglImageUnitFormat(MGLImageObject *image);

class MGLOpenGLShaderProgram : public S3DCustomShader {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLShaderProgram)

 public:
  // A uniform's value with what GL needs to send it.
  struct UniformValue : S3DShaderValue {
    GLint location = -1;
    uint64_t firstTextureIndex = 0;  // samplers: element i uses texture index + i
    uint32_t imageUnit = 0;          // images: first image unit
    GLenum access = GL_READ_ONLY;
    GLenum format = GL_RGBA8;
  };
  struct UniformEntry {
    SSystem::SString name;
    UniformValue *value = nullptr;  // owned
    ~UniformEntry() { delete value; }
  };

  explicit MGLOpenGLShaderProgram(MGLOpenGLContext *owner);
  // Frees memory only: the GL objects must be gone (ReleaseProgram on the GL thread).
  ~MGLOpenGLShaderProgram() override;

  virtual void ReleaseProgram();
  const SSystem::SString &GetInfoLog() const override { return infoLog_; }
  const SSystem::SString &GetFailedSource() const override { return failedSource_; }
  void DeclareUniform(const wchar_t *name, uint32_t kind, uint64_t count) override;
  int64_t FindUniform(const wchar_t *name) const override;
  int32_t SetUniform(int64_t index, uint32_t kind, const void *data, uint64_t count) override;
  // 0, 1, or -1 when the context lacks GLSL.
  virtual int32_t CompileProgram(const ShaderSourcePiece *vertex, uint64_t vertexCount,
                                 const ShaderSourcePiece *geometry, uint64_t geometryCount,
                                 const ShaderSourcePiece *fragment, uint64_t fragmentCount,
                                 MGLCompileListener *listener);
  virtual int32_t CompileComputeProgram(const ShaderSourcePiece *pieces, uint64_t count, const uint64_t localSize[3],
                                        MGLCompileListener *listener);
  // Header {1, binary format} and the bytes into the entry; 1 when no binary was retrieved.
  virtual int32_t SaveProgramBinary(S3DShaderBinary *binary);
  virtual int32_t LoadProgramBinary(S3DShaderBinary *binary, MGLCompileListener *listener);
  // Right after the program became current: every value is sent again.
  virtual void RestoreDrawState();
  // Another program (or none) becomes current: textures and images are unbound.
  virtual void EndUse(MGLOpenGLShaderProgram *next);
  virtual void CommitUniforms(bool all);
  virtual void ReleaseDrawState() {}
  virtual void SetPerspectiveViewMatrix(const float *matrix) = 0;
  virtual void SetViewportMetrics(const float *metrics) = 0;
  virtual void SetModelViewMatrix(const float *matrix) = 0;
  // The builders call it after a successful build, to declare the uniforms the class needs.
  virtual void OnProgramReady() {}
  virtual uint64_t GetTextureCount() const { return nextTextureIndex_; }
  // The texture unit of a texture index: index + 1 here (unit 0 stays free).
  virtual uint32_t GetCustomTextureUnit(uint64_t textureIndex) const {
    return static_cast<uint32_t>(textureIndex + 1);
  }

  // Sends one value; 1 for a kind above 11.
  int32_t ApplyUniformValue(UniformValue *value);
  void SetVertexAttribPointer(GLint location, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                              const void *offset, GLuint divisor);
  // Row-major matrices sent transposed into column order.
  void UploadUniformMatrix2(GLint location, uint64_t count, const float *matrices);
  void UploadUniformMatrix3(GLint location, uint64_t count, const float *matrices);
  void UploadUniformMatrix4(GLint location, uint64_t count, const float *matrices);
  // The text of one piece, or empty when a compressed piece does not decode.
  static std::string DecodeShaderPiece(const ShaderSourcePiece &piece);

  GLuint GetProgramName() const { return program_; }
  MGLOpenGLContext *GetOwner() const { return owner_; }
  SSystem::SCriticalSection &GetLock() { return lock_; }
  bool HasBinary() const { return binaryPresent_; }
  const std::string &GetStageSource(int stage) const { return sources_[stage]; }
  UniformEntry *GetUniformEntry(int64_t index) const {
    return index >= 0 && index < uniforms_.count ? uniforms_.items[index] : nullptr;
  }
  uint32_t GetUniformCount() const { return uniforms_.count; }
  bool AreUniformsDirty() const { return uniformsDirty_; }
  void SetMaxAnisotropy(float value) { maxAnisotropy_ = value; }
  const uint64_t *GetWorkGroupSize() const { return workGroupSize_; }
  bool IsCompute() const { return computeFlag_; }

 protected:
  bool CheckCompileStatus(GLuint shader, SSystem::SString *log);
  bool CheckLinkStatus(GLuint program, SSystem::SString *log);
  bool RetrieveProgramBinary(GLuint program, GLenum *format, std::vector<uint8_t> *bytes);

 private:
  enum SourceStage { sourceVertex, sourceFragment, sourceGeometry, sourceCompute };
  static void Report(MGLCompileListener *listener, MGLOpenGLShaderProgram *program, int32_t stage, bool ok);
  // glShaderSource + glCompileShader + status; on failure keeps the source and logs.
  bool CompileStage(GLuint shader, const std::string &source, const char *failure, bool computeFormat);
  // Creates the program from the compiled shaders, links it and keeps its binary (stages 10-12).
  int32_t LinkShaders(MGLCompileListener *listener, bool compute);
  void UploadMatrices(GLint location, uint64_t count, const float *matrices, int n);
  // Sampler and image kinds (the image objects bind through their texture buffers).
  void ApplySampler(UniformValue *value);
  void ApplyImages(UniformValue *value);
  void ClearImageReferences(UniformValue *value);

  SSystem::SCriticalSection lock_;
  MGLOpenGLContext *owner_;
  GLuint program_ = 0;
  GLuint vertexShader_ = 0;
  GLuint geometryShader_ = 0;
  GLuint fragmentShader_ = 0;
  GLuint computeShader_ = 0;
  bool computeFlag_ = false;
  uint64_t workGroupSize_[3] = {1, 1, 1};
  float maxAnisotropy_ = 4.0f;
  bool binaryPresent_ = false;
  GLenum binaryFormat_ = 0;
  std::vector<uint8_t> binaryBytes_;
  std::string sources_[4];
  SSystem::SString failedSource_;
  SSystem::SString infoLog_;
  SSystem::SObjectArray<UniformEntry> uniforms_;
  uint64_t nextTextureIndex_ = 0;
  uint64_t nextImageUnit_ = 0;
  bool uniformsDirty_ = false;
  std::vector<float> matrixScratch_;
};

}  // namespace MovenaGL
