/*
 * Joins batches of vertices into growing arrays that can be drawn as one list. Append checks a
 * batch against what is already gathered before it touches the arrays, so a refused batch leaves
 * them as they were. The first batch with vertices fixes the material, type and attribute width.
 * Normals, texture coordinates and colours start when a batch needs them, and vertices gathered
 * earlier then get default values, which keeps the arrays parallel. The two merge functions gather
 * copies first, then clear the buffer and record the merged list.
 */
#include "common/movenagl/render/buffer/s3d_primitive_merger.h"

#include <algorithm>
#include <cstring>

namespace MovenaGL {

namespace {

// Indexed by primitive type. For strips the figure is an upper bound, used to size the index
// array.
constexpr uint32_t kIndicesPerPrimitive[6] = {1, 1, 2, 2, 3, 3};

// Splits a transformation into a float 3x3 part, read row by row, and a separate translation. The
// fourth column stays zero, so the same matrix can turn normals when a zero translation is passed
// with it. A null p gives no translation.
void ToMatrix(const double m[9], const double p[3], MGLMatrix3x4 &out, float t[3]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out.m[r][c] = static_cast<float>(m[r * 3 + c]);
    out.m[r][3] = 0;
    t[r] = p != nullptr ? static_cast<float>(p[r]) : 0.0f;
  }
}

}  // namespace

