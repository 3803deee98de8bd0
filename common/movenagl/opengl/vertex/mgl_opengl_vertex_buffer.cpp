// The OpenGL vertex buffer: mesh layout, change marking and the GL resources of each context.
#include "common/movenagl/opengl/vertex/mgl_opengl_vertex_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLVertexBuffer, "MovenaGL::MGLOpenGLVertexBuffer", S3DVertexDeviceBufferInterface)

namespace {

using VertexScopedLock = SSystem::SCriticalSection::ScopedLock;

// Rounds up by testing the remainder instead of adding b - 1 first, so a large a can't overflow: 5
// over 4 gives 1 + 1 = 2. A zero divisor gives 0 instead of trapping.
uint64_t VertexCeilDivide(uint64_t a, uint64_t b) { return b == 0 ? 0 : a / b + (a % b != 0 ? 1 : 0); }

// Doubles from 1 until value is reached, so 0 and 1 both give 1 and 89 gives 128. The 2^62 cap
// ends the loop for huge values; without it the shift would finally drop the only bit, leaving p
// at 0 and the loop endless.
uint64_t VertexPowerOfTwoAtLeast(uint64_t value) {
  uint64_t p = 1;
  while (p < value && p < (uint64_t{1} << 62)) p <<= 1;
  return p;
}

// The tallest vertex-data image a mesh may get: the first context's limit, else a safe value.
uint64_t VertexImageHeightLimit() {
  MGLOpenGLContext *context = MGLOpenGLContext::GetFirstContext();
  const int32_t limit = context ? context->GetLimits().maxTextureSize : 0;
  return limit > 0 ? static_cast<uint64_t>(limit) : 16384;
}

// Deletes the GL names of a resource on its context's thread.
class VertexBufferDestroyer : public SSystem::SProcedure {
 public:
  VertexBufferDestroyer(MGLOpenGLContext *context, const void *resource, GLuint array, GLuint element,
                        GLuint instance, std::vector<GLuint> arrays)
      : resource_(resource), names_{array, element, instance}, arrays_(std::move(arrays)) {
    // The smart reference is set under the reference lock, as in the resource's constructor. The
    // context may be null: a resource without one still hands over its names.
    SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
    context_ = context;
  }
  void Execute() override {
    MGLOpenGLContext *context = context_.Get();
    // The resource is already being destroyed when this runs, so its address is only compared, not
    // followed. Unbinding comes before the deletes so that the context doesn't go on recording
    // deleted buffers as its bound ones.
    if (context && context->GetBoundVertexBuffer().resource == resource_) context->UnbindVertexBuffer();
    for (GLuint &name : names_) {
      if (name == 0) continue;
      glDeleteBuffers(1, &name);
      mglCheckGLError("glDeleteBuffers(1)");
    }
    if (!arrays_.empty()) {
      glDeleteVertexArrays(static_cast<GLsizei>(arrays_.size()), arrays_.data());
      mglCheckGLError("glDeleteVertexArrays()");
    }
  }
  // Whoever runs the procedure gives up ownership here. Only a destroyer that was not accepted has
  // to be deleted by its creator, as the resource's destructor does.
  void OnEnd() override { delete this; }

 private:
  SSystem::SSmartReference<MGLOpenGLContext> context_;
  const void *resource_;
  GLuint names_[3];
  std::vector<GLuint> arrays_;
};

}  // namespace

