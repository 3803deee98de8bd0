/*
 * Gives an image a GL texture or render buffer in each context that uses it and moves pixels
 * between image memory and GL. Change notices from the image only mark state on the per-context
 * resources; the GL work waits for CommitBuffer, which creates storage when there is none and then
 * uploads what is marked, whole or in budgeted steps. RebuildBuffer goes the other way and reads
 * the bound frame buffer back into the image. The resource list is guarded by the buffer's lock,
 * and wherever both locks are needed the global reference lock comes first. GL names are handed to
 * a destroyer procedure that runs on a context, so a buffer may die on another thread.
 */
#include "common/movenagl/opengl/texture/mgl_opengl_texture_buffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "common/movenagl/image/mgl_device_image_sides.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/view/view_projection.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "system/platform/trace.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLTextureBuffer, "MovenaGL::MGLOpenGLTextureBuffer", MGLImageBufferInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLTextureBuffer::GLResource, "MovenaGL::MGLOpenGLTextureBuffer::GLResource",
                            SSystem::SObject)

using ScopedLock = SSystem::SCriticalSection::ScopedLock;

namespace {

// Values of the type part of a format, compared with what TypeCode gives. Go by the GL formats
// they map to: kTypeRGB pixels are uploaded as GL_BGRA_EXT, so their bytes lie B, G, R, A, while
// kTypeBGR pixels are uploaded as GL_RGBA and lie R, G, B, A. The byte swap in RGBAFallback and
// the conversion formats below depend on this.
constexpr uint32_t kTypeRGB = 1, kTypeGray = 2, kTypeBGR = 3, kTypeDXT1 = 0x1103, kTypeZ = 0x2005,
                   kTypeFloatGray = 0x4002, kTypeFloatColor = 0x4003;

// Shared by all buffers and contexts. RGBAFallback sets it, and while it is on WholeImage gives up
// at once on GL_BGRA_EXT storage instead of repeating a call that is likely to fail. The 128th
// success counted below turns it off again, so the plain BGRA upload gets another try.
std::atomic<bool> g_rgba_fallback{false};
std::atomic<int32_t> g_rgba_fallback_successes{0};

// Indexed by the face number kept in the memory flags, which is also the order in which the faces
// lie one below the other in the root image: face 1, for example, is negative Y and starts one
// face height down. GL numbers its own face constants differently, so this table must not be
// replaced by adding an index to the first constant.
const GLenum kCubeFaces[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                              GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_X,
                              GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z};

// The six face constants are consecutive in GL, from POSITIVE_X to NEGATIVE_Z, so a range test is
// enough. GL_TEXTURE_CUBE_MAP itself lies outside the range and gives false.
bool IsCubeFace(GLenum target) { return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; }
bool IsDXT1(GLenum format) {
  return format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
}
// The colour storage formats for which a refused call is worth repeating with GL_RGBA.
// Single-channel, float and depth formats are left out, since four colour bytes could not stand in
// for them.
bool RGBAFamily(GLenum internal) {
  return internal == GL_RGB || internal == GL_RGBA || internal == GL_BGRA_EXT ||
         internal == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
}
uint32_t TypeCode(const MGLImageMemory *block) { return block->info.format & formatTypeMask; }
// Colour pixels whose format carries no alpha: their fourth byte is whatever the source left
// there (a palette's reserved byte, a 32-bit bitmap's padding), not coverage.
bool OpaqueColour(const MGLImageMemory *block) {
  const uint32_t type = TypeCode(block);
  return (type == kTypeRGB || type == kTypeBGR) && (block->info.format & formatFlagAlpha) == 0;
}
uint32_t Pitch(const MGLImageMemory *block) { return static_cast<uint32_t>(block->info.pitchLine); }

// Image rows may be padded past their pixels (a 23-pixel row of 32 bits takes 96 bytes), and GL
// reads client rows packed to 4 bytes unless told otherwise: uploads straight from image memory
// give GL the padded row length for as long as they last.
class ScopedUnpackRows {
 public:
  explicit ScopedUnpackRows(const MGLImageMemory *block) {
    const int32_t step = block->info.pitchPixel;
    const int32_t pitch = block->info.pitchLine;
    // A pitch that is no whole number of pixels cannot be given as a row length. Such rows are
    // left to GL's default alignment of 4: 21 pixels of 3 bytes take 63 bytes, padded to 64, and
    // GL rounds up to the same 64 by itself.
    if (step <= 0 || pitch <= 0 || pitch % step != 0) return;
    // 23 pixels of 3 bytes take 69 bytes, padded to 72, and 72 / 3 gives a row length of 24
    // pixels. The length is counted in pixels, not bytes.
    if (static_cast<uint32_t>(pitch / step) != block->info.width) {
      glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / step);
      rowLength_ = true;
    }
    if (pitch % 4 != 0) {
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      alignment_ = true;
    }
  }
  // Puts back GL's defaults, and only for what the constructor changed. Unpack state belongs to
  // the context, so a value left behind would skew every later upload there, including those from
  // the tightly packed scratch buffer.
  ~ScopedUnpackRows() {
    if (rowLength_) glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (alignment_) glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  }
  ScopedUnpackRows(const ScopedUnpackRows &) = delete;
  ScopedUnpackRows &operator=(const ScopedUnpackRows &) = delete;

 private:
  bool rowLength_ = false;
  bool alignment_ = false;
};

// Division rounded up. b must not be zero; both callers raise it to at least 1.
int64_t CeilDiv(uint64_t a, uint64_t b) { return static_cast<int64_t>((a + b - 1) / b); }

// Rows per budgeted step: ceil(budget / width), whole DXT1 block rows for compressed data.
int32_t StepRows(uint64_t budget, int32_t width, int32_t h, bool dxt1) {
  // The budget counts pixels. With 100000 and a width of 1024 the result is 98 rows, or 96 for
  // DXT1, whose blocks are 4 rows high. A budget of 2000 gives 2 rows, which the mask turns into
  // 0; the step is then raised to 4, or to h if that is less, since a step of no rows would never
  // finish the upload.
  int64_t k = CeilDiv(budget, static_cast<uint64_t>(std::max(width, 1)));
  if (dxt1) {
    k &= ~int64_t{3};
    if (k == 0) k = std::min(4, h);
  }
  return static_cast<int32_t>(std::min<int64_t>(k, INT32_MAX));
}

}  // namespace

// Derives all GL parameters from the flags and format of a block, without any GL call, so the
// other methods simply ask again instead of storing the answer. If several kind flags are set, the
// first match wins: cube map, layered, 3D, multisample. A type or depth that no case below handles
// keeps the 8-bit BGRA setting made first.
void mglGetOpenGLTextureFormat(MGLOpenGLTextureFormat *out, const MGLImageMemory *block) {
  *out = {GL_TEXTURE_2D, GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0};
  const uint64_t flags = block->memoryFlags;
  if (flags & memoryCubeMap) {
    const uint32_t face = static_cast<uint32_t>((flags >> memoryCubeFaceShift) & 7);
    // Three bits can hold 6 and 7, which would run past the table; both fall back to the first
    // face.
    out->target = kCubeFaces[face < 6 ? face : 0];
  } else if (flags & memoryLayered) {
    out->target = GL_TEXTURE_2D_ARRAY;
    out->layer = static_cast<uint32_t>((flags >> memoryLayerIndexShift) & 0xFFFF);
  } else if (flags & memoryTexture3D) {
    out->target = GL_TEXTURE_3D;
  } else if (flags & memoryMultisample) {
    out->target = GL_TEXTURE_2D_MULTISAMPLE;
  }
  const uint32_t type = TypeCode(block);
  const bool alpha = (block->info.format & formatFlagAlpha) != 0;
  const uint32_t depth = block->info.depth;
  // DXT1 stores blocks of 4 by 4 pixels, so an image is stored compressed only if both sides are
  // multiples of 4. A 30 by 32 image with the compressed flag keeps plain storage.
  const bool compressible =
      (flags & memoryCompressed) && block->info.width % 4 == 0 && block->info.height % 4 == 0;
  switch (type) {
    case kTypeRGB:
      if (compressible) out->internalFormat = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
      break;
    case kTypeGray:
      if (depth == 8) {
        *out = {out->target, GL_R8, GL_RED, GL_UNSIGNED_BYTE, out->layer};
      } else if (alpha && depth == 16) {
        *out = {out->target, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, out->layer};
      }
      break;
    case kTypeBGR:
      out->internalFormat = compressible ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT : GL_RGBA;
      out->format = GL_RGBA;
      break;
    case kTypeDXT1:
      out->internalFormat = out->format = alpha ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
      break;
    case kTypeZ:
      *out = {out->target, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, out->layer};
      break;
    case kTypeFloatGray:
      if (depth == 32) {
        *out = {out->target, GL_R32F, GL_RED, GL_FLOAT, out->layer};
      } else if (alpha && depth == 64) {
        *out = {out->target, GL_RG32F, GL_RG, GL_FLOAT, out->layer};
      }
      break;
    case kTypeFloatColor:
      *out = {out->target, alpha ? GLenum{GL_RGBA32F} : GLenum{GL_RGB32F}, alpha ? GLenum{GL_RGBA} : GLenum{GL_RGB},
              GL_FLOAT, out->layer};
      break;
    default:
      break;
  }
}

