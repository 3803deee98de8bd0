/*
 * Gives the virtual machine an image object that can be decoded, shared in part, used as a memory
 * block and saved without its pixels. Decoding goes into a separate image first, and TakePending
 * then moves the frames and their reload data into the target. Calls that change the picture also
 * record how to get it back: a source kind with buffer settings, a file path or a reference to
 * another image. SaveObjectDefault writes that record and LoadObjectDefault rebuilds files and
 * buffers from it. FinishLoading must come after, since it selects the saved frame and ties
 * references to their source images.
 */
#include "bindings/lindrel/natives/image_object.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/movenagl/imageio/mgl_image_codec.h"
#include "bindings/lindrel/natives/font_material_objects.h"
#include "bindings/lindrel/natives/paint_context_object.h"
#include "vm/machine/standard_vm.h"
#include "vm/memory/load_allowance.h"
#include "vm/objects/stream_io.h"
#include "system/file/s_file_interface.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::BVSImageObject, "BVSMovena2::BVSImageObject", BVSMovena2::BVSVolatileObject,
                            MovenaGL::MGLMultiImage)

namespace BVSMovena2 {
namespace {

// A buffer's pixel bytes as a rebuild or a script would make them (a layout-only block tells one
// picture's), held to what a decoded picture may have over all the pictures made; anything
// larger answers more than any allowance.
constexpr uint64_t kBufferPixelBytesLimit = uint64_t{256} << 20;
constexpr uint64_t kPastAnyAllowance = UINT64_MAX;

// Creates a block with no pixels just to learn its line pitch, then multiplies by the number of
// pictures the flags and frame count lead to. With 1024 rows of 4096 bytes a picture takes 4 MiB,
// so 64 pictures reach the limit exactly and pass, while 65 give kPastAnyAllowance. A layout that
// Create refuses gives the same answer, so callers need only one test.
uint64_t BufferPixelBytes(const MovenaGL::MGLImageBufferInfo &info, uint64_t bufferFlags, uint32_t frames) {
  MovenaGL::MGLImageMemory *probe = MovenaGL::MGLImageMemory::Create(
      info, MovenaGL::mglMemoryFlagsFromBufferFlags(bufferFlags) | MovenaGL::memoryNoPixels);
  if (probe == nullptr) return kPastAnyAllowance;
  const MovenaGL::MGLImageMemory *root = MovenaGL::MGLImageMemory::ChainRoot(probe);
  // Measured on the root of the chain, since that block's rows span the full pitch. A negative
  // pitch turns into at least 2^31 here and so ends up over the limit instead of looking small.
  const uint64_t frameBytes = uint64_t{root->info.height} * static_cast<uint32_t>(root->info.pitchLine);
  MovenaGL::MGLImageMemory::Release(probe);
  const uint64_t bytes = frameBytes * MovenaGL::MGLMultiImage::PicturesMade(bufferFlags, frames);  // below 2^63
  return bytes <= kBufferPixelBytesLimit ? bytes : kPastAnyAllowance;
}


constexpr uint64_t kImageOpenFlags = 18;
// Stored in place of a length, so that a missing text and an empty one (length 0) stay different
// after a reload.
constexpr uint32_t kImageNoText = 0xFFFFFFFFu;

// UTF-16 units as code points: surrogate pairs joined, lone surrogates kept as they are.
std::u32string ImageCodePoints(const std::u16string &units) {
  std::u32string points;
  points.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i
      // skips the second half, which is already used.
      points.push_back(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      points.push_back(unit);
    }
  }
  return points;
}

bool WriteImageText(SSystem::SFileInterface *stream, const std::u16string *text) {
  if (text == nullptr) return WriteU32(stream, kImageNoText);
  const auto length = static_cast<uint32_t>(text->size());
  return WriteU32(stream, length) && (length == 0 || WriteExact(stream, text->data(), 2 * uint64_t{length}));
}

// A saved text: u32 length (all bits set: none), then the units, which must all be there.
bool ReadImageText(SSystem::SFileInterface *stream, std::u16string &text, bool &present) {
  text.clear();
  present = false;
  uint32_t length = 0;
  if (!ReadU32(stream, length)) return false;
  if (length == kImageNoText) return true;
  // Checked before the resize, so a damaged length cannot ask for more memory than the stream
  // could fill. The product is taken in 64 bits, because a length of 0x80000000 would wrap to 0 in
  // 32.
  if (uint64_t{length} * 2 > BytesLeft(stream)) return false;
  text.resize(length);
  present = true;
  return length == 0 || ReadExact(stream, text.data(), 2 * uint64_t{length});
}

}  // namespace

