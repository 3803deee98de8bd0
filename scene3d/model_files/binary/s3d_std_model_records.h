// The fixed records of the standard binary model file, byte for byte as stored (little-endian).
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene3d/model/s3d_phys_material_param.h"

namespace MovenaGL::std_model {

constexpr uint32_t kFileID = 0x3001201;
constexpr uint32_t kLegacyFileID = 0x3001200;
constexpr const char *kDescription = "RuxalTez4 standard model file";
// Marks an index field that refers to nothing, such as the parent of a root bone or an unused
// texture layer, since 0 is a valid index.
constexpr uint32_t kNoIndex = 0xFFFFFFFF;

// A surface record is 128 bytes long, but only the first 124 carry attributes; the saver leaves
// the last four zero.
constexpr uint32_t kSurfaceAttributeBytes = 128;
constexpr uint32_t kSurfaceAttributeUsed = 124;

struct LayerEntry {
  uint32_t textureId;
  uint32_t flags;
  float apply;
  float param1;
  uint8_t reserved[16];
};
// The entries start at byte 16, so 15 entries of 32 bytes end at 496. An entry's place is its
// layer number and count is one past the last used layer, so unused entries can lie below it.
struct TextureLayers {
  int32_t count;
  uint8_t reserved[12];
  LayerEntry entries[15];
};
static_assert(sizeof(LayerEntry) == 32);
static_assert(sizeof(TextureLayers) == 496);
static_assert(offsetof(TextureLayers, entries) == 16);

struct MeshInfo {
  uint32_t material;
  uint32_t primitiveCount;
  uint32_t vertexCount;
  uint32_t flags;
  float density;
  uint32_t primitiveType;
  uint32_t attributeCount;
  uint32_t reserved;
};
static_assert(sizeof(MeshInfo) == 32);

struct GroupInfo {
  uint32_t firstMesh;
  uint32_t meshCount;
  double center[3];
};
static_assert(sizeof(GroupInfo) == 32);

// The head of a morph mesh and of a division: 12 bytes of fields and 20 reserved.
struct ListHead {
  uint32_t name;
  uint32_t count1;
  uint32_t count2;
  uint8_t reserved[20];
};
static_assert(sizeof(ListHead) == 32);

#pragma pack(push, 4)
struct PhysMaterial {
  double values[10];
  uint32_t exFlags1;
  uint32_t exFlags2;
};
// The 40 bytes before physics and its own 88 put the matrix at byte 128, and its 64 bytes end the
// record at 192.
struct BoneInfo {
  uint32_t name;
  uint32_t parent;
  float position[3];
  float handle[3];
  uint32_t flags;
  uint32_t physicsReference;
  PhysMaterial physics;
  float originalMatrix[16];
};
#pragma pack(pop)
static_assert(sizeof(PhysMaterial) == 88);
static_assert(sizeof(BoneInfo) == 192);
static_assert(offsetof(BoneInfo, flags) == 32);
static_assert(offsetof(BoneInfo, physics) == 40);
static_assert(offsetof(BoneInfo, originalMatrix) == 128);

struct IKParam {
  uint32_t flags;
  float weight;
  float minBent;
  float maxBent;
  float bendDirection[3];
};
static_assert(sizeof(IKParam) == 28);

// The two reserved words bring the weight to byte 16, its natural alignment, so no hidden padding
// reaches the file.
struct EffectiveBoneEntry {
  uint32_t size;
  uint32_t reserved[2];
  uint32_t name;
  double weight;
};
static_assert(sizeof(EffectiveBoneEntry) == 24);

// In the file, count weights follow this head. With kWeightMapSparse set, count vertex numbers
// follow the weights, counted from the first vertex of the mesh.
struct WeightMapHead {
  uint32_t mesh;
  uint32_t count;
  uint32_t flags;
  uint32_t reserved;
  double inverseMeshMatrix[16];
  double relativeMeshMatrix[16];
};
static_assert(sizeof(WeightMapHead) == 272);
constexpr uint32_t kWeightMapSparse = 0x1;

constexpr uint32_t kBoneFlagsNeverStored = 0x10000;
constexpr uint32_t kBoneHasOriginalMatrix = 0x200;

// The order of these ten values is part of the format: FromRecord takes them back by position, so
// change both together.
inline PhysMaterial ToRecord(const S3DPhysMaterialParam &p) {
  return {{p.attenuation, p.shrinkable, p.elasticity, p.min_stretch, p.max_stretch, p.hardness, p.effect,
           p.limited_angle, p.collision_radius, p.frictional_resistance},
          p.ex_flags1,
          p.ex_flags2};
}
inline S3DPhysMaterialParam FromRecord(const PhysMaterial &r) {
  S3DPhysMaterialParam p;
  p.attenuation = r.values[0];
  p.shrinkable = r.values[1];
  p.elasticity = r.values[2];
  p.min_stretch = r.values[3];
  p.max_stretch = r.values[4];
  p.hardness = r.values[5];
  p.effect = r.values[6];
  p.limited_angle = r.values[7];
  p.collision_radius = r.values[8];
  p.frictional_resistance = r.values[9];
  p.ex_flags1 = r.exFlags1;
  p.ex_flags2 = r.exFlags2;
  return p;
}

}  // namespace MovenaGL::std_model
