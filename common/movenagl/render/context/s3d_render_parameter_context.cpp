/*
 * Stores what callers set, reads it back, and replays it on another context through that context's
 * own setters. The live option set contextSet_ is tied to a linked stack of transformation levels:
 * each level carries a saved option set, so pop and reset can bring back options together with
 * transformations. Lights are sorted into lists by kind and tagged with their original position,
 * which the replay uses to rebuild the caller's array. Matrices of environment maps are stored
 * inverted and inverted again on the way out. Images sit in watches that share one end scope,
 * passed on to them by SetImageEndScope.
 */
#include "common/movenagl/render/context/s3d_render_parameter_context.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "system/thread/s_signal_event.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DRenderParameterContext, "MovenaGL::S3DRenderParameterContext",
                            S3DRenderContextInterface)

const OptionalContextSet S3DRenderParameterContext::kInitialContextSet{
    optionContextAll, 0x402, nullptr, {0, 0.0f, 1.0f}, 0, 0, 0, 1.0f, 1.0f, 4.0f, 0};

namespace {

constexpr double kParameterIdentity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// 256 - (256 - t)(256 - a) / 256, each factor counted as 0 past fully transparent.
uint32_t CombineParameterTransparency(uint32_t t, uint32_t a) {
  // Transparency runs from 0 (opaque) to 256 (gone), and the opacities are what multiply: t = 64
  // and a = 128 give 192 * 128 >> 8 = 96, so the result is 160. The test above 256 comes before
  // the subtraction, so a huge unsigned value counts as fully transparent instead of giving a
  // negative factor.
  const int64_t left = t > 256 ? 0 : 256 - static_cast<int64_t>(t);
  const int64_t right = a > 256 ? 0 : 256 - static_cast<int64_t>(a);
  // The shift rounds the remaining opacity down, so faint layers can vanish: t = 1 and a = 255
  // leave 255 * 1 >> 8 = 0, which yields 256.
  return static_cast<uint32_t>(256 - ((left * right) >> 8));
}

uint8_t ParameterColourByte(uint32_t c, int i) { return static_cast<uint8_t>(c >> (8 * i)); }

// The inverse of the upper 3x3 of three rows of four floats, into three rows of four floats.
void InverseParameterMatrix(float out[12], const float in[12]) {
  // The input is copied before anything is written, so out and in may be the same array.
  S3DMatrix source{}, result{};
  std::memcpy(source.m, in, sizeof(float) * 12);
  S3DMatrix::Inverse3x3(&result, &source);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[r * 4 + c] = result.m[r * 4 + c];
    // The fourth column is cleared, not inverted. A translation in the caller's matrix is
    // therefore dropped here and reads back as 0.
    out[r * 4 + 3] = 0;
  }
}

}  // namespace

S3DRenderParameterContext::S3DRenderParameterContext() : stackBaseSet_(kInitialContextSet), contextSet_(kInitialContextSet) {}

S3DRenderParameterContext::~S3DRenderParameterContext() {
  // Let go of the targets first: a temporary object deleted below may be one of them.
  ForgetTargetWatches();
  // Moves the live levels onto the free list, so the single loop below releases both kinds of
  // node.
  ResetTransformation();
  while (freeTransforms_ != nullptr) {
    TransformNode *next = freeTransforms_->next;
    delete freeTransforms_;
    freeTransforms_ = next;
  }
  std::vector<BSLObject *> objects;
  objects.swap(temporaryObjects_);
  for (BSLObject *object : objects) delete object;
}

int32_t S3DRenderParameterContext::GetViewPort(MGLRect *view) {
  if (view != nullptr) *view = viewport_;
  return 0;
}

// Stores the pair and derives the viewport from the target's size and the clip. Without a target
// there is nothing to cut against: a clip is taken as it is, and no clip leaves the previous
// viewport in place.
int32_t S3DRenderParameterContext::AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer,
                                                     const MGLRect *clip) {
  target_ = target;
  zBuffer_ = zBuffer;
  if (target == nullptr) {
    if (clip != nullptr) viewport_ = *clip;
    return 0;
  }
  MGLImageBufferInfo info{};
  // A target that cannot report its size counts as 0 by 0, which makes the viewport empty instead
  // of leaving stale bounds.
  if (target->GetImageInfo(&info) != 0) info = MGLImageBufferInfo{};
  const int64_t width = info.width, height = info.height;
  viewport_ = MGLRect{0, 0, static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)),
                      static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX))};
  if (clip != nullptr) {
    // The edges are inclusive and computed in 64 bits, so a clip near INT32_MAX cannot overflow.
    // For an image 640 wide, a clip with x = -10 and width 100 ends at 89; it is cut to 0..89 and
    // the viewport becomes 90 wide.
    const int64_t x = clip->x, y = clip->y;
    const int64_t right = x + clip->width - 1, bottom = y + clip->height - 1;
    // A clip wholly outside the image gives an empty viewport at the origin: x = 640 on a width of
    // 640 is already past the last column, 639.
    if (x > width - 1 || y > height - 1 || right < 0 || bottom < 0) {
      viewport_ = MGLRect{0, 0, 0, 0};
    } else {
      const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
      const int64_t r = std::min(right, width - 1), b = std::min(bottom, height - 1);
      viewport_ = MGLRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                          static_cast<int32_t>(r - left + 1), static_cast<int32_t>(b - top + 1)};
    }
  }
  return 0;
}