// Divides one texture into blocks of rows: morph positions, morph normals, bone weights, bone
// indices, extended data, then per-instance data. For v = 1000, m = 2, extendWidth = 6 and no
// bones, x is 2 and texels 8000, so the width is 128 and b is 8. The normals start at row 16,
// weights at 32, indices at 40, extended data at 48 and instance data at 65; the height becomes
// 128.
VertexTextureLayout mglLayoutVertexTexture(uint64_t v, uint64_t m, uint64_t extendWidth, uint64_t bones) {
  VertexTextureLayout l;
  const uint64_t x = VertexCeilDivide(extendWidth, 4);
  const uint64_t texels = x * v + 2 * (m + 1) * v;
  uint64_t s = static_cast<uint64_t>(std::floor(std::sqrt(static_cast<double>(texels))));
  // A skinned mesh asks for at least three texels per bone in the width, before the rounding and
  // the clamp to 4..2048. With no vertices the value starts at 1 and the clamp yields 4.
  s = std::max(s, 3 * bones);
  s = VertexPowerOfTwoAtLeast(std::max<uint64_t>(s, 1));
  const uint64_t w = std::clamp<uint64_t>(s, 4, 2048);
  const uint64_t b = VertexCeilDivide(v, w);
  const uint64_t r = VertexCeilDivide(x * v, w);
  l.width = static_cast<uint32_t>(w);
  l.rowsPerArray = b;
  l.morphPositionRow = 0;
  l.morphNormalRow = m * b;
  l.rowsPerTarget = b;
  l.boneWeightRow = 2 * m * b;
  l.boneIndexRow = 2 * m * b + b;
  l.extendRow = 2 * m * b + 2 * b;
  l.extendTexels = x;
  l.instanceMorphRow = l.extendRow + r + 1;
  const uint64_t p = l.instanceMorphRow;
  uint64_t half = w / 2;
  uint64_t h = 0;
  if (bones == 0) {
    h = VertexPowerOfTwoAtLeast(l.extendRow + r + 2);
    l.boneMatrixRow = p;
    // Without bones an instance takes two texels, so each remaining row serves half the width. In
    // the example above that is (128 - 65) * 64 = 4032 instances. The bone matrix row simply
    // shares the instance start here.
    l.instanceCapacity = (h - p) * half;
  } else {
    h = VertexPowerOfTwoAtLeast(l.extendRow + r + 18);
    uint64_t start = p + 1;
    uint64_t a = h - start;
    if (m > 0 && a > half) {
      // With bones each instance uses a whole row, while a morph row serves only half instances.
      // Turning k rows into morph rows must keep half * (k + 1) <= a - k, which gives this
      // quotient. For v = 100, m = 1, four bones and no extended data, a = 46 and half = 16: k is
      // 1, half becomes 32, a becomes 45, and the capacity rises from 16 to 32.
      const uint64_t k = (a - half) / (half + 1);
      start += k;
      half *= k + 1;
      a -= k;
    }
    l.boneMatrixRow = start;
    l.instanceCapacity = m > 0 ? std::min(half, a) : a;
  }
  // The height saturates instead of wrapping, so an oversized layout still fails the height limit
  // test in OnFlushBuffer and cannot pass as a small image.
  l.height = h > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(h);
  return l;
}

// --- GL resources ---

MGLOpenGLVertexBuffer::GLResource::GLResource(MGLOpenGLVertexBuffer *owner_, MGLOpenGLContext *context_)
    : owner(owner_) {
  SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
  context = context_;
  if (context_) LinkNotify(context_);
}

// Collects the vertex array names of every cached program and passes them with the buffer names to
// a destroyer, since GL names may only be deleted with their context current. A resource that
// never made a name queues nothing.
MGLOpenGLVertexBuffer::GLResource::~GLResource() {
  MGLOpenGLContext *c = context.Get();
  UnlinkNotify();
  std::vector<GLuint> arrays;
  for (const VaoCacheEntry &entry : vaoCache) {
    for (const VaoRecord &record : entry.records) {
      if (record.name != 0) arrays.push_back(record.name);
    }
  }
  vaoCache.clear();
  if (arrayBuffer || elementBuffer || instanceBuffer || !arrays.empty()) {
    auto *destroyer =
        new VertexBufferDestroyer(c, this, arrayBuffer, elementBuffer, instanceBuffer, std::move(arrays));
    if (c) {
      // The three sizes are taken off the context's count at once, while the names themselves are
      // deleted later by the queued procedure.
      c->AddBufferMemory(-static_cast<int64_t>(arraySize + elementSize + instanceSize));
      c->QueueRelease(destroyer);
    } else if (MGLOpenGLContext::RunProcedureOnAnyContext(destroyer, procedureDelayable) != 0) {
      delete destroyer;
    }
  }
  arrayBuffer = elementBuffer = instanceBuffer = 0;
  // Deletes the rest of the list through a chain of destructors. A resource that goes alone must
  // therefore pass through Unlink first, which clears next; otherwise its siblings would go with
  // it.
  delete next;
  next = nullptr;
  SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
  context.Detach();
}

