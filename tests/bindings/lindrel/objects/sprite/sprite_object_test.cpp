// The Sprite object and its method table, called the way the execution context calls them.
#include <gtest/gtest.h>

#include <string>

#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "bindings/lindrel/objects/session_hooks.h"
#include "bindings/lindrel/objects/sprite/sprite_translation_hook.h"
#include "bindings/lindrel/objects/translation/translation_tables.h"
#include "sprite/sprite_method_fixture.h"

namespace {

using SpriteObjectTest = spritetest::SpriteMethodFixture;

// Checks the Sprite script object against its native sprite: how names and indices lead to
// handlers, who owns children, and which records survive Release, a restore or a failed call.
// Calls go through the fixture, which releases the previous result on each new call, so structures
// and strings taken from a result must be read before the next one. Several tests also look at the
// native sprite directly, because a script answer of 0 does not by itself show that something
// changed. The compatibility flags, the session hooks and the translation table live outside the
// sprite; the fixture resets the first, and the translation test has to clear the other two
// itself.
TEST_F(SpriteObjectTest, MethodNamesGiveTheirIndicesAndOtherNamesGoToTheResource) {
  auto sprite = NewSprite();
  const struct {
    const wchar_t *name;
    int32_t index;
  } rows[] = {{L"GetInfo", 1024}, {L"CreateZBuffer", 1031}, {L"AddSprite", 1062}, {L"SetMouseInterface", 1098},
              {L"AttachToneFilter", 1114}};
  for (const auto &row : rows) {
    // Starts at 0, which is no row's index, so the check below proves that the lookup wrote the
    // value.
    int32_t index = 0;
    EXPECT_EQ(sprite->ResolveMemberFunction(&context, &index, row.name), nullptr);
    EXPECT_EQ(index, row.index) << static_cast<int>(row.index);
  }
  int32_t index = 0;
  // Lookup is case-sensitive. A name the Sprite table does not have is passed on to Resource,
  // whose message comes back, and the index is set to -1.
  EXPECT_STREQ(sprite->ResolveMemberFunction(&context, &index, L"getinfo"), "Unknown Resource method");
  EXPECT_EQ(index, -1);
  // A null name is answered with the same message.
  EXPECT_STREQ(sprite->ResolveMemberFunction(&context, &index, nullptr), "Unknown Resource method");
}

TEST_F(SpriteObjectTest, IndicesWithoutAHandlerAndPastTheTableFail) {
  auto sprite = NewSprite();
  // The name CreateZBuffer resolves to 1031, but the entry has no handler, so the failure appears
  // at the call and not at the lookup.
  EXPECT_EQ(CallIndex(*sprite, 1031).Error(), "Sprite.CreateZBuffer is not connected to the Android graphics backend");
  // The same text is also left in the context as its error text.
  EXPECT_EQ(std::string(context.GetErrorText()), "Sprite.CreateZBuffer is not connected to the Android graphics backend");
  EXPECT_EQ(CallIndex(*sprite, 1094).Error(), "Sprite.GetButtonViewStyle is not connected to the Android graphics backend");
  // AttachToneFilter sits at 1114, so 1115 falls just past the table and gets a different error
  // from an entry without a handler.
  EXPECT_EQ(CallIndex(*sprite, 1115).Error(), "Invalid Sprite method index");
  // The message says that the number of function arguments does not match; this entry refuses a
  // list with one argument.
  EXPECT_EQ(CallIndex(*sprite, 1046, {Int(1)}).Error(), "関数の引数の数が一致しません。");
}

TEST_F(SpriteObjectTest, SpritesMadeAfterTheGameStartedAreHidden) {
  auto before = NewSprite();
  // The first flag affects only sprites created from now on, which is why one sprite is made on
  // each side of this call. The fixture's constructor turns both flags off again for the next
  // test.
  BVSSpriteObjects::ApplySpriteCompatibility(true, false);
  auto after = NewSprite();
  EXPECT_EQ(Call(*before, L"IsVisible").Integer(), -1);
  EXPECT_EQ(Call(*after, L"IsVisible").Integer(), 0);
  EXPECT_EQ(Call(*after, L"SetVisible", {Int(1)}).Integer(), 0);
  EXPECT_EQ(Call(*after, L"IsVisible").Integer(), -1);
  // 256 is full transparency. The visible flag set above is still on, yet IsVisible answers 0.
  EXPECT_EQ(Call(*after, L"SetTransparency", {Int(256)}).Integer(), 0);
  EXPECT_EQ(Call(*after, L"IsVisible").Integer(), 0) << "fully transparent counts as hidden";
}

TEST_F(SpriteObjectTest, AddSpriteRefusesCyclesAndMovesAChildBetweenParents) {
  auto root = NewSprite();
  auto middle = NewSprite();
  auto leaf = NewSprite();
  ASSERT_EQ(Call(*root, L"AddSprite", {Int(0), middle.get()}).Integer(), 0);
  ASSERT_EQ(Call(*middle, L"AddSprite", {Int(0), leaf.get()}).Integer(), 0);
  // The chain is root > middle > leaf, so putting root under leaf would close a loop. The next
  // line covers the shortest loop, a sprite under itself.
  EXPECT_EQ(Call(*leaf, L"AddSprite", {Int(0), root.get()}).Error(), "Sprite parenting would create a cycle");
  EXPECT_EQ(Call(*root, L"AddSprite", {Int(0), root.get()}).Error(), "Sprite parenting would create a cycle");
  EXPECT_EQ(Call(*root, L"AddSprite", {Int(0), Int(3)}).Error(), "Sprite child argument must be a Sprite");
  // The leaf is still under middle here. Adding it to root takes it away from middle first, so it
  // never has two parents, and the first argument becomes its native priority.
  ASSERT_EQ(Call(*root, L"AddSprite", {Int(4), leaf.get()}).Integer(), 0);
  EXPECT_EQ(leaf->GetNative()->GetParent(), root->GetNative());
  EXPECT_EQ(middle->GetNative()->GetChildCount(), 0u);
  EXPECT_EQ(leaf->GetNative()->GetPriority(), 4);
}

TEST_F(SpriteObjectTest, DestroyingAParentLeavesScriptChildrenAliveAndParentless) {
  auto root = NewSprite();
  auto leaf = NewSprite();
  ASSERT_EQ(Call(*root, L"AddSprite", {Int(0), leaf.get()}).Integer(), 0);
  root.reset();
  // The child belongs to its own script object, so the parent's end only detaches it. A parent
  // pointer left behind would dangle.
  EXPECT_EQ(leaf->GetNative()->GetParent(), nullptr);
  auto other = NewSprite();
  ASSERT_EQ(Call(*other, L"AddSprite", {Int(0), leaf.get()}).Integer(), 0);
  // The opposite order: the child ends while its parent lives on, and must remove itself from the
  // parent's list.
  leaf.reset();
  EXPECT_EQ(other->GetNative()->GetChildCount(), 0u) << "a destroyed child leaves its parent first";
}

TEST_F(SpriteObjectTest, ReleaseKeepsScriptChildrenDropsOtherChildrenAndResetsTheRecords) {
  auto sprite = NewSprite();
  auto scripted = NewSprite();
  ASSERT_EQ(Call(*sprite, L"CreateSprite", {Int(1), Int(32), Int(16)}).Integer(), 0);
  EXPECT_EQ(sprite->createdFormat, 1);
  ASSERT_EQ(Call(*sprite, L"AddSprite", {Int(0), scripted.get()}).Integer(), 0);
  auto *item = new MovenaGL::MGLSprite();  // an item built from a skin page: no script owner
  // Gives the sprite one child of each kind, one with a script object and one owned only by the
  // tree.
  sprite->GetNative()->AddOwnedChild(item);
  sprite->SetItemIntegerProperty(L"item", L"priority", 3);
  ASSERT_EQ(sprite->GetNative()->GetChildCount(), 2u);
  const int32_t recorded[4] = {3, 4, 10, 12};  // as an AttachImage of a part of an image leaves it
  sprite->RecordImageSource(nullptr, 0, recorded, nullptr);
  EXPECT_EQ(Call(*sprite, L"Release").Integer(), 0);
  // The item is deleted by Release, so its pointer must not be used from here on. The scripted
  // child stays attached.
  ASSERT_EQ(sprite->GetNative()->GetChildCount(), 1u);
  EXPECT_EQ(sprite->GetNative()->GetChildAt(0), scripted->GetNative());
  EXPECT_EQ(sprite->GetNative()->GetBuffer(), nullptr);
  // Back to the values that mean nothing is recorded: -1 for format and frame, and 0, 0, -1, -1
  // for the rectangle.
  EXPECT_EQ(sprite->createdFormat, -1);
  EXPECT_EQ(sprite->imageSourceFrame, -1);
  EXPECT_EQ(sprite->imageSourceRect[0], 0);
  EXPECT_EQ(sprite->imageSourceRect[1], 0);
  EXPECT_EQ(sprite->imageSourceRect[2], -1);
  EXPECT_EQ(sprite->imageSourceRect[3], -1);
  EXPECT_EQ(sprite->itemProperties.GetCount(), 0u);

  // A restore empties the sprite without losing the records it has just read.
  ASSERT_EQ(Call(*sprite, L"CreateSprite", {Int(1), Int(32), Int(16)}).Integer(), 0);
  sprite->SetItemIntegerProperty(L"item", L"priority", 3);
  sprite->RecordImageSource(nullptr, 0, recorded, nullptr);
  // While this is set, Release still frees the image but leaves the created size, the image source
  // and the item properties alone. It is switched off again straight after the call.
  sprite->restoring = true;
  EXPECT_EQ(Call(*sprite, L"Release").Integer(), 0);
  sprite->restoring = false;
  EXPECT_EQ(sprite->GetNative()->GetBuffer(), nullptr);
  EXPECT_EQ(sprite->createdFormat, 1);
  EXPECT_EQ(sprite->createdWidth, 32);
  EXPECT_EQ(sprite->imageSourceFrame, 0);
  // Still the third value of the recorded rectangle, not the -1 that an ordinary Release leaves.
  EXPECT_EQ(sprite->imageSourceRect[2], 10);
  EXPECT_EQ(sprite->itemProperties.GetCount(), 1u);
}

TEST_F(SpriteObjectTest, CreateSpriteChecksTheSizeAndPicksTheDepthFromTheFormat) {
  auto sprite = NewSprite();
  // The refused sizes are a zero width, a width of 16385 and a zero height.
  for (const auto &size : {std::pair<int, int>{0, 16}, {16385, 16}, {16, 0}}) {
    // Cleared for each size, so a line from an earlier round cannot satisfy the check.
    log.Clear();
    // A refused size answers 0 just as success does. Only the absent buffer and the warning in the
    // log tell the two apart.
    EXPECT_EQ(Call(*sprite, L"CreateSprite", {Int(1), Int(size.first), Int(size.second)}).Integer(), 0);
    EXPECT_EQ(sprite->GetNative()->GetBuffer(), nullptr);
    const std::string line = "LegacyLindrel: CreateSprite: size " + std::to_string(size.first) + "x" +
                             std::to_string(size.second) + " is not valid; the sprite stays empty";
    EXPECT_TRUE(log.Has(line, SDL_LOG_PRIORITY_WARN)) << log.All();
  }
  // Format 2 gives an image 8 bits deep, format 1 one of 32 bits.
  ASSERT_EQ(Call(*sprite, L"CreateSprite", {Int(2), Int(16), Int(8)}).Integer(), 0);
  MovenaGL::MGLImageBufferInfo info{};
  ASSERT_EQ(sprite->GetImage()->GetImageInfo(&info), 0);
  EXPECT_EQ(info.depth, 8u);
  EXPECT_EQ(info.width, 16u);
  // A second CreateSprite replaces the first image, so the image is asked for again before its
  // info is read.
  ASSERT_EQ(Call(*sprite, L"CreateSprite", {Int(1), Int(16), Int(8)}).Integer(), 0);
  ASSERT_EQ(sprite->GetImage()->GetImageInfo(&info), 0);
  EXPECT_EQ(info.depth, 32u);
}

TEST_F(SpriteObjectTest, PositionsAreScaledByTheCoordinateUnit) {
  auto sprite = NewSprite();
  BVSStructure *point = nullptr;
  sprite->GetNative()->SetPosition(1.5, -2.75);
  point = static_cast<BVSStructure *>(FollowReferences(Call(*sprite, L"GetPosition").value));
  ASSERT_NE(point, nullptr);
  // Truncation goes towards zero: 1.5 gives 1 and -2.75 gives -2, where rounding down would give
  // -3.
  EXPECT_EQ(point->GetMemberInteger(L"x", 0), 1) << "unit 1 truncates";
  EXPECT_EQ(point->GetMemberInteger(L"y", 0), -2);
  // After these flags are set, script coordinates count 65536 to the pixel, while the native
  // position stays as it was.
  BVSStructure *param = Keep(spritetest::MakeRecord(L"SpriteParam", {{L"nFlags", 0x41}}));
  ASSERT_EQ(Call(*sprite, L"SetParameter", {param}).Integer(), 0);
  // Fetched again, because the SetParameter call released the earlier structure.
  point = static_cast<BVSStructure *>(FollowReferences(Call(*sprite, L"GetPosition").value));
  // 1.5 * 65536 = 98304 and -2.75 * 65536 = -180224, so the fraction that was cut off before is
  // now kept.
  EXPECT_EQ(point->GetMemberInteger(L"x", 0), 98304);
  EXPECT_EQ(point->GetMemberInteger(L"y", 0), -180224);
  ASSERT_EQ(Call(*sprite, L"MovePosition", {Int(65536), Int(32768)}).Integer(), 0);
  // The unit is divided out on the way in: 65536 gives 1.0 and 32768 gives 0.5. MovePosition sets
  // the position and does not add to it; otherwise x would be 2.5.
  EXPECT_DOUBLE_EQ(sprite->GetNative()->GetParameter().vDst[0], 1.0);
  EXPECT_DOUBLE_EQ(sprite->GetNative()->GetParameter().vDst[1], 0.5);
}

TEST_F(SpriteObjectTest, ItemPropertiesAreRecordedOnlyForNamedItems) {
  auto sprite = NewSprite();
  auto *item = new MovenaGL::MGLSprite();
  item->SetId(SSystem::SString(L"list"));
  sprite->GetNative()->AddOwnedChild(item);
  // Without a path the call acts on the sprite itself, whose own state holds the value, so no item
  // record is made.
  EXPECT_EQ(Call(*sprite, L"SetTransparency", {Int(40)}).Integer(), 0);
  EXPECT_EQ(sprite->GetNative()->GetParameter().nTransparency, 40);
  EXPECT_EQ(sprite->itemProperties.GetCount(), 0u) << "the sprite itself records nothing";
  EXPECT_EQ(Call(*sprite, L"SetTransparency", {Int(70), Text(L"list")}).Integer(), 0);
  EXPECT_EQ(item->GetParameter().nTransparency, 70);
  EXPECT_EQ(Call(*sprite, L"GetTransparency", {Text(L"list")}).Integer(), 70);
  // A getter for an item that does not exist answers 0 and raises no error, so a script cannot
  // tell it from a transparency of 0.
  EXPECT_EQ(Call(*sprite, L"GetTransparency", {Text(L"none")}).Integer(), 0);
  // Ids are matched with their case, so LIST does not find list. The call still answers 0, as a
  // successful one does.
  EXPECT_EQ(Call(*sprite, L"SetTransparency", {Int(9), Text(L"LIST")}).Integer(), 0);
  ASSERT_EQ(sprite->itemProperties.GetCount(), 1u) << "a path that names no item records nothing";
  BVSHash *properties = sprite->GetItemPropertyHash(L"list");
  BVSObject *value = FollowReferences(properties->Find(L"transparency"));
  ASSERT_NE(value, nullptr);
  // Still 70: the 9 sent to LIST reached neither the item nor its record.
  EXPECT_EQ(static_cast<BVSInteger *>(value)->GetValue(), 70);
}

TEST_F(SpriteObjectTest, InternalReferencesByNegativeIndex) {
  auto sprite = NewSprite();
  EXPECT_NE(sprite->GetElementAt(-1), nullptr);
  // Negative indices reach the references a sprite holds internally, such as the image source at
  // -2 and the tone filter at -6. The addresses are those of the sprite's own members, so they
  // last as long as the sprite.
  EXPECT_EQ(sprite->GetElementAt(-2), &sprite->imageSourceRef);
  EXPECT_EQ(sprite->GetElementAt(-6), &sprite->toneFilterRef);
  // This slot is empty until the sprite has callback state, so code that walks the negative
  // indices must accept null.
  EXPECT_EQ(sprite->GetElementAt(-7), nullptr) << "no callback state yet";
  EXPECT_EQ(sprite->GetElementAt(-11), nullptr);
}

TEST_F(SpriteObjectTest, AssignAndDuplicateCopyImageAndParameters) {
  auto source = NewSprite();
  auto target = NewSprite();
  source->GetNative()->SetPosition(7, 9);
  // Anything that is not a Sprite is refused with a message, and null gets the same one.
  EXPECT_STREQ(target->Assign(&context, Int(3)), "Sprite assignment requires a Sprite");
  EXPECT_EQ(target->Assign(&context, nullptr), std::string("Sprite assignment requires a Sprite"));
  // Copying a sprite onto itself is accepted; a null result means no error.
  EXPECT_EQ(source->CopyFrom(source.get()), nullptr);
  // The caller owns what Duplicate returns. The pointer obtained by the cast below is only a view
  // of the same object and must not be deleted separately.
  std::unique_ptr<BVSObject> copy(source->Duplicate());
  ASSERT_NE(copy, nullptr);
  auto *duplicate = static_cast<BVSSprite *>(copy->DynamicCast(BSL_RUNTIME_CLASS(BVSSprite)));
  ASSERT_NE(duplicate, nullptr);
  // The position set on the source, (7, 9), travels with the copy.
  EXPECT_DOUBLE_EQ(duplicate->GetNative()->GetParameter().vDst[0], 7.0);
  EXPECT_DOUBLE_EQ(duplicate->GetNative()->GetParameter().vDst[1], 9.0);
}

}  // namespace

