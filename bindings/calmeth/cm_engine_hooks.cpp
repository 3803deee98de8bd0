#include "bindings/calmeth/cm_engine_hooks.h"

#include "bindings/calmeth/imaging/cm_image_class.h"
#include "bindings/calmeth/imaging/cm_image_composition_class.h"
#include "bindings/calmeth/imaging/cm_imaging_classes.h"
#include "bindings/calmeth/imaging/cm_paint_context_class.h"
#include "bindings/calmeth/lindrel/cm_lindrel_evaluation.h"
#include "bindings/calmeth/math/cm_math_classes.h"
#include "bindings/calmeth/media/cm_media_classes.h"
#include "bindings/calmeth/system/cm_system_classes.h"
#include "bindings/calmeth/render/cm_material_classes.h"
#include "bindings/calmeth/render/cm_model_classes.h"
#include "bindings/calmeth/render/cm_render_buffer_class.h"
#include "bindings/calmeth/render/cm_render_context_class.h"
#include "bindings/calmeth/render/cm_render_device_class.h"
#include "bindings/calmeth/render/cm_vertex_buffer_class.h"
#include "bindings/calmeth/scene/cm_scene_classes.h"
#include "bindings/calmeth/scene/cm_script_class_runtime.h"
#include "bindings/calmeth/scene/cm_scene_machine_hooks.h"
#include "bindings/calmeth/sprite/cm_basic_form_parser_class.h"
#include "bindings/calmeth/sprite/cm_skin_manager_class.h"
#include "bindings/calmeth/sprite/cm_sprite_action_class.h"
#include "bindings/calmeth/sprite/cm_sprite_class.h"
#include "bindings/calmeth/sprite/cm_sprite_key_listener_class.h"
#include "bindings/calmeth/sprite/cm_sprite_mouse_listener_class.h"
#include "bindings/calmeth/sprite/cm_sprite_timer_class.h"
#include "bindings/calmeth/ui/cm_button_sprite_class.h"
#include "bindings/calmeth/ui/cm_message_sprite_class.h"
#include "bindings/calmeth/ui/cm_movie_sprite_class.h"
#include "bindings/calmeth/ui/cm_rectangle_sprite_class.h"
#include "bindings/calmeth/ui/cm_renderable_sprite_class.h"
#include "bindings/calmeth/ui/cm_style_classes.h"
#include "bindings/calmeth/ui/cm_text_sprite_class.h"
#include "bindings/calmeth/ui/cm_virtual_input_class.h"
#include "bindings/calmeth/ui/cm_window_sprite_class.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/corelib/system/cm_core_library.h"
#include "common/movenagl/object/mgl_object_hold.h"
#include "calmeth/interpreter/machine/cm_version_hook.h"

