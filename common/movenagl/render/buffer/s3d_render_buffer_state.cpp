// The render buffer's state: shading flags and custom shaders, the transformation stack,
// custom-shader uniforms and the optional context set.
#include <algorithm>
#include <cstring>
#include <new>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "common/movenagl/render/s3d_shader_parameter_table.h"

namespace MovenaGL {

namespace {

constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Phong outranks Gouraud, and toon counts only together with Phong: Phong and toon give 3, Phong
// alone 2, Gouraud 1, and toon alone 0. Custom shaders are numbered from 4 so as not to collide
// with these.
int32_t ProgramIndexOf(uint64_t flags) {
  if (flags & shadingMethodPhong) return (flags & shadingMethodToon) ? 3 : 2;
  return (flags & shadingMethodGouraud) ? 1 : 0;
}

}  // namespace

// ---- nodes ----

void S3DRenderBuffer::ResetNode(TransformationNode *node) {
  // The node owns its uniform table, so it goes before the memset wipes the pointer. The node must
  // therefore hold either a valid table or null on entry, which calloc ensures for a new one.
  delete node->uniforms;
  std::memset(static_cast<void *>(node), 0, sizeof(*node));
  std::memcpy(node->matrix, kIdentity, sizeof(kIdentity));
  node->colour = {0x00FFFFFF, 0};
  node->orderPriority = 4;
  node->contextSet = DefaultContextSet();
}

// Takes a node from the free list before allocating. A recycled node still carries its old uniform
// table, which ResetNode releases. Returns null when memory runs out.
S3DRenderBuffer::TransformationNode *S3DRenderBuffer::NewNode() {
  TransformationNode *node = freeNodes_;
  if (node != nullptr) {
    // The link has to be read before ResetNode zeroes it, or the rest of the free list would be
    // lost.
    freeNodes_ = node->next;
  } else {
    node = static_cast<TransformationNode *>(std::calloc(1, sizeof(TransformationNode)));
    if (node == nullptr) return nullptr;
  }
  ResetNode(node);
  return node;
}

// The stack may be empty; its first node is made when something needs to be stored. Callers must
// handle null.
S3DRenderBuffer::TransformationNode *S3DRenderBuffer::EnsureCurrentNode() {
  if (current_ == nullptr) current_ = NewNode();
  return current_;
}

// The node's stateRecord stands for the values last recorded, so any change to them has to drop
// it. With an empty stack there is nothing to drop.
void S3DRenderBuffer::ClearCurrentStateRecord() {
  if (current_ != nullptr) current_->stateRecord = nullptr;
}

// Brings back the live values that PushTransformation saved in this node. The matrix, position and
// colour need no copy, because they are read from the node itself.
void S3DRenderBuffer::RestoreFrom(const TransformationNode *node) {
  const OptionalContextSet &s = node->contextSet;
  contextSet_.nOptionMask = s.nOptionMask;
  contextSet_.nShadingFlags = s.nShadingFlags;
  contextSet_.pShader = s.pShader;
  contextSet_.opbBorder = s.opbBorder;
  contextSet_.faceCulling = s.faceCulling;
  contextSet_.depthMask = s.depthMask;
  contextSet_.blendOp = s.blendOp;
  contextSet_.pointSize = s.pointSize;
  contextSet_.lineWidth = s.lineWidth;
  orderPriority_ = node->orderPriority;
}

void S3DRenderBuffer::RecomputeProgramIndex() { programIndex_ = ProgramIndexOf(contextSet_.nShadingFlags); }

// ---- shading and shaders (no lock) ----

int32_t S3DRenderBuffer::SetShadingFlag(uint64_t flags) {
  const bool changed = flags != contextSet_.nShadingFlags;
  contextSet_.nShadingFlags = flags;
  // While a custom shader is attached, the program index belongs to the shader and the flags are
  // merely stored. Detaching it later recomputes the index from them.
  if (changed && contextSet_.pShader == nullptr) {
    RecomputeProgramIndex();
    ClearCurrentStateRecord();
  }
  return 0;
}

int32_t S3DRenderBuffer::AttachCustomShader(S3DCustomShader *shader) {
  // A new shader may come at a deleted one's address.
  ForgetDeletedShaders();
  // Comes after the deleted shaders are dropped. Otherwise a new shader at the same address as a
  // deleted one would look already attached and not be watched.
  if (shader == contextSet_.pShader) return 0;
  contextSet_.pShader = shader;
  if (shader != nullptr) {
    // The shader table is shared with the code that looks for deleted shaders, so it is reached
    // under the lock. The index it returns stays with the entry while the entry remains.
    SSystem::SCriticalSection::ScopedLock lock(&lock_);
    programIndex_ = WatchShader(shader).programIndex;
  } else {
    RecomputeProgramIndex();
  }
  ClearCurrentStateRecord();
  return 0;
}

void S3DRenderBuffer::ForgetRecordedCustomShaders() {
  // A replay running on the render thread reads the states without the lock.
  SSystem::SCriticalSection::ScopedLock lock(nullptr);
  // Returns with lock_ held once no progressive replay is running. The scope starts empty and is
  // given the section only afterwards, so that it releases the lock without taking it a second
  // time.
  LockWithoutReplays();
  lock.section_ = &lock_;
  for (Primitive *record : records_) {
    if (record == nullptr) continue;
    // The state and the snapshot each hold a context set of their own, so both must be cleared.
    if (record->state != nullptr) record->state->contextSet.pShader = nullptr;
    if (record->snapshot != nullptr) record->snapshot->contextSet.pShader = nullptr;
  }
}

// Removes every custom shader from the records, the live state and the whole stack. The table is
// emptied last, when no pointer is left that it would have to watch.
void S3DRenderBuffer::ForgetCustomShaders() {
  ForgetRecordedCustomShaders();
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  contextSet_.pShader = nullptr;
  for (TransformationNode *node = current_; node != nullptr; node = node->next) {
    node->contextSet.pShader = nullptr;
    node->stateRecord = nullptr;
  }
  // A new shader may come at a freed one's address.
  shaderTable_.clear();
  // Restarts custom numbering just above the built-in indices 0 to 3.
  nextShaderProgram_ = 4;
  // With no entries left, the checks for deleted shaders can return at once without locking.
  watchesShaders_.store(false, std::memory_order_relaxed);
  RecomputeProgramIndex();
}

// ---- transformations ----

int32_t S3DRenderBuffer::SetMatrixTransformation(const double *matrix, const double *position,
                                                 const Color3D *colour, uint32_t transparency) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  TransformationNode *node = EnsureCurrentNode();
  if (node == nullptr) return 3;
  std::memcpy(node->matrix, matrix != nullptr ? matrix : kIdentity, sizeof(node->matrix));
  if (position != nullptr) {
    std::memcpy(node->position, position, sizeof(node->position));
  } else {
    std::memset(node->position, 0, sizeof(node->position));
  }
  if (colour != nullptr) node->colour = *colour;
  // The cap keeps 256 - transparency from wrapping below zero when AppendMatrixTransformation
  // computes with it.
  node->transparency = std::min<uint32_t>(transparency, 256);
  // The cached snapshot describes the old values and must not be attached to later records.
  node->snapshot = nullptr;
  return 0;
}

