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
  class MaterialLibrary extends NativeObject {
    public native MaterialLibrary();
    public native boolean loadLibraryXML(String path, TextureLibrary textures);
    public native Material getMaterialAs(String id, boolean onlyThisLibrary = false);
    public native boolean addMaterialAs(String id, Material material);
    public native boolean removeMaterialAs(String id);
    public native void removeAllMaterials();
    public native long findMaterial(Material material);
    public native long getMaterialCount();
    public native String getMaterialIdentityAt(long index);
    public native String getMaterialIdentityOf(Material material);
    public native Material getMaterialAt(long index);
    public native void setParentLibrary(Object parent);
    public native long addReferenceLibrary(MaterialLibrary library);
    public native MaterialLibrary getParentLibrary();
    public native long getReferenceLibraryCount();
    public native MaterialLibrary getReferenceLibraryAt(long index);
    public native void detachReferenceLibraryAt(long index);
    public native void detachReferenceLibraryOf(MaterialLibrary library);
    public native void detachAllReferenceLibraries();
  }
}
)svs";
}

}  // namespace Sorvath