// Only records the pair. The attached target changes when SelectParallaxView next runs. Passing
// null for either array while on gives null for both eyes of that array.
void S3DRenderParameterContext::SetStereoTargets(bool on, MGLImageObject *const targets[2],
                                                 MGLImageObject *const zBuffers[2]) {
  stereoTargetsSet_ = on;
  for (int eye = 0; eye < 2; ++eye) {
    stereoTargets_[eye] = on && targets != nullptr ? targets[eye] : nullptr;
    stereoZBuffers_[eye] = on && zBuffers != nullptr ? zBuffers[eye] : nullptr;
  }
}

// Clears the watches directly and does not go through DetachTargetImage, so the temporary objects
// are not deleted here.
void S3DRenderParameterContext::ForgetTargetWatches() {
  target_ = nullptr;
  zBuffer_ = nullptr;
  for (int eye = 0; eye < 2; ++eye) {
    stereoTargets_[eye] = nullptr;
    stereoZBuffers_[eye] = nullptr;
  }
  multiTargets_.clear();
}

void S3DRenderParameterContext::SetImageEndScope(const std::shared_ptr<MGLImageEndScope> &scope) {
  for (MGLImageEndWatch *watch : {&target_, &zBuffer_, &stereoTargets_[0], &stereoTargets_[1], &stereoZBuffers_[0],
                                  &stereoZBuffers_[1]}) {
    watch->SetScope(scope);
  }
  multiTargets_.SetScope(scope);
  // Kept for shadow maps added later: the loops here reach only the watches that exist now, and
  // SetShadowMap gives new entries this scope.
  imageEndScope_ = scope;
  for (S3DHeldImage *held : {&envMapImage_, &envMapImage3_, &refractionMapImage_}) held->SetScope(scope);
  for (ShadowMapEntry &entry : shadowMaps_) {
    entry.depth.SetScope(scope);
    entry.second.SetScope(scope);
  }
}

// Only the image references go; the flags and matrices of the environment and refraction maps keep
// their values.
void S3DRenderParameterContext::ForgetHeldImages() {
  shadowMaps_.clear();
  for (S3DHeldImage *held : {&envMapImage_, &envMapImage3_, &refractionMapImage_}) *held = nullptr;
}

// Ends the use of the current targets but leaves the viewport, the transformation stack and the
// options alone. Clearing stereoTargetsSet_ is enough to stop SelectParallaxView from attaching an
// eye again.
int32_t S3DRenderParameterContext::DetachTargetImage() {
  stereoTargetsSet_ = false;
  multiTargets_.clear();
  target_ = nullptr;
  zBuffer_ = nullptr;
  // Comes after the references are cleared, because a temporary object may itself be one of the
  // targets.
  DeleteTemporaryObjects();
  return 0;
}

void S3DRenderParameterContext::DeleteTemporaryObjects() {
  // Objects appended while the earlier ones are deleted stay.
  std::vector<BSLObject *> objects;
  // The swap leaves the member empty while destructors run, so an append made by one of them
  // cannot reallocate the vector being walked.
  objects.swap(temporaryObjects_);
  for (BSLObject *object : objects) delete object;
}

// Takes a node from the free list before allocating. A recycled node still carries the values of
// its last use, so each field is set again below; a field added to TransformNode needs its reset
// here too. Gives null when allocation fails.
S3DRenderParameterContext::TransformNode *S3DRenderParameterContext::TakeFreshNode() {
  TransformNode *node = freeTransforms_;
  if (node != nullptr) {
    freeTransforms_ = node->next;
  } else {
    node = new (std::nothrow) TransformNode;
    if (node == nullptr) return nullptr;
  }
  node->next = nullptr;
  node->affine = MGLAffine{1, 0, 0, 1, 0, 0};
  std::memcpy(node->matrix, kParameterIdentity3, sizeof(node->matrix));
  node->translation[0] = node->translation[1] = node->translation[2] = 0;
  node->rgbMul = 0x00FFFFFF;
  node->rgbAdd = 0;
  node->transparency = 0;
  node->saved = kInitialContextSet;
  return node;
}

// A level made here did not come from a push, so the options live at this moment are not recorded
// as the base. Shading flags set before a first SetTransformation are therefore replaced by the
// initial ones when ResetTransformation runs.
S3DRenderParameterContext::TransformNode *S3DRenderParameterContext::ObtainNode() {
  if (current_ == nullptr) {
    current_ = TakeFreshNode();
    stackBaseSet_ = kInitialContextSet;
  }
  return current_;
}

// Replaces only the affine part and the transparency of the current level; its 3x3 matrix,
// translation and colours stay. The transparency is stored as given, and values above 256 are
// dealt with when CombineParameterTransparency reads them.
int32_t S3DRenderParameterContext::SetTransformation(const MGLAffine &affine, uint32_t transparency) {
  TransformNode *node = ObtainNode();
  if (node == nullptr) return 1;
  node->affine = affine;
  node->transparency = transparency;
  return 0;
}

int32_t S3DRenderParameterContext::AppendTransformation(const MGLAffine &a, uint32_t transparency) {
  if (current_ == nullptr) return SetTransformation(a, transparency);
  const MGLAffine n = current_->affine;
  // Multiplies current by new, so the appended transformation acts on points first. The values are
  // listed column by column: a11, a21, a12, a22, a13, a23. With a current scale of 2 and a13 = 10,
  // appending a shift of 5 gives a13 = 2 * 5 + 10 = 20.
  current_->affine = MGLAffine{n.a11 * a.a11 + n.a12 * a.a21, n.a21 * a.a11 + n.a22 * a.a21,
                               n.a11 * a.a12 + n.a12 * a.a22, n.a21 * a.a12 + n.a22 * a.a22,
                               n.a11 * a.a13 + n.a12 * a.a23 + n.a13, n.a21 * a.a13 + n.a22 * a.a23 + n.a23};
  current_->transparency = CombineParameterTransparency(current_->transparency, transparency);
  return 0;
}

