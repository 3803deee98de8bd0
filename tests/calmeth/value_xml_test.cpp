// The XML form of values: written, turned into text, parsed and read back.
#include <vector>

#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/number/cm_integer.h"
#include "calmeth/values/reference/cm_reference.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "calmeth_fixture.h"
#include "system/file/s_smart_buffer.h"
#include "system/string/s_parser_error_interface.h"
#include "system/xml/s_xml_document.h"

namespace {

using Calmeth::CMContext;
using Calmeth::CMObject;

class ValueXML : public CalmethTest::CalmethTestBase {
 protected:
  // The value's element as XML text.
  std::string WriteText(CMObject *value) {
    // The wrapper gives the value's element a parent with a known tag, which ReadText looks for.
    SSystem::SXMLDocument root;
    root.SetTag(L"root");
    CMContext::WriteObjectXML(value, ctx_, &root);
    SSystem::SSmartBuffer buffer;
    root.WriteDocument(&buffer, 0, 1);
    std::string text(buffer.GetLength(), '\0');
    // Writing leaves the position at the end, so without going back the read would find nothing.
    buffer.Seek(0, SSystem::SeekBegin);
    buffer.Read(text.data(), text.size());
    return text;
  }
  // The value the first element of the parsed text stands for.
  CMObject *ReadText(const std::string &text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
    SSystem::SXMLDocument document;
    SSystem::SParserErrorInterface quiet;
    document.ReadDocument(&file, &quiet, 1);
    SSystem::SXMLDocument *root = document.FindElement(SSystem::SXMLDocument::xmlTag, L"root");
    // Text that yields no root element counts as no value.
    if (root == nullptr) return nullptr;
    for (uint32_t i = 0; i < root->GetChildCount(); ++i) {
      SSystem::SXMLDocument *child = root->GetChildAt(i);
      // Children of other types, such as text between the tags, are passed over. The document is
      // local, so the value must not depend on it once returned.
      if (child->type == SSystem::SXMLDocument::xmlTag) return CMContext::LoadObjectFromXML(ctx_, child);
    }
    return nullptr;
  }
  // The value's reference passes to the object; the one DefineMember returns is given back here.
  void Define(CMObject *object, const wchar_t *name, CMObject *value) {
    ctx_->ReleaseObject(object->DefineMember(ctx_, name, value));
  }
};

TEST_F(ValueXML, AnObjectOfMixedValuesWritesReadsAndWritesTheSame) {
  auto *object = new Calmeth::CMGenericObject(ctx_->GetCachedClass(Calmeth::kCachedObject));
  Define(object, L"i", ctx_->NewInteger(-5, 3));
  // Holds the characters XML has to escape, next to one outside ASCII.
  Define(object, L"t", ctx_->NewString(L"テ<x>&\"y\""));
  CMObject *array = ctx_->NewArray(9, nullptr);
  ctx_->ReleaseObject(array->SetElement(ctx_, 0, ctx_->NewNumber(2.5)));
  // Index 1 is skipped, so the form also has to carry an empty place in the middle of an array.
  ctx_->ReleaseObject(array->SetElement(ctx_, 2, ctx_->NewBoolean(true)));
  ctx_->ReleaseObject(array->SetElement(ctx_, 3, ctx_->NewInt32Number(7)));
  Define(object, L"a", array);
  auto *inner = new Calmeth::CMGenericObject(ctx_->GetCachedClass(Calmeth::kCachedObject));
  // Both the target and the declared class of the pointer have to survive; the class is checked
  // separately below.
  Define(inner, L"p", ctx_->NewPointer(ctx_->NewString(L"q"), ctx_->GetCachedClass(Calmeth::kCachedString)));
  Define(inner, L"n", nullptr);
  Define(object, L"o", inner);

  const std::string first = WriteText(object);
  CMObject *read = ReadText(first);
  ASSERT_NE(read, nullptr) << first;
  EXPECT_EQ(TextOf(read), TextOf(object));
  // Equal texts alone could hide a lost type, so the value read back must also give the same XML.
  EXPECT_EQ(WriteText(read), first);
  CMObject *readInner = read->GetMember(ctx_, L"o");
  CMObject *pointer = readInner->GetMember(ctx_, L"p");
  EXPECT_EQ(static_cast<Calmeth::CMPointer *>(pointer)->GetDeclaredClass(), ctx_->GetCachedClass(Calmeth::kCachedString));
  ctx_->ReleaseObject(pointer);
  ctx_->ReleaseObject(readInner);
  // The binary form of the same object reads back the same too.
  const std::vector<uint8_t> bytes = WriteRecord(read);
  CMObject *again = ReadRecord(bytes);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(WriteRecord(again), bytes);
  EXPECT_EQ(TextOf(again), TextOf(object));
  // The array, the inner object and their contents go with the outer object, which took them over.
  // The cast gives the braced list a single element type.
  for (CMObject *each : {static_cast<CMObject *>(object), read, again}) ctx_->ReleaseObject(each);
}

TEST_F(ValueXML, ScalarsKeepTheirFormsAndTheBooleanTagReadsAsTheBooleanClass) {
  struct Row {
    // Numbers and Integers are separate kinds even for equal values: -2 is a Number here and -1 an
    // Integer. The text is what the value gives after reading, with nine digits kept of 1/3.
    CMObject *value;
    const char *text;
  } rows[] = {{ctx_->NewNumber(1.0 / 3), "0.333333333"}, {ctx_->NewNumber(1e10), "1.E+10"},
              {ctx_->NewInt32Number(-2), "-2"},           {ctx_->NewInteger(-1, 7), "-1"},
              {ctx_->NewInteger(65535, 4), "65535"},     {ctx_->NewBoolean(true), "true"},
              {ctx_->NewString(L""), ""}};
  for (const Row &row : rows) {
    const std::string text = WriteText(row.value);
    CMObject *read = ReadText(text);
    ASSERT_NE(read, nullptr) << text;
    EXPECT_EQ(read->GetKind(), row.value->GetKind()) << text;
    EXPECT_EQ(TextOf(read), row.text) << text;
    // Only an Integer has the finer integer kind, so the cast depends on this check.
    if (row.value->GetKind() == Calmeth::kKindInteger) {
      EXPECT_EQ(static_cast<Calmeth::CMInteger *>(read)->GetIntegerKind(),
                static_cast<Calmeth::CMInteger *>(row.value)->GetIntegerKind())
          << text;
    }
    EXPECT_EQ(WriteText(read), text);
    ctx_->ReleaseObject(read);
    ctx_->ReleaseObject(row.value);
  }
  // Written by hand with the capitalised tag and the value in an attribute.
  CMObject *boolean = ReadText("<root><Boolean boolean=\"true\"/></root>");
  ASSERT_NE(boolean, nullptr);
  EXPECT_EQ(boolean->GetKind(), Calmeth::kKindBoolean);
  EXPECT_TRUE(boolean->GetBoolean());
  ctx_->ReleaseObject(boolean);
}

TEST_F(ValueXML, ATypedArrayReadsBackAsAnArrayThatStillConverts) {
  CMObject *texts = ctx_->NewArray(0x7FFFFFFF, ctx_->GetCachedClass(Calmeth::kCachedString));
  ctx_->ReleaseObject(texts->SetElement(ctx_, 0, ctx_->NewString(L"a")));
  CMObject *read = ReadText(WriteText(texts));
  ASSERT_NE(read, nullptr);
  // The class field is the plain Array class although the array was made for strings. The element
  // type is kept apart from it, as the refused store below shows.
  EXPECT_EQ(read->GetClassField(), ctx_->GetCachedClass(Calmeth::kCachedArray));
  EXPECT_EQ(SSystem::SString(read->GetScriptClassName()).Compare(L"Array"), 0);
  // An Integer does not convert to String, so the store fails and leaves its message pending.
  ctx_->ReleaseObject(read->SetElement(ctx_, 1, ctx_->NewInteger(1, 7)));
  EXPECT_EQ(PendingMessage(), "String へ型変換できません");
  ctx_->ClearPendingException();
  // The trailing comma is a second, empty place: the refused store left the array one longer but
  // put no value there.
  EXPECT_EQ(TextOf(read), "[\"a\",]");
  ctx_->ReleaseObject(read);
  ctx_->ReleaseObject(texts);
}

TEST_F(ValueXML, MalformedElementsReadAsNullOrEmptyWithoutLargeAllocations) {
  struct Row {
    const char *name;
    const char *text;
    const char *expected;
  } rows[] = {
      {"bare array", "<root><Array/></root>", "[]"},
      {"a length the children cannot cover", "<root><Array limit=\"9\"><elements length=\"1000000\"/></Array></root>",
       "<none>"},
      {"an unknown tag", "<root><Nothing/></root>", "<none>"},
      {"a member without child", "<root><Object><member id=\"m\"/></Object></root>", "{}"},
      {"a member tagged null", "<root><Object><member id=\"m\"><null/></member></Object></root>", "{}"},
  };
  for (const Row &row : rows) {
    CMObject *read = ReadText(row.text);
    EXPECT_EQ(TextOf(read), row.expected) << row.name;
    ctx_->ReleaseObject(read);
  }
  // 300 nested arrays built in memory (a parsed text stops deeper already): the bound of
  // value nesting cuts the innermost ones to null.
  SSystem::SXMLDocument top;
  top.SetTag(L"Array");
  SSystem::SXMLDocument *at = &top;
  // Each round fills in one array of a single element and steps into that element. The top one and
  // 299 added ones make 300 arrays; the last round adds the closing null.
  for (int i = 0; i < 300; ++i) {
    at->SetAttrInteger(L"limit", 1);
    SSystem::SXMLDocument *elements = at->AddElement(L"elements");
    elements->SetAttrInteger(L"length", 1);
    at = elements->AddElement(i + 1 < 300 ? L"Array" : L"null");
  }
  CMObject *read = CMContext::LoadObjectFromXML(ctx_, &top);
  ASSERT_NE(read, nullptr);
  int depth = 0;
  // ElementAt lends its result, so the walk releases nothing, and the cast holds because each
  // level is an array.
  for (CMObject *each = read; each != nullptr; each = static_cast<Calmeth::CMArray *>(each)->ElementAt(0)) ++depth;
  // The same depth at which nested binary records are cut.
  EXPECT_EQ(depth, 256);
  // One release is enough: each array holds the next one.
  ctx_->ReleaseObject(read);
}

}  // namespace
