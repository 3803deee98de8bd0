// Replay: the records go to any render-buffer interface as ordinary calls (state changes,
// transformations, adds). Runs of records that draw one vertex buffer under one state are
// merged into a single instanced call.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/context/mgl_drawing_cut.h"
#include "common/movenagl/render/material/s3d_material_flags.h"

namespace MovenaGL {

namespace {

constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Guards every buffer's instance scratch during a merge; one for the process.
std::mutex &InstanceMergeLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

// Lets a replay send only the differences between one record's state and the next. It lives for
// one replay call and mirrors what that call has sent to the target.
struct S3DRenderBuffer::ReplayState {
  OptionalContextSet target;  // L: what the target has in force
  bool known = false;         // the target reported its set
  const StateRecord *last = nullptr;
  // Needed because last is null both before the first record and after a record with a null state;
  // without it, a first record with a null state would not clear the target's shader and uniforms.
  bool started = false;       // S holds a record (null counts as one)
};

// A record is left out only when no visible side of it escapes the mask. The front flags must meet
// the mask and, where a back surface is enabled, the back flags must meet it too. With mask 4,
// front flags 4 and an enabled back surface with flags 0, the record is still drawn. A mask of 0
// or a missing material excludes nothing.
bool S3DRenderBuffer::IsExcluded(const Primitive *record, uint64_t mask) {
  if (mask == 0 || record->material == nullptr) return false;
  const S3DMaterial *m = record->material;
  if ((m->GetSurfaceAttribute().flagsShading & mask) == 0) return false;
  return !(m->IsEnabledBackSurfaceAttribute() && (m->GetBackSurfaceAttribute().flagsShading & mask) == 0);
}

// Must run before the record is added, since the target draws each add under whatever state and
// transformation it then holds.
void S3DRenderBuffer::ReplayRecordState(ReplayState &replay, S3DRenderBufferInterface *target,
                                        const Primitive *record) {
  const StateRecord *state = record->state;
  if (!replay.started || state != replay.last) {
    if (state == nullptr) {
      target->AttachCustomShader(nullptr);
      target->ResetCustomShaderUniform();
      // The mirror has to follow the detached shader, or a later state naming the old shader would
      // compare equal and never be sent.
      replay.target.pShader = nullptr;
    } else {
      // Two state records can be distinct objects with equal values, so the set is compared by
      // value before it is sent. An unknown target gets the first set unconditionally.
      if (!replay.known || !SameStateValues(state->contextSet, replay.target)) {
        target->SetOptionalFeature(featureContextSet, 0, &state->contextSet, sizeof(OptionalContextSet));
        replay.target = state->contextSet;
        replay.known = true;
      }
      // Uniforms are not part of the compared set, so each change of state record clears them and
      // sends them anew. Without the reset, a name used only by the previous state would linger.
      target->ResetCustomShaderUniform();
      for (uint32_t i = 0; i < state->uniformCount; ++i) {
        const FlatUniform &u = state->uniforms[i];
        target->SetCustomShaderUniform(u.name, u.kind, u.data, u.count);
      }
    }
    replay.last = state;
    replay.started = true;
  }
  // This sets the transformation rather than appending to it, so records do not build on each
  // other. A record with no snapshot sends nothing here.
  if (const TransformationSnapshot *s = record->snapshot) {
    target->SetMatrixTransformation(s->matrix, s->position, &s->colour, s->transparency);
  }
}

// Morphing and skinning happen in PrepareAnimatedArrays, which allocates from the block allocator
// and therefore needs lock_ held. Positions and normals may come back null, and are then passed on
// as null instead of taking the address of a first element.
int32_t S3DRenderBuffer::SendPrimitiveList(S3DRenderBufferInterface *target, Primitive *record) {
  const MGLVector4 *positions, *normals;
  const float *texCoords;
  const uint32_t *colours;
  PrepareAnimatedArrays(record, &positions, &normals, &texCoords, &colours);
  return target->AddIndexedPrimitiveList(record->material, record->flags, record->type, record->indexCount,
                                         record->vertexCount, positions ? &positions[0].x : nullptr,
                                         normals ? &normals[0].x : nullptr,
                                         texCoords, colours, record->indices);
}

// Turns the records in [begin, end) into one instance list and draws the head's vertex buffer
// once. The record at begin must not be null, and the caller must already have replayed its state,
// which stands for the whole run.
int32_t S3DRenderBuffer::SendMergedRun(S3DRenderBufferInterface *target, uint64_t begin, uint64_t end) {
  const Primitive *head = records_[begin];
  double v[3] = {0, 0, 0};
  // The head's position becomes the origin of the run, so the float matrices hold only small
  // offsets. With the head at x = 100000000.5 and another record at 100000001.75, the offset 1.25
  // is exact in a float, while the full coordinate would be rounded to a multiple of 8. The origin
  // itself travels in double precision.
  if (head->snapshot != nullptr) std::memcpy(v, head->snapshot->position, sizeof(v));
  std::unique_lock<std::mutex> merge(InstanceMergeLock());
  instanceMatrices_.clear();
  instanceColours_.clear();
  for (uint64_t i = begin; i < end; ++i) {
    const Primitive *r = records_[i];
    // A run may span null and disabled records, because the scan that finds its end passes over
    // them; they add no instance here.
    if (r == nullptr || !r->enabled) continue;
    const TransformationSnapshot *s = r->snapshot;
    const double *R = s ? s->matrix : kIdentity;
    const double T[3] = {s ? s->position[0] : 0, s ? s->position[1] : 0, s ? s->position[2] : 0};
    const Color3D colour = s ? s->colour : Color3D{0x00FFFFFF, 0};
    const uint32_t t = s ? s->transparency : 0;
    // Transparency runs from 0 (opaque) to 256, but alpha has one byte. 0 and 1 both give 255,
    // since 256 - 0 would not fit; 128 gives 128, and 256 or more gives 0.
    const uint32_t alpha = t <= 1 ? 255 : t <= 256 ? 256 - t : 0;
    // Row-major 4x4 form of the record's transformation, with the translation in the fourth column
    // and the last row 0, 0, 0, 1.
    float B[16] = {};
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) B[row * 4 + col] = static_cast<float>(R[row * 3 + col]);
      B[row * 4 + 3] = static_cast<float>(T[row] - v[row]);
    }
    B[15] = 1.0f;
    // A record without instances of its own becomes exactly one instance. Its alpha replaces the
    // top byte of the multiplier, so white at transparency 128 becomes 0x80FFFFFF.
    if (r->instanceCount == 0) {
      instanceMatrices_.insert(instanceMatrices_.end(), B, B + 16);
      instanceColours_.push_back({(colour.rgbMul & 0x00FFFFFF) | (alpha << 24), colour.rgbAdd});
      continue;
    }
    for (uint64_t k = 0; k < r->instanceCount; ++k) {
      const float *I = r->instanceMatrices + k * 16;
      float P[16];
      for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
          P[row * 4 + col] = B[row * 4] * I[col] + B[row * 4 + 1] * I[4 + col] + B[row * 4 + 2] * I[8 + col] +
                             B[row * 4 + 3] * I[12 + col];
        }
      }
      instanceMatrices_.insert(instanceMatrices_.end(), P, P + 16);
      // With no instance colours, the white, opaque default leaves the record's own colour and
      // alpha to decide the result.
      const Color3D ic = r->instanceColours ? r->instanceColours[k] : Color3D{0xFFFFFFFF, 0};
      uint32_t mul = 0, add = 0;
      for (int c = 0; c < 3; ++c) {
        // Adding 1 makes 255 a factor of 256, so that the shift by 8 returns the other value
        // unchanged. A record channel of 127 becomes 128 and turns an instance's 255 into 127.
        const uint32_t rm = ((colour.rgbMul >> (c * 8)) & 0xFF) + 1;
        const uint32_t ra = (colour.rgbAdd >> (c * 8)) & 0xFF;
        mul |= ((((ic.rgbMul >> (c * 8)) & 0xFF) * rm >> 8) & 0xFF) << (c * 8);
        // The instance's added colour is scaled by the record's multiplier before the record's own
        // addition joins it. The cap stops a carry into the next channel: 200 at full scale plus
        // 100 gives 255, not 300.
        add |= std::min<uint32_t>(255, (((ic.rgbAdd >> (c * 8)) & 0xFF) * rm >> 8) + ra) << (c * 8);
      }
      // Alpha multiplies in the same way: an instance alpha of 255 under a record alpha of 128
      // gives 255 * 129 >> 8 = 128.
      mul |= (((ic.rgbMul >> 24) * (alpha + 1) >> 8) & 0xFF) << 24;
      add |= (((ic.rgbAdd >> 24) * (((colour.rgbMul >> 24) & 0xFF) + 1) >> 8) & 0xFF) << 24;
      instanceColours_.push_back({mul, add});
    }
  }
  // The calls go out with copies, so that the process-wide lock is not held across them.
  std::vector<float> matrices(instanceMatrices_);
  std::vector<Color3D> colours(instanceColours_);
  merge.unlock();
  const Color3D neutral{0x00FFFFFF, 0};
  // Only the run's origin is set here. Rotation, colour and transparency are already in every
  // instance, so anything but identity and neutral values would apply them twice.
  target->SetMatrixTransformation(kIdentity, v, &neutral, 0);
  // The size of colours serves as the instance count because both branches of the loop push one
  // colour for each 16 matrix floats.
  return target->AddVertexBuffer(head->material, head->flags, head->vertexBuffer,
                                 static_cast<int64_t>(head->firstMesh), static_cast<int64_t>(head->endMesh),
                                 colours.size(), matrices.data(), colours.data());
}

