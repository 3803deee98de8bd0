// The render context, shadow-map, vertex buffer and variant classes of the engine package: what
// their natives read, in that order.
#include "bindings/sorvath/package/engine_package_directory.h"

namespace Sorvath {

// Supplies the script declarations for drawing: a context that holds camera, lights, fog and
// projection, shadow-map data, and the vertex buffers drawn into that context. A VertexBuffer
// creates a VertexVariantBuffer, which carries bone matrices, morphing, visibility and materials
// per mesh; the variant is then given back through updateVertexVariant or addInstanceVariant, and
// renderBufferTo draws into a RenderContext. ShadowMapInfo is filled by setShadowMappingInfo and
// has the Vector4 of RenderContext as its building block, so RenderContext comes first in the
// text. Drawing is framed by begin3DRenderer and end3DRenderer, both of which report success as a
// boolean.
const char *RenderPackageSource() {
  // Light types are values, not independent bits: 6 (spot) contains the bits of 2 and 4, and 9
  // (ambient mul) those of 8 and 1. Mask first, then compare for equality: a shadowed spot light
  // is 0x80000006, and 0x80000006 & 255 gives 6. Vector and Matrix hold doubles while Vector4,
  // ScreenVector and Light hold floats, so a void* argument must point at the right kind; Vector
  // is 24 bytes where ScreenVector is 12. Fields of PrimitiveBuffer and MeshInfo are looked up by
  // name, so renaming one breaks the natives even though the script still compiles.
  return R"svs(
namespace RuxalTez4 {
  class RenderContext extends RenderBuffer implements PaintContext {
    public static const int lightTypeMask = 255;
    public static const int lightShadowMapping = 0x80000000;
    public static const int lightTypeAmbient = 1;
    public static const int lightTypeVector = 2;
    public static const int lightTypePoint = 4;
    public static const int lightTypeSpot = 6;
    public static const int lightTypeFog = 8;
    public static const int lightTypeAmbientMul = 9;
    public static const int stereoViewAuto = -1;
    public static const int stereoViewRight = 0;
    public static const int stereoViewLeft = 1;
    public static const int copyTargetImage = 1;
    public static const int copyTargetZBuffer = 2;

    struct Vector4 { float x; float y; float z; float w; }
    struct ScreenVector { float x; float y; float z; }
    struct Vector { double x; double y; double z; }
    struct Matrix { double m11; double m12; double m13; double m21; double m22; double m23; double m31; double m32; double m33; }
    struct Light {
      int typeLight; uint rgbColor; float fpBrightness; float fpAttenuationPower;
      Vector4 vecPosition; Vector4 vecDirection; float fpAngle; float fpGradation; int nReserved2a; int nReserved2b;
    }

    public native boolean copyBufferFrom(RenderContext rcSrc, int flags, int x, int y, void* rctSrc);
    public native boolean attachMultiTargetImages(Image[] targets);
    public native Image[] getMultiTargetImages();
    public native boolean setProjectionScreen(void* vScreen, double zScale, double pixelAspect);
    public native boolean getProjectionScreen(void* vScreen, void* zScale, void* pixelAspect);
    public native void setCamera(void* matCamera, void* vCamera);
    public native void setCameraAngleVector(void* vTarget, void* vView, void* vTop);
    public native void getCamera(void* matCamera, void* vCamera);
    public native boolean isSphereIntoView(void* vLocalPos, double radius);
    public native void setParallax(double xParallax, double zFocusRate, double xScreenDelta);
    public native double getParallax();
    public native void setZClipRange(double zMin, double zMax);
    public native void setLightEntries(void* pLights, long countLights);
    public native void setShadowMap(int iLight, Image imgDepth, void* pShadowMapInfo, Image imgSecond = null);
    public native void setFog(int rgbFog, double zFogNear, double zFogFar);
    public native void enableFog(boolean flagEnable);
    public native long currentParallaxView();
    public native boolean selectParallaxView(int stereoViewIndex);
    public native boolean begin3DRenderer(long flags = 0);
    public native boolean end3DRenderer(long flags = 0);
    public native RenderDevice getRenderDeviceObject(long flags = 0);
  }
  struct ShadowMapInfo {
    RenderContext.Vector4 vLight; RenderContext.Vector4 vRay; RenderContext.Vector4 vTarget;
    RenderContext.Vector4 vAxisX; RenderContext.Vector4 vAxisY;
    float fpFixErrorGap; float fpVarErrorGap; float zPersScreen; float zPersScale; float zPersNear; float zPersFar;
    int nReserved0; int nReserved1; int nReserved2; int nReserved3;

    public native boolean setShadowMappingInfo(RenderContext rc, void* light, void* vTarget, void* sizeShadowMap,
                                               double zScreen, double zDistance, double pixelDensity, double zNear,
                                               double zFar, double errorPrecision, double errorSubPrecision,
                                               double angleX = 0.0, double angleY = 0.0);
    public native void getCameraMatrix(void* matCamera);
  }
  class VertexVariantBuffer extends NativeObject {
    public native boolean setBoneMatrix(long iMesh, long countBone, void* pMatrix, void* pTranslation);
    public native long getBoneMatrix(long iMesh, long countBone, void* pMatrix, void* pTranslation);
    public native boolean setMorphingApplication(long iMesh, void* pTarget, void* pApplication, long nTargetCount);
    public native boolean getMorphingApplication(long iMesh, void* pTarget, void* pApplication, long iTargetIndex);
    public native boolean enableToRenderMesh(long iFirst, long iEnd, boolean fEnable);
    public native boolean isEnabledToRenderMesh(long iMesh);
    public native boolean setMaterialToRenderMesh(long iMesh, Material material);
    public native Material getMaterialToRenderMesh(long iMesh);
  }
  class VertexBuffer extends RenderBuffer {
    public static const int bufferAutoMerge = 1;
    public static const int bufferKeepDeviceBuffer = 2;
    public static const int meshInfoApplyMorphing = 1;
    public static const int meshInfoApplyBones = 2;

    // What the primitive-buffer and mesh-information natives read and write by name.
    class PrimitiveBuffer {
      public void* pvVertex = null; public void* pvNormal = null; public void* pvUVMap = null;
      public void* pColor = null; public void* pIndexedList = null;
    }
    class MeshInfo {
      public void* pvVertex = null; public void* pvNormal = null; public void* pvUVMap = null;
      public void* pColor = null; public void* pIndexedList = null; public void* pfpExAttrElements = null;
      public Material pMaterial = null; public long typeMesh = 0; public long countPrimitive = 0;
      public long countVertex = 0; public void* vCenter = null; public double fpRadius = 0.0;
      public long nExAttrElements = 0;
    }

    public native VertexBuffer();
    public native long getBufferControlFlags();
    public native void setBufferControlFlags(int flags);
    public native Material getDefaultMaterial();
    public native void attachDefaultMaterial(Material material);
    public native boolean allocatePrimitiveBuffer(PrimitiveBuffer prmbuf, int typePrimitive, long countIndex, long countVertex);
    public native boolean addPrimitiveBuffer(Material material, int nFlags, int typePrimitive, PrimitiveBuffer prmbuf,
                                             long countIndex, long countVertex);
    public native boolean freePrimitiveBuffer(PrimitiveBuffer prmbuf);
    public native long getMeshCount();
    public native boolean getMeshInfoAt(MeshInfo meshinf, long iMesh, long countCopy = 0, long iFirst = 0, int flags = 0);
    public native boolean updateIndexedPrimitive(long iMesh, int nFlags, long countIndex, long countVertex,
                                                 void* vVertex, void* vNormal = null, void* vUV = null,
                                                 void* color = null, void* pIndex = null);
    public native boolean setExtendVertexAttribute(long iMesh, long nElements, long countVertex, void* pData);
    public native boolean setBoneWeightMap(long iMesh, long countMap, Object maps);
    public native boolean setBoneJointMap(long iMesh, long countBone, long countMap, Object maps);
    public native boolean allocateMorphing(long iMesh, long countTarget);
    public native boolean setMorphingTargetMesh(long iMesh, long iTarget, long countVertex, void* vVertex,
                                                void* vNormal = null, void* vUV = null, void* color = null);
    public native boolean setMorphingTargetWeight(long iMesh, long iTarget, long countVertex, void* pWeight);
    public native VertexVariantBuffer createVariantBuffer();
    public native boolean updateVertexVariant(VertexVariantBuffer variant, long iFirst = 0, long iEnd = -1);
    public native VertexBuffer newReferenceVariantBuffer();
    public native boolean renderBufferTo(RenderContext rc, long flags = 0, long iFirst = 0, long iEnd = -1,
                                         long nInstancing = 0, void* pMatrixInstance = null, void* pColorInstance = null);
    public native boolean isModelIntoView(RenderContext rc, double scale = 0.0, double margin = 0.0);
    public native void clearBuffer();
    public native void releaseAllDeviceResources();
    public native void setBufferUnitSize(long size);
    public native double getCircumscribedSphere(void* vCenter);
    public native boolean getCircumscribedParallelepiped(void* vMin, void* vMax);
    public native long countOfTotalPolygons();
    public native long countOfTotalVertices();
    public native boolean enableMultiInstancingMode(boolean flagEnable);
    public native boolean isMultiInstancingMode();
    public native long getInstancingCount();
    public native long getInstancingEntries(VertexVariantBuffer[] variants, void* pMatrices, void* pColors,
                                            long iFirst, long count);
    public native boolean clearAllInstance();
    public native boolean addInstanceVariant(VertexVariantBuffer variant, void* pMatrix, void* pColor);
  }
}
)svs";
}

}  // namespace Sorvath