// An empty stack still fills in the identity, but answers 1 so that the caller can tell it from a
// level that holds the identity.
int32_t S3DRenderParameterContext::CurrentAffine(MGLAffine *affine) {
  if (current_ == nullptr) {
    if (affine != nullptr) *affine = MGLAffine{1, 0, 0, 1, 0, 0};
    return 1;
  }
  if (affine != nullptr) *affine = current_->affine;
  return 0;
}

int32_t S3DRenderParameterContext::CurrentTransparency() {
  return current_ == nullptr ? 0 : static_cast<int32_t>(current_->transparency);
}

// The new level starts as a copy of the one below, so appends made on it build on the parent and
// disappear with the pop.
int32_t S3DRenderParameterContext::PushTransformation() {
  TransformNode *node = TakeFreshNode();
  if (node == nullptr) return 1;
  node->saved = contextSet_;
  if (current_ != nullptr) {
    // PopTransformation restores from the level that becomes the top, so the live options must be
    // stored in the parent. With flags 0x402, a push, a change to 0x10 and a pop, the flags are
    // 0x402 again.
    current_->saved = contextSet_;
    node->affine = current_->affine;
    std::memcpy(node->matrix, current_->matrix, sizeof(node->matrix));
    std::memcpy(node->translation, current_->translation, sizeof(node->translation));
    node->rgbMul = current_->rgbMul;
    node->rgbAdd = current_->rgbAdd;
    node->transparency = current_->transparency;
  } else {
    // The first level has no parent to hold the options, so they go to the base set that
    // ResetTransformation restores.
    stackBaseSet_ = contextSet_;
  }
  node->next = current_;
  current_ = node;
  return 0;
}

// Visits the saved sets as well, since a later pop or reset would otherwise bring the dropped
// pointer back. Nodes on the free list need no visit: TakeFreshNode overwrites their saved set
// before reuse.
void S3DRenderParameterContext::ForgetCustomShader() {
  contextSet_.pShader = nullptr;
  stackBaseSet_.pShader = nullptr;
  for (TransformNode *node = current_; node != nullptr; node = node->next) node->saved.pShader = nullptr;
}

int32_t S3DRenderParameterContext::PopTransformation() {
  if (current_ == nullptr) return 1;
  TransformNode *top = current_;
  current_ = top->next;
  // The level is recycled, not deleted, so repeated push and pop pairs do not allocate again.
  top->next = freeTransforms_;
  freeTransforms_ = top;
  // Options are restored only when a level remains below. After the last level is popped they stay
  // as they are, and a following ResetTransformation finds an empty stack and changes nothing.
  if (current_ != nullptr) contextSet_ = current_->saved;
  return 0;
}

int32_t S3DRenderParameterContext::ResetTransformation() {
  // With no levels the options must not be touched, because stackBaseSet_ may date from an earlier
  // stack.
  if (current_ == nullptr) return 0;
  while (current_ != nullptr) {
    TransformNode *node = current_;
    current_ = node->next;
    node->next = freeTransforms_;
    freeTransforms_ = node;
  }
  contextSet_ = stackBaseSet_;
  return 0;
}

int32_t S3DRenderParameterContext::SetShadingFlag(uint64_t flags) {
  contextSet_.nShadingFlags = flags;
  return 0;
}

int32_t S3DRenderParameterContext::AttachCustomShader(S3DCustomShader *shader) {
  contextSet_.pShader = shader;
  return 0;
}

// Null arguments differ in meaning: a null matrix or position sets the identity or zero, while a
// null colour keeps the level's present colours. The affine part is not changed.
int32_t S3DRenderParameterContext::SetMatrixTransformation(const double *matrix, const double *position,
                                                           const Color3D *colour, uint32_t transparency) {
  TransformNode *node = ObtainNode();
  if (node == nullptr) return 1;
  std::memcpy(node->matrix, matrix != nullptr ? matrix : kParameterIdentity3, sizeof(node->matrix));
  for (int i = 0; i < 3; ++i) node->translation[i] = position != nullptr ? position[i] : 0;
  if (colour != nullptr) {
    node->rgbMul = colour->rgbMul;
    node->rgbAdd = colour->rgbAdd;
  }
  node->transparency = std::min<uint32_t>(transparency, 256);
  return 0;
}

