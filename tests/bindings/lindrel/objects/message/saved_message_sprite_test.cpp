// A MessageSprite in a saved state: a page with its style, speed and escapes comes back the same,
// the part after the Sprite's record is held to its limits when read, and the commit reattaches
// the style and replays the text (what no longer fits is cut and logged, not a lost load).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "common/movenagl/font/mgl_font.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/message/bvs_message_sprite.h"
#include "bindings/lindrel/objects/resources/bvs_resource_manager.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_settings.h"
#include "sprite/sprite_method_fixture.h"
#include "tests/movenagl/font/fake_font_face.h"
#include "tests/movenaglx_sprite/skin/skin_test_support.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/support/golden_png.h"

namespace {

std::string Failure(const char *result) {
  if (result == nullptr) return "";
  if (BVSContext::IsResultCode(result)) return "code " + std::to_string(reinterpret_cast<intptr_t>(result));
  return result;
}

std::vector<uint8_t> Bytes(EMemoryFile &file) {
  std::vector<uint8_t> bytes(file.GetLength());
  file.Seek(0, 0);
  if (!bytes.empty()) file.Read(bytes.data(), bytes.size());
  return bytes;
}

void PutWord(std::vector<uint8_t> &bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t Word(const std::vector<uint8_t> &bytes, size_t at) {
  return bytes[at] | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 | uint32_t{bytes[at + 3]} << 24;
}

void PutDouble(std::vector<uint8_t> &bytes, size_t at, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  PutWord(bytes, at, static_cast<uint32_t>(bits));
  PutWord(bytes, at + 4, static_cast<uint32_t>(bits >> 32));
}

// The fuzz target's seeds come from this writer, rewritten on request.
void WriteSeed(const char *name, const std::vector<uint8_t> &bytes) {
  if (!golden_png::RewriteRequested("RUXAL_WRITE_MESSAGE_SEEDS")) return;
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/../fuzz/corpus/saved_message_sprite/" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A skin with one declared message style.
std::string DialogueSkin() {
  return skin_test::SkinOf(
      "<skin><declare_style><style id=\"dialogue\"><font size=\"20\"/><text color=\"255\"/></style>"
      "</declare_style></skin>");
}

// Message sprites and a ResourceManager in the double's globals, so references between them can
// be saved. Global 0 is the manager.
class SavedMessageSpriteTest : public skin_test::SkinTest {
 protected:
  SavedMessageSpriteTest() {
    BVSSpriteObjects::ApplySpriteCompatibility(false, false);
    MovenaGL::MGLFont::RegisterFontFace(L"Default", new fonttest::FakeFontFace);
  }
  ~SavedMessageSpriteTest() override {
    context.globals.elements.DeleteAll();
    MovenaGL::MGLFont::ReleaseAllFonts();
  }
  void SetUp() override {
    skin_test::SkinTest::SetUp();
    manager = new BVSResourceManager();
    context.globals.elements.SetAt(0, manager);
    context.globals.LinkChildren();
    EMemoryFile skin;
    const std::string bytes = DialogueSkin();
    skin.SetBufferLength(bytes.size() + 1);
    skin.Write(bytes.data(), bytes.size());
    skin.Seek(0, 0);
    ASSERT_EQ(manager->LoadSkin(&skin), nullptr);
  }

  BVSMessageSprite *Global(uint32_t index, int32_t width = 320, int32_t height = 200) {
    auto *message = new BVSMessageSprite();
    context.globals.elements.SetAt(index, message);
    context.globals.LinkChildren();
    EXPECT_EQ(message->CreateMessage(width, height, nullptr, false), 0);
    return message;
  }
  // Attaches the manager's style the way AttachMessageStyle does.
  void Attach(BVSMessageSprite &message, const wchar_t *style) {
    ASSERT_EQ(message.AttachStyleManager(manager->GetSharedSkin(), style), 0);
    message.styleManagerRef.SetReference(manager, &context);
  }
  std::string Output(BVSMessageSprite &message, const std::wstring &text, uint32_t *consumed = nullptr) {
    uint32_t count = 0;
    const std::string failed = Failure(message.OutputMessage(text, &count));
    if (consumed != nullptr) *consumed = count;
    return failed;
  }
  std::vector<uint8_t> Save(BVSMessageSprite &message, std::string *error = nullptr) {
    EMemoryFile file;
    file.SetBufferLength(1024);
    const std::string failed = Failure(message.Serialize(&file, &context));
    if (error != nullptr) *error = failed;
    return Bytes(file);
  }
  std::string Load(BVSMessageSprite &message, const std::vector<uint8_t> &bytes) {
    EMemoryFile file;
    file.SetBufferLength(bytes.size() + 1);
    if (!bytes.empty()) file.Write(bytes.data(), bytes.size());
    file.Seek(0, 0);
    return Failure(message.Deserialize(&file, &context));
  }
  // Where the message sprite's own part starts: after the Sprite's record.
  size_t BaseLength(BVSMessageSprite &message) {
    EMemoryFile file;
    file.SetBufferLength(1024);
    EXPECT_EQ(message.BVSSprite::Serialize(&file, &context), nullptr);
    return file.GetLength();
  }

  ContextDouble context;
  BVSResourceManager *manager = nullptr;
  spritetest::SpriteLogCapture log;
};

// Every glyph's place, start and code, for comparing two pages.
std::vector<int64_t> Glyphs(BVSMessageSprite &message) {
  std::vector<int64_t> glyphs;
  MovenaGL::MGLSpriteMessage *native = message.GetBridge();
  for (uint32_t i = 0; i < native->GetItemCount(); ++i) {
    const MovenaGL::MGLSpriteMessage::MessageItem *item = native->GetItem(i);
    glyphs.insert(glyphs.end(), {item->position[0], item->position[1], item->size[0], item->size[1], item->charCode});
  }
  return glyphs;
}

TEST_F(SavedMessageSpriteTest, APageWithItsStyleSpeedAndSizeComesBack) {
  BVSMessageSprite *message = Global(1);
  Attach(*message, L"dialogue");
  ASSERT_EQ(message->SetDefaultSpeed(40, 10, 128), 0);
  message->GetBridge()->OutputDecoration().rgbaBody = 0x80FF0000;
  // Only the android_style element carries the second border.
  message->GetBridge()->OutputDecoration().rgbaBorder2 = 0x12345678;
  message->GetBridge()->OutputDecoration().widthBorder2 = 3;
  const std::wstring page = L"\\v;20:\\s;30:Hello \\b world\\n:again";
  ASSERT_EQ(Output(*message, page), "");
  EXPECT_EQ(message->GetElementAt(BVSMessageSprite::kStyleManagerReference), &message->styleManagerRef);
  std::string error;
  const std::vector<uint8_t> saved = Save(*message, &error);
  ASSERT_EQ(error, "");
  WriteSeed("styled_page", saved);

  BVSMessageSprite *copy = Global(2, 16, 16);
  ASSERT_EQ(copy->SetDefaultSpeed(5, 0, 128), 0) << "a ratio the loaded sprite had is not kept either";
  ASSERT_EQ(Load(*copy, saved), "");
  EXPECT_TRUE(copy->messageRestorePending);
  Save(*copy, &error);
  EXPECT_EQ(error, "MessageSprite restoration has not been committed");
  ASSERT_EQ(Failure(copy->ResolveLoadedReferences(&context)), "");
  EXPECT_FALSE(copy->messageRestorePending);

  MovenaGL::MGLSpriteMessage *native = copy->GetBridge();
  EXPECT_EQ(copy->messageText, page);
  EXPECT_EQ(Glyphs(*copy), Glyphs(*message));
  EXPECT_GT(native->GetItemCount(), 10u);
  EXPECT_EQ(native->GetFontStyle().nSize, 30u);
  EXPECT_EQ(native->GetFontStyle().nStyles & MovenaGL::MGLFontStyle::styleBold, MovenaGL::MGLFontStyle::styleBold);
  EXPECT_EQ(native->OutputAction().msecPerChar, 20);
  EXPECT_EQ(native->OutputAction().msecFade, 10);
  EXPECT_EQ(native->GetDecoration().rgbaBody, 0x80FF0000u);
  EXPECT_EQ(native->GetDecoration().rgbaBorder2, 0x12345678u);
  EXPECT_EQ(native->GetDecoration().widthBorder2, 3u);
  EXPECT_EQ(native->GetTimeShown(), native->GetTimeEnd()) << "the replayed page shows at once";
  EXPECT_EQ(copy->styleName, L"dialogue");
  EXPECT_EQ(copy->styleManager, manager->GetSharedSkin());
  EXPECT_EQ(copy->styleManagerRef.GetTarget(), manager);
  EXPECT_EQ(copy->styleCopy.font.nSize, 20u) << "the attached style's copy, for the reset escapes";
  EXPECT_EQ(copy->createdWidth, 320);
  EXPECT_EQ(Save(*copy), saved);
  std::vector<uint8_t> two = saved;
  const std::vector<uint8_t> second = Save(*Global(3));
  two.insert(two.end(), second.begin(), second.end());
  WriteSeed("two_sprites", two);

  // The ratio is not saved: \v: now gives the default speed itself.
  ASSERT_EQ(Output(*copy, L"\\v:"), "");
  EXPECT_EQ(native->OutputAction().msecPerChar, 40);
}

TEST_F(SavedMessageSpriteTest, WhatCannotBeSavedWritesNothing) {
  BVSMessageSprite *message = Global(1);
  ASSERT_EQ(message->AttachStyleManager(manager->GetSharedSkin(), L"dialogue"), 0);
  std::string error;
  EXPECT_TRUE(Save(*message, &error).empty());
  EXPECT_EQ(error, "MessageSprite style has no script ResourceManager provenance");

  // A page drawn with a gradient has no place for its colours in the record.
  BVSMessageSprite *graded = Global(4);
  ASSERT_EQ(Output(*graded, L"abc"), "");
  const uint32_t colours[2] = {0xFFFF0000, 0xFF0000FF};
  graded->GetBridge()->OutputDecoration().gradationColors = colours;
  graded->GetBridge()->OutputDecoration().gradationCount = 2;
  EXPECT_TRUE(Save(*graded, &error).empty());
  EXPECT_EQ(error, "MessageSprite gradient text needs a saved gradient palette");
  graded->GetBridge()->OutputDecoration().gradationColors = nullptr;
  graded->GetBridge()->OutputDecoration().gradationCount = 0;

  // Without a style manager the name is empty and the restore attaches none.
  BVSMessageSprite *plain = Global(2);
  ASSERT_EQ(Output(*plain, L"abc"), "");
  // Speed, border and effect changed after the page was written come back too.
  ASSERT_EQ(plain->SetDefaultSpeed(25, 5, 256), 0);
  plain->GetBridge()->OutputAction().vZoom[0] = 2.5f;
  plain->GetBridge()->OutputDecoration().nFlags |= MovenaGL::MGLLetteringDecoration::flagBorder;
  const std::vector<uint8_t> saved = Save(*plain, &error);
  ASSERT_EQ(error, "");
  WriteSeed("plain_page", saved);
  BVSMessageSprite *copy = Global(3);
  ASSERT_EQ(Load(*copy, saved), "");
  ASSERT_EQ(Failure(copy->ResolveLoadedReferences(&context)), "");
  EXPECT_EQ(copy->styleManager, nullptr);
  EXPECT_EQ(copy->messageText, L"abc");
  EXPECT_EQ(copy->GetBridge()->OutputAction().msecPerChar, 25);
  EXPECT_EQ(copy->GetBridge()->OutputAction().msecFade, 5);
  EXPECT_EQ(copy->GetBridge()->OutputAction().vZoom[0], 2.5f);
  EXPECT_NE(copy->GetBridge()->GetDecoration().nFlags & MovenaGL::MGLLetteringDecoration::flagBorder, 0u);
  EXPECT_EQ(copy->defaultSpeed, 25);
}

TEST_F(SavedMessageSpriteTest, TheMessagePartIsHeldToItsLimits) {
  BVSMessageSprite *message = Global(1);
  ASSERT_EQ(Output(*message, L"abc"), "");
  const std::vector<uint8_t> golden = Save(*message);
  // After the Sprite's record: the reference without target (21 bytes), the empty style name,
  // the document's length and bytes, six words, the rectangle, five doubles, the text.
  const size_t name = BaseLength(*message) + 21;
  ASSERT_EQ(Word(golden, name), 0u);
  const size_t document = name + 4;
  const size_t speeds = document + 4 + Word(golden, document);
  const size_t effect = speeds + 24 + 16;
  const size_t text = effect + 40;
  ASSERT_EQ(Word(golden, text), 3u) << "the layout matches the writer";
  ASSERT_EQ(text + 4 + 6, golden.size());

  auto replaced = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> bytes = golden;
    PutWord(bytes, at, value);
    return bytes;
  };
  auto withEffect = [&](double value) {
    std::vector<uint8_t> bytes = golden;
    PutDouble(bytes, effect + 16, value);
    return bytes;
  };
  // A document of its own in place of the saved one.
  auto withDocument = [&](const std::string &xml) {
    std::vector<uint8_t> bytes(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(document));
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(xml.size() >> (8 * i)));
    bytes.insert(bytes.end(), xml.begin(), xml.end());
    bytes.insert(bytes.end(), golden.begin() + static_cast<std::ptrdiff_t>(speeds), golden.end());
    return bytes;
  };
  auto nested = [](int levels) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    for (int i = 0; i < levels; ++i) xml += "<a>";
    for (int i = 0; i < levels; ++i) xml += "</a>";
    return xml;
  };
  std::vector<uint8_t> cut = golden;
  cut.resize(cut.size() - 3);
  // An effect out of range ends the read there: the text after it is neither read nor taken.
  std::vector<uint8_t> nanThenCut = withEffect(std::nan(""));
  nanThenCut.resize(nanThenCut.size() - 3);
  const struct Row {
    const char *name;
    std::vector<uint8_t> bytes;
    std::string expected;
  } rows[] = {
      {"a style document of 16,777,217 bytes", replaced(document, 16777217), "code 3"},
      {"a style document past the end", replaced(document, 4096), "code 1"},
      {"a style name of 8,388,609 units", replaced(name, 8388609), "code 3"},
      {"a style name past the end", replaced(name, 1000), "code 1"},
      {"a text of 8,388,609 units", replaced(text, 8388609), "code 3"},
      {"a negative default speed", replaced(speeds, 0xFFFFFFFFu), "code 3"},
      {"a negative fade", replaced(speeds + 12, 0x80000000u), "code 3"},
      {"a NaN zoom", withEffect(std::nan("")), "code 3"},
      {"an infinite zoom", withEffect(std::numeric_limits<double>::infinity()), "code 3"},
      {"a zoom no float holds", withEffect(1e300), "code 3"},
      {"a cut text", cut, "code 1"},
      {"a NaN zoom before a cut text", nanThenCut, "code 3"},
      {"a document nested 300 deep", withDocument(nested(300)), "Saved MessageSprite style document is not well-formed XML"},
      {"a document nested 200 deep", withDocument(nested(200)), ""},
      {"an empty document", withDocument(""), ""},
  };
  for (const Row &row : rows) {
    BVSMessageSprite *sprite = Global(2);
    EXPECT_EQ(Load(*sprite, row.bytes), row.expected) << row.name;
    EXPECT_EQ(sprite->messageRestorePending, row.expected.empty()) << row.name;
  }
  BVSMessageSprite *refused = Global(2);
  EXPECT_EQ(Load(*refused, withEffect(std::nan(""))), "code 3");
  EXPECT_EQ(refused->messageText, L"") << "a refused effect keeps the saved text out";
}

