// The basic-form parser: document sections, resources through producers, and the builder.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "common/movenaglx/sprite/form/mglx_basic_form_parser.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_stretch_frame.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sub_form.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_track_bar.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_parser_error_interface.h"
#include "system/xml/s_xml_document.h"
#include "tests/movenaglx_sprite/form/form_test_support.h"

namespace form_test {
namespace {

using MovenaGL::MGLBasicFormParser;
using SSystem::SXMLDocument;

// Resources by name, owned by the test.
class MapResourceProducer : public MovenaGL::MGLResourceProducer {
 public:
  SSystem::SObject *GetResource(const wchar_t *name) override {
    ++asked;
    // The key is a std::wstring built from the name, so the name must not be null; an unknown name
    // gives null instead of adding an empty entry, as operator[] would.
    auto found = objects.find(name);
    return found != objects.end() ? found->second : nullptr;
  }
  // The map deletes nothing, so whatever a test enters here must outlive every lookup made through
  // the producer.
  std::map<std::wstring, SSystem::SObject *> objects;
  int asked = 0;
};

// Parsers and forms are locals of the test bodies, so the documents and the fallback producer held
// here outlive them, and element pointers that a parser hands out stay valid to the end of the
// test.
class FormParserTest : public FormTest {
 protected:
  // Reads a UTF-8 document; the document stays with the fixture.
  SXMLDocument *Document(const std::string &text) {
    auto document = std::make_unique<SXMLDocument>();
    // The text is const but the file is given a writable pointer, so it reads from a local copy
    // that lives until ReadDocument has returned.
    std::string bytes = text;
    SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
    SSystem::SParserErrorInterface quiet;
    document->ReadDocument(&file, &quiet, -1);
    // The vector holds pointers, so when it grows only those move; documents returned by earlier
    // calls keep their addresses.
    documents_.push_back(std::move(document));
    return documents_.back().get();
  }
  // Wraps the given sections in the root element the parser insists on, and resolves resources
  // against the fixture's fallback. The result is LoadDocument's own: 0 when the document was
  // taken, 1 when it was refused.
  int32_t Load(MGLBasicFormParser *parser, const std::string &body) {
    return parser->LoadDocument(Document("<tez4_basic_form>" + body + "</tez4_basic_form>"), &fallback_);
  }
  std::vector<std::unique_ptr<SXMLDocument>> documents_;
  MapResourceProducer fallback_;
};

TEST_F(FormParserTest, OnlyBasicFormDocumentsLoad) {
  MGLBasicFormParser parser;
  // The refused document holds a well-formed forms section with the id 'a', so only its root tag
  // can be the reason. The lookup two lines further on shows that nothing was taken from it in
  // spite of the refusal.
  EXPECT_EQ(parser.LoadDocument(Document("<skin><forms><form id=\"a\"/></forms></skin>"), nullptr), 1);
  EXPECT_EQ(parser.LoadDocument(nullptr, nullptr), 1);
  EXPECT_EQ(parser.FindFormDefinition(L"a"), nullptr);
  // The root element itself may be given.
  SXMLDocument *document = Document("<tez4_basic_form><forms><form id=\"a\"/></forms></tez4_basic_form>");
  // Elements are SXMLDocument nodes themselves, so the parser accepts either the document node
  // above the root or the root element.
  EXPECT_EQ(parser.LoadDocument(document->FindElement(SXMLDocument::xmlTag, L"tez4_basic_form"), nullptr), 0);
  EXPECT_NE(parser.FindFormDefinition(L"a"), nullptr);
  // The tag of the node that is passed decides: a forms section is refused even though it comes
  // from a valid document and lies below the right root.
  EXPECT_EQ(parser.LoadDocument(document->FindElement(SXMLDocument::xmlTag, L"tez4_basic_form")
                                    ->FindElement(SXMLDocument::xmlTag, L"forms"),
                                nullptr),
            1);
}

TEST_F(FormParserTest, SectionsKeepTheirFirstElementAndLaterIds) {
  MovenaGL::MGLImage *first = Solid(4, 4), *second = Solid(4, 4);
  fallback_.objects[L"img_a"] = first;
  fallback_.objects[L"img_b"] = second;
  MGLBasicFormParser parser;
  // Each section here tests one rule about repeats: a rectangle without an id, two rectangles
  // sharing the id 'r', a second resources section, and two styles sharing the id 's'.
  ASSERT_EQ(Load(&parser,
                 "<forms><form id='f'/></forms>"
                 "<rectangles><rect x='1'/><rect id='r' x='1' y='2'/><rect id='r' x='5' width='7'/></rectangles>"
                 "<resources><image id='pic' src='a.png'/></resources>"
                 "<resources><image id='other' src='b.png'/></resources>"
                 "<styles><button id='s' imgset='one'/><check id='s' imgset='two'/></styles>"),
            0);
  const MGLBasicFormParser::Rectangle *rect = parser.FindRectangle(L"r");
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->x, 5);
  // The later rectangle replaces the earlier one as a whole. The first 'r' had y='2', but the
  // second gives no y, so the value falls back to 0 and is not merged.
  EXPECT_EQ(rect->y, 0);
  EXPECT_EQ(rect->width, 7);
  // The rectangle without an id must not become reachable under the empty name.
  EXPECT_EQ(parser.FindRectangle(L""), nullptr);
  EXPECT_EQ(parser.FindImage(L"other", nullptr), nullptr);  // the second section is not read
  ASSERT_NE(parser.FindStyle(L"s"), nullptr);
  // Styles go the opposite way from rectangles: with a repeated id the first element wins, so 's'
  // is the button and not the check.
  EXPECT_TRUE(SSystem::IsXmlTag(parser.FindStyle(L"s"), L"button"));  // the first of two stays found

