// fuzz-libs: ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Byte-driven call sequences on a render buffer: adds with script-chosen counts and indices,
// updates, bones, morphs, pools, transformations, replay into a recording target, clears.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/movenagl/render/buffer/s3d_primitive_merger.h"
#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "tests/movenagl/render/recording_target.h"

namespace {

// Reads past the end give 0, so a step that starts on the last byte still completes; Empty then
// ends the loop.
class Bytes {
 public:
  Bytes(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return position_ >= size_; }
  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  // Signed eighths from -16 to 15.875 (0x80 gives -16), so never NaN or infinite.
  float Float() { return static_cast<float>(static_cast<int8_t>(Byte())) / 8.0f; }
  // Mostly small; now and then the whole 32-bit range.
  uint64_t Count() {
    // 0xFF introduces four more bytes, most significant first: FF 00 01 00 00 gives 65536. Other
    // values give 0 to 23, for example 50 gives 2.
    const uint8_t b = Byte();
    if (b == 0xFF) {
      uint32_t v = 0;
      for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
      return v;
    }
    return b % 24;
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t position_ = 0;
};

// Arrays sized for the counts (the caller's side of the contract); values from the input.
struct Arrays {
  std::vector<float> positions, texCoords;
  std::vector<uint32_t> colours, indices;
  void Fill(Bytes &in, uint64_t vertices, uint64_t indexCount) {
    // Array sizes stop at 4096 to bound memory. A caller with a larger count must not pass these
    // arrays along with that count, which is why cases 0 and 6 test both counts.
    const uint64_t v = vertices > 4096 ? 4096 : vertices;
    const uint64_t c = indexCount > 4096 ? 4096 : indexCount;
    positions.assign(v * 4, 0.0f);
    for (float &f : positions) f = in.Float();
    texCoords.assign(v * 2, 0.5f);
    colours.assign(v * 2, 0xFFFFFFFF);
    indices.assign(c, 0);
    // With three vertices this gives 0 to 4, of which 3 and 4 are out of range. Adding 2 also
    // keeps the divisor from being zero when there are no vertices.
    for (uint32_t &i : indices) i = in.Byte() % (v + 2);  // now and then out of range
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Bytes in(data, size);
  MovenaGL::S3DRenderBuffer buffer;
  MovenaGL::S3DRenderBuffer source;
  const float tri[12] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
  source.AddIndexedTriangleList(nullptr, 0, 1, 3, tri, nullptr, nullptr, nullptr, nullptr);
  buffer.SetBufferControlFlags(in.Byte() & 1);
  buffer.EnableDepthOrdering(in.Byte() & 1);
  Arrays a;
  // Declared after buffer, so the variants are destroyed before the buffer that created them.
  std::vector<std::unique_ptr<MovenaGL::S3DVertexVariantBuffer>> variants;
  for (int step = 0; step < 64 && !in.Empty(); ++step) {
    const uint8_t op = in.Byte() % 18;
    // Read for every step, even where the operation ignores it, and free to name a mesh that does
    // not exist.
    const int64_t mesh = in.Byte() % 6;
    switch (op) {
      case 0: {
        const int32_t type = in.Byte() % 7;
        const uint64_t v = in.Count(), c = in.Count();
        a.Fill(in, v, c);
        if (v <= 4096 && c <= 4096) {
          const uint32_t flags = in.Byte() & 0x701;
          buffer.AddIndexedPrimitiveList(nullptr, flags, type, c, v, a.positions.data(), nullptr,
                                         (flags & 0x400) ? a.texCoords.data() : nullptr, nullptr,
                                         (in.Byte() & 1) ? a.indices.data() : nullptr);
        } else {
          // Fill stopped at 4096, so at least one count is larger than its array; null pointers
          // are passed instead.
          buffer.AddIndexedPrimitiveList(nullptr, 0, type, c, v, nullptr, nullptr, nullptr, nullptr, nullptr);
        }
        break;
      }
      case 1: {
        const uint64_t n = in.Count() % 64;
        // A strip of n triangles has n + 2 corners: n = 5 needs 7.
        a.Fill(in, n + 2, 0);
        buffer.AddTriangleStrip(nullptr, in.Byte() & 0x700, static_cast<uint32_t>(n), a.positions.data(), nullptr,
                                a.texCoords.data(), a.colours.data());
        break;
      }
      case 2:
        buffer.AddVertexBuffer(nullptr, in.Byte() & 1, &source, in.Byte() % 3, static_cast<int8_t>(in.Byte()) % 3, 0,
                               nullptr, nullptr);
        break;
      case 3: {
        // Braced initialisers are evaluated left to right, so the bytes are taken in a fixed
        // order. The matrix is a diagonal scale whose first two factors can be zero or negative.
        const double m[9] = {in.Float(), 0, 0, 0, in.Float(), 0, 0, 0, 1};
        const double p[3] = {in.Float(), in.Float(), in.Float()};
        const MovenaGL::Color3D colour{0x00FFFFFF, in.Byte()};
        if (in.Byte() & 1) {
          buffer.AppendMatrixTransformation(m, p, &colour, in.Byte() * 2);
        } else {
          buffer.SetMatrixTransformation(m, p, nullptr, in.Byte());
        }
        break;
      }
      case 4:
        (in.Byte() & 1) ? buffer.PushTransformation() : buffer.PopTransformation();
        break;
      case 5: {
        const float value[16] = {};
        buffer.SetCustomShaderUniform(L"u", in.Byte() % 14, value, in.Byte() % 2);
        break;
      }
      case 6: {
        const uint64_t c = in.Count(), v = in.Count();
        a.Fill(in, v, c);
        if (v <= 4096 && c <= 4096) {
          buffer.UpdateIndexedPrimitiveList(mesh, 0, c, v, a.positions.data(), nullptr, nullptr, nullptr,
                                            (in.Byte() & 1) ? a.indices.data() : nullptr);
        }
        break;
      }
      case 7: {
        const uint64_t n = in.Count() % 16;
        // Up to 15 triangles with three indices each; the vertex count of 4 makes the indices run
        // from 0 to 5.
        a.Fill(in, 4, n * 3);
        buffer.UpdateSubIndexedTriangleList(mesh, in.Byte() % 5, 0, n, a.indices.data());
        break;
      }
      case 8: {
        MovenaGL::MeshInfo info{};
        if (buffer.GetMeshInfoAt(&info, mesh, 0, 0, 0) != 0) break;
        std::vector<float> weights(info.countVertex, in.Float());
        std::vector<uint32_t> joints(info.countVertex, in.Byte() % 4);
        // Both entries share one array, which is enough for the one or two maps asked for below.
        const float *maps[2] = {weights.data(), weights.data()};
        const uint32_t *jointMaps[2] = {joints.data(), joints.data()};
        if (in.Byte() & 1) {
          buffer.SetBoneJointMap(mesh, in.Byte() % 4, 1 + in.Byte() % 2, jointMaps);
        }
        buffer.SetBoneWeightMap(mesh, 1 + in.Byte() % 2, maps);
        break;
      }
      case 9: {
        std::vector<float> bones(4 * 12, 0.0f);
        // Each matrix takes 12 floats in rows of four, and offsets 0, 5 and 10 are its diagonal;
        // bone 1 sets 12, 17 and 22. One byte gives a uniform scale.
        for (int i = 0; i < 4; ++i) bones[i * 12] = bones[i * 12 + 5] = bones[i * 12 + 10] = in.Float();
        const float shifts[12] = {1, 2, 3};
        buffer.SetBoneMatrix(mesh, in.Byte() % 5, bones.data(), (in.Byte() & 1) ? shifts : nullptr);
        break;
      }
      case 10:
        buffer.AllocateMorphing(mesh, in.Count() % 8);
        break;
      case 11: {
        MovenaGL::MeshInfo info{};
        if (buffer.GetMeshInfoAt(&info, mesh, 0, 0, 0) != 0) break;
        a.Fill(in, info.countVertex, 0);
        buffer.SetMorphingTargetMesh(mesh, in.Byte() % 4, in.Count(), a.positions.data(), nullptr, nullptr, nullptr);
        std::vector<float> weights(info.countVertex, in.Float());
        buffer.SetMorphingTargetWeight(mesh, in.Byte() % 4, weights.size(), weights.data());
        break;
      }
      case 12: {
        // The remainder of a signed byte is -3 to 3, so the first target can be negative. The
        // count passed below is 0 to 4, within the four entries.
        const int64_t targets[4] = {static_cast<int8_t>(in.Byte()) % 4, in.Byte() % 4, -1, in.Byte() % 5};
        const float weights[4] = {in.Float(), in.Float(), in.Float(), in.Float()};
        buffer.SetMorphingApplication(mesh, targets, weights, in.Byte() % 5);
        break;
      }
      case 13: {
        MovenaGL::PrimitiveBuffer storage{};
        const int32_t type = in.Byte() % 6;
        const uint64_t v = in.Count() % 300, c = in.Count() % 300;
        if (buffer.AllocatePrimitiveBuffer(&storage, type, c, v) != 0) break;
        // The largest index equals v, one past the last vertex; adding 1 also avoids dividing by
        // zero when v is 0.
        for (uint64_t i = 0; i < c; ++i) storage.pIndexedList[i] = in.Byte() % (v + 1);
        // Storage that was allocated goes to exactly one of these calls: it is either added to the
        // buffer or freed.
        if (in.Byte() & 1) {
          buffer.AddPrimitiveBuffer(nullptr, 0, type, &storage, c, v);
        } else {
          buffer.FreePrimitiveBuffer(&storage);
        }
        break;
      }
      case 14: {
        render_test::RecordingTarget target;
        float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        buffer.RenderBufferTo(&target, in.Byte(), 0, -1, in.Byte() % 2, matrix, nullptr);
        buffer.RenderProgressively(&target, 0);
        break;
      }
      case 15:
        (in.Byte() & 1) ? buffer.ClearBuffer() : buffer.Flush();
        break;
      case 16:
        // At most four variants exist. Only the newest has its mesh switch changed, while the
        // update picks any of them, so an older one can be applied after the buffer has changed.
        if (variants.size() < 4) variants.emplace_back(buffer.CreateVariantBuffer());
        if (!variants.empty()) {
          variants.back()->EnableToRenderMesh(0, -1, in.Byte() & 1);
          buffer.UpdateVertexVariant(variants[in.Byte() % variants.size()].get(), 0, -1);
        }
        break;
      case 17:
        buffer.MergeAllPrimitives();
        buffer.EnableToRenderMesh(in.Byte() % 3, static_cast<int8_t>(in.Byte()) % 4, in.Byte() & 1);
        break;
    }
  }
  float lo[3], hi[3];
  // Runs last on whatever state the steps left, including a buffer that was never filled.
  buffer.GetCircumscribedParallelepiped(lo, hi);
  return 0;
}
