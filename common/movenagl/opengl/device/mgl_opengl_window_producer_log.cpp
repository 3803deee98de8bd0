// The window producer's GL information log, "opengl_error.log" in the host's cache folder.
#include <time.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string>

#include "common/movenagl/opengl/device/mgl_opengl_window_producer.h"
#include "common/movenagl/opengl/shader/program_cache.h"
#include "system/file/s_file.h"
#include "system/file/s_file_opener.h"
#include "system/string/s_string.h"

namespace MovenaGL {

namespace {

// Writes the bytes without a terminator and ignores the result, so a failed write does not disturb
// the caller.
void ErrorLogWrite(SSystem::SFileInterface *file, const std::string &text) {
  file->Write(text.data(), text.size());
}

// The result is copied into a string of its own before the local byte array goes away. A failed
// conversion gives an empty string, which adds nothing to the log.
std::string ErrorLogUTF8(const wchar_t *text) {
  SSystem::SString s(text);
  SSystem::SByteArray bytes;
  const char *utf8 = s.GetUTF8(bytes);
  return utf8 ? std::string(utf8) : std::string();
}

}  // namespace

void MGLOpenGLWindowProducer::WriteErrorLog(const wchar_t *format, ...) {
  if (format == nullptr) return;
  if (errorLog_ == nullptr) {
    const std::string folder = mglGetProgramCacheFolder();
    if (folder.empty()) return;
    const SSystem::SString path((folder + "/opengl_error.log").c_str());
    auto *file = new SSystem::SFile;
    SSystem::SString wide(path);
    if (file->Open(wide.GetWideCharArray(), SSystem::OpenCreate | SSystem::OpenWrite) != 0) {
      delete file;
      return;
    }
    // Set only once the file is open, so a non-null pointer means an open log, which is what
    // IsErrorLogOpen reports.
    errorLog_ = file;
    const time_t now = time(nullptr);
    struct tm local {};
    // Fills the local structure instead of the static one that localtime shares between threads.
    localtime_r(&now, &local);
    char header[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024/01. The header takes
    // 25 characters with a four-digit year, well within the buffer.
    std::snprintf(header, sizeof(header), "\r\n%04d/%02d/%02d %02d:%02d:%02d\r\n\r\n", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    ErrorLogWrite(errorLog_, header);
  }
  wchar_t line[1024];
  va_list arguments;
  va_start(arguments, format);
  // The limit is counted in wide characters, not bytes: 1024 with the terminator, whatever the
  // size of wchar_t.
  const int written = std::vswprintf(line, sizeof(line) / sizeof(line[0]), format, arguments);
  va_end(arguments);
  // Unlike snprintf, vswprintf returns a negative value when the text does not fit, so a line of
  // more than 1023 characters is dropped whole, not cut. A log opened by this call stays open with
  // its header.
  if (written < 0) return;
  ErrorLogWrite(errorLog_, ErrorLogUTF8(line));
}

// Reports the stored limits and features, so they must have been probed before this runs.
void MGLOpenGLWindowProducer::WriteCapabilityLog() {
  const Limits &l = GetLimits();
  const ProbeFeatures &f = GetFeatures();
  // The casts make the arguments plain int, as %d requires; a variadic call does not convert them
  // to match the format.
  WriteErrorLog(L"\r\nOpenGL version: %d.%d\r\n", static_cast<int>(GetVersionMajor()), static_cast<int>(GetVersionMinor()));
  const struct {
    const wchar_t *format;
    int value;
  } rows[] = {{L"max multi texture units: %d\r\n", l.multiTextureUnits},
              {L"max texture images: %d\r\n", l.textureImageUnits},
              {L"max vertex shader texture images: %d\r\n", l.vertexTextureImageUnits},
              {L"max combined texture images: %d\r\n", l.combinedTextureImageUnits},
              {L"max texture size: %d\r\n", l.maxTextureSize},
              {L"max 3D texture size: %d\r\n", l.max3DTextureSize},
              {L"max Cubemap texture size: %d\r\n", l.maxCubeMapSize},
              {L"max vertex attributes: %d\r\n", l.maxVertexAttributes},
              {L"max varying vectors: %d\r\n", l.maxVaryingVectors},
              {L"max vertex uniform vectors: %d\r\n", l.maxVertexUniformVectors},
              {L"max fragment uniform vectors: %d\r\n", l.maxFragmentUniformVectors},
              {L"max draw buffers: %d\r\n", l.maxDrawBuffers},
              {L"max color attachments: %d\r\n", l.maxColorAttachments},
              {L"supported VAO: %d\r\n", f.vertexArrayObject ? 1 : 0},
              {L"supported texture non power of 2: %d\r\n", f.nonPowerOf2 ? 1 : 0},
              {L"supported depth texture: %d\r\n", f.depthTexture ? 1 : 0},
              {L"supported multi sampling: %d\r\n", f.multisample ? 1 : 0},
              {L"supported cube texture: %d\r\n", f.cubeMap ? 1 : 0},
              {L"supported texture compression s3tc: %d\r\n", f.s3tc ? 1 : 0},
              {L"supported element index uint: %d\r\n", f.elementIndexUint ? 1 : 0},
              {L"supported texture float: %d\r\n", f.floatTexture ? 1 : 0},
              {L"supported color buffer float: %d\r\n", f.floatColorBuffer ? 1 : 0},
              {L"supported geometry shader: %d\r\n", f.shadingLanguage320 ? 1 : 0},
              {L"supported compute shader: %d\r\n", f.computeShader ? 1 : 0}};
  // Each format must hold exactly one %d, because a single int is passed with it. Rows are written
  // by separate calls, so one that fails does not stop the rest.
  for (const auto &row : rows) WriteErrorLog(row.format, row.value);
}

}  // namespace MovenaGL
