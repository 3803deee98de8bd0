// How a model buffer reaches the model-file readers and writers, which live above it: the
// model-file code installs the table at start-up. Without it, reading and writing fail.
#pragma once

#include <cstdint>

namespace SSystem {
class SFileInterface;
}

namespace MovenaGL {

class S3DModelBuffer;

// Where a reader's error texts about a file go (what it could not read, and why).
class S3DModelReportSink {
 public:
  virtual ~S3DModelReportSink() = default;
  virtual void ReportModelError(const wchar_t *text) = 0;
};

class S3DModelLoaderInterface {
 public:
  virtual ~S3DModelLoaderInterface() = default;
  // The reader's error texts go there from now on (none by default).
  void SetReportSink(S3DModelReportSink *sink) { reportSink_ = sink; }
  // Whether the file extension (no dot) or the MIME type names this reader's format.
  virtual bool IsSupportedExtension(const wchar_t *extension) const {
    (void)extension;
    return false;
  }
  virtual bool IsSupportedMIME(const wchar_t *mimeType) const {
    (void)mimeType;
    return false;
  }
  // 0, or the reader's error code.
  virtual int32_t ReadModel(S3DModelBuffer *model, SSystem::SFileInterface *stream) = 0;

 protected:
  S3DModelReportSink *reportSink_ = nullptr;
};

class S3DModelSaverInterface {
 public:
  virtual ~S3DModelSaverInterface() = default;
  virtual bool IsSupportedMIME(const wchar_t *mimeType) const {
    (void)mimeType;
    return false;
  }
  // How textures are written beside an XML model: their image format, the extension of their
  // files and the option handed to the image encoder (null keeps the writer's own).
  virtual void SetTextureOutput(const wchar_t *imageMimeType, const wchar_t *extension, const uint64_t *encoderOption) {
    (void)imageMimeType;
    (void)extension;
    (void)encoderOption;
  }
  virtual int32_t WriteModel(SSystem::SFileInterface *stream, S3DModelBuffer *model) = 0;
};

// Each maker answers a new object the caller deletes, or null.
struct S3DModelFileHooks {
  // The loader factory by MIME type and by extension: null for what they do not know.
  S3DModelLoaderInterface *(*createLoader)(const wchar_t *mimeType);
  S3DModelLoaderInterface *(*createLoaderByExtension)(const wchar_t *extension);
  S3DModelLoaderInterface *(*makeBinaryReader)();
  S3DModelLoaderInterface *(*makeXMLReader)();
  // The binary writer, its embedded textures of the image MIME type given.
  S3DModelSaverInterface *(*makeBinaryWriter)(const wchar_t *imageMimeType);
  S3DModelSaverInterface *(*makeXMLWriter)();
};

// The table stays the caller's; null removes it.
void S3DSetModelFileHooks(const S3DModelFileHooks *hooks);
const S3DModelFileHooks *S3DGetModelFileHooks();

}  // namespace MovenaGL