// Composes with the top transformation so that the new one applies first and the current one after
// it. On an empty stack it is the same as setting; that call takes lock_ again, so the lock has to
// allow re-entry by its thread.
int32_t S3DRenderBuffer::AppendMatrixTransformation(const double *matrix, const double *position,
                                                    const Color3D *colour, uint32_t transparency) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  TransformationNode *node = current_;
  if (node == nullptr) return SetMatrixTransformation(matrix, position, colour, transparency);
  const double *m = matrix != nullptr ? matrix : kIdentity;
  const double zero[3] = {0, 0, 0};
  const double *p = position != nullptr ? position : zero;
  double *c = node->matrix;
  // The position must be updated while c still holds the old matrix. With a current scale of 2 at
  // (10, 0, 0), appending position (1, 0, 0) gives (12, 0, 0).
  for (int r = 0; r < 3; ++r) node->position[r] += c[r * 3] * p[0] + c[r * 3 + 1] * p[1] + c[r * 3 + 2] * p[2];
  // A separate array is needed because each element of a row reads all three old values of that
  // row.
  double product[9];
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) {
      product[r * 3 + k] = c[r * 3] * m[k] + c[r * 3 + 1] * m[3 + k] + c[r * 3 + 2] * m[6 + k];
    }
  }
  std::memcpy(c, product, sizeof(product));
  if (colour != nullptr) {
    const uint32_t mul = node->colour.rgbMul, add = node->colour.rgbAdd;
    uint32_t newMul = 0, newAdd = 0;
    for (int i = 0; i < 4; ++i) {
      // The extra 1 lets 255 act as a factor of exactly one after the shift: 256 * 90 >> 8 is 90.
      const uint32_t mulI = ((mul >> (i * 8)) & 0xFF) + 1;
      const uint32_t addI = (add >> (i * 8)) & 0xFF;
      const uint32_t inMul = (colour->rgbMul >> (i * 8)) & 0xFF;
      const uint32_t inAdd = (colour->rgbAdd >> (i * 8)) & 0xFF;
      // The incoming addition is scaled by the current multiplier and then added to the current
      // one, capped at 255 so that it cannot spill into the next channel. The top byte takes just
      // the scaled incoming value.
      const uint32_t a = i < 3 ? std::min<uint32_t>(255, addI + (mulI * inAdd >> 8)) : (mulI * inAdd >> 8);
      newAdd |= a << (i * 8);
      newMul |= ((mulI * inMul >> 8) & 0xFF) << (i * 8);
    }
    node->colour = {newMul, newAdd};
  }
  // The opaque shares are multiplied. Transparency 128 on top of 128 leaves 128 * 128 >> 8 = 64
  // opaque, hence 192. A value above 256 counts as fully transparent.
  const uint32_t factor = transparency <= 256 ? 256 - transparency : 0;
  node->transparency = 256 - ((256 - node->transparency) * factor >> 8);
  node->snapshot = nullptr;
  return 0;
}