int32_t S3DRenderParameterContext::AppendMatrixTransformation(const double *matrix, const double *position,
                                                              const Color3D *colour, uint32_t transparency) {
  if (current_ == nullptr) return SetMatrixTransformation(matrix, position, colour, transparency);
  TransformNode *node = current_;
  const double *m = node->matrix;
  // Must run before the matrix is replaced, because m points into the node and the offset has to
  // be turned by the old matrix. With a scale of 2 and a translation x of 10, appending x = 5
  // gives 10 + 2 * 5 = 20.
  if (position != nullptr) {
    for (int r = 0; r < 3; ++r) {
      node->translation[r] += m[r * 3] * position[0] + m[r * 3 + 1] * position[1] + m[r * 3 + 2] * position[2];
    }
  }
  if (matrix != nullptr) {
    // The result is gathered in a local array because m aliases node->matrix; writing in place
    // would feed new elements into later sums.
    double product[9];
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        product[r * 3 + c] = m[r * 3] * matrix[c] + m[r * 3 + 1] * matrix[3 + c] + m[r * 3 + 2] * matrix[6 + c];
      }
    }
    std::memcpy(node->matrix, product, sizeof(product));
  }
  if (colour != nullptr) {
    uint32_t add = 0, mul = 0;
    for (int i = 0; i < 4; ++i) {
      const uint32_t c = ParameterColourByte(node->rgbMul, i), k = ParameterColourByte(node->rgbAdd, i);
      // The appended add colour passes through the current multiplier and then joins the current
      // add, saturating at 255. The c + 1 makes 255 neutral, since 256 * v >> 8 = v. With c = 127,
      // an appended add of 100 and a current add of 30, the byte is (128 * 100 >> 8) + 30 = 80.
      uint32_t value = ((c + 1) * ParameterColourByte(colour->rgbAdd, i)) >> 8;
      // The top byte is only scaled, never summed. With the initial multiplier's top byte of 0 it
      // stays 0, because 1 * v >> 8 is 0 for a byte.
      if (i < 3) value = std::min<uint32_t>(255, value + k);
      add |= value << (8 * i);
      mul |= (((c + 1) * ParameterColourByte(colour->rgbMul, i)) >> 8) << (8 * i);
    }
    // Written after the loop, as each pass still reads both old colours.
    node->rgbAdd = add;
    node->rgbMul = mul;
  }
  node->transparency = CombineParameterTransparency(node->transparency, transparency);
  return 0;
}

// Reads as a fresh level would when the stack is empty, and still answers 0, unlike CurrentAffine.
// Each null output is skipped.
int32_t S3DRenderParameterContext::GetMatrixTransformation(double *matrix, double *position, Color3D *colour,
                                                           uint32_t *transparency) {
  const TransformNode *node = current_;
  if (matrix != nullptr) std::memcpy(matrix, node != nullptr ? node->matrix : kParameterIdentity3, sizeof(double) * 9);
  if (position != nullptr) {
    for (int i = 0; i < 3; ++i) position[i] = node != nullptr ? node->translation[i] : 0;
  }
  if (colour != nullptr) *colour = node != nullptr ? Color3D{node->rgbMul, node->rgbAdd} : Color3D{0x00FFFFFF, 0};
  if (transparency != nullptr) *transparency = node != nullptr ? node->transparency : 0;
  return 0;
}

int32_t S3DRenderParameterContext::SetCustomShaderUniform(const wchar_t *, uint32_t, const void *, uint64_t) {
  return 1;
}

int32_t S3DRenderParameterContext::SetOffsetBorderColor(uint32_t colour) {
  contextSet_.opbBorder.rgbBorder = colour;
  return 0;
}

int32_t S3DRenderParameterContext::SetOffsetBorderCoefficient(float a, float b) {
  contextSet_.opbBorder.aThickness = a;
  contextSet_.opbBorder.bThickness = b;
  return 0;
}

// Answers 0 when taken, 3 when the data is null or its size does not match exactly, and -1 for an
// unknown feature. Structures are copied out with memcpy, so the caller's buffer needs no
// alignment. The switch, culling, depth and blending features take their value from param1 and
// ignore the data.
int32_t S3DRenderParameterContext::SetOptionalFeature(int32_t feature, int32_t param1, const void *data,
                                                      uint64_t size) {
  constexpr int32_t kUnknownFeature = -1;
  switch (feature) {
    case featureSRGB:
      sRGB_ = param1 != 0;
      return 0;
    case featureEnvMap: {
      if (size != sizeof(EnvMappingParam) || data == nullptr) return 3;
      EnvMappingParam p;
      std::memcpy(&p, data, sizeof(p));
      auto *image = static_cast<MGLImageObject *>(p.pImage);
      // The slot is chosen by param1, not by typeMap, and 0x200 wins when both bits are set. That
      // slot takes the image alone; the typeMap and matrix sent with it are not used.
      if ((param1 & 0x200) != 0) {
        envMapImage3_ = image;
      } else if ((param1 & envMappingRefraction) != 0) {
        refractionMapImage_ = image;
        // The bit is added here so that SetEnvironmentMappingImage files the image under
        // refraction when these flags are handed on.
        refractionMapFlags_ = p.typeMap | envMappingRefraction;
        InverseParameterMatrix(refractionMapMatrix_, p.matMap);
      } else {
        envMapImage_ = image;
        envMapFlags_ = p.typeMap;
        InverseParameterMatrix(envMapMatrix_, p.matMap);
      }
      return 0;
    }
    case featureOffsetBorder:
      if (size != sizeof(OffsetBorderParam) || data == nullptr) return 3;
      std::memcpy(&contextSet_.opbBorder, data, sizeof(OffsetBorderParam));
      return 0;
    case featureFaceCulling:
      contextSet_.faceCulling = param1;
      return 0;
    case featureDepthMask:
      contextSet_.depthMask = param1;
      return 0;
    case featureBlendOperation:
      contextSet_.blendOp = param1;
      return 0;
    case featureContextSet: {
      if (size != sizeof(OptionalContextSet) || data == nullptr) return 3;
      OptionalContextSet s;
      std::memcpy(&s, data, sizeof(s));
      // Only the fields named by the mask change: 0x9 takes the shading flags and the face culling
      // and leaves the rest. The mask itself is not stored, so contextSet_ keeps the full mask it
      // started with.
      const uint64_t mask = s.nOptionMask;
      if (mask & 0x1) contextSet_.nShadingFlags = s.nShadingFlags;
      if (mask & 0x2) contextSet_.pShader = s.pShader;
      if (mask & 0x4) contextSet_.opbBorder = s.opbBorder;
      if (mask & 0x8) contextSet_.faceCulling = s.faceCulling;
      if (mask & 0x10) contextSet_.depthMask = s.depthMask;
      if (mask & 0x20) contextSet_.blendOp = s.blendOp;
      if (mask & 0x40) contextSet_.pointSize = s.pointSize;
      if (mask & 0x80) contextSet_.lineWidth = s.lineWidth;
      if (mask & 0x100) contextSet_.reserved = s.reserved;
      return 0;
    }
    case featurePointSize:
    case featureLineWidth:
    case featureValue10: {
      if (size != 4 || data == nullptr) return 3;
      float value;
      std::memcpy(&value, data, 4);
      (feature == featurePointSize ? contextSet_.pointSize
                                   : feature == featureLineWidth ? contextSet_.lineWidth : contextSet_.reserved) = value;
      return 0;
    }
    default:
      return kUnknownFeature;
  }
}