// The lock belongs to the buffer, not to this object, so it can still be released after the
// delete. Unlinking first keeps the owner's list free of a dangling pointer and spares the
// resources behind this one.
void MGLOpenGLVertexBuffer::GLResource::OnReleaseDevice(S3DRenderDevice *) {
  MGLOpenGLVertexBuffer *buffer = owner;
  VertexScopedLock scoped(&buffer->lock_);
  buffer->Unlink(this);
  delete this;
}

// Keeps the programs in order of last use, the newest at the front. The returned reference points
// into the vector, so the next call may move another entry under it or invalidate it by growing
// the vector.
MGLOpenGLVertexBuffer::GLResource::VaoCacheEntry &MGLOpenGLVertexBuffer::GLResource::TouchVaoEntry(
    const void *program) {
  for (size_t i = 0; i < vaoCache.size(); ++i) {
    if (vaoCache[i].program != program) continue;
    // Rotating just the range up to i brings entry i to the front and shifts the ones before it
    // back by one: a, b, c with i = 2 becomes c, a, b.
    std::rotate(vaoCache.begin(), vaoCache.begin() + static_cast<std::ptrdiff_t>(i),
                vaoCache.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return vaoCache.front();
  }
  if (vaoCache.size() >= kVaoCachePrograms) {
    // The least recently used program's objects are taken over and rebuilt on first use.
    std::rotate(vaoCache.begin(), vaoCache.end() - 1, vaoCache.end());
    vaoCache.front().program = program;
    // The records keep their GL names for reuse, but these still describe the evicted program's
    // attributes, so each must be set up again before it is drawn with.
    for (VaoRecord &record : vaoCache.front().records) record.dirty = true;
    return vaoCache.front();
  }
  vaoCache.insert(vaoCache.begin(), VaoCacheEntry{program, {}});
  return vaoCache.front();
}

void MGLOpenGLVertexBuffer::GLResource::MarkVaoRecordsDirty() {
  for (VaoCacheEntry &entry : vaoCache) {
    for (VaoRecord &record : entry.records) record.dirty = true;
  }
}

void MGLOpenGLVertexBuffer::GLResource::MarkVaoRecordDirty(uint64_t mesh) {
  for (VaoCacheEntry &entry : vaoCache) {
    // A program that has no record for this mesh yet is skipped; there is nothing stale to mark.
    if (mesh < entry.records.size()) entry.records[mesh].dirty = true;
  }
}

void MGLOpenGLVertexBuffer::GLResource::BindBuffers() {
  glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer);
  mglCheckGLError("glBindBuffer(GL_ARRAY_BUFFER)");
  // The element buffer binding is stored in the vertex array object bound at the time, unlike the
  // array buffer binding. Calling this or UnbindBuffers with a vertex array bound therefore
  // changes that object.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);
  mglCheckGLError("glBindBuffer(GL_ELEMENT_ARRAY_BUFFER)");
}

void MGLOpenGLVertexBuffer::GLResource::UnbindBuffers() {
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  mglCheckGLError("glBindBuffer(GL_ARRAY_BUFFER,0)");
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  mglCheckGLError("glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,0)");
}