// Deleted shaders are dropped first, so that the states about to be sent do not name them. That
// step takes the lock by its own route, waiting for progressive replays, and so stands ahead of
// the scope below. The lock then stays held through every call into the target.
int32_t S3DRenderBuffer::RenderBufferTo(S3DRenderBufferInterface *target, uint64_t excludeMask,
                                        int64_t firstMesh, int64_t endMesh, uint64_t instanceCount,
                                        const float *instanceMatrices, const Color3D *instanceColours) {
  ForgetDeletedShadersInRecords();
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  return RenderPrimitivesTo(target, excludeMask, firstMesh, endMesh, instanceCount, instanceMatrices,
                            instanceColours);
}

// Mesh numbers count from replayCursor_, not from the start of records_. With 10 records and the
// cursor at 4 there are 6 meshes, and mesh 0 is records_[4]. A failing record does not stop the
// replay; the last non-zero result is returned.
int32_t S3DRenderBuffer::RenderPrimitivesTo(S3DRenderBufferInterface *target, uint64_t excludeMask,
                                            int64_t firstMesh, int64_t endMesh, uint64_t instanceCount,
                                            const float *instanceMatrices, const Color3D *instanceColours) {
  if (target == nullptr) return 3;
  const uint64_t meshes = records_.size() - replayCursor_;
  if (firstMesh < 0) firstMesh = 0;
  // Also covers a buffer with nothing left to replay, where 0 >= 0 returns before the target is
  // touched.
  if (static_cast<uint64_t>(firstMesh) >= meshes) return 0;
  if (instanceCount > 0 && instanceMatrices != nullptr) {
    for (uint64_t i = 0; i < instanceCount; ++i) {
      const float *m = instanceMatrices + i * 16;
      // Dividing by m[15] brings the matrix to the form with a last element of 1, which the split
      // into a 3x3 part and a position relies on. m[15] must not be zero.
      const double w = 1.0 / m[15];
      const double matrix[9] = {m[0] * w, m[1] * w, m[2] * w, m[4] * w, m[5] * w,
                                m[6] * w, m[8] * w, m[9] * w, m[10] * w};
      const double position[3] = {m[3] * w, m[7] * w, m[11] * w};
      const Color3D *colour = instanceColours ? &instanceColours[i] : nullptr;
      // Alpha is turned back into transparency: 0xFF gives 0, 0x80 gives 127. Without colours the
      // instance is opaque.
      const uint32_t transparency = colour ? 255 - (colour->rgbMul >> 24) : 0;
      target->PushTransformation();
      target->AppendMatrixTransformation(matrix, position, colour, transparency);
      // The count of 0 sends the nested call down the plain path, so the recursion is one level
      // deep. The push and pop around it keep one instance's transformation from adding to the
      // next.
      RenderPrimitivesTo(target, excludeMask, firstMesh, endMesh, 0, nullptr, nullptr);
      target->PopTransformation();
    }
    return 0;
  }
  ReplayState replay;
  replay.target = DefaultContextSet();
  replay.target.opbBorder.rgbBorder = 0;
  // The defaults matter only as a starting value. A target that cannot report its set, such as
  // another S3DRenderBuffer, whose GetOptionalFeature answers 1 for this feature, leaves known
  // false and so receives the first state in full.
  replay.known = target->GetOptionalFeature(featureContextSet, 0, &replay.target, sizeof(OptionalContextSet)) == 0;
  target->PushTransformation();
  // An end below the start means "to the last mesh": (2, -1) draws everything from mesh 2 on,
  // while (2, 2) draws nothing.
  uint64_t end = endMesh >= firstMesh ? static_cast<uint64_t>(endMesh) : meshes;
  if (end > meshes) end = meshes;
  int32_t result = 0;
  for (uint64_t i = replayCursor_ + static_cast<uint64_t>(firstMesh); i < replayCursor_ + end;) {
    Primitive *record = records_[i];
    if (record == nullptr || !record->enabled || IsExcluded(record, excludeMask)) {
      ++i;
      continue;
    }
    ReplayRecordState(replay, target, record);
    int32_t r;
    if (record->type != primitiveVertexBuffer) {
      r = SendPrimitiveList(target, record);
      ++i;
    } else {
      uint64_t runEnd = i + 1;
      // The run grows while live records share the vertex buffer, mesh range and state record.
      // States are compared by pointer because only the head's was sent. Null and disabled records
      // do not end a run: A, null, A gives a run of three slots and two instances.
      while (runEnd < replayCursor_ + end) {
        const Primitive *next = records_[runEnd];
        if (next != nullptr && next->enabled &&
            (next->type != primitiveVertexBuffer || next->vertexBuffer != record->vertexBuffer ||
             next->firstMesh != record->firstMesh || next->endMesh != record->endMesh ||
             next->state != record->state)) {
          break;
        }
        ++runEnd;
      }
      // A lone record hands over its own instance arrays directly, without the shared scratch lock
      // or the copies.
      if (runEnd - i == 1) {
        r = target->AddVertexBuffer(record->material, record->flags, record->vertexBuffer,
                                    static_cast<int64_t>(record->firstMesh), static_cast<int64_t>(record->endMesh),
                                    record->instanceCount, record->instanceMatrices, record->instanceColours);
      } else {
        r = SendMergedRun(target, i, runEnd);
      }
      i = runEnd;
    }
    if (r != 0) result = r;
  }
  target->PopTransformation();
  return result;
}