// Materials and paint buffers hold their images without a reference: they let go of this one
// first.
BVSImageObject::~BVSImageObject() {
  ForgetMaterialTextures(this);
  ForgetPaintTargets(this);
}

// Describes the current block's pixels in place, without a copy, so the descriptor is good only
// while that block lives. Answers null when there is no block, no pixels or a pitch that is not
// positive, and the descriptor is then left untouched.
SegmentDescriptor *BVSImageObject::GetMemoryBlock(SegmentDescriptor &descriptor) {
  const MovenaGL::MGLImageMemory *block = block_;
  if (block == nullptr || block->pixels == nullptr || block->info.pitchLine <= 0) return nullptr;
  const MovenaGL::MGLImageBufferInfo &info = block->info;
  // A view (one eye, a clip) ends with its last pixel: the rows of its root run on past it.
  uint64_t length = uint64_t{info.height} * static_cast<uint32_t>(info.pitchLine);
  if (block->parent != nullptr && info.height != 0) {
    // Depths under 8 bits pack several pixels into a byte, so the row is rounded up: 10 pixels of
    // 1 bit need 2 bytes. Other depths use the pixel pitch, so 10 pixels 4 bytes apart need 40.
    const uint64_t rowBytes = info.depth < 8 ? (uint64_t{info.width} * info.depth + 7) / 8
                                             : uint64_t{info.width} * static_cast<uint32_t>(info.pitchPixel);
    // All rows but the last count with the full pitch. A view of 5 rows with a 256-byte pitch and
    // 40 bytes of pixels in a row is 4 * 256 + 40 = 1064 bytes long, not 1280.
    length = uint64_t{info.height - 1} * static_cast<uint32_t>(info.pitchLine) + rowBytes;
  }
  if (length > 0x7FFFFFFF) return nullptr;
  descriptor.base = 0;
  descriptor.length = static_cast<uint32_t>(length);
  descriptor.host = block->pixels;
  return &descriptor;
}

const wchar_t *BVSImageObject::GetTypeName() const { return L"MovenaGL::Image"; }

int32_t BVSImageObject::SelectFrame(int64_t frame, int32_t side) {
  // While a saved image is being rebuilt, decoding may select frames of its own. Those must not
  // replace the saved choice that FinishLoading still has to apply.
  if (!restoring_) {
    savedFrame_ = frame;
    savedSide_ = side;
  }
  return MGLMultiImage::SelectFrame(frame, side);
}

// A negative frame shares all frames of this image, while any other makes a single view of that
// one frame. The caller owns the result, and null means the frame is out of range or the view
// could not be made.
MovenaGL::MGLImageObject *BVSImageObject::NewReference(const MovenaGL::MGLRect *rect, int64_t frame, int32_t side) {
  auto *made = new BVSImageObject;
  if (frame < 0) {
    if (!made->ReferToFramesOf(*this, rect, side)) {
      delete made;
      return nullptr;
    }
  } else {
    // The range is tested in 64 bits before the index is narrowed, otherwise frame 2^32 would pass
    // as frame 0.
    MovenaGL::MGLImageMemory *source =
        static_cast<uint64_t>(frame) < GetFrameCount() ? GetFrameMemory(static_cast<uint32_t>(frame)) : nullptr;
    MovenaGL::MGLImageMemory *view =
        source != nullptr ? MovenaGL::MGLImageMemory::NewReference(source, rect, 0, side) : nullptr;
    if (view == nullptr) {
      delete made;
      return nullptr;
    }
    made->HoldBlock(view);
  }
  // From here on the new image records how to make itself again. The source is kept as a selector
  // and not as a pointer, because FinishLoading has to find it anew after a reload.
  made->reloadKind_ = sourceReference;
  made->reference_.sourceHandle = GetSelector();
  made->reference_.frame = frame < 0 ? -1 : static_cast<int32_t>(frame);
  made->reference_.side = side;
  if (rect != nullptr) {
    made->reference_.rect = *rect;
  } else {
    // A null rectangle means the whole picture, but the saved record always holds a real one, so
    // the current size is written out. If the size cannot be had, the rectangle is empty.
    MovenaGL::MGLImageBufferInfo info{};
    if (GetImageInfo(&info) != 0) info = MovenaGL::MGLImageBufferInfo{};
    made->reference_.rect = {0, 0, static_cast<int32_t>(info.width), static_cast<int32_t>(info.height)};
  }
  return made;
}

