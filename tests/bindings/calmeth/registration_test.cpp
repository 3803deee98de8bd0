// Which binding classes a library mask registers, and that a registered name is built by its
// maker while a name without one keeps a plain class.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <utility>

#include "bindings/calmeth/imaging/cm_imaging_classes.h"
#include "bindings_fixture.h"
#include "calmeth/corelib/system/cm_core_library.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "system/object/s_object.h"

namespace CalmethBindingsTest {
namespace {

// Starts virtual machines with different library masks and checks, by name lookup, which classes
// each mask makes available. Found does this for a list of names on a machine of its own and
// returns the hits as one string, in the order of the list. The later tests start a machine
// themselves to look at a class more closely: whether it is set up, which C++ type its maker built
// and what description it carries. Each machine goes through the same order of initializing,
// looking up and ending its threads before it is destroyed.
class Registration : public ::testing::Test {
 protected:
  // A fixture member is built before the test body and destroyed after it, so this outlives every
  // machine a test creates.
  CalmethTest::SystemLocksHold locks_;
  // The names of the list that a machine of the mask finds, as "name " words.
  std::string Found(int32_t mask, std::initializer_list<const wchar_t *> names) {
    // A new machine for each call keeps classes registered under one mask from showing up under
    // another.
    Calmeth::CMVirtualMachine machine;
    machine.Initialize(mask);
    std::string out;
    // The result follows the order of the list, not that of registration, and each hit ends with a
    // space. Expected strings must keep both.
    for (const wchar_t *name : names) {
      if (machine.GetMainContext()->FindClass(name) != nullptr) out += std::string(name, name + std::wcslen(name)) + " ";  // ASCII names
    }
    machine.TerminateThreads();
    return out;
  }
};

TEST_F(Registration, TheMaskSelectsTheImagingGroups) {
  // 0x10 alone brings the ten basic imaging classes. 0x50 is 0x10 with 0x40 and adds
  // ImageComposition but not Matrix4D; 0x30 is 0x10 with 0x20 and does the reverse. RenderDevice
  // is in the list to show that 0x10 does not name it.
  const auto names = {L"Point", L"Size", L"Rect", L"RGBColor", L"Vector2D", L"Affine", L"Vector3D", L"Color3D",
                      L"Image", L"PaintContext", L"Matrix4D", L"ImageComposition", L"RenderDevice"};
  EXPECT_EQ(Found(0x10, names), "Point Size Rect RGBColor Vector2D Affine Vector3D Color3D Image PaintContext ");
  EXPECT_EQ(Found(0x50, {L"ImageComposition", L"Matrix4D"}), "ImageComposition ");
  EXPECT_EQ(Found(0x30, {L"Matrix4D", L"ImageComposition"}), "Matrix4D ");
}

// The render device's class is reachable by name through 0x02 only, but set up, and so able to
// carry the device a render context or window hands out, for 0x02 or 0x30 alike.
TEST_F(Registration, TheRenderDeviceIsNamedThrough02AndSetUpFor02Or30) {
  struct Row {
    int32_t mask;
    bool named;
    bool setUp;
  };
  // The two flags differ only for 0x30, where the class is set up but cannot be found by name. The
  // mask -1 has every bit set.
  for (const Row &row : {Row{0x02, true, true}, Row{0x30, false, true}, Row{0x10, false, false},
                         Row{0x01, false, false}, Row{-1, true, true}}) {
    SCOPED_TRACE(row.mask);
    Calmeth::CMVirtualMachine machine;
    machine.Initialize(row.mask);
    Calmeth::CMContext *ctx = machine.GetMainContext();
    EXPECT_EQ(ctx->FindClass(L"RenderDevice") != nullptr, row.named);
    // This lookup goes to the machine's library and succeeds for every mask in the table, even
    // where the context's lookup by name gives null.
    Calmeth::CMClass *device = machine.FindLibraryClass(L"RenderDevice");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->IsInitialized(), row.setUp);
    SSystem::SObject engine;
    // Wrapping must work even for 0x10 and 0x01, where the class is not set up, and the value must
    // carry exactly the class found above. It is released before the machine's threads end and
    // before the wrapped object leaves scope.
    Calmeth::CMObject *value = Calmeth::NewWrappedResult(ctx, L"RenderDevice", &engine, false);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetClass(), device);
    ctx->ReleaseObject(value);
    machine.TerminateThreads();
  }
}

