// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Mesh-editor lists from block bytes: the input is read as a "degenerate_set" block and as an
// "edge_set" block, and its bytes then drive list removals, appends, assigns, range removals
// from seams and seam merges whose cover tests read the degenerate lists read above.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "scene3d/composer/mesh_lists/s3d_mesh_index_lists.h"
#include "scene3d/composer/mesh_lists/s3d_mesh_seams.h"

namespace {

using namespace MovenaGL;

class Bytes {
 public:
  Bytes(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  uint32_t Next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const uint32_t bytes = size > 1u << 20 ? 1u << 20 : static_cast<uint32_t>(size);
  S3DMeshPatchBase patches[2];
  patches[0].degenerateSet.ReadBlock(data, bytes);
  S3DReadEdgeSetBlock(patches[0].edges, data, bytes);
  patches[1].degenerateSet.Assign(patches[0].degenerateSet);
  // The map names lists by number plus 1; any value, even past the lists.
  for (S3DMeshPatchBase &patch : patches) {
    patch.degenerateMap.Resize(64);
    for (uint32_t i = 0; i < 64 && i < bytes; ++i) patch.degenerateMap[i] = data[i] % 6;
  }
  S3DMeshSeamList target, source;
  Bytes ops(data, bytes < 4096 ? bytes : 4096);
  for (int step = 0; step < 512 && ops.More(); ++step) {
    const uint32_t op = ops.Next() % 8;
    S3DMeshPatchBase *patch = &patches[ops.Next() % 2];
    switch (op) {
      case 0: patch->degenerateSet.RemoveList(ops.Next() % 8); break;
      case 1: {
        const uint32_t indices[3] = {ops.Next(), ops.Next(), ops.Next()};
        patch->degenerateSet.AppendList(ops.Next(), indices, ops.Next() % 4);
        break;
      }
      case 2: patches[0].degenerateSet.Assign(patches[1].degenerateSet); break;
      case 3: {
        S3DMeshSeamList &list = ops.Next() % 2 ? target : source;
        auto seam = std::make_unique<S3DMeshSeam>();
        const uint32_t n = ops.Next() % 5;
        for (uint32_t i = 0; i < n; ++i) seam->points.Append(S3DMeshSeamPoint{&patches[ops.Next() % 2], ops.Next() % 16});
        list.Append(std::move(seam));
        break;
      }
      case 4: target.MergeSeams(source); break;
      case 5: {
        const uint64_t first = ops.Next() % 16;
        const uint32_t count = ops.Next() % 8;
        for (uint32_t i = 0; i < target.GetLength(); ++i) {
          if (S3DMeshSeam *seam = target.GetSeam(i)) seam->RemoveVertexRange(patch, first, count);
        }
        break;
      }
      case 6: source.Resize(ops.Next() % 6); break;
      case 7: target.Assign(source); break;
    }
  }
  target.MergeSeams(target);
  return 0;
}
