/*
 * Builds an OpenGL program from shader text, either as vertex, optional geometry and fragment
 * stages or as one compute stage, or restores it from a saved program binary, and then feeds it
 * uniform values. Both compile paths decode and join source pieces, compile each stage and meet in
 * LinkShaders, which can also keep the linked binary for SaveProgramBinary. Uniforms are declared
 * against the linked program, stored as bytes by SetUniform and sent either at once or later by
 * CommitUniforms. The object's GL names serve as its state: a build is refused while earlier ones
 * are set, and ReleaseProgram zeroes them. EndUse undoes the texture and image bindings that
 * drawing with the program left behind.
 */
#include "common/movenagl/opengl/shader/mgl_opengl_shader_program.h"

#include <cstring>
#include <memory>

#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/gl_entry_points.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary.h"
#include "common/movenagl/render/sorted_names.h"
#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_olbinn_decode_context.h"
#include "system/file/s_memory_reference_file.h"
#include "system/platform/trace.h"
#include "system/string/s_string_map.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLShaderProgram, "MovenaGL::MGLOpenGLShaderProgram", S3DCustomShader)

namespace {

// Decoded shader text is capped: no shader comes near it, and a bad piece cannot grow it.
constexpr uint64_t kMaxDecodedPieceBytes = 16u << 20;

// Pieces are joined with no separator, so any line break needed between two of them must be in
// their text. A null array gives empty text whatever the count, and a piece that cannot be decoded
// adds nothing.
std::string JoinPieces(const ShaderSourcePiece *pieces, uint64_t count) {
  std::string text;
  for (uint64_t i = 0; pieces && i < count; ++i) text += MGLOpenGLShaderProgram::DecodeShaderPiece(pieces[i]);
  return text;
}

const char *StageFailure(GLenum type) {
  switch (type) {
    case GL_VERTEX_SHADER: return "failed to create GLSL vertex shader.\n";
    case GL_GEOMETRY_SHADER: return "failed to create GLSL geometry shader.\n";
    default: return "failed to create GLSL fragment shader.\n";
  }
}

}  // namespace

MGLOpenGLShaderProgram::MGLOpenGLShaderProgram(MGLOpenGLContext *owner) : owner_(owner) {}

MGLOpenGLShaderProgram::~MGLOpenGLShaderProgram() {
  // The owner may be null, here and in the methods below that test it.
  if (owner_ != nullptr) owner_->ForgetProgram(this);
  // The entries are raw pointers made with new in DeclareUniform, so the list has to delete them
  // itself.
  uniforms_.DeleteAll();
}

// Stage numbers used below: 0 is shader creation; 1, 3, 5 and 7 announce the vertex, geometry,
// fragment and compute compiles, and 2, 4, 6 and 8 give their results. 9 is program creation when
// loading a binary, 10 is program creation when linking or acceptance of the binary when loading,
// 11 is the link status and 12 the end of a successful build.
void MGLOpenGLShaderProgram::Report(MGLCompileListener *listener, MGLOpenGLShaderProgram *program, int32_t stage,
                                    bool ok) {
  if (listener) listener->OnCompileProgress(program, stage, ok);
}

// Returns the piece as UTF-8. Compressed data wins over plain text when both are set. Every
// failure returns an empty string, so a caller cannot tell a broken piece from an empty one.
std::string MGLOpenGLShaderProgram::DecodeShaderPiece(const ShaderSourcePiece &piece) {
  if (piece.compressed == nullptr) return piece.text ? std::string(piece.text) : std::string();
  SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(piece.compressed), piece.compressedSize);
  OLBIN::MGLDecodeBitStream stream(&file, 4096);
  OLBIN::MGLOLBINNDecodeContext decoder(&stream);
  if (decoder.PrepareToDecode() != 0) return std::string();
  std::string bytes;
  char page[16384];
  for (;;) {
    const uint64_t got = decoder.DecodeBytes(page, sizeof(page));
    if (got == 0) break;
    // Tested before the append, so the buffer never grows past the cap. Going over it discards the
    // whole piece instead of cutting it, since half a shader would only fail later with a
    // misleading compile error.
    if (bytes.size() + got > kMaxDecodedPieceBytes) return std::string();
    bytes.append(page, got);
  }
  SSystem::SString text;
  text.DecodeText(1, reinterpret_cast<const uint8_t *>(bytes.data()), static_cast<int64_t>(bytes.size()));
  SSystem::SByteArray utf8;
  const char *out = text.GetUTF8(utf8);
  // The result is built from a C string, so it ends at the first zero character in the decoded
  // text.
  return out ? std::string(out) : std::string();
}

