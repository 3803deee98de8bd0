// The "simple_mesh_reductor" controller: the running mesh becomes one thinned patch per material
// slot in use (reducted_0 ... reducted_3), each pass collapsing the vertices of flat regions.
#pragma once

#include <cstdint>

#include "scene3d/mesh_editor/editor/s3d_mesh_controller.h"

namespace MovenaGL {

class S3DSimpleMeshReductionController : public S3DMeshController {
  BSL_DECLARE_RUNTIME_CLASS(S3DSimpleMeshReductionController)

 public:
  enum Index : int64_t { indexReducing, indexRepetition };
  // Passes beyond this many have no effect.
  static constexpr int32_t kMaxPasses = 8;

  S3DSimpleMeshReductionController();

  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;

  S3DMeshEditor *ApplyToMesh(S3DMeshEditor *work, S3DMeshEditor *source) override;

  // The passes the last ApplyToMesh ran on its last slot.
  int32_t GetLastPassCount() const { return lastPasses_; }

 private:
  double reducing_ = 0.5;
  int32_t repetition_ = 1;
  int32_t lastPasses_ = 0;
};

}  // namespace MovenaGL
