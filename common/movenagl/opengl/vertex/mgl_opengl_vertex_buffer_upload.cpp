// Sending a vertex buffer's dirty meshes to the GL buffers of one context.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/vertex/mgl_opengl_vertex_buffer.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

namespace {

using UploadScopedLock = SSystem::SCriticalSection::ScopedLock;

// Works on whatever buffer is bound to GL_ARRAY_BUFFER, and glBufferSubData can't enlarge it, so
// binding and growing come first. A null array or zero length is skipped, which lets callers pass
// optional arrays unchecked.
void UploadBlock(uint64_t offset, uint64_t bytes, const void *data) {
  if (data == nullptr || bytes == 0) return;
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
  mglCheckGLError("glBufferSubData(GL_ARRAY_BUFFER)");
}

// Grows a GL buffer bound to target to at least `needed` bytes; true when it was reallocated.
bool UploadGrowBuffer(MGLOpenGLContext *context, GLenum target, uint64_t needed, uint64_t *size, const char *call) {
  // Buffers never shrink: a smaller need keeps the present storage and its contents.
  if (*size >= needed) return false;
  glBufferData(target, static_cast<GLsizeiptr>(needed), nullptr, GL_STREAM_DRAW);
  if (!mglCheckGLError(call)) return false;
  // Only the difference is added, because the new storage replaces the old. Growing from 1000 to
  // 1600 bytes adds 600.
  context->AddBufferMemory(static_cast<int64_t>(needed - *size));
  *size = needed;
  return true;
}

}  // namespace