TEST_F(Registration, EveryMaskFindsTheImagingAndRenderingClasses) {
  const auto names = {L"Point",         L"Size",          L"Rect",          L"RGBColor",
                      L"Vector2D",      L"Affine",        L"Vector3D",      L"Color3D",
                      L"Image",         L"PaintContext",  L"Vector3D4",     L"Quaternion",
                      L"Matrix3D",      L"Matrix4D",      L"SurfaceAttribute", L"TextureLibrary",
                      L"Material",      L"MaterialLibrary", L"ModelPose",   L"ModelPoseLibrary",
                      L"CustomShader",  L"RenderBuffer",  L"VertexVariantBuffer", L"VertexBuffer",
                      L"ModelBuffer",   L"RenderContext", L"RenderDevice",  L"ImageComposition",
                      L"SceneManager",  L"SceneComposer", L"SceneParameter", L"Scene",
                      L"SceneSequencer", L"SceneProperty", L"SceneController", L"SceneItem",
                      L"SceneComposition"};
  // Built in the same form as Found's result, so equality means that no name of the list is
  // absent.
  std::string all;
  for (const wchar_t *name : names) all += std::string(name, name + std::wcslen(name)) + " ";
  EXPECT_EQ(Found(-1, names), all);
  // The rendering and scene groups stand apart: 0x30 lacks RenderDevice, ImageComposition and the
  // scene classes, while 0x80 brings the nine scene classes without any imaging class.
  EXPECT_EQ(Found(0x02, names), "RenderDevice ");
  EXPECT_EQ(Found(0x30, names), "Point Size Rect RGBColor Vector2D Affine Vector3D Color3D Image PaintContext "
                                "Vector3D4 Quaternion Matrix3D Matrix4D SurfaceAttribute TextureLibrary Material "
                                "MaterialLibrary ModelPose ModelPoseLibrary CustomShader RenderBuffer "
                                "VertexVariantBuffer VertexBuffer ModelBuffer RenderContext ");
  EXPECT_EQ(Found(0x80, names), "SceneManager SceneComposer SceneParameter Scene SceneSequencer SceneProperty "
                                "SceneController SceneItem SceneComposition ");
}

// The sprite family: the styles need 0x10, the sprites, listeners, skins and forms 0x10 and 0x40
// together; the script-drawn sprite comes with the rendering group (0x10 and 0x20).
TEST_F(Registration, TheSpriteClassesNeedBothSpriteBits) {
  // RenderableSprite stands last so that its word can be appended to the expected strings whether
  // or not the other sprites come before it.
  const auto names = {L"FontStyle",    L"LetteringContext", L"LetteringDecoration", L"Sprite",
                      L"SpriteTimer",  L"SpriteMouseListener", L"SpriteKeyListener", L"SpriteAction",
                      L"WindowSprite", L"RectangleSprite", L"TextSprite",  L"ButtonSprite",
                      L"VirtualInput", L"SkinManager",     L"BasicFormParser", L"MessageSprite",
                      L"MovieSprite",  L"RenderableSprite"};
  const std::string styles = "FontStyle LetteringContext LetteringDecoration ";
  const std::string sprites =
      "Sprite SpriteTimer SpriteMouseListener SpriteKeyListener SpriteAction WindowSprite RectangleSprite "
      "TextSprite ButtonSprite VirtualInput SkinManager BasicFormParser MessageSprite MovieSprite ";
  // 0x2F holds every lower bit except 0x10 and finds nothing, so the rendering bit 0x20 alone does
  // not bring the script-drawn sprite. 0x70 is the union of 0x50 and 0x30 and shows that the
  // groups add up.
  const struct {
    int32_t mask;
    std::string found;
  } rows[] = {
      {0x10, styles},
      {0x40, ""},
      {0x2F, ""},
      {0x50, styles + sprites},
      {0x30, styles + "RenderableSprite "},
      {0x70, styles + sprites + "RenderableSprite "},
  };
  for (const auto &row : rows) EXPECT_EQ(Found(row.mask, names), row.found) << row.mask;
}

