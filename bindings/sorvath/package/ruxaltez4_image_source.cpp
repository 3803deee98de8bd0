// The image classes of the engine package: what their natives read, in that order.
#include "bindings/sorvath/package/engine_package_directory.h"

namespace Sorvath {

const char *ImagePackageSource() {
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
}
)svs";
}

}  // namespace Sorvath