int32_t S3DPrimitiveMerger::Append(S3DMaterial *batchMaterial, int32_t batchType, uint64_t c, uint64_t v,
                                   uint64_t width, const float *P, const float *N, const float *T, const uint32_t *C,
                                   const float *E, const uint32_t *I,
                                   const S3DRenderBuffer::TransformationSnapshot *snapshot) {
  if (v == 0) return 0;
  const uint64_t f = vertexCount;
  // A batch without an extended attribute fits any width and is padded with zeros below. If the
  // first batch had none, the width is 0 and a later batch that brings one is refused.
  if (f > 0 && (batchMaterial != material || batchType != type || P == nullptr ||
                (E != nullptr && width != extendWidth))) {
    return 1;
  }
  // Checked before anything is stored: once shifted by f, an index past this batch would name a
  // vertex of another batch or none at all.
  if (I != nullptr) {
    for (uint64_t i = 0; i < c; ++i) {
      if (I[i] >= v) return 1;
    }
  }
  if (f + v > UINT32_MAX) return 1;  // merged indices are 32-bit
  if (f == 0) {
    material = batchMaterial;
    type = batchType;
    extendWidth = E != nullptr ? width : 0;
  }
  MGLMatrix3x4 m{};
  float t[3] = {0, 0, 0};
  if (snapshot != nullptr) ToMatrix(snapshot->matrix, snapshot->position, m, t);
  const float zero[3] = {0, 0, 0};
  // Positions.
  const size_t at = positions.size();
  positions.resize(at + v, MGLVector4{0, 0, 0, 0});
  if (P != nullptr) {
    std::memcpy(positions.data() + at, P, v * 16);
    if (snapshot != nullptr) mglTransformVertexArray(m, positions.data() + at, positions.data() + at, static_cast<uint32_t>(v), t);
  }
  // Normals.
  if (N != nullptr || !normals.empty()) {
    // The first resize gives zero normals to earlier batches that had none, the second makes room
    // for this batch. With f = 4 and v = 3 an empty array grows to 4 and then to 7.
    normals.resize(f, MGLVector4{0, 0, 0, 0});
    normals.resize(f + v, MGLVector4{0, 0, 0, 0});
    if (N != nullptr) {
      std::memcpy(normals.data() + f, N, v * 16);
      if (snapshot != nullptr) mglTransformVertexArray(m, normals.data() + f, normals.data() + f, static_cast<uint32_t>(v), zero);
    }
  }
  // Texture coordinates.
  if (T != nullptr || !texCoords.empty()) {
    texCoords.resize(f * 2, 0.0f);
    if (T != nullptr) {
      texCoords.insert(texCoords.end(), T, T + v * 2);
    } else {
      texCoords.resize((f + v) * 2, 0.0f);
    }
  }
  // Colours.
  const uint32_t transparency = snapshot != nullptr ? snapshot->transparency : 0;
  if (C != nullptr || !colours.empty() || transparency != 0) {
    // Vertices gathered before colours were needed get the neutral pair: multiply by white at full
    // alpha, add nothing.
    for (uint64_t i = colours.size() / 2; i < f; ++i) colours.insert(colours.end(), {0xFFFFFFFFu, 0u});
    const size_t from = colours.size();
    for (uint64_t i = 0; i < v; ++i) {
      colours.push_back(C != nullptr ? C[i * 2] : 0xFFFFFFFFu);
      colours.push_back(C != nullptr ? C[i * 2 + 1] : 0u);
    }
    if (snapshot != nullptr) {
      const Color3D s = snapshot->colour;
      // The top byte of the snapshot's colours is ignored. A neutral colour skips the tinting
      // arithmetic.
      const bool tinted = (s.rgbMul & 0x00FFFFFF) != 0x00FFFFFF || (s.rgbAdd & 0x00FFFFFF) != 0;
      for (size_t i = from; i < colours.size(); i += 2) {
        uint32_t mul = colours[i], add = colours[i + 1];
        if (tinted) {
          uint32_t newMul = mul & 0xFF000000u, newAdd = add & 0xFF000000u;
          for (int b = 0; b < 3; ++b) {
            // Adding one makes 255 an exact factor of one after the shift by 8. With a factor byte
            // of 127, sm is 128 and a channel of 200 becomes 100. The added colour is scaled alike
            // before sa is added, and the sum is capped at 255 so that it cannot carry into the
            // next channel.
            const uint32_t sm = ((s.rgbMul >> (b * 8)) & 0xFF) + 1;
            const uint32_t sa = (s.rgbAdd >> (b * 8)) & 0xFF;
            newMul |= ((sm * ((mul >> (b * 8)) & 0xFF)) >> 8) << (b * 8);
            newAdd |= std::min<uint32_t>(255, ((sm * ((add >> (b * 8)) & 0xFF)) >> 8) + sa) << (b * 8);
          }
          mul = newMul;
          add = newAdd;
        }
        if (transparency != 0) {
          // Transparency runs from 0 (opaque) to 256 (invisible). At 64 an alpha of 255 becomes
          // 192 * 255 >> 8 = 191. Larger values are caught first, as the unsigned subtraction
          // would wrap.
          const uint32_t alpha = transparency > 256 ? 0 : ((256 - transparency) * (mul >> 24)) >> 8;
          mul = (mul & 0x00FFFFFF) | (alpha << 24);
        }
        colours[i] = mul;
        colours[i + 1] = add;
      }
    }
  }
  // Extended attribute.
  if (extendWidth > 0) {
    extendData.resize(f * extendWidth, 0.0f);
    if (E != nullptr) {
      extendData.insert(extendData.end(), E, E + v * extendWidth);
    } else {
      extendData.resize((f + v) * extendWidth, 0.0f);
    }
  }
  // Indices.
  if (I != nullptr) {
    // Indices count from the batch's own first vertex, so they are shifted by the vertices already
    // gathered: index 2 of a batch added after 10 vertices becomes 12.
    for (uint64_t i = 0; i < c; ++i) indices.push_back(static_cast<uint32_t>(I[i] + f));
    indexCount += c;
  } else {
    // A batch without indices gets one per vertex in order, since the merged list is always
    // indexed; c is not used then.
    for (uint64_t i = 0; i < v; ++i) indices.push_back(static_cast<uint32_t>(f + i));
    indexCount += v;
  }
  vertexCount += v;
  return 0;
}