  // A later document adds and replaces.
  fallback_.objects[L"pic"] = first;
  // The parser keeps its definitions between loads. The form 'f' is defined again with a width of
  // 9 and 'g' is new, so two ids are listed, not three.
  ASSERT_EQ(Load(&parser, "<forms><form id='g'/><form id='f' width='9'/></forms>"), 0);
  SSystem::SStringArray ids;
  parser.ListForms(ids);
  ASSERT_EQ(ids.GetLength(), 2u);
  EXPECT_EQ(parser.FindFormDefinition(L"f")->GetAttrInteger(L"width", 0), 9);
}

TEST_F(FormParserTest, ResourcesComeFromTheParserItsParentOrTheFallback) {
  MovenaGL::MGLImage *shared = Solid(4, 4), *parentImage = Solid(4, 4);
  MapResourceProducer parent;
  parent.objects[L"from_parent"] = parentImage;
  fallback_.objects[L"shared"] = shared;
  // A producer is an SObject too, so it can be handed out under a resource name; FindImage has to
  // check the type of what it found before returning it as an image.
  fallback_.objects[L"noise"] = &parent;  // not an image
  MGLBasicFormParser parser;
  // Of the set's four children only the first two become entries: the third has no ref_id and the
  // fourth is not an image element. The resource 'missing' is declared although no producer knows
  // it yet.
  ASSERT_EQ(Load(&parser,
                 "<resources><image id='shared' src='x.png'/><sound id='noise' src='x.ogg'/>"
                 "<image id='missing' src='nowhere.png'/></resources>"
                 "<image_sets><image_set id='set' duration='40'>"
                 "<image ref_id='shared' frame_id='normal'/><image ref_id='later' frame_id='focus'/>"
                 "<image frame_id='skipped'/><other ref_id='shared'/></image_set></image_sets>"),
            0);
  // Loading has already fetched the object from the fallback, so the lookup succeeds even with no
  // producer passed in.
  EXPECT_EQ(parser.FindImage(L"shared", nullptr), shared);
  EXPECT_EQ(parser.GetResource(L"shared"), shared);
  EXPECT_EQ(parser.FindImage(L"noise", nullptr), nullptr);  // a sound is no image
  EXPECT_EQ(parser.GetResource(L"missing"), nullptr);

  MovenaGL::MGLBasicFormImageSet *set = parser.FindImageSet(L"set");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->duration, 40);
  // An entry whose image can't be found is kept with a null image, so the positions of the others
  // don't shift. Its entry id is the ref_id 'later', not the frame_id 'focus'.
  ASSERT_EQ(set->GetEntryCount(), 2u);
  EXPECT_EQ(set->GetImage(0), shared);
  EXPECT_EQ(set->GetEntryId(1), L"later");
  EXPECT_EQ(set->GetImage(1), nullptr);

