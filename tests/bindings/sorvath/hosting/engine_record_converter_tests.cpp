// Edit styles, collision hits and scene contexts between engine records and script structures:
// the raw blocks' layouts, the wrappers made for engine objects, and engine records that keep
// nothing of script memory.
#include <cstring>
#include <cwchar>

#include "bindings/sorvath/hosting/converters/collision_hit_converter.h"
#include "bindings/sorvath/hosting/converters/scene_context_converter.h"
#include "bindings/sorvath/hosting/converters/style_converters.h"
#include "bindings/sorvath/hosting/l_reference.h"
#include "bindings/sorvath/hosting/raw_bytes.h"
#include "common/movenaglx/sprite/input/mglx_virtual_input.h"
#include "scene3d/composer/parameter/s3d_parameter.h"
#include "scene3d/scene/collision/s3d_collision_object.h"
#include "scene3d/scene/collision/s3d_collision_user_objects.h"
#include "script_class.h"

namespace sorvath_hosting_test {
namespace {

constexpr char32_t kStructures[] =
    U"class FontStyle { public int styles; public int size; public String face; }\n"
    U"class EditStyle {\n"
    U"  public int boxAlign = 1;\n"
    U"  public FontStyle font;\n"
    U"  public ubyte lettering[68];\n"
    U"  public String prohibition = \"\";\n"
    U"  public ubyte decoration[108];\n"
    U"  public int nEditFlags = 0x13; public int nCaretWidth = 3; public int nCaretBlinkInterval = 500;\n"
    U"  public uint rgbaCaretColor = 0xFF0000FF; public uint rgbaSelBackColor = 0x80808080;\n"
    U"  public ubyte decoSel[108];\n"
    U"  public FontStyle fontIME;\n"
    U"  public EditStyle() { font = new FontStyle(); fontIME = new FontStyle(); }\n"
    U"}\n"
    U"class Knob { }\n"
    U"class Hit { public ubyte htinf[144]; public Object item; }\n"
    U"class Bare { public Object item; }\n"
    U"namespace RuxalTez4 { class VirtualInput { } }\n"
    U"class Context { public Object composer; public Object window; public Object scene; public Object input; }\n";

using Sorvath::LoadRaw;
using Sorvath::StoreRaw;

// A composer item as a collision set's owner names it.
class Knob : public MovenaGL::S3DSceneComposer::Parameter {
 public:
  const wchar_t *GetScriptClassName() const override { return name; }
  const wchar_t *name = L"Knob";
};

class RecordConverters : public ScriptClassTest {
 protected:
  void SetUp() override {
    ScriptClassTest::SetUp();
    CompileSource(kStructures);
  }
  template <class T>
  static T *MemberTarget(Sorvath::LObject &structure, const char32_t *name) {
    Sorvath::LObjPtr member = Sorvath::LObjPtr::Adopt(structure.GetElementAs(name));
    return member ? Sorvath::EngineObjectAs<T>(member.Get()) : nullptr;
  }
};

TEST_F(RecordConverters, EditStylesCrossWithTheirTextStyleAndKeepNothingOfScriptMemory) {
  Sorvath::LObjPtr style = NewObject(U"new EditStyle()");
  ASSERT_TRUE(style);
  Sorvath::LObjPtr font = Sorvath::LObjPtr::Adopt(style->GetElementAs(U"fontIME"));
  ASSERT_TRUE(font);
  font->SetIntegerAs(U"size", 18);
  font->SetStringAs(U"face", Sorvath::LString(U"Mono"));
  auto *selection = static_cast<uint8_t *>(style->GetPointerAs(U"decoSel", Sorvath::kDecorationBytes));
  auto *lettering = static_cast<uint8_t *>(style->GetPointerAs(U"lettering", Sorvath::kLetteringBytes));
  ASSERT_NE(selection, nullptr);
  ASSERT_NE(lettering, nullptr);
  StoreRaw<int32_t>(lettering + 16, 100);
  StoreRaw<uint32_t>(selection + 4, 0x11223344u);
  StoreRaw<uint32_t>(selection + 36, 20);  // more values than the block holds
  for (int i = 0; i < 16; ++i) StoreRaw<uint32_t>(selection + 44 + 4 * i, 500 + i);

  MovenaGL::MGLSpriteEdit::EditStyle engine;
  Sorvath::LEditStyleStorage storage;
  Sorvath::ConvertEditStyle(engine, storage, style.Get());
  EXPECT_EQ(engine.textStyle.boxAlign, 1);
  EXPECT_EQ(engine.textStyle.context.rectWritable.right, 99);
  EXPECT_EQ(engine.nEditFlags, 0x13u);
  EXPECT_EQ(engine.nCaretWidth, 3);
  EXPECT_EQ(engine.nCaretBlinkInterval, 500u);
  EXPECT_EQ(engine.rgbaCaretColor, 0xFF0000FFu);
  EXPECT_EQ(engine.rgbaSelBackColor, 0x80808080u);
  EXPECT_EQ(engine.decoSel.rgbaBody, 0x11223344u);
  EXPECT_EQ(engine.decoSel.gradationCount, 16u);
  EXPECT_EQ(engine.fontIME.nSize, 18u);
  // Script memory changed after the call reaches nothing the engine record points at.
  std::memset(selection, 0xEE, Sorvath::kDecorationBytes);
  font->SetStringAs(U"face", Sorvath::LString(U"Sans"));
  ASSERT_NE(engine.decoSel.gradationColors, nullptr);
  EXPECT_EQ(engine.decoSel.gradationColors[15], 515u);
  EXPECT_EQ(std::wcscmp(engine.fontIME.strFace, L"Mono"), 0);

  // Back: the edit members and the text-style part.
  Sorvath::LObjPtr back = NewObject(U"new EditStyle()");
  ASSERT_TRUE(back);
  engine.nEditFlags = 0x101;
  engine.nCaretWidth = -1;
  engine.rgbaSelBackColor = 0x01020304u;
  engine.textStyle.boxAlign = 6;
  const uint32_t values[2] = {7, 8};
  engine.decoSel.gradationColors = values;
  engine.decoSel.gradationCount = 2;
  Sorvath::ConvertEditStyleBack(back.Get(), engine);
  EXPECT_EQ(back->GetIntegerAs(U"nEditFlags", 0), 0x101);
  EXPECT_EQ(back->GetIntegerAs(U"nCaretWidth", 0), -1);
  EXPECT_EQ(back->GetIntegerAs(U"rgbaSelBackColor", 0), 0x01020304);
  EXPECT_EQ(back->GetIntegerAs(U"boxAlign", 0), 6);
  const auto *written = static_cast<const uint8_t *>(back->GetPointerAs(U"decoSel", Sorvath::kDecorationBytes));
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(LoadRaw<uint32_t>(written + 36), 2u);
  EXPECT_EQ(LoadRaw<uint32_t>(written + 48), 8u);
  Sorvath::LObjPtr ime = Sorvath::LObjPtr::Adopt(back->GetElementAs(U"fontIME"));
  ASSERT_TRUE(ime);
  EXPECT_EQ(ime->GetStringAs(U"face", U"").Text(), U"Mono");
}

TEST_F(RecordConverters, CollisionHitsFillTheBlockAndWrapTheHitItem) {
  MovenaGL::S3DCollider::Result hit{};
  for (int i = 0; i < 3; ++i) {
    hit.point[i] = 1.0f + i;
    hit.worldNormal[i] = 10.0f + i;
  }
  for (int i = 0; i < 12; ++i) hit.hitFrame[i] = 100.0f + i;
  hit.hitTranslation[0] = 7.5f;
  hit.hitTranslation[2] = -2.0f;
  hit.distance = 0.25f;
  hit.userValue = 0x1111;
  hit.id = 0x2222;
  hit.index = 0x3333;
  Knob knob;
  MovenaGL::S3DCollisionObject object{};
  object.id = 0x4444;
  object.classWord = (uint64_t{5} << 22) | 7;
  // A collision set follows an engine object it was given as user data.
  MovenaGL::S3DCollisionUserObjects::Follow(&knob);
  object.userData = static_cast<SSystem::SObject *>(&knob);
  hit.object = &object;

  Sorvath::LObjPtr structure = NewObject(U"new Hit()");
  ASSERT_TRUE(structure);
  auto *block = static_cast<uint8_t *>(structure->GetPointerAs(U"htinf", Sorvath::kHitInfoBytes));
  ASSERT_NE(block, nullptr);
  StoreRaw<uint32_t>(block + 100, 0xABCDEF01u);  // the script's padding stays
  Sorvath::ConvertCollisionHit(structure.Get(), hit);
  EXPECT_EQ(LoadRaw<float>(block + 4), 2.0f);    // point y
  EXPECT_EQ(LoadRaw<float>(block + 44), 12.0f);  // world normal z
  // The frame's rotation row by row, its fourth column left out.
  EXPECT_EQ(LoadRaw<float>(block + 48), 100.0f);
  EXPECT_EQ(LoadRaw<float>(block + 60), 104.0f);
  EXPECT_EQ(LoadRaw<float>(block + 80), 110.0f);
  EXPECT_EQ(LoadRaw<float>(block + 84), 7.5f);
  EXPECT_EQ(LoadRaw<float>(block + 92), -2.0f);
  EXPECT_EQ(LoadRaw<float>(block + 96), 0.25f);
  EXPECT_EQ(LoadRaw<uint32_t>(block + 100), 0xABCDEF01u);
  EXPECT_EQ(LoadRaw<uint64_t>(block + 104), 0x1111u);
  EXPECT_EQ(LoadRaw<uint64_t>(block + 112), 0x2222u);
  EXPECT_EQ(LoadRaw<uint64_t>(block + 120), 0x3333u);
  EXPECT_EQ(LoadRaw<uint64_t>(block + 128), 7u);  // scene classes of the hit collider
  EXPECT_EQ(LoadRaw<uint64_t>(block + 136), 5u);  // its user classes
  EXPECT_EQ(MemberTarget<MovenaGL::S3DSceneComposer::Parameter>(*structure.Get(), U"item"), &knob);

  // A class the machine does not know, or no hit object: no item; no block: only the item.
  knob.name = L"Nobody";
  Sorvath::ConvertCollisionHit(structure.Get(), hit);
  EXPECT_EQ(Sorvath::LObjPtr::Adopt(structure->GetElementAs(U"item")).Get(), nullptr);
  knob.name = L"Knob";
  hit.object = nullptr;
  Sorvath::ConvertCollisionHit(structure.Get(), hit);
  EXPECT_EQ(LoadRaw<uint64_t>(block + 128), 0u);
  EXPECT_EQ(LoadRaw<uint64_t>(block + 136), 0u);
  hit.object = &object;
  Sorvath::LObjPtr bare = NewObject(U"new Bare()");
  ASSERT_TRUE(bare);
  Sorvath::ConvertCollisionHit(bare.Get(), hit);
  EXPECT_EQ(MemberTarget<MovenaGL::S3DSceneComposer::Parameter>(*bare.Get(), U"item"), &knob);
}

TEST_F(RecordConverters, CollisionHitUserDataIsReadOnlyAsAFollowedEngineObject) {
  MovenaGL::S3DCollider::Result hit{};
  MovenaGL::S3DCollisionObject object{};
  hit.object = &object;
  Sorvath::LObjPtr structure = NewObject(U"new Hit()");
  ASSERT_TRUE(structure);
  // A plain address (here bytes that are no object at all) is never read as an item.
  alignas(16) unsigned char garbage[256];
  std::memset(garbage, 0xA5, sizeof garbage);
  object.userData = garbage;
  Sorvath::ConvertCollisionHit(structure.Get(), hit);
  EXPECT_EQ(Sorvath::LObjPtr::Adopt(structure->GetElementAs(U"item")).Get(), nullptr);
  // A followed item that has died reads null as well.
  {
    Knob knob;
    MovenaGL::S3DCollisionUserObjects::Follow(&knob);
    object.userData = static_cast<SSystem::SObject *>(&knob);
    Sorvath::ConvertCollisionHit(structure.Get(), hit);
    EXPECT_EQ(MemberTarget<MovenaGL::S3DSceneComposer::Parameter>(*structure.Get(), U"item"), &knob);
    Sorvath::LObjPtr::Adopt(structure->SetElementAs(U"item", nullptr));  // the wrapper goes first
  }
  Sorvath::ConvertCollisionHit(structure.Get(), hit);
  EXPECT_EQ(Sorvath::LObjPtr::Adopt(structure->GetElementAs(U"item")).Get(), nullptr);
}

TEST_F(RecordConverters, SceneContextsCrossAsWrappersOfTheEngineObjects) {
  MovenaGL::MGLVirtualInput input;
  Sorvath::LSceneContext record;
  record.input = &input;
  record.further[0] = 9;
  Sorvath::LObjPtr context = NewObject(U"new Context()");
  ASSERT_TRUE(context);
  Sorvath::ConvertSceneContextBack(context.Get(), record);
  EXPECT_EQ(Sorvath::LObjPtr::Adopt(context->GetElementAs(U"composer")).Get(), nullptr);
  EXPECT_EQ(MemberTarget<MovenaGL::MGLVirtualInput>(*context.Get(), U"input"), &input);
  {
    Sorvath::LObjPtr wrapper = Sorvath::LObjPtr::Adopt(context->GetElementAs(U"input"));
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->GetClass(), vm().GetClassPathAs(U"RuxalTez4.VirtualInput"));
  }

  // To the engine: the pointers and the word after them are set, the rest stays the caller's.
  Sorvath::LSceneContext out;
  out.window = reinterpret_cast<MovenaGL::MGLWindowSprite *>(&out);  // stale, must be cleared
  out.reserved = 77;
  out.further[0] = 5;
  Sorvath::ConvertSceneContext(out, context.Get());
  EXPECT_EQ(out.input, &input);
  EXPECT_EQ(out.window, nullptr);
  EXPECT_EQ(out.composer, nullptr);
  EXPECT_EQ(out.reserved, 0u);
  EXPECT_EQ(out.further[0], 5);
  // A member holding something that is no wrapper of an input gives null.
  Sorvath::LObject *old = context->SetElementAs(U"input", nullptr);
  Sorvath::LObject::ReleaseRef(&old);
  Sorvath::ConvertSceneContext(out, context.Get());
  EXPECT_EQ(out.input, nullptr);
}

}  // namespace
}  // namespace sorvath_hosting_test