namespace {

// Global because the hook is a plain function pointer with no place for user data.
std::u32string gSpriteShownText;

// Takes zero-terminated 32-bit characters and keeps only the latest text. Clearing first means
// that null leaves an empty string, not the previous one.
void SpriteShownTextHook(const std::uint32_t *text) {
  gSpriteShownText.clear();
  for (; text != nullptr && *text != 0; ++text) gSpriteShownText.push_back(static_cast<char32_t>(*text));
}

TEST_F(SpriteObjectTest, SetSpriteTextShowsAndReportsTheTranslation) {
  BVSScriptObjects::SessionHooks hooks;
  hooks.item_text = &SpriteShownTextHook;
  BVSScriptObjects::InstallSessionHooks(hooks);
  BVSTranslation::TranslationTables patch;
  // The table is keyed by the whole original text.
  patch.byText[L"こんにちは"] = L"Hello";
  BVSTranslation::InstallTranslationTables(std::move(patch));
  auto sprite = NewSprite();
  EXPECT_EQ(Call(*sprite, L"SetSpriteText", {Text(L""), Text(L"こんにちは")}).Integer(), 0);
  // The hook receives the translated text, not the one the script passed.
  EXPECT_EQ(gSpriteShownText, U"Hello");
  BVSObject *recorded = FollowReferences(sprite->GetItemPropertyHash(L"")->Find(L"text"));
  ASSERT_NE(recorded, nullptr);
  // The record holds the translation too, so the original wording cannot be read back from it.
  EXPECT_EQ(std::wstring(static_cast<BVSString *>(recorded)->GetText()), L"Hello");
  // A text without an entry in the table is passed on unchanged.
  EXPECT_EQ(Call(*sprite, L"SetSpriteText", {Text(L""), Text(L"other")}).Integer(), 0);
  EXPECT_EQ(gSpriteShownText, U"other");
  // The table and the hooks outlive the fixture. Left installed, they would translate and report
  // text set by later tests in the same process.
  BVSTranslation::ClearTranslationTable();
  BVSScriptObjects::InstallSessionHooks(BVSScriptObjects::SessionHooks());
}

}  // namespace