// Glyph-less escapes grow the kept text past what its record holds without filling the page:
// the front is cut at an element's start, so the save loads and the page looks the same.
TEST_F(SavedMessageSpriteTest, AKeptTextPastItsRecordKeepsItsEndAndLoads) {
  BVSMessageSprite *message = Global(1, 1080, 180);
  std::wstring tags;
  for (int i = 0; i < 250000; ++i) tags += L"\\c;FF4040:\\c:";
  ASSERT_EQ(tags.size(), 3250000u);
  for (int i = 0; i < 3; ++i) {
    uint32_t consumed = 0;
    ASSERT_EQ(Output(*message, tags, &consumed), "");
    ASSERT_EQ(consumed, tags.size());
  }
  ASSERT_EQ(Output(*message, L"\\c;FF4040:end"), "");
  const std::wstring &kept = message->messageText;
  EXPECT_LE(kept.size(), 8388608u);
  EXPECT_GT(kept.size(), 3250000u);
  EXPECT_EQ(kept.compare(0, 2, L"\\c"), 0) << "cut where an element starts";
  const std::wstring fed = tags + tags + tags + L"\\c;FF4040:end";
  EXPECT_EQ(fed.compare(fed.size() - kept.size(), kept.size(), kept), 0) << "the end is kept";
  EXPECT_TRUE(log.Has("MessageSprite kept text was cut", 3 + 2)) << log.All();

  std::string error;
  const std::vector<uint8_t> saved = Save(*message, &error);
  ASSERT_EQ(error, "");
  BVSMessageSprite *copy = Global(2);
  ASSERT_EQ(Load(*copy, saved), "");
  ASSERT_EQ(Failure(copy->ResolveLoadedReferences(&context)), "");
  EXPECT_EQ(copy->messageText, kept);
  EXPECT_EQ(Glyphs(*copy), Glyphs(*message));
  EXPECT_EQ(copy->GetBridge()->GetDecoration().rgbaBody, message->GetBridge()->GetDecoration().rgbaBody);

  // Counted in UTF-16 units, as the reader counts: a text the reader would refuse is not written.
  message->messageText.assign(4194305, static_cast<wchar_t>(0x1F600));
  EXPECT_TRUE(Save(*message, &error).empty());
  EXPECT_EQ(error, "code 3");
}

