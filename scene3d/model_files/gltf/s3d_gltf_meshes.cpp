// Primitives into meshes, groups and morph meshes. Every primitive is read whole and checked
// before anything of it reaches the model, so a refused one leaves no trace.
#include <algorithm>
#include <cmath>

#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/gltf/s3d_gltf_conversion_steps.h"

namespace MovenaGL {

namespace {

// Builds engine meshes from the primitives of one glTF mesh, placed by the matrix of the node that
// uses it. ImportMesh takes each indexed primitive through size limits, attribute reading, index
// and mode checks and the memory budget, and only then transforms it and adds it to the target
// model. A group, the owning node and the morph meshes follow, and these depend on the mesh
// already being there. It needs materialTable, so materials must be imported first. A refused
// primitive or morph target does not stop the others; it only makes the result 3. The running
// totals live in the importer, so its limits apply across calls.
constexpr int32_t kRejected = 3;
constexpr uint32_t kMaxNameNumber = 9999;

const wchar_t kNoMaterial[] = L"：マテリアル情報が見つかりません";
const wchar_t kBadPositions[] = L"：頂点座標形式が不正です";
const wchar_t kBadNormals[] = L"：法線形式が不正です";
const wchar_t kBadTexCoords[] = L"：UV座標形式が不正です";
const wchar_t kBadWeights[] = L"：ウェイトマップ形式が不正です";
const wchar_t kBadJoints[] = L"：ジョイントマップ形式が不正です";
const wchar_t kBadIndices[] = L"：インデックス形式が不正です";
const wchar_t kBadMode[] = L"：未対応のプリミティブモードです";
const wchar_t kTooMuchData[] = L"：データ量が上限を超えています";

// A 3 × 3 linear part and a translation, row-major.
struct Transform {
  // Element (r, c) is m[r * 3 + c]. The translation is kept apart because only positions take it;
  // normals and displacements are directions.
  float m[9];
  float t[3];
};

void Apply(const Transform &transform, float v[4], bool translate) {
  // All three inputs are copied first because v is overwritten row by row.
  const float x = v[0], y = v[1], z = v[2];
  const float *m = transform.m;
  v[0] = m[0] * x + m[1] * y + m[2] * z;
  v[1] = m[3] * x + m[4] * y + m[5] * z;
  v[2] = m[6] * x + m[7] * y + m[8] * z;
  if (translate) v[0] += transform.t[0], v[1] += transform.t[1], v[2] += transform.t[2];
  // The fourth float is padding in the four-float vectors and is kept at zero.
  v[3] = 0.0f;
}

void Normalize(float v[4]) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector stays as it is instead of being divided by zero; a NaN length fails the test as
  // well.
  if (length > 0.0f) v[0] /= length, v[1] /= length, v[2] /= length;
}

const tinygltf::Accessor *AccessorAt(const tinygltf::Model &model, int index) {
  // tinygltf marks an unset index with -1, so the sign is tested before the cast to an unsigned
  // type.
  if (index < 0 || static_cast<size_t>(index) >= model.accessors.size()) return nullptr;
  return &model.accessors[static_cast<size_t>(index)];
}

bool PrimitiveType(int mode, int32_t &type) {
  switch (mode) {
    // Line loops, line strips and triangle fans have no case, so a primitive using them is
    // refused.
    case TINYGLTF_MODE_POINTS: type = 0; return true;
    case TINYGLTF_MODE_LINE: type = 2; return true;
    case TINYGLTF_MODE_TRIANGLES: type = 4; return true;
    case TINYGLTF_MODE_TRIANGLE_STRIP: type = 5; return true;
    default: return false;
  }
}

// What morph meshes may still take of the file's totals.
struct MorphBudget {
  // The two references are the importer's own counters: what one target uses is gone for every
  // later primitive and node.
  uint64_t vertices;
  uint64_t &verticesUsed;
  uint64_t meshes;
  uint64_t &meshesUsed;
  S3DGLTFNameCounter &names;
};

// The morph name of target i: the primitive's "targetNames" entry, else group_morph<i + 1>.
SSystem::SString MorphName(const tinygltf::Primitive &primitive, size_t i, const SSystem::SString &groupName) {
  SSystem::SString name;
  if (primitive.extras.IsObject()) {
    const tinygltf::Value &names = primitive.extras.Get("targetNames");
    // A missing key yields a null value, which is not an array, so it falls through to the
    // generated name. The fallback works per entry: if only the second target of group "face"
    // lacks a string, it becomes "face_morph2" and the others keep their names.
    if (names.IsArray() && i < names.ArrayLen()) {
      const tinygltf::Value &element = names.Get(static_cast<int>(i));
      if (element.IsString()) {
        const std::string &text = element.Get<std::string>();
        name.AssignUTF8(text.c_str(), static_cast<int64_t>(text.size()));
        return name;
      }
    }
  }
  name = groupName;
  name += L"_morph";
  name += SSystem::SString(static_cast<int64_t>(i + 1), 0, 10);
  return name;
}

// One morph mesh per target that brings positions, in target order, each holding absolute
// positions (and normals) of the mesh's vertices. 0, or 3 when a target was refused.
int32_t ImportMorphTargets(S3DModelGLTFImporter &importer, const tinygltf::Model &gltf,
                           const tinygltf::Primitive &primitive, S3DModelBuffer &model, uint64_t meshNumber,
                           const SSystem::SString &groupName, const Transform &transform, MorphBudget &budget) {
  // This record and the pool pointers below are held through the whole loop, so nothing in it may
  // add meshes or vertices to the model.
  S3DModelBuffer::MeshRecord *record = model.GetMeshRecord(meshNumber);
  if (record == nullptr) return 0;
  const uint64_t vertexCount = record->vertexCount;
  // Pool indices count vectors of four floats, hence the × 4; a negative index means the mesh has
  // no such data. These positions already carry the node's transform, because ImportMesh applied
  // it before adding the mesh.
  const float *basePositions = record->positionIndex >= 0 ? model.positionPool.data() + record->positionIndex * 4 : nullptr;
  const float *baseNormals = record->normalIndex >= 0 ? model.normalPool.data() + record->normalIndex * 4 : nullptr;
  int32_t result = 0;
  for (size_t i = 0; i < primitive.targets.size(); ++i) {
    const std::map<std::string, int> &target = primitive.targets[i];
    const auto position = target.find("POSITION");
    // Skipped without an error. The target still counts in i, so the names of later targets stay
    // matched to the file.
    if (position == target.end()) continue;
    SSystem::SString name = budget.names.Next(MorphName(primitive, i, groupName), [&model](SSystem::SString &candidate) {
      return model.FindMorphMesh(candidate.GetWideCharArray()) != nullptr;
    }, kMaxNameNumber);
    // Reports and marks the result but does not leave the loop body; each use needs its own
    // continue.
    const auto fail = [&](const wchar_t *suffix) {
      SSystem::SString text(name);
      text += suffix;
      importer.ReportError(text.GetWideCharArray());
      result = kRejected;
    };
    SSystem::SArray<S3DGLTFVector> displacements, normalDisplacements;
    const tinygltf::Accessor *accessor = AccessorAt(gltf, position->second);
    const auto normal = target.find("NORMAL");
    const tinygltf::Accessor *normals = normal != target.end() ? AccessorAt(gltf, normal->second) : nullptr;
    // Past the vertices, a target's elements are cut off; more than the budget is not read.
    const uint64_t left = budget.vertices - std::min(budget.vertices, budget.verticesUsed);
    if ((accessor != nullptr && accessor->count > std::max(vertexCount, left)) ||
        (normals != nullptr && normals->count > std::max(vertexCount, left))) {
      fail(kTooMuchData);
      continue;
    }
    if (accessor == nullptr ||
        !S3DModelGLTFImporter::ReadAccessorVectors(gltf.buffers, gltf.bufferViews, displacements, *accessor)) {
      fail(kBadPositions);
      continue;
    }
    if (normal != target.end()) {
      // A target without normals is fine, but one that names normals which cannot be read is
      // refused as a whole.
      if (normals == nullptr || !S3DModelGLTFImporter::ReadAccessorVectors(gltf.buffers, gltf.bufferViews,
                                                                           normalDisplacements, *normals)) {
        fail(kBadNormals);
        continue;
      }
    }
    if (displacements.GetLength() == 0) continue;
    // Charged by the mesh's vertex count, not the accessor's, because each morph mesh stores a
    // full set of vertices however few the target moves.
    if (budget.meshesUsed >= budget.meshes ||
        vertexCount > budget.vertices - std::min(budget.vertices, budget.verticesUsed)) {
      fail(kTooMuchData);
      continue;
    }
    budget.verticesUsed += vertexCount;
    budget.meshesUsed += 1;
    auto morph = std::make_unique<S3DModelBuffer::MorphMesh>();
    morph->vertexCount = vertexCount;
    // Weight 0 marks a vertex the target leaves alone; those with a displacement get 1 below.
    morph->weights.assign(static_cast<size_t>(vertexCount), 0.0f);
    morph->positions.assign(static_cast<size_t>(vertexCount) * 4, 0.0f);
    for (uint64_t v = 0; v < vertexCount; ++v) {
      float d[4] = {0, 0, 0, 0};
      // A target shorter than the mesh leaves the remaining vertices with a zero displacement, so
      // they keep their base position.
      if (v < displacements.GetLength()) {
        std::copy_n(displacements[static_cast<uint32_t>(v)].v, 3, d);
        // NaN counts as moved.
        if (!(d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f)) morph->weights[static_cast<size_t>(v)] = 1.0f;
        // Without the translation, which the base position already contains; adding it again would
        // shift every moved vertex by the node's offset.
        Apply(transform, d, false);
      }
      float *out = morph->positions.data() + v * 4;
      // Stores the final position, not the offset: base 2.0 with displacement 0.5 gives 2.5.
      for (int k = 0; k < 3; ++k) out[k] = d[k] + (basePositions != nullptr ? basePositions[v * 4 + k] : 0.0f);
    }
    if (normal != target.end()) {
      morph->normals.assign(static_cast<size_t>(vertexCount) * 4, 0.0f);
      for (uint64_t v = 0; v < vertexCount; ++v) {
        float d[4] = {0, 0, 0, 0};
        if (v < normalDisplacements.GetLength()) {
          std::copy_n(normalDisplacements[static_cast<uint32_t>(v)].v, 3, d);
          Apply(transform, d, false);
        }
        float *out = morph->normals.data() + v * 4;
        for (int k = 0; k < 3; ++k) out[k] = d[k] + (baseNormals != nullptr ? baseNormals[v * 4 + k] : 0.0f);
        // Normalised only after the sum, since base normal plus displacement is rarely of unit
        // length.
        Normalize(out);
      }
    }
    // release() gives up ownership here, so the morph mesh must not be touched or freed
    // afterwards.
    model.RegisterMeshName(name.GetWideCharArray(), morph.release());
    // Only accepted targets are listed, so a place in this list can differ from the glTF target
    // number: if target 1 of three is refused, target 2 stands at place 1.
    record->morphTargetNames.push_back(name);
  }
  return result;
}

}  // namespace

