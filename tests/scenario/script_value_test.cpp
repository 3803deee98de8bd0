/*
 * Checks script values that hold a Calmeth object, a Sorvath object or nothing, which GetKind
 * reports as 0, 1 and -1. The fixture starts both machines and supplies one context for each
 * language, cm and sv; a test passes one of them to the makers, member calls and XML calls to
 * choose the language. The tests go from null checks and makers through sharing and map members to
 * saving into an XML element and loading back. Texts are mostly compared through Utf8, which
 * flattens what is not ASCII, so the last test reads the Sorvath characters directly.
 */
#include <gtest/gtest.h>

#include "scenario/script/ngl_script_value.h"
#include "scenario_test_support.h"
#include "script_machines.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/types/l_value.h"
#include "system/xml/s_xml_document.h"

namespace {

using SellundraGL::NGLScriptContext;
using SellundraGL::NGLScriptValue;
using scenario_test::Utf8;

class ScriptValue : public scenario_test::ScriptMachines {};

TEST_F(ScriptValue, NullTestsOfEachKind) {
  NGLScriptValue none;
  EXPECT_TRUE(none.IsNull());
  EXPECT_EQ(none.GetKind(), -1);

  NGLScriptValue five;
  // The object pointer is null here, yet the value must not count as null: a primitive carries its
  // number in itself.
  Sorvath::LValue primitive(Sorvath::LType(Sorvath::LType::typeInt64), nullptr);
  primitive.SetInt(5);
  five.AssignSorvath(primitive);
  EXPECT_FALSE(five.IsNull());
  EXPECT_EQ(Utf8(five.ToString()), "5");

  NGLScriptValue nullObject;
  // With an object type, the same null pointer does make the value null.
  nullObject.AssignSorvath(Sorvath::LValue(Sorvath::LType(Sorvath::LType::typeObject), nullptr));
  EXPECT_TRUE(nullObject.IsNull());

  NGLScriptValue emptyReference;
  // A reference to nothing separates the two questions: the kind is Calmeth, the content null.
  Calmeth::CMObject *reference = cm.calmeth->NewReference(nullptr);
  emptyReference.AssignCalmeth(reference);
  // Gives back the test's own hold from NewReference, so the checks after it rest on what the
  // value itself holds.
  cm.calmeth->ReleaseObject(reference);
  EXPECT_EQ(emptyReference.GetKind(), 0);
  EXPECT_TRUE(emptyReference.IsNull());
  // Zero is a number, not null.
  EXPECT_FALSE(NGLScriptValue::FromInteger(cm, 0).IsNull());
}

TEST_F(ScriptValue, MakersFollowTheContextsLanguage) {
  // A context left at its defaults selects no language: its makers give kind -1 and empty text,
  // even for 42.
  NGLScriptContext neither;
  struct Row {
    const char *name;
    const NGLScriptContext *context;
    int32_t kind;
    std::string number, text;
  } rows[] = {{"calmeth", &cm, 0, "42", "abc"}, {"sorvath", &sv, 1, "42", "abc"}, {"none", &neither, -1, "", ""}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    NGLScriptValue number = NGLScriptValue::FromInteger(*row.context, 42);
    NGLScriptValue text = NGLScriptValue::FromString(*row.context, L"abc");
    EXPECT_EQ(number.GetKind(), row.kind);
    EXPECT_EQ(Utf8(number.ToString()), row.number);
    EXPECT_EQ(Utf8(text.ToString()), row.text);
    EXPECT_EQ(NGLScriptValue::NewMap(*row.context).GetKind(), row.kind);
    // Only a value with a language can be overwritten, here from 42 to 7.
    if (row.kind >= 0) {
      EXPECT_TRUE(number.SetInteger(7));
      EXPECT_EQ(Utf8(number.ToString()), "7");
    }
  }
}

TEST_F(ScriptValue, AssignSharesTheObjectAndKeepsItsOwnContext) {
  NGLScriptValue target;
  // Only the target gets a context and the source is asserted to have none, so a context left
  // after Assign must be the target's own.
  target.calmethContext = cm.calmeth;
  NGLScriptValue source = NGLScriptValue::FromString(cm, L"shared");
  ASSERT_EQ(source.calmethContext, nullptr);
  target.Assign(source);
  EXPECT_EQ(target.calmethContext, cm.calmeth);
  // Equal pointers show that the object is shared and not duplicated.
  EXPECT_EQ(target.calmethObject, source.calmethObject);
  EXPECT_EQ(target.GetKind(), 0);
  // Copy construction takes the context along as well, unlike Assign.
  NGLScriptValue copy(target);
  EXPECT_EQ(copy.calmethContext, cm.calmeth);
  // A Sorvath value over a Calmeth one lets the Calmeth object go.
  target.Assign(NGLScriptValue::FromString(sv, L"other"));
  EXPECT_EQ(target.GetKind(), 1);
  EXPECT_EQ(target.calmethObject, nullptr);
  EXPECT_EQ(Utf8(target.ToString()), "other");
  // The copy still holds the first object after the target has moved on to another.
  EXPECT_EQ(Utf8(copy.ToString()), "shared");
  // Clear drops the content but not the language: the kind stays 0 while the value becomes null.
  copy.Clear();
  EXPECT_EQ(copy.GetKind(), 0);
  EXPECT_TRUE(copy.IsNull());
}

TEST_F(ScriptValue, MapMembersInEachLanguage) {
  for (const NGLScriptContext *context : {&cm, &sv}) {
    SCOPED_TRACE(context->language);
    NGLScriptValue map = NGLScriptValue::NewMap(*context);
    ASSERT_FALSE(map.IsNull());
    map.SetMember(*context, L"flag", NGLScriptValue::FromString(*context, L"on"));
    EXPECT_EQ(Utf8(map.GetMember(*context, L"flag").ToString()), "on");
    // Asking for a name that was never set yields a null value.
    EXPECT_TRUE(map.GetMember(*context, L"missing").IsNull());
  }
}

// Loading with the update flag restores the held object in place, so every value sharing it
// sees the saved members; without the flag the value takes a new object of its own.
TEST_F(ScriptValue, AnUpdatingLoadRestoresTheSharedObjectInPlace) {
  for (const NGLScriptContext *context : {&cm, &sv}) {
    SCOPED_TRACE(context->language);
    NGLScriptValue map = NGLScriptValue::NewMap(*context);
    ASSERT_FALSE(map.IsNull());
    map.SetMember(*context, L"flag", NGLScriptValue::FromString(*context, L"on"));
    SSystem::SXMLDocument element;
    map.WriteXML(*context, &element);
    // The alias shares the map's object, so it shows whether a load changed that object or
    // replaced it.
    const NGLScriptValue alias(map);
    // Changed after the save, so that "on" can only come back from the element.
    map.SetMember(*context, L"flag", NGLScriptValue::FromString(*context, L"off"));

    map.ReadXML(*context, &element, true);
    EXPECT_EQ(Utf8(alias.GetMember(*context, L"flag").ToString()), "on");

    // Goes into the object both still share, so the alias turns "off" too; the plain load then
    // gives "on" to map alone.
    map.SetMember(*context, L"flag", NGLScriptValue::FromString(*context, L"off"));
    map.ReadXML(*context, &element, false);
    EXPECT_EQ(Utf8(map.GetMember(*context, L"flag").ToString()), "on");
    EXPECT_EQ(Utf8(alias.GetMember(*context, L"flag").ToString()), "off") << "a plain load takes a new object";
  }
}

TEST_F(ScriptValue, CalmethSavesAppendTheirElementAndLoadBack) {
  SSystem::SXMLDocument element;
  element.AddElement(L"first");
  element.AddElement(L"second");
  NGLScriptValue text = NGLScriptValue::FromString(cm, L"saved");
  text.WriteXML(cm, &element);
  // The attribute is the index of the saved child: "first" and "second" hold 0 and 1, so the value
  // lands at 2 and the count becomes 3.
  EXPECT_EQ(element.GetAttrInteger(L"calmeth", -1), 2);
  EXPECT_EQ(Utf8(element.GetAttrString(L"type")), "calmeth");
  ASSERT_EQ(element.GetChildCount(), 3u);

  NGLScriptValue loaded;
  // Gives the empty value kind 0 before loading, since one of kind -1 would read nothing.
  loaded.AssignCalmeth(nullptr);
  loaded.ReadXML(cm, &element, false);
  EXPECT_EQ(Utf8(loaded.ToString()), "saved");

  // An index past the children does nothing; a kind -1 value reads nothing.
  element.SetAttrInteger(L"calmeth", 9);
  loaded.ReadXML(cm, &element, false);
  EXPECT_EQ(Utf8(loaded.ToString()), "saved");
  NGLScriptValue none;
  none.ReadXML(cm, &element, false);
  EXPECT_EQ(none.GetKind(), -1);
  EXPECT_TRUE(none.IsNull());
}

TEST_F(ScriptValue, SorvathSavesWriteAnExpressionAndLoadIt) {
  SSystem::SXMLDocument element;
  NGLScriptValue number = NGLScriptValue::FromInteger(sv, 12);
  number.WriteXML(sv, &element);
  EXPECT_EQ(Utf8(element.GetAttrString(L"type")), "sorvath");
  EXPECT_EQ(Utf8(element.GetAttrString(L"json")), "12");
  // Starts from 0, so "12" can only come from the element.
  NGLScriptValue loaded = NGLScriptValue::FromInteger(sv, 0);
  loaded.ReadXML(sv, &element, false);
  EXPECT_EQ(Utf8(loaded.ToString()), "12");

  // A primitive has no object: it saves as "null", which loads as null.
  SSystem::SXMLDocument primitiveElement;
  Sorvath::LValue primitive(Sorvath::LType(Sorvath::LType::typeInt32), nullptr);
  primitive.SetInt(3);
  NGLScriptValue held;
  held.AssignSorvath(primitive);
  held.WriteXML(sv, &primitiveElement);
  EXPECT_EQ(Utf8(primitiveElement.GetAttrString(L"json")), "null");
  held.ReadXML(sv, &primitiveElement, false);
  EXPECT_TRUE(held.IsNull());
}

// The Sorvath text of a value: its characters, for a string value.
std::u32string SorvathText(const NGLScriptValue &value) {
  const Sorvath::LValue *held = value.GetSorvath();
  auto *text = held != nullptr ? dynamic_cast<Sorvath::LStringObj *>(held->m_pObject.Get()) : nullptr;
  return text != nullptr ? std::u32string(text->GetString().c_str()) : U"<none>";
}

// Scenario texts reach Sorvath as the characters they hold, whether the engine hands them over
// as whole characters or as its stored UTF-16 units: a saved string loads back as the same
// characters, and a member stored under a name is found by either form of it.
TEST_F(ScriptValue, SorvathTextsAboveTheBasicPlaneKeepTheirCharacters) {
  SSystem::SXMLDocument element;
  NGLScriptValue text = NGLScriptValue::FromString(sv, L"a\U0001F600\U0001D453");
  EXPECT_EQ(SorvathText(text), U"a\U0001F600\U0001D453");
  text.WriteXML(sv, &element);
  NGLScriptValue loaded = NGLScriptValue::FromInteger(sv, 0);
  loaded.ReadXML(sv, &element, false);
  EXPECT_EQ(SorvathText(loaded), U"a\U0001F600\U0001D453");

  // The pair D83D DE00 stands for 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, so two units must
  // arrive as one character.
  EXPECT_EQ(SorvathText(NGLScriptValue::FromString(sv, L"\xD83D\xDE00")), U"\U0001F600");
  NGLScriptValue map = NGLScriptValue::NewMap(sv);
  map.SetMember(sv, L"\xD835\xDC53", NGLScriptValue::FromString(sv, L"on"));
  EXPECT_EQ(Utf8(map.GetMember(sv, L"\U0001D453").ToString()), "on");
  // Writes by the whole character what was stored under its pair D835 DC53; the next read, by the
  // pair, must see "off".
  map.SetMember(sv, L"\U0001D453", NGLScriptValue::FromString(sv, L"off"));
  EXPECT_EQ(Utf8(map.GetMember(sv, L"\xD835\xDC53").ToString()), "off");
  // Had the two spellings made two members, this index would have a name, which Utf8 would show as
  // question marks.
  EXPECT_EQ(Utf8(map.GetElementName(1)), "");
}

}  // namespace
