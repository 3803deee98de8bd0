/*
 * Turns a script image into an encoded file in memory, checks it by decoding it again, and writes
 * it to disk. Export and scaled rendering both start from NormalizeImageForExport, which copies
 * all frames into one known pixel format, so encoders and painter need not handle the source's own
 * formats. ExportImage then picks an encoder by MIME type, encodes, and reads the result back.
 * SaveImage calls it first and touches the destination only once the bytes are complete. Failures
 * come back as result codes or message texts, and null means success.
 */
#include "bindings/lindrel/objects/resources/image_export.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <vector>

#include "base/e_memory_file.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/imageio/mgl_image_codec.h"
#include "common/movenagl/imageio/mgl_olb_image_encoder.h"
#include "common/movenagl/imageio/mgl_windows_bitmap_encoder.h"
#include "common/movenagl/paint/mgl_paint_context.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "platform/sdl/image/mgl_sdl_image_codec.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/files/legacy_atomic_save_file.h"
#include "lindrel/runtime/files/save_destination.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "bindings/lindrel/objects/resources/bvs_resource.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_replacing_file.h"
#include "system/thread/system_locks.h"

namespace ResourceExport {

namespace {

const char *ExportCode(int32_t code) { return BVSContext::ResultCode(code); }

enum class ExportKind { kBitmap, kOLB, kPlatform };

// The same type name in two character widths: name is compared with the caller's text, mime is
// handed to the encoder.
struct ExportType {
  const wchar_t *name;
  const char32_t *mime;
  ExportKind kind;
};

// The three OLB names share one encoder and differ only in the mime passed to it. Names must stay
// distinct, because the search in ExportImage runs through the whole table and a later match would
// win.
const ExportType kExportTypes[] = {
    {L"image/bmp", U"image/bmp", ExportKind::kBitmap},     {L"image/x-olb", U"image/x-olb", ExportKind::kOLB},
    {L"image/x-olbna", U"image/x-olbna", ExportKind::kOLB}, {L"image/x-olbin", U"image/x-olbin", ExportKind::kOLB},
    {L"image/png", U"image/png", ExportKind::kPlatform},   {L"image/jpeg", U"image/jpeg", ExportKind::kPlatform},
};

// Folds only A to Z, independent of locale, so "IMAGE/PNG" equals "image/png". One end test is
// enough: once the folded characters are equal, a zero in a is also a zero in b.
bool SameTypeFolded(const wchar_t *a, const wchar_t *b) {
  for (;; ++a, ++b) {
    auto fold = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; };
    if (fold(*a) != fold(*b)) return false;
    if (*a == 0) return true;
  }
}

// The encoders' output: the memory file, remembering a short write.
class ExportStream : public SSystem::SFileInterface {
 public:
  explicit ExportStream(EMemoryFile &file) : file_(file) {}
  SSystem::SFileInterface *Duplicate() override { return nullptr; }
  uint64_t Read(void *buffer, uint64_t count) override { return file_.Read(buffer, count); }
  uint64_t Write(const void *buffer, uint64_t count) override {
    const uint64_t written = file_.Write(buffer, count);
    // The flag stays set once raised, so a short write is still noticed at the end even if the
    // encoder ignores the count and reports success.
    if (written < count) failed_ = true;
    return written;
  }
  bool IsOpen() override { return true; }
  uint64_t GetLength() override { return file_.GetLargeLength(); }
  uint64_t Seek(int64_t offset, int32_t origin) override { return file_.LargeSeek(offset, origin); }
  uint64_t GetPosition() override { return file_.GetLargePosition(); }
  int32_t SetEndOfFile() override {
    if (file_.SetEndOfFile() != 0) {
      failed_ = true;
      return 1;
    }
    return 0;
  }
  bool Failed() const { return failed_; }

