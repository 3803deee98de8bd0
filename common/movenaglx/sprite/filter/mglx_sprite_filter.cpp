/*
 * Supplies the defaults that sprite filters inherit: copying, saving, loading and the mapping of
 * two integers through the matrix, while the filtering and timer hooks do nothing.
 * MapFilterParameters leaves its results in param1_ and param2_, which derived filters read when
 * they filter or draw, so it has to run first. Those results are saved beside the matrix, so a
 * loaded filter has them without a new mapping.
 */
#include "common/movenaglx/sprite/filter/mglx_sprite_filter.h"

#include <cmath>
#include <cstdint>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePlainSpriteFilter() { return new MGLSpriteFilter(); }

const MGLClassRegistration kSpriteFilterRegistration(MGLSpriteFilter::kClassRecord);

// lroundf of the value, held to the 32-bit range (NaN gives 0).
int32_t FilterSaturatedRound(float value) {
  if (std::isnan(value)) return 0;
  // The int32_t maximum has no exact float, so this literal becomes 2147483648.0f; >= therefore
  // catches the first float too large for the cast.
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(std::lroundf(value));
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteFilter, "MovenaGL::MGLSpriteFilter", CreatePlainSpriteFilter, MGLSpriteDrawer)

MGLSpriteFilter::MGLSpriteFilter(const MGLSpriteFilter &source)
    : MGLSpriteDrawer(), param1_(source.param1_), param2_(source.param2_) {
  // The work image is left out: the copy keeps the null pointer and zero flag of the member
  // defaults, so two filters never delete the same image.
  for (int i = 0; i < 6; ++i) matrix_[i] = source.matrix_[i];
}

MGLSpriteFilter::~MGLSpriteFilter() {
  if (workImageOwned_ != 0) delete workImage_;
  workImage_ = nullptr;
  workImageOwned_ = 0;
}

MGLObject *MGLSpriteFilter::Duplicate() { return new MGLSpriteFilter(*this); }

// The matrix and both effective parameters; 1 when the stream took fewer bytes.
int32_t MGLSpriteFilter::SaveObject(SSystem::SFileInterface *stream) {
  bool whole = true;
  // The write stands before "&& whole", so later values are still written after one has failed;
  // swapping the operands would skip them.
  for (float v : matrix_) whole = SpriteStream::WriteValue(stream, v) && whole;
  whole = SpriteStream::WriteValue(stream, param1_) && whole;
  whole = SpriteStream::WriteValue(stream, param2_) && whole;
  return whole ? 0 : 1;
}

int32_t MGLSpriteFilter::LoadObject(SSystem::SFileInterface *stream) {
  for (float &v : matrix_) SpriteStream::ReadValue(stream, &v);
  SpriteStream::ReadValue(stream, &param1_);
  SpriteStream::ReadValue(stream, &param2_);
  return 0;
}

bool MGLSpriteFilter::IsDrawingFilter() { return false; }

MGLImage *MGLSpriteFilter::PrepareWorkImage(const MGLImageBufferInfo &info) {
  if (workImage_ == nullptr) {
    workImage_ = new MGLImage();
    workImageOwned_ = 1;
  }
  MGLImageBufferInfo current{};
  if (workImage_->GetImageInfo(&current) != 0 || current.width != info.width || current.height != info.height) {
    MGLImageBufferInfo wanted{};
    wanted.format = info.format;
    wanted.depth = info.depth;
    wanted.width = info.width;
    wanted.height = info.height;
    workImage_->CreateBuffer(&wanted, 0, 1, 0);
  }
  return workImage_;
}

void MGLSpriteFilter::ApplyFilter(S3DRenderContextInterface *context, MGLImageObject *image) {
  (void)context;
  (void)image;
}

void MGLSpriteFilter::MapFilterParameters(int32_t p, int32_t q) {
  const float fp = static_cast<float>(p), fq = static_cast<float>(q);
  // With {2, 0, 0, 1, 10, 0}, p = 5 and q = 3 give a = 2*5 + 0*3 + 10 = 20 and b = 3. The default
  // matrix passes p and q through.
  const float a = matrix_[0] * fp + matrix_[2] * fq + matrix_[4];
  const float b = matrix_[1] * fp + matrix_[3] * fq + matrix_[5];
  param1_ = FilterSaturatedRound(a);
  param2_ = FilterSaturatedRound(b);
}

void MGLSpriteFilter::OnTimer(MGLSprite *sprite, uint32_t elapsed) {
  (void)sprite;
  (void)elapsed;
}

void MGLSpriteFilter::SetMatrix(const float matrix[6]) {
  for (int i = 0; i < 6; ++i) matrix_[i] = matrix[i];
}

}  // namespace MovenaGL
