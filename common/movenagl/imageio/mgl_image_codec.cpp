/*
 * Keeps two process-wide lists of image decoders and encoders and picks from them by extension, by
 * MIME type or by trying decoders on the data. Hooks installed during static initialization let
 * the engine's start fill the lists and its end delete them with their codecs. Lookups walk a list
 * from the front under the reference lock and take the first match, so list order is priority. The
 * chosen codec then runs after the list lock taken here has been released. Streams that cannot be
 * positioned pass through a memory buffer in the search by content and in WriteImage.
 */
#include "common/movenagl/imageio/mgl_image_codec.h"

#include <cstring>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/imageio/mgl_olb_image_decoder.h"
#include "common/movenagl/imageio/mgl_olb_image_encoder.h"
#include "common/movenagl/imageio/mgl_psd_image_decoder.h"
#include "common/movenagl/imageio/mgl_tga_image_decoder.h"
#include "common/movenagl/imageio/mgl_windows_bitmap_decoder.h"
#include "common/movenagl/imageio/mgl_windows_bitmap_encoder.h"
#include "system/file/s_smart_buffer.h"
#include "system/platform/system_start.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLImageDecoderInterface, "MovenaGL::MGLImageDecoderInterface", SSystem::SObject)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLImageEncoderInterface, "MovenaGL::MGLImageEncoderInterface", SSystem::SObject)

namespace {

// The lists own the codecs in them. Both pointers stay null until a registration or an append
// creates the list, and become null again on release, so each use tests for null first.
std::vector<MGLImageDecoderInterface *> *g_imageDecoders = nullptr;
std::vector<MGLImageEncoderInterface *> *g_imageEncoders = nullptr;
// Whether the standard codecs are in the lists (under the same lock as the lists).
bool g_standardDecoders = false;
bool g_standardEncoders = false;

// The lists are guarded by the process-wide reference lock (absent before the system starts,
// when only one thread runs).
struct CodecListLock {
  // The pointer is copied at construction, so Unlock reaches the object that was locked even if
  // the global changes meanwhile. Null here means nothing is held, which lets the destructor run
  // after an early Release without unlocking twice.
  SSystem::SCriticalSection *lock = SSystem::ReferenceLock;
  CodecListLock() {
    if (lock != nullptr) lock->Lock();
  }
  ~CodecListLock() { Release(); }
  void Release() {
    if (lock != nullptr) lock->Unlock();
    lock = nullptr;
  }
  // Does nothing while the lock is still held. Otherwise it reads the global again, since the
  // reference lock may have appeared or gone since Release.
  void Retake() {
    if (lock == nullptr && (lock = SSystem::ReferenceLock) != nullptr) lock->Lock();
  }
};

void RegisterStandardImageCodecs() {
  MGLImage::RegisterStandardDecoders();
  MGLImage::RegisterStandardEncoders();
}

void ReleaseStandardImageCodecs() {
  MGLImage::ReleaseStandardDecoders();
  MGLImage::ReleaseStandardEncoders();
}

// The engine's start registers the standard lists and its end releases them.
struct CodecHookInstaller {
  // The static object below runs this constructor, so the hooks are set without an explicit call.
  // It only stores two function pointers; no codec is created until a hook is called.
  CodecHookInstaller() {
    SSystem::StartHooks.register_image_codecs = &RegisterStandardImageCodecs;
    SSystem::StartHooks.destroy_codecs = &ReleaseStandardImageCodecs;
  }
} codecHookInstaller;

}  // namespace

bool mglEqualsNoCase(const char32_t *text, const char *ascii) {
  if (text == nullptr || ascii == nullptr) return false;
  for (;; ++text, ++ascii) {
    // The cast through unsigned char keeps bytes above 0x7F from being sign-extended into huge
    // char32_t values.
    char32_t a = *text, b = static_cast<unsigned char>(*ascii);
    if (a >= U'a' && a <= U'z') a -= 0x20;
    if (b >= 'a' && b <= 'z') b -= 0x20;
    if (a != b) return false;
    // Both characters are equal at this point, so a zero means both texts ended together. A mere
    // prefix fails one line earlier: "TG" against "TGA" compares 0 with 'A'.
    if (a == 0) return true;
  }
}

// A list made by an append (a platform codec installed before the standard ones) still gets
// the standard codecs, in front, once: otherwise the engine's own formats would stay unreadable
// for the rest of the process.
void MGLImage::RegisterStandardDecoders() {
  CodecListLock lock;
  // The flag decides, not the presence of the list, because an append may already have created the
  // list without the standard codecs.
  if (g_standardDecoders) return;
  if (g_imageDecoders == nullptr) g_imageDecoders = new std::vector<MGLImageDecoderInterface *>();
  g_imageDecoders->insert(g_imageDecoders->begin(), {new MGLOLBImageDecoder(), new MGLWindowsBitmapDecoder(),
                                                     new MGLTGAImageDecoder(), new MGLPSDImageDecoder()});
  g_standardDecoders = true;
}

