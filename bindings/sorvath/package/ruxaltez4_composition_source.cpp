// The layered-image classes of the engine package: a composition and its layers, which are
// images too.
#include "bindings/sorvath/package/engine_package_directory.h"

namespace Sorvath {

// Layer extends Image, which this text doesn't declare: the image classes' part has to be known to
// the script compiler too. Layer is nested, so code outside the composition names it
// ImageComposition.Layer, and as an Image it can go wherever one is expected, for example as the
// source of a blend. Files come in two forms: loadPSDFile and savePSDFile take a path, readPSDFile
// and writePSDFile a File object.
const char *CompositionPackageSource() {
  // Blend constants are four ASCII characters packed with the first one in the highest byte:
  // "norm" is 6E 6F 72 6D, so 0x6E6F726D. Shorter names are filled up with a space, 0x20, as in
  // "mul " = 0x6D756C20; leaving the space out would give a different number. ASCII stays below
  // 0x80, so the values remain positive in a signed int. The layer type constants are plain small
  // numbers and can't be mixed with these. insertLayerAt and appendLayer may omit the parent,
  // which is then null, while localIndexToGlobal requires it to be passed.
  return R"svs(
namespace RuxalTez4 {
  class ImageComposition extends NativeObject {
    class Layer extends Image {
      public static const int layerNormal = 0;
      public static const int layerBackground = 1;
      public static const int layerGroup = 2;
      public static const int layerEndOfGroup = 3;
      public static const int blendPass = 0x70617373;  // "pass"
      public static const int blendNormal = 0x6E6F726D;  // "norm"
      public static const int blendDarken = 0x6461726B;  // "dark"
      public static const int blendLighten = 0x6C697465;  // "lite"
      public static const int blendHue = 0x68756520;  // "hue "
      public static const int blendSat = 0x73617420;  // "sat "
      public static const int blendColor = 0x636F6C72;  // "colr"
      public static const int blendLuminosity = 0x6C756D20;  // "lum "
      public static const int blendMultiply = 0x6D756C20;  // "mul "
      public static const int blendDivision = 0x64697620;  // "div "
      public static const int blendAddition = 0x6C646467;  // "lddg"
      public static const int blendSubtraction = 0x66737562;  // "fsub"
      public static const int blendScreen = 0x7363726E;  // "scrn"
      public static const int blendDissolve = 0x64697373;  // "diss"
      public static const int blendOverlay = 0x6F766572;  // "over"
      public static const int blendHardLight = 0x684C6974;  // "hLit"
      public static const int blendSoftLight = 0x734C6974;  // "sLit"
      public static const int blendDifference = 0x64696666;  // "diff"

      public native Layer();
      public native Layer(Layer layer);
      public native long getTotalLayerCount();
      public native String getLayerName();
      public native void setLayerName(String name);
      public native long getLayerType();
      public native void setLayerType(int type);
      public native void* getLayerPosition();
      public native void setLayerPosition(void* pos);
      public native long getLayerBlendMode();
      public native void setLayerBlendMode(int blend);
      public native boolean isLayerVisible();
      public native void setLayerVisible(boolean visible);
      public native long getLayerTransparency();
      public native void setLayerTransparency(int transparency);
      public native long getSubLayerCount();
      public native Layer getSubLayerAt(long index);
      public native boolean layerSizeOf(void* rect, int threshold);
    }

    public native ImageComposition();
    public native void* getCanvasSize();
    public native long getImageMode();
    public native long getChannelCount();
    public native void setCanvasInfo(void* size, int channels, int mode = 3);
    public native boolean loadPSDFile(String file);
    public native boolean readPSDFile(File file);
    public native boolean savePSDFile(String file);
    public native boolean writePSDFile(File file);
    public native long getLayerCount();
    public native Layer getLayerAt(long index);
    public native long getTreeLayerCount();
    public native Layer getTreeLayerAt(long index);
    public native void insertLayerAt(long index, Layer layer, Layer parent = null);
    public native void appendLayer(Layer layer, Layer parent = null);
    public native long localIndexToGlobal(Layer parent, long index);
    public native boolean removeLayer(Layer layer);
  }
}
)svs";
}

}  // namespace Sorvath