// Writes a mesh's arrays at byte offset o of the bound array buffer. The packed form interleaves
// ten 4-byte values per vertex. The other form uses consecutive blocks: with v = 100, normals
// start at o + 1600, texture coordinates at o + 3200 and colours at o + 4000, ending at o + 4800;
// a null array there leaves its block as it was.
void MGLOpenGLVertexBuffer::GLResource::SendBaseArrays(uint64_t o, const MGLVector4 *p, const MGLVector4 *n,
                                                       const float *t, const uint32_t *c, uint64_t v) {
  if (packed) {
    if (packing.size() < v * 10) packing.resize(v * 10, 0.0f);
    for (uint64_t j = 0; j < v; ++j) {
      float *w = packing.data() + j * 10;
      if (p) w[0] = p[j].x, w[1] = p[j].y, w[2] = p[j].z;
      if (n) w[3] = n[j].x, w[4] = n[j].y, w[5] = n[j].z;
      if (t) w[6] = t[j * 2], w[7] = t[j * 2 + 1];
      // The two colour words are copied as raw bits into float slots; assigning them would convert
      // the numbers and change the bytes the shader reads.
      if (c) std::memcpy(w + 8, c + j * 2, 8);
    }
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(o), static_cast<GLsizeiptr>(40 * v), packing.data());
    mglCheckGLError("glBufferSubData(GL_ARRAY_BUFFER)");
    return;
  }
  const struct {
    const void *data;
    uint64_t at, bytes;
  } blocks[] = {{p, 0, 16 * v}, {n, 16 * v, 16 * v}, {t, 32 * v, 8 * v}, {c, 40 * v, 8 * v}};
  for (const auto &block : blocks) {
    if (block.data == nullptr) continue;
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(o + block.at), static_cast<GLsizeiptr>(block.bytes),
                    block.data);
    mglCheckGLError("glBufferSubData(GL_ARRAY_BUFFER)");
  }
}

// The offset is in bytes and is used unchanged for both index widths. The short form keeps just
// the low 16 bits, so 65536 would become 0: indexType may be GL_UNSIGNED_SHORT only if the mesh's
// indices fit.
void MGLOpenGLVertexBuffer::GLResource::SendIndices(uint64_t offset, const uint32_t *indices, uint64_t count) {
  if (indices == nullptr || count == 0) return;
  const void *data = indices;
  uint64_t bytes = 4 * count;
  if (indexType == GL_UNSIGNED_SHORT) {
    if (shortIndices.size() < count) shortIndices.resize(count);
    for (uint64_t i = 0; i < count; ++i) shortIndices[i] = static_cast<uint16_t>(indices[i]);
    data = shortIndices.data();
    bytes = 2 * count;
  }
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
  mglCheckGLError("glBufferSubData(GL_ELEMENT_ARRAY_BUFFER)");
}

// Makes room for n records of 56 bytes: twelve floats and two colour words. The buffer only grows,
// and growing discards its old contents. It is left bound to GL_ARRAY_BUFFER, which SendInstances
// relies on for its upload.
void MGLOpenGLVertexBuffer::GLResource::ReserveInstances(uint64_t n) {
  if (instanceBuffer == 0) {
    glGenBuffers(1, &instanceBuffer);
    mglCheckGLError("glGenBuffers(1)");
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  mglCheckGLError("glBindBuffer(GL_ARRAY_BUFFER)");
  if (instanceSize < 56 * n) {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(56 * n), nullptr, GL_STREAM_DRAW);
    // The size and the memory count change only when the allocation succeeded, so after a failure
    // the next call tries again.
    if (mglCheckGLError("glBufferData(GL_ARRAY_BUFFER)")) {
      if (MGLOpenGLContext *c = context.Get()) c->AddBufferMemory(static_cast<int64_t>(56 * n - instanceSize));
      instanceSize = 56 * n;
    }
    MarkVaoRecordsDirty();
  }
}