// Unlike RenderPrimitivesTo, this passes ranges of a vertex buffer to the target instead of each
// record's arrays, and sends no recorded states. The rendered buffer, by default this one, decides
// which meshes are enabled.
int32_t S3DRenderBuffer::RenderMeshRunsTo(S3DRenderBufferInterface *target, S3DVertexBufferInterface *rendered,
                                          uint64_t excludeMask, int64_t firstMesh, int64_t endMesh,
                                          uint64_t instanceCount, const float *instanceMatrices,
                                          const Color3D *instanceColours) {
  if (target == nullptr) return 3;
  if (rendered == nullptr) rendered = this;
  const uint64_t meshes = records_.size() - replayCursor_;
  if (firstMesh < 0) firstMesh = 0;
  if (static_cast<uint64_t>(firstMesh) >= meshes) return 0;
  target->PushTransformation();
  // Instances given by the caller take precedence; the rendered buffer's own instancing counts
  // only when there are none.
  const bool multiInstancing = instanceCount == 0 && rendered->IsMultiInstancingMode() &&
                               rendered->GetInstancingCount() > 0;
  uint64_t end = endMesh >= firstMesh ? static_cast<uint64_t>(endMesh) : meshes;
  if (end > meshes) end = meshes;
  int32_t result = 0;
  for (uint64_t mesh = static_cast<uint64_t>(firstMesh); mesh < end;) {
    const Primitive *record = records_[replayCursor_ + mesh];
    if (record == nullptr || !rendered->IsEnabledToRenderMesh(static_cast<int64_t>(mesh)) ||
        IsExcluded(record, excludeMask)) {
      ++mesh;
      continue;
    }
    if (const TransformationSnapshot *s = record->snapshot) {
      target->SetMatrixTransformation(s->matrix, s->position, &s->colour, s->transparency);
    }
    int32_t r;
    if (record->type == primitiveVertexBuffer) {
      // A record's own instances replace the caller's; the two lists are not multiplied.
      const bool own = record->instanceCount > 0;
      r = target->AddVertexBuffer(record->material, record->flags, record->vertexBuffer,
                                  static_cast<int64_t>(record->firstMesh), static_cast<int64_t>(record->endMesh),
                                  own ? record->instanceCount : instanceCount,
                                  own ? record->instanceMatrices : instanceMatrices,
                                  own ? record->instanceColours : instanceColours);
      ++mesh;
    } else {
      uint64_t runEnd = mesh + 1;
      bool animated = record->boneCount > 0 || record->targetCount > 0;
      // Collects neighbours with the same material and snapshot into one half-open range. If
      // meshes 0 to 2 match and 3 does not, a single call covers 0 to 3. Null records are passed
      // over.
      while (runEnd < end) {
        const Primitive *next = records_[replayCursor_ + runEnd];
        if (next != nullptr && (next->material != record->material || next->snapshot != record->snapshot)) break;
        if (next != nullptr) animated |= next->boneCount > 0 || next->targetCount > 0;
        ++runEnd;
      }
      // A single animated record makes the whole run come from the rendered buffer, as does
      // multi-instancing. A run without either names this buffer, whichever buffer is being
      // rendered.
      S3DVertexBufferInterface *source = (multiInstancing || animated) ? rendered : this;
      r = target->AddVertexBuffer(record->material, record->flags, source, static_cast<int64_t>(mesh),
                                  static_cast<int64_t>(runEnd), instanceCount, instanceMatrices, instanceColours);
      mesh = runEnd;
    }
    if (r != 0) result = r;
  }
  target->PopTransformation();
  return result;
}

