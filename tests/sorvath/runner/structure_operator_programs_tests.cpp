// Binary operators of structures in whole programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

// A structure reached through a raw fetched address has no operator functions to call: the
// binary operator and the subscript are refused as operators, before any member call is
// compiled, and the program is not run.
TEST(SorvathStructureOperators, StructuresThroughFetchAddrRefuseTheirBinaryOperators) {
  const std::string declarations =
      "struct S { int a; int operator + (int b) const { return a + b; }"
      " int operator [] (int i) const { return a * 10 + i; } }\n"
      "S* p = new S[2];\n"
      "fetch_addr S* q = p;\n";
  struct Row {
    const char *use;
    const char *error;
  } rows[] = {
      {"int x = *q + 1;", "script.sv(4:14):error: 'S*' : fetch_addr ポインタから構造体の operator + を呼び出すことはできません"},
      {"int x = q[1] + 1;", "script.sv(4:16):error: 'S*' : fetch_addr ポインタから構造体の operator + を呼び出すことはできません"},
      {"int x = (*q)[1];", "script.sv(4:15):error: 'S*' : fetch_addr ポインタから構造体の operator [ を呼び出すことはできません"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.use);
    const auto ran = RunScript(declarations + row.use + "\n");
    EXPECT_EQ(ran.exitCode, 1);
    std::vector<std::string> errors;
    for (const std::string &line : ran.errors) {
      if (line.find(":error:") != std::string::npos) errors.push_back(line);
    }
    ASSERT_EQ(errors.size(), 1u) << ran.AllErrors();
    EXPECT_EQ(errors[0], std::string(row.error) + "\n");
  }
  // Through an ordinary pointer the same operators are called.
  const auto plain = RunScript(
      "struct S { int a; int operator + (int b) const { return a + b; }"
      " int operator [] (int i) const { return a * 10 + i; } }\n"
      "S* p = new S[2]; p[0].a = 4; p[1].a = 7;\n"
      "Console.print(\"\" + (*p + 1) + \" \" + (p[1] + 1) + \" \" + (*p)[2]);\n");
  EXPECT_EQ(plain.exitCode, 0) << plain.AllErrors();
  EXPECT_EQ(plain.out, "5 8 42");
}

// "=" onto a structure held in memory copies its bytes, the way ":=" does: the target is a
// copy afterwards, not a second name of the source.
TEST(SorvathStructureOperators, AssignmentCopiesAStructureIntoMemory) {
  struct Row {
    const char *name;
    const char *program;
    const char *out;
  } rows[] = {
      {"element from a variable", "S* p = new S[2]; p[1] = s; s.a = 1; Console.print(\"\" + p[1].a + \" \" + p[1].b);",
       "7 9"},
      {"through a dereference", "S* p = new S[2]; *p = s; s.b = 1; Console.print(\"\" + p[0].a + \" \" + p[0].b);",
       "7 9"},
      {"element from an element", "S* p = new S[3]; p[2] = s; p[0] = p[2]; p[2].a = 1; Console.print(\"\" + p[0].a);",
       "7"},
      {"inside a function", "void f(S* p, S v) { p[1] = v; } S* p = new S[2]; f(p, s); Console.print(\"\" + p[1].b);",
       "9"},
      {"through fetch_addr", "void g(S* p, S v) { fetch_addr S* q = p; q[0] = v; q[1] = q[0]; }\n"
       "S* p = new S[2]; g(p, s); Console.print(\"\" + p[1].a);",
       "7"},
  };
  for (const Row &row : rows) {
    const auto ran = RunScript(std::string("struct S { int a; int b; }\nS s; s.a = 7; s.b = 9;\n") + row.program + "\n");
    EXPECT_EQ(ran.exitCode, 0) << row.name << ": " << ran.AllErrors();
    EXPECT_EQ(ran.out, row.out) << row.name;
  }
}

// A structure held inline by a local variable is no storage "=" can fill: the store is refused
// as such, in a function's frame and in a block of the top level alike.
TEST(SorvathStructureOperators, AssigningToALocalStructureIsRefusedAsNoStorage) {
  for (const std::string &program : SorvathTest::InAFunctionAndAtTheTopLevel(
           "struct S { int a; }\n", "S s; S t; s.a = 3; t = s; Console.print(\"\" + t.a);")) {
    SCOPED_TRACE(program);
    const auto ran = RunScript(program);
    EXPECT_EQ(ran.exitCode, 1);
    ASSERT_EQ(ran.errors.size(), 1u) << ran.AllErrors();
    EXPECT_NE(ran.errors[0].find(":error: 代入の左辺式が有効な記憶領域ではありません"), std::string::npos)
        << ran.errors[0];
  }
}

// A structure's own ":=" runs for ":=" only; "=" copies the bytes without it.
TEST(SorvathStructureOperators, AssignmentCopiesBytesPastTheStructuresOwnStoreOperator) {
  const auto ran = RunScript(
      "struct S { int a; int b; void operator := (const S v) { a = 99; b = v.b; } }\n"
      "S s; s.a = 7; s.b = 9; S* p = new S[2];\n"
      "p[0] := s; p[1] = s;\n"
      "Console.print(\"\" + p[0].a + \" \" + p[0].b + \" \" + p[1].a + \" \" + p[1].b);\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "99 9 7 9");
}

// ":=" into a pointer to a structure: refused into constant memory (by the byte copy, or by an
// operator not allowed on constants) and through a raw fetched address; a const operator and
// the byte copy into writable memory compile and run.
TEST(SorvathStructureOperators, StoreThroughAPointerChecksConstMemoryAndRawAddresses) {
  const std::string plain = "struct S { int a; int b; }\n";
  const std::string own = "struct S { int a; int b; void operator := (const S v) { a = 99; b = v.b; } }\n";
  const std::string keeps = "struct S { int a; int b; void operator := (const S v) const { } }\n";
  struct Row {
    const char *name;
    std::string program;
    const char *error;  // null: runs and prints "ok"
  } rows[] = {
      {"byte copy into const memory", plain + "S s; const S* p = new S[2];\np := s;\n",
       "script.sv(3:6):error: const 修飾された記憶領域へ書き込もうとしています"},
      {"own operator into const memory", own + "S s; const S* p = new S[2];\np := s;\n",
       "script.sv(3:6):error: const な変数に対して ':=' 演算子を使用しています"},
      {"own operator through fetch_addr", own + "S s; S* p = new S[2]; fetch_addr S* q = p;\nq := s;\n",
       "script.sv(3:6):error: 'fetch_addr S*' : fetch_addr ポインタから構造体の operator := を呼び出すことはできません"},
      {"const operator into const memory", keeps + "S s; const S* p = new S[2];\np := s; Console.print(\"ok\");\n",
       nullptr},
      {"byte copy into memory", plain + "S s; s.b = 4; S* p = new S[2];\np := s; Console.print(p[0].b == 4 ? \"ok\" : \"lost\");\n",
       nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunScript(row.program);
    std::vector<std::string> errors;
    for (const std::string &line : ran.errors) {
      if (line.find(":error:") != std::string::npos) errors.push_back(line);
    }
    if (row.error == nullptr) {
      EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
      EXPECT_EQ(ran.out, "ok");
      continue;
    }
    EXPECT_EQ(ran.exitCode, 1);
    ASSERT_EQ(errors.size(), 1u) << ran.AllErrors();
    EXPECT_EQ(errors[0], std::string(row.error) + "\n");
  }
}

}  // namespace
