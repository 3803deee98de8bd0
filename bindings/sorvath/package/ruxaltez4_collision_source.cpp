// The collision, scene and scene-sprite classes of the engine package: what their natives
// read, in that order.
#include "bindings/sorvath/package/engine_package_directory.h"

namespace Sorvath {

// The order of the classes matters to a reader of this text: Collider comes first because
// Collision and Scene extend it, and SceneSprite follows Scene. Both branches inherit the two hit
// tests, and since addColliderObject takes a Collider, a Collision can be nested in another one
// under its own matrix and identifier. Items and cameras are passed as Object, so the text names
// no class besides Object, NativeObject and those it declares itself.
const char *CollisionPackageSource() {
  // Struct fields are a memory layout shared with native code, so their order, types and reserved
  // members must stay. In FogParam the two uints fill bytes 0 to 7, which puts zNear at 8 and zFar
  // at 16, both on 8-byte boundaries, for 24 bytes in all; dropping reserved would shift or
  // misalign the doubles. Result keeps the hit object apart from the raw bytes of htinf, as an
  // object reference. The maximum given to isHitAgainstSphere must not exceed the length of the
  // results array.
  return R"svs(
namespace RuxalTez4 {
  class Collider extends NativeObject {
    // htinf: local and world position and normal, the hit collider's rotation and origin
    // (floats), the distance, then identifier, serial, element index, scene and user classes.
    class Result { public ubyte htinf[144]; public Object item; }
    public native boolean isHitAgainstSphere(void* center, double radius, Result[] results, int maximum,
                                             long userClasses, long sceneClasses);
    public native boolean isSegmentCrossing(void* start, void* end, double radius, Result result,
                                            long userClasses, long sceneClasses);
  }
  class Collision extends Collider {
    public native Collision();
    public native double getCurrentThickness();
    public native void setCurrentThickness(double thickness);
    public native void attachMeshUserData(Object userData);
    public native Object getMeshUserData();
    public native void setSceneClassesMask(long mask);
    public native long getSceneClassesMask();
    public native void setUserClassesMask(long mask);
    public native long getUserClassesMask();
    public native boolean addSolidSphere(void* center, double radius, int identifier);
    public native boolean addSolidCube(void* center, void* size, int identifier);
    public native boolean addSolidTubeList(void* points, int count, double radius);
    public native boolean addColliderObject(Collider collider, void* matrix, int identifier);
    public native void beginBatchBuild();
    public native void endBatchBuild();
  }
  class Scene extends Collider {
    struct ProjectionScreen {
      float xScreen; float yScreen; float zScreen; float zScale; float pixelAspect;
      float zNear; float zFar;
    }
    struct FogParam { uint rgbColor; uint reserved; double zNear; double zFar; }
    public native void* getProjection();
    public native void setProjection(void* screen);
    public native void setParallax(double xParallax, double zFocusRate, double xScreenDelta);
    public native boolean getParallax(void* xParallax, void* zFocusRate, void* xScreenDelta);
    public native void setParallaxParam(void* left, void* right);
    public native boolean getParallaxParam(void* left, void* right);
    public native long getShadingMethod();
    public native void setShadingMethod(int method);
    public native boolean getBackColor(void* color);
    public native void setBackColor(void* color, boolean enable);
    public native double getVisibleNearDistance();
    public native double getVisibleFarDistance();
    public native void setVisibleDistance(double zNear, double zFar);
    public native boolean getGlobalFog(void* fog);
    public native void setGlobalFog(void* fog, boolean enable);
    public native void enableGlobalFog(boolean enable);
    public native void addSceneItem(Object item);
    public native void detachSceneItem(Object item);
    public native void setMainCamera(Object camera);
    public native Object getMainCamera();
    public native long getCurrentRenderingStage();
    public native long getCurrentRenderingPhase();
    public native void postSceneUpdate();
  }
  class SceneSprite extends Scene {
    public native SceneSprite();
  }
}
)svs";
}

}  // namespace Sorvath