int32_t BVSImageObject::NormalizeToTexture(uint64_t bufferFlags) {
  // The flags add up over successive calls and are noted whatever the conversion returns.
  // LoadObjectDefault reads the purpose bit to repeat the conversion on a freshly decoded file;
  // the two methods below work the same way.
  bufferFlags_ |= static_cast<uint32_t>(bufferFlags | MovenaGL::bufferForTexture);
  return MGLMultiImage::NormalizeToTexture(bufferFlags);
}

int32_t BVSImageObject::NormalizeToMipmapTexture(uint64_t bufferFlags) {
  bufferFlags_ |= static_cast<uint32_t>(bufferFlags | MovenaGL::bufferForMipmapTexture);
  return MGLMultiImage::NormalizeToMipmapTexture(bufferFlags);
}

int32_t BVSImageObject::NormalizeToRenderTarget(uint64_t bufferFlags) {
  bufferFlags_ |= static_cast<uint32_t>(bufferFlags | MovenaGL::bufferForRenderTarget);
  return MGLMultiImage::NormalizeToRenderTarget(bufferFlags);
}

int32_t BVSImageObject::CreateBuffer(const MovenaGL::MGLImageBufferInfo *info, uint64_t bufferFlags, uint32_t frames,
                                     uint64_t durationMs) {
  // A script asks for the size it likes: the same bound as a saved buffer's rebuild, checked
  // before anything changes.
  if (info == nullptr || BufferPixelBytes(*info, bufferFlags, frames) == kPastAnyAllowance) return 3;
  // The image part releases first (through ReleaseBuffer here), so a failure leaves nothing.
  const int32_t result = MGLMultiImage::CreateBuffer(info, bufferFlags, frames, durationMs);
  // Recorded only after the base call, because the release inside it runs the override below,
  // which clears the kind and the flags.
  if (result == 0) {
    reloadKind_ = sourceBuffer;
    bufferFlags_ = static_cast<uint32_t>(bufferFlags);
    bufferFrames_ = frames;
    bufferDuration_ = durationMs;
  }
  return result;
}

// Also forgets where the picture came from, so an image saved after this has no source to rebuild.
// The saved frame and side stay as they were.
void BVSImageObject::ReleaseBuffer() {
  reloadKind_ = sourceNone;
  bufferFlags_ = 0;
  MGLMultiImage::ReleaseBuffer();
}

MovenaGL::MGLImageObject *BVSImageObject::NewAnimationReference(MovenaGL::MGLRect *rects, uint32_t count) {
  // The base class makes an image of its own kind, so its block is moved into a BVSImageObject and
  // the first object is thrown away.
  MovenaGL::MGLImageObject *shared = MGLMultiImage::NewAnimationReference(rects, count);
  if (shared == nullptr) return nullptr;
  BVSImageObject *made = nullptr;
  MovenaGL::MGLImageMemory *block =
      BSLCast<MovenaGL::MGLSmartImage>(shared) != nullptr ? shared->GetImageMemory() : nullptr;
  if (block != nullptr) {
    made = new BVSImageObject;
    // HoldBlock takes over a reference, so one is added for the new image before the shared object
    // is deleted; otherwise both would count on the same one.
    MovenaGL::MGLImageMemory::AddReference(block);
    made->HoldBlock(block);
  }
  delete shared;
  return made;
}