// Works in two stages: the dirty state and a copy of the entries are taken under lock_, then the
// GL calls run with the lock released. Those calls act on the current GL context, so the given
// context has to be current on the calling thread.
MGLOpenGLVertexBuffer::GLResource *MGLOpenGLVertexBuffer::CommitBuffer(MGLOpenGLContext *context) {
  if (context == nullptr || owner_ == nullptr) return nullptr;
  // Flushing comes before lock_ is taken. The owner holds its own lock while it calls into this
  // buffer, so flushing under lock_ would reverse the order and could deadlock.
  owner_->Flush();
  GLResource *r = nullptr;
  uint32_t dirty = 0;
  uint64_t first = 0, end = 0;
  std::vector<MeshEntry> entries;
  uint64_t vertexBytes = 0, indexBytes = 0;
  // Walks the shared list, so lock_ must be held by the caller.
  const auto find = [&] {
    for (GLResource *found = resources_; found; found = found->next) {
      if (found->context.Get() == context) return found;
    }
    return static_cast<GLResource *>(nullptr);
  };
  // What to send, taken under the lock; false when nothing is dirty.
  const auto take = [&] {
    if (r->dirty == 0) return false;
    dirty = r->dirty;
    first = r->firstDirty;
    end = r->endDirty;
    // Cleared while the lock is still held and before anything is sent, so a bit set during the
    // upload stays for the next commit.
    r->dirty = 0;
    // Copies offsets and record pointers, not vertex data; the loop below still reads the arrays
    // through the owner's primitives.
    entries = entries_;
    vertexBytes = vertexBytes_;
    indexBytes = indexBytes_;
    return true;
  };
  {
    UploadScopedLock scoped(&lock_);
    r = find();
    // A clean resource returns here without a single GL call. One that isn't found falls through
    // to be created.
    if (r != nullptr && !take()) return r;
  }
  if (r == nullptr) {
    // A new resource links itself to the context under the reference lock. A context letting
    // its resources go holds that lock and then takes this buffer's: the same order here.
    UploadScopedLock references(SSystem::ReferenceLock);
    UploadScopedLock scoped(&lock_);
    // The lock was released after the first search, so another thread may have linked a resource
    // for this context meanwhile; searching again avoids a duplicate.
    r = find();
    if (r == nullptr) {
      r = new GLResource(this, context);
      r->dirty = dirtyAll;
      r->firstDirty = 0;
      // Every mesh laid out so far (not the owner's count: its lock is taken before this one
      // when the owner flushes); meshes published later mark the resource themselves.
      r->endDirty = entries_.size();
      r->indexType = context->GetFeatures().elementIndexUint ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
      // Fixed for the life of the resource, as the position of the arrays within a mesh's block
      // depends on it.
      r->packed = context->GetFeatures().multiVariantDraw && (owner_->GetBufferControlFlags() & 4) == 0;
      GLResource **link = &resources_;
      while (*link) link = &(*link)->next;
      *link = r;
    }
    if (!take()) return r;
  }
  // Buffer names are made on the first commit that has something to send. Both sizes start at
  // zero, so the growth step below then allocates the storage.
  if (r->arrayBuffer == 0) {
    GLuint names[2] = {0, 0};
    glGenBuffers(2, names);
    mglCheckGLError("glGenBuffers(2)");
    r->arrayBuffer = names[0];
    r->elementBuffer = names[1];
  }
  r->BindBuffers();
  bool grown = UploadGrowBuffer(context, GL_ARRAY_BUFFER, vertexBytes, &r->arraySize, "glBufferData(GL_ARRAY_BUFFER)");
  // The non-short-circuit |= matters: the element buffer has to be checked even when the array
  // buffer has just grown.
  grown |= UploadGrowBuffer(context, GL_ELEMENT_ARRAY_BUFFER, indexBytes, &r->elementSize,
                            "glBufferData(GL_ELEMENT_ARRAY_BUFFER)");
  if (grown) {
    first = 0;
    end = entries.size();
  }
  // The dirty range may reach past the copied entries: a range of 2 to 10 with six entries stops
  // at 6.
  end = std::min<uint64_t>(end, entries.size());
  // One dirty word serves the whole range, so a bit set for one mesh sends that array for each
  // mesh between first and end.
  for (uint64_t i = first; i < end; ++i) {
    const MeshEntry &e = entries[i];
    const Primitive *p = e.record;
    if (p == nullptr) continue;
    const uint64_t v = p->vertexCount;
    context->AddCounter(counterTransmittedVertices, static_cast<int64_t>(v));
    uint64_t offset = e.baseOffset;
    // Packing needs positions, normals and colours together; a mesh lacking one uses separate
    // blocks even in a packed resource.
    if (r->packed && p->positions && p->normals && p->colours) {
      if (dirty & 0xF) r->SendBaseArrays(offset, p->positions, p->normals, p->texCoords, p->colours, v);
      offset += 40 * v;
    } else {
      const struct {
        const void *data;
        uint64_t bytes;
        uint32_t bit;
      } blocks[] = {{p->positions, 16 * v, dirtyPositions},
                    {p->normals, 16 * v, dirtyNormals},
                    {p->texCoords, 8 * v, dirtyTexCoords},
                    {p->colours, 8 * v, dirtyColours}};
      for (const auto &block : blocks) {
        // An absent array takes no space, while a present but clean one still advances the offset.
        // With 100 vertices and no normals, texture coordinates start at 1600, colours at 2400 and
        // tangents at 3200.
        if (block.data == nullptr) continue;
        if (dirty & block.bit) UploadBlock(offset, block.bytes, block.data);
        offset += block.bytes;
      }
    }
    // Tangents have no dirty bit of their own and go along with positions or texture coordinates.
    if (dirty & (dirtyPositions | dirtyTexCoords)) {
      if (p->tangentU) UploadBlock(offset, 16 * v, p->tangentU);
      if (p->tangentV) UploadBlock(offset + (p->tangentU ? 16 * v : 0), 16 * v, p->tangentV);
    }
    MGLImageObject *image = GetVertexImage(i);
    const bool textureMode = image != nullptr && e.vertexTexture;
    if (!textureMode && !e.cpuProcessing) {
      if (p->targetCount > 0 && e.morphOffset != 0) {
        for (uint64_t t = 0; t < p->targetCount; ++t) {
          // Each target has a fixed 80 bytes a vertex, and here a missing array leaves a gap
          // instead of moving the later ones. With 100 vertices, target 2 starts 16000 bytes in
          // and its second tangents 6400 after that. A morphOffset of zero means no block.
          const uint64_t base = e.morphOffset + 80 * v * t;
          if (dirty & dirtyMorphPositions) UploadBlock(base, 16 * v, p->targetPositions ? p->targetPositions + t * v : nullptr);
          if (dirty & dirtyMorphNormals) UploadBlock(base + 16 * v, 16 * v, p->targetNormals ? p->targetNormals + t * v : nullptr);
          if (dirty & dirtyMorphTexCoords) UploadBlock(base + 32 * v, 8 * v, p->targetTexCoords ? p->targetTexCoords + t * v * 2 : nullptr);
          if (dirty & dirtyMorphColours) UploadBlock(base + 40 * v, 8 * v, p->targetColours ? p->targetColours + t * v * 2 : nullptr);
          if (dirty & (dirtyMorphPositions | dirtyMorphTexCoords)) {
            UploadBlock(base + 48 * v, 16 * v, p->targetTangentU ? p->targetTangentU + t * v : nullptr);
            UploadBlock(base + 64 * v, 16 * v, p->targetTangentV ? p->targetTangentV + t * v : nullptr);
          }
        }
      }
      if (p->weightMapCount > 0 && p->weightMaps && e.boneOffset != 0 && (dirty & dirtyBoneWeights)) {
        // Weight maps go four to a vec4 block, rounded up: five maps make two groups, the second
        // padded with zeros in its last three components.
        const uint64_t groups = (p->weightMapCount + 3) / 4;
        if (r->values.size() < 4 * v) r->values.resize(4 * v, 0.0f);
        for (uint64_t g = 0; g < groups; ++g) {
          for (uint64_t j = 0; j < v; ++j) {
            for (uint64_t k = 0; k < 4; ++k) {
              const uint64_t map = 4 * g + k;
              r->values[j * 4 + k] = map < p->weightMapCount && p->weightMaps[map] ? p->weightMaps[map][j] : 0.0f;
            }
          }
          UploadBlock(e.boneOffset + 16 * v * g, 16 * v, r->values.data());
        }
      }
    }
    // The mask joins the four morph bits with bone weights and extended data.
    if (textureMode && (dirty & 0x60F0)) WriteVertexImage(i, e, dirty);
    if ((dirty & dirtyIndices) && p->indices) r->SendIndices(e.indexOffset, p->indices, p->indexCount);
    // Any one of the four list bits resends every list that has an offset and data.
    if (dirty & dirtySubIndices) {
      for (int k = 0; k < 4; ++k) {
        if (e.subIndexOffsets[k] != 0 && p->subIndices[k]) {
          r->SendIndices(e.subIndexOffsets[k], p->subIndices[k], p->subIndexCounts[k]);
        }
      }
    }
    // Follows WriteVertexImage so that newly written texels are there to commit; it runs even if
    // no image bit was dirty.
    if (textureMode) context->CommitImage(image, 0);
    r->MarkVaoRecordDirty(i);
  }
  r->UnbindBuffers();
  return r;
}

