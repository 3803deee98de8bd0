#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePlainFormedSprite() { return new MGLSpriteFormed(); }

const MGLClassRegistration kFormedSpriteRegistration(MGLSpriteFormed::kClassRecord);

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteFormed, "MovenaGL::MGLSpriteFormed", CreatePlainFormedSprite, MGLSprite)

// A copy does not search through by id.
MGLSpriteFormed::MGLSpriteFormed(const MGLSpriteFormed &source) : MGLSprite(source) {}

MGLObject *MGLSpriteFormed::Duplicate() { return new MGLSpriteFormed(*this); }

// The base state, then the name of the skin that built the sprite (none yet: length 0).
int32_t MGLSpriteFormed::SaveObject(SSystem::SFileInterface *stream) {
  if (int32_t result = MGLSprite::SaveObject(stream)) return result;
  return SpriteStream::WriteValue<uint32_t>(stream, 0) ? 0 : 1;
}

int32_t MGLSpriteFormed::LoadObject(SSystem::SFileInterface *stream) {
  if (int32_t result = MGLSprite::LoadObject(stream)) return result;
  uint32_t n = 0;
  if (!SpriteStream::ReadValue(stream, &n)) return 0;
  if (n == 0xFFFFFFFFu) n = 0;
  if (!SpriteStream::CountFits(stream, n, 2)) return 1;
  stream->Seek(static_cast<int64_t>(n) * 2, SSystem::SeekCurrent);
  return 0;
}

}  // namespace MovenaGL