// Mirrors SetOptionalFeature with the same answers for bad sizes and unknown features. The output
// is untouched unless the answer is 0.
int32_t S3DRenderParameterContext::GetOptionalFeature(int32_t feature, int32_t param1, void *out, uint64_t size) {
  constexpr int32_t kUnknownFeature = -1;
  auto put32 = [&](uint32_t value) {
    if (size != 4 || out == nullptr) return 3;
    std::memcpy(out, &value, 4);
    return 0;
  };
  // Kept apart from put32, whose integer parameter would convert a float instead of copying its
  // bits: 1.5 would arrive as the integer 1.
  auto putFloat = [&](float value) {
    if (size != 4 || out == nullptr) return 3;
    std::memcpy(out, &value, 4);
    return 0;
  };
  switch (feature) {
    case featureSRGB:
      if (out == nullptr) return 3;
      // This feature alone accepts two sizes: a single byte, or the four bytes of put32.
      if (size == 1) {
        *static_cast<uint8_t *>(out) = sRGB_ ? 1 : 0;
        return 0;
      }
      return put32(sRGB_ ? 1 : 0);
    case featureEnvMap: {
      if (size != sizeof(EnvMappingParam) || out == nullptr) return 3;
      EnvMappingParam p{};
      if ((param1 & 0x200) != 0 || (param1 & envMappingRefraction) == 0) {
        p.pImage = (param1 & 0x200) != 0 ? envMapImage3_ : envMapImage_;
        // The 0x200 slot has no flags or matrix of its own, so it reports those of the plain
        // environment map beside its own image.
        p.typeMap = envMapFlags_;
        InverseParameterMatrix(p.matMap, envMapMatrix_);
      } else {
        p.pImage = refractionMapImage_;
        // Takes off the bit that the setter added: a typeMap of 3 is kept as 0x103 and reads back
        // as 3.
        p.typeMap = refractionMapFlags_ & ~envMappingRefraction;
        InverseParameterMatrix(p.matMap, refractionMapMatrix_);
      }
      std::memcpy(out, &p, sizeof(p));
      return 0;
    }
    case featureOffsetBorder:
      if (size != sizeof(OffsetBorderParam) || out == nullptr) return 3;
      std::memcpy(out, &contextSet_.opbBorder, sizeof(OffsetBorderParam));
      return 0;
    case featureFaceCulling:
      return put32(static_cast<uint32_t>(contextSet_.faceCulling));
    case featureDepthMask:
      return put32(static_cast<uint32_t>(contextSet_.depthMask));
    case featureBlendOperation:
      return put32(static_cast<uint32_t>(contextSet_.blendOp));
    case featureContextSet: {
      if (size != sizeof(OptionalContextSet) || out == nullptr) return 3;
      OptionalContextSet s = contextSet_;
      // The full mask lets a caller pass the result straight back to SetOptionalFeature and
      // restore each field.
      s.nOptionMask = optionContextAll;
      std::memcpy(out, &s, sizeof(s));
      return 0;
    }
    case featurePointSize:
      return putFloat(contextSet_.pointSize);
    case featureLineWidth:
      return putFloat(contextSet_.lineWidth);
    case featureValue10:
      return putFloat(contextSet_.reserved);
    default:
      return kUnknownFeature;
  }
}

// Takes ownership: the object is deleted at the next DetachTargetImage or with the context. It
// must come from new and be added once, since each entry is deleted separately.
int32_t S3DRenderParameterContext::AddTemporaryObject(BSLObject *object) {
  if (object == nullptr) return 3;
  temporaryObjects_.push_back(object);
  return 0;
}

// A count of 0 is valid even with a null array and empties the list.
int32_t S3DRenderParameterContext::AttachMultiTargetImages(MGLImageObject *const *images, uint32_t count) {
  if (images == nullptr && count != 0) return 3;
  multiTargets_.assign(images, images + count);
  return 0;
}

// An empty list answers null with a count of 0. Do not keep the pointer across
// AttachMultiTargetImages or DetachTargetImage, which change the list.
MGLImageObject **S3DRenderParameterContext::GetMultiTargetImages(uint64_t *count) {
  if (count != nullptr) *count = multiTargets_.size();
  return multiTargets_.empty() ? nullptr : multiTargets_.data();
}

int32_t S3DRenderParameterContext::SetProjectionScreen(const float screen[3], double zScale, double pixelAspect) {
  if (screen == nullptr) return 3;
  std::copy(screen, screen + 3, screen_);
  zScale_ = zScale;
  pixelAspect_ = pixelAspect;
  baseScreenX_ = screen[0];
  return 0;
}