// Clips the dirty rectangle d (x, y, width, height) to a W by H image and chooses between whole
// rows straight from image memory (a band) and a rectangle copied through the scratch buffer.
// Makes no GL call and leaves d alone; the caller moves the dirty rectangle on after a partial
// step. A budget of 0 means no limit.
TextureUpdatePlan PlanTextureUpdate(int32_t W, int32_t H, const int32_t d[4], uint64_t budget, bool convert,
                                    bool dxt1) {
  TextureUpdatePlan plan;
  // Right and bottom edges are inclusive and computed in 64 bits, as position plus size may pass
  // the 32-bit range. For a 100 by 100 image and d = {90, 10, 30, 20}, right is 119, so the width
  // becomes 99 - 90 + 1 = 10 and the height stays 20.
  const int64_t right = int64_t{d[0]} + d[2] - 1, bottom = int64_t{d[1]} + d[3] - 1;
  if (d[1] <= H - 1 && d[0] <= W - 1 && right >= 0 && bottom >= 0) {
    plan.x0 = std::max(0, d[0]);
    plan.y0 = std::max(0, d[1]);
    plan.width = static_cast<int32_t>(std::min<int64_t>(W - 1, right) - plan.x0 + 1);
    plan.height = static_cast<int32_t>(std::min<int64_t>(H - 1, bottom) - plan.y0 + 1);
  }
  // A band costs extra pixels but no copy, so it is taken when the rectangle covers at least half
  // the width or a quarter of the area. At 100 by 100, a 50 by 10 rectangle is wide enough; 40 by
  // 70 is not, but 4 * 2800 = 11200 passes 10000. A conversion rules a band out, since it has to
  // go through the scratch buffer.
  const bool wide = W <= 2 * int64_t{plan.width};
  const bool large = 4 * int64_t{plan.width} * plan.height >= int64_t{W} * H;
  plan.band = !convert && (wide || large);
  plan.rows = plan.height;
  // Work is split only when it exceeds twice the budget, which avoids a step for a small
  // remainder. With W = 1024, 512 rows and a budget of 65536, 524288 pixels exceed 131072, so this
  // step takes 64 rows and the plan is marked partial.
  if (plan.band && budget != 0 && static_cast<uint64_t>(plan.height) * static_cast<uint64_t>(W) > 2 * budget) {
    const int32_t k = StepRows(budget, W, d[3], dxt1);
    if (plan.height - k > 0) {
      plan.rows = k;
      plan.partial = true;
    }
  }
  return plan;
}

// Size of the storage for a w by h image, which may be larger than the image. A null context
// counts as the least capable one. Without non-power-of-two support 300 by 200 becomes 512 by 256,
// and below version 2 the storage is made square as well, 512 by 512.
void TextureStorageSize(const MGLOpenGLContext *c, uint32_t w, uint32_t h, uint32_t *ow, uint32_t *oh) {
  if (c == nullptr || !c->GetFeatures().nonPowerOf2) {
    w = static_cast<uint32_t>(mglNextPowerOfTwo(w));
    h = static_cast<uint32_t>(mglNextPowerOfTwo(h));
  }
  if (c == nullptr || c->GetVersionMajor() < 2) w = h = std::max(w, h);
  *ow = w;
  *oh = h;
}

namespace {

// Once per resource: a texture or render buffer the image memory budget had no room for.
void LogBudgetRefusal(MGLOpenGLTextureBuffer::GLResource *r, const char *what, uint32_t w, uint32_t h,
                      uint64_t bytes) {
  if (r->budgetRefused) return;
  r->budgetRefused = true;
  SSystem::Trace("image memory budget refuses a %ux%u %s of %llu bytes\n", w, h, what,
                 static_cast<unsigned long long>(bytes));
}

// The sides the context answered (a context that told none holds anything).
MGLDeviceImageSides ContextSides(const MGLOpenGLContext *c) {
  MGLDeviceImageSides sides;
  if (c == nullptr) return sides;
  const MGLOpenGLContext::Limits &limits = c->GetLimits();
  sides.texture = limits.maxTextureSize;
  sides.cubeMap = limits.maxCubeMapSize;
  sides.volume = limits.max3DTextureSize;
  sides.renderBuffer = limits.maxRenderbufferSize;
  sides.samples = limits.maxSamples;
  return sides;
}

// Whether storage of this kind passes the context's largest sides (count: layers or samples),
// traced once per resource.
bool PassesLargestSide(MGLOpenGLTextureBuffer::GLResource *r, const MGLOpenGLContext *c, MGLDeviceStorage storage,
                       uint32_t w, uint32_t h, int64_t count) {
  if (mglSidesHold(ContextSides(c), storage, w, h, static_cast<uint64_t>(count))) return false;
  if (!r->sideRefused) {
    r->sideRefused = true;
    mglTraceDeviceSideRefusal(w, h, count);
  }
  return true;
}

}  // namespace

// --- Resources ---

MGLOpenGLTextureBuffer::GLResource::GLResource(MGLOpenGLTextureBuffer *owner_, MGLOpenGLContext *context_)
    : owner(owner_) {
  // The context reference and the context's notify list are both changed under the reference lock,
  // so a context going away on another thread sees the resource either fully linked or not at all.
  // A null context gives a resource that no context will notify.
  ScopedLock scoped(SSystem::ReferenceLock);
  context = context_;
  if (context_) LinkNotify(context_);
}

// Deletes this resource and everything after it in the list, because it deletes next. To remove a
// single resource, Unlink it first, which clears next. No GL call is made here, as the context may
// not be current on this thread.
MGLOpenGLTextureBuffer::GLResource::~GLResource() {
  MGLOpenGLContext *c = context.Get();
  UnlinkNotify();
  if ((texture || renderBuffer) && ownsNames) {
    // The destroyer takes over the names together with the byte count and the budget charges, so
    // the memory stays charged until the destroyer is done with the names, not merely until this
    // object is gone.
    auto *destroyer = new TextureDestroyer(c, texture, renderBuffer, deviceBytes, std::move(textureCharge),
                                           std::move(renderBufferCharge));
    if (c) {
      // The queue takes over the destroyer. With no context left, another one is asked to run it;
      // a result other than 0 means that it was not accepted, so it still belongs to this code and
      // is deleted here.
      c->QueueRelease(destroyer);
    } else if (MGLOpenGLContext::RunProcedureOnAnyContext(destroyer, procedureDelayable) != 0) {
      delete destroyer;
    }
  }
  texture = renderBuffer = 0;
  ownsNames = false;
  delete next;
  next = nullptr;
  ScopedLock scoped(SSystem::ReferenceLock);
  context.Detach();
}

// Called when the context lets its resources go, with the reference lock already held: the
// destructor takes that lock again while lock_ is held, and taking it first only there would
// reverse the lock order. The scoped lock belongs to the buffer, not to this object, so it can
// still be released after the delete. No member may be touched after that.
void MGLOpenGLTextureBuffer::GLResource::ReleaseResource() {
  MGLOpenGLTextureBuffer *buffer = owner;
  ScopedLock scoped(&buffer->lock_);
  buffer->Unlink(this);
  delete this;
}

