// The scene-composition classes of the engine package: parameters first, the bases every
// scripted item and controller derives from.
#include "bindings/sorvath/package/engine_package_directory.h"

namespace Sorvath {

// Provides the script declarations for composing and running a scene, with base classes placed
// before the classes that extend them. Values are reached by index through SceneParameter;
// SceneProperty adds ids, types, attributes and a SceneSequencer per parameter for key frames, and
// SceneItem adds placement, parents, children and controllers. Spaces hold child items, and a
// SceneComposition is itself a space that can be played, paused and finished. A SceneComposer is
// built from a SceneManager and creates items, controllers and compositions from type ids, which
// the manager ties to script classes through setItemClass and setControllerClass.
const char *ScenePackageSource() {
  // In a raw string the backslashes and quotes in the \"lamp\" remark reach the script unchanged,
  // and only the closing svs delimiter ends the text. An attribute word packs a category above its
  // flags: 0x3001 & 0xF000, shifted right by 12, gives category 3, with attrConstant still set in
  // the low bits. attrNoSerializeFlags, 0x500, is attrEditorCommand and attrReadOnlyParam
  // together, so test it as a mask. SceneLight numbers its types differently from RenderContext: 4
  // is spot here but point there, so convert, never copy. Three instances take 192 bytes of
  // matrices and 24 of colours.
  return R"svs(
namespace RuxalTez4 {
  class SceneParameter extends NativeObject {
    public static const int typeInvalid = -1;
    public static const int typeMatrix = 0;
    public static const int typePosition = 1;
    public static const int typeDirection = 2;
    public static const int typeZoom = 3;
    public static const int typeColor = 5;
    public static const int typeScalar = 6;
    public static const int typeInteger = 7;
    public static const int typeBoolean = 8;
    public static const int typeSelector = 9;
    public static const int typeCommand = 10;
    public static const int typePose = 11;
    public static const int typeBinary = 12;
    public static const int typeMatrix4 = 13;
    public static const int typeVector4 = 14;
    public static const int typeVector2 = 15;
    public static native long colorFromVector(void* vector);
    public static native void* vectorFromColor(long rgb);
    public native void* getMatrixParameter(long index);
    public native void* getVectorParameter(long index);
    public native double getScalarParameter(long index);
    public native long getIntegerParameter(long index);
    public native boolean getBooleanParameter(long index);
    public native String getCommandParameter(long index);
    public native void* getVector2dParameter(long index);
    public native void* getVector4dParameter(long index);
    public native void* getMatrix4dParameter(long index);
    public native long getBinaryParameter(void* dst, long bytes, long index);
    public native void setMatrixParameter(long index, void* matrix);
    public native void setVectorParameter(long index, void* vector);
    public native void setScalarParameter(long index, double value);
    public native void setIntegerParameter(long index, long value);
    public native void setBooleanParameter(long index, boolean value);
    public native void setCommandParameter(long index, String text);
    public native void setVector2dParameter(long index, void* vector);
    public native void setVector4dParameter(long index, void* vector);
    public native void setMatrix4dParameter(long index, void* matrix);
    public native long setBinaryParameter(long index, void* src, long bytes);
    public native boolean enumerateStringSet(long index, String[] strings);
  }
  class SceneSequencer extends SceneParameter {
    // KeyFrameParam: int iFrame; uint nFlags; float speedIn; float speedOut (16 bytes).
    public static const uint keyframeCorner = 1;
    public static const int interpolateSignal = 0;
    public static const int interpolateSelector = 1;
    public static const int interpolateLinear = 2;
    public static const int interpolateSpline = 3;
    public static const int interpolateBezier = 4;
    public native long getInterpolateMethod();
    public native boolean getKeyFrameRange(void* first, void* last);
    public native boolean getKeyFrameParameter(long index, void* kfp);
    public native boolean setKeyFrameParameter(long index, void* kfp);
    public native long getKeyFrameCount();
    public native void insertKeyFrame(long index, void* kfp);
    public native void removeKeyFrame(long index);
    public native void updateAllFrameValues();
    public native boolean normalizeKeyFrameOrder();
    public native void swapKeyFrame(long i, long j);
    public native long orderKeyFrameIndex(int iFrame);
    public native long findKeyFrame(int iFrame);
    public native long getKeyFrameProgress(void* progress, int iFrame);
    public native void* getFrameMatrix(double frame);
    public native void* getFrameVector(double frame);
    public native double getFrameScalar(double frame);
    public native long getFrameInteger(double frame);
    public native boolean getFrameBoolean(double frame);
    public native String getFrameCommand(double frame, int mode);
  }
  class ModelPoseLibrary;
  class SceneProperty extends SceneParameter {
    public static const uint attrConstant = 0x1;
    public static const uint attrNoLocalTransform = 0x2;
    public static const uint attrStringEnumeration = 0x4;
    public static const uint attrUIOnlyEnumeration = 0x8;
    public static const uint attrDynamicValidation = 0x10;
    public static const uint attrFlagSetInteger = 0x20;
    public static const uint attrUIScalarSlider = 0x40;
    public static const uint attrEditUpdateFrame = 0x80;
    public static const uint attrEditorCommand = 0x100;
    public static const uint attrGlobalTransform = 0x200;
    public static const uint attrReadOnlyParam = 0x400;
    public static const uint attrNoSerializeFlags = 0x500;
    public static const uint attrCategoryMask = 0xF000;
    public static const int attrCategoryShift = 12;
    public native String getItemIdentity();
    public native void setItemIdentity(String id = null);
    public native long getParameterCount();
    public native String getParameterID(long index);
    public native String getParameterFriendlyName(long index);
    public native String getParameterDescription(long index);
    public native long findParameterID(String id);
    public native long getParameterType(long index);
    public native long getParameterAttributes(long index);
    public native boolean getParameterScalarRange(long index, void* min, void* max);
    public native boolean isParameterValidation(long index);
    public native String getParameterCategoryName(long category);
    public native SceneSequencer getParameterSequencer(long index);
    public native SceneSequencer createParameterSequencer(long index);
    public native void removeParameterSequencer(long index);
    public native ModelPoseLibrary getPoseLibraryChain();
  }
  class Scene;
  class SceneComposer;
  class SceneManager;
  class SceneController;
  class SceneComposition;
  class SceneItem extends SceneProperty {
    // ItemColorEffect: uint multiply; uint add (0xAARRGGBB each, 8 bytes).
    public native void* getItemRotation();
    public native void setItemRotation(void* matrix);
    public native void* getItemZoom();
    public native void setItemZoom(void* zoom);
    public native void* getItemPosition();
    public native long getItemTransparency();
    public native void* getItemColorEffect();
    public native boolean getVisibleParameter();
    public native void setVisibleParameter(boolean visible);
    public native void setItemMatrix(void* matrix);
    public native void setItemPositioin(void* position);
    public native SceneItem getParentSpaceItem();
    public native SceneComposition getComposition();
    public native SceneComposer getComposer();
    public native SceneManager getManager();
    public native Scene getScene();
    public native SceneItem getSceneItemAs(String path);
    public native void getItemLinkTransformation(void* matrix, void* position);
    public native void getGlobalTransformation(void* matrix, void* position);
    public native void getGlobalColorEffect(void* effect);
    public native long getChildItemCount();
    public native SceneItem getChildItemAt(long index);
    public native long findChildItem(SceneItem item);
    public native long getControllerCount();
    public native long findControllerID(String id);
    public native long findController(SceneController controller);
    public native SceneController getControllerAt(long index);
    public native SceneController getControllerAs(String id);
    public native boolean removeControllerAt(long index);
    public native boolean removeControllerAs(String id);
    public native boolean isEditMode();
  }
  class SceneCommon extends SceneItem {
    // The render class (0-21; another changes nothing) and the drawing-order priority.
    public native long getItemClass();
    public native void setItemClass(long itemClass);
    public native long getRenderPriority();
    public native void setRenderPriority(long priority);
  }
  class SceneCamera extends SceneCommon {
    public native SceneCamera();
    public native void* getCameraPosition();
    public native void setCameraPosition(void* position);
    public native void* getCameraTarget();
    public native void setCameraTarget(void* target);
    public native void* getCameraTop();
    public native void setCameraTop(void* top);
  }
  class SceneLight extends SceneCommon {
    // Types: 0 ambient, 1 ambient_mul, 2 vector, 3 point, 4 spot, 5 fog. The colour is a
    // 4-byte word 0xRRGGBB; the shadow parameters a 72-byte record.
    public static const int typeAmbient = 0;
    public static const int typeAmbientMul = 1;
    public static const int typeVector = 2;
    public static const int typePoint = 3;
    public static const int typeSpot = 4;
    public static const int typeFog = 5;
    public native SceneLight();
    public native long getLightType();
    public native void setLightType(long type);
    public native void* getLightColor();
    public native void setLightColor(void* color);
    public native double getLightBrightness();
    public native void setLightBrightness(double brightness);
    public native double getAttenuationPower();
    public native void setAttenuationPower(double power);
    public native void* getLightPosition();
    public native void setLightPosition(void* position);
    public native void* getLightDirection();
    public native void setLightDirection(void* direction);
    public native double getLightAngle();
    public native void setLightAngle(double degrees);
    public native double getLightGradation();
    public native void setLightGradation(double degrees);
    public native boolean IsEnabledShadowMapping();
    public native void enableShadowMapping(boolean enable);
    public native void getShadowMappingParam(void* param);
    public native void setShadowMappingParam(void* param);
  }
  class SceneSpace extends SceneItem {
    public native SceneSpace();
    public native boolean addChild(SceneItem child);
    public native boolean removeChild(SceneItem child);
  }
  class RenderDevice;
  class SceneComposition extends SceneSpace {
    // The render size: int width; int height (8 bytes).
    public native void applySceneParameters(Scene scene, void* size);
    public native void prepareToRender(RenderDevice device, Scene scene, int value);
    public native void initializeItems(Scene scene = null);
    public native void playComposition();
    public native void stopCompositoin();
    public native void restartComposition();
    public native void pauseCompositoin();
    public native void finishComposition();
    public native boolean isPlayingComposition();
    public native boolean isPausedComposition();
    public native boolean isCompositionFinished();
    public native double getCurrentPlayingFrame();
    public native void postTimelineFrame(double frame);
    public native boolean removeSpaceChild(SceneSpace space, SceneItem item);
    public native void postDelayRemoveItem(SceneSpace space, SceneItem item);
    public native Object getUserObject();
    public native void setUserObject(Object object);
    public native boolean isEditMode();
  }
  class SceneController extends SceneProperty {
    public native SceneItem getOwnerItem();
    public native boolean isEditMode();
  }
  class SceneSoundItem extends SceneCommon {
    // A handle on one playback; the sound item owns it and may drop it at any update.
    class Instance extends NativeObject { }
    public static const uint instanceReleaseWhenStopped = 0x1;
    public static const uint instanceReleaseWithOwner = 0x2;
    public native SceneSoundItem();
    public native Instance createInstance(long flags, double volume = 1.0, SceneItem item = null,
                                          void* matrix = null, void* position = null);
    public native void removeInstance(Instance instance);
    public native void playInstance(Instance instance);
    public native boolean isValidInstance(Instance instance);
    public native void setInstancePosition(Instance instance, void* position);
    public native boolean getPlayingTimeOfInstance(void* seconds, Instance instance);
  }
  class ModelBuffer;
  class SceneDynamicModel extends SceneCommon {
    public native SceneDynamicModel();
    public native void attachModelRef(ModelBuffer model);
    public native void setModelID(String id);
    public native String getModelID();
    // A ModelBuffer or any other vertex buffer.
    public native void attachCollisionModel(NativeObject vertexBuffer);
    public native void setCollisionID(String id);
    public native String getCollisionID();
    public native boolean isDynamicCollision();
    public native void setDynamicCollisionFlag(boolean dynamic = false);
    public native void setVariantDrawTaregt(String path);
    public native String getVariantDrawTarget();
  }
  class SceneInstancingItem extends NativeObject {
    // Instances: a 4x4 float matrix (64 bytes, row by row) and two uint colours (8 bytes).
    public native void* getBaseRotation();
    public native void setBaseRotation(void* quaternion);
    public native void* getBaseZoom();
    public native void setBaseZoom(void* zoom);
    public native void addTemporaryInstances(void* matrices, void* colours, long count, SceneItem item = null);
    public native long getStaticInstanceCount();
    public native boolean getStaticInstanceAt(long index, void* matrix, void* colours);
    public native void insertStaticInstanceAt(long index, void* matrix, void* colours);
    public native void removeStaticInstanceAt(long index);
    // Held across calls until unlocked; false: this context held it no more.
    public native void lockInstancing();
    public native boolean unlockInstancing();
  }
  class SceneItemInstanceRef extends NativeObject {
    public native SceneItemInstanceRef(SceneItemInstanceRef source);
    public native SceneItemInstanceRef(SceneItem item, long index);
    public native SceneItemInstanceRef operator := (SceneItemInstanceRef source);
    public native boolean isEmpty();
    public native boolean isEqual(SceneItemInstanceRef other);
    public native void releaseRef();
    public native SceneItem getRefItem();
    public native boolean isInstance();
    public native long getInstanceIndex();
    public native boolean correctInstance();
    public native boolean getInstanceMatrix(void* matrix, void* colours);
    public native boolean deleteInstance();
  }
  class VertexBuffer;
  class SceneMultiModel extends SceneDynamicModel implements SceneInstancingItem {
    public native SceneMultiModel();
  }
  class SceneMeshBuffer extends SceneCommon implements SceneInstancingItem {
    public native SceneMeshBuffer();
    // Held across calls until unlocked; false: this context held it no more.
    public native VertexBuffer[] lockMeshBuffer();
    public native boolean unlockMeshBuffer();
  }
  class SceneSubComposition extends SceneCommon implements SceneInstancingItem {
    public native SceneSubComposition();
    public native SceneComposition createInstance(Object owner = null);
    public native void releaseInstance(SceneComposition instance);
    public native void delayReleaseInstance(SceneComposition instance);
    public native boolean isValidInstance(SceneComposition instance);
  }
  // Scripted items and controllers: a derived class calls the second constructor with its
  // type id ("public Lamp() : SceneCustomItem(\"lamp\") { }"), which makes the engine object;
  // a class that calls only the first has none (and a type of it makes nothing).
  class SceneCustomItem extends SceneCommon {
    public SceneCustomItem() { }
    public native SceneCustomItem(String typeID);
  }
  class SceneCustomController extends SceneController {
    public static const uint behaviorDisabled = 0x100;
    public SceneCustomController() { }
    public native SceneCustomController(String typeID);
    public native long getBehaviorFlags();
    public native long modifyBehaviorFlags(int set, int clear = 0);
    public native long getRenderEventClasses();
    public native long modifyRenderEventClasses(int set, int clear = 0);
  }
  class ScenePoseController extends SceneCustomController {
    public ScenePoseController() { }
    public native ScenePoseController(String typeID);
  }
  class SceneMeshController extends SceneCustomController {
    public SceneMeshController() { }
    public native SceneMeshController(String typeID);
  }
  class AudioPlayer;
  class TextureLibrary;
  class MaterialLibrary;
  class SceneComposer extends NativeObject {
    public native SceneComposer(SceneManager manager);
    public native boolean loadComposeFile(String path);
    public native ModelBuffer getAssetModelAs(String id);
    public native AudioPlayer getAssetAudioAs(String id);
    public native TextureLibrary getTextureLibrary();
    public native MaterialLibrary getMaterialLibrary();
    public native ModelPoseLibrary getModelPoseLibrary();
    public native SceneController createController(SceneItem item, long index, String typeID, String id);
    public native SceneItem createItemeChildOf(SceneSpace space, String typeID, String id);
    public native SceneComposition createComposition(String id, Object owner = null);
    public native void outputLog(String text);
  }
  class WindowSprite;
  class SceneSprite;
  class VirtualInput;
  class SceneManager extends NativeObject {
    // What a running scene is shown with.
    class Context {
      public SceneComposer composer;
      public WindowSprite window;
      public SceneSprite scene;
      public VirtualInput input;
    }
    public static native SceneManager getCurrent();
    public native SceneManager();
    public native void startScene(Context context);
    public native void endScene();
    public native Context getSceneInfo();
    public native Object getSorvath();
    public native void setItemClass(String typeID, Class cls);
    public native void setControllerClass(String typeID, Class cls);
    public native void addPluginMenu(int kind, String name, String caption, Function create, Function query = null);
  }
}
)svs";
}

}  // namespace Sorvath