namespace {

// The decode by MIME type, then by content, into an image no one else sees yet.
int32_t DecodeInto(BVSImageObject &target, SSystem::SFileInterface *file, const std::u16string *mime,
                   uint32_t flags) {
  target.ReleaseBuffer();  // what a failed decode by extension left
  if (mime != nullptr) {
    const std::u32string key = ImageCodePoints(*mime);
    // A wrong or unknown MIME type is not final: when this attempt fails, the content decides.
    if (MovenaGL::mglDecodeWithChosenDecoder(&target, file, key.c_str(), false, flags) == 0) return 0;
  }
  return MovenaGL::mglDecodeImageByContent(&target, file, flags);
}

}  // namespace

// Tries the extension first, then the MIME type, then the content. It works on a new image and
// changes no member of this one, so the current picture stays until TakePending. A null machine or
// a file that does not open gives a pending result without an image.
BVSImageObject::PendingImage BVSImageObject::DecodeFile(StandardVM *machine, const std::u16string &path,
                                                        const std::u16string *mime, uint32_t flags) {
  PendingImage pending;
  if (machine == nullptr) return pending;
  std::wstring widePath;
  for (char32_t point : ImageCodePoints(path)) widePath.push_back(static_cast<wchar_t>(point));
  SSystem::SFileInterface *file = machine->OpenFileThroughEnvironment(widePath.c_str(), kImageOpenFlags);
  if (file == nullptr) return pending;
  const size_t slash = path.find_last_of(u"/\\");
  const size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
  // The last dot counts only if it lies in the file name. In "dir.x/pic" the dot is at 3 and the
  // name starts at 6, so the extension is empty, while "dir.x/pic.png" gives "png".
  const size_t dot = path.find_last_of(u'.');
  const std::u32string extension =
      dot != std::u16string::npos && dot >= nameStart ? ImageCodePoints(path.substr(dot + 1)) : std::u32string();
  auto decoded = std::make_unique<BVSImageObject>();
  bool done = MovenaGL::mglDecodeWithChosenDecoder(decoded.get(), file, extension.c_str(), true, flags) == 0;
  bool withMime = false;
  if (!done) {
    done = DecodeInto(*decoded, file, mime, flags) == 0;
    // The MIME type is remembered only if the extension failed and it was needed, even when the
    // content settled it in the end.
    withMime = mime != nullptr;
  }
  delete file;
  // A failed decode still hands over what its last attempt made (a buffer a decoder created
  // before it failed), as decoding into the image itself would have left it.
  pending.decoded = std::move(decoded);
  if (!done) return pending;
  pending.result = 0;
  pending.fromFile = true;
  pending.path = path;
  pending.withMime = withMime;
  // Copied, since the pointer belongs to the caller and the pending result may outlive it.
  pending.mime = withMime ? *mime : std::u16string();
  pending.flags = flags;
  return pending;
}

// Leaves the stream open for its owner, unlike DecodeFile, which deletes the file it opened. Since
// fromFile is not set here, TakePending keeps the kind that the decode itself recorded.
BVSImageObject::PendingImage BVSImageObject::DecodeStream(SSystem::SFileInterface *file, const std::u16string *mime,
                                                          uint32_t flags) {
  PendingImage pending;
  if (file == nullptr) return pending;
  auto decoded = std::make_unique<BVSImageObject>();
  pending.result = DecodeInto(*decoded, file, mime, flags);
  pending.decoded = std::move(decoded);  // also a failed one: what its last attempt made
  return pending;
}

int32_t BVSImageObject::TakePending(PendingImage &pending) {
  // The old picture goes in every case, so a failed load does not leave it showing.
  ReleaseBuffer();
  BVSImageObject *decoded = pending.decoded.get();
  if (decoded == nullptr) return pending.result;
  TakeFramesOf(*decoded);
  // What the decode's own buffer calls recorded, as if it had decoded into this image.
  reloadKind_ = decoded->reloadKind_;
  bufferFlags_ = decoded->bufferFlags_;
  bufferFrames_ = decoded->bufferFrames_;
  bufferDuration_ = decoded->bufferDuration_;
  // Frame -1 with side 0 stands for no selection. Then this image keeps its own saved choice, and
  // during a rebuild it keeps it in any case.
  const bool selected = decoded->savedFrame_ != -1 || decoded->savedSide_ != 0;  // the decode chose a frame
  if (!restoring_ && selected) {
    savedFrame_ = decoded->savedFrame_;
    savedSide_ = decoded->savedSide_;
  }
  // Replaces the buffer kind the decode may have recorded, so that a save stores the path and not
  // just a pixel layout.
  if (pending.fromFile) {
    reloadKind_ = sourceFile;
    path_ = pending.path;
    hasMime_ = pending.withMime;
    mime_ = pending.mime;
    loadFlags_ = pending.flags;
  }
  return pending.result;
}