// Deletes whatever GL objects exist and zeroes their names, which makes a second call harmless and
// lets the object be compiled or loaded again. It issues GL calls, so the context has to be
// current.
void MGLOpenGLShaderProgram::ReleaseProgram() {
  GLuint *shaders[] = {&vertexShader_, &geometryShader_, &fragmentShader_, &computeShader_};
  for (GLuint *shader : shaders) {
    if (*shader == 0) continue;
    // GL keeps a deleted shader alive while it is attached to a program, so each one is detached
    // first. After a failed compile there is no program yet and this step is skipped.
    if (program_) {
      glDetachShader(program_, *shader);
      mglCheckGLError("glDetachShader");
    }
    glDeleteShader(*shader);
    mglCheckGLError("glDeleteShader");
    *shader = 0;
  }
  if (program_) {
    glDeleteProgram(program_);
    mglCheckGLError("glDeleteProgram");
    program_ = 0;
  }
}

// --- Compiling ---

namespace {

// The info log of a shader or program into log (traced when it says anything), then its
// compile or link status.
bool ReadStatus(GLuint object, bool isProgram, SSystem::SString *log) {
  const auto query = isProgram ? glGetProgramiv : glGetShaderiv;
  const char *queryName = isProgram ? "glGetProgramiv" : "glGetShaderiv";
  // Cleared first so that a log from an earlier compile or link does not survive a run that says
  // nothing.
  log->AssignUTF8("");
  GLint length = 0;
  query(object, GL_INFO_LOG_LENGTH, &length);
  mglCheckGLError(queryName);
  // GL counts the terminating zero in the length, so a length of 1 still means an empty log.
  if (length > 1) {
    // One zeroed byte more than GL asks for keeps the text terminated even if nothing is written.
    std::vector<char> text(static_cast<size_t>(length) + 1, 0);
    if (isProgram) {
      glGetProgramInfoLog(object, length, nullptr, text.data());
      mglCheckGLError("glGetProgramInfoLog");
    } else {
      glGetShaderInfoLog(object, length, nullptr, text.data());
      mglCheckGLError("glGetShaderInfoLog");
    }
    log->AssignUTF8(text.data());
    SSystem::Trace(isProgram ? "GLSL link log:\n%s\n" : "GLSL compile log:\n%s\n", text.data());
  }
  GLint status = 0;
  query(object, isProgram ? GL_LINK_STATUS : GL_COMPILE_STATUS, &status);
  mglCheckGLError(queryName);
  return status != 0;
}

}  // namespace

bool MGLOpenGLShaderProgram::CheckCompileStatus(GLuint shader, SSystem::SString *log) {
  return ReadStatus(shader, false, log);
}

bool MGLOpenGLShaderProgram::CheckLinkStatus(GLuint program, SSystem::SString *log) {
  return ReadStatus(program, true, log);
}

// Copies the linked program's binary out of GL, with its driver-specific format. The buffer is
// sized from GL's reported length and then trimmed to what was really written; an empty result
// counts as failure. The program must already be linked.
bool MGLOpenGLShaderProgram::RetrieveProgramBinary(GLuint program, GLenum *format, std::vector<uint8_t> *bytes) {
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  if (!mglCheckGLError("glGetProgramiv")) return false;
  bytes->assign(length > 0 ? static_cast<size_t>(length) : 0, 0);
  GLsizei written = 0;
  glGetProgramBinary(program, length, &written, format, bytes->data());
  if (!mglCheckGLError("glGetProgramBinary")) return false;
  bytes->resize(written > 0 ? static_cast<size_t>(written) : 0);
  return !bytes->empty();
}

