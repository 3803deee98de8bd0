// The image that machine code holds: one object that is both a machine object (its memory is
// the current frame's pixels) and a multi-frame image of the graphics library. It remembers
// how it was made (a file, a buffer description or a reference to another image object) so a
// saved heap can rebuild it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/movenagl/image/mgl_multi_image.h"
#include "vm/objects/volatile_object.h"

namespace SSystem {
class SFileInterface;
}

namespace BVSMovena2 {

class StandardVM;

class BVSImageObject : public BVSVolatileObject, public MovenaGL::MGLMultiImage {
  BSL_DECLARE_RUNTIME_CLASS(BVSImageObject)

 public:
  enum ReloadKind : uint32_t {
    sourceNone = 0,
    sourceReference = 1,
    sourceFile = 2,
    sourceBuffer = 3,
  };

  // Saved as it is: the image referred to, its frame (negative: all) and side, and the clip.
  struct ReferenceRecord {
    uint32_t sourceHandle;
    int32_t frame;
    int32_t side;
    MovenaGL::MGLRect rect;
  };
  static_assert(sizeof(ReferenceRecord) == 28);

  BVSImageObject() = default;
  ~BVSImageObject() override;

  // ---- machine object
  SegmentDescriptor *GetMemoryBlock(SegmentDescriptor &descriptor) override;
  const wchar_t *GetTypeName() const override;
  // The volatile part, then how to rebuild the image. 1 on a short write.
  int32_t SaveObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *machine,
                            ProcessorContext *context) override;
  // The volatile part, then the rebuild record: files are loaded again and buffers made again
  // (without their pixels), taking their pixels from the load's allowance. 1 on a short or
  // malformed record or past the allowance.
  int32_t LoadObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *machine,
                            ProcessorContext *context) override;
  // References are rebuilt and the saved frame selection restored.
  int32_t FinishLoading(VirtualMachine *machine, ProcessorContext *context) override;

  // ---- the image operations this object records
  int32_t SelectFrame(int64_t frame, int32_t side) override;
  MovenaGL::MGLImageObject *NewReference(const MovenaGL::MGLRect *rect, int64_t frame, int32_t side) override;
  int32_t NormalizeToTexture(uint64_t bufferFlags) override;
  int32_t NormalizeToMipmapTexture(uint64_t bufferFlags) override;
  int32_t NormalizeToRenderTarget(uint64_t bufferFlags) override;
  int32_t CreateBuffer(const MovenaGL::MGLImageBufferInfo *info, uint64_t bufferFlags, uint32_t frames,
                       uint64_t durationMs) override;
  void ReleaseBuffer() override;
  MovenaGL::MGLImageObject *NewAnimationReference(MovenaGL::MGLRect *rects, uint32_t count) override;

  // A decode made apart from the image it is for: decoding may take long, and only handing its
  // frames over replaces the pixels that processors may hold translated.
  struct PendingImage {
    std::unique_ptr<BVSImageObject> decoded;  // what the decode made (left by a failed one too); null when no file opened
    int32_t result = 1;
    bool fromFile = false;
    std::u16string path;
    bool withMime = false;
    std::u16string mime;
    uint32_t flags = 0;
  };
  // Opens path through the machine's environment and decodes it (by extension, then by MIME
  // type and content). Its result: 0 success, 1 failure.
  static PendingImage DecodeFile(StandardVM *machine, const std::u16string &path, const std::u16string *mime,
                                 uint32_t flags);
  // Decodes an open file (by MIME type, then by content). Its result: 0 success, else the
  // decoder's code.
  static PendingImage DecodeStream(SSystem::SFileInterface *file, const std::u16string *mime, uint32_t flags);
  // Lets go of this image's frames and takes the decode's (what a failed one left), with how
  // to load it again (a file record only for a successful load); answers the decode's result.
  int32_t TakePending(PendingImage &pending);

  // A decode and its hand-over in one.
  int32_t LoadImage(StandardVM *machine, const std::u16string &path, const std::u16string *mime, uint32_t flags);
  int32_t ReadImage(SSystem::SFileInterface *file, const std::u16string *mime, uint32_t flags);

  uint32_t GetReloadKind() const { return reloadKind_; }
  uint64_t GetRecordedBufferFlags() const { return bufferFlags_; }
  const ReferenceRecord &GetReference() const { return reference_; }

 private:
  // Pixel bytes of the blocks the frames show (each block once).
  uint64_t HeldPixelBytes();

  uint32_t reloadKind_ = sourceNone;
  int64_t savedFrame_ = -1;
  int32_t savedSide_ = 0;
  uint32_t bufferFlags_ = 0;
  uint32_t bufferFrames_ = 0;
  uint64_t bufferDuration_ = 0;
  std::u16string path_;
  std::u16string mime_;
  bool hasMime_ = false;
  uint32_t loadFlags_ = 0;
  ReferenceRecord reference_{};
  // While a saved heap rebuilds a file or buffer, its frame selection is not the object's.
  bool restoring_ = false;
};

}  // namespace BVSMovena2