  // Resolving fills what was left empty from the fallback and rebinds the sets.
  MovenaGL::MGLImage *late = Solid(4, 4);
  fallback_.objects[L"missing"] = late;
  // Resources a producer couldn't supply at load time aren't lost: the name stays declared, and a
  // later ResolveResources asks again.
  EXPECT_EQ(parser.ResolveResources(&fallback_), 0);
  EXPECT_EQ(parser.GetResource(L"missing"), late);

  // With a parent, the parent answers instead of the fallback.
  parser.SetParentProducer(&parent);
  // The document never declares 'from_parent'; the lookup passes beyond the parser's own resources
  // to the parent.
  EXPECT_EQ(parser.FindImage(L"from_parent", nullptr), parentImage);
  EXPECT_EQ(parser.QueryResource(L"only_fallback", &fallback_), nullptr);
  // Producers chained into a ring stop instead of recursing without end.
  MGLBasicFormParser other;
  // Each parser is now the other's parent, so a search for an unknown name would go round for good
  // unless the lookup notices that it is already under way.
  other.SetParentProducer(&parser);
  parser.SetParentProducer(&other);
  EXPECT_EQ(parser.GetResource(L"nothing"), nullptr);
  // The local 'other' is destroyed before 'parser', so the link is cut first and 'parser' is not
  // left pointing at a dead producer.
  parser.SetParentProducer(nullptr);
}

TEST_F(FormParserTest, StyleElementChoosesTheClassAndTheItemElementThePlace) {
  fallback_.objects[L"n"] = Solid(16, 16);
  MGLBasicFormParser parser;
  // The style and the item disagree on purpose. The item is a button with x='10', while its style
  // is a check with x='99'; the style supplies the kind and the image set, and the item supplies
  // the place. The picture names a style that doesn't exist, so its own tag has to decide its
  // kind.
  ASSERT_EQ(Load(&parser,
                 "<resources><image id='n'/></resources>"
                 "<image_sets><image_set id='btn'><image ref_id='n' frame_id='normal'/></image_set></image_sets>"
                 "<styles><check id='big' imgset='btn' x='99' id2='z'/></styles>"
                 "<forms><form id='main' x='3' y='4' width='640' height='480'>"
                 "<button id='sound' style='big' x='10' y='20' width='5'/>"
                 "<unknown id='skipped'/>"
                 "<image id='pic' image='n' style='none' x='1'/>"
                 "<gauge_bar id='g' image='n' vertical='1'/>"
                 "</form></forms>"),
            0);
  MGLBasicForm form;
  ASSERT_EQ(parser.BuildForm(&form, L"main", &fallback_), 0);
  // A failed build leaves the form alone: the checks below still find the place, size and three
  // items of the build before it.
  EXPECT_EQ(parser.BuildForm(&form, L"absent", &fallback_), 1);
  EXPECT_EQ(form.x, 3);
  EXPECT_EQ(form.height, 480);
  // The form asks the parser for its resources, so the parser has to outlive the form's lookups;
  // here it is declared first and destroyed last.
  EXPECT_EQ(form.GetProducer(), &parser);
  // The form element has four children, and the unknown one is dropped without failing the build.
  EXPECT_EQ(form.GetItemCount(), 3u);
  auto *button = BSLCast<MGLBasicForm::Button>(form.FindItem(L"sound"));
  ASSERT_NE(button, nullptr);
  // A check is built as a Button with the toggle flag set rather than as a class of its own, which
  // is why the cast to Button succeeds.
  EXPECT_TRUE(button->toggle);
  EXPECT_TRUE(button->hitTestable);
  EXPECT_EQ(button->GetImage(), fallback_.objects[L"n"]);
  EXPECT_EQ(button->x, 10);
  // The place is stored twice: as the integer x and y from the document and as the float position,
  // here 20 from y='20'. Both have to be filled by the build.
  EXPECT_FLOAT_EQ(button->position[1], 20);
  EXPECT_EQ(button->width, 5);
  EXPECT_EQ(form.FindItem(L"skipped"), nullptr);
  auto *picture = BSLCast<MGLBasicForm::Image>(form.FindItem(L"pic"));
  ASSERT_NE(picture, nullptr);
  EXPECT_NE(picture->GetImage(), nullptr);
  auto *gauge = BSLCast<MGLBasicForm::GaugeBar>(form.FindItem(L"g"));
  ASSERT_NE(gauge, nullptr);
  EXPECT_TRUE(gauge->vertical);
  // The document gives no maximum, so this is the default a gauge starts with.
  EXPECT_EQ(gauge->maximum, 256u);
}