// Compiles one stage into an existing shader object. On failure the log stays in infoLog_ and the
// full source in failedSource_, and both are traced; the shader object is kept, and ReleaseProgram
// deletes it.
bool MGLOpenGLShaderProgram::CompileStage(GLuint shader, const std::string &source, const char *failure,
                                          bool computeFormat) {
  const GLchar *text = source.c_str();
  const GLint length = static_cast<GLint>(source.size());
  // The length is passed explicitly, so GL does not look for a terminating zero.
  GLEntry::ShaderSource(shader, 1, &text, &length);
  mglCheckGLError("glShaderSource");
  glCompileShader(shader);
  mglCheckGLError("glCompileShader");
  if (CheckCompileStatus(shader, &infoLog_)) return true;
  failedSource_.AssignUTF8(source.c_str());
  // The failure texts already end in a newline, so the compute form prints one blank line more.
  SSystem::Trace(computeFormat ? "%s\n" : "%s", failure);
  SSystem::Trace("-------\n%s\n-------\n", source.c_str());
  return false;
}

// Returns 0 on success, 1 on failure and -1 when GLSL is not available. A failed build leaves the
// names it created set, so another attempt returns 1 at the first test until ReleaseProgram has
// run.
int32_t MGLOpenGLShaderProgram::CompileProgram(const ShaderSourcePiece *vertex, uint64_t vertexCount,
                                               const ShaderSourcePiece *geometry, uint64_t geometryCount,
                                               const ShaderSourcePiece *fragment, uint64_t fragmentCount,
                                               MGLCompileListener *listener) {
  if (program_ || vertexShader_ || geometryShader_ || fragmentShader_) return 1;
  if (!mglGates().glsl) return -1;
  sources_[sourceVertex] = JoinPieces(vertex, vertexCount);
  sources_[sourceGeometry] = JoinPieces(geometry, geometryCount);
  sources_[sourceFragment] = JoinPieces(fragment, fragmentCount);
  // Only the geometry stage is optional, and empty joined text is what marks it as absent. Vertex
  // and fragment shaders are created and compiled even when their text is empty.
  const bool hasGeometry = !sources_[sourceGeometry].empty();
  struct StageRow {
    GLenum type;
    GLuint *name;
    const char *call;
  };
  const StageRow rows[] = {{GL_VERTEX_SHADER, &vertexShader_, "glCreateShader(GL_VERTEX_SHADER)"},
                           {GL_GEOMETRY_SHADER, &geometryShader_, "glCreateShader(GL_GEOMETRY_SHADER)"},
                           {GL_FRAGMENT_SHADER, &fragmentShader_, "glCreateShader(GL_FRAGMENT_SHADER)"}};
  // All shader objects are created before any is compiled, so stage 0 is reported once for the
  // whole set.
  for (const StageRow &row : rows) {
    if (row.type == GL_GEOMETRY_SHADER && !hasGeometry) continue;
    *row.name = glCreateShader(row.type);
    mglCheckGLError(row.call);
    if (*row.name == 0) {
      Report(listener, this, 0, false);
      SSystem::Trace("%s", StageFailure(row.type));
      return 1;
    }
  }
  Report(listener, this, 0, true);
  Report(listener, this, 1, true);
  if (!CompileStage(vertexShader_, sources_[sourceVertex], "failed to compile GLSL vertex shader.\n", false)) {
    Report(listener, this, 2, false);
    return 1;
  }
  Report(listener, this, 2, true);
  if (hasGeometry) {
    Report(listener, this, 3, true);
    if (!CompileStage(geometryShader_, sources_[sourceGeometry], "failed to compile GLSL geometry shader.\n", false)) {
      Report(listener, this, 4, false);
      return 1;
    }
    Report(listener, this, 4, true);
  }
  Report(listener, this, 5, true);
  if (!CompileStage(fragmentShader_, sources_[sourceFragment], "failed to compile GLSL fragment shader.\n", false)) {
    Report(listener, this, 6, false);
    return 1;
  }
  Report(listener, this, 6, true);
  return LinkShaders(listener, false);
}