// Consumes the records up to the fence, one at a time, and releases the lock while each is sent so
// that other threads can use the buffer meanwhile. The cursor moves on for excluded and disabled
// records too, so a later call does not see them again.
int32_t S3DRenderBuffer::RenderProgressively(S3DRenderBufferInterface *target, uint64_t excludeMask) {
  if (target == nullptr) return 3;
  ForgetDeletedShadersInRecords();
  {
    SSystem::SCriticalSection::ScopedLock lock(&lock_);
    if (replayCursor_ >= fenceIndex_) return 0;
  }
  ReplayState replay;
  replay.target = DefaultContextSet();
  replay.target.opbBorder.rgbBorder = 0;
  replay.known = target->GetOptionalFeature(featureContextSet, 0, &replay.target, sizeof(OptionalContextSet)) == 0;
  target->PushTransformation();
  int32_t result = 0;
  for (;;) {
    // Checked before a record is taken, so whatever remains is still there for the next call.
    if (mglIsDrawingCut()) break;
    Primitive *record = nullptr;
    lock_.Lock();
    if (replayCursor_ < fenceIndex_ && replayCursor_ < records_.size()) {
      record = records_[replayCursor_++];
      // The first running replay clears the idle signal, and the count stays up while the record
      // is used without the lock. Code that alters recorded states goes through LockWithoutReplays
      // for this reason.
      if (record != nullptr && runningReplays_++ == 0) replayIdle_.ResetSignal();
    }
    // Nothing was counted as running in this case, so releasing the lock is the only cleanup.
    if (record == nullptr) {
      lock_.Unlock();
      break;
    }
    // Morphing and skinning allocate from the block allocator: done under the lock.
    const MGLVector4 *positions = nullptr, *normals = nullptr;
    const float *texCoords = nullptr;
    const uint32_t *colours = nullptr;
    if (record->type != primitiveVertexBuffer) PrepareAnimatedArrays(record, &positions, &normals, &texCoords, &colours);
    lock_.Unlock();
    if (record->enabled && !IsExcluded(record, excludeMask)) {
      ReplayRecordState(replay, target, record);
      int32_t r;
      if (record->type == primitiveVertexBuffer) {
        r = target->AddVertexBuffer(record->material, record->flags, record->vertexBuffer,
                                    static_cast<int64_t>(record->firstMesh), static_cast<int64_t>(record->endMesh),
                                    record->instanceCount, record->instanceMatrices, record->instanceColours);
      } else {
        r = target->AddIndexedPrimitiveList(record->material, record->flags, record->type, record->indexCount,
                                            record->vertexCount, positions ? &positions[0].x : nullptr,
                                         normals ? &normals[0].x : nullptr,
                                            texCoords, colours, record->indices);
      }
      if (r != 0) result = r;
    }
    // The count drops only after the target has finished with the record; the last replay to get
    // here raises the idle signal.
    lock_.Lock();
    if (--runningReplays_ == 0) replayIdle_.SetSignal();
    lock_.Unlock();
  }
  target->PopTransformation();
  return result;
}