int32_t S3DRenderParameterContext::GetProjectionScreen(float screen[3], double *zScale, double *pixelAspect) {
  if (screen != nullptr) std::copy(screen_, screen_ + 3, screen);
  if (zScale != nullptr) *zScale = zScale_;
  if (pixelAspect != nullptr) *pixelAspect = pixelAspect_;
  return 0;
}

// A view other than 0 or 1 sets both eyes. A null matrix keeps the stored ones and only switches
// their use on or off.
int32_t S3DRenderParameterContext::SetPerspectiveMatrix(uint32_t view, const S3DMatrix *matrix, bool enable) {
  if (matrix != nullptr) {
    if (view == 0 || view == 1) {
      perspective_[view] = *matrix;
    } else {
      perspective_[0] = perspective_[1] = *matrix;
    }
  }
  explicitPerspective_ = enable;
  return 0;
}

int32_t S3DRenderParameterContext::EnablePerspectiveMatrix(bool enable) {
  explicitPerspective_ = enable;
  return 0;
}

int32_t S3DRenderParameterContext::SetCamera(const double matrix[9], const double position[3]) {
  if (matrix == nullptr || position == nullptr) return 3;
  std::copy(matrix, matrix + 9, cameraMatrix_);
  std::copy(position, position + 3, cameraPosition_);
  return 0;
}

int32_t S3DRenderParameterContext::GetCamera(double matrix[9], double position[3]) {
  if (matrix != nullptr) std::copy(cameraMatrix_, cameraMatrix_ + 9, matrix);
  if (position != nullptr) std::copy(cameraPosition_, cameraPosition_ + 3, position);
  return 0;
}

int32_t S3DRenderParameterContext::SetParallax(double xParallax, double zFocusRate, double xScreenDelta) {
  xParallax_ = xParallax;
  zFocusRate_ = zFocusRate;
  xScreenDelta_ = xScreenDelta;
  return 0;
}

int32_t S3DRenderParameterContext::SetZClipRange(double zNear, double zFar) {
  zMin_ = zNear;
  zMax_ = zFar;
  return 0;
}

// Replaces the whole light set and drops the shadow maps too, so SetShadowMap has to be called
// after this, not before. A null list or a count of 0 just clears.
int32_t S3DRenderParameterContext::SetLightEntries(const Light *entries, uint32_t count) {
  vectorLights_.clear();
  pointLights_.clear();
  fogLights_.clear();
  shadowMaps_.clear();
  ambientColor_ = 0;
  ambientMultiplier_ = 0x00FFFFFF;
  if (count == 0 || entries == nullptr) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    Light entry = entries[i];
    const uint32_t colour = entry.rgbColor;
    // Marks the kept copy with its position, because sorting into lists loses the order. The
    // caller's entry is not written to.
    entry.nReserved2[0] = i;
    switch (entry.typeLight & lightTypeMask) {
      case lightTypeAmbient: {
        uint32_t sum = 0;
        for (int b = 0; b < 4; ++b) {
          // Ambient entries merge into one colour, each byte saturating: 200 and 100 give 255.
          // Only the colour counts here; fpBrightness is not read.
          sum |= std::min<uint32_t>(255, ParameterColourByte(ambientColor_, b) + ParameterColourByte(colour, b)) << (8 * b);
        }
        ambientColor_ = sum;
        break;
      }
      case lightTypeVector:
        vectorLights_.push_back(entry);
        break;
      case lightTypePoint:
      case lightTypeSpot:
        pointLights_.push_back(entry);
        break;
      case lightTypeFog:
        fogLights_.push_back(entry);
        break;
      case lightTypeAmbientMul: {
        uint32_t product = 0;
        for (int b = 0; b < 4; ++b) {
          // Multipliers combine by product, with 255 neutral as in the colour transformation: 127
          // on a current 255 gives 128 * 255 >> 8 = 127. The top byte starts at 0 and so stays 0.
          product |= (((ParameterColourByte(colour, b) + 1u) * ParameterColourByte(ambientMultiplier_, b)) >> 8) << (8 * b);
        }
        ambientMultiplier_ = product;
        break;
      }
      // An unknown kind is dropped but has still used up its index, which leaves a gap in the
      // recorded positions.
      default:
        break;
    }
  }
  ambientColor_ &= 0x00FFFFFF;
  return 0;
}

// A null depth image means removal of every entry with this light id. Any other call appends
// without looking for an earlier entry of the same id, so a caller that wants to replace one
// removes it first.
int32_t S3DRenderParameterContext::SetShadowMap(int32_t lightId, MGLImageObject *depth, const ShadowMapInfo *info,
                                                MGLImageObject *second) {
  if (depth == nullptr) {
    shadowMaps_.erase(std::remove_if(shadowMaps_.begin(), shadowMaps_.end(),
                                     [lightId](const ShadowMapEntry &e) { return e.lightId == lightId; }),
                      shadowMaps_.end());
    return 0;
  }
  ShadowMapEntry entry;
  entry.lightId = lightId;
  entry.depth.SetScope(imageEndScope_);
  entry.second.SetScope(imageEndScope_);
  entry.depth = depth;
  entry.second = second;
  if (info != nullptr) entry.info = *info;
  shadowMaps_.push_back(entry);
  return 0;
}