namespace Calmeth {

namespace {

template <class T>
CMClass *Make(CMClass *metaClass, const wchar_t *name) {
  return new T(metaClass, name);
}

struct MakerRow {
  const wchar_t *name;
  CMLibraryClassMaker maker;
};

// Engine objects a script value owns go in the graphics library's owning box, which the
// engine holds while it calls out of a pass over the object.
SSystem::SObject *MakeEngineOwningBox(SSystem::SObject *engine) { return MovenaGL::MakeOwningBox(engine); }

}  // namespace

void InstallEngineHooks() {
  SetOwningBoxMaker(&MakeEngineOwningBox);
  static const MakerRow kRows[] = {
      {L"Point", &Make<CMPointClass>},
      {L"Size", &Make<CMSizeClass>},
      {L"Rect", &Make<CMRectClass>},
      {L"RGBColor", &Make<CMRGBColorClass>},
      {L"Vector2D", &Make<CMVector2DClass>},
      {L"Affine", &Make<CMAffineClass>},
      {L"Vector3D", &Make<CMVector3DClass>},
      {L"Color3D", &Make<CMColor3DClass>},
      {L"Image", &Make<CMImageClass>},
      {L"PaintContext", &Make<CMPaintContextClass>},
      {L"ImageComposition", &Make<CMImageCompositionClass>},
      {L"Vector3D4", &Make<CMVector3D4Class>},
      {L"Quaternion", &Make<CMQuaternionClass>},
      {L"Matrix3D", &Make<CMMatrix3DClass>},
      {L"Matrix4D", &Make<CMMatrix4DClass>},
      // System, file, stream and window classes: Date, CRC32Context, MD5DigestContext,
      // Randomizer, File, InputStream, OutputStream, RandomAccessFile, SmartBufferFile,
      // KvaFileArchiver, HttpInputStream, the four cipher streams, Window, Dialog.
      {L"Date", &Make<CMDateClass>},
      {L"CRC32Context", &Make<CMCRC32ContextClass>},
      {L"MD5DigestContext", &Make<CMMD5DigestContextClass>},
      {L"Randomizer", &Make<CMRandomizerClass>},
      {L"File", &Make<CMFileClass>},
      {L"InputStream", &Make<CMInputStreamClass>},
      {L"OutputStream", &Make<CMOutputStreamClass>},
      {L"RandomAccessFile", &Make<CMRandomAccessFileClass>},
      {L"SmartBufferFile", &Make<CMSmartBufferFileClass>},
      {L"KvaFileArchiver", &Make<CMKvaFileArchiverClass>},
      {L"HttpInputStream", &Make<CMHttpInputStreamClass>},
      {L"Encrypt32OutputStream", &Make<CMEncrypt32OutputStreamClass>},
      {L"Decrypt32InputStream", &Make<CMDecrypt32InputStreamClass>},
      {L"EncryptRSA96OutputStream", &Make<CMEncryptRSA96OutputStreamClass>},
      {L"DecryptRSA96InputStream", &Make<CMDecryptRSA96InputStreamClass>},
      {L"Window", &Make<CMWindowClass>},
      {L"Dialog", &Make<CMDialogClass>},
      // Sound output, audio files and the media streams.
      {L"SoundPlayer", &Make<CMSoundPlayerClass>},
      {L"AudioPlayer", &Make<CMAudioPlayerClass>},
      {L"MediaOptionalInfo", &Make<CMMediaOptionalInfoClass>},
      {L"AudioInputStream", &Make<CMAudioInputStreamClass>},
      {L"AudioOutputStream", &Make<CMAudioOutputStreamClass>},
      {L"VideoInputStream", &Make<CMVideoInputStreamClass>},
      {L"VideoOutputStream", &Make<CMVideoOutputStreamClass>},
      // Rendering: texture and material libraries, surface records, materials, poses, render
      // buffers, custom shaders, vertex and model buffers,
      // render contexts and the render device.
      {L"TextureLibrary", &Make<CMTextureLibraryClass>},
      {L"SurfaceAttribute", &Make<CMSurfaceAttributeClass>},
      {L"Material", &Make<CMMaterialClass>},
      {L"MaterialLibrary", &Make<CMMaterialLibraryClass>},
      {L"ModelPose", &Make<CMModelPoseClass>},
      {L"ModelPoseLibrary", &Make<CMModelPoseLibraryClass>},
      {L"CustomShader", &Make<CMCustomShaderClass>},
      {L"RenderBuffer", &Make<CMRenderBufferClass>},
      {L"VertexVariantBuffer", &Make<CMVertexVariantBufferClass>},
      {L"VertexBuffer", &Make<CMVertexBufferClass>},
      {L"ModelBuffer", &Make<CMModelBufferClass>},
      {L"RenderContext", &Make<CMRenderContextClass>},
      {L"RenderDevice", &Make<CMRenderDeviceClass>},
      // Scenes: the run-time scene, the composition manager and its composers, and the
      // composer's parameters, tracks, properties, controllers, items and compositions.
      {L"Scene", &Make<CMSceneClass>},
      {L"SceneManager", &Make<CMSceneManagerClass>},
      {L"SceneComposer", &Make<CMSceneComposerClass>},
      {L"SceneParameter", &Make<CMSceneParameterClass>},
      {L"SceneSequencer", &Make<CMSceneSequencerClass>},
      {L"SceneProperty", &Make<CMScenePropertyClass>},
      {L"SceneController", &Make<CMSceneControllerClass>},
      {L"SceneItem", &Make<CMSceneItemClass>},
      {L"SceneComposition", &Make<CMSceneCompositionClass>},
      // Sprites and their controls.
      {L"Sprite", &Make<CMSpriteClass>},
      {L"FontStyle", &Make<CMFontStyleClass>},
      {L"LetteringContext", &Make<CMLetteringContextClass>},
      {L"LetteringDecoration", &Make<CMLetteringDecorationClass>},
      {L"RectangleSprite", &Make<CMRectangleSpriteClass>},
      {L"TextSprite", &Make<CMTextSpriteClass>},
      {L"SkinManager", &Make<CMSkinManagerClass>},
      {L"BasicFormParser", &Make<CMBasicFormParserClass>},
      {L"SpriteTimer", &Make<CMSpriteTimerClass>},
      {L"SpriteAction", &Make<CMSpriteActionClass>},
      {L"SpriteMouseListener", &Make<CMSpriteMouseListenerClass>},
      {L"SpriteKeyListener", &Make<CMSpriteKeyListenerClass>},
      {L"WindowSprite", &Make<CMWindowSpriteClass>},
      {L"ButtonSprite", &Make<CMButtonSpriteClass>},
      {L"VirtualInput", &Make<CMVirtualInputClass>},
      {L"MessageSprite", &Make<CMMessageSpriteClass>},
      {L"MovieSprite", &Make<CMMovieSpriteClass>},
      {L"RenderableSprite", &Make<CMRenderableSpriteClass>},
  };
  for (const MakerRow &row : kRows) RegisterLibraryClassMaker(row.name, row.maker);
  // Composition managers made from here on reach a Calmeth machine of their own.
  InstallSceneMachineHooks();
  // Scene script-object instances find Calmeth classes after Sorvath's.
  MovenaGL::InstallScriptClassRuntime(MovenaGL::S3DScriptClassRuntime::slotCalmeth, &CalmethScriptClassRuntime());
  // Update-package conditions: evaluable at start-up, before any game machine is set up.
  InstallVersionConditionHooks();
  // Game scripts evaluate Calmeth text through String.Execute.
  InstallLindrelEvaluationHook();
}

}  // namespace Calmeth
