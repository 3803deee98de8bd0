// The window, sprite and input classes of the engine package: what their natives read, in
// that order.
#include "bindings/sorvath/package/engine_package_directory.h"

namespace Sorvath {

const char *WindowSpritePackageSource() {
  return R"svs(
namespace RuxalTez4 {
  class Window extends NativeObject {
    public native boolean createDisplay(String caption, int level, int width, int height, int bits, int frequency);
    public native boolean closeDisplay();
    public native long getOptionalFlags();
    public native void setOptionalFlags(long flags);
    public native boolean changeCooperationLevel(int level);
    public native long getCooperationLevel();
    public native boolean changeDisplaySize(int width, int height, int bits, int frequency);
    public native boolean getDisplaySize(void* size);
    public native boolean enableChangePhysicalMode(boolean enable);
    public native boolean enableZBuffer(boolean enable);
    public native boolean setStereoDisplayMode(String mode, long value);
    public native boolean isSupportedStereoDisplayMode(String mode);
    public native boolean initWindowPosition(int x, int y, void* size);
    public native boolean getNormalWindowPosition(void* position, void* size);
    public native boolean getInternalDisplayPosition(void* render, void* display);
    public native boolean setExteriorBackgroundFrame(int flags, int color, Image tile = null, Image left = null, Image right = null, Image upper = null, Image under = null);
    public native boolean postUpdate(void* rect = null);
    public native boolean postUIThread(Object func);
    public native boolean isWindowActive();
    public native boolean setWindowCaption(String caption);
    public native boolean showCursor(boolean show);
    public native boolean isShowCursor();
    public native boolean setCursor(String name);
    public native boolean moveCursorPosition(int x, int y, int flags);
    public native boolean getCursorPosition(void* position, int pointer = 0);
    public native long getMonitorFrequency();
    public native RenderDevice getRenderDevice();
    public native boolean lock(long timeout = -1);
    public native boolean unlock();
  }
}
)svs";
}

}  // namespace Sorvath