// Stores the values only; whether fog applies is the separate switch set by EnableFog.
int32_t S3DRenderParameterContext::SetFog(uint32_t colour, double fogNear, double fogFar) {
  fogColor_ = colour;
  fogNear_ = fogNear;
  fogFar_ = fogFar;
  return 0;
}

int32_t S3DRenderParameterContext::EnableFog(bool enable) {
  fogEnabled_ = enable;
  return 0;
}

// Answers the stored sample count on success, not the usual 0.
uint32_t S3DRenderParameterContext::SetRayTracingParameter(const RayTracingParam *param) {
  if (param == nullptr) return 3;
  rayTracing_ = *param;
  return rayTracing_.samples;
}

// Chooses the slot by the same bits and precedence as the environment feature of
// SetOptionalFeature, but leaves the matrices alone.
int32_t S3DRenderParameterContext::SetEnvironmentMappingImage(MGLImageObject *image, uint32_t flags) {
  if ((flags & 0x200) != 0) {
    envMapImage3_ = image;
  } else if ((flags & envMappingRefraction) != 0) {
    refractionMapImage_ = image;
    refractionMapFlags_ = flags;
  } else {
    envMapImage_ = image;
    envMapFlags_ = flags;
  }
  return 0;
}

int32_t S3DRenderParameterContext::SetEnvironmentMappingMatrix(const float matrix[12]) {
  if (matrix == nullptr) return 3;
  InverseParameterMatrix(envMapMatrix_, matrix);
  // One call sets the matrix of both maps. A refraction matrix of its own must therefore be sent
  // afterwards, through SetOptionalFeature.
  std::memcpy(refractionMapMatrix_, envMapMatrix_, sizeof(envMapMatrix_));
  return 0;
}

int32_t S3DRenderParameterContext::SelectParallaxView(int32_t view) {
  selectedView_ = view;
  if (!stereoTargetsSet_) return 0;
  // Any view other than 1 uses index 0, so stereoViewAuto attaches the right eye's images.
  const int eye = view == 1 ? 1 : 0;
  // A copy is needed: AttachTargetImage overwrites viewport_ before it reads the clip, so passing
  // the member itself would lose the caller's rectangle.
  const MGLRect clip = viewport_;
  return AttachTargetImage(stereoTargets_[eye], stereoZBuffers_[eye], &clip);
}

int32_t S3DRenderParameterContext::End3DRenderer(uint64_t) { return Flush(); }

int32_t S3DRenderParameterContext::FlushAndSignal(uint64_t flags, SSystem::SSignalEvent *event) {
  // Bit 0 asks for Finish, otherwise Flush is called. The event is set after that call returns,
  // whatever its result.
  const int32_t result = (flags & 1) != 0 ? Finish() : Flush();
  if (event != nullptr) event->SetSignal();
  return result;
}

intptr_t S3DRenderParameterContext::CallRenderingFunction(RenderingFunction function, void *data) {
  return function != nullptr ? function(data) : 0;
}

// Bit 1 of the flags' values copies the target and bit 2 the z-buffer; 0 asks for both. The answer
// stays 3 when no requested image is present on both sides.
int32_t S3DRenderParameterContext::CopyBufferFrom(S3DRenderContextInterface *source, uint32_t flags, int32_t x,
                                                  int32_t y, const MGLRect *rect) {
  if (source == nullptr) return 3;
  // The source's pending drawing has to reach its images before they are read.
  source->Finish();
  if (flags == 0) flags = 3;
  int32_t result = 3;
  if ((flags & 1) != 0) {
    MGLImageObject *from = source->GetTargetImage();
    if (target_ != nullptr && from != nullptr) result = MGLImage::CopyImage(target_, from, x, y, rect);
  }
  if ((flags & 2) != 0) {
    MGLImageObject *from = source->GetTargetZBuffer();
    if (zBuffer_ != nullptr && from != nullptr) result = MGLImage::CopyImage(zBuffer_, from, x, y, rect);
  }
  return result;
}

