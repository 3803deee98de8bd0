// A render-buffer interface that writes down every call it gets, for replay tests.
#pragma once

#include <string>
#include <vector>

#include "common/movenagl/render/s3d_render_buffer_interface.h"

namespace render_test {

// Nothing is drawn or composed: a call leaves its name in the log, and the two Add methods also
// copy their data, so a test can compare order and content after a replay.
class RecordingTarget : public MovenaGL::S3DRenderBufferInterface {
 public:
  // Serves both kinds of add. Fields that do not apply keep their zero or empty start, so a
  // vertex-buffer entry has no vertices or flags.
  struct Add {
    int32_t type;
    uint64_t vertexCount;
    // Packed to three floats although the input has four per vertex: the x of vertex v is at v *
    // 3.
    std::vector<float> positions;      // x, y, z of each vertex
    uint64_t instanceCount = 0;
    std::vector<float> instanceMatrices;
    uint32_t flags = 0;
    uint64_t indexCount = 0;
    std::vector<uint32_t> colours;  // multiply, add per vertex
    MovenaGL::S3DMaterial *material = nullptr;
  };

  std::vector<std::string> calls;
  std::vector<Add> adds;
  // When false, GetOptionalFeature reports nothing.
  bool reportsContextSet = true;

  int32_t AttachCustomShader(MovenaGL::S3DCustomShader *) override { return Note("shader"); }
  int32_t SetMatrixTransformation(const double *, const double *position, const MovenaGL::Color3D *,
                                  uint32_t) override {
    // Only the last position is kept, and it must not be null. Append, push and pop leave it
    // alone, so it is not the composed position.
    lastPosition[0] = position[0];
    lastPosition[1] = position[1];
    lastPosition[2] = position[2];
    return Note("matrix");
  }
  int32_t AppendMatrixTransformation(const double *, const double *, const MovenaGL::Color3D *,
                                     uint32_t) override {
    return Note("append");
  }
  int32_t PushTransformation() override { return Note("push"); }
  int32_t PopTransformation() override { return Note("pop"); }
  int32_t SetCustomShaderUniform(const wchar_t *name, uint32_t, const void *, uint64_t) override {
    std::string n;
    // Each character is cut to one byte, which keeps ASCII names intact; a null name gives
    // "uniform " with nothing after it.
    for (const wchar_t *p = name; p && *p; ++p) n.push_back(static_cast<char>(*p));
    return Note("uniform " + n);
  }
  int32_t ResetCustomShaderUniform() override { return Note("reset-uniforms"); }
  int32_t SetOptionalFeature(int32_t feature, int32_t, const void *, uint64_t) override {
    return Note("feature " + std::to_string(feature));
  }
  int32_t GetOptionalFeature(int32_t feature, int32_t, void *out, uint64_t size) override {
    // Refuses with 1 for another feature or an output under 64 bytes. Queries are not noted in the
    // log, whether they succeed or not.
    if (!reportsContextSet || feature != MovenaGL::featureContextSet || size < 64) return 1;
    *static_cast<MovenaGL::OptionalContextSet *>(out) = MovenaGL::DefaultContextSet();
    return 0;
  }
  int32_t AddIndexedPrimitiveList(MovenaGL::S3DMaterial *material, uint32_t flags, int32_t type,
                                  uint64_t indexCount, uint64_t vertexCount, const float *positions,
                                  const float *, const float *, const uint32_t *colours,
                                  const uint32_t *) override {
    Add add{};
    add.type = type;
    add.vertexCount = vertexCount;
    add.flags = flags;
    add.indexCount = indexCount;
    add.material = material;
    for (uint64_t i = 0; i < vertexCount; ++i) {
      // Steps by 4 in the source and skips the fourth float.
      for (int k = 0; k < 3; ++k) add.positions.push_back(positions[i * 4 + k]);
    }
    // Two words per vertex; without colours the list stays empty.
    if (colours != nullptr) add.colours.assign(colours, colours + vertexCount * 2);
    adds.push_back(add);
    return Note("list");
  }
  int32_t AddVertexBuffer(MovenaGL::S3DMaterial *material, uint32_t, MovenaGL::S3DVertexBufferInterface *, int64_t,
                          int64_t, uint64_t instanceCount, const float *matrices,
                          const MovenaGL::Color3D *) override {
    Add add{};
    add.type = MovenaGL::primitiveVertexBuffer;
    add.material = material;
    add.instanceCount = instanceCount;
    // Sixteen floats per instance. With null matrices the count is still recorded, so the two can
    // disagree.
    if (matrices != nullptr) add.instanceMatrices.assign(matrices, matrices + instanceCount * 16);
    adds.push_back(add);
    return Note("vertex-buffer");
  }

  double lastPosition[3] = {0, 0, 0};

  int Count(const std::string &name) const {
    int n = 0;
    // Matches the whole text, so "uniform" alone does not count "uniform x".
    for (const std::string &c : calls) n += c == name;
    return n;
  }

 private:
  // Its 0 is the success code that the noted calls hand back to the replay.
  int32_t Note(const std::string &call) {
    calls.push_back(call);
    return 0;
  }
};

}  // namespace render_test