void MGLOpenGLVertexBuffer::GLResource::SendInstances(const float *matrices, const Color3D *colours, uint64_t n) {
  ReserveInstances(n);
  if (instances.size() < 56 * n) instances.resize(56 * n);
  for (uint64_t i = 0; i < n; ++i) {
    float rows[12];
    const float *m = matrices + i * 16;
    // Dividing by the last matrix element normalises it to 1, which is why it needn't be sent:
    // with m[15] = 2, a value of 10 goes out as 5. A zero is replaced by 1 to avoid infinities.
    const float w = m[15] != 0.0f ? m[15] : 1.0f;
    for (int k = 0; k < 12; ++k) rows[k] = m[k] / w;
    uint8_t *record = instances.data() + i * 56;
    std::memcpy(record, rows, sizeof(rows));
    // Without colours each instance gets a multiplier with all bits set and an addend of zero.
    const Color3D colour = colours ? colours[i] : Color3D{0xFFFFFFFFu, 0};
    std::memcpy(record + 48, &colour.rgbMul, 4);
    std::memcpy(record + 52, &colour.rgbAdd, 4);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(56 * n), instances.data());
  mglCheckGLError("glBufferSubData(GL_ARRAY_BUFFER)");
}

// --- The buffer ---

MGLOpenGLVertexBuffer::MGLOpenGLVertexBuffer(S3DRenderBuffer *owner) : owner_(owner) {}

MGLOpenGLVertexBuffer::~MGLOpenGLVertexBuffer() {
  DestroyResources();
  vertexImages_.Clear();
}

void MGLOpenGLVertexBuffer::DestroyResources() {
  GLResource *head = nullptr;
  {
    // A context letting its resources go holds the reference lock, then takes this lock to
    // delete the resource it reaches: the list is taken in that order and leaves the contexts'
    // lists before the locks go, so no release deletes a resource a second time.
    VertexScopedLock references(SSystem::ReferenceLock);
    VertexScopedLock scoped(&lock_);
    head = resources_;
    resources_ = nullptr;
    for (GLResource *r = head; r; r = r->next) r->UnlinkNotify();
  }
  // Deleting the head is enough, since each resource deletes its successor.
  delete head;
}

// Takes the resource out of the list without deleting it. The caller must hold the buffer's lock.
// Clearing next matters because the destructor deletes whatever it points to; a resource not in
// the list changes nothing.
void MGLOpenGLVertexBuffer::Unlink(GLResource *resource) {
  for (GLResource **link = &resources_; *link; link = &(*link)->next) {
    if (*link == resource) {
      *link = resource->next;
      resource->next = nullptr;
      return;
    }
  }
}

// Each resource has one bit mask and one half-open mesh range, so marks merge coarsely: positions
// of mesh 2 and then indices of mesh 7 leave both bits set for meshes 2 to 7. More may be sent
// than changed, but no mark is lost. When the mask is 0 the old range is stale and is replaced.
void MGLOpenGLVertexBuffer::Mark(int64_t mesh, uint32_t bits) {
  if (mesh < 0) return;
  const uint64_t m = static_cast<uint64_t>(mesh);
  VertexScopedLock scoped(&lock_);
  for (GLResource *r = resources_; r; r = r->next) {
    if (r->dirty == 0) {
      r->dirty = bits;
      r->firstDirty = m;
      r->endDirty = m + 1;
    } else {
      r->dirty |= bits;
      r->firstDirty = std::min(r->firstDirty, m);
      r->endDirty = std::max(r->endDirty, m + 1);
    }
  }
}