// Lends the variant's pose and morphs to the records, replays them, then puts the buffer's own
// back. A null variant skips both loops and gives a plain replay.
int32_t S3DRenderBuffer::RenderVariantPrimitivesTo(S3DRenderBufferInterface *target, S3DVertexVariantBuffer *variant,
                                                   int64_t firstMesh, int64_t endMesh, uint64_t instanceCount,
                                                   const float *instanceMatrices, const Color3D *instanceColours) {
  struct Swapped {
    Primitive *record;
    MGLMatrix3x4 *matrices;
    float *translations;
  };
  std::vector<Swapped> swapped;
  // Records point into the inner vectors during the replay. Growth of the outer vector moves the
  // inner ones without relocating their elements, so pointers taken earlier stay valid.
  std::vector<std::vector<MGLMatrix3x4>> matrices;
  std::vector<std::vector<float>> translations;
  const uint64_t meshes = records_.size() - replayCursor_;
  const uint64_t first = firstMesh > 0 ? static_cast<uint64_t>(firstMesh) : 0;
  const uint64_t end = endMesh >= 0 && static_cast<uint64_t>(endMesh) < meshes ? static_cast<uint64_t>(endMesh) : meshes;
  for (uint64_t mesh = first; variant != nullptr && mesh < end; ++mesh) {
    Primitive *r = records_[replayCursor_ + mesh];
    if (r == nullptr || r->boneCount == 0 || r->boneMatrices == nullptr) continue;
    std::vector<MGLMatrix3x4> m(r->boneCount);
    std::vector<float> t(r->boneTranslations != nullptr ? r->boneCount * 3 : 0);
    // A variant that holds no pose of its own leaves the buffer's.
    if (variant->GetBoneMatrix(static_cast<int64_t>(mesh), r->boneCount, &m[0].m[0][0], t.empty() ? nullptr : t.data()) !=
        r->boneCount) {
      continue;
    }
    swapped.push_back({r, r->boneMatrices, r->boneTranslations});
    matrices.push_back(std::move(m));
    translations.push_back(std::move(t));
    r->boneMatrices = matrices.back().data();
    if (r->boneTranslations != nullptr) r->boneTranslations = translations.back().data();
    // Makes the replay skin the vertices again with the borrowed matrices; the same mark after the
    // replay brings back the buffer's own pose at the next draw.
    r->skinningPending = 1;
  }
  std::vector<std::unique_ptr<DrawnMorphScope>> morphs;
  for (uint64_t mesh = first; variant != nullptr && mesh < end; ++mesh) {
    const Primitive *r = records_[replayCursor_ + mesh];
    if (r != nullptr && r->targetCount > 0) morphs.push_back(std::make_unique<DrawnMorphScope>(this, variant, mesh));
  }
  const int32_t result = RenderPrimitivesTo(target, 0, firstMesh, endMesh, instanceCount, instanceMatrices, instanceColours);
  // The morph scopes end before the bones are restored, the reverse of the order in which they
  // were set up.
  morphs.clear();
  // The borrowed arrays die with this call, so every swapped record must get its original pointers
  // back first.
  for (const Swapped &s : swapped) {
    s.record->boneMatrices = s.matrices;
    s.record->boneTranslations = s.translations;
    s.record->skinningPending = 1;
  }
  return result;
}

}  // namespace MovenaGL
