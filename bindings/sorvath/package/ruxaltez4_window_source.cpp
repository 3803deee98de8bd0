// The window, sprite and input classes of the engine package: what their natives read, in
// that order.
#include "bindings/sorvath/package/engine_package_directory.h"

namespace Sorvath {

// Hands back one block of script source that declares the window, the sprite tree with its
// filters, timers and listeners, and the input queue with its event and command records.
// EnginePackageSource joins it between the render text and the collision text, so the block opens
// and closes its own namespace and must parse when set beside its neighbours. Methods marked
// native carry no body and rely on bound code that matches their names and parameters, while
// onTimer and the four-integer postUpdate are written in script. Types such as NativeObject, Image
// and RenderDevice are used here but declared outside this text.
const char *WindowSpritePackageSource() {
  // The raw literal runs to the first closing parenthesis followed by svs and a quote, so quotes
  // such as those around "Default" need no escapes, but that sequence must not appear inside.
  // Everything between is script text, its comments included, and the final newline keeps the next
  // joined block on a fresh line. The literal has static storage, so callers must not free it. In
  // WindowSprite, postUpdate(10, 20, 30, 40) fills rect with those four values in x, y, w, h order
  // and passes it to the int* overload. SpriteTimer's own onTimer returns true, so a timer that
  // does not override it ends at its first call.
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

  class Sprite extends NativeObject {
    public static const long uiDisabled = 0x1;
    public static const long uiNoKeyInput = 0x2;
    public static const long uiNoWheelInput = 0x4;
    public static const long uiKeyFocused = 0x10;
    public static const long uiFocusable = 0x20;
    public static const long uiHitTransparent = 0x40;
    public static const long uiNoFocusNavigation = 0x80;
    public static const long uiModalFirst = 0x200;
    public static const long uiModalEnd = 0x400;
    public static const int spriteFlagZScale = 0x1;

    struct Parameter {
      uint nFlags; uint nSpriteFlags; double vDst[3]; double vCenter[2]; double vZoom[2];
      double zAngle; double xyCross; uint nTransparency; int paramFilter; int paramFilter2; uint rgbColorParam;
    }
    struct Rect { int x; int y; int w; int h; }
    struct Point { double x; double y; }
    struct Vector3D { double x; double y; double z; }

    public native Sprite();
    public native Sprite duplicate();
    public native void* getParameter();
    public native void setParameter(void* param);
    public native long getDrawParamFlags();
    public native long getSpriteFlags();
    public native void modifyDrawFlags(int set, int clear = 0);
    public native void modifySpriteFlags(int set, int clear = 0);
    public native long getUIFlag();
    public native long modifyUIFlag(long set, long clear = 0);
    public native void* getPosition();
    public native void* getPosition2D();
    public native void* getCenterPosition();
    public native void* getImageCenter();
    public native void* getZoom();
    public native double getRotation();
    public native long getTransparency();
    public native long getFilterParameter();
    public native long getFilter2Parameter();
    public native void setPosition(double x, double y);
    public native void setPosition3D(double x, double y, double z);
    public native void setPosition3D(void* position);
    public native void setCenterPosition(double x, double y);
    public native void setZoom(double x, double y);
    public native void setRotation(double degrees);
    public native void setTransparency(int transparency);
    public native void setFilterParameter(int value);
    public native void setFilter2Parameter(int value);
    public native void* getClickableRect();
    public native void setClickableRect(void* rect);
    public native boolean isVisible();
    public native void setVisible(boolean visible = false);
    public native long getPriority();
    public native void changePriority(int priority);
    public native String getID();
    public native void setID(String id = null);
    public native boolean getRectangle(void* rect);
    public native boolean localToGlobal(void* point);
    public native boolean globalToLocal(void* point);
    // Boolean as a Window's is, so that a WindowSprite, which is a Window too, has one method
    // that serves both. An override in a script answers boolean as well: one written void has
    // the same parameters but another result type, so it overrides nothing (the compiler warns)
    // and a call through a Sprite reference runs this one.
    public native boolean postUpdate(void* rect = null);
    public native boolean hasUpdate();
    public native void freezeFrameUpdate();
    public native boolean defrostFrameUpdate();

    public static const int scrollDefault = 0;
    public static const int scrollHorz = 1;
    public static const int scrollVert = 2;
    public native void addChild(Sprite child);
    public native boolean removeChild(Sprite child);
    public native void removeAllChildren();
    public native long getChildCount();
    public native Sprite getChildAt(long index);
    public native Sprite getParent();
    public native Sprite getItemAs(String path);
    public native Sprite getHitSpriteAt(void* point);
    public native boolean isHitSprite(double x, double y);
    public native boolean loadImage(String path);
    public native void attachAnimation(Image image, void* rect);
    public native void beginAnimation(long loopCount = -1, long loopStart = 0, long endPosition = 0, long position = 0, long duration = 0);
    public native void setLoopAnimation(long loopCount = -1, long loopStart = 0, long endPosition = 0);
    public native void attachImage(Image image, Image leftImage = null);
    public native Image getAttachedImage();
    public native Image getAttachedLeftImage();
    public native void* getImageSize();
    public native boolean getImageInfo(void* info);
    public native boolean createBuffer(int width, int height, int format = 0, int depth = 32, long flags = 0, boolean zBuffer = false, boolean stereo = false);
    public native void releaseBuffer();
    public native boolean isBuffered();
    public native boolean setRenderDevice(RenderDevice device);
    public native RenderDevice getBufferRenderDevice();
    public native boolean getFillBackColor(void* color);
    public native boolean setFillBackColor(int color, boolean fill = true);
    public native void addFilter(NativeObject filter);
    public native void removeFilter(NativeObject filter);
    public native void removeAllFilters();
    public native String getText();
    public native void setText(String text);
    public native void setTextFont(String face, int size = 0);
    public native boolean isEnabled();
    public native void setEnable(boolean enable);
    public native long getScrollPos(int direction = 0);
    public native void setScrollPos(int position, int direction = 0);
    public native long getScrollRange(int direction = 0);
    public native void setScrollRange(int range, int direction = 0);
    public native long getScrollPageSize(int direction = 0);
    public native void setScrollPageSize(int size, int direction = 0);
    public native boolean isButtonChecked();
    public native void checkButton(boolean check);
    public native void attachScrollBar(Sprite scrollBar, int direction = 0);
    public native void detachScrollBar(Sprite scrollBar, int direction = 0);
    public native boolean invokeCommands(String commands, Object reply = null);
    public native boolean isSpriteVisible(String path);
    public native void setSpriteVisible(String path, boolean visible);
    public native long getSpritePriority(String path);
    public native void changeSpritePriority(String path, int priority);
    public native long getSpriteTransparency(String path);
    public native void setSpriteTransparency(String path, int transparency);
    public native boolean getSpriteRectangle(String path, void* rect);
    public native boolean getSpriteTextRectangle(String path, void* rect);
    public native String getSpriteText(String path);
    public native void setSpriteText(String path, String text);
    public native void setSpriteTextFont(String path, String face, int size = 0);
    public native void setSpriteImage(String path, String image);
    public native boolean isSpriteEnabled(String path);
    public native void setSpriteEnable(String path, boolean enable);
    public native long getSpriteScrollPos(String path, int direction = 0);
    public native void setSpriteScrollPos(String path, int position, int direction = 0);
    public native long getSpriteScrollRange(String path, int direction = 0);
    public native void setSpriteScrollRange(String path, int range, int direction = 0);
    public native long getSpriteScrollPageSize(String path, int direction = 0);
    public native void setSpriteScrollPageSize(String path, int size, int direction = 0);
    public native boolean isSpriteButtonChecked(String path);
    public native void checkSpriteButton(String path, boolean check);
    public native void setProjectionScreen(void* screen, double zScale = 1.0, double pixelAspect = 1.0);
    public native boolean getProjectionScreen(void* screen, void* zScale, void* pixelAspect);
    public native void setParallax(double xParallax, double zFocusRate = 1.0, double xScreenDelta = 0.0);
    public native double getParallax();
    public native double getParallaxFocusRatio();
    public native double getParallaxScreenX();
    public native void setVirtualCamera(void* camera, void* target);
    public native void* getVirtual3DParam();
    public native void setActionLinearTo(int duration, int transparency, void* position = null, void* zoom = null, double a0 = 1.0, double a1 = 1.0);
    public native void flushAction();
    public native void cancelAction();
    public native boolean isAction();
    public native void pauseAllAction();
    public native void restartAllAction();
    public native void addTimer(NativeObject timer);
    public native void removeTimer(NativeObject timer);
    public native void removeAllTimers();
    public native void attachMouseListener(NativeObject listener);
    public native void detachMouseListener(NativeObject listener);
    public native void attachKeyListener(NativeObject listener);
    public native void detachKeyListener(NativeObject listener);
    public native boolean postCommand(String command, long param = 0, long code = 0, int priority = 0, boolean overwritable = false);
    public native boolean setMouseCapture();
    public native boolean releaseMouseCapture();
    public native Sprite getMouseCapture();
    public native boolean setKeyFocus();
    public native boolean killKeyFocus();
    public native boolean hasKeyFocus();
    public native boolean moveNextKeyFocus();
    public native boolean movePrevKeyFocus();
    public native boolean moveKeyFocusDirectionOf(void* direction);
  }

  // A derived class overrides onTimer; true (or a throw) ends the timer on that sprite.
  class SpriteTimer extends NativeObject {
    public native SpriteTimer();
    public boolean onTimer(Sprite sprite, uint elapsed) { return true; }
  }

  // A derived class defines the methods of the events it handles ("onMouseMove",
  // "onButtonDown", ...); a true answer handles the event.
  class SpriteMouseListener extends NativeObject {
    public static native long getButtonID(long flags);
    public static native long getMouseID(long flags);
    public static native boolean isFromTouch(long flags);
    public native SpriteMouseListener();
    public native long getPointerCount();
    public native long findMouseIndexById(int id);
    public native boolean getMousePointAt(long index, void* point);
    public native boolean getMousePointAs(int id, void* point);
    public native boolean isLButtonDownAt(long index);
    public native boolean isRButtonDownAt(long index);
    public native long getLDownPointsCount();
    public native void* enumerateLDownPoints();
  }

  // A sprite that is also a window: the Window methods work on it too.
  class WindowSprite extends Sprite implements Window {
    public native WindowSprite();
    // Its own rectangle type, so that this native is overload 1 next to the Sprite's inherited
    // (void*) one instead of replacing it as overload 0; a (void*) call reaches the Sprite's.
    public native boolean postUpdate(int* rect = null);
    public boolean postUpdate(int x, int y, int w, int h) {
      int* rect = new int[4]; rect[0] = x; rect[1] = y; rect[2] = w; rect[3] = h; return postUpdate(rect);
    }
    public native Sprite getDirectRoot();
    public native void enableSpriteTimer(boolean enable);
    public native void setAutoHideCursor(long milliseconds);
  }

  class RectangleSprite extends Sprite {
    public native RectangleSprite();
    public native void setRectangleSize(int width, int height);
    public native void* getRectangleSize();
    public native void setRectangleColor(int color);
    public native long getRectangleColor();
  }

  class TextFontStyle { public int styles; public int size = 16; public String face = "Default"; }

  class TextSprite extends Sprite {
    public static const int alignLeft = 0;
    public static const int alignRight = 1;
    public static const int alignCenter = 2;
    public static const int alignTop = 0x00;
    public static const int alignBottom = 0x10;
    public static const int alignVCenter = 0x20;
    class TextStyle {
      public int boxAlign;
      public RuxalTez4.TextFontStyle font = new RuxalTez4.TextFontStyle();
      public int lettering[17];
      public String prohibition;
      public uint decoration[27];
    }
    public native TextSprite();
    public native void setTextStyle(TextStyle style);
    public native TextStyle getTextStyle();
  }

  class MessageSprite extends Sprite {
    class MessageStyle {
      public int boxAlign;
      public RuxalTez4.TextFontStyle font = new RuxalTez4.TextFontStyle();
      public int lettering[17];
      public String prohibition;
      public uint decoration[27];
      public RuxalTez4.TextFontStyle fontRuby = new RuxalTez4.TextFontStyle();
      public uint decoLink[81];
      public int viewAction[8];
    }
    public native MessageSprite();
    public native void setMessageStyle(Object style);
    public native MessageStyle getMessageStyle();
    public native void setCharacterAtlas(int width, int height);
    public native void releaseCharacterAtlas();
    public native void clearMessage();
    public native void flushMessage();
    public native boolean isMessagePending();
    public native void setMessageSpeedRatio(int ratio);
    public native void addMessageText(String text);
    public native void addMessageXML(String markup);
    public native void verticalAlignmentMessage();
    public native void* getNextMessagePoint();
    public native void* getCircumscribedRect();
    public native long getMessageCharacterCount();
    public native String getPlainText();
  }

  // A derived class draws in onRender(RenderContext context, int flags) and may define
  // onPrepareFrame() and onFinishFrame(); the sprite's own drawing follows each.
  class RenderableSprite extends Sprite {
    public native RenderableSprite();
  }

  class EditSprite extends Sprite {
    public static const int editReadOnly = 0x1;
    public static const int editWordWrap = 0x2;
    // The edit style; its class path is the one scripts have always used.
    class ExitStyle {
      public int boxAlign;
      public RuxalTez4.TextFontStyle font = new RuxalTez4.TextFontStyle();
      public int lettering[17];
      public String prohibition;
      public uint decoration[27];
      public int nEditFlags = 0x33;
      public int nCaretWidth = 2;
      public int nCaretBlinkInterval = 1000;
      public uint rgbaCaretColor[1];
      public uint rgbaSelBackColor[1];
      public uint decoSel[27];
      public RuxalTez4.TextFontStyle fontIME = new RuxalTez4.TextFontStyle();
    }
    public native EditSprite();
    public native void setEditStyle(Object style);
    public native ExitStyle getEditStyle();
    public native long getCursorIndex();
    public native void getSel(void* start, void* end);
    public native void setSel(long start, long end);
    public native String getSelText();
    public native String getRangeText(long start, long end);
    public native boolean canCopyText();
    public native boolean canCutText();
    public native boolean canPasteText();
    public native void doClear();
    public native void doCut();
    public native void doCopy();
    public native void doPaste();
    public native void doReplace(String text);
    public native boolean canUndo();
    public native void undo();
    public native boolean canRedo();
    public native void redo();
    public native boolean doFindText(String text, int flags = 0);
    public native boolean doFindTextFrom(long from, String text, int flags = 0);
    public native void* getCharPosFromIndex(long index);
    public native long getLineFromIndex(long index);
    public native long getLineIndex(long line);
    public native long getLineLength(long line);
    public native long getLineCount();
    public native long getLength();
    public native String getLineText(long line, long offset = 0);
    public native void* getScrollPos(void* offset);
    public native void setScrollPos(int x, int line, int row, int y);
    public native long getMaxLineWidth();
    public native long getLineHeight();
    public native void scrollDeltaVertical(int rows);
  }

  class MovieSprite extends Sprite {
    public static const long playDirect = 1;
    public native MovieSprite();
    public native boolean openMovieFile(String path);
    public native boolean closeMovieFile();
    public native boolean playMovie(long flags = 0);
    public native boolean stopMovie();
    public native boolean setMovieLoop(boolean loop = false, long start = 0, long end = 0);
    public native boolean isMovieLoop(void* start = null, void* end = null);
    public native boolean pauseMovie();
    public native boolean restartMovie();
    public native boolean getVolume(void* volumes, long count);
    public native boolean setVolume(void* volumes, long count);
    public native boolean isMoviePlaying();
    public native boolean isMoviePaused();
    public native long getMovieFrequency();
    public native long getMovieLength();
    public native long getMoviePosition();
    public native void seekMovie(long position = 0);
    public native void* getMovieSize();
    public native boolean hasEndedOfDuration();
    public native void resetEndOfDuration();
  }

  class SpriteFilterTransparencyDrawer extends NativeObject {
    public native SpriteFilterTransparencyDrawer();
  }
  class SpriteFilterBlendAlpha extends NativeObject {
    public native SpriteFilterBlendAlpha();
    public native boolean loadAlphaImage(String path);
    public native void attachAlphaImage(Image image);
    public native void setAlphaParameter(int alpha);
  }
  class SpriteFilterTone extends NativeObject {
    public static const int toneFlagAlphaProduct = 2;
    public static const int toneFlagYUV = 4;
    public static const int toneFlagGray = 8;
    public native SpriteFilterTone();
    public native void setToneFilter(void* red, void* green, void* blue, void* alpha, int flags = 0);
    public native void enableMorphing(boolean enable);
  }
  class SpriteFilterShadingOff extends NativeObject {
    public native SpriteFilterShadingOff();
    public native void setTransitionOption(boolean fade, int color = 0);
  }

  class VirtualInput extends NativeObject {
    public static const int typeKeyboard = 0;
    public static const int typeMouse = 1;
    public static const int typeJoyStick = 2;
    public static const int typeCommand = 3;
    public static const int typeSignal = 4;
    class InputEvent { public int type; public long device; public long key; public String command; }
    class Command { public String fullId; public String id; public long param; public long code; public int priority; public int overwritable; }
    public native VirtualInput();
    public native void attachPostListenerToWindow(WindowSprite window, int flags = 0);
    public native void detachPostListenerToWindow(WindowSprite window);
    public native long getJoyStickDeviceMask();
    public native long getBehaviorFlags();
    public native void setBehaviorFlags(long flags);
    public native boolean getAnalogJoyPosition(void* position, int joyStick = 0);
    public native boolean getJoyStickState(void* state, int joyStick = 0);
    public native boolean isJoyButtonPushing(int button, int joyStick = 0);
    public native long getJoyButtonPushed(int button, int joyStick = 0);
    public native void resetJoyButtonPushed(int button, int joyStick = 0);
    public native void resetAllJoyButtonPushed();
    public native void pressInputEvent(Object event);
    public native void releaseInputEvent(Object event);
    public native void setSoftwareAnalogPosition(void* position, int joyStick);
    public native boolean getInputEvent(Object event);
    public native void setInputQueueLimit(int limit);
    public native void flushInputQueue();
    public native void addCommand(String command, long param = 0, long code = 0, int priority = 0, boolean overwritable = false);
    public native boolean getCommand(Object command);
    public native void flushCommandQueue();
    public native boolean loadFilter(String path);
    public native void addFilter(Object input, Object output);
    public native void removeFilter(Object input);
    public native void removeAllFilter();
    public native void addInputMap(Object input, Object output);
    public native void removeInputMap(Object input);
    public native void removeAllInputMap();
    public native boolean lock(long timeout = -1);
    public native void unlock();
  }

  class InputStartComposition {
    public int ptStart[2];
    public int rctArea[4];
    public Object fsFontStyle;
  }
  class InputCompositionString {
    public long nFlags;
    public String strComposition;
  }

  // A derived class defines "onKeyDown", "onKeyUp", "onChar", "onStartComposition",
  // "onCompositionString", "onEndComposition" and "onCommand" as it needs them.
  class SpriteKeyListener extends NativeObject {
    public native SpriteKeyListener();
  }
}
)svs";
}

}  // namespace Sorvath
