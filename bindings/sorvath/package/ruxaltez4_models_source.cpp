// The texture, material and pose libraries, poses, bones, model buffers and markers of the
// engine package: what their natives read, in that order.
#include "bindings/sorvath/package/engine_package_directory.h"

namespace Sorvath {

const char *ModelsPackageSource() {
  return R"svs(
namespace RuxalTez4 {
  class TextureLibrary extends NativeObject {
    public native TextureLibrary();
    public native Image getTextureAs(String id, boolean onlyThisLibrary = false);
    public native boolean addTextureAs(String id, Image texture);
    public native boolean removeTextureAs(String id);
    public native void removeAllTextures();
    public native long findTexture(Image texture);
    public native long getTextureCount();
    public native String getTextureIdentityAt(long index);
    public native String getTextureIdentityOf(Image texture);
    public native Image getTextureAt(long index);
    public native void setParentLibrary(Object parent);
    public native long addReferenceLibrary(TextureLibrary library);
    public native TextureLibrary getParentLibrary();
    public native long getReferenceLibraryCount();
    public native TextureLibrary getReferenceLibraryAt(long index);
    public native void detachReferenceLibraryAt(long index);
    public native void detachReferenceLibraryOf(TextureLibrary library);
    public native void detachAllReferenceLibraries();
    public native boolean commitToDevice(RenderDevice device, long wait = 0);
    public native boolean releaseAllDeviceResources();
  }
}
)svs";
}

}  // namespace Sorvath