void MGLOpenGLVertexBuffer::WriteVertexImage(uint64_t mesh, const MeshEntry &e, uint32_t dirty) {
  MGLImageObject *image = GetVertexImage(mesh);
  const Primitive *p = e.record;
  if (image == nullptr || p == nullptr) return;
  MGLImageBufferInfo info{};
  const MGLRect whole{0, 0, static_cast<int32_t>(e.layout.width), static_cast<int32_t>(e.layout.height)};
  auto *base = static_cast<uint8_t *>(image->LockBuffer(&info, 2, &whole));
  if (base == nullptr) return;
  const uint64_t v = p->vertexCount, w = e.layout.width;
  // Finds the nth texel of a block starting at the given row, wrapping at the image width. At
  // width 256, texel 300 is in the block's second row, column 44. pitchLine counts bytes, hence
  // the arithmetic on a byte pointer.
  const auto texel = [&](uint64_t row, uint64_t n) {
    return reinterpret_cast<float *>(base + static_cast<size_t>(row + n / w) * static_cast<size_t>(info.pitchLine)) +
           (n % w) * 4;
  };
  for (uint64_t t = 0; t < p->targetCount; ++t) {
    for (uint64_t j = 0; j < v; ++j) {
      // A per-vertex weight is multiplied into the stored difference from the base mesh; without
      // such weights the full difference is stored.
      const float weight = p->perVertexMorphing && p->targetWeights ? p->targetWeights[t * v + j] : 1.0f;
      if ((dirty & dirtyMorphPositions) && p->targetPositions && p->positions) {
        float *out = texel(e.layout.morphPositionRow + e.layout.rowsPerTarget * t, j);
        const MGLVector4 &a = p->targetPositions[t * v + j], &b = p->positions[j];
        out[0] = (a.x - b.x) * weight, out[1] = (a.y - b.y) * weight, out[2] = (a.z - b.z) * weight;
      }
      if ((dirty & dirtyMorphNormals) && p->targetNormals && p->normals) {
        float *out = texel(e.layout.morphNormalRow + e.layout.rowsPerTarget * t, j);
        const MGLVector4 &a = p->targetNormals[t * v + j], &b = p->normals[j];
        out[0] = (a.x - b.x) * weight, out[1] = (a.y - b.y) * weight, out[2] = (a.z - b.z) * weight;
      }
    }
  }
  if (p->boneCount > 0) {
    for (uint64_t j = 0; j < v; ++j) {
      float *weights = texel(e.layout.boneWeightRow, j);
      float *joints = texel(e.layout.boneIndexRow, j);
      for (uint64_t k = 0; k < 4; ++k) {
        // Only the first four maps fit the image. A missing weight map gives weight zero, and a
        // missing joint map gives the map's own number as the index.
        weights[k] = k < p->weightMapCount && p->weightMaps && p->weightMaps[k] ? p->weightMaps[k][j] : 0.0f;
        joints[k] = k < p->weightMapCount && p->jointMaps && p->jointMaps[k] ? static_cast<float>(p->jointMaps[k][j]) : static_cast<float>(k);
      }
    }
  }
  if ((dirty & dirtyExtended) && p->extendData && p->extendWidth > 0) {
    // Each vertex starts on a whole texel. Six floats take two texels, so vertex 3 begins at texel
    // 6 and its last float is component 1 of texel 7.
    const uint64_t n = p->extendWidth, texels = (n + 3) / 4;
    for (uint64_t j = 0; j < v; ++j) {
      for (uint64_t k = 0; k < n; ++k) texel(e.layout.extendRow, j * texels + k / 4)[k % 4] = p->extendData[j * n + k];
    }
  }
  image->UnlockBuffer(2);
}

}  // namespace MovenaGL