// An empty stack reports identity, the origin, neutral colour and full opacity, without creating a
// node. Null outputs are skipped.
int32_t S3DRenderBuffer::GetMatrixTransformation(double *matrix, double *position, Color3D *colour,
                                                 uint32_t *transparency) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  const TransformationNode *node = current_;
  if (matrix != nullptr) std::memcpy(matrix, node ? node->matrix : kIdentity, sizeof(kIdentity));
  if (position != nullptr) {
    for (int i = 0; i < 3; ++i) position[i] = node ? node->position[i] : 0.0;
  }
  if (colour != nullptr) *colour = node ? node->colour : Color3D{0x00FFFFFF, 0};
  if (transparency != nullptr) *transparency = node ? node->transparency : 0;
  return 0;
}

int32_t S3DRenderBuffer::PushTransformation() {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  TransformationNode *node = NewNode();
  if (node == nullptr) return 3;
  node->contextSet = contextSet_;
  if (TransformationNode *top = current_) {
    // The live context set is written to the node being covered, because that is where
    // PopTransformation reads it back from.
    top->contextSet = contextSet_;
    top->orderPriority = orderPriority_;
    std::memcpy(node->matrix, top->matrix, sizeof(top->matrix));
    std::memcpy(node->position, top->position, sizeof(top->position));
    node->colour = top->colour;
    node->transparency = top->transparency;
    node->orderPriority = top->orderPriority;
    // The new top has the same values as the old, so it can share the snapshot and state record
    // until one of them changes.
    node->snapshot = top->snapshot;
    // Uniforms are copied, not shared, because each node deletes its own table.
    if (top->uniforms != nullptr) node->uniforms = new (std::nothrow) S3DShaderParameterTable(*top->uniforms);
    node->stateRecord = top->stateRecord;
    node->flatUniforms = top->flatUniforms;
    node->flatUniformCount = top->flatUniformCount;
  }
  node->next = current_;
  current_ = node;
  return 0;
}

int32_t S3DRenderBuffer::PopTransformation() {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  TransformationNode *node = current_;
  if (node == nullptr) return 1;
  current_ = node->next;
  // The node goes to the free list with its uniform table still attached; the table is freed when
  // the node is reused.
  node->next = freeNodes_;
  freeNodes_ = node;
  // If the last node was popped there is nothing to restore from, and the live values stay as they
  // are.
  if (current_ != nullptr) RestoreFrom(current_);
  return 0;
}