// Shared last step of both compile paths: creates the program, attaches the shaders and links. A
// failure leaves program_ set, and the caller's build then returns 1.
int32_t MGLOpenGLShaderProgram::LinkShaders(MGLCompileListener *listener, bool compute) {
  program_ = glCreateProgram();
  mglCheckGLError("glCreateProgram");
  if (program_ == 0) {
    Report(listener, this, 10, false);
    SSystem::Trace("failed to create shader program.\n");
    return 1;
  }
  Report(listener, this, 10, true);
  if (compute) SSystem::Trace("linking GLSL shader program.\n");
  // A name of 0 means the stage is not in use, which lets one loop serve both graphics and compute
  // programs.
  for (GLuint shader : {vertexShader_, geometryShader_, fragmentShader_, computeShader_}) {
    if (shader == 0) continue;
    glAttachShader(program_, shader);
    mglCheckGLError("glAttachShader");
  }
  const bool retrievable = mglGates().programBinary && owner_ && owner_->GetFeatures().programBinary;
  if (retrievable) {
    // GL takes this hint into account at link time, so it has to be set before glLinkProgram.
    glProgramParameteri(program_, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    mglCheckGLError("glProgramParameteri");
  }
  glLinkProgram(program_);
  mglCheckGLError("glLinkProgram");
  glFlush();
  mglCheckGLError("glFlush");
  if (!CheckLinkStatus(program_, &infoLog_)) {
    Report(listener, this, 11, false);
    SSystem::Trace("failed to link GLSL program.\n");
    return 1;
  }
  // Failing to fetch the binary does not fail the build; it only leaves binaryPresent_ false, and
  // SaveProgramBinary then returns 1.
  if (retrievable) binaryPresent_ = RetrieveProgramBinary(program_, &binaryFormat_, &binaryBytes_);
  if (compute) SSystem::Trace("completed GLSL shader program.\n");
  Report(listener, this, 11, true);
  Report(listener, this, 12, true);
  return 0;
}

// Compute counterpart of CompileProgram with the same return values. It needs an owner whose
// features include compute shaders, so with a null owner the result is -1.
int32_t MGLOpenGLShaderProgram::CompileComputeProgram(const ShaderSourcePiece *pieces, uint64_t count,
                                                      const uint64_t localSize[3], MGLCompileListener *listener) {
  if (program_ || computeShader_) return 1;
  if (!mglGates().glsl || !mglGates().compute || owner_ == nullptr || !owner_->GetFeatures().computeShader) return -1;
  sources_[sourceCompute] = JoinPieces(pieces, count);
  computeShader_ = glCreateShader(GL_COMPUTE_SHADER);
  mglCheckGLError("glCreateShader(GL_COMPUTE_SHADER)");
  if (computeShader_ == 0) {
    Report(listener, this, 0, false);
    SSystem::Trace("failed to create GLSL compute shader.\n");
    return 1;
  }
  Report(listener, this, 7, true);
  SSystem::Trace("compiling GLSL compute shader.\n");
  if (!CompileStage(computeShader_, sources_[sourceCompute], "failed to compile GLSL compute shader.\n", true)) {
    Report(listener, this, 8, false);
    return 1;
  }
  SSystem::Trace("completed GLSL compute shader.\n");
  Report(listener, this, 8, true);
  if (LinkShaders(listener, true) != 0) return 1;
  // Set only after a successful link, together with the group size; a null localSize gives 1 x 1 x
  // 1.
  computeFlag_ = true;
  for (int i = 0; i < 3; ++i) workGroupSize_[i] = localSize ? localSize[i] : 1;
  return 0;
}

// --- Binaries ---

int32_t MGLOpenGLShaderProgram::SaveProgramBinary(S3DShaderBinary *binary) {
  if (!binaryPresent_ || binary == nullptr) return 1;
  // Two 64-bit values make a 16-byte header: the number 1 in bytes 0 to 7 and the binary format
  // from byte 8 on. LoadProgramBinary depends on this layout.
  const uint64_t header[2] = {1, binaryFormat_};
  return binary->SetBlocks(header, sizeof(header), binaryBytes_.data(), binaryBytes_.size()) ? 0 : 1;
}

// Rebuilds the program from a saved binary without any shader objects. A failure after
// glCreateProgram leaves program_ set, so ReleaseProgram has to run before the caller falls back
// to compiling from source.
int32_t MGLOpenGLShaderProgram::LoadProgramBinary(S3DShaderBinary *binary, MGLCompileListener *listener) {
  if (program_ || vertexShader_ || geometryShader_ || fragmentShader_ || computeShader_) return 1;
  if (!mglGates().glsl || !mglGates().programBinary || owner_ == nullptr || !owner_->GetFeatures().programBinary) {
    return -1;
  }
  // The format sits at byte 8 of the header: a shorter header is no program binary.
  if (binary == nullptr || binary->GetHeader().count < 12 || binary->GetBinary().count == 0) return 1;
  program_ = glCreateProgram();
  mglCheckGLError("glCreateProgram");
  if (program_ == 0) {
    Report(listener, this, 9, false);
    SSystem::Trace("failed to create shader program in LoadProgramBinary().\n");
    return 1;
  }
  Report(listener, this, 9, true);
  uint32_t format = 0;
  // Reads bytes 8 to 11, the low half of the 64-bit format on a little-endian machine, which is
  // why 12 header bytes are enough. The copy also avoids an unaligned read.
  std::memcpy(&format, binary->GetHeader().items + 8, 4);
  glProgramBinary(program_, format, binary->GetBinary().items, static_cast<GLsizei>(binary->GetBinary().count));
  if (!mglCheckGLError("glProgramBinary")) {
    Report(listener, this, 10, false);
    return 1;
  }
  Report(listener, this, 10, true);
  // A driver can turn down a binary, for example after a driver update, without raising a GL
  // error; the link status is what shows it.
  if (!CheckLinkStatus(program_, &infoLog_)) {
    Report(listener, this, 11, false);
    return 1;
  }
  Report(listener, this, 11, true);
  Report(listener, this, 12, true);
  return 0;
}

// --- Uniforms ---

int64_t MGLOpenGLShaderProgram::FindUniform(const wchar_t *name) const {
  return FindSortedName(uniforms_.items, uniforms_.count, name,
                        [](const UniformEntry *e) -> const SSystem::SString & { return e->name; });
}

// Gives a named uniform its location, storage and texture or image slots. The first successful
// declaration wins: once an entry has a value, later calls change neither its kind nor its count.
// The program must be linked, because locations come from it.
void MGLOpenGLShaderProgram::DeclareUniform(const wchar_t *name, uint32_t kind, uint64_t count) {
  const int64_t found = FindUniform(name);
  if (found >= 0 && uniforms_.items[found]->value) return;
  if (kind >= kShaderValueKindCount) return;
  SSystem::SString wide(name ? name : L"");
  SSystem::SByteArray utf8;
  const char *nameUTF8 = wide.GetUTF8(utf8);
  const GLint location = glGetUniformLocation(program_, nameUTF8 ? nameUTF8 : "");
  mglCheckGLError("glGetUniformLocation");
  // GL returns -1 for a name that is not an active uniform, including one the compiler optimised
  // away. No value is stored for it.
  if (location < 0) return;
  auto value = std::make_unique<UniformValue>();
  value->location = location;
  // Storage of count zeroed elements (marked changed); a count beyond any uniform array is
  // left out.
  if (count > 65536) return;
  value->SetValue(kind, nullptr, count);
  // Image units are handed out as consecutive ranges: with nextImageUnit_ at 2, an array of 3 gets
  // units 2, 3 and 4 and the next image uniform starts at 5. Textures count in the same way
  // through their own counter.
  if (kind >= uniformImageRead) {
    value->imageUnit = static_cast<uint32_t>(nextImageUnit_);
    value->access = kind == uniformImageRead ? GL_READ_ONLY : kind == uniformImageWrite ? GL_WRITE_ONLY : GL_READ_WRITE;
    nextImageUnit_ += count;
  } else if (kind == uniformTexture) {
    value->firstTextureIndex = nextTextureIndex_;
    nextTextureIndex_ += count;
  }
  // An entry that existed without a value is filled in place, so its index does not change.
  if (found >= 0) {
    uniforms_.items[found]->value = value.release();
  } else {
    auto *entry = new UniformEntry;
    entry->name = wide;
    entry->value = value.release();
    uint32_t at = 0;
    // This second search yields the insertion position that keeps the list sorted.
    FindSortedName(uniforms_.items, uniforms_.count, name,
                   [](const UniformEntry *e) -> const SSystem::SString & { return e->name; }, &at);
    if (!uniforms_.InsertAt(at, entry)) {
      delete entry;
      return;
    }
  }
  uniformsDirty_ = true;
}

// Stores new data for a declared uniform and, when this program is current on the render thread,
// sends it right away. The kind must match the declared one, except that texture data is also
// accepted for the kinds above uniformTexture. Returns 1 for a bad index, an entry without a value
// or a kind mismatch.
int32_t MGLOpenGLShaderProgram::SetUniform(int64_t index, uint32_t kind, const void *data, uint64_t count) {
  UniformEntry *entry = GetUniformEntry(index);
  if (entry == nullptr || entry->value == nullptr || kind >= kShaderValueKindCount) return 1;
  UniformValue *value = entry->value;
  const bool wasDirty = uniformsDirty_;
  const uint32_t element = ShaderValueElementSize(value->kind);
  if (kind == value->kind && kind < uniformTexture) {
    // The count is clipped to the declared one. For an array declared with 4 elements, passing 10
    // writes 4, while passing 2 writes the first two and leaves the others as they were.
    const uint64_t n = (count < value->count ? count : value->count) * element;
    // Equal bytes do not mark the value as changed, which spares an upload in CommitUniforms.
    if (n && data && std::memcmp(value->data, data, n) != 0) {
      std::memcpy(value->data, data, n);
      value->changed = true;
      uniformsDirty_ = true;
    }
  } else if ((kind == value->kind && kind >= uniformTexture) || (kind == uniformTexture && value->kind > uniformTexture)) {
    const uint64_t n = (count < value->count ? count : value->count) * element;
    if (n && data && std::memcmp(value->data, data, n) != 0) std::memcpy(value->data, data, n);
    // Textures are sent again even for the same images: their pixels may have changed.
    value->changed = true;
    uniformsDirty_ = true;
  } else {
    return 1;
  }
  // The glUniform calls act on the program in use and need the context's thread. In all other
  // cases the value stays marked until CommitUniforms.
  if (owner_ && owner_->GetCurrentProgram() == this && owner_->IsOnRenderThread()) {
    if (ApplyUniformValue(value) != 0) return 1;
    // This value has just been sent, so the flag goes back to its earlier state: still true if
    // other values were already waiting, false if this was the only change.
    uniformsDirty_ = wasDirty;
  }
  return 0;
}

// Sends the changed values, or every stored value when all is true. The program has to be the one
// in use, since GL applies uniforms to that one. The lock is the same one EndUse holds while it
// clears image references.
void MGLOpenGLShaderProgram::CommitUniforms(bool all) {
  if (!all && !uniformsDirty_) return;
  SSystem::SCriticalSection::ScopedLock scoped(&lock_);
  for (uint32_t i = 0; i < uniforms_.count; ++i) {
    UniformValue *value = uniforms_.items[i]->value;
    if (value && (all || value->changed)) ApplyUniformValue(value);
  }
  uniformsDirty_ = false;
}

void MGLOpenGLShaderProgram::RestoreDrawState() { CommitUniforms(true); }

// Transposes row-by-row matrices into the column order GL expects and uploads them with the
// transpose argument off. The scratch buffer only grows, so repeated uploads do not allocate
// again.
void MGLOpenGLShaderProgram::UploadMatrices(GLint location, uint64_t count, const float *matrices, int n) {
  const uint64_t floats = count * static_cast<uint64_t>(n * n);
  if (matrixScratch_.size() < floats) matrixScratch_.resize(floats);
  for (uint64_t k = 0; k < count; ++k) {
    for (int r = 0; r < n; ++r) {
      // For n = 2 the input 1, 2, 3, 4 is stored as 1, 3, 2, 4: the element at row 0, column 1
      // moves from index 1 to index 2. The k * n * n term skips the matrices before this one.
      for (int c = 0; c < n; ++c) matrixScratch_[k * n * n + c * n + r] = matrices[k * n * n + r * n + c];
    }
  }
  switch (n) {
    case 2:
      glUniformMatrix2fv(location, static_cast<GLsizei>(count), GL_FALSE, matrixScratch_.data());
      mglCheckGLError("glUniformMatrix2fv");
      break;
    case 3:
      glUniformMatrix3fv(location, static_cast<GLsizei>(count), GL_FALSE, matrixScratch_.data());
      mglCheckGLError("glUniformMatrix3fv");
      break;
    default:
      glUniformMatrix4fv(location, static_cast<GLsizei>(count), GL_FALSE, matrixScratch_.data());
      mglCheckGLError("glUniformMatrix4fv");
      break;
  }
}

void MGLOpenGLShaderProgram::UploadUniformMatrix2(GLint location, uint64_t count, const float *matrices) {
  UploadMatrices(location, count, matrices, 2);
}
void MGLOpenGLShaderProgram::UploadUniformMatrix3(GLint location, uint64_t count, const float *matrices) {
  UploadMatrices(location, count, matrices, 3);
}
void MGLOpenGLShaderProgram::UploadUniformMatrix4(GLint location, uint64_t count, const float *matrices) {
  UploadMatrices(location, count, matrices, 4);
}

// Sends one stored value by its kind, using the plain call for a single element and the array call
// otherwise. It clears the changed mark afterwards, so the next partial commit skips the value.
int32_t MGLOpenGLShaderProgram::ApplyUniformValue(UniformValue *value) {
  if (value == nullptr || value->kind >= kShaderValueKindCount) return 1;
  const GLint l = value->location;
  const GLsizei n = static_cast<GLsizei>(value->count);
  const auto *f = reinterpret_cast<const GLfloat *>(value->data);
  const auto *i = reinterpret_cast<const GLint *>(value->data);
  switch (value->kind) {
    case uniformInt:
      if (n == 1) {
        glUniform1i(l, i[0]);
        mglCheckGLError("glUniform1i");
      } else {
        glUniform1iv(l, n, i);
        mglCheckGLError("glUniform1iv");
      }
      break;
    case uniformFloat:
      if (n == 1) {
        glUniform1f(l, f[0]);
        mglCheckGLError("glUniform1f");
      } else {
        glUniform1fv(l, n, f);
        mglCheckGLError("glUniform1fv");
      }
      break;
    case uniformVector2D:
      if (n == 1) {
        glUniform2f(l, f[0], f[1]);
        mglCheckGLError("glUniform2f");
      } else {
        glUniform2fv(l, n, f);
        mglCheckGLError("glUniform2fv");
      }
      break;
    case uniformVector3D:
      if (n == 1) {
        glUniform3f(l, f[0], f[1], f[2]);
        mglCheckGLError("glUniform3f");
      } else {
        glUniform3fv(l, n, f);
        mglCheckGLError("glUniform3fv");
      }
      break;
    case uniformVector4D:
      if (n == 1) {
        glUniform4f(l, f[0], f[1], f[2], f[3]);
        mglCheckGLError("glUniform4f");
      } else {
        glUniform4fv(l, n, f);
        mglCheckGLError("glUniform4fv");
      }
      break;
    case uniformMatrix2x2: UploadUniformMatrix2(l, value->count, f); break;
    case uniformMatrix3x3: UploadUniformMatrix3(l, value->count, f); break;
    case uniformMatrix4x4: UploadUniformMatrix4(l, value->count, f); break;
    case uniformTexture: ApplySampler(value); break;
    // Kinds without a case of their own land here; the range check at the top has already ruled
    // out numbers past the last kind.
    default: ApplyImages(value); break;
  }
  value->changed = false;
  return 0;
}

void MGLOpenGLShaderProgram::SetVertexAttribPointer(GLint location, GLint size, GLenum type, GLboolean normalized,
                                                    GLsizei stride, const void *offset, GLuint divisor) {
  // GL reports a missing attribute as -1, which the cast to unsigned would turn into a huge index.
  if (location < 0) return;
  glVertexAttribPointer(static_cast<GLuint>(location), size, type, normalized, stride, offset);
  mglCheckGLError("glVertexAttribPointer");
  // Client-array draws set the same divisors draw after draw.
  MGLOpenGLContext::DefaultArrayDivisors *known = owner_ != nullptr ? &owner_->GetDefaultArrayDivisors() : nullptr;
  // Only the divisor call is skipped. The pointer above is set every time, because it also ties
  // the attribute to the array buffer bound at that moment.
  if (known != nullptr && known->Holds(location, divisor)) return;
  glVertexAttribDivisor(static_cast<GLuint>(location), divisor);
  // Recorded only when GL accepted the call; otherwise a failed divisor would be taken as set and
  // never sent again.
  if (mglCheckGLError("glVertexAttribDivisor") && known != nullptr) known->Record(location, divisor);
}

// Zeroes the stored image references: 8 bytes for a single value, the whole storage for an array.
// Callers hold lock_.
void MGLOpenGLShaderProgram::ClearImageReferences(UniformValue *value) {
  if (value->count <= 1) {
    const void *none = nullptr;
    value->SetValue(value->kind, &none, 1);
    std::memset(value->data, 0, 8);
  } else {
    std::memset(value->data, 0, static_cast<size_t>(value->GetByteSize()));
  }
}

// Called when drawing with this program ends. It drops the stored texture and image references and
// unbinds their units, so that later draws do not find them still bound.
void MGLOpenGLShaderProgram::EndUse(MGLOpenGLShaderProgram *) {
  ReleaseDrawState();
  if (nextTextureIndex_ != 0) {
    {
      // The lock covers only the walk over the stored values and is released before the GL calls
      // below.
      SSystem::SCriticalSection::ScopedLock scoped(&lock_);
      for (uint32_t k = 0; k < uniforms_.count; ++k) {
        UniformValue *value = uniforms_.items[k]->value;
        if (value && value->kind == uniformTexture) ClearImageReferences(value);
      }
    }
    for (uint64_t t = 0; t < nextTextureIndex_; ++t) {
      const uint32_t unit = GetCustomTextureUnit(t);
      glActiveTexture(GL_TEXTURE0 + unit);
      mglCheckGLError("glActiveTexture(GL_TEXTUREx)");
      // A unit is unbound only if the context's record says it holds a texture. The record
      // supplies the target to unbind and is then reset, which keeps it in step with GL.
      if (owner_ && unit <= 31) {
        MGLOpenGLContext::TextureUnitRecord &record = owner_->GetTextureUnit(unit);
        if (record.texture != nullptr) {
          glBindTexture(record.target, 0);
          mglCheckGLError("glBindTexture(GL_TEXTURE_2D,0)");
          record = MGLOpenGLContext::TextureUnitRecord{};
        }
      }
    }
    // Leaves unit 0 active, because the loop ends on whichever unit came last.
    glActiveTexture(GL_TEXTURE0);
    mglCheckGLError("glActiveTexture(GL_TEXTURE0)");
  }
  if (mglGates().compute && nextImageUnit_ != 0) {
    SSystem::SCriticalSection::ScopedLock scoped(&lock_);
    for (uint32_t k = 0; k < uniforms_.count; ++k) {
      UniformValue *value = uniforms_.items[k]->value;
      if (value == nullptr || value->kind < uniformImageRead) continue;
      for (uint64_t j = 0; j < value->count; ++j) {
        // Binding texture 0 empties the image unit. A value with imageUnit 2 and count 3 clears
        // units 2, 3 and 4, the range it was given in DeclareUniform.
        glBindImageTexture(static_cast<GLuint>(value->imageUnit + j), 0, 0, GL_FALSE, 0, value->access, value->format);
        mglCheckGLError("glBindImageTexture");
      }
      ClearImageReferences(value);
    }
  }
}

}  // namespace MovenaGL