// The order of the calls matters, as several setters overwrite or clear what others set. The
// transformation levels, the target images and the viewport are not handed over.
void S3DRenderParameterContext::CopyRenderParametersTo(S3DRenderContextInterface *target) {
  if (target == nullptr) return;
  target->SetPaintFlags(paintFlags_);
  target->SetRayTracingParameter(&rayTracing_);
  target->SetEnvironmentMappingImage(envMapImage_, envMapFlags_);
  target->SetEnvironmentMappingImage(envMapImage3_, 0x200);
  float matrix[12];
  // The stored matrix is already inverted and the target's setter inverts again, so the caller's
  // form has to be rebuilt first.
  InverseParameterMatrix(matrix, envMapMatrix_);
  target->SetEnvironmentMappingMatrix(matrix);
  EnvMappingParam refraction{};
  refraction.pImage = refractionMapImage_;
  refraction.typeMap = refractionMapFlags_;
  InverseParameterMatrix(refraction.matMap, refractionMapMatrix_);
  // Sent after SetEnvironmentMappingMatrix, which overwrites the refraction matrix with the
  // environment one.
  target->SetOptionalFeature(featureEnvMap, envMappingRefraction, &refraction, sizeof(refraction));
  target->SetOptionalFeature(featureContextSet, 0, &contextSet_, sizeof(contextSet_));
  target->SetOptionalFeature(featureSRGB, sRGB_ ? 1 : 0, nullptr, 0);
  target->SetProjectionScreen(screen_, zScale_, pixelAspect_);
  target->SetCamera(cameraMatrix_, cameraPosition_);
  target->SetParallax(xParallax_, zFocusRate_, xScreenDelta_);
  target->SetZClipRange(zMin_, zMax_);
  if (explicitPerspective_) {
    target->SetPerspectiveMatrix(0, &perspective_[0], true);
    target->SetPerspectiveMatrix(1, &perspective_[1], true);
  } else {
    target->EnablePerspectiveMatrix(false);
  }
  // Every kept light goes back to the position it was given at; the ambient sum takes the
  // first free position.
  std::vector<Light> lights;
  std::vector<bool> used;
  auto place = [&](const Light &light, size_t at) {
    // Positions that no light fills stay zeroed with kind 0, which SetLightEntries ignores. A list
    // of ambient, vector and point comes back with the last two at 1 and 2 and position 0 free for
    // the ambient sum.
    if (at >= lights.size()) {
      lights.resize(at + 1, Light{});
      used.resize(at + 1, false);
    }
    lights[at] = light;
    used[at] = true;
  };
  for (const auto *list : {&vectorLights_, &pointLights_, &fogLights_}) {
    for (const Light &light : *list) place(light, light.nReserved2[0]);
  }
  if (ambientColor_ != 0) {
    Light ambient{};
    ambient.typeLight = lightTypeAmbient;
    ambient.rgbColor = ambientColor_;
    ambient.fpBrightness = 1.0f;
    ambient.fpAttenuationPower = 1.0f;
    // With no gap, find stops at the end and the index equals the list size, so the entry is
    // appended.
    const size_t free = static_cast<size_t>(std::find(used.begin(), used.end(), false) - used.begin());
    place(ambient, free);
  }
  // A multiplier of all 255 changes nothing and is left out; any other goes behind the last entry.
  if ((ambientMultiplier_ & 0x00FFFFFF) != 0x00FFFFFF) {
    Light multiplier{};
    multiplier.typeLight = lightTypeAmbientMul;
    multiplier.rgbColor = ambientMultiplier_;
    multiplier.fpBrightness = 1.0f;
    multiplier.fpAttenuationPower = 1.0f;
    place(multiplier, lights.size());
  }
  // Has to precede the shadow maps, because setting the lights clears them.
  target->SetLightEntries(lights.data(), static_cast<uint32_t>(lights.size()));
  for (const ShadowMapEntry &entry : shadowMaps_) {
    // An entry whose image has ended must be skipped: a null depth would tell the target to remove
    // the maps of that light id.
    if (entry.depth != nullptr) target->SetShadowMap(entry.lightId, entry.depth, &entry.info, entry.second);
  }
  target->SetFog(fogColor_, fogNear_, fogFar_);
  target->EnableFog(fogEnabled_);
  target->SelectParallaxView(selectedView_);
}

namespace {

// Entries whose map ended count as none (they are not handed over).
bool SameShadowMaps(const std::vector<S3DRenderParameterContext::ShadowMapEntry> &a,
                    const std::vector<S3DRenderParameterContext::ShadowMapEntry> &b) {
  // Walks both lists in step, passing over ended entries: X, ended, Y equals X, Y. Order counts,
  // so the same maps in another sequence are different.
  size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && a[i].depth.Get() == nullptr) ++i;
    while (j < b.size() && b[j].depth.Get() == nullptr) ++j;
    // Equal only if both lists run out together; a live entry left on one side is a difference.
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (a[i].lightId != b[j].lightId || a[i].depth.Get() != b[j].depth.Get() || a[i].second.Get() != b[j].second.Get() ||
        std::memcmp(&a[i].info, &b[j].info, sizeof(a[i].info)) != 0) {
      return false;
    }
    ++i, ++j;
  }
}

}  // namespace

// Compares images, flags and shadow maps only. The map matrices take no part, and CopyReadImagesTo
// does not carry them either.
bool S3DRenderParameterContext::ReadImagesDiffer(const S3DRenderParameterContext &other) const {
  // A refraction image handed over carries the refraction bit in its flags.
  return envMapImage_.Get() != other.envMapImage_.Get() || envMapFlags_ != other.envMapFlags_ ||
         envMapImage3_.Get() != other.envMapImage3_.Get() ||
         refractionMapImage_.Get() != other.refractionMapImage_.Get() ||
         (refractionMapFlags_ | envMappingRefraction) != (other.refractionMapFlags_ | envMappingRefraction) ||
         !SameShadowMaps(shadowMaps_, other.shadowMaps_);
}

void S3DRenderParameterContext::CopyReadImagesTo(S3DRenderParameterContext *target) const {
  if (target == nullptr || target == this) return;
  target->SetEnvironmentMappingImage(envMapImage_, envMapFlags_);
  target->SetEnvironmentMappingImage(envMapImage3_, 0x200);
  target->SetEnvironmentMappingImage(refractionMapImage_, refractionMapFlags_ | envMappingRefraction);
  // Equal lists are left alone, which saves the target from removing and adding the same maps.
  if (SameShadowMaps(shadowMaps_, target->shadowMaps_)) return;
  // The ids are gathered first because each removal erases from the very list being walked. A
  // repeated id is harmless: its second removal finds nothing.
  std::vector<int32_t> held;
  for (const ShadowMapEntry &entry : target->shadowMaps_) held.push_back(entry.lightId);
  for (int32_t lightId : held) target->SetShadowMap(lightId, nullptr, nullptr, nullptr);
  for (const ShadowMapEntry &entry : shadowMaps_) {
    if (entry.depth != nullptr) target->SetShadowMap(entry.lightId, entry.depth, &entry.info, entry.second);
  }
}

}  // namespace MovenaGL
