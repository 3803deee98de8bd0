// The decoder and encoder interfaces, the process-wide lists they are kept in, and the
// routines that pick one: by file extension, by MIME type, or by trying every decoder on the
// content.
#pragma once

#include <cstdint>
#include <string>

#include "system/file/s_file_interface.h"
#include "system/object/s_object.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class MGLImageObject;

// Passed by pointer to encoders; shared with the platform encoder.
struct MGLImageEncodeOptions {
  uint32_t flags;    // bit 0: quality is valid
  uint32_t quality;  // 0 smallest ... 255 best; 256 no lossy coding
};
static_assert(sizeof(MGLImageEncodeOptions) == 8);
inline constexpr uint32_t kEncodeQualityValid = 1;

class MGLImageDecoderInterface : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLImageDecoderInterface)

 public:
  // extension without the dot; both tests compare the whole text, ASCII letters without case.
  virtual bool IsLoadableFileExtension(const char32_t *extension) = 0;
  virtual bool IsLoadableMIMEType(const char32_t *mime) = 0;
  // file is positioned at the start of the data; maxFrames 0 = all. 0 or an error code.
  virtual int32_t DecodeImage(MGLImageObject *image, SSystem::SFileInterface *file, uint32_t maxFrames) = 0;
  virtual uint32_t GetDecoderVersion() { return 0xFFFFFFFFu; }
};

class MGLImageEncoderInterface : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLImageEncoderInterface)

 public:
  // True with the MIME type written into mime when this encoder writes that extension.
  virtual bool IsSavableFileExtension(const char32_t *extension, SSystem::SString &mime) = 0;
  virtual bool IsSavableMIMEType(const char32_t *mime) = 0;
  virtual int32_t EncodeImage(SSystem::SFileInterface *output, MGLImageObject *image, const char32_t *mime,
                              const MGLImageEncodeOptions *options) = 0;
};

// The whole of text equals ascii, the letters a-z folded to A-Z only; null text is false.
bool mglEqualsNoCase(const char32_t *text, const char *ascii);

// Offers the stream to every registered decoder in order, rewinding between them. 0 when
// one decoded it, 1 otherwise (the stream back where it started).
int32_t mglDecodeImageByContent(MGLImageObject *image, SSystem::SFileInterface *file, uint32_t maxFrames);

// The lists (created when missing). Ownership of the codec passes to the list.
void mglAppendImageDecoder(MGLImageDecoderInterface *decoder);
void mglAppendImageEncoder(MGLImageEncoderInterface *encoder);
// Whether the decoder list holds a decoder of that class name.
bool mglHasImageDecoder(const char *className);
// The first decoder accepting the MIME type (or, with byExtension, the extension), tried on
// the stream; on failure the stream is rewound to 0. 0 decoded, else 1.
int32_t mglDecodeWithChosenDecoder(MGLImageObject *image, SSystem::SFileInterface *file, const char32_t *key,
                                   bool byExtension, uint32_t maxFrames);
// Whether a registered decoder accepts the extension (byExtension) or the MIME type.
bool mglIsLoadableImageKey(const char32_t *key, bool byExtension);
// The first encoder whose extension test accepts; its MIME type in mime. Null when none.
MGLImageEncoderInterface *mglFindEncoderByExtension(const char32_t *extension, SSystem::SString &mime);
// The first encoder whose MIME test accepts the type. Null when none.
MGLImageEncoderInterface *mglFindEncoderByMIMEType(const char32_t *mime);
// The encoder a save of `path` uses: with a non-empty MIME type the first that accepts it, else
// the first that takes the path's extension (the text after its last '.', the whole path
// without one), else the OLB encoder. The type to encode is put in `chosenMime`. Null when
// none fits (a MIME type no encoder takes): a save then fails before it touches the path.
MGLImageEncoderInterface *mglChooseSaveEncoder(const char32_t *path, const char32_t *mime,
                                               std::u32string &chosenMime);

// Inputs that cannot be positioned are copied into memory, up to this many bytes.
inline constexpr uint64_t kMaxBufferedImageInput = uint64_t{256} << 20;

}  // namespace MovenaGL