TEST_F(FormParserTest, PathsReachOnlyItemsBuiltBefore) {
  fallback_.objects[L"t"] = Solid(10, 10);
  MGLBasicFormParser parser;
  // Order in the document matters, because items are built from top to bottom and a path finds
  // only what exists by then. 'early' names the bar before it is built and gets no link; 'late'
  // and 'list' come after it. The C++ literal '\\bar' reaches the parser as one backslash and the
  // name.
  ASSERT_EQ(Load(&parser,
                 "<resources><image id='t'/></resources>"
                 "<image_sets><image_set id='thumb'><image ref_id='t' frame_id='normal'/></image_set></image_sets>"
                 "<forms><form id='main'>"
                 "<imgsel id='early' track_bar='bar'/>"
                 "<track_bar id='bar' imgset='thumb' width='100' height='10'/>"
                 "<imgsel id='late' track_bar='\\bar' imgset='thumb'/>"
                 "<form id='list' scrollable='vert' scroll_bar='bar'/>"
                 "<form id='strip' scrollable='horz'/>"
                 "<form id='plain'/>"
                 "</form></forms>"),
            0);
  MGLBasicForm form;
  ASSERT_EQ(parser.BuildForm(&form, L"main", &fallback_), 0);
  auto *bar = BSLCast<MGLBasicForm::TrackBar>(form.FindItem(L"bar"));
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->hitTestable);
  EXPECT_NE(bar->GetImage(), nullptr);
  EXPECT_EQ(bar->GetBackSelector(), form.FindItem(L"late"));
  auto *list = BSLCast<MGLBasicForm::SubForm>(form.FindItem(L"list"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetScrollBar(), bar);
  EXPECT_TRUE(list->scrollable);
  EXPECT_TRUE(list->vertical);
  auto *strip = BSLCast<MGLBasicForm::SubForm>(form.FindItem(L"strip"));
  // A direction of 'vert' or 'horz' switches scrolling on, and the vertical flag then tells the
  // axis. Without the attribute, as in 'plain', scrolling stays off.
  EXPECT_TRUE(strip->scrollable);
  EXPECT_FALSE(strip->vertical);
  EXPECT_FALSE(BSLCast<MGLBasicForm::SubForm>(form.FindItem(L"plain"))->scrollable);
}