// Deletes appended decoders along with the standard ones. Clearing the flag lets a later
// registration build a fresh set.
void MGLImage::ReleaseStandardDecoders() {
  CodecListLock lock;
  g_standardDecoders = false;
  if (g_imageDecoders == nullptr) return;
  for (MGLImageDecoderInterface *decoder : *g_imageDecoders) delete decoder;
  delete g_imageDecoders;
  g_imageDecoders = nullptr;
}

void MGLImage::RegisterStandardEncoders() {
  CodecListLock lock;
  if (g_standardEncoders) return;
  if (g_imageEncoders == nullptr) g_imageEncoders = new std::vector<MGLImageEncoderInterface *>();
  g_imageEncoders->insert(g_imageEncoders->begin(), {new MGLOLBImageEncoder(), new MGLWindowsBitmapEncoder()});
  g_standardEncoders = true;
}

void MGLImage::ReleaseStandardEncoders() {
  CodecListLock lock;
  g_standardEncoders = false;
  if (g_imageEncoders == nullptr) return;
  for (MGLImageEncoderInterface *encoder : *g_imageEncoders) delete encoder;
  delete g_imageEncoders;
  g_imageEncoders = nullptr;
}

// The new decoder goes to the end, so those already listed are asked first. Duplicates are not
// detected, and a null entry is kept but skipped by the searches.
void mglAppendImageDecoder(MGLImageDecoderInterface *decoder) {
  CodecListLock lock;
  if (g_imageDecoders == nullptr) g_imageDecoders = new std::vector<MGLImageDecoderInterface *>();
  g_imageDecoders->push_back(decoder);
}

bool mglHasImageDecoder(const char *className) {
  CodecListLock lock;
  if (g_imageDecoders != nullptr)
    for (MGLImageDecoderInterface *decoder : *g_imageDecoders)
      if (decoder != nullptr && std::strcmp(decoder->GetClassName(), className) == 0) return true;
  return false;
}

void mglAppendImageEncoder(MGLImageEncoderInterface *encoder) {
  CodecListLock lock;
  if (g_imageEncoders == nullptr) g_imageEncoders = new std::vector<MGLImageEncoderInterface *>();
  g_imageEncoders->push_back(encoder);
}

int32_t mglDecodeImageByContent(MGLImageObject *image, SSystem::SFileInterface *file, uint32_t maxFrames) {
  if (file == nullptr) return 1;
  SSystem::SSmartBuffer buffer;
  SSystem::SFileInterface *input = file;
  if (!file->IsOpen()) {
    // Every decoder must be able to rewind: an input that cannot be positioned is read
    // into memory first, within a bound.
    uint8_t page[SSystem::SSmartBuffer::PageSize];
    uint64_t total = 0;
    for (;;) {
      // Input is taken a page at a time until a read returns 0. The total is checked before the
      // page is stored, so an input of exactly kMaxBufferedImageInput bytes is accepted and one
      // byte more returns 1.
      const uint64_t got = file->Read(page, sizeof page);
      if (got == 0) break;
      total += got;
      if (total > kMaxBufferedImageInput || buffer.Write(page, got) != got) return 1;
    }
    buffer.Seek(0, SSystem::SeekBegin);
    input = &buffer;
  }
  CodecListLock lock;
  if (g_imageDecoders == nullptr) return 1;
  // The count is taken once, so decoders appended during the search do not lengthen it. The list
  // can change whenever the lock is out: hence an index instead of an iterator, and fresh tests of
  // the pointer and the size on each round.
  const size_t count = g_imageDecoders->size();
  for (size_t i = 0; i < count && g_imageDecoders != nullptr; ++i) {
    if (i >= g_imageDecoders->size()) continue;
    MGLImageDecoderInterface *decoder = (*g_imageDecoders)[i];
    if (decoder == nullptr) continue;
    const uint64_t position = input->GetPosition();
    // Decoding runs without the lock, so other threads can use the lists during a long decode. On
    // success the function returns with the lock already released, and the destructor has nothing
    // left to do.
    lock.Release();
    if (decoder->DecodeImage(image, input, maxFrames) == 0) return 0;
    lock.Retake();
    input->Seek(static_cast<int64_t>(position), SSystem::SeekBegin);
  }
  return 1;
}