 private:
  EMemoryFile &file_;
  bool failed_ = false;
};

// A read-only view of the memory file for the proof decode.
class ExportReadBack : public SSystem::SFileInterface {
 public:
  explicit ExportReadBack(EMemoryFile &file) : file_(file) {}
  SSystem::SFileInterface *Duplicate() override { return nullptr; }
  uint64_t Read(void *buffer, uint64_t count) override { return file_.Read(buffer, count); }
  // Accepts no bytes, so the decode cannot alter the file it is checking.
  uint64_t Write(const void *, uint64_t) override { return 0; }
  bool IsOpen() override { return true; }
  uint64_t GetLength() override { return file_.GetLargeLength(); }
  uint64_t Seek(int64_t offset, int32_t origin) override { return file_.LargeSeek(offset, origin); }
  uint64_t GetPosition() override { return file_.GetLargePosition(); }
  int32_t SetEndOfFile() override { return 1; }

 private:
  EMemoryFile &file_;
};

// Holds the process-wide system lock for a span (when it exists).
class ExportSystemLockHold {
 public:
  // The pointer is kept in the object so that the destructor unlocks the same lock that was taken
  // here, or nothing when there was none.
  ExportSystemLockHold() : lock_(SSystem::SystemLock) {
    if (lock_ != nullptr) lock_->Lock();
  }
  ~ExportSystemLockHold() {
    if (lock_ != nullptr) lock_->Unlock();
  }
  // A copy would unlock a second time.
  ExportSystemLockHold(const ExportSystemLockHold &) = delete;
  ExportSystemLockHold &operator=(const ExportSystemLockHold &) = delete;

 private:
  SSystem::SSharableMutex *lock_;
};

// Locks an image for the span and describes its buffer; Pixels() is null when the lock failed.
class ExportLockedImage {
 public:
  ExportLockedImage(MovenaGL::MGLImageObject &image, uint32_t flags) : image_(image), flags_(flags) {
    pixels_ = image_.LockBuffer(&info_, flags_, nullptr);
  }
  ~ExportLockedImage() {
    // Unlocks with the flags used for locking, and only if the lock succeeded.
    if (pixels_ != nullptr) image_.UnlockBuffer(flags_);
  }
  ExportLockedImage(const ExportLockedImage &) = delete;
  ExportLockedImage &operator=(const ExportLockedImage &) = delete;
  void *Pixels() const { return pixels_; }
  const MovenaGL::MGLImageBufferInfo &Info() const { return info_; }
  MovenaGL::MGLImageMemory Memory() { return MovenaGL::mglMakeImageBuffer(info_, pixels_); }

 private:
  MovenaGL::MGLImageObject &image_;
  uint32_t flags_;
  MovenaGL::MGLImageBufferInfo info_{};
  void *pixels_ = nullptr;
};

// Describes tightly packed rows without padding: a width of 100 at depth 24 gives pitchPixel 3 and
// pitchLine 300, and at depth 32 it gives 4 and 400. Depth must be a multiple of 8.
MovenaGL::MGLImageBufferInfo ExportBufferInfo(uint32_t format, uint32_t depth, uint32_t width, uint32_t height) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = format;
  info.depth = depth;
  info.width = width;
  info.height = height;
  info.pitchPixel = static_cast<int32_t>(depth / 8);
  info.pitchLine = static_cast<int32_t>(width * (depth / 8));
  return info;
}

bool DecodedSizeMatches(MovenaGL::MGLImageObject &decoded, MovenaGL::MGLImageObject &original) {
  MovenaGL::MGLImageBufferInfo a{}, b{};
  if (decoded.GetImageInfo(&a) != 0) a = {};
  if (original.GetImageInfo(&b) != 0) b = {};
  if (a.width != b.width || a.height != b.height) return false;
  uint32_t argb = 0;
  // Equal sizes alone do not show that pixels can be read, so the bottom right one is fetched too:
  // (639, 479) for a 640 by 480 image.
  return MovenaGL::MGLImage::GetPixelARGB(&decoded, &argb, static_cast<int32_t>(a.width) - 1,
                                          static_cast<int32_t>(a.height) - 1) == 0;
}