void MGLOpenGLTextureBuffer::GLResource::OnReleaseDevice(S3DRenderDevice *) { ReleaseResource(); }

// Takes one resource out of the list; the caller holds lock_. Walking the links rather than the
// nodes treats the head like any other entry.
void MGLOpenGLTextureBuffer::Unlink(GLResource *resource) {
  for (GLResource **link = &resources_; *link; link = &(*link)->next) {
    if (*link == resource) {
      *link = resource->next;
      // The destructor deletes next, so a link left here would take the rest of the list with it.
      resource->next = nullptr;
      break;
    }
  }
  // Otherwise the pointer would go on naming a resource that is about to be deleted.
  if (currentResource_ == resource) currentResource_ = nullptr;
}

MGLOpenGLTextureBuffer::TextureDestroyer::TextureDestroyer(MGLOpenGLContext *context, GLuint texture,
                                                           GLuint renderBuffer, uint64_t deviceBytes,
                                                           MGLImageMemoryCharge textureCharge,
                                                           MGLImageMemoryCharge renderBufferCharge)
    : texture_(texture),
      renderBuffer_(renderBuffer),
      deviceBytes_(deviceBytes),
      textureCharge_(std::move(textureCharge)),
      renderBufferCharge_(std::move(renderBufferCharge)) {
  ScopedLock scoped(SSystem::ReferenceLock);
  context_ = context;
}

// Runs with a GL context current. Names that are 0 were never made and are skipped. The bytes
// taken off the context's count are those CreateTexture added, so the two must stay equal; without
// a context there is no count to correct.
void MGLOpenGLTextureBuffer::TextureDestroyer::Execute() {
  if (texture_) {
    glDeleteTextures(1, &texture_);
    mglCheckGLError("glDeleteTextures(1)");
  }
  if (renderBuffer_) {
    glDeleteRenderbuffers(1, &renderBuffer_);
    mglCheckGLError("glDeleteRenderbuffers(1)");
  }
  if (MGLOpenGLContext *c = context_.Get()) c->AddTextureMemory(-static_cast<int64_t>(deviceBytes_));
  ScopedLock scoped(SSystem::ReferenceLock);
  context_.Detach();
}

// --- Buffer ---

MGLOpenGLTextureBuffer::MGLOpenGLTextureBuffer() : MGLImageBufferInterface(kindTexture) {}

MGLOpenGLTextureBuffer::~MGLOpenGLTextureBuffer() {
  GLResource *first = nullptr;
  {
    // A context letting its resources go holds the reference lock, then takes this lock to
    // delete the resource it reaches: the same order here, and the list leaves the contexts'
    // lists before the locks go, so no release reaches a resource deleted below.
    ScopedLock references(SSystem::ReferenceLock);
    ScopedLock scoped(&lock_);
    first = resources_;
    resources_ = nullptr;
    currentResource_ = nullptr;
    for (GLResource *r = first; r; r = r->next) r->UnlinkNotify();
  }
  delete first;  // outside the locks: the names go to a destroyer on their context's thread
}

bool MGLOpenGLTextureBuffer::IsRGBAFallbackOn() { return g_rgba_fallback.load(); }

// Finds this buffer's resource for a context, or makes one. The usual case needs only the buffer's
// lock. Otherwise the search is repeated under both locks, as another thread may have added the
// resource in between, and a second one for the same context would split the upload state. Hold
// lock_ while using the result, because a context going away deletes it.
MGLOpenGLTextureBuffer::GLResource *MGLOpenGLTextureBuffer::GetGLResource(MGLOpenGLContext *context) {
  if (context == nullptr) return nullptr;
  // Gives the link rather than the resource: when nothing matches, that is the null link at the
  // end of the list, where a new resource can be stored directly.
  const auto find = [&]() -> GLResource ** {
    GLResource **link = &resources_;
    while (*link && (*link)->context.Get() != context) link = &(*link)->next;
    return link;
  };
  {
    ScopedLock scoped(&lock_);
    if (GLResource *found = *find()) return found;
  }
  // A new resource links itself to the context under the reference lock. A context letting its
  // resources go holds that lock and then takes this buffer's: the same order here (callers
  // that hold this buffer's lock ask once before they take it).
  ScopedLock references(SSystem::ReferenceLock);
  ScopedLock scoped(&lock_);
  GLResource **link = find();
  if (*link == nullptr) *link = new GLResource(this, context);
  return *link;
}

// Marks the change in the resource of each context, since every context has its own copy to
// refresh. Nothing is uploaded until the next commit. A null rect marks the whole block, or an
// empty rectangle if there is no block either.
int32_t MGLOpenGLTextureBuffer::OnBufferUpdate(MGLImageMemory *block, const MGLRect *rect) {
  ScopedLock scoped(&lock_);
  for (GLResource *r = resources_; r; r = r->next) {
    if (rect) {
      // With no upload pending, the stored rectangle is left over from earlier work and must not
      // be merged, so it is replaced first. The copy relies on MGLRect being x, y, width and
      // height as four 32-bit integers.
      if (!r->needsUpload) {
        r->needsUpload = true;
        std::memcpy(r->dirty, rect, sizeof(r->dirty));
      }
      // The union is the smallest box around both rectangles, with inclusive edges. {10, 10, 20,
      // 20} and {40, 0, 10, 15} give x from 10 to 49 and y from 0 to 29, stored as {10, 0, 40,
      // 30}.
      const int64_t x0 = std::min<int64_t>(r->dirty[0], rect->x), y0 = std::min<int64_t>(r->dirty[1], rect->y);
      const int64_t x1 = std::max<int64_t>(int64_t{r->dirty[0]} + r->dirty[2] - 1, int64_t{rect->x} + rect->width - 1);
      const int64_t y1 = std::max<int64_t>(int64_t{r->dirty[1]} + r->dirty[3] - 1, int64_t{rect->y} + rect->height - 1);
      r->dirty[0] = static_cast<int32_t>(x0);
      r->dirty[1] = static_cast<int32_t>(y0);
      r->dirty[2] = static_cast<int32_t>(x1 - x0 + 1);
      r->dirty[3] = static_cast<int32_t>(y1 - y0 + 1);
    } else {
      r->needsUpload = true;
      r->dirty[0] = r->dirty[1] = 0;
      r->dirty[2] = block ? static_cast<int32_t>(block->info.width) : 0;
      r->dirty[3] = block ? static_cast<int32_t>(block->info.height) : 0;
    }
    // A layer upload that was under way starts again from layer 0, since layers already sent may
    // have changed. A step limit of -1 means none.
    r->layersDone = 0;
    r->layerStepLimit = -1;
    r->clearPending = false;
  }
  return 0;
}

// Notes a clear instead of an upload: the whole image becomes one colour, so pixels still waiting
// to be sent no longer matter. The clear itself is done when the image is attached to a frame
// buffer; CommitBuffer only sees to it that storage exists. A null value clears to 0.
int32_t MGLOpenGLTextureBuffer::OnBufferEvent(MGLImageMemory *, int32_t *value) {
  ScopedLock scoped(&lock_);
  for (GLResource *r = resources_; r; r = r->next) {
    r->clearPending = true;
    r->needsUpload = false;
    r->clearColor = value ? static_cast<uint32_t>(*value) : 0;
  }
  return 0;
}

// Makes every context upload the whole image again, so a pending clear would be overwritten and is
// dropped. The size comes from the image last committed or read back; before that it is empty, and
// CreateTexture sets the full rectangle itself. It also turns mipmap generation on for later
// uploads.
int32_t MGLOpenGLTextureBuffer::InvalidateBuffer() {
  ScopedLock scoped(&lock_);
  for (GLResource *r = resources_; r; r = r->next) {
    r->needsUpload = true;
    r->dirty[0] = r->dirty[1] = 0;
    r->dirty[2] = imageMemory_ ? static_cast<int32_t>(imageMemory_->info.width) : 0;
    r->dirty[3] = imageMemory_ ? static_cast<int32_t>(imageMemory_->info.height) : 0;
    r->layersDone = 0;
    r->layerStepLimit = -1;
    r->clearPending = false;
  }
  mipmap_ = true;
  return 0;
}

