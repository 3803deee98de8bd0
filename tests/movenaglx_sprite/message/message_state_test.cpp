// The message sprite's saved body: golden bytes, reloading a half-revealed message, the skin
// by name and malformed or failing streams.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/object/mgl_object.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "message/message_test_support.h"
#include "sprite/sprite_test_support.h"
#include "system/file/s_byte_buffer.h"
#include "system/thread/s_thread.h"

namespace {

using MovenaGL::MGLSpriteMessage;

// Inherits the setup that registers a fresh "Default" face for each test. The pen values below
// rest on that face: at size 16 a code under 0x100 advances the pen by 8.
class MessageStateTest : public message_test::MessageTest {};

// Little-endian builder of the expected body.
struct MessageBodyBytes {
  std::vector<uint8_t> bytes;
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  // Copies the bit pattern through memcpy, so the float goes out unconverted: 1.0f becomes
  // 0x3F800000.
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  // A count of 16-bit units, then the units low byte first, with no terminator. An empty string is
  // just four zero bytes.
  void Text(const std::u16string &text) {
    U32(static_cast<uint32_t>(text.size()));
    for (char16_t c : text) {
      bytes.push_back(static_cast<uint8_t>(c));
      bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
  }
  // Writes 18 words, 72 bytes. The right and bottom edges are inclusive, so a box 100 wide is
  // passed as 99.
  void Context(int32_t penX, int32_t right, int32_t bottom) {
    for (int32_t v : {penX, 0, 0, 0, right, bottom}) U32(static_cast<uint32_t>(v));
    U32(0);  // alignment, vertical flag
    for (uint32_t v : {0u, 0u, 0x10000u, 0u, 0u, 0u, 0u, 0u, 7u, 3u, 0u}) U32(v);
  }
  // Writes 14 words, 56 bytes, of which only the second varies here.
  void Decoration(uint32_t body) {
    U32(0);
    U32(body);
    for (int i = 0; i < 12; ++i) U32(0);
  }
};

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// save the caller still gets whatever was written.
std::vector<uint8_t> SavedMessageBody(MovenaGL::MGLSprite &sprite) {
  sprite_test::MemoryStream out;
  EXPECT_EQ(sprite.SaveObject(&out.file), 0);
  return out.Written();
}

TEST_F(MessageStateTest, SmallMessageGoldenBytes) {
  MovenaGL::MGLSprite plain;
  // The base class part is taken from a plain sprite rather than spelled out, so this test pins
  // only the bytes that the message adds after it.
  const std::vector<uint8_t> base = SavedMessageBody(plain);
  auto message = MakeMessage(16, 100, 50);
  message->AddMessageText(L"A");

  MessageBodyBytes expected;
  expected.bytes = base;
  for (uint32_t v : {0u, 0u, 0u, 256u}) expected.U32(v);
  expected.Text(u"Default");
  expected.Text(u"Default");
  expected.Text(u",.!?;:)]\uFF0C\uFF0E\u3001\u3002\uFF01\uFF1F\uFF1B\uFF1A\u300D\u3011\uFF09\u3015\uFF5D\u3009\u300B"
                u"\u300F\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3"
                u"\u30E3\u30E5\u30E7\u30FC\uFF5E");
  for (uint32_t v : {0u, 0u, 16u, 0u}) expected.U32(v);  // box, styles, size, face placeholder
  // The style's own context keeps its pen at 0, while the running context further down has moved
  // on.
  expected.Context(0, 99, 49);
  expected.Decoration(0xFFFFFFFF);
  for (uint32_t v : {0u, 6u, 0u}) expected.U32(v);  // ruby styles, size, placeholder
  for (uint32_t body : {0xFF0000FFu, 0xFFFF0000u, 0xFFFFFF00u}) expected.Decoration(body);
  expected.U32(0);
  expected.U32(0);
  for (float f : {0.0f, 0.0f, 1.0f, 1.0f, 0.0f}) expected.F32(f);
  expected.U32(0);  // padding
  expected.Text(u"");  // no skin
  // The pen stands at 8 after the single "A", half of size 16.
  expected.Context(8, 99, 49);
  expected.Decoration(0xFFFFFFFF);
  // The saved text ends in a line break although only "A" was added: three units, ten bytes with
  // the count.
  expected.Text(u"A\r\n");
  EXPECT_EQ(SavedMessageBody(*message), expected.bytes);
}

TEST_F(MessageStateTest, HalfRevealedMessageReloadsPending) {
  auto message = MakeMessage(16, 200, 100);
  MGLSpriteMessage::ViewActionStyle action;
  action.msecPerChar = 100;
  action.msecFade = 50;
  action.vZoom[0] = 0.5f;
  message->SetViewActionStyle(action);
  message->AddMessageXML(L"AB<font size=\"24\">C</font><ruby reading=\"x\">D</ruby><a href=\"http://a/\">e</a>");
  message->OnTimer(150);
  // The comparisons below need a message stopped partway, so the test ends here if the clock did
  // not take the 150 ms.
  ASSERT_EQ(message->GetTimeShown(), 150u);

  sprite_test::MemoryStream out;
  ASSERT_EQ(MovenaGL::MGLObject::WriteObject(message.get(), &out.file), 0);
  SSystem::SByteBuffer in;
  sprite_test::LoadStream(&in, out.Written());
  // ReadObject creates the object itself, unlike LoadObject, which fills an existing one. The
  // unique_ptr owns it and copy only borrows it.
  std::unique_ptr<MovenaGL::MGLObject> loaded(MovenaGL::MGLObject::ReadObject(&in));
  auto *copy = dynamic_cast<MGLSpriteMessage *>(loaded.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsMessagePending());
  EXPECT_EQ(copy->GetTimeShown(), 150u);
  EXPECT_EQ(copy->GetTimeEnd(), message->GetTimeEnd());
  EXPECT_EQ(copy->GetTimeNext(), message->GetTimeNext());
  // Must be an ASSERT: the loop uses one index for both messages and dereferences both items.
  ASSERT_EQ(copy->GetItemCount(), message->GetItemCount());
  for (uint32_t i = 0; i < copy->GetItemCount(); ++i) {
    EXPECT_EQ(copy->GetItem(i)->position[0], message->GetItem(i)->position[0]) << i;
    EXPECT_EQ(copy->GetItem(i)->size[1], message->GetItem(i)->size[1]) << i;
    EXPECT_EQ(copy->GetItem(i)->timeStart, message->GetItem(i)->timeStart) << i;
  }
  int32_t pen[2], original[2];
  copy->GetNextMessagePoint(pen);
  message->GetNextMessagePoint(original);
  EXPECT_EQ(pen[0], original[0]);
  // 0.5 is exact in binary, so comparing the floats for equality is sound.
  EXPECT_EQ(copy->GetStyle().viewAction.vZoom[0], 0.5f);
  EXPECT_EQ(std::wstring(copy->GetStyle().font.strFace), L"Default");
  EXPECT_EQ(copy->GetStyle().context.strProhibition[0], L',');
  // The reloaded message must still run: one more timer step finishes the reveal.
  copy->OnTimer(1000);
  EXPECT_FALSE(copy->IsMessagePending());
}

// The pen and decoration come back as saved, not as the re-layout leaves them, and the items
// stand where the box alignment put them.
TEST_F(MessageStateTest, TheSavedLetteringStateAndAlignmentComeBack) {
  auto message = std::make_unique<MGLSpriteMessage>();
  MovenaGL::MGLSpriteTextStyle::TextStyle style = Style(16, 200, 100);
  style.boxAlign = MovenaGL::MGLSpriteTextStyle::alignBoxVCenter;
  message->SetTextStyle(style);
  message->AddMessageText(L"AB");
  MGLSpriteMessage::LetteringState state;
  message->GetLetteringState(&state);
  // Moves the pen to where no layout of "AB" would leave it: two advances of 8 give 16, and the
  // saved value is 56. A load that only laid the text out again would return 16.
  state.context.penX += 40;
  state.decoration.rgbaBody = 0xFF00FF00u;
  message->SetLetteringState(state);

  MGLSpriteMessage copy;
  SSystem::SByteBuffer in;
  sprite_test::LoadStream(&in, SavedMessageBody(*message));
  ASSERT_EQ(copy.LoadObject(&in), 0);
  MGLSpriteMessage::LetteringState loaded;
  copy.GetLetteringState(&loaded);
  EXPECT_EQ(loaded.context.penX, state.context.penX);
  EXPECT_EQ(loaded.decoration.rgbaBody, 0xFF00FF00u);
  ASSERT_EQ(copy.GetItemCount(), message->GetItemCount());
  // Without this check, two unaligned items both at 0 would match and prove nothing.
  ASSERT_GT(message->GetItem(0)->position[1], 0) << "the alignment moved the line down";
  EXPECT_EQ(copy.GetItem(0)->position[1], message->GetItem(0)->position[1]);
}

// Stands in for the name lookup in both directions: saving asks for an object's name, loading asks
// for the object behind a name. It knows one object, compared by address, and records each name
// asked for.
class MessageStateMapper : public MovenaGL::MGLObjectSavingMapper {
 public:
  const wchar_t *GetObjectName(MovenaGL::MGLObject *object) override {
    return object == skin ? L"skin.xml" : nullptr;
  }
  SSystem::SObject *FindObjectByName(const wchar_t *name) override {
    // A null name is stored as a marker, since building a wstring from a null pointer is
    // undefined.
    asked.push_back(name != nullptr ? name : L"(null)");
    return std::wstring(name != nullptr ? name : L"") == L"skin.xml" ? skin : nullptr;
  }
  MovenaGL::MGLObject *skin = nullptr;
  std::vector<std::wstring> asked;
};

TEST_F(MessageStateTest, SkinTravelsByName) {
  MovenaGL::MGLSkinManager skin;
  MessageStateMapper mapper;
  mapper.skin = &skin;
  // The slot holds the address of a local object, so it has to be cleared before this test
  // returns.
  SSystem::SThread::SetLocalStorage(MovenaGL::MGLObjectSavingMapper::kStorageName,
                                    static_cast<SSystem::SObject *>(&mapper));
  auto message = MakeMessage(16, 200, 100);
  message->AttachSkin(&skin);
  const std::vector<uint8_t> withSkin = SavedMessageBody(*message);
  MGLSpriteMessage other;
  SSystem::SByteBuffer in;
  sprite_test::LoadStream(&in, withSkin);
  EXPECT_EQ(other.LoadObject(&in), 0);
  EXPECT_EQ(other.GetAttachedSkin(), &skin);

  // A name the mapper does not know leaves the message without a skin.
  mapper.skin = nullptr;
  // The buffer is filled again before each load. The skin from the previous load is still
  // attached, so the null below shows that loading removed it.
  sprite_test::LoadStream(&in, withSkin);
  EXPECT_EQ(other.LoadObject(&in), 0);
  EXPECT_EQ(other.GetAttachedSkin(), nullptr);
  EXPECT_EQ(mapper.asked.back(), L"skin.xml");
  MovenaGL::MGLObject plain;  // not a skin manager: no skin
  mapper.skin = &plain;
  // Attached again so that the null below comes from this load and not from the previous case.
  other.AttachSkin(&skin);
  sprite_test::LoadStream(&in, withSkin);
  EXPECT_EQ(other.LoadObject(&in), 0);
  EXPECT_EQ(other.GetAttachedSkin(), nullptr);
  SSystem::SThread::SetLocalStorage(MovenaGL::MGLObjectSavingMapper::kStorageName, nullptr);

  // Without a mapper the skin is written as no name and kept on loading.
  other.AttachSkin(&skin);
  const std::vector<uint8_t> noMapper = SavedMessageBody(*message);
  // An unnamed skin leaves only a zero count, so the eight units of "skin.xml" make a difference
  // of 16 bytes.
  EXPECT_LT(noMapper.size(), withSkin.size());
  sprite_test::LoadStream(&in, noMapper);
  EXPECT_EQ(other.LoadObject(&in), 0);
  EXPECT_EQ(other.GetAttachedSkin(), &skin);
}

TEST_F(MessageStateTest, MalformedBodiesFailCleanly) {
  MovenaGL::MGLSprite plain;
  const std::vector<uint8_t> base = SavedMessageBody(plain);
  // A face count of 0xFFFFFFFE in 40 bytes: refused before anything is allocated.
  std::vector<uint8_t> huge = base;
  // Sixteen zero bytes fill the four words ahead of the face name, so the next four bytes land on
  // its count.
  huge.resize(base.size() + 16, 0);
  for (uint8_t b : {0xFE, 0xFF, 0xFF, 0xFF}) huge.push_back(b);
  huge.resize(base.size() + 40, 0);
  MGLSpriteMessage message;
  SSystem::SByteBuffer in;
  sprite_test::LoadStream(&in, huge);
  EXPECT_EQ(message.LoadObject(&in), 1);

  // Every cut of a good body fails (the base part with its own answer), the whole loads.
  auto source = MakeMessage(16, 200, 100);
  source->AddMessageXML(L"A<a href=\"http://a/\">b</a>");
  const std::vector<uint8_t> good = SavedMessageBody(*source);
  // Starts at the end of the base part, so each cut falls inside the message's own data. The same
  // message object takes all the failed loads.
  for (size_t cut = base.size(); cut < good.size(); ++cut) {
    sprite_test::LoadStream(&in, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_EQ(message.LoadObject(&in), 1) << cut;
  }
  sprite_test::LoadStream(&in, good);
  EXPECT_EQ(message.LoadObject(&in), 0);
  // Exactly two items, "A" and "b": nothing from the failed loads has piled up, and the message is
  // still usable.
  EXPECT_EQ(message.GetItemCount(), 2u);
}

TEST_F(MessageStateTest, AnyShortWriteFails) {
  auto message = MakeMessage(16, 200, 100);
  message->AddMessageXML(L"AB<br/>C");
  const size_t total = SavedMessageBody(*message).size();
  // Starts at 0, so the base part is covered too: on saving, a short write there also answers 1.
  for (size_t limit = 0; limit < total; ++limit) {
    sprite_test::LimitedWriteBuffer out(limit);
    EXPECT_EQ(message->SaveObject(&out), 1) << limit;
  }
  // The boundary case: room for exactly the measured size is enough, so a save needs no spare
  // byte.
  sprite_test::LimitedWriteBuffer enough(total);
  EXPECT_EQ(message->SaveObject(&enough), 0);
}

}  // namespace