TEST_F(FormParserTest, SubFormBuffersOnlyOverAnInnerFormWithASize) {
  MGLBasicFormParser parser;
  // The four items vary one condition each: 'a' shows a form without a size, 'b' has everything,
  // 'c' doesn't ask for a buffer, and 'd' has margins of two thousand million.
  ASSERT_EQ(Load(&parser,
                 "<forms><form id='empty'/><form id='sized' width='50' height='30'/>"
                 "<form id='main'>"
                 "<form id='a' form='empty' buffered='1' margin_left='4' margin_top='4'/>"
                 "<form id='b' form='sized' buffered='1' margin_left='4' margin_top='2' margin_right='6'/>"
                 "<form id='c' form='sized' margin_left='4'/>"
                 "<form id='d' form='sized' buffered='1' margin_right='2000000000' margin_bottom='2000000000'/>"
                 "</form></forms>"),
            0);
  MGLBasicForm form;
  ASSERT_EQ(parser.BuildForm(&form, L"main", nullptr), 0);
  auto *a = BSLCast<MGLBasicForm::SubForm>(form.FindItem(L"a"));
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->buffered);
  // Margins belong to the buffer, so when none is made they stay 0 even though the document gives
  // 4.
  EXPECT_EQ(a->margins[0], 0);
  auto *b = BSLCast<MGLBasicForm::SubForm>(form.FindItem(L"b"));
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->buffered);
  EXPECT_EQ(b->margins[0], 4);
  int32_t size[2];
  MovenaGL::mglFormImageSize(b->GetBufferImage(), size);
  // The buffer covers the inner form and its margins: 50 + 4 + 6 = 60 wide and 30 + 2 + 0 = 32
  // high.
  EXPECT_EQ(size[0], 60);
  EXPECT_EQ(size[1], 32);
  EXPECT_EQ(b->GetInnerForm()->GetOwnerItem(), b);
  EXPECT_EQ(BSLCast<MGLBasicForm::SubForm>(form.FindItem(L"c"))->margins[0], 0);
  // A buffer of a document's absurd size is refused, not allocated.
  EXPECT_FALSE(BSLCast<MGLBasicForm::SubForm>(form.FindItem(L"d"))->buffered);
}

TEST_F(FormParserTest, ItemImagesOfOneBuildShareOneBudget) {
  MGLBasicFormParser parser;
  ASSERT_EQ(Load(&parser,
                 "<forms><form id='sized' width='50' height='30'/>"
                 "<form id='main'><form id='a' form='sized' buffered='1'/></form></forms>"),
            0);
  // The whole budget in one image, then nothing more; sides past 32 bits never count.
  EXPECT_FALSE(parser.ReserveItemImage(uint64_t{1} << 32, 1));
  // The budget counts pixels: 8192 x 8192 is 67108864, and as one more pixel is refused
  // afterwards, that is exactly the whole of it.
  EXPECT_TRUE(parser.ReserveItemImage(8192, 8192));
  EXPECT_FALSE(parser.ReserveItemImage(1, 1));
  // A new build starts with the whole budget again.
  MGLBasicForm form;
  ASSERT_EQ(parser.BuildForm(&form, L"main", nullptr), 0);
  EXPECT_TRUE(BSLCast<MGLBasicForm::SubForm>(form.FindItem(L"a"))->buffered);
  EXPECT_FALSE(parser.ReserveItemImage(8192, 8192));  // the buffer of 50 x 30 is counted
  // The buffer took 50 x 30 = 1500 pixels, leaving 67107364. This image needs 67100672 and fits,
  // which also shows that the refused request before it used up nothing.
  EXPECT_TRUE(parser.ReserveItemImage(8192, 8191));
}