int32_t S3DRenderBuffer::ResetTransformation() {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  if (current_ == nullptr) return 0;
  TransformationNode *bottom = current_;
  while (bottom->next != nullptr) bottom = bottom->next;
  // The bottom node holds the oldest saved set, so the levels above it need not be unwound one by
  // one.
  RestoreFrom(bottom);
  // Splices the whole stack onto the free list in one step: stack C, B, A and free node F become
  // C, B, A, F.
  bottom->next = freeNodes_;
  freeNodes_ = current_;
  current_ = nullptr;
  return 0;
}

// ---- uniforms ----

int32_t S3DRenderBuffer::SetCustomShaderUniform(const wchar_t *name, uint32_t kind, const void *data,
                                                uint64_t count) {
  // A script may pass any kind: one the values cannot hold stores nothing.
  if (ShaderValueElementSize(kind) == 0 || (data == nullptr && count != 0)) return 1;
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  TransformationNode *node = EnsureCurrentNode();
  if (node == nullptr) return 3;
  if (node->uniforms == nullptr) {
    node->uniforms = new (std::nothrow) S3DShaderParameterTable;
    if (node->uniforms == nullptr) return 3;
  }
  node->uniforms->SetValue(name, kind, data, count);
  // The state record and the flat copy both reflect the table before this change, so they are
  // dropped together.
  node->stateRecord = nullptr;
  node->flatUniforms = nullptr;
  node->flatUniformCount = 0;
  return 0;
}

int32_t S3DRenderBuffer::ResetCustomShaderUniform() {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  if (current_ != nullptr) {
    delete current_->uniforms;
    // The pointer must be cleared after the delete, since ResetNode deletes it again when the node
    // is recycled.
    current_->uniforms = nullptr;
    current_->flatUniforms = nullptr;
    current_->flatUniformCount = 0;
    current_->stateRecord = nullptr;
  }
  return 0;
}

// ---- options (no lock) ----

int32_t S3DRenderBuffer::SetOffsetBorderColor(uint32_t colour) {
  if (colour != contextSet_.opbBorder.rgbBorder) {
    contextSet_.opbBorder.rgbBorder = colour;
    ClearCurrentStateRecord();
  }
  return 0;
}

int32_t S3DRenderBuffer::SetOffsetBorderCoefficient(float a, float b) {
  if (a != contextSet_.opbBorder.aThickness || b != contextSet_.opbBorder.bThickness) {
    contextSet_.opbBorder.aThickness = a;
    contextSet_.opbBorder.bThickness = b;
    ClearCurrentStateRecord();
  }
  return 0;
}