int32_t CollectVertexBufferMeshes(S3DPrimitiveMerger &merger, S3DVertexBufferInterface *buffer) {
  if (buffer == nullptr) return 1;
  const uint64_t meshes = buffer->GetMeshCount();
  std::vector<MGLVector4> p, n;
  std::vector<float> t, e;
  std::vector<uint32_t> c, idx;
  for (uint64_t mesh = 0; mesh < meshes; ++mesh) {
    MeshInfo info{};
    // A count of 0 asks for the description alone, which sizes the arrays for the second call.
    if (buffer->GetMeshInfoAt(&info, static_cast<int64_t>(mesh), 0, 0, 0) != 0) continue;
    if (info.typeMesh < primitivePoint || info.typeMesh > primitiveTriangleStrip) continue;
    const uint64_t v = info.countVertex;
    const uint64_t count = uint64_t{info.countPrimitive} * kIndicesPerPrimitive[info.typeMesh];
    p.assign(v, MGLVector4{});
    n.assign(v, MGLVector4{});
    t.assign(v * 2, 0.0f);
    c.assign(v * 2, 0u);
    // At least one element keeps the pointer non-null when there are no indices. A null pointer
    // would reach Append as an unindexed batch and add an index for each vertex.
    idx.assign(std::max<uint64_t>(count, 1), 0u);
    e.assign(v * info.extendWidth, 0.0f);
    MeshInfo data{};
    // A mesh without vertices gets null arrays, never the address of an element that is not there.
    data.pvVertex = p.empty() ? nullptr : &p[0].x;
    data.pvNormal = n.empty() ? nullptr : &n[0].x;
    data.pvUVMap = t.data();
    data.pColor = c.data();
    data.pIndexedList = idx.data();
    data.pExtendData = info.extendWidth > 0 ? e.data() : nullptr;
    // The second call copies into the arrays and sets to null the pointers of streams the mesh
    // lacks, which Append then takes as absent.
    if (v == 0 || buffer->GetMeshInfoAt(&data, static_cast<int64_t>(mesh), v, 0, 0) != 0) continue;
    if (merger.Append(info.pMaterial, info.typeMesh, count, v, info.extendWidth, data.pvVertex, data.pvNormal,
                      data.pvUVMap, data.pColor, data.pExtendData, data.pIndexedList, nullptr) != 0) {
      return 1;
    }
  }
  return 0;
}

int32_t MergeVertexBufferMeshes(S3DVertexBufferInterface *buffer) {
  S3DPrimitiveMerger merger;
  if (CollectVertexBufferMeshes(merger, buffer) != 0) return 1;
  // Leaves the buffer untouched when nothing was gathered, and guards positions[0] below.
  if (merger.vertexCount == 0) return 0;
  buffer->ClearBuffer();
  const int32_t result = buffer->AddIndexedPrimitiveList(
      merger.material, 0, merger.type, merger.indexCount, merger.vertexCount, &merger.positions[0].x,
      merger.normals.empty() ? nullptr : &merger.normals[0].x, merger.texCoords.empty() ? nullptr : merger.texCoords.data(),
      merger.colours.empty() ? nullptr : merger.colours.data(), merger.indices.data());
  if (result == 0 && merger.extendWidth > 0) {
    // The buffer was just cleared, so the merged list is mesh 0.
    return buffer->SetExtendVertexAttribute(0, merger.extendWidth, merger.vertexCount, merger.extendData.data());
  }
  return result;
}

int32_t S3DRenderBuffer::MergeAllPrimitives() {
  // Running replays are waited for before the lock is taken, as the clear below does: a replay
  // takes the lock to finish, so the clear would wait for it for ever under the lock.
  SSystem::SCriticalSection::ScopedLock lock(nullptr);
  LockWithoutReplays();
  lock.section_ = &lock_;
  // Consumed records before the cursor do not count. A single remaining record is already one
  // list.
  if (records_.size() - replayCursor_ < 2) return 0;
  S3DPrimitiveMerger merger;
  for (uint64_t i = replayCursor_; i < records_.size(); ++i) {
    const Primitive *r = records_[i];
    if (r == nullptr) continue;
    if (r->type == primitiveVertexBuffer || r->boneCount > 0 || r->targetCount > 0) return 1;
    const uint64_t count = r->indices != nullptr ? r->indexCount : 0;
    // A hold whose material has ended converts to null here, so such a record matches those made
    // without a material.
    if (merger.Append(r->material, r->type, count, r->vertexCount, r->extendWidth,
                      r->positions ? &r->positions[0].x : nullptr,
                      r->normals ? &r->normals[0].x : nullptr, r->texCoords, r->colours, r->extendData, r->indices,
                      nullptr) != 0) {
      return 1;
    }
  }
  // The merger holds copies of the vertex data, so the blocks behind the records can be freed
  // before the merged list is recorded. This locks again on the same thread, which relies on the
  // lock being recursive.
  ClearBuffer();
  if (merger.vertexCount == 0) return 0;
  const int32_t result = AddIndexedPrimitiveList(
      merger.material, 0, merger.type, merger.indexCount, merger.vertexCount, &merger.positions[0].x,
      merger.normals.empty() ? nullptr : &merger.normals[0].x, merger.texCoords.empty() ? nullptr : merger.texCoords.data(),
      merger.colours.empty() ? nullptr : merger.colours.data(), merger.indices.data());
  if (result == 0 && merger.extendWidth > 0) {
    return SetExtendVertexAttribute(0, merger.extendWidth, merger.vertexCount, merger.extendData.data());
  }
  return result;
}

}  // namespace MovenaGL