// Uploads without a budget, so nothing is left for a later step. If no context is current on this
// thread, CommitBuffer answers 1.
int32_t MGLOpenGLTextureBuffer::SynchronizeBuffer(MGLImageMemory *block) {
  if (block == nullptr) return 1;
  return CommitBuffer(MGLOpenGLContext::FindCurrentContext(), block, 0);
}

// --- Storage ---

void MGLOpenGLTextureBuffer::GLResource::CreateRenderBuffer(MGLOpenGLContext *c, MGLImageMemory *s) {
  // Makes render-buffer storage for the root image s. Each failure leaves the name at 0 and
  // needsUpload set: CommitBuffer clears that flag before it calls here and returns early when it
  // is clear, so without setting it again the storage would never be retried.
  MGLOpenGLTextureFormat f;
  mglGetOpenGLTextureFormat(&f, s);
  ownsNames = true;
  glGenRenderbuffers(1, &renderBuffer);
  if (!mglCheckGLError("glGenRenderbuffers(1)")) {
    renderBuffer = 0;
    needsUpload = true;
    return;
  }
  glBindRenderbuffer(GL_RENDERBUFFER, renderBuffer);
  mglCheckGLError("glBindRenderbuffer(GL_RENDERBUFFER)");
  // A sized colour format: unsized GL_RGBA is refused as render-buffer storage by ES 3.
  const GLenum storage = f.internalFormat == GL_DEPTH_COMPONENT ? GLenum{GL_DEPTH_COMPONENT16} : GLenum{GL_RGBA8};
  // No storage after all: the name goes, and the next use tries again.
  const auto dropName = [this] {
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    mglCheckGLError("glBindRenderbuffer(GL_RENDERBUFFER,0)");
    glDeleteRenderbuffers(1, &renderBuffer);
    mglCheckGLError("glDeleteRenderbuffers(1)");
    renderBuffer = 0;
    needsUpload = true;
  };
  uint32_t w = 0, h = 0;
  TextureStorageSize(c, s->info.width, s->info.height, &w, &h);
  // For a multisample image layerCount holds the number of samples. Without multisample support
  // the image gets ordinary storage with one sample.
  const bool samples = c && c->GetFeatures().multisample && f.target == GL_TEXTURE_2D_MULTISAMPLE;
  // Past the context's render-buffer side or sample count GL would refuse the storage: none is
  // asked for, as for a texture past its side.
  if (PassesLargestSide(this, c, samples ? MGLDeviceStorage::multisample : MGLDeviceStorage::renderBuffer, w, h,
                        samples ? static_cast<int64_t>(s->layerCount) : 1)) {
    dropName();
    return;
  }
  // A 1920 by 1080 colour buffer with 4 samples is charged 1920 * 1080 * 4 * 4 = 33177600 bytes, a
  // single-sample depth buffer of that size 4147200. The charge is taken before GL is asked and
  // given back below if GL refuses the storage.
  const uint64_t bytes = uint64_t{w} * h * (storage == GL_DEPTH_COMPONENT16 ? 2 : 4) *
                         (samples ? std::max<uint64_t>(s->layerCount, 1) : 1);
  if (!renderBufferCharge.Take(bytes)) {
    LogBudgetRefusal(this, "render buffer", w, h, bytes);
    dropName();
    return;
  }
  bool ok;
  if (samples) {
    multisample = true;
    layers = static_cast<int64_t>(s->layerCount);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(s->layerCount), storage,
                                     static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    ok = mglCheckGLError("glRenderbufferStorageMultisample");
  } else {
    multisample = false;
    layers = 1;
    glRenderbufferStorage(GL_RENDERBUFFER, storage, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    ok = mglCheckGLError("glRenderbufferStorage");
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  mglCheckGLError("glBindRenderbuffer(GL_RENDERBUFFER,0)");
  if (!ok) {
    glDeleteRenderbuffers(1, &renderBuffer);
    mglCheckGLError("glDeleteRenderbuffers(1)");
    renderBuffer = 0;
    renderBufferCharge.Release();
    needsUpload = true;
    return;
  }
  // The description records the size of the storage, which may have been rounded up, not the size
  // of the image.
  description = s->info;
  description.width = w;
  description.height = h;
}

// Makes texture storage for the root image s without filling it, then marks the whole image dirty
// so that an upload supplies the pixels. For the 8-bit colour formats it tries up to three
// combinations of storage and pixel format, and notes in conversionFormat what later uploads must
// convert to.
void MGLOpenGLTextureBuffer::CreateTexture(MGLOpenGLContext *c, GLResource *r, MGLImageMemory *s) {
  // Uploads use a texture unit of their own, so the bindings the renderers made on other units
  // stay as they are.
  glActiveTexture(GL_TEXTURE0 + (c ? c->GetUploadTextureUnit() : 0));
  mglCheckGLError("glActiveTexture(GL_TEXTUREx)");
  if (r->texture == 0) {
    glGenTextures(1, &r->texture);
    if (!mglCheckGLError("glGenTextures(1)")) {
      r->texture = 0;
      r->needsUpload = true;
    }
    r->ownsNames = true;
  }
  MGLOpenGLTextureFormat g;
  mglGetOpenGLTextureFormat(&g, s);
  r->description = s->info;
  GLenum target = GL_TEXTURE_2D;
  uint32_t width = s->info.width, height = s->info.height;
  int64_t layers = 1;
  const GLenum *faces = &target;
  int faceCount = 1;
  // A cube map needs all six faces before it can be sampled, so storage is made for each of them,
  // whichever face the flags name. Its size is that of one layer, as the root image holds the
  // faces stacked.
  if (IsCubeFace(g.target)) {
    target = GL_TEXTURE_CUBE_MAP;
    width = s->layerWidth;
    height = s->layerHeight;
    layers = 6;
    faces = kCubeFaces;
    faceCount = 6;
  } else if (g.target == GL_TEXTURE_3D || g.target == GL_TEXTURE_2D_ARRAY) {
    target = g.target;
    width = s->layerWidth;
    height = s->layerHeight;
    layers = static_cast<int64_t>(s->layerCount);
  }
  glBindTexture(target, r->texture);
  mglCheckGLError("glBindTexture(GL_TEXTURE_2D)");
  uint32_t w = 0, h = 0;
  TextureStorageSize(c, width, height, &w, &h);
  r->smooth = (s->memoryFlags & memoryNoSmooth) == 0;
  r->tiling = (s->memoryFlags & memoryTiling) != 0;
  r->filter = r->smooth ? GL_LINEAR : GL_NEAREST;
  r->wrap = r->tiling ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  r->conversionFormat = 0;
  r->description.width = w;
  r->description.height = h;
  // A 1024 by 1024 image of 32 bits counts 4194304 bytes. Stored as DXT1 it takes 4 bits a pixel
  // instead of 32, hence the division by 8, giving 524288. Doubling for mipmaps is a generous
  // bound, as a full chain adds about a third.
  uint64_t bytes = static_cast<uint64_t>(layers) * (s->info.depth / 8) * w * h;
  if (g.internalFormat == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT) bytes /= 8;
  if (s->memoryFlags & memoryMipmap) bytes *= 2;
  // A side past what the context can hold gets no storage (GL would refuse it, and the bytes
  // would stay counted for nothing), as one past the budget does.
  const MGLDeviceStorage storage = target == GL_TEXTURE_CUBE_MAP   ? MGLDeviceStorage::cubeMap
                                   : target == GL_TEXTURE_3D       ? MGLDeviceStorage::volume
                                   : target == GL_TEXTURE_2D_ARRAY ? MGLDeviceStorage::layers
                                                                   : MGLDeviceStorage::texture;
  const bool tooLarge = PassesLargestSide(r, c, storage, w, h, layers);
  if (r->texture != 0 && (tooLarge || !r->textureCharge.Take(bytes))) {
    // No storage past the budget: the image draws nothing until memory is given back.
    if (!tooLarge) LogBudgetRefusal(r, "texture", w, h, bytes);
    glBindTexture(target, 0);
    mglCheckGLError("glBindTexture(GL_TEXTURE_2D,0)");
    glDeleteTextures(1, &r->texture);
    mglCheckGLError("glDeleteTextures(1)");
    r->texture = 0;
    // The flag covers both names, so it stays set only if there is still a render buffer to
    // delete.
    r->ownsNames = r->renderBuffer != 0;
    r->needsUpload = true;
    return;
  }
  const bool volume = target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY;
  // Image units bind only immutable textures: with compute on, the float storage a compute
  // shader may read or write as an image is allocated once, with glTexStorage.
  const bool immutable = mglGates().compute.load() && faceCount == 1 &&
                         (g.internalFormat == GL_R32F || g.internalFormat == GL_RG32F || g.internalFormat == GL_RGBA32F);
  for (int i = 0; i < faceCount; ++i) {
    const GLenum face = volume ? target : faces[i];
    bool ok;
    if (immutable) {
      if (volume) {
        glTexStorage3D(target, 1, g.internalFormat, static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                       static_cast<GLsizei>(layers));
      } else {
        glTexStorage2D(target, 1, g.internalFormat, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
      }
      // If immutable storage is refused, the loop goes on to the ordinary glTexImage calls below.
      if (mglCheckGLError("glTexStorage")) continue;
    }
    if (volume) {
      glTexImage3D(target, 0, static_cast<GLint>(g.internalFormat), static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                   static_cast<GLsizei>(layers), 0, g.format, g.type, nullptr);
      ok = mglCheckGLError("glTexImage3D(GL_TEXTURE_3D)");
    } else if (IsDXT1(g.format)) {
      glCompressedTexImage2D(face, 0, g.internalFormat, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0,
                             static_cast<GLsizei>(Pitch(s) * h), nullptr);
      ok = mglCheckGLError("glCompressedTexImage2D()");
    } else {
      glTexImage2D(face, 0, static_cast<GLint>(g.internalFormat), static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0,
                   g.format, g.type, nullptr);
      ok = mglCheckGLError("glTexImage2D(GL_TEXTURE_2D)");
    }
    // Compressed pixels have no second choice of format, so a failure is only traced.
    if (ok || IsDXT1(g.format)) {
      if (!ok) SSystem::Trace("failed to glTexImage2D(%08X,0,%08X,%d,%d,0,%08X,%08X)\n", face, g.internalFormat, w, h,
                              g.format, g.type);
      continue;
    }
    if (!RGBAFamily(g.internalFormat)) {
      if (volume) {
        SSystem::Trace("failed to glTexImage3D(GL_TEXTURE_3D,0,%08X,%d,%d,0,%08X,%08X)\n", g.internalFormat, w, h,
                       g.format, g.type);
      } else {
        SSystem::Trace("failed to glTexImage2D(%08X,0,%08X,%d,%d,0,%08X,%08X)\n", face, g.internalFormat, w, h,
                       g.format, g.type);
      }
      continue;
    }
    // GL_RGBA storage, then GL_RGBA pixels with the image converted to bytes R, G, B, A.
    if (volume) {
      glTexImage3D(target, 0, GL_RGBA, static_cast<GLsizei>(w), static_cast<GLsizei>(h), static_cast<GLsizei>(layers),
                   0, g.format, g.type, nullptr);
      ok = mglCheckGLError("glTexImage3D(GL_TEXTURE_3D,0,GL_RGBA)");
    } else {
      glTexImage2D(face, 0, GL_RGBA, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, g.format, g.type, nullptr);
      ok = mglCheckGLError("glTexImage2D(GL_TEXTURE_2D,0,GL_RGBA)");
    }
    if (ok) continue;
    if (volume) {
      glTexImage3D(target, 0, GL_RGBA, static_cast<GLsizei>(w), static_cast<GLsizei>(h), static_cast<GLsizei>(layers),
                   0, GL_RGBA, g.type, nullptr);
      mglCheckGLError("glTexImage3D(GL_TEXTURE_3D,0,GL_RGBA,,,,GL_RGBA)");
    } else {
      glTexImage2D(face, 0, GL_RGBA, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RGBA, g.type, nullptr);
      mglCheckGLError("glTexImage2D(GL_TEXTURE_2D,0,GL_RGBA,,,,GL_RGBA)");
    }
    // Reached when GL takes BGRA pixels with neither storage format. The upper format bits are
    // kept and only the type changes, so Update2D converts to bytes R, G, B, A before it uploads.
    // If the second attempt succeeds this is skipped, and pixels go up unconverted.
    r->conversionFormat = (s->info.format & 0xFFFF0000u) | kTypeBGR;
  }
  // GL's default minifying filter reads mipmaps, and a texture without them would count as
  // incomplete and sample black. Both filters are therefore set to plain linear or nearest at
  // creation.
  const struct {
    GLenum name;
    GLint value;
    const char *call;
  } parameters[] = {{GL_TEXTURE_MIN_FILTER, static_cast<GLint>(r->filter), "glTexParameteri(GL_TEXTURE_2D,GL_TEXTURE_MIN_FILTER)"},
                    {GL_TEXTURE_MAG_FILTER, static_cast<GLint>(r->filter), "glTexParameteri(GL_TEXTURE_2D,GL_TEXTURE_MAG_FILTER)"},
                    {GL_TEXTURE_WRAP_S, static_cast<GLint>(r->wrap), "glTexParameteri(GL_TEXTURE_2D,GL_TEXTURE_WRAP_S)"},
                    {GL_TEXTURE_WRAP_T, static_cast<GLint>(r->wrap), "glTexParameteri(GL_TEXTURE_2D,GL_TEXTURE_WRAP_T)"}};
  for (const auto &p : parameters) {
    glTexParameteri(target, p.name, p.value);
    mglCheckGLError(p.call);
  }
  if (OpaqueColour(s)) {
    // An opaque picture samples alpha one. Before OpenGL ES 3 (no swizzle) the uploads fill
    // the alpha byte instead, converting into the same layout with the alpha flag.
    if (c != nullptr && c->GetVersionMajor() >= 3) {
      glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, GL_ONE);
      mglCheckGLError("glTexParameteri(GL_TEXTURE_2D,GL_TEXTURE_SWIZZLE_A)");
    } else {
      // The new format always differs from the image's, which has no alpha flag here. Update2D
      // therefore converts every upload of this texture, which also rules out bands and budgeted
      // steps. A type chosen by the fallback above is kept.
      r->conversionFormat = (r->conversionFormat != 0 ? r->conversionFormat : s->info.format) | formatFlagAlpha;
    }
  }
  glBindTexture(target, 0);
  mglCheckGLError("glBindTexture(GL_TEXTURE_2D,0)");
  r->dirty[0] = r->dirty[1] = 0;
  r->dirty[2] = static_cast<int32_t>(s->info.width);
  r->dirty[3] = static_cast<int32_t>(s->info.height);
  r->needsUpload = true;
  r->target = target;
  r->layers = layers;
  if (c) {
    // The same number is kept in the resource so that the destroyer can take off exactly what was
    // added.
    r->deviceBytes = bytes;
    c->AddTextureMemory(static_cast<int64_t>(bytes));
  }
}

// --- Commit ---

int32_t MGLOpenGLTextureBuffer::CommitBuffer(MGLOpenGLContext *context, MGLImageMemory *p, uint64_t budget) {
  // Brings the GL copy of p up to date for one context. Returns 0 when done or when nothing was
  // pending, 1 on failure, and 6 when a budgeted step leaves more to send, in which case further
  // calls continue. The budget counts pixels and 0 means no limit.
  if (context == nullptr || p == nullptr) return 1;
  GetGLResource(context);  // made, when new, before this buffer's lock is held
  ScopedLock scoped(&lock_);
  GLResource *r = GetGLResource(context);
  imageMemory_ = p;
  currentResource_ = r;
  if (!r->needsUpload && !r->clearPending) return 0;
  const bool upload = r->needsUpload;
  // Cleared before the work starts, because the steps below set it again for whatever they leave
  // undone. Clearing it afterwards would lose the rest of a partial upload or the retry of failed
  // storage.
  r->needsUpload = false;
  // Storage and pixels belong to the root; p may be one layer, face or part of it.
  MGLImageMemory *s = p->Root();
  MGLOpenGLTextureFormat f;
  mglGetOpenGLTextureFormat(&f, s);
  if (r->texture == 0 && r->renderBuffer == 0) {
    if (s->memoryFlags & memoryMipmap) mipmap_ = true;
    // These images get a render buffer, which can be drawn to but not sampled: those flagged for
    // it, depth images where depth textures are not supported, and multisample images.
    if ((s->memoryFlags & memoryDeviceRenderBuffer) ||
        (f.internalFormat == GL_DEPTH_COMPONENT && !context->GetFeatures().depthTexture) ||
        f.target == GL_TEXTURE_2D_MULTISAMPLE) {
      r->CreateRenderBuffer(context, s);
    } else {
      CreateTexture(context, r, s);
    }
    if (r->texture == 0 && r->renderBuffer == 0) return 1;
  }
  // An image without pixels, or with a render buffer only, is complete once its storage exists.
  // When only a clear was pending, upload is false and the call ends here too.
  if (upload && r->texture && s->pixels && ((s->memoryFlags & memoryNotWritable) == 0 || r->renderBuffer)) {
    return Upload(context, r, p, s, budget);
  }
  return 0;
}

// Binds the texture on the upload unit, passes the work to the method for its kind and unbinds
// again. The methods it calls rely on that binding and make none of their own. The caller holds
// lock_.
int32_t MGLOpenGLTextureBuffer::Upload(MGLOpenGLContext *c, GLResource *r, MGLImageMemory *p, MGLImageMemory *s,
                                       uint64_t budget) {
  glActiveTexture(GL_TEXTURE0 + c->GetUploadTextureUnit());
  mglCheckGLError("glActiveTexture(GL_TEXTUREx)");
  glBindTexture(r->target, r->texture);
  mglCheckGLError("glBindTexture(GL_TEXTURE_2D)");
  MGLOpenGLTextureFormat f;
  mglGetOpenGLTextureFormat(&f, s);
  if (f.internalFormat == GL_DEPTH_COMPONENT && (s->memoryFlags & memoryNotWritable) == 0 &&
      (s->info.format & formatFlagDepth) == 0 && c->GetCurrentViewProjection()) {
    SSystem::Trace("convert Depth from ZBuffer in MGLOpenGLTextureBuffer::CommitBuffer.\n");
    const ViewProjection *vp = c->GetCurrentViewProjection();
    if (TypeCode(p) == kTypeZ && p->info.depth == 32 && p->info.pitchPixel == 4 && p->pixels && p->info.height) {
      for (uint32_t y = 0; y < p->info.height; ++y) {
        auto *row = reinterpret_cast<float *>(p->pixels + static_cast<size_t>(y) * Pitch(p));
        for (uint32_t x = 0; x < p->info.width; ++x) {
          const float z = row[x];
          row[x] = vp->linearProjection ? vp->depthA * z + vp->depthB : (vp->depthA * z + vp->depthB) / z;
        }
      }
    }
  }
  int32_t result = 0;
  if (f.target == GL_TEXTURE_2D) {
    result = Update2D(c, r, s, budget);
    // Only plain 2D textures have this last resort, and only with colour storage; layers and cube
    // faces report their result as it is.
    if (result == 1 && RGBAFamily(f.internalFormat)) RGBAFallback(r, p, s);
  } else if (f.target == GL_TEXTURE_3D || f.target == GL_TEXTURE_2D_ARRAY) {
    result = UpdateLayers(c, r, s, budget);
  } else if (IsCubeFace(f.target)) {
    result = UpdateCubeFaces(c, r, p, s);
  }
  glBindTexture(r->target, 0);
  mglCheckGLError("glBindTexture(GL_TEXTURE_2D,0)");
  return result;
}

// Works on the texture currently bound to target, so it must run before Upload unbinds.
// mipmapsMade is set only once GL has really built the levels.
void MGLOpenGLTextureBuffer::GenerateMipmaps(GLResource *r, GLenum target) {
  if (!mipmap_) return;
  glGenerateMipmap(target);
  if (mglCheckGLError(target == GL_TEXTURE_2D ? "glGenerateMipmap(GL_TEXTURE_2D)" : "glGenerateMipmap(GL_TEXTURE_3D)")) {
    r->mipmapsMade = true;
  }
}

// Uploads the dirty part of a 2D image in one of three ways: compressed block rows, a band of
// whole rows, or a rectangle through the scratch buffer. Returns 0 when complete, 1 on failure and
// 6 when rows remain. Mipmaps wait for the last step, as they would otherwise be built from a
// half-updated image.
int32_t MGLOpenGLTextureBuffer::Update2D(MGLOpenGLContext *c, GLResource *r, MGLImageMemory *s,
                                         uint64_t budget) {
  MGLOpenGLTextureFormat f;
  mglGetOpenGLTextureFormat(&f, s);
  const int32_t W = static_cast<int32_t>(s->info.width), H = static_cast<int32_t>(s->info.height);
  const uint32_t pitch = Pitch(s);
  if (IsDXT1(f.format)) {
    // Whole rows of blocks; the columns of the dirty rectangle do not matter.
    TextureUpdatePlan plan = PlanTextureUpdate(W, H, r->dirty, 0, false, true);
    int32_t n = plan.height;
    const int32_t y0 = plan.y0;
    bool partial = false;
    // For 1024 by 1024 and a budget of 100000, the step is 96 rows. The dirty rectangle then
    // starts at row 96 with 928 rows left, needsUpload is set again and the result is 6. Whole
    // block rows per step keep the next start on a block boundary.
    if (budget != 0 && static_cast<uint64_t>(n) * static_cast<uint64_t>(W) > 2 * budget) {
      const int32_t k = StepRows(budget, W, r->dirty[3], true);
      const int32_t rowsLeft = r->dirty[3] - k;
      r->dirty[1] += k;
      r->dirty[3] -= k;
      if (rowsLeft > 0) {
        r->needsUpload = true;
        partial = true;
        n = k;
      }
    }
    glCompressedTexSubImage2D(f.target, 0, 0, y0, W, n, f.format, static_cast<GLsizei>(pitch * n),
                              s->pixels + static_cast<size_t>(pitch) * y0);
    const bool ok = mglCheckGLError("glCompressedTexSubImage2D(GL_TEXTURE_2D)");
    c->AddCounter(counterTextureData, int64_t{n} * W);
    if (ok && !partial) GenerateMipmaps(r, f.target);
    return !ok ? 1 : partial ? 6 : 0;
  }
  // Zero means the storage takes the image's pixels as they are. The second test covers an image
  // whose own format has since become the one wanted.
  const bool convert = r->conversionFormat != 0 && r->conversionFormat != s->info.format;
  // Storage compressed from plain pixels takes sub-images only in whole block rows.
  const TextureUpdatePlan plan = PlanTextureUpdate(W, H, r->dirty, budget, convert,
                                                   f.internalFormat == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT);
  if (plan.band) {
    // The rectangle moves past this band before the upload, so the next commit carries on below
    // it. If the band then fails, WholeImage sends everything and clears needsUpload again.
    if (plan.partial) {
      r->dirty[1] += plan.rows;
      r->dirty[3] -= plan.rows;
      r->needsUpload = true;
    }
    bool ok = false;
    {
      ScopedUnpackRows rows(s);
      glTexSubImage2D(f.target, 0, 0, plan.y0, W, plan.rows, f.format, f.type,
                      s->pixels + static_cast<size_t>(plan.y0) * pitch);
      ok = mglCheckGLError("glTexSubImage2D(GL_TEXTURE_2D) - band");
    }
    c->AddCounter(counterTextureData, int64_t{plan.rows} * W);
    if (!ok) return WholeImage(c, r, s);
    if (!plan.partial) GenerateMipmaps(r, f.target);
    return plan.partial ? 6 : 0;
  }
  // A rectangle through the scratch buffer, converted when the storage needs other pixels.
  const uint32_t bytesPerPixel = s->info.depth / 8;
  const uint64_t rowBytes = static_cast<uint64_t>(bytesPerPixel) * plan.width;
  // The scratch buffer belongs to the context and is reused, so its contents are good only until
  // the next request. A 10 by 20 rectangle of 32-bit pixels needs 40 * 20 = 800 bytes; at least 1
  // is requested even for an empty one.
  uint8_t *scratch = c->GetScratchBuffer(std::max<uint64_t>(rowBytes * plan.height, 1));
  if (scratch == nullptr) return 1;
  MGLImageBufferInfo info = s->info;
  info.width = static_cast<uint32_t>(plan.width);
  info.height = static_cast<uint32_t>(plan.height);
  info.pitchPixel = static_cast<int32_t>(bytesPerPixel);
  info.pitchLine = static_cast<int32_t>(rowBytes);
  // Only the format changes, not the pixel size, so rowBytes holds for the converted pixels as
  // well.
  if (convert) info.format = r->conversionFormat;
  MGLImageMemory temporary = mglMakeImageBuffer(info, scratch);
  MGLOpenGLTextureFormat tf = f;
  // The pixel format given to GL must describe the converted pixels in the scratch buffer, not
  // those of the image. Only format and type are used from this answer; the target still comes
  // from f.
  if (convert) mglGetOpenGLTextureFormat(&tf, &temporary);
  if (plan.width > 0 && plan.height > 0) {
    const MGLRect rect{plan.x0, plan.y0, plan.width, plan.height};
    mglConvertImageBuffer(&temporary, s, 0, 0, &rect);
  }
  glTexSubImage2D(f.target, 0, plan.x0, plan.y0, plan.width, plan.height, tf.format, tf.type, scratch);
  const bool ok = mglCheckGLError("glTexSubImage2D(GL_TEXTURE_2D) - rect");
  c->AddCounter(counterTextureData, int64_t{plan.width} * plan.height);
  if (!ok) return WholeImage(c, r, s);
  GenerateMipmaps(r, f.target);
  return 0;
}

// Replaces level 0 entirely when a sub-image call has failed, ignoring the dirty rectangle and the
// budget. Returning 1 lets Upload go on to RGBAFallback for the colour formats.
int32_t MGLOpenGLTextureBuffer::WholeImage(MGLOpenGLContext *, GLResource *r, MGLImageMemory *s) {
  MGLOpenGLTextureFormat f;
  mglGetOpenGLTextureFormat(&f, s);
  if (g_rgba_fallback && f.internalFormat == GL_BGRA_EXT) return 1;
  const GLsizei W = static_cast<GLsizei>(s->info.width), H = static_cast<GLsizei>(s->info.height);
  SSystem::Trace("glTexImage2D %dx%d in MGLOpenGLTextureBuffer::CommitBuffer.\n", W, H);
  bool ok = false;
  {
    ScopedUnpackRows rows(s);
    glTexImage2D(f.target, 0, static_cast<GLint>(f.internalFormat), W, H, 0, f.format, f.type, s->pixels);
    ok = mglCheckGLError("glTexImage2D(GL_TEXTURE_2D)");
  }
  // The level now has exactly the image's size, no longer one rounded up by TextureStorageSize.
  r->description = s->info;
  if (!ok) return 1;
  // The whole image has been sent, so the remainder noted by a partial band is no longer wanted.
  r->needsUpload = false;
  GenerateMipmaps(r, f.target);
  return 0;
}

// Last resort for colour images. First it keeps the pixels and asks for GL_RGBA storage; if that
// fails too, it reorders the bytes in image memory and uploads them as GL_RGBA. That second step
// changes the image itself, not just a copy.
void MGLOpenGLTextureBuffer::RGBAFallback(GLResource *r, MGLImageMemory *p, MGLImageMemory *s) {
  MGLOpenGLTextureFormat f;
  mglGetOpenGLTextureFormat(&f, s);
  const GLsizei W = static_cast<GLsizei>(s->info.width), H = static_cast<GLsizei>(s->info.height);
  SSystem::Trace("glTexImage2D GL_RGBA, %d, %d.\n", W, H);
  g_rgba_fallback = true;
  bool ok = false;
  {
    ScopedUnpackRows rows(s);
    glTexImage2D(f.target, 0, GL_RGBA, W, H, 0, f.format, f.type, s->pixels);
    ok = mglCheckGLError("glTexImage2D(GL_TEXTURE_2D,0,GL_RGBA)");
  }
  r->description = s->info;
  if (ok) {
    // fetch_add returns the count before the addition, hence the + 1: the 128th success finds 127
    // and switches the fallback off.
    if (g_rgba_fallback_successes.fetch_add(1) + 1 >= 128) {
      g_rgba_fallback = false;
      g_rgba_fallback_successes = 0;
    }
    return;
  }
  SSystem::Trace("try convert RGBA format and glTexImage2D.\n");
  if (TypeCode(p) == kTypeRGB) {
    ScopedLock scoped(SSystem::ReferenceLock);
    // Tested again under the lock, because another thread may have reordered the pixels since the
    // first test, and a second swap would undo the first.
    if (TypeCode(s) == kTypeRGB) {
      // With the new type mglGetOpenGLTextureFormat answers GL_RGBA, so later uploads of this
      // image need no swap.
      s->info.format = (s->info.format & 0xFFFF0000u) | kTypeBGR;
      if (s->info.depth >= 24 && s->pixels && s->info.height && s->info.width) {
        const uint32_t step = static_cast<uint32_t>(s->info.pitchPixel);
        for (uint32_t y = 0; y < s->info.height; ++y) {
          uint8_t *px = s->pixels + static_cast<size_t>(y) * Pitch(s);
          for (uint32_t x = 0; x < s->info.width; ++x, px += step) std::swap(px[0], px[2]);
        }
      }
      // The blocks between p and the root describe the same pixels, so they take over the new
      // format as well.
      for (MGLImageMemory *b = p; b && b != s; b = b->parent) b->info.format = s->info.format;
    }
  }
  ScopedUnpackRows rows(s);
  glTexImage2D(f.target, 0, GL_RGBA, W, H, 0, GL_RGBA, f.type, s->pixels);
  mglCheckGLError("glTexImage2D(GL_TEXTURE_2D,0,GL_RGBA,,,GL_RGBA)");
  r->description = s->info;
}

// Sends whole layers and does not look at the dirty rectangle. layersDone remembers between
// commits where to continue; a change to the image sets it back to 0.
int32_t MGLOpenGLTextureBuffer::UpdateLayers(MGLOpenGLContext *c, GLResource *r, MGLImageMemory *s, uint64_t budget) {
  MGLOpenGLTextureFormat f;
  mglGetOpenGLTextureFormat(&f, s);
  const int64_t L = static_cast<int64_t>(s->layerCount);
  const uint32_t lw = s->layerWidth, lh = s->layerHeight;
  int64_t first = 0, count = L;
  int32_t result = 0;
  if (budget != 0) {
    if (r->layersDone >= L) return 0;
    // Layers of 256 by 256 with a budget of 100000 give ceil(100000 / 65536) = 2 layers a step.
    // Five layers then go as 0 and 1, 2 and 3, and finally 4; the first two steps return 6, the
    // last returns 0 and resets the count.
    int64_t k = CeilDiv(budget, std::max<uint64_t>(1, uint64_t{lw} * lh));
    if (r->layerStepLimit != -1) k = std::min(k, r->layerStepLimit);
    first = r->layersDone;
    if (r->layersDone + k < L) {
      count = k;
      r->layersDone += k;
      r->needsUpload = true;
      result = 6;
    } else {
      count = L - r->layersDone;
      r->layersDone = 0;
      r->needsUpload = false;
    }
  }
  glTexSubImage3D(f.target, 0, 0, 0, static_cast<GLint>(first), static_cast<GLsizei>(lw), static_cast<GLsizei>(lh),
                  static_cast<GLsizei>(count), f.format, f.type,
                  s->pixels + static_cast<size_t>(lh) * Pitch(s) * static_cast<size_t>(first));
  const bool ok = mglCheckGLError("glTexSubImage3D(GL_TEXTURE_3D)");
  c->AddCounter(counterTextureData, count * lw * lh);
  if (!ok) return 1;
  GenerateMipmaps(r, f.target);
  return result;
}

// Sends each face the dirty rectangle touches, always as a whole. The rectangle is in rows of the
// root, where face k covers rows k * h to k * h + h - 1. With h = 256, dirty rows 300 to 399 touch
// only face 1, which covers 256 to 511.
int32_t MGLOpenGLTextureBuffer::UpdateCubeFaces(MGLOpenGLContext *c, GLResource *r, MGLImageMemory *p,
                                                MGLImageMemory *s) {
  MGLOpenGLTextureFormat f;
  mglGetOpenGLTextureFormat(&f, s);
  const int32_t W = static_cast<int32_t>(p->info.width), h = static_cast<int32_t>(p->info.height);
  const int64_t dx0 = r->dirty[0], dy0 = r->dirty[1];
  const int64_t dx1 = dx0 + r->dirty[2] - 1, dy1 = dy0 + r->dirty[3] - 1;
  for (int k = 0; k < 6; ++k) {
    const int64_t top = int64_t{k} * h, bottom = top + h - 1;
    if (dx1 < 0 || dx0 > W - 1 || dy1 < top || dy0 > bottom) continue;
    ScopedUnpackRows rows(s);
    glTexSubImage2D(kCubeFaces[k], 0, 0, 0, W, h, f.format, f.type, s->pixels + static_cast<size_t>(top) * Pitch(s));
    mglCheckGLError("glTexSubImage2D(GL_TEXTURE_CUBE_MAP_*)");
    c->AddCounter(counterTextureData, int64_t{W} * h);
  }
  return 0;
}

// --- Read-back ---

int32_t MGLOpenGLTextureBuffer::RebuildBuffer(MGLImageMemory *p, int32_t) {
  // Copies what was drawn back into image memory. glReadPixels reads the frame buffer that is
  // bound, so the caller must have bound the one holding this image. Without pixels to fill there
  // is nothing to do and the result is 0.
  if (p == nullptr) return 1;
  MGLOpenGLContext *c = MGLOpenGLContext::FindCurrentContext();
  // The context's resource, scratch buffer and counters are needed: no context, no read-back.
  if (c == nullptr) return 1;
  GetGLResource(c);  // made, when new, before this buffer's lock is held
  ScopedLock scoped(&lock_);
  imageMemory_ = p;
  GLResource *r = GetGLResource(c);
  if (p->pixels == nullptr) return 0;
  MGLImageMemory *s = p->Root();
  // The image memory is about to receive the GL contents, so an upload still pending would have
  // nothing newer to send.
  r->needsUpload = false;
  uint64_t layer = 0;
  if (p->memoryFlags & (memoryLayered | memoryTexture3D)) {
    layer = (p->memoryFlags >> memoryLayerIndexShift) & 0xFFFF;
  } else if (p->memoryFlags & memoryCubeMap) {
    layer = (p->memoryFlags >> memoryCubeFaceShift) & 7;
  }
  const bool layered = (s->memoryFlags & (memoryLayered | memoryTexture3D | memoryCubeMap)) != 0;
  // A layer number past the root's count would put the write beyond its pixels; the first layer is
  // used instead.
  if (layer >= std::max<uint64_t>(s->layerCount, 1)) layer = 0;
  const bool both = r->texture && r->renderBuffer;
  if (s->pixels && ((s->memoryFlags & memoryNotReadable) == 0 || both)) {
    MGLOpenGLTextureFormat f;
    mglGetOpenGLTextureFormat(&f, s);
    // One layer's rows: the layers lie one below the other in the root.
    const uint32_t width = layered ? s->layerWidth : s->info.width;
    const uint32_t height = layered ? s->layerHeight : s->info.height;
    // With 256 rows a layer and a pitch of 1024 bytes, layer 2 starts at 2 * 256 * 1024 = 524288.
    uint8_t *target = s->pixels + static_cast<size_t>(layer) * height * Pitch(s);
    glFlush();
    mglCheckGLError("glFlush");
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), f.format, f.type, target);
    const bool ok = mglCheckGLError("glReadPixels");
    // OpenGL ES promises GL_RGBA for reading 8-bit colour, while BGRA depends on an extension. The
    // pixels are therefore read again as RGBA into the scratch buffer and converted into the
    // image's own format, touching only the rows of this layer.
    if (!ok && f.format == GL_BGRA_EXT) {
      SSystem::Trace("glReadPixels %dx%d with conversion BGRA format.\n", width, height);
      const uint32_t bytesPerPixel = static_cast<uint32_t>(s->info.pitchPixel);
      uint8_t *scratch = c->GetScratchBuffer(std::max<uint64_t>(uint64_t{bytesPerPixel} * width * height, 1));
      if (scratch) {
        glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, f.type, scratch);
        if (mglCheckGLError("glReadPixels,,,,GL_RGBA")) {
          MGLImageBufferInfo info = s->info;
          info.format = (s->info.format & 0xFFFF0000u) | kTypeBGR;
          info.width = width;
          info.height = height;
          info.pitchLine = static_cast<int32_t>(bytesPerPixel * width);
          MGLImageMemory source = mglMakeImageBuffer(info, scratch);
          MGLImageBufferInfo targetInfo = s->info;
          targetInfo.width = width;
          targetInfo.height = height;
          MGLImageMemory destination = mglMakeImageBuffer(targetInfo, target);
          mglConvertImageBuffer(&destination, &source, 0, 0, nullptr);
        }
      }
    }
    c->AddCounter(counterTextureData, int64_t{width} * height);
    const ViewProjection *vp = c->GetCurrentViewProjection();
    if (f.internalFormat == GL_DEPTH_COMPONENT && (s->memoryFlags & memoryNotReadable) == 0 &&
        (s->info.format & formatFlagDepth) == 0 && vp && TypeCode(p) == kTypeZ && p->info.depth == 32 &&
        p->info.pitchPixel == 4) {
      for (uint32_t y = 0; y < p->info.height; ++y) {
        auto *row = reinterpret_cast<float *>(p->pixels + static_cast<size_t>(y) * Pitch(p));
        for (uint32_t x = 0; x < p->info.width; ++x) {
          const float d = row[x];
          row[x] = vp->linearProjection ? (vp->depthB - d) / vp->depthA : vp->depthB / (d - vp->depthA);
        }
      }
    }
  }
  // When an image has both, drawing goes to the render buffer and the texture is out of date, so
  // the pixels just read are marked for upload to it.
  r->needsUpload = both;
  return 0;
}

