// How a material reaches the textures of a texture library: by id, and back from an image to
// its id. The 3D model data implements it for its texture libraries.
#pragma once

#include <cstdint>

namespace MovenaGL {

class MGLImageObject;

class S3DTextureLibraryReferencer {
 public:
  virtual ~S3DTextureLibraryReferencer() = default;
  // The texture stored under the id, or null.
  virtual MGLImageObject *FindTexture(const wchar_t *id) = 0;
  // The texture's index in the library; negative when the library does not hold it.
  virtual int64_t GetTextureIndex(const MGLImageObject *image) = 0;
  // The id at the index, or null past the end.
  virtual const wchar_t *GetTextureIdAt(int64_t index) = 0;
};

}  // namespace MovenaGL
