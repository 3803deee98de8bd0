#include <dlfcn.h>
#include <gtest/gtest.h>
#include <regex.h>

#include <string>

#include "class_test_support.h"
#include "rxs2/classes/rxs_array.h"
#include "rxs2/classes/rxs_regexp.h"
#include "rxs_test_objects.h"
#include "rxs_test_support.h"

using namespace RXS;
using namespace rxs2test;

namespace {

class RxsRegExp : public ::testing::Test {
 protected:
  void SetUp() override { cls_ = new tRXSNC_RegExp; }
  void TearDown() override {
    cls_->Release();
    EndRegExp();
  }
  iRXSDispatch2 *Make(std::initializer_list<tRXSVariant> args) {
    std::vector<tRXSVariant> values(args);
    std::vector<tRXSVariant *> ptrs;
    for (auto &v : values) ptrs.push_back(&v);
    iRXSDispatch2 *r = nullptr;
    EXPECT_EQ(cls_->CreateNew(0, nullptr, nullptr, &r, int32_t(ptrs.size()), ptrs.data(), cls_), Ok);
    return r;
  }
  static std::string S(iRXSDispatch2 *o, const char16_t *member) { return U8(Get(o, member).AsStringValue()); }
  static std::string Listed(const tRXSVariant &array) {
    std::string s = "[";
    bool first = true;
    for (const tRXSVariant &v : GetArrayNI(array.Object())->Items) {
      s += (first ? "" : "|") + U8(v.AsStringValue());
      first = false;
    }
    return s + "]";
  }
  tRXSNC_RegExp *cls_ = nullptr;
};

TEST_F(RxsRegExp, ExecRecordsTheMatch) {
  iRXSDispatch2 *re = Make({Text(u"a(b)?c")});
  tRXSVariant r;
  ASSERT_EQ(Call(re, u"exec", {Text(u"xac")}, &r), Ok);
  EXPECT_EQ(Listed(r), "[ac|]");
  EXPECT_EQ(Get(re, u"index").Integer(), 1);
  EXPECT_EQ(Get(re, u"lastIndex").Integer(), 3);
  EXPECT_EQ(S(re, u"lastMatch"), "ac");
  EXPECT_EQ(S(re, u"lastParen"), "");
  EXPECT_EQ(S(re, u"leftContext"), "x");
  EXPECT_EQ(S(re, u"rightContext"), "");
  EXPECT_EQ(S(re, u"input"), "xac");
  EXPECT_EQ(Get(re, u"matches").Object(), r.Object());
  EXPECT_EQ(Get(cls_, u"last").Object(), re);
  tRXSVariant one = Int(1);
  EXPECT_EQ(re->PropSet(0, u"index", nullptr, &one, re), AccessDenied);
  re->Release();
}

// The match ends behind its furthest group, a look-ahead's included; match searches from the
// start like exec but records nothing.
TEST_F(RxsRegExp, LastIndexAndMatchWithoutRecording) {
  iRXSDispatch2 *re = Make({Text(u"a(?=(b))")});
  tRXSVariant r;
  ASSERT_EQ(Call(re, u"exec", {Text(u"xabc")}, &r), Ok);
  EXPECT_EQ(Listed(r), "[a|b]");
  EXPECT_EQ(Get(re, u"lastIndex").Integer(), 3);
  EXPECT_EQ(S(re, u"lastMatch"), "a");
  EXPECT_EQ(S(re, u"lastParen"), "b");
  EXPECT_EQ(S(re, u"rightContext"), "c");
  iRXSDispatch2 *other = Make({Text(u"^b")});
  tRXSVariant one = Int(1);
  ASSERT_EQ(other->PropSet(0, u"start", nullptr, &one, other), Ok);
  ASSERT_EQ(Call(other, u"match", {Text(u"ab")}, &r), Ok);
  EXPECT_EQ(Listed(r), "[b]");
  EXPECT_EQ(S(other, u"input"), "") << "match records nothing";
  EXPECT_EQ(Get(cls_, u"last").Object(), re) << "match leaves the last object";
  other->Release();
  re->Release();
}

TEST_F(RxsRegExp, GlobalTestMovesTheStart) {
  iRXSDispatch2 *re = Make({Text(u"a"), Text(u"g")});
  struct Step {
    int64_t found, index, lastIndex, start;
    const char *left, *right;
  } steps[] = {{1, 0, 1, 1, "", "XaY"}, {1, 2, 3, 3, "aX", "Y"}, {0, 3, 3, 3, "aXa", "Y"}};
  for (const Step &s : steps) {
    tRXSVariant r;
    ASSERT_EQ(Call(re, u"test", {Text(u"aXaY")}, &r), Ok);
    EXPECT_EQ(r.Integer(), s.found);
    EXPECT_EQ(Get(re, u"index").Integer(), s.index);
    EXPECT_EQ(Get(re, u"lastIndex").Integer(), s.lastIndex);
    EXPECT_EQ(Get(re, u"start").Integer(), s.start);
    EXPECT_EQ(S(re, u"leftContext"), s.left);
    EXPECT_EQ(S(re, u"rightContext"), s.right);
  }
  re->Release();
  re = Make({Text(u"^b")});
  tRXSVariant one = Int(1), r;
  ASSERT_EQ(re->PropSet(0, u"start", nullptr, &one, re), Ok);
  ASSERT_EQ(Call(re, u"exec", {Text(u"ab")}, &r), Ok);
  EXPECT_EQ(S(re, u"lastMatch"), "b") << "the searched text begins at the start";
  EXPECT_EQ(S(re, u"leftContext"), "a");
  tRXSVariant minus = Int(-1);
  re->PropSet(0, u"start", nullptr, &minus, re);
  ASSERT_EQ(Call(re, u"exec", {Text(u"ab")}, &r), Ok);
  EXPECT_EQ(Listed(r), "[]");
  EXPECT_EQ(S(re, u"leftContext"), "ab");
  re->Release();
}

TEST_F(RxsRegExp, ReplaceAndSplit) {
  struct Row {
    const char16_t *pattern, *flags, *target, *replacement, *result;
  } replaces[] = {{u"o", u"g", u"foo", u"$1", u"f$1$1"},
                  {u"o", u"", u"foo", u"$1", u"f$1o"},
                  {u"o", u"gi", u"FOO", u"0", u"F00"},
                  {u"x", u"g", u"foo", u"y", u"foo"}};
  for (const Row &row : replaces) {
    iRXSDispatch2 *re = Make({Text(row.pattern), Text(row.flags)});
    tRXSVariant r;
    ASSERT_EQ(Call(re, u"replace", {Text(row.target), Text(row.replacement)}, &r), Ok);
    EXPECT_EQ(U8(r.AsStringValue()), U8(std::u16string(row.result))) << U8(std::u16string(row.target));
    re->Release();
  }
  iRXSDispatch2 *re = Make({Text(u"(o)(x)?"), Text(u"g")});
  int calls = 0;
  tRXSVariant upper = MakeFunction([&](tRXSVariant *result, int32_t n, tRXSVariant **p, iRXSDispatch2 *) {
    ++calls;
    EXPECT_EQ(n, 1);
    EXPECT_EQ(Listed(*p[0]), "[o|o|]");
    result->SetString(u"0");
    return Ok;
  });
  tRXSVariant r;
  ASSERT_EQ(Call(re, u"replace", {Text(u"foo"), upper}, &r), Ok);
  EXPECT_EQ(U8(r.AsStringValue()), "f00");
  EXPECT_EQ(calls, 2);
  tRXSVariant failing = MakeFunction([](tRXSVariant *, int32_t, tRXSVariant **, iRXSDispatch2 *) { return Fail; });
  EXPECT_NE(ErrorText([&] { Call(re, u"replace", {Text(u"foo"), failing}, &r); }), "(no error)")
      << "a failing replacement is raised, not passed as success";
  re->Release();

  struct Split {
    const char16_t *target;
    bool purge;
    const char *pieces;
  } splits[] = {{u"a,b,,c", false, "[a|b||c]"}, {u"a,b,,c", true, "[a|b|c]"}, {u",a,", false, "[|a|]"},
                {u",a,", true, "[a]"},         {u"abc", false, "[abc]"},      {u"", false, "[]"}};
  re = Make({Text(u",")});
  for (const Split &s : splits) {
    ASSERT_EQ(Call(re, u"split", {Text(s.target), tRXSVariant(), Int(s.purge)}, &r), Ok);
    EXPECT_EQ(Listed(r), s.pieces) << U8(std::u16string(s.target)) << (s.purge ? " purged" : "");
  }
  EXPECT_EQ(GetArrayNI(r.Object())->Items.size(), 1u) << "the empty target gives one empty piece";
  re->Release();
}

TEST_F(RxsRegExp, CompilingAndItsErrors) {
  iRXSDispatch2 *re = Make({});
  tRXSVariant r;
  ASSERT_EQ(Call(re, u"test", {Text(u"abc")}, &r), Ok);
  EXPECT_EQ(r.Integer(), 0) << "no expression finds nothing";
  EXPECT_EQ(Call(re, u"_compile", {Text(u"abc")}), Fail);
  ASSERT_EQ(Call(re, u"_compile", {Text(u"//gi/a/b")}), Ok);
  ASSERT_EQ(Call(re, u"test", {Text(u"xA/B")}, &r), Ok);
  EXPECT_EQ(r.Integer(), 1);
  EXPECT_EQ(Get(re, u"start").Integer(), 4) << "global";
  EXPECT_EQ(ErrorText([&] { Call(re, u"compile", {Text(u"(")}); }), "end pattern with unmatched parenthesis");
  tRXSVariant zero = Int(0);
  re->PropSet(0, u"start", nullptr, &zero, re);
  ASSERT_EQ(Call(re, u"test", {Text(u"a/b")}, &r), Ok);
  EXPECT_EQ(r.Integer(), 0) << "a failed compile leaves no expression";
  iRXSDispatch2 *empty = Make({Text(u"")});
  ASSERT_EQ(Call(empty, u"test", {Text(u"abc")}, &r), Ok);
  EXPECT_EQ(r.Integer(), 0);
  empty->Release();
  re->Release();
}

// The flags text is read up to a "/": only i and g count, in any order.
TEST_F(RxsRegExp, FlagsStopAtASlashAndIgnoreOtherLetters) {
  struct Row {
    const char16_t *flags;
    int64_t found, start;
  } rows[] = {{u"gi", 1, 2}, {u"ig", 1, 2}, {u"mx", 0, 0}, {u"g/i", 0, 0}, {u"i/g", 1, 0}};
  for (const Row &row : rows) {
    iRXSDispatch2 *re = Make({Text(u"a"), Text(row.flags)});
    tRXSVariant r;
    ASSERT_EQ(Call(re, u"test", {Text(u"xA")}, &r), Ok);
    EXPECT_EQ(r.Integer(), row.found) << U8(std::u16string(row.flags));
    EXPECT_EQ(Get(re, u"start").Integer(), row.start) << U8(std::u16string(row.flags));
    re->Release();
  }
}

}  // namespace

// The regular-expression library also exports the POSIX names; opened privately, it leaves them
// to the C library for the rest of the process (GL drivers and the test framework call them).
TEST_F(RxsRegExp, ThePatternLibraryLeavesThePosixNamesToTheCLibrary) {
  iRXSDispatch2 *re = Make({Text(u"b+"), Text(u"g")});
  ASSERT_NE(re, nullptr);
  re->Release();
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "onig_new"), nullptr);
  regex_t posix;
  ASSERT_EQ(regcomp(&posix, "^[[:digit:]]{2}-x$", REG_EXTENDED | REG_NOSUB), 0);
  EXPECT_EQ(regexec(&posix, "42-x", 0, nullptr, 0), 0);
  EXPECT_EQ(regexec(&posix, "4-x", 0, nullptr, 0), REG_NOMATCH);
  regfree(&posix);
}
