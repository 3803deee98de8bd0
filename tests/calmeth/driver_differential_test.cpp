// The same statements run by every driver of the interpreter: walked at the top level, in a
// top-level loop, in a function, in a function called from a loop and in a method, each with
// the compiled forms on and off. Every run must end with the same value or the same error and
// leave the same program state behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiled_cases.h"

namespace CalmethTest {
namespace {

// Globals of every kind the statements touch, and their state as one text.
const char *const kPrelude =
    "long g = 7; long[] ga = new long[3]; int[] gi = new int[3]; byte[] gb = new byte[3];\n"
    "boolean[] gz = new boolean[2];\n"
    "class P { public long a; public long b; public int c; public byte d; public P o;\n"
    "  public long get() { return a; } public void set(long v) { a = v; } }\n"
    "class Q { public const long c = 2; public long v; public String s = \"q\"; }\n"
    "P gp = new P(); P gn = null; P[] gq = new P[2]; const long gk = 3; Q gc = new Q(); String[] gt = new String[2];\n"
    "HashMap gm = new HashMap(); String gs = \"ab\"; const long[] gca = new long[2];\n"
    "String show() { return \"\" + g + \",\" + ga[0] + \",\" + ga[1] + \",\" + ga[2] + \",\" + gi[0] + \",\" +\n"
    "  gi[1] + \",\" + gb[0] + \",\" + gb[1] + \",\" + gp.a + \",\" + gp.b + \",\" + gp.c + \",\" + gp.d + \",\" +\n"
    "  gz[0] + \",\" + gz[1] + \",\" + gk + \",\" + gc.c + \",\" + gc.v + \",\" + gc.s + \",\" + gt[0] + \",\" +\n"
    "  gm.size() + \",\" + gs + \",\" + gca[0]; }\n";

struct Placement {
  const char *name;
  // The program around the statements (which set the long r from the long k), "%s" where
  // they go; it returns r's text or "!" and the error, then "|" and show().
  const char *shape;
};

const Placement kPlacements[] = {
    {"top level", "long k = 1; String out = \"\";\n"
                  "try { %s\n out = \"\" + r; } catch (e) { out = \"!\" + e; }\n"
                  "return out + \"|\" + show();\n"},
    {"top-level loop", "long rr = 0; String out = \"\";\n"
                       "try { for (long k = 1; k < 2; k++) { %s\n rr = r; } out = \"\" + rr; }\n"
                       "catch (e) { out = \"!\" + e; }\n"
                       "return out + \"|\" + show();\n"},
    {"function", "long f(long k) { %s\n return r; }\n"
                 "String out = \"\"; try { out = \"\" + f(1); } catch (e) { out = \"!\" + e; }\n"
                 "return out + \"|\" + show();\n"},
    {"function from a loop", "long f(long k) { %s\n return r; }\n"
                             "long rr = 0; String out = \"\";\n"
                             "try { for (long i = 0; i < 3; i++) { if (i == 2) rr = f(1); } out = \"\" + rr; }\n"
                             "catch (e) { out = \"!\" + e; }\n"
                             "return out + \"|\" + show();\n"},
    {"method", "class M { public long u; public long m(long k) { %s\n return r; } }\n"
               "M mo = new M(); String out = \"\"; try { out = \"\" + mo.m(1); } catch (e) { out = \"!\" + e; }\n"
               "return out + \"|\" + show();\n"},
};

// A method's own members: "u" and the rest are members of the method's class, shown after.
const char *const kMethodClass =
    "class M { public long u = 1; public const long cu = 4; public byte bu; public int iu; public M mo;\n"
    "  public boolean zu; public long[] au = new long[2];\n"
    "  public long m(long k) { %s\n return r; }\n"
    "  public String show() { return \"\" + u + \",\" + cu + \",\" + bu + \",\" + iu + \",\" + zu + \",\" + au[0] + \",\" + au[1]; } }\n";

const Placement kMethodPlacements[] = {
    {"method", "M mo = new M(); String out = \"\"; try { out = \"\" + mo.m(1); } catch (e) { out = \"!\" + e; }\n"
               "return out + \"|\" + mo.show();\n"},
    {"method from a loop", "M mo = null; String out = \"\";\n"
                           "try { for (long i = 0; i < 3; i++) { mo = new M(); if (i == 2) out = \"\" + mo.m(1); } }\n"
                           "catch (e) { out = \"!\" + e; }\n"
                           "return out + \"|\" + mo.show();\n"},
    {"method called by a method", "class N { public M held = new M(); public long call(long k) { return held.m(k); } }\n"
                                  "N no = new N(); String out = \"\"; try { out = \"\" + no.call(1); }\n"
                                  "catch (e) { out = \"!\" + e; }\n"
                                  "return out + \"|\" + no.held.show();\n"},
};

std::string Place(const Placement &placement, const std::string &statements) {
  std::string shape = placement.shape;
  shape.replace(shape.find("%s"), 2, statements);
  return kPrelude + shape;
}

class DriverDifferential : public CompiledCases {
 protected:
  // Runs the statements in every placement with and without the compiled forms against the
  // walked top level.
  void ExpectSameEverywhere(const std::string &statements) {
    kernels_ = false;
    const std::string expected = Run(Place(kPlacements[0], statements));
    for (const Placement &placement : kPlacements) {
      for (const bool compiled : {false, true}) {
        kernels_ = compiled;
        const std::string got = Run(Place(placement, statements));
        EXPECT_EQ(got, expected) << placement.name << (compiled ? ", compiled forms on" : ", walked") << ": "
                                 << statements;
      }
    }
  }
  // The same for statements over a method's own members, in every way the method is called.
  void ExpectSameInMethods(const std::string &statements) {
    std::string cls = kMethodClass;
    cls.replace(cls.find("%s"), 2, statements);
    std::string expected;
    for (const Placement &placement : kMethodPlacements) {
      for (const bool compiled : {false, true}) {
        kernels_ = compiled;
        const std::string got = Run(kPrelude + cls + placement.shape);
        if (expected.empty()) expected = got;
        EXPECT_EQ(got, expected) << placement.name << (compiled ? ", compiled forms on" : ", walked") << ": "
                                 << statements;
      }
    }
  }
  void ExpectSameEverywhere(const std::vector<std::string> &rows) {
    for (const std::string &row : rows) ExpectSameEverywhere(row);
  }
};

TEST_F(DriverDifferential, ElementStoresAndReads) {
  ExpectSameEverywhere({
      "ga[k] = 5; long r = ga[k];",
      "ga[0] = 9; ga[k + 5] = 5; long r = 1;",
      "long r = ga[k + 5];",
      "long r = ga[k - 2];",
      "gi[0] = 3000000000; long r = gi[0];",
      "gb[k] += 300; long r = gb[1];",
      "gi[k] = 2147483647; gi[k]++; long r = gi[1];",
      "gz[k] = k > 0; long r = gz[1] ? 1 : 0;",
      "long[] a = new long[k]; a[k] = 1; long r = a[0];",
      "int[] a = new int[2]; a[0] = 5000000000; long r = a[0];",
  });
}

TEST_F(DriverDifferential, MemberStoresAndReads) {
  ExpectSameEverywhere({
      "gp.a = 5; gp.b += k; long r = gp.a + gp.b;",
      "gp.c = 3000000000; long r = gp.c;",
      "gp.d += 200; long r = gp.d;",
      "gp.a = 4; gn.a = 5; long r = 1;",
      "long r = gn.a;",
      "gp.a = 2; gp.o.a = 3; long r = 1;",
      "gp.set(k + 4); long r = gp.get();",
      "gp.a = 1; gn.set(3); long r = 1;",
  });
}

TEST_F(DriverDifferential, ArithmeticAndNarrowing) {
  ExpectSameEverywhere({
      "g = 3; long r = 10 / (k - 1);",
      "ga[0] = 4; long r = 10 % (k - 1);",
      "long r = -9223372036854775807 - k; r = r / -1;",
      "int x = 2147483647; x += k; long r = x;",
      "byte x = 127; x++; long r = x;",
      "char x = 65535; x += k; long r = x;",
      "long r = (byte)(k + 255) + (short)70000 + (char)-1;",
      "long r = 1 << 70 + k;",
  });
}

TEST_F(DriverDifferential, ConstantsRefuseStores) {
  ExpectSameEverywhere({
      "ga[0] = 1; gk = 4; long r = gk;",
      "gk += k; long r = gk;",
      "gk++; long r = gk;",
      "const long c = 2; c = k; long r = c;",
  });
}

// A member named after "." and the same member named by a text index are one store and one
// read: the pair must end alike (a frozen map, a const member, a missing one, a null object).
TEST_F(DriverDifferential, IndexStoresGoWhereNamedStoresGo) {
  const struct {
    const char *named;
    const char *indexed;
  } pairs[] = {
      {"gm.a = k; long r = gm.a;", "gm[\"a\"] = k; long r = gm[\"a\"];"},
      {"gm.freeze(); gm.b = k; long r = 1;", "gm.freeze(); gm[\"b\"] = k; long r = 1;"},
      {"gm.put(\"a\", 1); gm.freeze(); gm.a = k + 1; long r = gm.a;",
       "gm.put(\"a\", 1); gm.freeze(); gm[\"a\"] = k + 1; long r = gm.a;"},
      {"gm.put(\"a\", 1); gm.freeze(); gm.a++; long r = gm.a;",
       "gm.put(\"a\", 1); gm.freeze(); gm[\"a\"]++; long r = gm.a;"},
      {"gp.a += k + 1; long r = gp.a;", "gp[\"a\"] += k + 1; long r = gp.a;"},
      {"gp.zz = 3; long r = 1;", "gp[\"zz\"] = 3; long r = 1;"},
      {"gc.c = 5; long r = gc.c;", "gc[\"c\"] = 5; long r = gc.c;"},
      {"gc.c++; long r = gc.c;", "gc[\"c\"]++; long r = gc.c;"},
      {"gn.a = 1; long r = 1;", "gn[\"a\"] = 1; long r = 1;"},
      // A typed map converts (or refuses) a store into a member it has as into a new one.
      {"HashMap<double> m = new HashMap<double>(); m.a = k; long r = m.a.getClass().getName().equals(\"Number\") ? 1 : 0;",
       "HashMap<double> m = new HashMap<double>(); m.a = k; m[\"a\"] = k; long r = m.a.getClass().getName().equals(\"Number\") ? 1 : 0;"},
      {"HashMap<double> m = new HashMap<double>(); m[\"a\"] = k; long r = m[\"a\"].getClass().getName().equals(\"Number\") ? 1 : 0;",
       "HashMap<double> m = new HashMap<double>(); m.put(\"a\", 0.5); m.a = k; long r = m[\"a\"].getClass().getName().equals(\"Number\") ? 1 : 0;"},
      {"HashMap<String> t = new HashMap<String>(); t.z = k; long r = 1;",
       "HashMap<String> t = new HashMap<String>(); t.put(\"z\", \"x\"); t[\"z\"] = k; long r = 1;"},
      // put converts (or refuses) as a member store does.
      {"HashMap<double> m = new HashMap<double>(); m.a = k; long r = m.a.getClass().getName().equals(\"Number\") ? 1 : 0;",
       "HashMap<double> m = new HashMap<double>(); m.put(\"a\", k); long r = m.a.getClass().getName().equals(\"Number\") ? 1 : 0;"},
      {"HashMap m = new HashMap(String); m.z = k; long r = 1;", "HashMap m = new HashMap(String); m.put(\"z\", k); long r = 1;"},
  };
  for (const auto &pair : pairs) {
    kernels_ = false;
    EXPECT_EQ(Run(Place(kPlacements[0], pair.indexed)), Run(Place(kPlacements[0], pair.named))) << pair.indexed;
    ExpectSameEverywhere(pair.named);
    ExpectSameEverywhere(pair.indexed);
  }
}

TEST_F(DriverDifferential, TextsAndObjectElements) {
  ExpectSameEverywhere({
      "gt[0] = \"x\"; gt[k + 4] = \"y\"; long r = 1;",
      "String s = \"ab\"; s += k; long r = s.length();",
      "String s = \"abc\"; long r = s.charAt(k + 5);",
      "gq[0] = new P(); gq[0].a = k; long r = gq[0].a;",
      "gq[k].a = 3; long r = 1;",
      "gq[k + 3] = new P(); long r = 1;",
      "var x = \"5\"; x += k; long r = x.length();",
  });
}

TEST_F(DriverDifferential, AMethodsOwnMembers) {
  for (const char *row : {
           "u = k + 1; long r = u;",
           "u = 5; cu += k; long r = cu;",
           "this.cu = 2; long r = 1;",
           "cu++; long r = cu;",
           "this.bu = 300; long r = this.bu;",
           "iu = 2147483647; iu++; long r = iu;",
           "u = 3; long r = 10 / (k - 1);",
           "u = 2; au[k + 3] = 5; long r = 1;",
           "u = 9; long r = mo.u;",
           "mo = new M(); mo.cu = 2; long r = 1;",
           "u = 4; zu = true; long r = zu ? u : 0;",
           "u = 4; au = null; au[0] = 1; long r = 1;",
           "u = -9223372036854775807 - 1; u = u / -1; long r = u;",
           "gp.a = u + k; long r = gp.a;",
       }) {
    ExpectSameInMethods(row);
  }
}

}  // namespace
}  // namespace CalmethTest
