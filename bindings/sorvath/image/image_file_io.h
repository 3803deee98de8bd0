// Image files for scripts: every path a script names opens through the hosting's file opening
// (environment, URL roots, then only the host's own folders), never as a plain native path.
#pragma once

#include <cstdint>
#include <memory>

namespace MovenaGL {
class MGLImageObject;
struct MGLImageEncodeOptions;
}  // namespace MovenaGL

namespace SSystem {
class SFileInterface;
class SSmartBuffer;
}  // namespace SSystem

namespace Sorvath {

class LPureFile;

// Decodes the file at path into image: by the path's extension first when mime is empty, then
// by the MIME type, then by content. 0 decoded, 1 otherwise (also for a path that does not open).
int32_t LoadImageFile(MovenaGL::MGLImageObject *image, const char32_t *path, const char32_t *mime,
                      uint32_t maxFrames);
// The same in two steps, for an image the engine may free meanwhile: the file is opened and
// its bytes read into memory first, then decoded from there, path still choosing by extension.
// A file past the bound of buffered image input is not read into memory: when it can be
// positioned it is handed back in `streamed`, at its start, to be decoded as it is read; one
// that cannot is refused (traced), as the decoders refuse such input. The answer says which.
enum class StagedImage { notOpened, inMemory, streamed, tooLarge };
StagedImage StageImageFile(const char32_t *path, SSystem::SSmartBuffer &staged,
                           std::shared_ptr<LPureFile> &streamed);
int32_t DecodeImageFile(MovenaGL::MGLImageObject *image, SSystem::SFileInterface &file, const char32_t *path,
                        const char32_t *mime, uint32_t maxFrames);
// Encodes image for the MIME type (or, empty, the path's extension) into a file that replaces
// the path only once it is whole: no encoder, a failed encoding or write, or a refused path
// leave the path as it was.
int32_t SaveImageFile(MovenaGL::MGLImageObject *image, const char32_t *path, const char32_t *mime,
                      const MovenaGL::MGLImageEncodeOptions *options);

}  // namespace Sorvath