// Expects the caller to hold the system lock. The target is filled step by step, so after a
// failure it may hold only some of the frames and must not be used.
const char *NormalizeLocked(MovenaGL::MGLImageObject *source, MovenaGL::MGLImage &target) {
  MovenaGL::MGLImageBufferInfo info{};
  if (source == nullptr || source->GetImageInfo(&info) != 0 || info.width == 0 || info.height == 0) {
    return ExportCode(3);
  }
  // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits and pass the limit.
  const uint64_t pixels = uint64_t{info.width} * info.height;
  if (pixels > kMaxPixels) return ExportCode(3);
  const uint32_t type = info.format & 0xFFFF;
  const uint32_t banned = MovenaGL::formatFlagPalette | MovenaGL::formatFlagClipping | MovenaGL::formatFlagSideBySide;
  // Of the three colour types, only depths 8, 16, 24 and 32 without palette, clipping or
  // side-by-side flags go on; the rest get -1, the code for an unsupported format.
  if ((type != MovenaGL::formatRGB && type != MovenaGL::formatGray && type != MovenaGL::formatBGR) ||
      (info.format & banned) != 0 || info.depth < 8 || info.depth > 32 || info.depth % 8 != 0) {
    return ExportCode(-1);
  }
  const uint32_t frames = source->GetFrameCount();
  // The pixel limit covers the whole animation, not just one frame, so 10 frames of 1000 by 1000
  // count as 10,000,000 pixels.
  if (frames == 0 || frames > kMaxFrames || pixels * frames > kMaxPixels) return ExportCode(3);
  const MovenaGL::MGLImageBufferInfo wanted = ExportBufferInfo(kExportFormat, 32, info.width, info.height);
  if (target.CreateBuffer(&wanted, 0, frames, source->GetTotalTime()) != 0) return ExportCode(1);
  // A frame is read as the source stores it (a reader copies raw bytes between buffers of one
  // pixel size, whatever their colour models), turned into RGB with the source's alpha kind,
  // and only then into the export format.
  const MovenaGL::MGLImageBufferInfo ownInfo = ExportBufferInfo(info.format, info.depth, info.width, info.height);
  const uint32_t workFormat =
      MovenaGL::formatRGB | (info.format & (MovenaGL::formatFlagAlpha | MovenaGL::formatFlagNoProductOfAlpha));
  const MovenaGL::MGLImageBufferInfo workInfo = ExportBufferInfo(workFormat, 32, info.width, info.height);
  std::vector<uint8_t> own, work;
  try {
    // For 100 by 50 pixels at depth 24 this takes 15,000 bytes, and the 32-bit work buffer below
    // takes 20,000. Both are reused for each frame.
    own.resize(static_cast<size_t>(pixels) * (info.depth / 8));
    work.resize(static_cast<size_t>(pixels) * 4);
  } catch (const std::bad_alloc &) {
    return ExportCode(1);
  }
  for (uint32_t frame = 0; frame < frames; ++frame) {
    if (target.SelectFrame(frame, 0) != 0) return ExportCode(1);
    if (source->ReadFrameBuffer(&ownInfo, own.data(), frame, 0) != 0) return ExportCode(1);
    MovenaGL::MGLImageMemory ownMemory = MovenaGL::mglMakeImageBuffer(ownInfo, own.data());
    MovenaGL::MGLImageMemory workMemory = MovenaGL::mglMakeImageBuffer(workInfo, work.data());
    if (MovenaGL::mglConvertImageBuffer(&workMemory, &ownMemory, 0, 0, nullptr) != 0) return ExportCode(1);
    // Lives for one pass of the loop, so the frame is unlocked before the next SelectFrame.
    ExportLockedImage out(target, MovenaGL::lockWrite);
    if (out.Pixels() == nullptr) return ExportCode(1);
    MovenaGL::MGLImageMemory outMemory = out.Memory();
    if (MovenaGL::mglConvertImageBuffer(&outMemory, &workMemory, 0, 0, nullptr) != 0) return ExportCode(1);
  }
  const int64_t selected = source->GetSelectedFrame(nullptr);
  // Keeps the source's selected frame, pulled into range: with 4 frames, 7 becomes 3 and -1
  // becomes 0. The upper bound cannot drop below 0, since zero frames were refused above.
  target.SelectFrame(std::clamp<int64_t>(selected, 0, frames - 1), 0);
  const uint32_t sequenceLength = source->GetSequenceLength();
  if (sequenceLength > kMaxSequence) return ExportCode(3);
  if (sequenceLength != 0) {
    std::vector<int32_t> sequence(sequenceLength);
    const uint32_t read = source->GetSequenceTable(sequence.data(), sequenceLength);
    // A count above the vector's size would make the loop below read past its end.
    if (read > sequenceLength) return ExportCode(1);
    for (uint32_t i = 0; i < read; ++i) {
      // Each entry is a frame index, so one outside the copied frames fails the export rather than
      // being passed on.
      if (sequence[i] < 0 || static_cast<uint32_t>(sequence[i]) >= frames) return ExportCode(3);
    }
    target.SetSequenceTable(sequence.data(), read);
  }
  target.SetImageOrigin(info.ptOriginX, info.ptOriginY);
  return nullptr;
}

}  // namespace