// Only meshes past the current entry count are laid out, so existing entries keep their offsets. A
// call without new meshes, or without an owner, merely goes on to the base class.
void MGLOpenGLVertexBuffer::OnFlushBuffer(S3DVertexBufferInterface *buffer) {
  const uint64_t n = owner_ ? owner_->GetMeshCount() : 0;
  uint64_t old = 0;
  {
    VertexScopedLock scoped(&lock_);
    old = entries_.size();
  }
  if (owner_ != nullptr && n > old) {
    // The new entries and their images are made without the lock: making and naming an image
    // takes the reference lock, which a context holds while it asks this buffer's resources to
    // let go (and they take this lock). Only the owner's notifications change the entries and
    // totals, so the local copies stay current until they are published below.
    const uint64_t heightLimit = VertexImageHeightLimit();
    std::vector<MeshEntry> added(n - old);
    std::vector<MGLImageObject *> images(n - old, nullptr);
    uint64_t vertexBytes = vertexBytes_;
    uint64_t indexBytes = indexBytes_;
    for (uint64_t i = old; i < n; ++i) {
      Primitive *q = owner_->GetMeshRecord(static_cast<int64_t>(i));
      MeshEntry &e = added[i - old];
      // The empty entry stays in place so that entry numbers continue to match mesh numbers.
      if (q == nullptr) continue;
      uint32_t flags = renderAutoNormal | renderAutoColor;
      const S3DMaterial *material = q->material;
      if (material && ((material->GetSurfaceAttribute().flagsShading & shadingNormalTexture) ||
                       (material->IsEnabledBackSurfaceAttribute() &&
                        (material->GetBackSurfaceAttribute().flagsShading & shadingNormalTexture)))) {
        flags |= renderAutoTexAxis;
      }
      // This must precede the size sums below, which count just the arrays that are present in the
      // record.
      owner_->EnsureVertexArrays(q, flags);
      e.record = q;
      const uint64_t v = q->vertexCount;
      const uint64_t b = q->boneCount, w = q->weightMapCount;
      if (mglGates().multiVariantDraw) {
        bool texture = false;
        // Unskinned meshes need a texture only for morph targets or extended data, and those with
        // one to four bones always get one. From five bones on, joint maps and fewer than five
        // weight maps are required: 20 bones with 4 maps use a texture, with 6 maps the CPU.
        if (b == 0) {
          texture = q->targetCount > 0 || q->extendData != nullptr;
        } else if (b < 5) {
          texture = true;
        } else if (q->jointMaps == nullptr || w >= 5) {
          e.cpuProcessing = 1;
        } else {
          texture = true;
        }
        if (texture) {
          e.layout = mglLayoutVertexTexture(v, q->targetCount, q->extendWidth, b);
          auto *image = new MGLSmartImage;
          MGLImageBufferInfo info{};
          info.format = 0x4003 | formatFlagAlpha;
          info.depth = 128;
          info.width = e.layout.width;
          info.height = e.layout.height;
          // An image that image memory refuses, or taller than the device allows, leaves the
          // mesh to the CPU.
          if (e.layout.height > heightLimit || image->CreateBuffer(&info, 0x10000, 1, 0) != 0) {
            delete image;
            e.cpuProcessing = 1;
          } else {
            image->SetImageName(U"texture for vertex");
            images[i - old] = image;
            e.vertexTexture = 1;
          }
        }
      }
      // Offsets are running totals over all meshes, with vertex and index data counted apart. A
      // mesh of 100 vertices with all four base arrays takes 4800 bytes, the block size
      // SendBaseArrays writes, and both tangent arrays add 3200.
      e.baseOffset = vertexBytes;
      e.indexOffset = indexBytes;
      if (q->positions) vertexBytes += 16 * v;
      if (q->normals) vertexBytes += 16 * v;
      if (q->texCoords) vertexBytes += 8 * v;
      if (q->colours) vertexBytes += 8 * v;
      if (q->indices) indexBytes += 4 * q->indexCount;
      if (q->tangentU) vertexBytes += 16 * v;
      if (q->tangentV) vertexBytes += 16 * v;
      for (int k = 0; k < 4; ++k) {
        // A list that shares the main index array takes no extra room, and its offset is left
        // unassigned.
        if (q->subIndices[k] == nullptr || q->subIndices[k] == q->indices) continue;
        e.subIndexOffsets[k] = indexBytes;
        indexBytes += 4 * uint64_t{q->subIndexCounts[k]};
      }
      // Meshes handled by a texture or the CPU reserve no morph or bone room here. For the others,
      // 3 targets on 100 vertices take 24000 bytes, and 6 bones round up to two 16-byte groups per
      // vertex, or 3200 bytes.
      if (!e.cpuProcessing && !e.vertexTexture) {
        if (q->targetCount > 0) {
          e.morphOffset = vertexBytes;
          vertexBytes += q->targetCount * v * 80;
        }
        if (b > 0) {
          e.boneOffset = vertexBytes;
          vertexBytes += v * VertexCeilDivide(b, 4) * 16;
        }
      }
    }
    // Entries, images, totals and dirty ranges are published under one lock, so a reader cannot
    // see a mesh without its offsets or its pending upload.
    VertexScopedLock scoped(&lock_);
    entries_.insert(entries_.end(), added.begin(), added.end());
    // The slots from the old count on are empty (a clear empties the list with the entries).
    for (uint64_t i = old; i < n; ++i) {
      // The slot number is the mesh number, which GetVertexImage depends on; meshes without an
      // image keep an empty slot.
      if (images[i - old] != nullptr) vertexImages_.SetAt(static_cast<uint32_t>(i), images[i - old]);
    }
    vertexBytes_ = vertexBytes;
    indexBytes_ = indexBytes;
    for (GLResource *r = resources_; r; r = r->next) {
      if (r->dirty == 0) {
        r->dirty = dirtyAll;
        r->firstDirty = old;
        r->endDirty = n;
      } else {
        r->dirty |= dirtyAll;
        r->firstDirty = std::min(r->firstDirty, old);
        r->endDirty = std::max(r->endDirty, n);
      }
    }
  }
  S3DVertexDeviceBufferInterface::OnFlushBuffer(buffer);
}

