// The reader of glTF binary (GLB) files, VRM included. tinygltf parses the container and the
// JSON; everything after that is the importer's. It tells what went wrong only through the
// two report operations, whose bodies here do nothing.
#pragma once

#include <tiny_gltf.h>

#include <cstdint>
#include <string>

#include "scene3d/model/s3d_model_file_hooks.h"
#include "system/object/s_array.h"

namespace MovenaGL {

// One vertex as the engine's vertex pools hold it.
struct S3DGLTFVector {
  float v[4];
};

class S3DModelGLTFImporter : public S3DModelLoaderInterface {
 public:
  S3DModelGLTFImporter();
  ~S3DModelGLTFImporter() override;
  S3DModelGLTFImporter(const S3DModelGLTFImporter &) = delete;
  S3DModelGLTFImporter &operator=(const S3DModelGLTFImporter &) = delete;

  bool IsSupportedExtension(const wchar_t *extension) const override;
  bool IsSupportedMIME(const wchar_t *mimeType) const override;
  // 0 when the file parsed, 1 when it did not (the model is then untouched).
  int32_t ReadModel(S3DModelBuffer *model, SSystem::SFileInterface *stream) override;

  virtual void ReportError(const wchar_t *text) { (void)text; }
  virtual void ReportWarning(const wchar_t *text) { (void)text; }

  // Float VEC3 or VEC4 into vectors (VEC4 divided by a nonzero w, the fourth float 0). False
  // for any other form and for an accessor whose elements do not all lie inside its buffer.
  static bool ReadAccessorVectors(const std::vector<tinygltf::Buffer> &buffers,
                                  const std::vector<tinygltf::BufferView> &views, SSystem::SArray<S3DGLTFVector> &out,
                                  const tinygltf::Accessor &accessor);
  // Every component of a float or double accessor as doubles, matrices column by column;
  // other component types give zeros. False for an unknown element type or data outside.
  static bool ReadAccessorDoubles(const std::vector<tinygltf::Buffer> &buffers,
                                  const std::vector<tinygltf::BufferView> &views, SSystem::SArray<double> &out,
                                  const tinygltf::Accessor &accessor);
  // A number member of an extension object, or the fallback for anything else.
  static double GetNumberProperty(const tinygltf::Value &value, const char *key, double fallback);

 protected:
  void ReportUTF8Error(const std::string &text);
  void ReportUTF8Warning(const std::string &text);

  bool loaded = false;
  tinygltf::Model gltfModel;
  S3DModelBuffer *targetModel = nullptr;
  double axisConversion[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  float axisConversionMatrix[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
  float axisConversionInverse[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
  double frameRate = 60.0;
};

}  // namespace MovenaGL
