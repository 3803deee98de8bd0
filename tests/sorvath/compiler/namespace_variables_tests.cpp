/*
 * Runs scripts against variables that exist in the global namespace before compilation. Object
 * variables are declared with a value, while numbers live as raw bytes in the namespace's static
 * arrangement, which the fixture writes and reads directly. Scripts then read, assign and replace
 * them, and the tests compare script results, stored bytes and compile diagnostics. Const
 * variables are checked separately, because they fold into the code and refuse assignment.
 */
#include <gtest/gtest.h>
#include <cstring>

#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/vm/l_opcode.h"
#include "statement_run_fixture.h"

namespace {

using namespace Sorvath;

// Variables of the global namespace, as a host declares them before it compiles a script.
class SorvathNamespaceVariables : public sorvath_test::StatementRunTest {
 protected:
  // Sets up two string arrays, arguments with two elements and other with one, plus a const string
  // and three numbers. The expected results below depend on these values.
  void SetUp() override {
    StatementRunTest::SetUp();
    LNamespace &global = *vm().GetGlobal();
    LClass *strings = vm().GetArrayClassAs(vm().m_pStringClass);
    LObjPtr words = LObjPtr::Adopt(new LArrayObj(strings));
    for (const char32_t *w : {U"ab", U"cde"}) {
      // Writing at the current count appends. SetElementAt hands back the element it displaced,
      // and the caller has to release that reference.
      LObject *old = words->SetElementAt(words->GetElementCount(), new LStringObj(vm().m_pStringClass, LString(w)));
      LObject::ReleaseRef(&old);
    }
    global.DeclareObjectAs(U"arguments", ClassType(strings), words);
    LObjPtr other = LObjPtr::Adopt(new LArrayObj(strings));
    LObject *old = other->SetElementAt(0, new LStringObj(vm().m_pStringClass, LString(U"z")));
    LObject::ReleaseRef(&old);
    global.DeclareObjectAs(U"other", ClassType(strings), other);
    global.DeclareObjectAs(U"fixed", ClassType(vm().m_pStringClass, LType::modConst),
                           LObjPtr::Adopt(new LStringObj(vm().m_pStringClass, LString(U"four"))));
    AddData(U"count", LType(LType::typeInt32), 41);
    AddData(U"limit", LType(LType::typeInt64, LType::modConst), 1000);
    AddData(U"ratio", LType(LType::typeDouble), 0);
  }
  // Adds the member, then asks for its description to learn the byte offset it was given. The
  // value is copied in the width of its type. A double gets no value here, so the script assigns
  // ratio before reading it.
  void AddData(const char32_t *name, const LType &type, int64_t value) {
    LNamespace &global = *vm().GetGlobal();
    global.m_arrangeStatic.AddMember(name, type, 1);
    LArrangement::Desc desc;
    ASSERT_TRUE(global.m_arrangeStatic.GetDescAs(name, desc));
    auto buffer = global.m_arrangeStatic.GetBuffer();
    if (type.m_type == LType::typeInt32) {
      const auto v = static_cast<int32_t>(value);
      std::memcpy(buffer->data() + desc.offset, &v, sizeof v);
    } else if (type.m_type == LType::typeInt64) {
      std::memcpy(buffer->data() + desc.offset, &value, sizeof value);
    }
  }
  // Reads the bytes behind the script's back, so a test can tell a real store from a value the
  // compiler merely remembered.
  int32_t StoredCount() {
    LArrangement::Desc desc;
    vm().GetGlobal()->m_arrangeStatic.GetDescAs(U"count", desc);
    int32_t v = 0;
    std::memcpy(&v, vm().GetGlobal()->m_arrangeStatic.GetBuffer()->data() + desc.offset, sizeof v);
    return v;
  }
};

TEST_F(SorvathNamespaceVariables, ScriptsReadAndAssignTheGlobals) {
  struct Row {
    const char *name;
    const char32_t *text;
    int64_t a;
    int64_t result;
  } rows[] = {
      {"an object variable's element", U"return arguments[1].length();", 0, 3},
      {"its size", U"return sizeof(arguments);", 0, 2},
      {"a const object", U"return fixed.length();", 0, 4},
      {"::name reaches it", U"return ::arguments[0].length();", 0, 2},
      {"a data variable", U"return count + a;", 1, 42},
      {"a const data variable", U"return limit / 10;", 0, 100},
      {"assigned and read back", U"count = a * 2; return count;", 21, 42},
      {"compound assignment", U"count = 1; count += a; count++; return count;", 3, 5},
      {"a double", U"ratio = 2.5; ratio *= a; return long(ratio);", 4, 10},
      {"an object variable replaced", U"arguments = other; return sizeof(arguments) * 10 + arguments[0].length();", 0, 11},
      {"a local hides the global", U"long count = 7; return count;", 0, 7},
  };
  // The rows share one machine and run in order, so earlier assignments remain. The row expecting
  // 41 + 1 = 42 must come before count is assigned, and those reading the original arguments
  // before it is replaced. After that, one element and the length of z give 1 * 10 + 1 = 11.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome out = Run(row.text, row.a);
    EXPECT_FALSE(out.threw) << std::string(out.thrown.begin(), out.thrown.end());
    EXPECT_EQ(out.result, row.result);
  }
}

TEST_F(SorvathNamespaceVariables, AnAssignmentReachesTheNamespaceAndLaterReads) {
  Run(U"count = 5; return 0;");
  EXPECT_EQ(StoredCount(), 5);
  // A mutable global is read when the code runs, not when it compiles.
  LFunctionObj *read = Compile(U"return count;");
  // Another member joins the arrangement between compiling and running, and the function compiled
  // earlier must still find count.
  AddData(U"later", LType(LType::typeInt32), 0);
  Run(U"count = 9; return 0;");
  LValue a;
  a.m_type = LType(LType::typeInt64);
  // A result of 9 shows that the store made after compilation is seen; a folded read would have
  // returned the older 5.
  EXPECT_EQ(m_context->SyncCallFunction(read, &a, 1).m_valResult.AsInteger(0), 9);
}

TEST_F(SorvathNamespaceVariables, ConstGlobalsFoldAndRefuseStores) {
  Compile(U"return limit;");
  // The value 1000 is placed in the code, so no pointer to the namespace's storage is loaded.
  EXPECT_EQ(Count(opLoadPointer), 0);
  struct Row {
    const char *name;
    const char32_t *text;
    int code;
  } rows[] = {
      // A const data variable is its value: no storage.
      {"const data", U"limit = 1; return 0;", 107},
      {"const object", U"fixed = \"x\"; return 0;", 108},
      {"compound on const data", U"limit += 1; return 0;", 93},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Compile(row.text);
    ASSERT_FALSE(Codes().empty());
    // Only the first diagnostic is compared, since one refused store may lead to more.
    EXPECT_EQ(Codes().front(), row.code);
  }
}

}  // namespace
