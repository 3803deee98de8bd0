// The texture, material and pose libraries, poses, bones, model buffers and markers of the
// engine package: what their natives read, in that order.
#include "bindings/sorvath/package/engine_package_directory.h"

namespace Sorvath {

// Hands the engine package the script declarations for textures, materials, poses, bones, model
// buffers and markers, as one constant string. Nearly every method in it is native, so the text
// fixes names, argument order and defaults while the work happens in engine code. A ModelBuffer is
// the hub: from it a script reaches its texture, material and pose libraries, its bones and its
// markers, and a ModelPose is in turn applied to a ModelBuffer with a weight and a time. The three
// library classes share one pattern of items kept by id, a parent library and a list of reference
// libraries.
const char *ModelsPackageSource() {
  // The literal has static storage, so the pointer stays valid for the whole run and must be
  // neither freed nor written through. ModelBone and ModelPoseLibrary are declared ahead because
  // ModelBuffer returns them before their bodies appear; keep those lines if classes are moved.
  // Records cross to natives as void*, so the script's type check can't catch a wrong layout, and
  // field order matters: with 4-byte ints and floats, ModelMarker.Info has three ints (12 bytes),
  // then quaternion-style q0 to q3 up to 28, three triples up to 64, then radius and length, 72
  // bytes in all.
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
  class ModelBone;
  class ModelPoseLibrary;
  class ModelMarker extends NativeObject {
    struct Info {
      int type; int shape; int collider_index; float q0; float q1; float q2; float q3;
      float x; float y; float z; float dx; float dy; float dz; float sx; float sy; float sz;
      float radius; float length;
    }
    public native void* getInfo();
    public native String getRefBoneId();
  }
  class ModelBuffer extends NativeObject {
    public native ModelBuffer();
    public native boolean loadModel(String path, String mime = "");
    public native boolean readModel(File file, String mime = "");
    public native boolean saveModel(String path, String mime = "", String mimeImage = "");
    public native boolean writeModel(File file, String mime = "", String mimeImage = "");
    public native TextureLibrary getTextureLibrary();
    public native MaterialLibrary getMaterialLibrary();
    public native ModelPoseLibrary getPoseLibrary();
    public native ModelBone getBoneAs(String id);
    public native String getBoneIdentityOf(ModelBone bone);
    public native long getMarkerCount();
    public native String getMarkerIdentityAt(long index);
    public native ModelMarker getMarkerAt(long index);
    public native ModelMarker getMarkerAs(String id);
    public native void* calcMarkerMatrix(void* radius, void* matrix, ModelMarker marker, void* baseMatrix = null,
                                         void* basePosition = null);
  }
  class ModelBone extends NativeObject {
    public native void calcBoneTransformation(void* matrix, void* position);
    public native void* calcBoneBasePosition();
    public native void* calcBoneNormalizedPosition();
    public native void calcGlobalTransformation(void* matrix, void* position);
    public native void* calcGlobalPosition();
    public native ModelBone getParentBone();
    public native long getBoneFlags();
    public native void setTransformation(void* matrix);
    public native void applyTransformation(void* matrix, void* position);
    public native void* getBoneOffset();
    public native void setBoneOffset(void* offset);
    public native void* getBoneHandle();
    public native void operateInverseKinematics(void* target, void* rotation, void* tipOffset, double ikWeight,
                                                double gimbalWeight, double tipBoneWeight, long effectJoints);
  }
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