int32_t mglDecodeWithChosenDecoder(MGLImageObject *image, SSystem::SFileInterface *file, const char32_t *key,
                                   bool byExtension, uint32_t maxFrames) {
  MGLImageDecoderInterface *chosen = nullptr;
  {
    CodecListLock lock;
    if (g_imageDecoders != nullptr)
      for (MGLImageDecoderInterface *decoder : *g_imageDecoders)
        if (decoder != nullptr &&
            (byExtension ? decoder->IsLoadableFileExtension(key) : decoder->IsLoadableMIMEType(key))) {
          // Only the first match is tried. If it fails on the data, a later decoder for the same
          // key is not asked here.
          chosen = decoder;
          break;
        }
  }
  if (chosen == nullptr) return 1;
  // The data may start inside the stream (an image behind a header): a failed decode hands the
  // stream back where the data starts, for the search by content that follows.
  const uint64_t start = file->GetPosition();
  if (chosen->DecodeImage(image, file, maxFrames) == 0) return 0;
  file->Seek(static_cast<int64_t>(start), SSystem::SeekBegin);
  return 1;
}

// Applies the same test as mglDecodeWithChosenDecoder, so true means a decoder would be chosen,
// not that the data will decode.
bool mglIsLoadableImageKey(const char32_t *key, bool byExtension) {
  if (key == nullptr) return false;
  CodecListLock lock;
  if (g_imageDecoders == nullptr) return false;
  for (MGLImageDecoderInterface *decoder : *g_imageDecoders)
    if (decoder != nullptr &&
        (byExtension ? decoder->IsLoadableFileExtension(key) : decoder->IsLoadableMIMEType(key))) {
      return true;
    }
  return false;
}

// The encoder returned still belongs to the list: callers must not delete it, nor use it after
// ReleaseStandardEncoders.
MGLImageEncoderInterface *mglFindEncoderByExtension(const char32_t *extension, SSystem::SString &mime) {
  CodecListLock lock;
  if (g_imageEncoders != nullptr)
    for (MGLImageEncoderInterface *encoder : *g_imageEncoders)
      if (encoder != nullptr && encoder->IsSavableFileExtension(extension, mime)) return encoder;
  return nullptr;
}

MGLImageEncoderInterface *mglFindEncoderByMIMEType(const char32_t *mime) {
  if (mime == nullptr) return nullptr;
  CodecListLock lock;
  if (g_imageEncoders != nullptr)
    for (MGLImageEncoderInterface *encoder : *g_imageEncoders)
      if (encoder != nullptr && encoder->IsSavableMIMEType(mime)) return encoder;
  return nullptr;
}

MGLImageEncoderInterface *mglChooseSaveEncoder(const char32_t *path, const char32_t *mime,
                                               std::u32string &chosenMime) {
  // A given MIME type settles the choice alone. When no encoder takes it the result is null,
  // without falling back to the extension.
  if (mime != nullptr && *mime != 0) {
    chosenMime = mime;
    return mglFindEncoderByMIMEType(mime);
  }
  if (path == nullptr) return nullptr;
  // The last dot wins: "a.b.olb" gives "olb", "picture" stays whole, and "picture." gives an empty
  // text.
  const char32_t *extension = path;
  for (const char32_t *p = path; *p != 0; ++p)
    if (*p == U'.') extension = p + 1;
  SSystem::SString found;
  if (MGLImageEncoderInterface *encoder = mglFindEncoderByExtension(extension, found)) {
    // The cast relies on wchar_t being 32 bits wide. The text is copied into chosenMime because
    // found is destroyed on return.
    chosenMime = reinterpret_cast<const char32_t *>(found.GetWideCharArray());
    return encoder;
  }
  // An extension no encoder takes is written in the engine's own format under the name given;
  // the engine reads it back by its content.
  chosenMime = U"image/x-olb";
  return mglFindEncoderByMIMEType(chosenMime.c_str());
}

int32_t MGLImage::WriteImage(SSystem::SFileInterface *output, MGLImageObject *image, const char32_t *mime,
                             const MGLImageEncodeOptions *options) {
  if (output == nullptr) return 1;
  if (mime == nullptr) mime = U"image/x-olb";
  MGLImageEncoderInterface *chosen = mglFindEncoderByMIMEType(mime);
  if (chosen == nullptr) return 1;
  // An output that cannot be positioned receives the finished file from memory. If encoding fails
  // nothing has been written to it, and a short copy turns a successful encode into 1.
  if (output->IsOpen()) return chosen->EncodeImage(output, image, mime, options);
  SSystem::SSmartBuffer buffer;
  const int32_t result = chosen->EncodeImage(&buffer, image, mime, options);
  if (result == 0 && buffer.WriteToStream(output, -1) != buffer.GetLength()) return 1;
  return result;
}

}  // namespace MovenaGL