int32_t BVSImageObject::LoadImage(StandardVM *machine, const std::u16string &path, const std::u16string *mime,
                                  uint32_t flags) {
  PendingImage pending = DecodeFile(machine, path, mime, flags);
  return TakePending(pending);
}

int32_t BVSImageObject::ReadImage(SSystem::SFileInterface *file, const std::u16string *mime, uint32_t flags) {
  PendingImage pending = DecodeStream(file, mime, flags);
  return TakePending(pending);
}

// Writes a 40-byte head, then a part that depends on the kind. Pixels are never written.
// LoadObjectDefault reads the same fields in the same order, so the two must change together.
int32_t BVSImageObject::SaveObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *, ProcessorContext *) {
  bool written = WriteU64(stream, GetVolatileInterface()) && WriteU32(stream, reloadKind_) &&
                 WriteU64(stream, static_cast<uint64_t>(savedFrame_)) &&
                 WriteU32(stream, static_cast<uint32_t>(savedSide_)) && WriteU32(stream, bufferFlags_) &&
                 WriteU32(stream, bufferFrames_) && WriteU64(stream, bufferDuration_);
  if (!written) return 1;
  switch (reloadKind_) {
    case sourceReference:
      // Written as raw memory, which makes the field order and padding of this structure part of
      // the saved format.
      written = WriteExact(stream, &reference_, sizeof reference_);
      break;
    case sourceFile:
      written = WriteImageText(stream, &path_) && WriteImageText(stream, hasMime_ ? &mime_ : nullptr) &&
                WriteU32(stream, loadFlags_);
      break;
    case sourceBuffer: {
      // Without a block a zeroed layout is written, so the record keeps its length. The reserved
      // field is cleared so that no leftover value gets into the stream.
      MovenaGL::MGLImageBufferInfo info{};
      if (block_ != nullptr) info = block_->info;
      info.reserved = 0;
      written = WriteExact(stream, &info, sizeof info);
      break;
    }
    default:
      break;
  }
  return written ? 0 : 1;
}


// Counts each root block once, however many frames or views lie in it. Three clips of one root
// with 100 rows of 400 bytes make 40,000 bytes, not 120,000.
uint64_t BVSImageObject::HeldPixelBytes() {
  std::vector<const MovenaGL::MGLImageMemory *> roots;
  const uint32_t count = GetFrameCount();
  roots.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (MovenaGL::MGLImageMemory *block = GetFrameMemory(i)) roots.push_back(MovenaGL::MGLImageMemory::ChainRoot(block));
  }
  // Sorting brings equal pointers together, which std::unique needs, as it drops only neighbouring
  // duplicates.
  std::sort(roots.begin(), roots.end());
  roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
  uint64_t bytes = 0;
  for (const MovenaGL::MGLImageMemory *root : roots) {
    if (root->pixels != nullptr) {
      // A negative pitch still takes up memory, so its absolute value counts. It is widened first
      // because the smallest 32-bit value has no positive partner.
      bytes += uint64_t{root->info.height} * static_cast<uint64_t>(std::abs(int64_t{root->info.pitchLine}));
    }
  }
  return bytes;
}

