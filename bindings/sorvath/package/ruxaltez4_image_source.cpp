// The image, rendering and environment classes of the engine package: what their natives
// read, in that order.
#include "bindings/sorvath/package/engine_package_directory.h"

namespace Sorvath {

// Classes used across the text are declared before their use: Image precedes the painting,
// material and buffer classes that take it, and CustomShader precedes RenderBuffer. RenderContext
// is only announced, because newRenderer returns it while its body belongs to the render classes'
// part. Vertex buffers are passed as Object, so this text needs no declaration of their class.
// CustomShader has no members; scripts get one from a RenderDevice, by buildCustomShader or
// getCustomShaderAs, and pass it on to RenderBuffer.
const char *ImagePackageSource() {
  // Many constants are bit fields to be combined with OR. formatARGB is formatRGB, 1, plus
  // formatFlagAlpha, 0x4000000, and masking with formatTypeMask gives 1 again. Paint apply and
  // function codes use separate bytes: 0x820000 | 0x80000000 is 0x80820000, and paintMaskApply
  // with a shift by 16 yields 0x82. Shading flags are long, and flagsShading is ulong, because
  // values such as 0x200000000 don't fit 32 bits. shadingAllLocalTextureMask contains
  // shadingEnvironmentMapping but not shadingGEnvironmentMapping. In structs, reserved members
  // hold places in the layout: DeviceFeatures is 34 four-byte fields, 136 bytes, 19 of them the
  // closing array.
  return R"svs(
namespace RuxalTez4 {
  class Image extends NativeObject {
    public static const int stereoBoth = -1;
    public static const int stereoRight = 0;
    public static const int stereoLeft = 1;
    public static const int formatDefaultRGBA = 0;
    public static const int formatRGB = 1;
    public static const int formatGray = 2;
    public static const int formatBGR = 3;
    public static const int formatYUV = 4;
    public static const int formatHSB = 6;
    public static const int formatZ = 0x2005;
    public static const int formatDepth = 0x12005;
    public static const int formatARGB = 0x4000001;
    public static const int formatABGR = 0x4000003;
    public static const int formatTypeMask = 0xFFFF;
    public static const int formatFlagDepth = 0x10000;
    public static const int formatFlagPalette = 0x1000000;
    public static const int formatFlagClipping = 0x2000000;
    public static const int formatFlagAlpha = 0x4000000;
    public static const int formatFlagNoProductOfAlpha = 0x8000000;
    public static const int formatFlagSideBySide = 0x10000000;
    public static const int lockRead = 1;
    public static const int lockWrite = 2;
    public static const int lockReadWrite = 3;
    public static const long bufferOnMemory = 0;
    public static const long bufferNoWritable = 1;
    public static const long bufferNoReadable = 2;
    public static const long bufferNonPowerOf2 = 8;
    public static const long bufferForTexture = 0x10;
    public static const long bufferForMipmapTexture = 0x20;
    public static const long bufferForRenderTarget = 0x40;
    public static const long bufferCubeMapTexture = 0x80;
    public static const long bufferOnDeviceOnly = 0x100;
    public static const long bufferDeviceRenderBuffer = 0x200;
    public static const long bufferMultisample = 0x400;
    public static const long bufferCompressedTexture = 0x800;
    public static const long bufferTexture3D = 0x1000;
    public static const long bufferSampleNoSmooth = 0x10000;
    public static const long bufferSampleTiling = 0x20000;
    public static const int normalizeFormatMergeAnimation = 1;
    public static const int normalizeFormatCastSize = 2;
    public static const int normalizeFormatCastSizeBottom = 4;
    public static const int atlasFlagExpandPOT = 1;

    struct Rect { int x; int y; int w; int h; }
    struct Point { int x; int y; }
    struct Size { int w; int h; }
    struct BufferInfo {
      uint format; int depth; int width; int height; Point ptOrigin;
      uint colorClip; int pitchPixel; int pitchLine; uint reserved;
    }
    struct BuildAtlasParam { int nFlags; int nMargin; Size sizeAtlasMin; Size sizeAtlasMax; }
    struct AnimationEntry { int x; int y; long hMemory; }

    public static native Image buildAtlas(Image[] images, void* param, void* placed = null, void* used = null);
    public static native void makeAdditionalTone(void* tone, double value);
    public static native void makeBrightnessTone(void* tone, double value);
    public static native void makeGammaTone(void* tone, double value);
    public static native void makeMultipleTone(void* tone, double value);
    public static native void makeOffsetMultipleTone(void* tone, double value);
    public native Image();
    public native long getFrameCount();
    public native long getSequenceLength();
    public native long getSequenceTable(void* table, long count);
    public native long getTotalTime();
    public native long frameFromMilliSec(long msec);
    public native boolean selectFrame(long iFrame, int iSide = 0);
    public native long getSelectedFrame(void* side = null);
    public native boolean getImageInfo(void* imginf);
    public native void* getImageSize();
    public native long getImageWidth();
    public native long getImageHeight();
    public native long getImageFormat();
    public native long getPaletteTable(void* table, int count);
    public native void* lockBuffer(void* imginf, int flags = 3, void* rect = null);
    public native boolean flushBuffer(int flags = 3);
    public native boolean unlockBuffer(int flags = 3);
    public native Image newReference(void* rectClip = null, long iFrame = -1, int iSide = -1);
    public native boolean normalizeToTexture(int nFlags = 0);
    public native boolean normalizeToMipmapTexture(int nFlags = 0);
    public native boolean normalizeToRenderTarget(int nFlags = 0);
    public native boolean denormalizeForTexture(int nFlags = 0);
    public native boolean createImage(int width, int height, int format = 0, int depth = 0,
                                      long nFlags = 0, long countFrame = 1, long msecLong = 0);
    public native void releaseBuffer();
    public native long getBufferFlags();
    public native long setPaletteTable(void* table, int count);
    public native void setSequenceTable(void* table, long count);
    public native void setImageOrigin(int x, int y);
    public native void setAnimationDuration(long duration);
    public native boolean normalizeFormat(int format, int depth, int flags, int width, int height);
    public native Image newAnimationReference(void* entries, long count);
    public native boolean getReferenceRectOfAtlas(void* rectRef, long iFrame = -1);
    public native boolean loadImage(String path, String mime = "", int maxFrames = 0);
    public native boolean readImage(File file, String mime = "", int maxFrames = 0);
    public native boolean saveImage(String path, String mime = "", void* param = null);
    public native boolean writeImage(File file, String mime = "", void* param = null);
    public native boolean getPixelARGB(void* argb, int x, int y);
    public native boolean fillImage(int argb, void* rect = null);
    public native boolean copyImage(Image imgSrc, int x = 0, int y = 0, void* rctSrc = null);
    public native boolean blendImage(Image imgSrc, int x = 0, int y = 0, void* rctSrc = null);
    public native boolean blendBackImage(Image imgSrc, int x = 0, int y = 0, void* rctSrc = null);
    public native boolean blendAddImage(Image imgSrc, int x = 0, int y = 0, void* rctSrc = null);
    public native boolean blendMulImage(Image imgSrc, int x = 0, int y = 0, void* rctSrc = null);
    public native boolean halfBlendImage(Image imgSrc, int x = 0, int y = 0, void* rctSrc = null);
    public native boolean convertImage(Image imgSrc, int x = 0, int y = 0, void* rctSrc = null);
    public native boolean blendImageBackgroundColor(int argb);
    public native boolean multiplyImageRGBAlpha();
    public native boolean putImageChannelTo(int iDstChannel, Image imgSrc, int iSrcChannel,
                                            int x = 0, int y = 0, void* rctSrc = null);
    public native boolean putImageMAddChannelTo(int iDstChannel, Image imgSrc, int rgbaMul,
                                                int x = 0, int y = 0, void* rctSrc = null);
    public native boolean blendWithAlphaChannel(Image imgAlpha, int fxCoefficient, int fxIntercept,
                                                int x = 0, int y = 0, void* rctSrc = null);
    public native boolean applyToneFilter(void* pRedTone, void* pGreenTone, void* pBlueTone, void* pAlphaTone,
                                          void* rect = null);
    public native boolean enlargeHalfImage(Image imgSrc);
    public native boolean orthogonalRotate(Image imgSrc, int degAngle);
    public native boolean createColorImageFromGrayscale(Image imgGray, int argb);
    public native boolean createFilledPolygonShape(void* ptOrigin, void* points, int count, double grid = 1.0);
    public native boolean createFilledBezierShape(void* ptOrigin, void* points, int count, double grid = 1.0);
  }
  class PaintContext extends NativeObject {
    public static const long clearTargetColor = 1;
    public static const long clearTargetZBuffer = 2;
    public static const int paintWithZOrder = 2;
    public static const int paintWithZOrderNoWrite = 4;
    public static const int paintSmoothStretch = 16;
    public static const int paintUnsmoothStretch = 32;
    public static const int paintFixedPosition = 64;
    public static const int paintPolygonShaped = 128;
    public static const int paintDelayable = 256;
    public static const int paintOrderNoCare = 512;
    public static const int paintMaskApply = 0xFF0000;
    public static const int paintApplyShifter = 16;
    public static const int paintApplyColorAdd = 0x800000;
    public static const int paintApplyColorMul = 0x820000;
    public static const int paintApplyAlphaMul = 0x880000;
    public static const int paintNoProductOfAlpha = 0x880000;
    public static const int paintApplyColorMask = 0x890000;
    public static const int paintMaskFunction = 0xFF000000;
    public static const int paintFunctionShifter = 24;
    public static const int paintFunctionAdd = 0x80000000;
    public static const int paintFunctionSub = 0x81000000;
    public static const int paintFunctionMul = 0x82000000;
    public static const int paintFunctionDiv = 0x83000000;
    public static const int paintFunctionMax = 0x84000000;
    public static const int paintFunctionMin = 0x85000000;
    public static const int paintFunctionMove = 0x88000000;
    public static const int paintNoBlendAlpha = 0x88000000;
    public static const int paintMultipleByAlpha = 0x89000000;
    public static const int paintDstAlphaMask = 0x8A000000;

    struct Affine { float a11; float a12; float a13; float a21; float a22; float a23; }
    struct Point { float x; float y; }
    // What drawImage and drawMesh read by name from any object.
    class PaintParam {
      public long nFlags = 0; public long xPaint = 0; public long yPaint = 0; public long nTransparency = 0;
      public double zOrder = 0.0; public long rgbColorParam = 0; public long countVertex = 0;
      public void* pAffine = null; public void* pVertices = null;
    }

    public native PaintContext();
    public native Image getTargetImage();
    public native Image getTargetZBuffer();
    public native boolean getViewPort(void* rctView);
    public native boolean attachTargetImage(Image pImage, Image pZBuffer = null, void* pView = null);
    public native boolean detachTargetImage();
    public native boolean appendTransformation(void* af, int nTransparency = 0);
    public native boolean setTransformation(void* af, int nTransparency = 0);
    public native boolean currentAffine(void* af);
    public native long currentTransparency();
    public native boolean pushTransformation();
    public native boolean popTransformation();
    public native boolean resetTransformation();
    public native void setPaintFlags(long nFlags);
    public native long getPaintFlags();
    public native boolean fillClearTarget(int argb = 0, long flags = 0);
    public native boolean fillRectangle(int x, int y, int width, int height, int argb, double z = 0.0, int flags = 0);
    public native boolean fillPolygon(void* vertices, long count, int argb, double z = 0.0, int flags = 0);
    public native boolean drawImage(Object ppPaint, Image pSrcImage, void* pSrcClip = null);
    public native boolean drawMesh(void* pDstMesh, void* pSrcMesh, long widthMesh, long heightMesh,
                                   Object ppPaint, Image pSrcImage, void* pSrcClip = null);
    public native boolean flush();
    public native boolean finish();
    public native boolean drawPoints(void* pPoints, long nPoints, int argb, double z = 0.0, int flags = 0);
    public native boolean drawThinLine(int x0, int y0, int x1, int y1, int argb, double z = 0.0, int flags = 0);
    public native boolean drawThinLines(void* pLines, long nLines, int argb, double z = 0.0, int flags = 0);
    public native boolean drawEllipse(double xCenter, double yCenter, double rWidth, double rHeight, int argb,
                                      double z = 0.0, int flags = 0);
    public native boolean drawArc(double xCenter, double yCenter, double rWidth, double rHeight,
                                  double radFirst, double radEnd, int argb, double z = 0.0, int flags = 0);
    public native boolean drawBezier(void* pPoints, long nPoints, int argb, double z = 0.0, int flags = 0);
    public native boolean fillEllipse(double xCenter, double yCenter, double rWidth, double rHeight, int argb,
                                      double z = 0.0, int flags = 0);
    public native boolean fillArc(double xCenter, double yCenter, double rWidth, double rHeight,
                                  double radFirst, double radEnd, int argb, double z = 0.0, int flags = 0);
    public native void freeGradation();
    public native boolean setLinearGradation(double xStart, double yStart, double xEnd, double yEnd,
                                             void* pColors, long nColors);
    public native boolean setRingedGradation(double xCenter, double yCenter, double radFirst,
                                             void* pColors, long nColors);
  }
  class Material extends NativeObject {
    public static const int textureDiffusion = 0;
    public static const int textureMain = 0;
    public static const int textureSub = 1;
    public static const int textureNormal = 2;
    public static const int textureLuminous = 3;
    public static const int textureEnvironment = 4;
    public static const int textureAlpha = 5;
    public static const int textureHeight = 6;
    public static const int textureSpecular = 7;
    public static const int textureTypeMask = 255;
    public static const int textureMaxCount = 5;
    public static const long shadingMethodNothing = 0;
    public static const long shadingMethodGouraud = 2;
    public static const long shadingMethodPhong = 4;
    public static const long shadingMethodToon = 8;
    public static const long shadingTextureTiling = 0x100;
    public static const long shadingTextureTriming = 0x200;
    public static const long shadingTextureSmoothing = 0x400;
    public static const long shadingTextureMapping = 0x1000;
    public static const long shadingEnvironmentMapping = 0x2000;
    public static const long shadingGEnvironmentMapping = 0x4000;
    public static const long shadingNormalTexture = 0x8000;
    public static const long shadingSingleSidePlane = 0x10000;
    public static const long shadingNoZBuffer = 0x20000;
    public static const long shadingZBufferNoWrite = 0x40000;
    public static const long shadingDrawOffsetBorder = 0x80000;
    public static const long shadingHintMask = 0x300000;
    public static const long shadingHintShifter = 20;
    public static const long shadingHintPriority0 = 0;
    public static const long shadingHintPriority1 = 0x100000;
    public static const long shadingHintPriority2 = 0x200000;
    public static const long shadingHintPriority3 = 0x300000;
    public static const long shadingLuminousTexture = 0x400000;
    public static const long shadingAlphaTexture = 0x800000;
    public static const long shadingNoShadowObject = 0x1000000;
    public static const long shadingNoDropShadow = 0x2000000;
    public static const long shadingNoReflectObject = 0x4000000;
    public static const long shadingGlobalReflectObject = 0x8000000;
    public static const long shadingNoFogEffect = 0x10000000;
    public static const long shadingVertexAlpha = 0x20000000;
    public static const long shadingHeightTexture = 0x40000000;
    public static const long shadingHintNoZSort = 0x200000000;
    public static const long shadingMeshSurfaceOffset = 0x400000000;
    public static const long shadingMakeBlendAdd = 0x800000000;
    public static const long shadingEmisiveTarget = 0x1000000000;
    public static const long shadingNoDrawOffsetBorder = 0x2000000000;
    public static const long shadingRefractEnvMapping = 0x4000000000;
    public static const long shadingSpecularMapping = 0x8000000000;
    public static const long shadingNormalizedUVScale = 0x10000000000;
    public static const long shadingAppExtension1 = 0x1000000000000;
    public static const long shadingAppExtension2 = 0x2000000000000;
    public static const long shadingAppExtension3 = 0x4000000000000;
    public static const long shadingAppExtension4 = 0x8000000000000;
    public static const long shadingAllLocalTextureMask = 0x108040C0B000;
    public static const int shadingExVarietyShade = 1;
    public static const int shadingExBackDiffusion = 2;
    public static const int shadingExSpecularColor = 4;
    public static const int shadingExBorderParam = 8;
    public static const int shadingExBackLight = 16;
    public static const int shadingExRimLight = 32;

    struct Color3D { uint rgbMul; uint rgbAdd; }
    struct SurfaceAttribute {
      ulong flagsShading; Color3D colorBase; Color3D colorShade;
      int nAmbient; int nDiffusion; int nSpecular; int nSpecularSize; int nTransparency;
      int nDeepness; int nDeepnessPower; int nReflection; float fpRefraction; int nEmission;
      uint nExFlags; float cosShadeThreshold; float fpToonShadeThreshold; float fpToonShadeBrightness;
      uint rgbSpecularColor; uint rgbBorderColor; float fpBorderThicknessA; float fpBorderThicknessB;
      float fpBackLight; Color3D colorBackLight; float fpRimLight; float fpRimLightDeepness;
      uint rgbRimLightColor; int nBackDiffusion; int reserved;
    }

    public native Material();
    public native void* faceAttr();
    public native void* backAttr();
    public native boolean isEnabledBackAttr();
    public native void enableBackAttr(boolean flagBack);
    public native Image getTexture(int iTexture);
    public native Image getBackTexture(int iTexture);
    public native long getTextureType(int iTexture);
    public native long getBackTextureType(int iTexture);
    public native double getTextureApply(int iTexture);
    public native double getBackTextureApply(int iTexture);
    public native double getTextureParam(int iTexture);
    public native double getBackTextureParam(int iTexture);
    public native long findTextureTypeOf(int type);
    public native long findBackTextureTypeOf(int type);
    public native void setTexture(Image image, int iTexture, int nFlags = 0, double nApply = 0.0, double nParam1 = 0.0);
    public native void setBackTexture(Image image, int iTexture, int nFlags = 0, double nApply = 0.0, double nParam1 = 0.0);
    public native void updateBuffer();
  }
  class CustomShader extends NativeObject { }
  class RenderBuffer extends NativeObject {
    public static const int uniformInt = 0;
    public static const int uniformFloat = 1;
    public static const int uniformVector2D = 2;
    public static const int uniformVector3D = 3;
    public static const int uniformVector4D = 4;
    public static const int uniformMatrix2x2 = 5;
    public static const int uniformMatrix3x3 = 6;
    public static const int uniformMatrix4x4 = 7;
    public static const int uniformTexture = 8;
    public static const int primitivePoint = 0;
    public static const int primitiveLine = 2;
    public static const int primitiveLineStrip = 3;
    public static const int primitiveTriangle = 4;
    public static const int primitiveTriangleStrip = 5;
    public static const int renderFenceOrder = 1;
    public static const int renderAutoNormal = 256;
    public static const int renderAutoColor = 512;
    public static const int renderAutoTexAxis = 1024;
    public static const int featureSRGB = 0;
    public static const int featureEnvMap = 1;
    public static const int featureOffsetBorder = 2;
    public static const int featureFaceCulling = 3;
    public static const int featureDepthMask = 4;
    public static const int featureContextSet = 6;
    public static const int featureOrderPriority = 7;
    public static const int envMappingRefraction = 256;
    public static const int envMappingHemisphere = 0;
    public static const int envMappingSphere = 1;
    public static const int envMappingCube = 2;
    public static const int envMappingViewport = 3;
    public static const int envMappingTypeMask = 255;
    public static const int faceCullingDefault = 0;
    public static const int faceCullingBack = 1;
    public static const int faceCullingFront = 2;
    public static const int faceCullingNo = 3;
    public static const int depthMaskDefault = 0;
    public static const int depthMaskEnable = 1;
    public static const int depthMaskNoWrite = 2;
    public static const int depthMaskNoWriteGT = 3;
    public static const int depthMaskNoTest = 4;
    public static const int blendDefault = 0;
    public static const int blendProductedSrc = 1;
    public static const int blendAdd = 2;
    public static const int blendUnproductedSrc = 3;
    public static const int blendCopy = 4;
    public static const int blendDstMasked = 5;
    public static const int blendMulColor = 6;
    public static const long optionShadingFlag = 1;
    public static const long optionCustomShader = 2;
    public static const long optionBorderParam = 4;
    public static const long optionFaceCulling = 8;
    public static const long optionDepthMask = 16;
    public static const long optionContextAll = 511;

    struct ColorPair { uint rgbMul; uint rgbAdd; }
    struct OffsetBorderParam { uint rgbBorder; float aThickness; float bThickness; }
    // What the environment-mapping feature reads and writes by name.
    class EnvMapping { public Image image = null; public long typeMap = 0; public void* matMap = null; }

    public native void setShadingFlag(long nShadingMethod);
    public native long getShadingFlag();
    public native boolean appendMatrixTransformation(void* mat, void* pos, void* color = null, int transparency = 0);
    public native boolean setMatrixTransformation(void* mat, void* pos, void* color = null, int transparency = 0);
    public native boolean pushTransformation();
    public native boolean popTransformation();
    public native boolean resetTransformation();
    public native boolean attachCustomShader(CustomShader shader);
    public native CustomShader getCustomShader();
    public native boolean setCustomShaderUniform(String idUniform, int type, void* pData, int count = 1);
    public native boolean setCustomShaderUniformImage(String idUniform, int type, Image image);
    public native boolean resetCustomShaderUniform();
    public native boolean addIndexedPrimitive(Material material, int nFlags, int typePrimitive, int countIndex,
                                              int countVertex, void* vVertex, void* vNormal = null, void* vUV = null,
                                              void* color = null, void* pIndex = null);
    public native boolean addVertexBuffer(int nFlags, Object vb, int iFirst = 0, long iEnd = -1, int nInstancing = 0,
                                          void* pMatrixInstance = null, void* pColorInstance = null);
    public native boolean flush();
    public native boolean setOptionalFeature(int feature, int param, void* data = null, long size = 0, Object structure = null);
    public native boolean getOptionalFeature(int feature, int param, void* data = null, long size = 0, Object structure = null);
  }
  class RenderContext;
  class RenderDevice extends NativeObject {
    public static const int procedureAsync = 0;
    public static const int procedureSync = 1;
    public static const int procedureDelayable = 2;
    public static const int procedureLater = 3;
    public static const int procedureNoRender = 4;

    struct DeviceFeatures {
      uint flags; uint reserved0; uint reserved1; uint reserved2;
      int maxTextureSize; int max3DTextureSize; int maxCubeMapTextureSize; int maxTextureImageUnits;
      int maxVertexTextureImageUnits; int maxCombinedTextureImageUnits; int maxVertexAttribs;
      int maxVaryingVectors; int maxVertexUniformVectors; int maxFragmentUniformVectors; int maxDrawBuffers;
      int reserved[19];
    }

    class ShaderDesc extends NativeObject {
      public native ShaderDesc();
      public native boolean loadDescription(String file);
      public native boolean readDescription(File file);
    }

    public native boolean isOnRenderThread();
    public native boolean procedure(Object proc, int priority = 0);
    public native boolean waitUntilAsyncAllProcedures(long timeout = -1);
    public native RenderContext newRenderer();
    public native boolean commitImage(Image img, long timeout = 0);
    public native boolean commitVertexBuffer(Object vb, long timeout = 0);
    public native boolean releaseImage(Image img, long timeout = 0);
    public native boolean releaseVertexBuffer(Object vb, long timeout = 0);
    public native boolean getDeviceFeatures(void* features);
    public native CustomShader getCustomShaderAs(String idShader);
    public native CustomShader buildCustomShader(String idShader, ShaderDesc shddsc);
    public native void removeCustomShader(String idShader);

  }
  class SoftwareRenderDevice extends RenderDevice {
    public native SoftwareRenderDevice();
  }
  class Environment extends NativeObject {
    public native Environment();
    public native boolean loadEnvironment(String path = "");
  }
}
)svs";
}

}  // namespace Sorvath