TEST_F(FormParserTest, FormsNamingThemselvesOrNestingTooDeepBuildNothing) {
  MGLBasicFormParser parser;
  // The form 'loop' contains an item that shows 'loop' again. The frame comes after it in the
  // document, so finding the frame proves that only the offending item was dropped and the build
  // went on.
  std::string forms = "<forms><form id='loop'><form id='self' form='loop'/><stretch_frame id='frame' "
                      "inner_margin_left='3' inner_margin_right='4' inner_margin_bottom='2'/></form>";
  // A chain of 300 forms, each holding the next.
  for (int i = 0; i < 300; ++i) {
    forms += "<form id='f" + std::to_string(i) + "'><form id='next' form='f" + std::to_string(i + 1) + "'/></form>";
  }
  ASSERT_EQ(Load(&parser, forms + "</forms>"), 0);
  MGLBasicForm loop;
  ASSERT_EQ(parser.BuildForm(&loop, L"loop", nullptr), 0);
  EXPECT_EQ(loop.FindItem(L"self"), nullptr);
  auto *frame = BSLCast<MGLBasicForm::StretchFrame>(loop.FindItem(L"frame"));
  ASSERT_NE(frame, nullptr);
  // The frame's size is the sum of opposite inner margins: 3 + 4 = 7 across, and 0 + 2 = 2 down,
  // as the top margin isn't given.
  EXPECT_EQ(frame->frameWidth, 7);
  EXPECT_EQ(frame->frameHeight, 2);

  MGLBasicForm chain;
  // Reaching the nesting limit is no error: the build returns 0 and the chain simply ends early.
  // The chain has to be longer than kMaxFormNesting for the limit to be what ends it.
  ASSERT_EQ(parser.BuildForm(&chain, L"f0", nullptr), 0);
  uint32_t depth = 0;
  // The count includes the outermost form, because the increment runs after each form visited,
  // also for the last one, whose missing 'next' ends the loop.
  for (MGLBasicForm *at = &chain; at != nullptr; ++depth) {
    auto *next = BSLCast<MGLBasicForm::SubForm>(at->FindItem(L"next"));
    at = next != nullptr ? next->GetInnerForm() : nullptr;
  }
  EXPECT_EQ(depth, MGLBasicFormParser::kMaxFormNesting);

  // Forms naming the next form twice over would make 2^40 forms: the build stops at its
  // item budget.
  std::string fan = "<forms>";
  for (int i = 0; i < 40; ++i) {
    const std::string next = "f" + std::to_string(i + 1);
    fan += "<form id='f" + std::to_string(i) + "'><form id='a' form='" + next + "'/><form id='b' form='" + next +
           "'/></form>";
  }
  MGLBasicFormParser fanParser;
  ASSERT_EQ(Load(&fanParser, fan + "</forms>"), 0);
  MGLBasicForm fanned;
  ASSERT_EQ(fanParser.BuildForm(&fanned, L"f0", nullptr), 0);
  uint64_t built = 0;
  // The built forms are walked with a list of pending ones instead of recursion, so the depth of
  // the tree doesn't matter to the test.
  std::vector<MGLBasicForm *> pending{&fanned};
  while (!pending.empty()) {
    MGLBasicForm *at = pending.back();
    pending.pop_back();
    for (const wchar_t *name : {L"a", L"b"}) {
      auto *sub = BSLCast<MGLBasicForm::SubForm>(at->FindItem(name));
      if (sub == nullptr) continue;
      // Counted before looking at the inner form, because an item uses up budget whether or not a
      // form could be built inside it. Every item here is named 'a' or 'b', so none escapes the
      // count.
      ++built;
      if (sub->GetInnerForm() != nullptr) pending.push_back(sub->GetInnerForm());
    }
  }
  EXPECT_EQ(built, MGLBasicFormParser::kMaxBuiltItems);
}

