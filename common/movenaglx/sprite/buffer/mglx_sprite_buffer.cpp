#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"

#include <atomic>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenagl/render/context/s3d_hybrid_render_context.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePlainSpriteBuffer() { return new MGLSprite::Buffer(1); }

const MGLClassRegistration kSpriteBufferRegistration(MGLSprite::Buffer::kClassRecord);

std::atomic<MGLSpriteRenderContextFactory> g_spriteContextFactory{nullptr};

// Buffers read from a saved game never ask for more than this.
constexpr uint32_t kBufferSideLimit = 16384;
std::atomic<uint64_t> g_bufferLoadLimit{uint64_t{64} << 20};

// The render subsystem's context for the mode; a 2D context painting into memory images when
// none can be made.
S3DRenderContextInterface *CreatePaintOnlyContext(int32_t mode) {
  if (S3DRenderContextInterface *made = mglCreateRenderContext(mode)) return made;
  return new S3DHybridRenderContext(nullptr, false, new MGLPaintBuffer());
}

S3DRenderContext *NewOwningHandle(S3DRenderContextInterface *inner) {
  auto *handle = new S3DRenderContext(nullptr);
  handle->AttachContext(inner);
  return handle;
}

// 0, or 1 when the image cannot be made or has no pixels: past the image memory budget a
// block is made without them, and a buffer that cannot be drawn into is no buffer.
int32_t CreateBufferImage(MGLImage *image, uint32_t width, uint32_t height, uint32_t format, uint32_t depth,
                          uint64_t flags) {
  MGLImageBufferInfo info{};
  info.format = format;
  info.depth = depth;
  info.width = width;
  info.height = height;
  if (image->CreateBuffer(&info, flags, 1, 0) != 0) return 1;
  if ((mglMemoryFlagsFromBufferFlags(flags) & memoryNoPixels) != 0) return 0;  // on the device only
  MGLImageMemory *memory = image->GetImageMemory();
  if (memory == nullptr || MGLImageMemory::ChainRoot(memory)->pixels == nullptr) {
    image->ReleaseBuffer();
    return 1;
  }
  return 0;
}

// The bytes a buffer of this size takes with all the images its flags ask for.
uint64_t BufferBytes(uint32_t width, uint32_t height, uint32_t bits, uint64_t flags, bool wantDepth, bool wantStereo) {
  const uint64_t pixels = uint64_t{width} * height;
  const uint64_t colour = pixels * ((bits + 7) / 8);
  const uint64_t depth = pixels * 4;
  uint64_t bytes = colour * (wantStereo ? 2 : 1) + (wantDepth ? depth : 0);
  if ((flags & 0x600) != 0) bytes += 2 * colour + depth;  // the intermediate target's three images
  return bytes;
}

}  // namespace

void mglxSetSpriteRenderContextFactory(MGLSpriteRenderContextFactory factory) { g_spriteContextFactory.store(factory); }

S3DRenderContextInterface *mglxCreateSpriteRenderContext(int32_t mode) {
  MGLSpriteRenderContextFactory factory = g_spriteContextFactory.load();
  return factory != nullptr ? factory(mode) : CreatePaintOnlyContext(mode);
}

void mglxSetSpriteBufferLoadLimit(uint64_t bytes) { g_bufferLoadLimit.store(bytes); }
uint64_t mglxGetSpriteBufferLoadLimit() { return g_bufferLoadLimit.load(); }

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSprite::Buffer, "MovenaGL::MGLSprite::Buffer", CreatePlainSpriteBuffer, MGLObject)

MGLSprite::Buffer::Buffer(uint32_t bufferOption) : option(bufferOption) {}

S3DRenderContext *MGLSprite::Buffer::Context() {
  // Made when first rendered into or asked for: a sprite's buffer is made with every sprite,
  // and most only ever show their image.
  if (context == nullptr) context = NewOwningHandle(mglxCreateSpriteRenderContext(static_cast<int32_t>(option)));
  return context;
}

