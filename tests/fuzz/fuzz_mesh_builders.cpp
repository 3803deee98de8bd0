// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Mesh builders driven by bytes: the first picks the builder, then groups of five bytes set a
// parameter (its index, then a 32-bit value used as an integer, a real in [-4, 4) scaled by
// a power of ten, a flag or a choice), and the builder builds into a real mesh buffer of two
// slots.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/items/meshes/builders/s3d_cascade_plane_mesh_controller.h"
#include "scene3d/items/meshes/builders/s3d_polyhedron_mesh_controller.h"
#include "scene3d/items/meshes/builders/s3d_standard_mesh_controller.h"
#include "scene3d/items/meshes/builders/s3d_tree_mesh_builder_controller.h"
#include "system/string/s_string_array.h"

using MovenaGL::S3DMeshBufferItemSerializer;
using MovenaGL::S3DSceneComposer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  S3DSceneComposer::Controller *builder = nullptr;
  switch (data[0] % 4) {
    case 0: builder = new MovenaGL::S3DStandardMeshController; break;
    case 1: builder = new MovenaGL::S3DPolyhedronMeshController; break;
    case 2: builder = new MovenaGL::S3DCascadePlaneMeshController; break;
    default: builder = new MovenaGL::S3DTreeMeshBuilderController; break;
  }
  const int64_t parameters = static_cast<int64_t>(builder->GetParameterCount());
  for (size_t at = 1; at + 5 <= size; at += 5) {
    const int64_t index = data[at] % (parameters + 1);
    int32_t value;
    std::memcpy(&value, data + at + 1, 4);
    const double real = (static_cast<double>(value & 0xFFFF) / 8192.0 - 4.0) * ((value >> 16 & 3) == 3 ? 1e6 : 1.0);
    switch (builder->GetParameterType(index)) {
      case S3DSceneComposer::typeInteger: builder->SetIntegerValue(index, value); break;
      case S3DSceneComposer::typeBoolean: builder->SetBooleanValue(index, (value & 1) != 0); break;
      case S3DSceneComposer::typeSelector: {
        SSystem::SStringArray choices;
        builder->ListValueChoices(index, choices);
        if (choices.GetLength() != 0) builder->SetStringValue(index, choices[static_cast<uint32_t>(value) % choices.GetLength()]->GetWideCharArray());
        break;
      }
      case S3DSceneComposer::typeScalar: builder->SetRealValue(index, real); break;
      default: {
        S3DSceneComposer::Vector3 v;
        for (double &c : v.v) c = real;
        builder->SetVectorValue(index, v);
        const double pair[2] = {real, -real};
        builder->SetValue(index, pair, 16);
      }
    }
  }
  S3DMeshBufferItemSerializer item;
  item.SetIntegerValue(S3DMeshBufferItemSerializer::indexMaterialCount, 2);
  item.AddController(builder);
  item.PrepareInScene(nullptr);
  item.OnRenderPhase(nullptr, 2);
  return 0;
}