TEST_F(Registration, MakersBuildTheirClassesAndOtherNamesStayPlain) {
  Calmeth::CMVirtualMachine machine;
  machine.Initialize(-1);
  Calmeth::CMContext *ctx = machine.GetMainContext();
  // The class is first converted up to the common object type, and the checked cast then tells
  // which C++ class the maker really built.
  EXPECT_NE(BSLCast<Calmeth::CMPointClass>(static_cast<Calmeth::CMObject *>(ctx->FindClass(L"Point"))), nullptr);
  EXPECT_NE(BSLCast<Calmeth::CMRGBColorClass>(static_cast<Calmeth::CMObject *>(ctx->FindClass(L"RGBColor"))),
            nullptr);
  // No maker: the structure group keeps a plain structure, the others a plain class.
  Calmeth::CMClass *skin = ctx->FindClass(L"SkinManager");
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(BSLCast<Calmeth::CMStructuredPointerClass>(static_cast<Calmeth::CMObject *>(skin)), nullptr);
  // The maker table can be asked without a machine, and an unknown name gives null, not an error.
  EXPECT_EQ(Calmeth::FindLibraryClassMaker(L"NoSuchLibraryClass"), nullptr);
  EXPECT_NE(Calmeth::FindLibraryClassMaker(L"Point"), nullptr);
  machine.TerminateThreads();
}

TEST_F(Registration, SystemClassesCarryTheirDescriptions) {
  Calmeth::CMVirtualMachine machine;
  machine.Initialize(-1);
  Calmeth::CMContext *ctx = machine.GetMainContext();
  // Returns the first description entry of a class. A class, text or conversion that is absent
  // becomes an empty string, so the comparison fails with a readable message and no null pointer
  // is followed. The characters are copied into the result before the byte buffer, which may hold
  // them, goes out of scope.
  auto first = [&](const wchar_t *name) {
    Calmeth::CMClass *cls = ctx->FindClass(name);
    SSystem::SByteArray bytes;
    const SSystem::SString *text = cls != nullptr ? cls->GetDocumentationAt(0) : nullptr;
    const char *utf8 = text != nullptr ? text->GetUTF8(bytes) : nullptr;
    return std::string(utf8 != nullptr ? utf8 : "");
  };
  // Only the opening line is compared, cut by its length in UTF-8 bytes, so the rest of the Date
  // description may change freely. For RandomAccessFile it is enough that the sentence about flush
  // occurs somewhere.
  const std::string date = "　Date はカレンダー機能を提供します。\n";
  EXPECT_EQ(first(L"Date").substr(0, date.size()), date);
  EXPECT_EQ(first(L"MD5DigestContext"), "　MD5DigestContext は MD5 ダイジェストを計算するクラスです。");
  EXPECT_NE(first(L"RandomAccessFile").find("flush 関数を明示的に呼び出す必要があります。"), std::string::npos);
  EXPECT_EQ(first(L"BasicFormParser"),
            "　BasicFormParser クラスは RuxalTez4 の簡易 UI 外観定義データを読み込み／保持します。\n"
            "　RuxalTez4 の MGLBasicFormParser と同等です。\n"
            "　RuxalTez3 互換の UI データを扱う SkinManager より GPU 描画の最適化に適しています。");
  EXPECT_EQ(first(L"SkinManager"),
            "　SkinManager クラスは RuxalTez3 互換のスキンデータ（UI外観定義及び配置データ）を保持します。\n"
            "　RuxalTez4 の MGLSkinManager と同等です。");
  EXPECT_EQ(first(L"SpriteMouseListener"),
            "　SpriteMouseListener は Sprite へのマウス入力インターフェースです。\n"
            "　RuxalTez4 の MGLSpriteMouseStateListener と同等です。");
  const std::pair<const wchar_t *, const char *> sprites[] = {
      {L"Sprite", "　Sprite は画面表示インターフェースの基底クラスです。\n　RuxalTez4 の MGLSprite と同等です。"},
      {L"SpriteTimer", "　SpriteTimer は Sprite へのタイマーインターフェースです。\n　RuxalTez4 の MGLSpriteTimer と同等です。"},
      {L"SpriteAction",
       "　SpriteAction は Sprite パラメータアニメーションを Sprite に供給します。\n　RuxalTez4 の MGLSpriteAction と同等です。"},
      {L"SpriteKeyListener",
       "　SpriteKeyListener は Sprite へのキー入力インターフェースです。\n　RuxalTez4 の MGLSpriteKeyListener と同等です。\n"
       "　また、SpriteKeyListener.StartComposition クラスは MGLInputStartComposition 構造体に、"
       "SpriteKeyListener.CompositionString クラスは MGLInputCompositionString 構造体に相当します。"}};
  // The expected text is also the failure message, as it names the class concerned.
  for (const auto &[name, text] : sprites) EXPECT_EQ(first(name), text) << text;
  machine.TerminateThreads();
}

}  // namespace
}  // namespace CalmethBindingsTest