int32_t S3DModelGLTFImporter::ImportMesh(int64_t nodeIndex, int64_t meshIndex, const double nodeMatrix[16]) {
  if (targetModel == nullptr || meshIndex < 0 || static_cast<uint64_t>(meshIndex) >= gltfModel.meshes.size()) {
    return 0;
  }
  const tinygltf::Mesh &mesh = gltfModel.meshes[static_cast<size_t>(meshIndex)];
  NodeEntry *entry = FindNodeEntry(nodeIndex);
  S3DModelBuffer *model = targetModel;
  S3DModelBuffer *owner = OwnerModel();
  const std::vector<tinygltf::Buffer> &buffers = gltfModel.buffers;
  const std::vector<tinygltf::BufferView> &views = gltfModel.bufferViews;

  // A = axis conversion × the node's 3 × 3 / w; the translation is turned into engine axes too.
  Transform transform{};
  // A zero w is replaced by 1 so that the divisions below stay finite.
  const double w = nodeMatrix[15] != 0.0 ? nodeMatrix[15] : 1.0;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double sum = 0.0;
      // The node matrix is row-major with four columns, so k * 4 + c walks down column c.
      // Converting the axes on the left means vertices are moved by the node first and turned into
      // engine axes afterwards.
      for (int k = 0; k < 3; ++k) sum += axisConversion[r * 3 + k] * nodeMatrix[k * 4 + c];
      transform.m[r * 3 + c] = static_cast<float>(sum / w);
    }
    double t = 0.0;
    for (int k = 0; k < 3; ++k) t += axisConversion[r * 3 + k] * nodeMatrix[k * 4 + 3];
    transform.t[r] = static_cast<float>(t / w);
  }

  SSystem::SString meshName;
  if (mesh.name.empty()) {
    meshName.AssignWide(L"mesh");
  } else {
    meshName.AssignUTF8(mesh.name.c_str(), static_cast<int64_t>(mesh.name.size()));
  }
  const auto report = [this](const SSystem::SString &name, const wchar_t *suffix) {
    SSystem::SString text(name);
    text += suffix;
    ReportError(text.GetWideCharArray());
  };

  int32_t result = 0;
  for (const tinygltf::Primitive &primitive : mesh.primitives) {
    // A primitive without indices is passed over silently and does not change the result.
    if (primitive.indices < 0) continue;
    // The range check also catches materials cut off by the file limit, as ImportMaterials
    // shortens the table there.
    if (primitive.material < 0 || static_cast<size_t>(primitive.material) >= materialTable.size() ||
        materialTable[static_cast<size_t>(primitive.material)].material == nullptr) {
      report(meshName, kNoMaterial);
      result = kRejected;
      continue;
    }
    const MaterialEntry &material = materialTable[static_cast<size_t>(primitive.material)];
    // The number the new mesh will get if it is accepted. The skin and owner tables are keyed by
    // it, so no other mesh may be added to the model before this one.
    const uint64_t meshNumber = model->GetMeshCount();
    if (meshSkinTable.size() <= meshNumber) meshSkinTable.resize(static_cast<size_t>(meshNumber) + 1);
    // A refused primitive does not advance the mesh count, so the next one gets the same number.
    // Starting with a fresh record keeps the refused one's weights and joints from ending up on
    // it.
    meshSkinTable[static_cast<size_t>(meshNumber)] = std::make_unique<MeshSkinData>();
    MeshSkinData &skin = *meshSkinTable[static_cast<size_t>(meshNumber)];

    SSystem::SArray<S3DGLTFVector> positions, normals;
    std::vector<float> texCoords;
    bool refused = false;
    // Nothing is read that the file's totals could not take.
    const uint64_t verticesLeft = maxFileVertices - std::min(importedVertices, maxFileVertices);
    // A first pass over the counts alone, so that an oversized attribute is refused before memory
    // is spent on any of them. Attributes outside this list are never read and cannot cause a
    // refusal.
    for (const auto &[name, index] : primitive.attributes) {
      const tinygltf::Accessor *accessor = AccessorAt(gltfModel, index);
      const bool read = name == "POSITION" || name == "NORMAL" || name == "TEXCOORD_0" || name == "WEIGHTS_0" ||
                        name == "JOINTS_0";
      if (read && accessor != nullptr && accessor->count > verticesLeft) refused = true;
    }
    if (refused) {
      report(meshName, kTooMuchData);
      result = kRejected;
      continue;
    }
    // The attributes come from a map sorted by name, so joints and normals are read before
    // positions; no branch may rely on another's data. The loop goes on after a failure, so each
    // bad attribute is reported.
    for (const auto &[name, index] : primitive.attributes) {
      const tinygltf::Accessor *accessor = AccessorAt(gltfModel, index);
      const auto fail = [&](const wchar_t *suffix) {
        report(meshName, suffix);
        refused = true;
      };
      if (name == "POSITION") {
        if (accessor == nullptr || !ReadAccessorVectors(buffers, views, positions, *accessor)) fail(kBadPositions);
      } else if (name == "NORMAL") {
        if (accessor == nullptr || !ReadAccessorVectors(buffers, views, normals, *accessor)) fail(kBadNormals);
      } else if (name == "TEXCOORD_0") {
        SSystem::SArray<double> pairs;
        if (accessor == nullptr || accessor->type != TINYGLTF_TYPE_VEC2 ||
            !ReadAccessorFractions(buffers, views, pairs, *accessor, false)) {
          fail(kBadTexCoords);
          continue;
        }
        texCoords.resize(pairs.GetLength());
        for (uint32_t i = 0; i + 1 < pairs.GetLength(); i += 2) {
          // Coordinates are stored in pixels of the base texture: u = 0.5 on a picture 1024 wide
          // becomes 512. Without a base texture the factor is 1.
          texCoords[i] = static_cast<float>(pairs[i]) * material.textureWidth;
          texCoords[i + 1] = static_cast<float>(pairs[i + 1]) * material.textureHeight;
        }
      } else if (name == "WEIGHTS_0") {
        SSystem::SArray<double> weights;
        if (accessor == nullptr || accessor->type != TINYGLTF_TYPE_VEC4 ||
            !ReadAccessorFractions(buffers, views, weights, *accessor, false)) {
          fail(kBadWeights);
          continue;
        }
        skin.weights.resize(weights.GetLength() / 4);
        // Regroups the flat list by vertex: value 6 goes to vertex 1, component 2. The joints
        // below stay flat, four in a row for each vertex.
        for (uint32_t i = 0; i < weights.GetLength(); ++i) skin.weights[i / 4].v[i % 4] = static_cast<float>(weights[i]);
      } else if (name == "JOINTS_0") {
        if (accessor == nullptr || accessor->type != TINYGLTF_TYPE_VEC4 ||
            !ReadAccessorUnsigned(buffers, views, skin.joints, *accessor)) {
          fail(kBadJoints);
        }
      }
    }
    if (refused) {
      result = kRejected;
      continue;
    }

    const tinygltf::Accessor *indexAccessor = AccessorAt(gltfModel, primitive.indices);
    std::vector<uint32_t> indices;
    // Without positions this is 0, and then any index at all fails the range check below.
    const uint64_t vertexCount = positions.GetLength();
    // Tested before the indices are read, so a huge count costs no memory.
    if (indexAccessor != nullptr && indexAccessor->count > maxFileIndices - std::min(importedIndices, maxFileIndices)) {
      report(meshName, kTooMuchData);
      result = kRejected;
      continue;
    }
    bool indicesValid = indexAccessor != nullptr && indexAccessor->type == TINYGLTF_TYPE_SCALAR &&
                        ReadAccessorUnsigned(buffers, views, indices, *indexAccessor);
    // An index past the vertices would send later stages outside the vertex arrays.
    for (size_t i = 0; indicesValid && i < indices.size(); ++i) indicesValid = indices[i] < vertexCount;
    if (!indicesValid) {
      report(meshName, kBadIndices);
      result = kRejected;
      continue;
    }
    int32_t type = 0;
    if (!PrimitiveType(primitive.mode, type)) {
      report(meshName, kBadMode);
      result = kRejected;
      continue;
    }
    // What the model keeps of the primitive: a position, normal and texture coordinate a
    // vertex, an index each, counted to the process's model memory total.
    constexpr uint64_t kVertexBytes = 4 * sizeof(float) * 2 + 2 * sizeof(float);
    // A vertex counts 40 bytes and an index 4, so 1000 vertices with 3000 indices take 52000
    // bytes. Take stands last so that the shared total is charged only when the file's own limits
    // are met.
    if (importedMeshes >= maxFileItems || vertexCount > maxFileVertices - std::min(importedVertices, maxFileVertices) ||
        indices.size() > maxFileIndices - std::min(importedIndices, maxFileIndices) ||
        !modelMemory.Take(vertexCount * kVertexBytes + indices.size() * sizeof(uint32_t))) {
      report(meshName, kTooMuchData);
      result = kRejected;
      continue;
    }

    float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    for (uint32_t i = 0; i < positions.GetLength(); ++i) {
      float *v = positions[i].v;
      Apply(transform, v, true);
      for (int k = 0; k < 3; ++k) {
        // The first vertex starts the bounds; starting from zero would pull the origin into every
        // box. They are measured after the transform, so the group centre lies in engine space.
        low[k] = i == 0 ? v[k] : std::min(low[k], v[k]);
        high[k] = i == 0 ? v[k] : std::max(high[k], v[k]);
      }
    }
    for (uint32_t i = 0; i < normals.GetLength(); ++i) {
      Apply(transform, normals[i].v, false);
      // The node's scale changes a normal's length: under a uniform scale of 2 it would be 2 long
      // without this.
      Normalize(normals[i].v);
    }
    const float *positionData = vertexCount > 0 ? positions[0].v : nullptr;
    // The list is added with vertexCount entries per array, so a shorter one is left out whole: 90
    // normals for 100 vertices count as none. The same holds for texture coordinates, two floats
    // each.
    const float *normalData = normals.GetLength() >= vertexCount && vertexCount > 0 ? normals[0].v : nullptr;
    const float *texCoordData = texCoords.size() / 2 >= vertexCount && vertexCount > 0 ? texCoords.data() : nullptr;
    // Success must also have added exactly one mesh, or meshNumber would not name it in the tables
    // below.
    if (model->AddIndexedPrimitiveList(material.material, 0, type, indices.size(), vertexCount, positionData,
                                       normalData, texCoordData, nullptr, indices.empty() ? nullptr : indices.data()) != 0 ||
        model->GetMeshCount() != meshNumber + 1) {
      result = kRejected;
      continue;
    }
    // Counted only once the model has taken the mesh, so refused primitives do not use up the
    // file's totals.
    importedMeshes += 1;
    importedVertices += vertexCount;
    importedIndices += indices.size();
    if (meshOwnerTable.size() <= meshNumber) meshOwnerTable.resize(static_cast<size_t>(meshNumber) + 1, 0);
    meshOwnerTable[static_cast<size_t>(meshNumber)] = nodeIndex;

    S3DModelBuffer::GroupRecord group;
    group.firstMesh = static_cast<int32_t>(meshNumber);
    group.meshCount = 1;
    // The middle of the bounds: low -1 and high 3 give 1. The sum is made in double to avoid float
    // rounding and overflow.
    for (int k = 0; k < 3; ++k) group.center[k] = (static_cast<double>(low[k]) + high[k]) / 2.0;
    // Group names are checked against the owner model, while the mesh itself goes to the target
    // model.
    SSystem::SString groupName = groupNames.Next(meshName, [owner](SSystem::SString &name) {
      return owner->groupTable.Find(name.GetWideCharArray()) >= 0;
    }, kMaxNameNumber);
    // Every number taken: the last candidate's entry is replaced.
    const int64_t taken = owner->groupTable.Find(groupName.GetWideCharArray());
    if (taken >= 0) owner->RemoveGroups(static_cast<uint32_t>(taken), 1);
    owner->InsertGroup(groupName.GetWideCharArray(), group);
    // Records the name really used, which can differ from the mesh's name in the file. The node
    // entry may be missing, and the mesh is kept all the same.
    if (entry != nullptr) entry->meshNames.push_back(groupName);

    MorphBudget budget{maxFileMorphVertices, importedMorphVertices, maxFileItems, importedMorphMeshes, morphNames};
    // Runs last because it reads the transformed base vertices back from the model. A refused
    // target sets the result to 3, but the mesh, its group and the accepted targets stay.
    if (ImportMorphTargets(*this, gltfModel, primitive, *model, meshNumber, groupName, transform, budget) != 0) {
      result = kRejected;
    }
  }
  return result;
}

}  // namespace MovenaGL