namespace {

// Reports whether the value really differed, so that setting the same value again keeps the
// current state record.
template <typename T>
bool StoreIfChanged(T &field, T value) {
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

// Returns 1 for an unknown feature and 3 for a structure that is null or too small. Structures are
// copied out with memcpy, which places no alignment demand on the caller's pointer.
int32_t S3DRenderBuffer::SetOptionalFeature(int32_t feature, int32_t param1, const void *data,
                                            uint64_t size) {
  bool changed = false;
  switch (feature) {
    case featureOffsetBorder: {
      if (size < sizeof(OffsetBorderParam) || data == nullptr) return 3;
      OffsetBorderParam border;
      std::memcpy(&border, data, sizeof(border));
      // The two setters drop the state record themselves when something changes, so this case
      // returns without reaching the common check.
      SetOffsetBorderColor(border.rgbBorder);
      SetOffsetBorderCoefficient(border.aThickness, border.bThickness);
      return 0;
    }
    case featureFaceCulling:
      changed = StoreIfChanged(contextSet_.faceCulling, param1);
      break;
    case featureDepthMask:
      changed = StoreIfChanged(contextSet_.depthMask, param1);
      break;
    case featureBlendOperation:
      changed = StoreIfChanged(contextSet_.blendOp, param1);
      break;
    case featureContextSet: {
      if (size < sizeof(OptionalContextSet) || data == nullptr) return 3;
      OptionalContextSet in;
      std::memcpy(&in, data, sizeof(in));
      // Only the fields named in the mask are taken over; the others keep their current values.
      const uint64_t mask = in.nOptionMask;
      if (mask & optionShadingFlag) changed |= StoreIfChanged(contextSet_.nShadingFlags, in.nShadingFlags);
      if (mask & optionCustomShader) {
        changed |= StoreIfChanged(contextSet_.pShader, in.pShader);
        // Watching happens even when the pointer is unchanged, since WatchShader also re-attaches
        // an entry whose shader has died.
        if (in.pShader != nullptr) {
          SSystem::SCriticalSection::ScopedLock lock(&lock_);
          WatchShader(in.pShader);
        }
      }
      if (mask & optionBorderParam) {
        OffsetBorderParam &b = contextSet_.opbBorder;
        const bool differs = b.rgbBorder != in.opbBorder.rgbBorder ||
                             b.aThickness != in.opbBorder.aThickness ||
                             b.bThickness != in.opbBorder.bThickness;
        b = in.opbBorder;
        // The border is stored in any case but counts as a change only while border drawing is on.
        // The test uses the shading flags after this same call may have replaced them, so the
        // flags must be handled first.
        if (differs && (contextSet_.nShadingFlags & shadingDrawOffsetBorder)) changed = true;
      }
      if (mask & optionFaceCulling) changed |= StoreIfChanged(contextSet_.faceCulling, in.faceCulling);
      if (mask & optionDepthMask) changed |= StoreIfChanged(contextSet_.depthMask, in.depthMask);
      if (mask & optionBlendOperation) changed |= StoreIfChanged(contextSet_.blendOp, in.blendOp);
      if (mask & optionPointSize) changed |= StoreIfChanged(contextSet_.pointSize, in.pointSize);
      if (mask & optionLineWidth) changed |= StoreIfChanged(contextSet_.lineWidth, in.lineWidth);
      break;
    }
    case featureOrderPriority:
      orderPriority_ = param1;
      // The priority is kept outside the context set, in the member and in the top node, so
      // changing it does not drop the state record.
      if (current_ != nullptr) current_->orderPriority = param1;
      return 0;
    case featurePointSize:
    case featureLineWidth: {
      if (size != 4 || data == nullptr) return 0;
      float value;
      std::memcpy(&value, data, 4);
      changed = StoreIfChanged(feature == featurePointSize ? contextSet_.pointSize : contextSet_.lineWidth, value);
      break;
    }
    default:
      return 1;
  }
  if (changed) ClearCurrentStateRecord();
  return 0;
}

// Every single-value feature is 4 bytes and needs that exact size, while the border accepts a
// larger buffer. The full context set is not offered and falls to the default, which replay code
// takes as a target with an unknown state.
int32_t S3DRenderBuffer::GetOptionalFeature(int32_t feature, int32_t, void *out, uint64_t size) {
  if (out == nullptr) return 3;
  switch (feature) {
    case featureOffsetBorder:
      if (size < sizeof(OffsetBorderParam)) return 3;
      std::memcpy(out, &contextSet_.opbBorder, sizeof(OffsetBorderParam));
      return 0;
    case featureFaceCulling:
    case featureDepthMask:
    case featureBlendOperation:
    case featureOrderPriority:
    case featurePointSize:
    case featureLineWidth: {
      if (size != 4) return 3;
      const void *source = feature == featureFaceCulling     ? static_cast<const void *>(&contextSet_.faceCulling)
                           : feature == featureDepthMask      ? &contextSet_.depthMask
                           : feature == featureBlendOperation ? &contextSet_.blendOp
                           : feature == featureOrderPriority  ? static_cast<const void *>(&orderPriority_)
                           : feature == featurePointSize      ? static_cast<const void *>(&contextSet_.pointSize)
                                                              : &contextSet_.lineWidth;
      std::memcpy(out, source, 4);
      return 0;
    }
    default:
      return 1;
  }
}

// The pointer is appended as given under the lock, so an object added twice is listed twice. Null
// is refused with 1.
int32_t S3DRenderBuffer::AddTemporaryObject(BSLObject *object) {
  if (object == nullptr) return 1;
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  heldObjects_.push_back(object);
  return 0;
}

}  // namespace MovenaGL