// Returns the image's texture buffer, making one the first time; null without an image or a
// context, or if the image refuses the new buffer. rect may be null when the caller does not need
// the place, as a local one then takes the answer.
MGLOpenGLTextureBuffer *MGLOpenGLTextureBuffer::AttachToImage(MGLOpenGLContext *context, MGLImageObject *image,
                                                              MGLRect *rect) {
  if (image == nullptr || context == nullptr) return nullptr;
  MGLRect place{};
  if (rect == nullptr) rect = &place;
  image->NormalizeToTexture(context->GetFeatures().nonPowerOf2 ? uint64_t{bufferNonPowerOf2} : uint64_t{0});
  MGLImageBufferInterface *found = image->FindDeviceBuffer(MGLImageBufferInterface::kindTexture, rect, false);
  if (found == nullptr) {
    auto *created = new MGLOpenGLTextureBuffer;
    // Once attached, the buffer is left to the image; only a refused one is deleted here.
    if (!image->AttachBufferListener(created, true)) {
      delete created;
      return nullptr;
    }
    // Asked again rather than using the new buffer directly, so that rect is filled in the same
    // way as for a buffer that already existed.
    found = image->FindDeviceBuffer(MGLImageBufferInterface::kindTexture, rect, false);
  }
  return BSLCast<MGLOpenGLTextureBuffer>(found);
}

}  // namespace MovenaGL
