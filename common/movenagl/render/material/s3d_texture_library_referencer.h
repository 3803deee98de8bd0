// How a material reaches the textures of a texture library: by id, and back from an image to
// its id. The 3D model data implements it for its texture libraries. Indices are global: the
// library's own entries first, then those of the libraries it searches.
#pragma once

#include <cstdint>

namespace MovenaGL {

class MGLImageObject;

class S3DTextureLibraryReferencer {
 public:
  virtual ~S3DTextureLibraryReferencer() = default;
  // The texture stored under the id, or null.
  virtual MGLImageObject *FindTexture(const wchar_t *id) = 0;
  // The texture's index; negative when the library does not hold it.
  virtual int64_t IndexOfTexture(const MGLImageObject *image) = 0;
  virtual int64_t GetTextureCount() = 0;
  // The id at the index, or null past the end.
  virtual const wchar_t *GetTextureIdentityAt(int64_t index) = 0;
  // The texture at the index, or null.
  virtual MGLImageObject *GetTextureAt(int64_t index) = 0;
};

}  // namespace MovenaGL