// Maps 0 to 100 onto 0 to 256, with larger values treated as 100. For 75 it gives (19200 + 48) /
// 100 = 192, for 1 it gives 304 / 100 = 3, and for 100 it gives 256. Callers must pass zero or
// more, as a negative result would wrap in the unsigned cast.
uint32_t ExportQualityValue(int32_t quality) {
  const int64_t bounded = std::min<int64_t>(quality, 100);
  return static_cast<uint32_t>((bounded * 256 + 48) / 100);
}

// Holds the lock over the whole copy, since size, frames, selection and sequence are read in
// separate calls and have to agree.
const char *NormalizeImageForExport(MovenaGL::MGLImageObject *source, MovenaGL::MGLImage &target) {
  ExportSystemLockHold hold;
  return NormalizeLocked(source, target);
}

// The type is looked up before any pixel work, so an empty type returns 3 and an unknown one -1 at
// little cost. On success the target holds the encoded file; after a later failure it may hold
// partial or unproven data.
const char *ExportImage(MovenaGL::MGLImageObject *image, EMemoryFile &target, const wchar_t *mimeType,
                        int32_t quality) {
  if (mimeType == nullptr || mimeType[0] == 0) return ExportCode(3);
  const ExportType *type = nullptr;
  for (const ExportType &candidate : kExportTypes) {
    if (SameTypeFolded(candidate.name, mimeType)) type = &candidate;
  }
  if (type == nullptr) return ExportCode(-1);
  MovenaGL::MGLImage normalized;
  if (const char *failure = NormalizeImageForExport(image, normalized)) return failure;
  MovenaGL::MGLImage bitmap;
  MovenaGL::MGLImage *encoded = &normalized;
  // A bitmap is written from a single 24-bit frame without alpha, so the normalized image is
  // converted once more. The other kinds encode the normalized image as it is, with all its
  // frames.
  if (type->kind == ExportKind::kBitmap) {
    MovenaGL::MGLImageBufferInfo info{};
    if (normalized.GetImageInfo(&info) != 0) return ExportCode(1);
    const MovenaGL::MGLImageBufferInfo wanted = ExportBufferInfo(MovenaGL::formatRGB, 24, info.width, info.height);
    if (bitmap.CreateBuffer(&wanted, 0, 1, 0) != 0) return ExportCode(1);
    // Both locks end with this block, before the encoder opens the image itself.
    ExportLockedImage from(normalized, MovenaGL::lockRead);
    ExportLockedImage to(bitmap, MovenaGL::lockWrite);
    // Looks at the layout the buffer really has, not the one requested: three bytes per pixel are
    // required.
    if (from.Pixels() == nullptr || to.Pixels() == nullptr || to.Info().depth != 24 || to.Info().pitchPixel != 3) {
      return ExportCode(1);
    }
    MovenaGL::MGLImageMemory fromMemory = from.Memory(), toMemory = to.Memory();
    if (MovenaGL::mglConvertImageBuffer(&toMemory, &fromMemory, 0, 0, nullptr) != 0) return ExportCode(1);
    encoded = &bitmap;
  }
  if (target.SetBufferLength(65536) != 0) return ExportCode(1);
  ExportStream stream(target);
  MovenaGL::MGLImageEncodeOptions options{MovenaGL::kEncodeQualityValid, 0};
  // Stays null for a negative quality, so the encoder receives no options at all; quality 0 is a
  // real value and is passed on.
  const MovenaGL::MGLImageEncodeOptions *withQuality = nullptr;
  if (quality >= 0) {
    options.quality = ExportQualityValue(quality);
    withQuality = &options;
  }
  int32_t result = 1;
  switch (type->kind) {
    case ExportKind::kBitmap: {
      MovenaGL::MGLWindowsBitmapEncoder encoder;
      result = encoder.EncodeImage(&stream, encoded, type->mime, withQuality);
      break;
    }
    case ExportKind::kOLB: {
      MovenaGL::MGLOLBImageEncoder encoder;
      result = encoder.EncodeImage(&stream, encoded, type->mime, withQuality);
      break;
    }
    case ExportKind::kPlatform: {
      MovenaGL::MGLSDLImageEncoder encoder;
      result = encoder.EncodeImage(&stream, encoded, type->mime, withQuality);
      break;
    }
  }
  // Success needs all three: the encoder's own result, no short write in the stream, and at least
  // one byte produced.
  if (result != 0 || stream.Failed() || target.GetLength() == 0) return ExportCode(1);
  // The encoder moved the position while writing, and the decoder has to start at the first byte.
  target.Seek(0, 0);
  ExportReadBack readBack(target);
  MovenaGL::MGLImage decoded;
  int32_t decodedResult = 1;
  if (type->kind == ExportKind::kPlatform) {
    MovenaGL::MGLSDLImageDecoder decoder;
    decodedResult = decoder.DecodeImage(&decoded, &readBack, 0);
  } else {
    // All OLB variants are read back under the one name image/x-olb, whichever of them was
    // written.
    decodedResult = decoded.ReadImage(&readBack, type->kind == ExportKind::kOLB ? U"image/x-olb" : type->mime, 0);
  }
  if (decodedResult != 0 || !DecodedSizeMatches(decoded, normalized)) return ExportCode(1);
  target.Seek(0, 2);
  return nullptr;
}

