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
  class ModelBuffer extends NativeObject { }
  class ModelPose extends NativeObject {
    struct MetaInfo { uint reserved; uint duration; uint frame_ratio; }
    public native ModelPose();
    public native void* getMetaInfo();
    public native void resetPoseTarget();
    public native void applyPoseTo(ModelBuffer model, double weight, double time);
    public native void productPoseTo(ModelBuffer model, double weight, double time);
  }
  class ModelPoseLibrary extends NativeObject {
    public native ModelPoseLibrary();
    public native boolean loadLibrary(String path);
    public native boolean readLibrary(File file);
    public native boolean loadLibraryXML(String path);
    public native boolean saveLibrary(String path);
    public native boolean writeLibrary(File file);
    public native boolean saveLibraryXML(String path);
    public native ModelPose getPoseAs(String id, boolean onlyThisLibrary = false);
    public native ModelPose getPoseAt(long index);
    public native long findPose(ModelPose pose);
    public native long getPoseCount();
    public native String getPoseIdentityAt(long index);
    public native String getPoseIdentityOf(ModelPose pose, boolean onlyThisLibrary = false);
    public native void addPoseAs(String id, ModelPose pose);
    public native void removePoseAs(String id);
    public native void removeAllPoses();
    public native void setParentLibrary(Object parent);
    public native long addReferenceLibrary(ModelPoseLibrary library);
    public native ModelPoseLibrary getParentLibrary();
    public native long getReferenceLibraryCount();
    public native ModelPoseLibrary getReferenceLibraryAt(long index);
    public native void detachReferenceLibraryAt(long index);
    public native void detachReferenceLibraryOf(ModelPoseLibrary library);
    public native void detachAllReferenceLibraries();
  }
}
)svs";
}

}  // namespace Sorvath