MGLSprite::Buffer::~Buffer() {
  delete context;
  context = nullptr;
  delete secondContext;
  secondContext = nullptr;
}

void MGLSprite::Buffer::ReplaceContext(S3DRenderContextInterface *inner, bool owned) {
  if (owned) {
    if (context == nullptr) context = new S3DRenderContext(nullptr);
    context->AttachContext(inner);
  } else {
    delete context;
    context = new S3DRenderContext(inner);
  }
  if (intermediate) PrepareIntermediateTarget();
}

int32_t MGLSprite::Buffer::Create(uint32_t width, uint32_t height, uint32_t format, uint32_t bits, uint64_t flags,
                                  bool wantDepth, bool wantStereo) {
  image.ReleaseBuffer();
  secondImage.ReleaseBuffer();
  depthImage.ReleaseBuffer();
  stereo = false;
  depth = false;
  intermediate = (flags & 0x600) != 0;
  imageFlags = flags | 0x8;
  const uint64_t creation = (flags & ~uint64_t{0x608}) | 0x8;
  if (CreateBufferImage(&image, width, height, format, bits, creation) != 0) return 1;
  if (wantStereo && CreateBufferImage(&secondImage, width, height, format, bits, creation) == 0) stereo = true;
  if (wantDepth && CreateBufferImage(&depthImage, width, height, formatDepth, 32, creation) == 0) depth = true;
  if (intermediate && !PrepareIntermediateTarget()) {
    // Without its intermediate images the buffer cannot draw: nothing of it stays.
    image.ReleaseBuffer();
    secondImage.ReleaseBuffer();
    depthImage.ReleaseBuffer();
    stereo = false;
    depth = false;
    return 1;
  }
  return 0;
}

void MGLSprite::Buffer::MakeSecondContext() {
  // Only an intermediate target copies through the second context: most buffers never make
  // one, and a sprite's buffer is made with every sprite.
  if (secondContext == nullptr) secondContext = NewOwningHandle(mglxCreateSpriteRenderContext(mglDefaultRenderMode.load()));
}

bool MGLSprite::Buffer::PrepareIntermediateTarget() {
  MGLImageBufferInfo info{};
  if (!intermediate || image.GetImageObject() == nullptr || image.GetImageInfo(&info) != 0) return true;
  if (CreateBufferImage(&intermediateImage, info.width, info.height, info.format, info.depth, imageFlags) != 0 ||
      CreateBufferImage(&intermediateSecondImage, info.width, info.height, info.format, info.depth, imageFlags) != 0 ||
      CreateBufferImage(&intermediateDepthImage, info.width, info.height, formatDepth, 32, imageFlags) != 0) {
    intermediateImage.ReleaseBuffer();
    intermediateSecondImage.ReleaseBuffer();
    intermediateDepthImage.ReleaseBuffer();
    return false;
  }
  MakeSecondContext();
  S3DRenderDevice *device = Context()->GetRenderDeviceObject();
  if (device != nullptr && device != secondContext->GetRenderDeviceObject()) {
    secondContext->AttachContext(device->NewRenderer());
  }
  return true;
}

MGLImage *MGLSprite::Buffer::FinishRender(int32_t view) {
  MGLImage *handle = view == 1 ? &secondImage : &image;
  Context()->Finish();
  if (intermediate) {
    MakeSecondContext();
    // The handle traces an image-less target or depth image itself and passes null on.
    secondContext->AttachTargetImage(handle, depth ? &depthImage : nullptr, nullptr);
    const int32_t copied = secondContext->CopyBufferFrom(context, 3, 0, 0, nullptr);
    secondContext->DetachTargetImage();
    // A context that paints into memory images has no target of its own to copy from: the
    // intermediate pixels are copied straight into the image instead.
    if (copied != 0) {
      MGLImage::CopyImage(handle, view == 1 ? &intermediateSecondImage : &intermediateImage, 0, 0, nullptr);
      if (depth) MGLImage::CopyImage(&depthImage, &intermediateDepthImage, 0, 0, nullptr);
    }
  }
  context->DetachTargetImage();
  return handle;
}