// Draws the image into a new single-frame 32-bit target. Both sizes must be nonzero to scale; with
// 200 and 0, the image keeps its own width and height.
const char *RenderScaledImage(MovenaGL::MGLImageObject *source, MovenaGL::MGLImage &target, int32_t width,
                              int32_t height) {
  if (width < 0 || height < 0) return ExportCode(3);
  MovenaGL::MGLImage normalized;
  if (const char *failure = NormalizeImageForExport(source, normalized)) return failure;
  MovenaGL::MGLImageBufferInfo info{};
  if (normalized.GetImageInfo(&info) != 0) return ExportCode(1);
  const bool scaled = width != 0 && height != 0;
  const uint32_t w = scaled ? static_cast<uint32_t>(width) : info.width;
  const uint32_t h = scaled ? static_cast<uint32_t>(height) : info.height;
  if (w == 0 || h == 0 || uint64_t{w} * h > kMaxPixels) return ExportCode(3);
  const MovenaGL::MGLImageBufferInfo wanted = ExportBufferInfo(MovenaGL::formatRGB, 32, w, h);
  if (target.CreateBuffer(&wanted, 0, 1, 0) != 0) return ExportCode(1);
  std::unique_ptr<MovenaGL::MGLPaintContext> paint(new (std::nothrow) MovenaGL::MGLPaintContext());
  if (paint == nullptr || paint->AttachTargetImage(&target, nullptr, nullptr) != 0) return ExportCode(1);
  // The target format has no alpha, so it gets a defined background first; transparent parts of
  // the image show this fill.
  paint->FillClearTarget(0xFF000000u, 0);
  MovenaGL::MGLAffine affine{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  if (scaled) {
    // The extra half pixel makes the image reach just past the target's edge: from width 100 to
    // 200 the factor is 200.5 / 100 = 2.005, which ends at 200.5 rather than exactly on the
    // border.
    affine.a11 = static_cast<float>((width + 0.5) / info.width);
    affine.a22 = static_cast<float>((height + 0.5) / info.height);
  }
  MovenaGL::MGLPaintParam param{};
  param.pAffine = &affine;
  const int32_t drawn = paint->DrawImage(&param, &normalized, nullptr);
  // Flush and detach run even after a failed draw, so the context lets go of the target before the
  // results are judged.
  const int32_t flushed = paint->Flush();
  paint->DetachTargetImage();
  return drawn == 0 && flushed == 0 ? nullptr : ExportCode(1);
}

}  // namespace ResourceExport