TEST_F(SavedMessageSpriteTest, TheCommitReplaysWhatFitsAndNeedsItsStyleManager) {
  BVSMessageSprite *message = Global(1);
  Attach(*message, L"dialogue");
  ASSERT_EQ(Output(*message, L"a long line of text"), "");
  const std::vector<uint8_t> saved = Save(*message);

  // A style name whose manager has gone: the commit fails and the restore stays pending.
  BVSMessageSprite *orphan = Global(2);
  orphan->styleName = L"dialogue";
  BVSMessageSprite *copy = Global(3);
  ASSERT_EQ(Load(*copy, Save(*orphan)), "");
  EXPECT_EQ(Failure(copy->ResolveLoadedReferences(&context)), "Saved MessageSprite style manager is unavailable");
  EXPECT_TRUE(copy->messageRestorePending);

  // A writable rectangle that holds only part of the text: what fits is shown and committed.
  std::vector<uint8_t> narrow = saved;
  const size_t rect = saved.size() - (4 + 2 * 19) - 40 - 16;
  ASSERT_EQ(Word(narrow, rect + 8), 319u);
  PutWord(narrow, rect + 8, 40);
  PutWord(narrow, rect + 12, 20);
  WriteSeed("narrow_rectangle", narrow);
  log.Clear();
  ASSERT_EQ(Load(*copy, narrow), "");
  ASSERT_EQ(Failure(copy->ResolveLoadedReferences(&context)), "");
  EXPECT_FALSE(copy->messageRestorePending);
  EXPECT_TRUE(log.Has("Saved MessageSprite text does not fit its restored writable rectangle", 3 + 2)) << log.All();  // level 3
  EXPECT_GT(copy->GetBridge()->GetItemCount(), 0u);
  EXPECT_LT(copy->messageText.size(), 19u);
  EXPECT_EQ(copy->messageText, std::wstring(L"a long line of text").substr(0, copy->messageText.size()));
}

}  // namespace