MGLObject *MGLSprite::Buffer::Duplicate() {
  auto *copy = new Buffer(option);
  copy->fill = fill;
  copy->fillColor = fillColor;
  copy->imageFlags = imageFlags;
  MGLImageBufferInfo info{};
  if (image.GetImageObject() != nullptr && image.GetImageInfo(&info) == 0) {
    copy->Create(info.width, info.height, info.format, info.depth, imageFlags, depth, stereo);
  }
  return copy;
}

int32_t MGLSprite::Buffer::SaveObject(SSystem::SFileInterface *stream) {
  const uint32_t flags = streamWideFlags | (stereo ? uint32_t{streamStereo} : 0u) | (depth ? uint32_t{streamDepth} : 0u) |
                         (fill ? uint32_t{streamFill} : 0u);
  MGLImageBufferInfo info{};
  if (image.GetImageObject() == nullptr || image.GetImageInfo(&info) != 0) info = MGLImageBufferInfo{};
  const bool ok = SpriteStream::WriteValue(stream, flags) && SpriteStream::WriteValue(stream, option) &&
                  SpriteStream::WriteValue(stream, fillColor) && SpriteStream::WriteValue(stream, imageFlags) &&
                  SpriteStream::WriteValue(stream, info.format) && SpriteStream::WriteValue(stream, info.depth) &&
                  SpriteStream::WriteValue(stream, info.width) && SpriteStream::WriteValue(stream, info.height);
  return ok ? 0 : 1;
}

int32_t MGLSprite::Buffer::LoadObject(SSystem::SFileInterface *stream) {
  uint32_t flags = 0, readOption = 0, colour = 0;
  uint64_t readFlags = 0;
  uint32_t format = 0, bits = 0, width = 0, height = 0;
  if (!SpriteStream::ReadValue(stream, &flags) || !SpriteStream::ReadValue(stream, &readOption) ||
      !SpriteStream::ReadValue(stream, &colour)) {
    return 1;
  }
  if ((flags & streamWideFlags) != 0) {
    if (!SpriteStream::ReadValue(stream, &readFlags)) return 1;
  } else {
    uint32_t narrow = 0;
    if (!SpriteStream::ReadValue(stream, &narrow)) return 1;
    readFlags = narrow;
  }
  if (!SpriteStream::ReadValue(stream, &format) || !SpriteStream::ReadValue(stream, &bits) ||
      !SpriteStream::ReadValue(stream, &width) || !SpriteStream::ReadValue(stream, &height)) {
    return 1;
  }
  if (readOption != option) {
    if (context != nullptr) context->AttachContext(mglxCreateSpriteRenderContext(static_cast<int32_t>(readOption)));
    option = readOption;
  }
  fill = (flags & streamFill) != 0;
  fillColor = colour;
  if (width == 0 && height == 0 && format == 0 && bits == 0) {
    // Saved without an image, as a failed Create leaves a buffer: it loads the same way, and
    // the sprite that holds it with it.
    image.ReleaseBuffer();
    secondImage.ReleaseBuffer();
    depthImage.ReleaseBuffer();
    stereo = false;
    depth = false;
    intermediate = (readFlags & 0x600) != 0;
    imageFlags = readFlags | 0x8;
    return 0;
  }
  if (width == 0 || height == 0 || width > kBufferSideLimit || height > kBufferSideLimit || bits == 0 || bits > 128 ||
      BufferBytes(width, height, bits, readFlags, (flags & streamDepth) != 0, (flags & streamStereo) != 0) >
          g_bufferLoadLimit.load()) {
    return 1;
  }
  return Create(width, height, format, bits, readFlags, (flags & streamDepth) != 0, (flags & streamStereo) != 0);
}

}  // namespace MovenaGL