// Encodes and proves the image in memory before looking at the destination, so a failed encode
// leaves an existing file as it was.
const char *BVSResource::SaveImage(const wchar_t *path, const wchar_t *mimeType, int32_t quality,
                                   BVSContextServices *context) {
  if (path == nullptr || path[0] == 0) return ResourceExport::ExportCode(3);
  MovenaGL::MGLImageObject *image = GetImage();
  if (image == nullptr) return ResourceExport::ExportCode(1);
  EMemoryFile memory;
  if (const char *failure = ResourceExport::ExportImage(image, memory, mimeType, quality)) return failure;
  const uint64_t length = memory.GetLength();
  std::vector<uint8_t> bytes(length);
  // ExportImage leaves the position elsewhere, so the read has to rewind first.
  memory.Seek(0, 0);
  if (memory.Read(bytes.data(), length) != length) return ResourceExport::ExportCode(1);
  BVSContext *execution = BVSFile::ExecutionContextOf(context);
  // Declared outside the block below because target may point into its text until the final
  // commit.
  EWideString resolved;
  const wchar_t *target = path;
  if (execution != nullptr) {
    // A save-data path goes to the atomic-save service, as the File object's open sends it.
    BVSEnvironment *environment = BVSFile::ScriptEnvironmentOf(context);
    bool saveData = false;
    std::unique_ptr<LegacyAtomicSaveFile> save(OpenLegacyAtomicSaveFile(environment, path, 5, &saveData));
    // The flag separates an ordinary path from a save-data path that could not be opened. The
    // second must fail here and not fall through to the plain file route.
    if (saveData) {
      if (save == nullptr) return ResourceExport::ExportCode(1);
      if (save->IsShared()) return "Cannot atomically save through duplicated writable file handles";
      return save->ReplaceFrom(bytes.data(), length, 0) ? nullptr : "Atomic save staging, validation or rename failed";
    }
    if (environment != nullptr) resolved = environment->ResolveScriptPath(path);
    // Without a context, or when resolving gives nothing, the path is used as the caller passed
    // it.
    if (resolved.GetText() != nullptr && resolved.GetText()[0] != 0) target = resolved.GetText();
  }
  // Any other path: through the file routes, written beside the target and renamed over it, so
  // a failed write keeps the previous file.
  return SSystem::SReplacingFile(target).CommitBytes(bytes.data(), length) ? nullptr : ResourceExport::ExportCode(1);
}