int32_t BVSImageObject::LoadObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *machine,
                                          ProcessorContext *) {
  uint64_t volatileInterface = 0, frame = 0, duration = 0;
  uint32_t kind = 0, side = 0, flags = 0, frames = 0;
  if (!ReadU64(stream, volatileInterface) || !ReadU32(stream, kind) || !ReadU64(stream, frame) ||
      !ReadU32(stream, side) || !ReadU32(stream, flags) || !ReadU32(stream, frames) || !ReadU64(stream, duration)) {
    return 1;
  }
  SetVolatileInterface(volatileInterface);
  // Has to come before the fields below are set, since it clears bufferFlags_.
  ReleaseBuffer();
  savedFrame_ = static_cast<int64_t>(frame);
  savedSide_ = static_cast<int32_t>(side);
  bufferFlags_ = flags;
  bufferFrames_ = frames;
  bufferDuration_ = duration;
  // Stays set until the end of the switch, which is why the cases break on an error instead of
  // returning.
  restoring_ = true;
  int32_t result = 0;
  switch (kind) {
    case sourceReference:
      // Only the record is read here. The source may not be loaded yet, so FinishLoading looks it
      // up.
      reloadKind_ = sourceReference;
      if (!ReadExact(stream, &reference_, sizeof reference_)) result = 1;
      break;
    case sourceFile: {
      std::u16string path, mime;
      bool hasPath = false, hasMime = false;
      uint32_t loadFlags = 0;
      if (!ReadImageText(stream, path, hasPath) || !ReadImageText(stream, mime, hasMime) ||
          !ReadU32(stream, loadFlags)) {
        result = 1;
        break;
      }
      // The result is not passed on: a file that is gone or cannot be decoded still lets the rest
      // of the load go on.
      LoadImage(BSLCast<StandardVM>(machine), path, hasMime ? &mime : nullptr, loadFlags);
      // Uses the local copy of the flags, because LoadImage has just replaced bufferFlags_ with
      // what the decode recorded. The conversions below put the purpose bits back.
      const uint64_t keep = flags & MovenaGL::bufferNonPowerOf2;
      if ((flags & MovenaGL::bufferForTexture) != 0) NormalizeToTexture(keep);
      if ((flags & MovenaGL::bufferForMipmapTexture) != 0) NormalizeToMipmapTexture(keep);
      if ((flags & MovenaGL::bufferForRenderTarget) != 0) NormalizeToRenderTarget(keep);
      // Records naming one large picture over and over would each decode it again.
      if (!LoadAllowance::Take(HeldPixelBytes())) {
        ReleaseBuffer();
        result = 1;
      }
      break;
    }
    case sourceBuffer: {
      MovenaGL::MGLImageBufferInfo info{};
      if (!ReadExact(stream, &info, sizeof info)) {
        result = 1;
        break;
      }
      // A layout that is too large gives UINT64_MAX, so it fails here before any pixels are
      // allocated.
      if (!LoadAllowance::Take(BufferPixelBytes(info, flags, frames))) {
        result = 1;
        break;
      }
      CreateBuffer(&info, flags, frames, duration);
      break;
    }
    default:
      break;
  }
  restoring_ = false;
  return result;
}

int32_t BVSImageObject::FinishLoading(VirtualMachine *machine, ProcessorContext *) {
  // Copied first, since restoring_ is off by now and any SelectFrame call writes the saved fields
  // again.
  const int64_t frame = savedFrame_;
  const int32_t side = savedSide_;
  switch (reloadKind_) {
    case sourceFile:
    case sourceBuffer:
      SelectFrame(frame, side);
      break;
    case sourceReference: {
      auto *vm = BSLCast<StandardVM>(machine);
      BVSImageObject *source = nullptr;
      if (vm != nullptr) {
        MachineLock hold(vm);
        source = BSLCast<BVSImageObject>(vm->GetObject(reference_.sourceHandle));
      }
      // A source that is missing, of another type or this very image leaves the reference without
      // frames, and loading still goes on.
      if (source == nullptr || source == this) break;
      // Mirrors NewReference: -1 shares all frames and then needs the saved one selected, while a
      // frame number makes a single view.
      if (reference_.frame < 0) {
        if (ReferToFramesOf(*source, &reference_.rect, reference_.side)) SelectFrame(frame, side);
      } else if (static_cast<uint32_t>(reference_.frame) < source->GetFrameCount()) {
        // The index was checked against the source as it is now, which may have fewer frames than
        // when the reference was saved.
        MovenaGL::MGLImageMemory *frameBlock = source->GetFrameMemory(static_cast<uint32_t>(reference_.frame));
        if (frameBlock != nullptr) {
          if (MovenaGL::MGLImageMemory *view =
                  MovenaGL::MGLImageMemory::NewReference(frameBlock, &reference_.rect, 0, reference_.side)) {
            HoldBlock(view);
          }
        }
      }
      break;
    }
    default:
      break;
  }
  return 0;
}

}  // namespace BVSMovena2