void MGLOpenGLVertexBuffer::OnUpdatePrimitiveList(S3DVertexBufferInterface *buffer, int64_t mesh, uint32_t flags,
                                                  uint64_t indexCount, uint64_t vertexCount, const float *positions,
                                                  const float *normals, const float *texCoords,
                                                  const uint32_t *colours, const uint32_t *indices) {
  uint32_t bits = 0;
  if (positions) bits |= dirtyPositions;
  if (normals) bits |= dirtyNormals;
  if (texCoords) bits |= dirtyTexCoords;
  if (colours) bits |= dirtyColours;
  if (indices) bits |= dirtyIndices;
  Mark(mesh, bits);
  S3DVertexDeviceBufferInterface::OnUpdatePrimitiveList(buffer, mesh, flags, indexCount, vertexCount, positions,
                                                        normals, texCoords, colours, indices);
}

void MGLOpenGLVertexBuffer::OnUpdateSubIndexList(S3DVertexBufferInterface *buffer, int64_t mesh, uint32_t list,
                                                 uint32_t flags, uint64_t triangleCount, const uint32_t *indices) {
  {
    VertexScopedLock scoped(&lock_);
    if (mesh >= 0 && static_cast<uint64_t>(mesh) < entries_.size() && list < 4 &&
        entries_[static_cast<size_t>(mesh)].subIndexOffsets[list] == 0) {
      // A list without an offset gets room at the end of the index data when it first arrives, so
      // no other offset moves. Each triangle takes three 4-byte indices: 200 triangles add 2400
      // bytes.
      entries_[static_cast<size_t>(mesh)].subIndexOffsets[list] = indexBytes_;
      indexBytes_ += 12 * triangleCount;
    }
  }
  Mark(mesh, dirtySubIndices);
  S3DVertexDeviceBufferInterface::OnUpdateSubIndexList(buffer, mesh, list, flags, triangleCount, indices);
}

void MGLOpenGLVertexBuffer::OnSetExtendVertexAttribute(S3DVertexBufferInterface *buffer, int64_t mesh,
                                                       uint64_t width, uint64_t vertexCount, const float *data) {
  Mark(mesh, dirtyExtended);
  S3DVertexDeviceBufferInterface::OnSetExtendVertexAttribute(buffer, mesh, width, vertexCount, data);
}

void MGLOpenGLVertexBuffer::OnSetBoneWeightMap(S3DVertexBufferInterface *buffer, int64_t mesh, uint64_t count,
                                               const float *const *maps) {
  {
    VertexScopedLock scoped(&lock_);
    if (mesh >= 0 && static_cast<uint64_t>(mesh) < entries_.size()) {
      MeshEntry &e = entries_[static_cast<size_t>(mesh)];
      // A zero offset means no room was assigned yet. The size follows the same rule as in
      // OnFlushBuffer, with weights in groups of four per vertex.
      if (e.boneOffset == 0 && e.record != nullptr) {
        e.boneOffset = vertexBytes_;
        vertexBytes_ += VertexCeilDivide(count, 4) * 16 * e.record->vertexCount;
      }
    }
  }
  Mark(mesh, dirtyBoneWeights);
  S3DVertexDeviceBufferInterface::OnSetBoneWeightMap(buffer, mesh, count, maps);
}

