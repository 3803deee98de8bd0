#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler_test_support.h"
#include "rxs2/classes/rxs_member_walk.h"
#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/core/rxs_custom_object.h"

namespace {

using namespace RXS;

class MemberRegistration : public rxs2test::CompilerWorld {};

// An object that stores members by name only: asked by string record, it answers "not
// implemented", so a copy must come by name.
class ByNameOnly : public tRXSDispatch {
 public:
  int32_t PropSet(uint32_t flags, const char16_t *membername, uint32_t *, const tRXSVariant *param,
                  iRXSDispatch2 *) override {
    stored.push_back({membername ? std::u16string(membername) : u"", flags, *param});
    return Ok;
  }
  struct Stored {
    std::u16string name;
    uint32_t flags;
    tRXSVariant value;
  };
  std::vector<Stored> stored;
};

TEST_F(MemberRegistration, CopiesInstanceMembersAndBindsMethodsToTheInstance) {
  CompileWith(u"x", u"class A {}", [](tRXSScriptBlock *block) {
    block->BeginContext(u"global", kContextTopLevel);
    auto *cls = static_cast<tRXSInterCodeContext *>(block->BeginContext(u"A", kContextClass));
    auto *method = new tRXSCustomObject;
    auto *other = new tRXSCustomObject;
    tRXSVariant v;
    v.SetObject(method, other);
    ASSERT_EQ(cls->PropSet(MemberFlag::MemberEnsure, u"m", nullptr, &v, cls), Ok);
    v = tRXSVariant::FromText(u"text");
    ASSERT_EQ(cls->PropSet(MemberFlag::MemberEnsure, u"s", nullptr, &v, cls), Ok);
    v = tRXSVariant::FromInteger(5);
    ASSERT_EQ(cls->PropSet(MemberFlag::MemberEnsure | MemberFlag::StaticMember, u"k", nullptr, &v, cls), Ok);
    ASSERT_EQ(cls->PropSet(MemberFlag::MemberEnsure | MemberFlag::HiddenMember, u"h", nullptr, &v, cls), Ok);

    // A plain object takes the members through the walk of them, a new class instance directly.
    for (const bool classInstance : {false, true}) {
      SCOPED_TRACE(classInstance ? "a class instance" : "a plain object");
      tRXSCustomObject *instance = classInstance ? new tRXSClassInstance : new tRXSCustomObject;
      cls->RegisterObjectMember(instance);
      tRXSVariant out;
      ASSERT_EQ(instance->PropGet(MemberFlag::IgnoreProperty, u"m", nullptr, &out, instance), Ok);
      EXPECT_EQ(out.Object(), method);
      EXPECT_EQ(out.Context(), instance);
      ASSERT_EQ(instance->PropGet(0, u"s", nullptr, &out, instance), Ok);
      EXPECT_EQ(rxs2test::U8(out.AsStringValue()), "text");
      EXPECT_EQ(instance->PropGet(0, u"k", nullptr, &out, instance), MemberNotFound);
      // A hidden member stays hidden in the copy: there, but not among the visible ones.
      bool shown = false;
      WalkVisibleMembers(instance, [&](const tRXSVariant &name, const tRXSVariant &, const tRXSVariant &) {
        shown |= rxs2test::U8(name.AsStringValue()) == "h";
      });
      EXPECT_FALSE(shown);
      EXPECT_EQ(instance->PropGet(0, u"h", nullptr, &out, instance), Ok);
      EXPECT_EQ(instance->MemberCount(), 3);
      out.Clear();
      instance->ClearMembers();
      instance->Release();
    }

    // An object without the string-record form takes each member by its name, itself as context.
    auto *byName = new ByNameOnly;
    cls->RegisterObjectMember(byName);
    ASSERT_EQ(byName->stored.size(), 3u);
    for (const ByNameOnly::Stored &member : byName->stored) {
      SCOPED_TRACE(rxs2test::U8(tRXSVariant::FromText(member.name.c_str()).AsStringValue()));
      EXPECT_EQ(member.flags & 0xA00u, 0xA00u);
      if (member.name == u"m") {
        EXPECT_EQ(member.value.Context(), byName);
      }
    }
    byName->stored.clear();
    byName->Release();
    method->Release();
    other->Release();
    block->EndContext();
    block->EndContext();
  });
}

}  // namespace