TEST_F(FormParserTest, AtlasPacksTheImagesOfOtherProducers) {
  for (const wchar_t *id : {L"p", L"q", L"r"}) fallback_.objects[id] = Solid(20, 10, 0xFF336699);
  MGLBasicFormParser parser;
  ASSERT_EQ(Load(&parser, "<resources><image id='p'/><image id='q'/><image id='r'/></resources>"), 0);
  EXPECT_EQ(parser.BuildImageAtlas(2048, 4), 0u);  // fewer images than asked for
  // The second argument is the least number of images worth packing. Three are available, so
  // asking for 4 makes no atlas and asking for 3 makes one.
  EXPECT_EQ(parser.BuildImageAtlas(2048, 3), 1u);
  MovenaGL::MGLRect place{};
  for (const wchar_t *id : {L"p", L"q", L"r"}) {
    auto *image = BSLCast<MovenaGL::MGLImageObject>(fallback_.objects[id]);
    EXPECT_EQ(image->GetReferenceRectOfAtlas(&place, -1), 0);
    uint32_t argb = 0;
    // The pixel (19, 9) is the last of a 20 x 10 image, read in the image's own coordinates; a
    // wrong offset into the atlas would show here first.
    EXPECT_EQ(MovenaGL::MGLImage::GetPixelARGB(image, &argb, 19, 9), 0);
    EXPECT_EQ(argb, 0xFF336699u);  // still shows its own pixels, now from the atlas
  }
}

// Stands in for the message sprite's builder: records the element it was given.
const SXMLDocument *g_messageStyleSeen = nullptr;

MGLBasicForm::Item *BuildRecordedMessage(MGLBasicFormParser *, MGLBasicForm *, const SXMLDocument *style,
                                         const SXMLDocument *, MovenaGL::MGLResourceProducer *) {
  // Kept so the test can compare addresses: the builder must get the very style element that
  // FindStyle returns, not the item's element.
  g_messageStyleSeen = style;
  auto *item = new MGLBasicForm::Image();
  return item;
}

TEST_F(FormParserTest, SpriteItemsComeFromRegisteredBuilders) {
  // A side is rounded up to a power of two: 300 becomes 512, 128 is one already and stays, and 0
  // gives 1 so that no side is ever empty.
  EXPECT_EQ(MGLBasicFormParser::AtlasSide(300), 512u);
  EXPECT_EQ(MGLBasicFormParser::AtlasSide(100), 128u);
  EXPECT_EQ(MGLBasicFormParser::AtlasSide(128), 128u);
  EXPECT_EQ(MGLBasicFormParser::AtlasSide(0), 1u);
  SXMLDocument *talk = Document("<message><arrange left='0' top='0' width='300' height='100'/></message>");
  uint32_t atlas[2] = {0, 0};
  // Each side is rounded by itself from the arrange element, so 300 x 100 gives 512 x 128 and not
  // a square.
  MGLBasicFormParser::MessageAtlasSize(talk->FindElement(SXMLDocument::xmlTag, L"message"), atlas);
  EXPECT_EQ(atlas[0], 512u);
  EXPECT_EQ(atlas[1], 128u);

  MGLBasicFormParser parser;
  // The tag 'any' means nothing to the parser; the style 'talk' is a message element, and its tag
  // is what selects the builder.
  ASSERT_EQ(Load(&parser,
                 "<styles><message id='talk' width='300'/></styles>"
                 "<forms><form id='main'><text id='t'/><any id='m' style='talk'/></form></forms>"),
            0);
  MGLBasicForm without;
  ASSERT_EQ(parser.BuildForm(&without, L"main", nullptr), 0);
  EXPECT_EQ(without.GetItemCount(), 0u);  // nothing registered: skipped

  // Registration is static and so shared by all parsers. Passing null after the build takes the
  // builder out again, so it doesn't leak into other tests.
  MGLBasicFormParser::RegisterItemBuilder(L"message", &BuildRecordedMessage);
  MGLBasicForm with;
  ASSERT_EQ(parser.BuildForm(&with, L"main", nullptr), 0);
  MGLBasicFormParser::RegisterItemBuilder(L"message", nullptr);
  EXPECT_NE(with.FindItem(L"m"), nullptr);
  EXPECT_EQ(g_messageStyleSeen, parser.FindStyle(L"talk"));
}

}  // namespace
}  // namespace form_test