void MGLOpenGLVertexBuffer::OnAllocateMorphing(S3DVertexBufferInterface *buffer, int64_t mesh, uint64_t targets) {
  {
    VertexScopedLock scoped(&lock_);
    if (mesh >= 0 && static_cast<uint64_t>(mesh) < entries_.size()) {
      MeshEntry &e = entries_[static_cast<size_t>(mesh)];
      if (e.morphOffset == 0 && e.record != nullptr) {
        // Uses the same 80 bytes per vertex and target as OnFlushBuffer; the two must change
        // together.
        e.morphOffset = vertexBytes_;
        vertexBytes_ += e.record->vertexCount * targets * 80;
      }
    }
  }
  Mark(mesh, 0xF0);
  S3DVertexDeviceBufferInterface::OnAllocateMorphing(buffer, mesh, targets);
}

void MGLOpenGLVertexBuffer::OnSetMorphingTargetMesh(S3DVertexBufferInterface *buffer, int64_t mesh, uint64_t target,
                                                    uint64_t count, const float *positions, const float *normals,
                                                    const float *texCoords, const uint32_t *colours) {
  uint32_t bits = 0;
  if (positions) bits |= dirtyMorphPositions;
  if (normals) bits |= dirtyMorphNormals;
  if (texCoords) bits |= dirtyMorphTexCoords;
  if (colours) bits |= dirtyMorphColours;
  Mark(mesh, bits);
  S3DVertexDeviceBufferInterface::OnSetMorphingTargetMesh(buffer, mesh, target, count, positions, normals,
                                                          texCoords, colours);
}

void MGLOpenGLVertexBuffer::OnClearBuffer(S3DVertexBufferInterface *buffer) {
  // Resources that are kept hold on to their GL names. As the entries are emptied below, the next
  // flush starts at mesh 0 and marks everything in them for sending.
  if (owner_ == nullptr || (owner_->GetBufferControlFlags() & bufferKeepDeviceBuffer) == 0) DestroyResources();
  MGLImageList images;
  {
    VertexScopedLock scoped(&lock_);
    entries_.clear();
    vertexImages_.Swap(images);
    vertexBytes_ = indexBytes_ = 0;
  }
  images.Clear();  // outside the lock: deleting an image takes the reference lock
  S3DVertexDeviceBufferInterface::OnClearBuffer(buffer);
}

// Hands out a copy, so the caller can use it without the lock while entries are appended or
// cleared. An unknown mesh returns false and leaves the output untouched.
bool MGLOpenGLVertexBuffer::GetEntry(uint64_t mesh, MeshEntry *entry) {
  VertexScopedLock scoped(&lock_);
  if (mesh >= entries_.size()) return false;
  *entry = entries_[mesh];
  return true;
}

uint64_t MGLOpenGLVertexBuffer::GetEntryCount() {
  VertexScopedLock scoped(&lock_);
  return entries_.size();
}

uint64_t MGLOpenGLVertexBuffer::GetVertexBytes() {
  VertexScopedLock scoped(&lock_);
  return vertexBytes_;
}

uint64_t MGLOpenGLVertexBuffer::GetIndexBytes() {
  VertexScopedLock scoped(&lock_);
  return indexBytes_;
}

// The image remains owned by this buffer, so the pointer is good only until the buffer is cleared
// or destroyed. The list can be shorter than the entries, hence its own range check.
MGLImageObject *MGLOpenGLVertexBuffer::GetVertexImage(uint64_t mesh) {
  VertexScopedLock scoped(&lock_);
  return mesh < vertexImages_.GetCount() ? vertexImages_.GetAt(static_cast<uint32_t>(mesh)) : nullptr;
}

}  // namespace MovenaGL
