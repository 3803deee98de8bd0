// The register form against the words it was made from: whole programs compiled by our compiler
// run once in the form and once with the form taken away, and must give the same value, the
// same exception and message; words no compiler writes are refused by the form and fault as
// the words fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../compiler/machine_codegen_fixture.h"
#include "sorvath/classes/builtin_operators.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/object_sharing.h"
#include "sorvath/objects/sorvath_clock.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/register_code.h"
#include "sorvath/vm/word_fusion.h"
#include "tests/sorvath/stdlib/script_run.h"
#include "tests/support/case_alone.h"
#include "word_assembler.h"

namespace {

using namespace sorvath_test;
using namespace Sorvath;

struct Outcome {
  std::string value;
  int type = -1;  // the value register's type as the call left it
  std::u32string exception;
  std::u32string message;
  bool operator==(const Outcome &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Outcome &o) {
  out << "value " << o.value << " of type " << o.type << " exception ";
  for (char32_t c : o.exception) out << static_cast<char>(c < 128 ? c : '?');
  return out << " message of " << o.message.size();
}

// Every word from the first back jump's target up to the last back jump (a plain jump or a
// form's) made an opcode no word has: a form that ever falls back to the words stops there.
bool SpoilEveryLoopWord(std::vector<LCodeBuffer::Word> &words) {
  size_t from = words.size(), to = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    const int64_t target = words[i].imm64;
    if ((words[i].opcode == opJump || words[i].opcode >= kPlainOpcodeCount) && target >= 0 &&
        static_cast<size_t>(target) < i) {
      from = std::min(from, static_cast<size_t>(target));
      to = std::max(to, i);
    }
  }
  if (from >= to) return false;
  for (size_t i = from; i <= to; ++i) words[i].opcode = 200;
  return true;
}

class RegisterFormPrograms : public MachineCodegenTest {
 protected:
  void Compile(const std::string &program) {
    m_sources.push_back(std::make_unique<LSourceFile>(std::u32string(program.begin(), program.end()).c_str()));
    Diagnostics().clear();
    m_compiler.CompileSource(*m_sources.back());
    for (const auto &d : Diagnostics()) {
      if (d.level == 0) ADD_FAILURE() << "diagnostic " << d;
    }
  }
  LFunctionObj *Find(const char32_t *name) {
    LFunctionVariation *functions = vm().GetGlobal()->GetFunctionListAs(name);
    if (functions == nullptr || functions->m_vecFunctions.empty()) return nullptr;
    return static_cast<LFunctionObj *>(functions->m_vecFunctions.back().Get());
  }
  // Every global function's form, taken away or put back.
  std::vector<std::shared_ptr<const LRegisterCode>> TakeForms() {
    std::vector<std::shared_ptr<const LRegisterCode>> forms;
    for (auto &[name, variation] : vm().GetGlobal()->m_mapFunctions) {
      for (auto &each : variation.m_vecFunctions) {
        auto *f = static_cast<LFunctionObj *>(each.Get());
        if (f != nullptr && f->m_spCode) forms.push_back(f->m_spCode->TakeRegisterForm());
      }
    }
    return forms;
  }
  void PutForms(std::vector<std::shared_ptr<const LRegisterCode>> forms) {
    size_t k = 0;
    for (auto &[name, variation] : vm().GetGlobal()->m_mapFunctions) {
      for (auto &each : variation.m_vecFunctions) {
        auto *f = static_cast<LFunctionObj *>(each.Get());
        if (f != nullptr && f->m_spCode) f->m_spCode->SetRegisterForm(std::move(forms[k++]));
      }
    }
  }
  // The method of a class declared by the program, its form made.
  LFunctionObj *Method(const char32_t *className, const char32_t *name) {
    LObjPtr found = vm().GetGlobal()->GetClassAs(className);
    auto *cls = dynamic_cast<LClass *>(found.Get());
    if (cls == nullptr) return nullptr;
    const auto *positions = cls->m_vtable.GetLocalFunctionsAs(name);
    if (positions == nullptr || positions->empty()) return nullptr;
    LFunctionObj *method = cls->m_vtable.GetFunctionAt(*positions->begin());
    return method != nullptr && method->m_spCode && method->m_spCode->RegisterForm() ? method : nullptr;
  }
  // The count of the object a global variable holds, besides the one this look-up takes.
  int GlobalCount(const char32_t *name) {
    LObjPtr held = vm().GetGlobal()->GetObjectAs(name);
    return held ? held->GetRefCount() - 1 : -1;
  }
  // How many operations of the function's form have one of the codes.
  static int CountOps(LFunctionObj *f, std::initializer_list<uint16_t> codes) {
    int count = 0;
    for (const RegisterOp &op : f->m_spCode->RegisterForm()->m_vecOps) {
      count += std::find(codes.begin(), codes.end(), op.code) != codes.end() ? 1 : 0;
    }
    return count;
  }
  // No exit of the function's form leaves a word of the opcodes to the words.
  static void ExpectNoExitAt(LFunctionObj *f, std::initializer_list<uint8_t> opcodes) {
    const auto &words = f->m_spCode->m_code;
    for (const RegisterOp &op : f->m_spCode->RegisterForm()->m_vecOps) {
      if (op.code != regExit || op.word >= words.size()) continue;
      const uint8_t opcode = UnfusedOpcode(words[op.word].opcode);
      EXPECT_EQ(std::find(opcodes.begin(), opcodes.end(), opcode), opcodes.end()) << "an exit at word " << op.word;
    }
  }
  // The words alone, every form taken away, give what the forms gave.
  void ExpectTheWordsGive(LFunctionObj *f, int64_t n, const Outcome &withForms) {
    auto forms = TakeForms();
    EXPECT_EQ(Run(f, n), withForms);
    PutForms(std::move(forms));
  }
  // The same with the forms of these methods taken away too.
  void ExpectTheWordsGive(LFunctionObj *f, int64_t n, const Outcome &withForms, const std::vector<LFunctionObj *> &methods) {
    std::vector<std::shared_ptr<const LRegisterCode>> taken;
    for (LFunctionObj *m : methods) taken.push_back(m->m_spCode->TakeRegisterForm());
    ExpectTheWordsGive(f, n, withForms);
    for (size_t k = 0; k < methods.size(); ++k) methods[k]->m_spCode->SetRegisterForm(std::move(taken[k]));
  }
  Outcome Run(LFunctionObj *f, int64_t n) {
    LValue argument;
    argument.m_type = LType(LType::typeInt64);
    argument.SetInt(n);
    auto result = m_context->SyncCallFunction(f, &argument, 1);
    Outcome o;
    if (result.m_pException) {
      o.exception = result.m_pException->GetClass()->GetFullName().c_str();
      if (auto *e = dynamic_cast<LExceptionObj *>(result.m_pException.Get())) o.message = e->m_message.c_str();
    } else if ((o.type = result.m_valResult.m_type.m_type) == LType::typeDouble) {
      o.value = std::to_string(std::bit_cast<uint64_t>(result.m_valResult.GetDouble()));
    } else {
      o.value = std::to_string(result.m_valResult.GetInt());
    }
    // Whatever ran, the stack is as the call found it.
    EXPECT_EQ(m_context->m_spStack->m_nTop, 0u);
    return o;
  }
  std::vector<std::unique_ptr<LSourceFile>> m_sources;
  std::string m_program;
};

TEST_F(RegisterFormPrograms, ProgramsGiveWhatTheirWordsGive) {
  const struct {
    const char *name;
    const char *program;
    std::vector<int64_t> ns;
  } rows[] = {
      {"counted sum", "long f@(long n) { long s = 0; for (long i = 1; i <= n; i++) s += i; return s; }",
       {0, 1, 70000, -5}},
      {"text operators called among words run in place: a buffer appended to, texts compared, a null operand raising",
       "long f@(long n) { StringBuf b = new StringBuf(); String last = \"\"; String gone = null; long same = 0;"
       " for (long i = 0; i < n; i++) { String t = \"\" + (i % 3 / 2); if (t == last) same++; b += t; b += \",\";"
       " last = t; if (i == 40) gone = gone + t; } String all = b; return all.length() * 1000 + same; }",
       {0, 1, 30, 50}},
      {"long / and % by constants, of negative and extreme dividends, and by 0 and -1 as the words raise or wrap",
       "long f@(long n) { long s = 0; long low = 1; low = low << 63; for (long i = -n; i <= n; i++) {"
       " long v = i * 1000003 - 7; s = s * 31 + v / 13 + v % 13 + v / -7 + v % -7 + (v * 977) % 2147483648 + v / 1;"
       " s = s + low / 3 + low % 3 + (low + i) / -2 + i % 2 + i / 2; s = s ^ (s >> 17); }"
       " if (n == 2) s = s + s / -1 + low % -1; if (n == 3) s = s / 0; if (n == 4) s = s % 0; return s; }",
       {0, 1, 2, 3, 4, 50}},
      {"a local returned from a frame whose own object goes with it, and from a plain one",
       "class Box@ { public long v; }\n"
       "long g@(long n) { Box@ b = new Box@(); b.v = n; long s = b.v * 3; return s; }\n"
       "long h@(long n) { long s = n + 1; return s; }\n"
       "long f@(long n) { long t = 0; for (long i = 0; i < n; i++) t = t * 3 + g@(i) + h@(t & 7); return t; }",
       {0, 5, 100}},
      {"two heap elements read together, the first or the second past its end as n has it",
       "long f@(long n) { long* a = new long[8]; long* b = new long[8]; long s = 0;"
       " for (long i = 0; i < 8; i++) { a[i] = i * 3 % 7; b[i] = 7 - i; }"
       " for (long i = 0; i < 8; i++) { long j = 7 - i; if (a[i] <= b[j]) s = s * 3 + a[j] - b[i]; else s = s + b[j] * a[i]; }"
       " for (long i = 0; i < 8; i++) { long p = n > 0 ? i + n : i; long q = n < 0 ? i - n : i;"
       " s = s * 5 + (a[p] < b[q] ? a[q] : b[p]); } return s; }",
       {0, 1, -1, 3}},
      {"conditions of && and || over locals, elements and doubles, kept and branched on",
       "long f@(long n) { long* a = new long[n + 1]; double* d = new double[n + 1]; long s = 0;"
       " for (long i = 0; i <= n; i++) { a[i] = (i * 7919) % 23 - 11; d[i] = i % 5 == 0 ? 0.0 / 0.0 : i * 0.5; }"
       " for (long i = 1; i <= n; i++) { long v = a[i]; long j = i - 1;"
       " while (j >= 0 && a[j] > v) { a[j + 1] = a[j]; j--; } a[j + 1] = v; }"
       " for (long i = 0; i < n && s < 100000; i++) { if (a[i] < 0 || i % 3 == 0) s = s * 3 + a[i] + 12; else s += 1;"
       " boolean kept = d[i] < 20.0 && i > 2; if (kept || d[i] != d[i]) s = s ^ i; if (!(d[i] >= 1.0 && d[i] <= 5.0)) s += 2; }"
       " for (long i = 0; i <= n; i++) s = s * 5 + a[i] + 11; return s; }",
       {0, 1, 9, 300}},
      {"virtual calls over objects of more classes than a call site keeps, through two bases of one class",
       "class S@ { public long k; public long v() { return 1; } public long w() { return 2; } }\n"
       "class A@ extends S@ { public long v() { return 10 + k; } }\n"
       "class B@ extends S@ { public long v() { return 20 + k; } public long w() { return 7; } }\n"
       "class C@ extends B@ { public long x() { return 5; } public long v() { return 30 + k; } public long w() { return 9; } }\n"
       "class D@ extends S@ { public long v() { return 40 + k; } }\n"
       "class E@ extends S@ { public long w() { return 50 + k; } }\n"
       "long f@(long n) { Array a = []; a.add(new A@()); a.add(new B@()); a.add(new C@()); a.add(new D@());"
       " a.add(new E@()); a.add(new S@()); long s = 0;"
       " for (long i = 0; i < n; i++) { S@ o = (S@) a[i % 6]; o.k = i % 5; s = s * 7 + o.v() + o.w();"
       " if (i % 3 == 1) { B@ b = (B@) a[1 + i % 2]; s = s * 3 + b.w() + b.v(); } } return s; }",
       {0, 1, 7, 60}},
      {"script objects read from an Array and a Map and cast to their base, their own class and a class they are not",
       "long gone@ = 0;\n"
       "class P@ { public long v; public void finalize() { gone@ += v; } }\n"
       "class Q@ extends P@ { }\n"
       "class R@ extends P@ { }\n"
       "long f@(long n) { gone@ = 0; Array a = []; Map m = {};"
       " for (long i = 0; i < 4; i++) { P@ p = null; if (i % 2 == 0) p = new Q@(); else p = new R@(); p.v = i + 1;"
       " a.add(p); m[\"k\" + i] = p; } long s = 0;"
       " for (long i = 0; i < n; i++) { P@ p = (P@) a[i % 4]; Q@ q = (Q@) m[\"k\" + i % 4]; s = s * 5 + p.v;"
       " if (q != null) s += q.v * 7; if (i == 9) { a = []; m = {}; p = null; q = null; s = s * 100 + gone@; } }"
       " return s * 100 + gone@; }",
       {0, 2, 9, 10, 14}},
      {"narrow kinds' own sums, differences, products and cuts, fed to long arithmetic",
       "long f@(long n) { int x = 2147483000; int k = 0; uint u = 5; uint w = 3; short h = 32000; byte b = 100; long s = 0;"
       " for (long i = 0; i < n; i++) { k = k + 7; x = x * k + k; u = u * w - u; h = h + h; b = b * b;"
       " s = s * 31 + x * k + u * w + (x + k) + (h + h) + (b * b) + (x - k) / 3 + (u + w) % 5 + (u - w) + (x << 3) + -u; }"
       " return s; }",
       {0, 1, 5, 200}},
      {"objects made by constructors, read back cast from an Array into a body's local and handed to methods, each"
       " finalised once, a null element raising",
       "long gone@ = 0;\n"
       "class C@ { public long v; public C@(long k) { v = k; } public void finalize() { gone@ += v; }"
       " public long plus(C@ o) { return v + o.v; } }\n"
       "long f@(long n) { gone@ = 0; Array a = []; long s = 0;"
       " for (long i = 0; i < n; i++) { a.add(new C@(i + 1)); C@ c = (C@) a[i / 2];"
       " s = s * 3 + c.plus((C@) a[i]) + c.v; if (i % 4 == 3) a[i - 1] = null; }"
       " if (n == 5) { C@ none = (C@) a[2]; s += none.v; }"
       " a = null; return s * 1000 + gone@; }",
       {0, 1, 5, 40}},
      {"count down and while", "long f@(long n) { long s = 0; long i = n; while (i > 0) { s = s * 3 + i; i--; } return s; }",
       {0, 9, 100}},
      {"products of one local by two constants", "long f@(long n) { long s = 0; for (long i = 0; i < n; i++) s = s + i * 3 + i * 5 + (i & 7) * (i & 3); return s; }",
       {0, 9}},
      {"loops of one operation and their steps", "long f@(long n) { long s = 1; double x = 1.0; long k = 3;"
       " for (long i = 0; i < n; i++) s = s * 3; for (long i = n; i > 0; i--) s = s ^ i;"
       " for (long i = 0; i < n; i += 2) x = x * 1.25; for (long i = 0; i < n; i++) { s += k; continue; }"
       " for (long i = 0; i != n; i++) s = s - i; return s + (long)x; }",
       {0, 1, 37}},
      {"arithmetic shifts of negative values, by locals and constants, past 63 too",
       "long f@(long n) { long s = 0; long k = 3; long far = 70; for (long i = 0; i < n; i++) { long v = i * 1000 - 5000;"
       " s = s + (v >> k) + (v >> 2) + (v >> far) + (v >> 65) + (s >> 1); } return s; }",
       {0, 3, 40}},
      {"elements of heap arrays behind local pointers, of several kinds, swapped between passes",
       "long f@(long n) { long* a = new long[16]; long* b = new long[16]; boolean* c = new boolean[n + 1];"
       " double* d = new double[4]; short* h = new short[8]; long s = 0;"
       " for (long i = 0; i <= n; i++) { c[i] = (i & 3) == 0; long k = i & 15; a[k] = s + i; h[i & 7] = i * 4099;"
       " d[i & 3] = 0.5 * i; if (c[i]) s = s + a[k] + b[k] + h[i & 7]; s = s * 3 + (long)d[i & 3] + (s & 255);"
       " long* t = a; a = b; b = t; } return s; }",
       {0, 1, 7, 600}},
      {"a heap element past the end, below the start, through a null or a moved pointer raises as its words do",
       "long f@(long n) { long* a = new long[8]; long* m = a + 2; long* z = null; long s = 0;"
       " for (long i = 0; i < 40; i++) { m[i - 2] = i; s = s + a[i & 7]; if (i == 9) s = s + a[n];"
       " if (i == 11) a[0 - n] = 1; if (i == 13 && n == 3) s = s + z[1]; if (i == 15 && n == 4) z[0] = 1; } return s; }",
       {-8, 0, 3, 4, 5, 8, 100}},
      {"elements stored from elements of heap arrays, one inside another's index, past the end and through null",
       "long f@(long n) { long* a = new long[16]; long* b = new long[16]; int* c = new int[4]; long* z = null; long s = 0;"
       " for (long k = 0; k < 16; k++) a[k] = k * 3;"
       " for (long i = 0; i < 40; i++) { long k = i & 15; b[k] = a[k]; a[k] = a[k] + b[(k * 5) & 15]; b[a[k] & 15] = b[k] - 1;"
       " c[i & 3] = c[i & 3] + a[k]; if (i == 20) b[k] = a[k + n]; if (i == 30 && n == 3) a[k] = z[k];"
       " s = s * 7 + a[k] + b[k] + c[k & 3]; } return s; }",
       {-20, 0, 1, 3, 16}},
      {"two elements read before either is used, either index past the end or through null",
       "long f@(long n) { long* a = new long[8]; double* d = new double[8]; long* z = null; long s = 0;"
       " for (long k = 0; k < 8; k++) { a[k] = k * k - 20; d[k] = k * 0.5; }"
       " for (long i = 0; i < 30; i++) { long k = i & 7; if (a[k] <= a[7 - k]) s = s + a[k] * a[(k * 3) & 7];"
       " s = s + (long)(d[k] * d[7 - k]) + a[k] - a[(k + 1) & 7]; if (i == 20) s = s + a[k] + a[k + n];"
       " if (i == 25 && n == -1) s = s + a[k] - z[k]; } return s; }",
       {-9, -1, 0, 1, 8}},
      {"members and constant elements through locals, narrow and double ones, past the end and through null",
       "class Cell@ { public long a; public int b; public double c; public short d;"
       " public long step(long v) { for (long k = 0; k < 3; k++) { a = a + v; b = b + 7; c = c * 0.5 + v; d = d + 1000; }"
       " return a + b + (long)c + d; } }\n"
       "long f@(long n) { Cell@ cell = new Cell@(); long* p = new long[4]; long* z = null; long s = 0;"
       " for (long i = 0; i < 20; i++) { s = s + cell.step(i); p[0] = p[1] + i; p[3] = p[0] * 2; s = s + p[3];"
       " if (i == 10 && n == 1) s = s + z[2]; if (i == 12 && n == 2) cell = null; if (i == 14 && n == 3) { long* q = p + 3; s = s + q[1]; } }"
       " return s; }",
       {0, 1, 2, 3}},
      {"pointer arguments in loops and passed down recursive calls",
       "long sum@(long* a, long lo, long hi) { if (hi - lo < 4) { long s = 0; for (long i = lo; i < hi; i++) s += a[i]; return s; }"
       " long mid = (lo + hi) / 2; return sum@(a, lo, mid) * 3 + sum@(a, mid, hi); }\n"
       "void isort@(long* a, long n) { for (long i = 1; i < n; i++) { long v = a[i]; long j = i - 1;"
       " while (j >= 0 && a[j] > v) { a[j + 1] = a[j]; j--; } a[j + 1] = v; } }\n"
       "long f@(long n) { long* a = new long[n + 1]; long seed = 7; for (long i = 0; i <= n; i++) {"
       " seed = (seed * 69069 + 1) & 65535; a[i] = seed; } isort@(a, n + 1); long s = 0;"
       " for (long i = 0; i <= n; i++) s = s * 3 + a[i]; return s + sum@(a, 0, n + 1); }",
       {0, 1, 2, 50}},
      {"unary operators of longs, narrow integers, booleans and doubles, the lowest long and zeros too",
       "long f@(long n) { long s = 0; int k = 0; double x = 0.0; boolean* c = new boolean[4];"
       " long low = -9223372036854775807 - 1; for (long i = 0; i < n; i++) { long v = i * 1000 - 3000; k = k + 7;"
       " c[i & 3] = !c[i & 3]; if (!c[i & 3]) s = s + 1; s = s + (-v) + (~v) + (-k) + (~k) + (-low) + (~low);"
       " x = -x + (-(i * 0.5)); if (!(v > 0)) s = s ^ 5; } return s + (long)(x * 4.0) + (long)(1.0 / -x); }",
       {0, 1, 2, 9, 40}},
      {"globals read and written in the loop, narrow and double ones too",
       "long g@ = 0; int n@ = 0; double h@ = 0.0;\n"
       "long f@(long n) { g@ = 5; n@ = 2147483000; h@ = 0.5; for (long i = 0; i < n; i++) {"
       " g@ = (g@ * 3 + i) & 65535; n@ = n@ + 7; h@ = h@ * 0.5 + i; g@ += 2; } return g@ + n@ + (long)(h@ * 8.0); }",
       {0, 1, 500}},
      {"longs made doubles, negative and past 2^53 too",
       "double f@(long n) { double x = 0.0; long big = 4611686018427387905; for (long i = 0; i < n; i++) {"
       " x = x * 0.5 + i / 4.0 + (i - 3); x = x - big; x = x + big; } return x; }",
       {0, 1, 300}},
      {"longs made doubles where they stand: locals, results, kept values, past 2^53 too",
       "double f@(long n) { double x = 0.5; long k = -3; long big = 9007199254740993; for (long i = 0; i < n; i++) {"
       " long j = i * 3 - 100; x = x + j + k / 2.0 + (j - k) * 0.25 + big - 9007199254740992.0; double t = i;"
       " double u = j; x = x + t / (n + 0.5) - u * 0.125 + (i & 7); } return x; }",
       {0, 1, 2, 300}},
      {"quotients and remainders of negative longs, by -1, by constants and by 0",
       "long f@(long n) { long s = 0; long m = -9223372036854775807 - 1; long k = -1; for (long i = 0; i < n; i++) {"
       " long v = i * 37 - 500; s = s + v / 7 + v % 7 + v / -3 + v % -3 + v / k + v % k + m / k + (s % 1000003) / 13; }"
       " return s + 5 / (n - 40); }",
       {0, 1, 39, 40, 300}},
      {"multiply-add of longs", "long f@(long n) { long x = 1; long k = 3; for (long i = 0; i < n; i++) x = x * k + 7; return x; }",
       {0, 2, 100}},
      {"multiply-add of doubles", "double f@(long n) { double k = 999999.0 / 1000000.0; double x = 1.0;"
       " for (long i = 1; i <= n; i++) x = x * k + 0.5; return x; }", {0, 3, 1000}},
      {"doubles compared with NaN", "long f@(long n) { double z = 0.0; double q = z / z; long c = 0;"
       " for (long i = 0; i < n; i++) { double v = i; if (v < q) c += 1; if (v >= q) c += 10; if (v > 2.5) c += 100; } return c; }",
       {0, 5}},
      {"narrow locals wrap", "long f@(long n) { int a = 2147483600; short s = 32000; byte b = 120; uint8 u = 250;"
       " for (long i = 0; i < n; i++) { a = a + 7; s = s + 100; b = b + 3; u = u + 3; } return a * 1000000 + s * 1000 + b * 10 + u; }",
       {0, 3, 20}},
      {"nested loops, break and continue", "long f@(long n) { long s = 0; for (long i = 0; i < n; i++) { if ((i & 3) == 1) continue;"
       " for (long j = i; j < n; j++) { if (j > i + 5) break; s = s + (i ^ j) - (j << 2); } } return s; }", {0, 7, 60}},
      {"an array read and written", "long f@(long n) { long a[64]; for (long k = 0; k < 64; k++) a[k] = k;"
       " for (long i = 1; i <= n; i++) { long k = i & 63; a[k] = a[k] + i; a[(k * 7) & 63] -= k; }"
       " long s = 0; for (long k = 0; k < 64; k++) s = s * 31 + a[k]; return s; }", {0, 1, 5000}},
      {"element updates of each shape", "long f@(long n) { int a[16]; double d[4]; long s = 0; for (long k = 0; k < 16; k++) a[k] = k;"
       " for (long k = 0; k < 4; k++) d[k] = 0.5;"
       " for (long i = 0; i < n; i++) { long k = (i * 5) & 15; a[k] = i - a[k]; a[k] = a[k] * 3; a[k] += 2147483000;"
       " d[i & 3] = d[i & 3] * 1.5; s = s + a[k] + (long)d[i & 3]; } return s; }", {0, 3, 40}},
      {"an index past the array", "long f@(long n) { long a[8]; long s = 0; for (long i = 0; i <= n; i++) { a[i] = i; s += a[i]; } return s; }",
       {3, 7, 8, 100}},
      {"updates by scaled indexes, past the array too", "long f@(long n) { int a[8]; long b[8]; long s = 0;"
       " for (long k = 0; k < 8; k++) { a[k] = 0; b[k] = 0; }"
       " for (long i = 0; i <= n; i++) { long k = i & 15; a[k] = a[k] + i; b[k] += 2; s = s * 7 + a[k] + b[k]; } return s; }",
       {3, 7, 8, 100}},
      {"calls of a one-line function", "long step@(long v) { return v + 1; }\n"
       "long f@(long n) { long s = 0; for (long i = 1; i <= n; i++) s = step@(s) + step@(i) - i; return s; }", {0, 70000}},
      {"one-operation callees of each shape",
       "long same@(long v) { return v; }\n"
       "long over@(long v) { v = v * 3; return v; }\n"
       "long keep@(long v) { long t = v ^ 5; return v; }\n"
       "long self@(long v) { return v * v; }\n"
       "double half@(double v) { return v * 0.5; }\n"
       "long f@(long n) { long s = 0; double d = 8.0; for (long i = 1; i <= n; i++) {"
       " s = same@(s) + over@(i) - keep@(i) + self@(i & 15); d = half@(d) + 1.0; } return s + (long)d; }", {0, 1, 300}},
      {"a loop whose body begins with a call", "long step@(long v) { return v + 3; }\n"
       "long f@(long n) { long s = 0; long i = 0; do { s = step@(s); i++; } while (i < n); return s; }", {1, 70000}},
      {"a callee's locals read before they are written, after a callee that left them dirty",
       "long dirty@(long v) { long a = v * 7; long b = a + 1; return b; }\n"
       "long clean@(long v) { long a; long b; return a * 5 + b + v; }\n"
       "long f@(long n) { long s = 0; for (long i = 1; i <= n; i++) s = s + dirty@(i) + clean@(i); return s; }", {0, 1, 300}},
      {"calls giving longs and doubles in turn, the last a double",
       "long g@(long v) { return v + 1; }\n"
       "double h@(double v) { return v + 0.5; }\n"
       "double f@(long n) { long s = 0; double d = 0.25; for (long i = 1; i <= n; i++) { s = g@(s); d = h@(d); } return d; }",
       {0, 1, 500}},
      {"recursion past the calls one run keeps", "long down@(long v) { if (v == 0) return 0; return down@(v - 1) + 2; }\n"
       "long f@(long n) { long s = 0; for (long i = 0; i < 3; i++) s = s + down@(n + i); return s; }", {30, 31, 32, 100}},
      {"recursion", "long fib@(long v) { if (v < 2) return v; return fib@(v - 1) + fib@(v - 2); }\n"
       "long f@(long n) { return fib@(n); }", {0, 1, 20}},
      {"recursion too deep to finish", "long down@(long v) { if (v == 0) return 0; return down@(v - 1) + 1; }\n"
       "long f@(long n) { return down@(n); }", {10, 1000000}},
      {"a caught deep recursion", "long down@(long v) { if (v == 0) return 0; return down@(v - 1) + 1; }\n"
       "long f@(long n) { long r = -1; try { r = down@(n); } catch { r = -2; } return r; }", {10, 1000000}},
      {"division by zero in a loop", "long f@(long n) { long s = 0; for (long i = 0; i < 10; i++) s += 100 / (i - n); return s; }",
       {-1, 3}},
      {"the lowest long over -1", "long f@(long n) { long m = -9223372036854775807 - 1; long s = 0; for (long i = 0; i < 3; i++) s += m / (i - n); return s; }",
       {1, 5}},
      {"a division by zero caught inside the loop", "long f@(long n) { long s = 0; for (long i = 0; i < 10; i++) {"
       " try { s += 100 / (i - n); } catch (ArithmeticException e) { s += 1000; } } return s; }", {3, 20}},
      {"a throw through a translated frame", "long thrower@(long v) { long s = 0; for (long i = 0; i < v; i++) s += i;"
       " if (s > 10) throw \"deep\"; return s; }\n"
       "long f@(long n) { long r = 0; for (long i = 0; i < 3; i++) { try { r += thrower@(n + i); } catch (String e) { r += e.length(); } } return r; }",
       {1, 4, 10}},
      {"an uncaught throw after a loop", "long f@(long n) { long s = 0; for (long i = 0; i < n; i++) s += i; if (s > 5) throw \"big\"; return s; }",
       {2, 9}},
      {"a string in the loop's scope", "long f@(long n) { long s = 0; for (long i = 0; i < n; i++) { String t = \"a\" + i; s += i; s += t.length(); } return s; }",
       {0, 3, 50}},
      {"a method of a local object called with plain arguments",
       "class Acc@ { public long t = 0; public void add(long v, double w) { t = t + v + (long)(w * 2.0); } }\n"
       "long f@(long n) { Acc@ a = new Acc@(); double w = 0.5; for (long i = 0; i < n; i++) { w += 1.0; a.add(i, w); a.add(3, 1.0); }"
       " return a.t; }", {0, 1, 5000}},
      {"a receiver's method called with itself and a call as arguments",
       "class Mix@ { public long t = 1; public long get() { return t; } public void mix(Mix@ o, long v) { o.t = o.t * 3 + v; } }\n"
       "long f@(long n) { Mix@ a = new Mix@(); for (long i = 0; i < n; i++) a.mix(a, a.get() & 7); return a.t; }", {0, 3, 40}},
      {"a null receiver with plain arguments",
       "class Acc@ { public long t = 0; public void add(long v, double w) { t += v; } }\n"
       "long f@(long n) { Acc@ a = new Acc@(); long s = 0; for (long i = 0; i < n; i++) { if (i == 5) a = null;"
       " try { a.add(i, 1.0); s += 1; } catch { s += 100; } } return s; }", {3, 9}},
      {"doubles divided by powers of two, by others and by the extremes, to subnormals and infinities",
       "double f@(long n) { double x = 1.0; double s1 = 0.0; double s2 = 0.0; double s3 = 0.0; double s4 = 0.0;"
       " for (long i = 0; i < 40; i++) { x = x * -1.5 + i; double t = x * 1.0e-15;"
       " s1 = s1 + x / 4.0 + x / 0.5 - x / 3.0 + x / -8.0 + x / 1024.0;"
       " s2 = s2 + t / 8.98846567431158e307 + t / 4.49423283715579e307;"
       " s3 = s3 + t / 2.2250738585072014e-308; s4 = s4 + x / 2.2250738585072014e-308; }"
       " if (n == 1) return s2; if (n == 2) return s3; if (n == 3) return s4; return s1; }",
       {0, 1, 2, 3}},
      {"globals read with an operator right behind, on either side, and written between",
       "long g@ = 0; double h@ = 0.0;\n"
       "long f@(long n) { g@ = 5; h@ = 0.5; long s = 0; for (long i = 0; i < n; i++) {"
       " s = s + g@ * 3 - (g@ << 2) + (i - g@) + (100 / (g@ % 9 + 1)); h@ = h@ * 1.5 + i; g@ = g@ + i % 7;"
       " s = s + (long) (h@ / 3.0) + (long) (2.0 - h@); } return s; }",
       {0, 5, 60}},
      {"strings beside a counted loop", "long f@(long n) { String t = \"ab\"; long s = 0; for (long i = 0; i < n; i++) { s += i; } t = t + s; return t.length() * 1000 + s; }",
       {0, 4, 200}},
      {"lengths, sizes and characters read by the form, beside a buffer's, past the ends and of null",
       "long f@(long n) { Array a = []; Map m = {}; String t = \"hello\"; StringBuf b = new StringBuf(); String gone = null;"
       " long s = 0; for (long i = 0; i < n; i++) { a.add(new Integer(i)); m[\"k\" + i % 5] = a; b += \"x\";"
       " s = s * 7 + a.length() + m.size() * 3 + t.length() + t.charAt(i % 7 - 1) + t.backAt(i % 7) + b.length();"
       " s = s % 1000003; } if (n == 3) s += gone.length(); if (n == 4) s += gone.charAt(0); return s; }",
       {0, 1, 3, 4, 30}},
      {"a length read where the value register holds an object, its last holder or not",
       "class Box@ { public long v; }\n"
       "Box@ make@(long v) { Box@ b = new Box@(); b.v = v; return b; }\n"
       "long f@(long n) { Array a = [1, 2, 3]; long s = 0; Box@ kept = null;"
       " for (long i = 0; i < n; i++) { kept = make@(i); s += a.length() + kept.v; make@(i); s += a.length(); } return s; }",
       {0, 2, 50}},
      {"an element read through a global Array beside pairs an earlier statement linked and popped",
       "Array templates@ = [\"ab{x}\", \"c{y}d\", \"{z}\"];\nArray names@ = [\"p\", \"qq\"];\n"
       "long f@(long n) { long s = 0; for (long r = 0; r < n; r++) { Map fields = {}; fields[\"x\"] = names@[r % 2];"
       " fields[\"y\"] = \"\" + r * 7 + \".\" + (r % 10); String t = (String) templates@[r % 3];"
       " s = (s * 7 + t.length() + ((String) fields[\"x\"]).length()) % 1000003; } return s; }",
       {0, 1, 20}},
  };
  int index = 0;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Each row's functions by names of its own.
    const std::string suffix = std::to_string(index++);
    std::string program = row.program;
    for (size_t at = program.find('@'); at != std::string::npos; at = program.find('@', at)) {
      program.replace(at, 1, suffix);
    }
    Compile(program);
    const std::u32string name = U"f" + std::u32string(suffix.begin(), suffix.end());
    LFunctionObj *f = Find(name.c_str());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->m_spCode->RegisterForm());
    for (int64_t n : row.ns) {
      SCOPED_TRACE(n);
      const Outcome form = Run(f, n);
      auto forms = TakeForms();
      const Outcome words = Run(f, n);
      PutForms(std::move(forms));
      EXPECT_EQ(form, words);
    }
  }
}

// A `with` subject is a pair the words link on the stack; a branch inside the statement (an if,
// a return, a continue) starts the block where its paths meet, and the pop that ends the
// statement there lets go of the subject as the words do: the frame's end finds no link to a
// place the form has written over since, and the subject keeps the count its global gives it.
TEST_F(RegisterFormPrograms, AWithSubjectIsLetGoOfWhereTheBranchesInsideItMeet) {
  const struct {
    const char *name;
    const char *source;
  } rows[] = {
      {"an if and a local after it",
       "long f@(long n) { long s = 0; with (kept@) { if (v == n) s = 100; long q = v + n; s += q; }"
       " long w = 9; return s + w; }"},
      {"a throw on one path", "long f@(long n) { with (kept@) { if (v == n) throw \"a\"; long q = v * 2; n += q; }"
                              " long w = n; return w; }"},
      {"a return on one path", "long f@(long n) { with (kept@) { if (v == n) { return 1; } long q = 7; n += q; }"
                               " long w = n; return w; }"},
      {"a continue in a loop", "long f@(long n) { long s = 0; for (long i = 0; i < n; i++) { with (kept@) {"
                               " if (v == i) { continue; } long q = v + i; s += q; } long w = s; s = w + 1; }"
                               " return s; }"},
  };
  int index = 0;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string suffix = "w" + std::to_string(index++);
    std::string program = "class Held@ { public long v = 3; }\nHeld@ kept@ = new Held@();\n" + std::string(row.source);
    for (size_t at = program.find('@'); at != std::string::npos; at = program.find('@', at)) program.replace(at, 1, suffix);
    Compile(program);
    const std::u32string name = U"f" + std::u32string(suffix.begin(), suffix.end());
    const std::u32string kept = U"kept" + std::u32string(suffix.begin(), suffix.end());
    LFunctionObj *f = Find(name.c_str());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->m_spCode->RegisterForm());
    for (int64_t n : {3, 5}) {
      SCOPED_TRACE(n);
      const Outcome first = Run(f, n);
      EXPECT_EQ(GlobalCount(kept.c_str()), 1);
      ExpectTheWordsGive(f, n, first);
      EXPECT_EQ(GlobalCount(kept.c_str()), 1);
    }
  }
}

// A length read in a loop is answered by the native's twin, without the native: the native is
// swapped for one that counts its calls and answers 1000, and only the calls the twin declines
// (on null, which raises) reach it; a buffer's length is read by the twin under its lock.
TEST_F(RegisterFormPrograms, ALengthInTheFormIsReadWithoutItsNative) {
  LObjPtr found = vm().GetGlobal()->GetClassAs(U"String");
  auto *cls = dynamic_cast<LClass *>(found.Get());
  ASSERT_NE(cls, nullptr);
  const auto *positions = cls->m_vtable.GetLocalFunctionsAs(U"length");
  ASSERT_TRUE(positions != nullptr && !positions->empty());
  LFunctionObj *length = cls->m_vtable.GetFunctionAt(*positions->begin());
  ASSERT_NE(length, nullptr);
  ASSERT_NE(length->m_pfnInPlace, nullptr);
  static int s_calls;
  s_calls = 0;
  length->m_pfnNative = [](LContext &context) {
    ++s_calls;
    context.SetResultInteger(1000);
  };
  Compile("long lengths(long n) { String t = \"abc\"; StringBuf b = new StringBuf(); b += \"xy\"; String none = null;"
          " long s = 0; for (long i = 0; i < n; i++) { s += t.length(); if (i % 10 == 9) s += b.length(); }"
          " if (n == 7) s += none.length(); return s; }");
  LFunctionObj *f = Find(U"lengths");
  ASSERT_NE(f, nullptr);
  const Outcome read = Run(f, 40);
  EXPECT_EQ(read.value, std::to_string(40 * 3 + 4 * 2)) << read;
  EXPECT_EQ(s_calls, 0);
  s_calls = 0;
  const Outcome raised = Run(f, 7);
  EXPECT_FALSE(raised.exception.empty()) << raised;
  EXPECT_EQ(s_calls, 0);
  // The words call the native each time.
  s_calls = 0;
  auto forms = TakeForms();
  EXPECT_EQ(Run(f, 40).value, std::to_string(40 * 1000 + 4 * 1000));
  PutForms(std::move(forms));
  EXPECT_EQ(s_calls, 44);
}

// A call of a one-operation callee near the end of the stack: where the callee's frame would
// not fit, the call overflows as the words do instead of doing the operation in place.
TEST_F(RegisterFormPrograms, ALeafCallAtTheStackLimitOverflowsAsItsWordsDo) {
  const SorvathLimits saved = GetSorvathLimits();
  // Put back however the case ends, so that a failed assertion leaves no small stack behind.
  struct PutBack {
    SorvathLimits limits;
    ~PutBack() { SetSorvathLimits(limits); }
  } putBack{saved};
  SorvathLimits limits = saved;
  limits.maxStackWords = 1000;
  SetSorvathLimits(limits);
  // The recursion starts from frames of 1 to 12 more words, so that its last frame ends at every
  // place below the limit; its last call is a leaf's and a getter's.
  std::string program = "long leaf(long v) { return v + 1; }\n"
                        "class K { public long v; public long get() { return v; } }\n"
                        "long down(long v, K k) { if (v == 0) return leaf(0) + k.get(); return down(v - 1, k) + 1; }\n";
  for (int k = 1; k <= 12; ++k) {
    program += "long start" + std::to_string(k) + "(long n) { long p[" + std::to_string(k) + "]; return down(n, new K()); }\n";
  }
  Compile(program);
  int overflows = 0, runs = 0;
  for (int k = 1; k <= 12; ++k) {
    const std::string name = "start" + std::to_string(k);
    LFunctionObj *f = Find(std::u32string(name.begin(), name.end()).c_str());
    ASSERT_NE(f, nullptr);
    for (int64_t n = 60; n < 160; ++n) {
      SCOPED_TRACE(testing::Message() << name << " " << n);
      const Outcome form = Run(f, n);
      auto forms = TakeForms();
      const Outcome words = Run(f, n);
      PutForms(std::move(forms));
      EXPECT_EQ(form, words);
      overflows += words.exception.empty() ? 0 : 1;
      ++runs;
    }
  }
  // The depths span the limit.
  EXPECT_GT(overflows, 0);
  EXPECT_LT(overflows, runs);
}

// A loop the words reach only through words of their own (objects made before it, constant
// subscripts) still runs in the form.
TEST_F(RegisterFormPrograms, ALoopBehindWordsOfTheWordsRunsInTheForm) {
  Compile("long behind(long n) { String t = \"x\" + n; double d[2]; d[0] = 1.5; long s = 0;"
          " for (long i = 0; i < n; i++) s = s + i * 3; return s + t.length() + (long)d[0]; }");
  LFunctionObj *f = Find(U"behind");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->m_spCode->RegisterForm());
  bool stepped = false;
  for (const RegisterOp &op : f->m_spCode->RegisterForm()->m_vecOps) {
    stepped = stepped || (op.code >= regStepBranch && op.code < regElemUpdate);
  }
  EXPECT_TRUE(stepped);
  for (int64_t n : {0, 5, 1000}) {
    const Outcome form = Run(f, n);
    auto forms = TakeForms();
    EXPECT_EQ(form, Run(f, n));
    PutForms(std::move(forms));
  }
}

// An element of an array behind a local pointer is read and written in the form, not left to
// the words at each pass.
TEST_F(RegisterFormPrograms, HeapArrayElementsRunInTheForm) {
  Compile("long sieve(long n) { boolean* c = new boolean[n + 1]; long k = 0;"
          " for (long i = 2; i <= n; i++) { if (c[i] == false) { k++; for (long j = i * i; j <= n; j += i) c[j] = true; } }"
          " return k; }");
  LFunctionObj *f = Find(U"sieve");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->m_spCode->RegisterForm());
  int loads = 0, stores = 0;
  for (const RegisterOp &op : f->m_spCode->RegisterForm()->m_vecOps) {
    loads += op.code == regPointerElemLoad ? 1 : 0;
    stores += op.code == regPointerElemStore ? 1 : 0;
  }
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(stores, 1);
  EXPECT_EQ(Run(f, 1000).value, "168");
}

// A frame holding a pointer argument (linked by the words at its entry) runs its loops in the
// form, an element stored from another element included: the innermost loop's words can be
// spoiled once the form is made.
TEST_F(RegisterFormPrograms, AFrameHoldingAPointerArgumentRunsItsLoopsInTheForm) {
  Compile("void isort(long* a, long n) { for (long i = 1; i < n; i++) { long v = a[i]; long j = i - 1;"
          " while (j >= 0 && a[j] > v) { a[j + 1] = a[j]; j--; } a[j + 1] = v; } }\n"
          "long sorted(long n) { long* a = new long[n]; for (long i = 0; i < n; i++) a[i] = (i * 7919) % 101;"
          " isort(a, n); long s = 0; for (long i = 0; i < n; i++) s = s * 3 + a[i]; return s; }");
  LFunctionObj *isort = Find(U"isort");
  LFunctionObj *sorted = Find(U"sorted");
  ASSERT_TRUE(isort != nullptr && sorted != nullptr);
  const Outcome before = Run(sorted, 300);
  ASSERT_TRUE(before.exception.empty());
  ASSERT_TRUE(isort->m_spCode->RegisterForm());
  EXPECT_EQ(CountOps(isort, {regPointerElemLoad}), 3);
  EXPECT_EQ(CountOps(isort, {regPointerElemStore}), 2);
  // The loop of the back jump to the latest word: the while loop.
  auto &words = isort->m_spCode->m_code;
  size_t from = 0, to = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    const int64_t target = words[i].imm64;
    if (words[i].opcode == opJump && target >= 0 && static_cast<size_t>(target) < i &&
        static_cast<size_t>(target) > from) {
      from = static_cast<size_t>(target);
      to = i;
    }
  }
  ASSERT_LT(from, to);
  for (size_t i = from; i <= to; ++i) words[i].opcode = 200;
  EXPECT_EQ(Run(sorted, 300), before);
}

// An element stored from elements of other arrays, or of its own, is one access in the form with
// the reads inside it: t[i] = a[n - 1 - i], h[k] = h[k] + 1, a[b[i]] = i.
TEST_F(RegisterFormPrograms, ElementsStoredFromElementsRunInTheForm) {
  Compile("long mixed(long n) { long* a = new long[n]; long* t = new long[n]; long* h = new long[8]; long* b = new long[n];"
          " for (long i = 0; i < n; i++) { t[i] = a[n - 1 - i]; h[i & 7] = h[i & 7] + 1; a[b[i]] = i; }"
          " return a[0] + h[3] + t[1]; }");
  LFunctionObj *f = Find(U"mixed");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->m_spCode->RegisterForm());
  // The loop's three reads and three stores (the return's constant subscripts are words of
  // their own).
  EXPECT_EQ(CountOps(f, {regPointerElemLoad}), 3);
  EXPECT_EQ(CountOps(f, {regPointerElemStore}), 3);
  EXPECT_EQ(Run(f, 100).value, "112");
}

// The unary operators of a loop (!, ~, -) run in the form instead of leaving it at each pass.
TEST_F(RegisterFormPrograms, UnaryOperatorsRunInTheForm) {
  Compile("long unary(long n) { boolean* c = new boolean[n + 1]; long s = 0; double x = 1.0;"
          " for (long i = 0; i <= n; i++) { if (!c[i]) s = s + (-i) + (~i); x = -x; } return s + (long)x; }");
  LFunctionObj *f = Find(U"unary");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Run(f, 10).value, "-122");
  ASSERT_TRUE(f->m_spCode->RegisterForm());
  ExpectNoExitAt(f, {opUnaryOperator});
}

// A double made a long or an unsigned kind (`(long) x`, `(uint) x`) and an unsigned kind made a
// double are converted in the form as their words convert them: NaN to 0, out of range to the
// nearest end, fractions toward 0.
TEST_F(RegisterFormPrograms, NumberConversionsRunInTheForm) {
  Compile("long conv(long n) { double big = 1.0e300 * 1.0e300; long s = 0; for (long i = 0; i < n; i++) {"
          " double x = (i - 3) * 2.75; if (i == 7) x = big; if (i == 8) x = -big; if (i == 9) x = big - big;"
          " if (i == 10) x = 9.3e18; if (i == 11) x = -9.3e18; if (i == 12) x = 9.2e18;"
          " long k = (long) x; s = s * 31 + k; } return s; }\n"
          "long uconv(long n) { double back = 0.0; long s = 0; for (long i = 0; i < n; i++) {"
          " double x = (i - 3) * 1.5e9; if (i == 2) x = 1.0e19; uint u = (uint) x; back = back * 0.5 + (double) u; s = s * 7 + u; }"
          " return s + (long) back; }");
  LFunctionObj *conv = Find(U"conv"), *uconv = Find(U"uconv");
  ASSERT_NE(conv, nullptr);
  ASSERT_NE(uconv, nullptr);
  const double big = std::numeric_limits<double>::infinity();
  const double values[] = {-8.25, -5.5, -2.75, 0.0, 2.75, 5.5, 8.25, big, -big, big - big, 9.3e18, -9.3e18, 9.2e18, 27.5};
  uint64_t s = 0;
  for (const double x : values) {
    int64_t k = static_cast<int64_t>(x == x && x < 9.3e18 && x > -9.3e18 ? x : 0.0);
    if (x >= 9.3e18) k = INT64_MAX;
    if (x <= -9.3e18) k = INT64_MIN;
    s = s * 31 + static_cast<uint64_t>(k);
  }
  for (int64_t n : {0, 5, 14}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(conv, n), unsigned_ = Run(uconv, n);
    EXPECT_TRUE(first.exception.empty() && unsigned_.exception.empty()) << first << unsigned_;
    ExpectTheWordsGive(conv, n, first);
    ExpectTheWordsGive(uconv, n, unsigned_);
  }
  EXPECT_EQ(Run(conv, 14).value, std::to_string(static_cast<int64_t>(s)));
  ExpectNoExitAt(conv, {opDoubleToInt});
  ExpectNoExitAt(uconv, {opDoubleToUInt, opUIntToDouble});
}

// An object's members are read and written in its data without a pointer object made for it,
// which each object made and dropped in a loop would otherwise make and drop.
TEST_F(RegisterFormPrograms, MembersAreReachedWithoutAPointerObjectPerInstance) {
  Compile("class Cell { public long a; public int b; public double c;"
          " public Cell(long v) { a = v; b = (int)(v * 3); c = v * 0.5; }"
          " public long total() { return a + b + (long)(c * 2.0); } }\n"
          "Cell kept = null;\n"
          "long cells(long n) { long s = 0; for (long i = 0; i < n; i++) { Cell c = new Cell(i); s += c.total(); kept = c; }"
          " return s; }");
  LFunctionObj *f = Find(U"cells");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Run(f, 10).value, "225");
  LObjPtr kept = vm().GetGlobal()->GetObjectAs(U"kept");
  auto *cell = dynamic_cast<LGenericObj *>(kept.Get());
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->m_pBufPointer.load(), nullptr);
}

// Two elements whose bases and indexes are all pushed before either is read (a comparison or a
// sum of two elements) are both read in the form.
TEST_F(RegisterFormPrograms, TwoElementsReadTogetherRunInTheForm) {
  Compile("long pairs(long n) { long* a = new long[n]; long* b = new long[n]; long s = 0;"
          " for (long i = 0; i < n; i++) { a[i] = (i * 37) % 11; b[i] = (i * 17) % 13; }"
          " for (long i = 0; i < n; i++) { if (a[i] <= b[n - 1 - i]) s = s + a[i] * b[i]; } return s; }");
  LFunctionObj *f = Find(U"pairs");
  ASSERT_NE(f, nullptr);
  const Outcome first = Run(f, 50);
  ASSERT_TRUE(f->m_spCode->RegisterForm());
  ExpectNoExitAt(f, {opAddRef});
  EXPECT_EQ(CountOps(f, {regPointerElemLoad}), 4);
  ExpectTheWordsGive(f, 50, first);
}

// A call passing pointer locals as arguments (and a receiver) stays in the form: the pointers
// are neither counted nor linked for the call, the locals keeping them.
TEST_F(RegisterFormPrograms, ACallWithPointerLocalsAsArgumentsStaysInTheForm) {
  Compile("long sum2(long* a, long* b, long n) { long s = 0; for (long i = 0; i < n; i++) s = s + a[i] - b[i]; return s; }\n"
          "long twice(long n) { long* a = new long[n]; long* b = new long[n];"
          " for (long i = 0; i < n; i++) { a[i] = i * 3; b[i] = i; }"
          " long s = 0; for (long r = 0; r < 5; r++) s = s * 3 + sum2(a, b, n); return s; }");
  LFunctionObj *f = Find(U"twice");
  ASSERT_NE(f, nullptr);
  const Outcome first = Run(f, 40);
  EXPECT_EQ(first.value, std::to_string(1560 * 121));
  ASSERT_TRUE(f->m_spCode->RegisterForm());
  ExpectNoExitAt(f, {opAddRef});
  EXPECT_EQ(CountOps(f, {regCall}), 1);
  ExpectTheWordsGive(f, 40, first);
}

// A pointer argument taken into its local by the form at the callee's entry is counted and
// linked as the words do it: whether the callee returns or throws, the pointer's count comes
// back to what it was.
TEST_F(RegisterFormPrograms, APointerArgumentTakenAtTheEntryIsReleasedAsItsWordsReleaseIt) {
  Compile("long* kept = null;\n"
          "long at(long* a, long i) { long s = 0; for (long k = 0; k <= i; k++) s = s + a[k]; return s; }\n"
          "long probe(long n) { kept = new long[4]; long s = 0; for (long r = 0; r < n; r++) {"
          " try { s = s + at(kept, r & 7); } catch { s = s + 100; } } return s; }");
  LFunctionObj *at = Find(U"at");
  LFunctionObj *probe = Find(U"probe");
  ASSERT_TRUE(at != nullptr && probe != nullptr);
  const Outcome form = Run(probe, 40);
  ASSERT_TRUE(at->m_spCode->RegisterForm());
  EXPECT_EQ(CountOps(at, {regArgumentLink}), 1);
  {
    LObjPtr kept = vm().GetGlobal()->GetObjectAs(U"kept");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetRefCount(), 2);  // the global's and this one
  }
  ExpectTheWordsGive(probe, 40, form);
}

// A method's loop over its object's members runs in the form: no exit is left at a member's
// read or write.
TEST_F(RegisterFormPrograms, MembersOfALoopRunInTheForm) {
  Compile("class Tally { public long total; public int count; public double mean;"
          " public void add(long n) { for (long i = 1; i <= n; i++) { total = total + i; count = count + 1;"
          " mean = total * 1.0 / count; } } }\n"
          "long tally(long n) { Tally t = new Tally(); t.add(n); t.add(3); return t.total * 1000 + t.count + (long)t.mean; }");
  LFunctionObj *f = Find(U"tally");
  ASSERT_NE(f, nullptr);
  const Outcome first = Run(f, 100);
  EXPECT_EQ(first.value, std::to_string(5056 * 1000 + 103 + 49));
  LFunctionObj *add = Method(U"Tally", U"add");
  ASSERT_NE(add, nullptr);
  ExpectNoExitAt(add, {opLoadLocalPointer, opStoreLocalPointer});
  EXPECT_GE(CountOps(add, {regMemberLoad, regMemberStore}), 6);
  ExpectTheWordsGive(f, 100, first);
}

// A member read, changed and stored back through an object local (`c.left -= 2`, `c.done++`) is
// done in the form, read and store through the local; a null local raises at the read as the
// words raise.
TEST_F(RegisterFormPrograms, MembersChangedThroughAnObjectLocalStayInTheForm) {
  Compile("class Chore { public long left; public long done; public double share; }\n"
          "long chores(long n) { Chore c = new Chore(); c.left = 1000; c.share = 1.0; long s = 0;"
          " for (long i = 0; i < n; i++) { c.left -= 2; c.done += i * 3 + 1; c.share *= 1.5; s = s ^ c.left;"
          " c.done++; --c.left; s += c.left++ * 5; }"
          " if (n == 3) { c = null; c.left += 1; } return s * 7 + c.done + (long) c.share; }");
  LFunctionObj *f = Find(U"chores");
  ASSERT_NE(f, nullptr);
  for (int64_t n : {0, 3, 40}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n != 3) << first;
    ExpectTheWordsGive(f, n, first);
  }
  ExpectNoExitAt(f, {opLoadPointer, opStorePointer});
  EXPECT_GE(CountOps(f, {regMemberStore}), 6);
}

// Members read and stored through member objects, one or several deep (`holding.out = false`,
// `shelf.below.top.loans++`), are made in the form through the element's pair, which the
// statement's pop lets go of; a null on the way raises as the words raise, and every book is
// finalised once, when its words let go of it.
TEST_F(RegisterFormPrograms, MembersOfMemberObjectsStayInTheForm) {
  m_program = "long gone = 0;\n"
      "class Book { public long loans; public boolean out; public void finalize() { gone++; } }\n"
      "class Shelf { public Book top; public Shelf below; }\n"
      "class Member { public Book holding; public Shelf shelf;\n"
      "  public long give(long day) { holding.out = false; holding.loans += day; holding = null; return day * 2; }\n"
      "  public long deep() { shelf.below.top.loans++; shelf.top.loans += 3; return 1; } }\n"
      "long loans(long n) { gone = 0; Member m = new Member(); Shelf s = new Shelf(); s.below = new Shelf();"
      " s.top = new Book(); s.below.top = new Book(); m.shelf = s; long t = 0;"
      " for (long i = 0; i < 30; i++) { Book b = new Book(); m.holding = b; b.out = true;"
      " t = (t * 3 + m.give(i) + m.deep() + (b.out ? 100 : 0) + b.loans) % 1000003; }"
      " if (n == 1) { m.holding = null; m.give(1); } if (n == 2) { s.below = null; m.deep(); }"
      " long tail = s.below.top.loans * 1000 + s.top.loans; m = null; s = null;"
      " return (t * 1000 + gone) * 1000000 + tail; }\n";
  Compile(m_program);
  LFunctionObj *f = Find(U"loans");
  ASSERT_NE(f, nullptr);
  std::vector<LFunctionObj *> methods{Method(U"Member", U"give"), Method(U"Member", U"deep")};
  for (LFunctionObj *method : methods) {
    ASSERT_NE(method, nullptr);
    ExpectNoExitAt(method, {opGetElement, opLoadPointer, opStorePointer});
  }
  int64_t t = 0;
  for (int64_t i = 0; i < 30; ++i) t = (t * 3 + 3 * i + 1) % 1000003;
  for (int64_t n : {0, 1, 2}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n == 0) << first;
    if (n == 0) {
      EXPECT_EQ(first.value, std::to_string((t * 1000 + 32) * 1000000 + 30 * 1000 + 90));
    }
    ExpectTheWordsGive(f, n, first, methods);
  }
  // The accesses no longer reach their words: spoiled, the results stay.
  const Outcome plain = Run(f, 0);
  for (LFunctionObj *method : methods) {
    for (Word &word : method->m_spCode->m_code) {
      if (word.opcode == opLoadPointer || word.opcode == opStorePointer) word.opcode = 200;
    }
  }
  EXPECT_EQ(Run(f, 0), plain);
}

// A member or element of an object local compared by identity with null or with another local
// (`tail == null`, `p.left != q`, `return head == null;`) reads the element's word without its
// count: the compares no longer run their GetElement words, every node is finalised once, when
// the words let go of it, and a null local raises at the read as the words raise.
TEST_F(RegisterFormPrograms, IdentityTestsOfElementsTakeNoCount) {
  m_program = "long gone = 0;\n"
      "class Node { public long v; public Node next; public Node left; public void finalize() { gone++; } }\n"
      "class Chain { Node head; Node tail; long count;\n"
      "  public void add(Node n) { if (tail == null) { head = n; } else { tail.next = n; } tail = n; count++; }\n"
      "  public boolean empty() { return head == null; }\n"
      "  public long probe(Node p, Node q, Array a) { long s = 0; if (p.next == null) s++; if (head != null) s += 2;"
      " if (p.left != q) s += 4; if (tail == p) s += 8; boolean last = p.next != null; if (last) s += 16;"
      " long k = p.v % 3; if (a[k] == null) s += 32; if (q == p.next) s += 64; return s; } }\n"
      "Chain chain = null;\n"
      "long f(long n) { gone = 0; chain = new Chain(); Array a = [null, new Node()]; long s = chain.empty() ? 1 : 0;"
      " Node other = new Node(); Node prev = null; for (long i = 0; i < 40; i++) { Node x = new Node(); x.v = i;"
      " if (i % 3 != 0) x.left = other; chain.add(x);"
      " s = (s * 3 + chain.probe(x, i % 2 == 0 ? other : prev, a) + (chain.empty() ? 7 : 0)) % 1000003;"
      " if (i > 0) s = (s * 3 + chain.probe(prev, x, a)) % 1000003; prev = x; }"
      " if (n == 1) s += chain.probe(null, prev, a); prev = null; other = null; chain = null; a = null;"
      " return s * 1000 + gone; }\n";
  Compile(m_program);
  LFunctionObj *f = Find(U"f");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(Run(f, 0).value, "");  // the methods' forms are made on their first run
  std::vector<LFunctionObj *> methods{Method(U"Chain", U"empty"), Method(U"Chain", U"probe")};
  for (LFunctionObj *method : methods) ASSERT_NE(method, nullptr);
  for (int64_t n : {0, 1}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n == 0) << first;
    if (n == 0) {
      EXPECT_EQ(std::stoll(first.value) % 1000, 42);
    }
    ExpectTheWordsGive(f, n, first, methods);
  }
  // Neither run in place nor left to the words: no GetElement of the methods runs.
  for (LFunctionObj *method : methods) {
    for (const Word &word : method->m_spCode->RegisterForm()->m_vecWordsInPlace) EXPECT_NE(word.opcode, opGetElement);
  }
  Run(f, 0);  // lets go of the chain the raise left
  const Outcome plain = Run(f, 0);
  EXPECT_EQ(std::stoll(plain.value) % 1000, 42);
  for (LFunctionObj *method : methods) {
    for (Word &word : method->m_spCode->m_code) {
      if (word.opcode == opGetElement) word.opcode = 200;
    }
  }
  EXPECT_EQ(Run(f, 0), plain);
}

// Members of members compared by identity with null and with another local, in a method (`this`
// popped by the inner read) and in a function, the other pair pushed after the outer element or
// between its object and its key.
constexpr const char *kMembersOfMembersCompared = "long gone = 0;\n"
      "class Node { public long v; public Node next; public Node left; public void finalize() { gone++; }\n"
      "  public long probe(Node q) { long s = 0; if (next.next == null) s++; if (next.left != q) s += 2;"
      " if (q == next.next) s += 4; return s; } }\n"
      "long walk(Node p, Node q) { long s = 0; for (long i = 0; i < 3; i++) { if (p.next.next == null) s++;"
      " if (p.next.left == q) s += 2; if (null != p.next.next) s += 4; } return s; }\n"
      "long f(long n) { gone = 0; Node first = null; Node q = new Node(); long s = 0;"
      " for (long i = 0; i < 30; i++) { Node x = new Node(); x.v = i; x.next = first; if (i % 3 == 0) x.left = q;"
      " first = x; if (i > 0) { s = (s * 7 + walk(first, q) + first.probe(i % 2 == 0 ? q : null)) % 1000003; } }"
      " if (n == 1) { Node end = first; while (end.next != null) end = end.next; s += walk(end, q); }"
      " first = null; q = null; return s * 1000 + gone; }\n";

// A member of a member compared by identity (`p.next.next == null`, `next.left != q`,
// `q == next.next`) reads both words in one plain step without their counts: the compares run no
// GetElement word, every node is finalised once, and a null inner member raises at its read as
// the words raise.
TEST_F(RegisterFormPrograms, IdentityTestsOfMembersOfMembersTakeNoCount) {
  RUN_ALONE_IF(Sorvath::LObjectSharing::Sharing(), "an earlier case of this process shared objects");
  m_program = kMembersOfMembersCompared;
  Compile(m_program);
  LFunctionObj *f = Find(U"f");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(Run(f, 0).value, "");  // the forms are made on their first run
  std::vector<LFunctionObj *> methods{Method(U"Node", U"probe"), Find(U"walk")};
  for (LFunctionObj *method : methods) ASSERT_NE(method, nullptr);
  for (int64_t n : {0, 1}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n == 0) << first;
    if (n == 0) {
      EXPECT_EQ(std::stoll(first.value) % 1000, 31);
    }
    ExpectTheWordsGive(f, n, first, methods);
  }
  for (LFunctionObj *method : methods) {
    ASSERT_NE(method->m_spCode->RegisterForm(), nullptr);
    for (const Word &word : method->m_spCode->RegisterForm()->m_vecWordsInPlace) EXPECT_NE(word.opcode, opGetElement);
  }
  Run(f, 0);  // lets go of what the raise left
  const Outcome plain = Run(f, 0);
  EXPECT_EQ(std::stoll(plain.value) % 1000, 31);
  for (LFunctionObj *method : methods) {
    for (Word &word : method->m_spCode->m_code) {
      if (word.opcode == opGetElement) word.opcode = 200;
    }
  }
  EXPECT_EQ(Run(f, 0), plain);
}

// Members read and linked in place as receivers and operands (`items.length()`, `next.items`,
// `names[k]`), over a stack that grows under a deep recursion and with a null member raising:
// what the words give, and the Arrays let go of as often as the words let go of them.
TEST_F(RegisterFormPrograms, ElementsLinkedInPlaceGiveWhatTheWordsGive) {
  m_program = "long gone = 0;\n"
      "class Items { public long v; public long length() { return v; } public void finalize() { gone++; } }\n"
      "class Q { public Array items; public Items own; public Q next; public long head;\n"
      "  public long size() { return items.length() - head + own.length(); }\n"
      "  public long deep(long d) { if (d == 0) return items.length() + next.items.length() + next.own.v;"
      " return deep(d - 1) + 1 + own.length(); } }\n"
      "long f(long n) { gone = 0; Q q = new Q(); q.items = [1, 2, 3]; q.own = new Items(); q.own.v = 5;"
      " q.next = new Q(); q.next.items = [4]; q.next.own = new Items(); long s = 0;"
      " for (long i = 0; i < 50; i++) { q.head = i % 3; s = s * 7 + q.size(); if (i % 10 == 0) q.own = new Items();"
      " s = s % 1000003; } s = s + q.deep(n == 2 ? 3000 : 20);"
      " if (n == 1) { q.next.items = null; s += q.deep(5); } q = null; return s * 1000 + gone; }\n";
  Compile(m_program);
  LFunctionObj *f = Find(U"f");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(Run(f, 0).value, "");  // the methods' forms are made on their first run
  std::vector<LFunctionObj *> methods{Method(U"Q", U"size"), Method(U"Q", U"deep")};
  for (LFunctionObj *method : methods) ASSERT_NE(method, nullptr);
  for (int64_t n : {0, 1, 2}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n != 1) << first;
    if (n == 0) {
      EXPECT_EQ(std::stoll(first.value) % 1000, 7);
    }
    ExpectTheWordsGive(f, n, first, methods);
  }
}

// An operator that pops a member object's pair with its operands (`holding.loans * 2`, a
// compare of one, a global object's member beside a sum) reads the member in the form and lets
// go of the pair as the words' pop does: the objects keep their counts, a null raises as the
// words raise, and the member words no longer run.
TEST_F(RegisterFormPrograms, OperatorsPoppingAMemberObjectStayInTheForm) {
  m_program = "class Book { public long loans; public double worth; }\n"
      "Book kept = null;\n"
      "class Member { public Book holding;\n"
      "  public long twice(long d) { long k = holding.loans * 2; return k + d; }\n"
      "  public long late(long d) { if (holding.loans > 3) return d - holding.loans; return kept.loans + d; }\n"
      "  public double value(long d) { return holding.worth * 0.5 + d; } }\n"
      "long loans(long n) { Member m = new Member(); Book b = new Book(); m.holding = b; kept = new Book();"
      " kept.loans = 7; long s = 0;"
      " for (long i = 0; i < 40; i++) { b.loans = i % 6; b.worth = i; s = (s * 3 + m.twice(i) + m.late(i)"
      " + (long) m.value(i)) % 1000003; }"
      " if (n == 1) { m.holding = null; s += m.twice(1); } if (n == 2) { m.holding = null; s += m.late(1); }"
      " if (n == 3) { kept = null; s += m.late(1); }"
      " return s; }\n";
  Compile(m_program);
  LFunctionObj *f = Find(U"loans");
  ASSERT_NE(f, nullptr);
  std::vector<LFunctionObj *> methods{Method(U"Member", U"twice"), Method(U"Member", U"late"),
                                      Method(U"Member", U"value")};
  for (LFunctionObj *method : methods) {
    ASSERT_NE(method, nullptr);
    ExpectNoExitAt(method, {opGetElement, opLoadPointer, opBinaryOperator});
  }
  int64_t s = 0;
  for (int64_t i = 0; i < 40; ++i) {
    const int64_t loans = i % 6;
    s = (s * 3 + loans * 2 + i + (loans > 3 ? i - loans : 7 + i) + static_cast<int64_t>(i * 0.5 + i)) % 1000003;
  }
  for (int64_t n : {0, 1, 2, 3}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n == 0) << first;
    if (n == 0) {
      EXPECT_EQ(first.value, std::to_string(s));
      EXPECT_EQ(GlobalCount(U"kept"), 1);
    }
    ExpectTheWordsGive(f, n, first, methods);
  }
  // The member reads no longer reach their words: spoiled, the results and counts stay.
  const Outcome plain = Run(f, 0);
  for (LFunctionObj *method : methods) {
    for (Word &word : method->m_spCode->m_code) {
      if (word.opcode == opLoadPointer) word.opcode = 200;
    }
  }
  EXPECT_EQ(Run(f, 0), plain);
  EXPECT_EQ(GlobalCount(U"kept"), 1);
}

// A unary operator over the result of a method called on a member object (`!queue.empty()`,
// `-queue.size()`) pops the receiver's pair with the result: the call hands the pair back at
// its return, and the block behind it runs in the form, not in the words; so does a binary
// operator's (`queue.size() > 2`), which the form does itself rather than as the words do it.
TEST_F(RegisterFormPrograms, OperatorsOverAMemberReceiversResultStayInTheForm) {
  Compile("class Box { long n; public boolean empty() { return n == 0; } public long size() { return n; }"
          " public void put() { n++; } public void take() { n--; } }\n"
          "class Shop { public Box queue;\n"
          "  public long steps(long n) { long s = 0; for (long i = 0; i < n; i++) { if (i % 3 != 1) queue.put();"
          " if (!queue.empty()) { queue.take(); s = s * 3 + i; } s = (s - queue.size()) % 1000003;"
          " if (queue.size() > 2) s++; } return s; } }\n"
          "Shop shop = new Shop();\n"
          "long steps(long n) { shop.queue = new Box(); return shop.steps(n); }");
  LFunctionObj *f = Find(U"steps");
  LFunctionObj *method = Method(U"Shop", U"steps");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(method, nullptr);
  const Outcome first = Run(f, 50);
  ExpectTheWordsGive(f, 50, first, {method});
  for (const RegisterOp &op : method->m_spCode->RegisterForm()->m_vecOps) {
    EXPECT_FALSE(op.code == regWordInPlace && op.b2 == opBinaryOperator) << "word " << op.hereWord;
  }
  // The unary operators no longer reach their words: spoiled, the result stays.
  int spoiled = 0;
  for (Word &word : method->m_spCode->m_code) {
    if (word.opcode == opUnaryOperator) {
      word.opcode = 200;
      ++spoiled;
    }
  }
  EXPECT_EQ(spoiled, 3);  // with the step's s++
  EXPECT_EQ(Run(f, 50), first);
}

// A member object's method tested right behind its call (`if (q.empty())`) and a member Array's
// length under a / or % (`(head + i) % slots.length()`) pop the receiver's pair with the result:
// the call gives the pair back, and the loop stays in the form, its words never reached.
TEST_F(RegisterFormPrograms, TestsAndDivisionsOverAReceiversResultStayInTheForm) {
  Compile("class Box { long n; public boolean empty() { return n == 0; } public void put() { n++; }"
          " public void take() { n--; } }\n"
          "class Ring { public Array slots; public Box q; public long head;\n"
          "  public long run(long n) { long s = 0; for (long i = 0; i < n; i++) { if (i % 3 != 1) q.put();"
          " if (q.empty()) s += 5; else q.take(); head = (head + i) % slots.length();"
          " s = (s * 3 + head + i / slots.length()) % 1000003; } return s; } }\n"
          "Ring ring = new Ring();\n"
          "long turn(long n) { ring.slots = [1, 2, 3, 4, 5]; ring.q = new Box(); ring.head = 0;"
          " if (n < 0) { ring.slots = []; n = 3; } return ring.run(n); }");
  LFunctionObj *f = Find(U"turn");
  LFunctionObj *method = Method(U"Ring", U"run");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(method, nullptr);
  const Outcome first = Run(f, 60);
  EXPECT_TRUE(first.exception.empty()) << first;
  ExpectTheWordsGive(f, 60, first, {method});
  // An empty Array's length as the divisor raises as the words raise, the pair given back once.
  const Outcome raised = Run(f, -1);
  EXPECT_FALSE(raised.exception.empty());
  ExpectTheWordsGive(f, -1, raised, {method});
  EXPECT_EQ(GlobalCount(U"ring"), 1);
  ASSERT_TRUE(SpoilEveryLoopWord(method->m_spCode->m_code));
  EXPECT_EQ(Run(f, 60), first);
}

// A method called on an object local with an argument worked out by a long's / or %
// (`a.withdraw(i % 151)`) takes its receiver uncounted, as with plain arguments: the loop stays
// in the form; a divisor of 0 raises as the words raise, and the object keeps its count.
TEST_F(RegisterFormPrograms, AReceiverBesideADividedArgumentStaysInTheForm) {
  Compile("class Acct { public long bal; public boolean withdraw(long x) { if (x > bal) return false; bal -= x;"
          " return true; } }\n"
          "Acct kept = null;\n"
          "long bank(long n) { long refused = 0; long d = n < 0 ? 0 : 151; if (n < 0) n = 3; Acct a = new Acct();"
          " kept = a; for (long i = 0; i < n; i++) { a.bal += i % 37; if (!a.withdraw(i % d)) refused++;"
          " a.bal += 3; } return a.bal * 1000 + refused; }");
  LFunctionObj *f = Find(U"bank");
  ASSERT_NE(f, nullptr);
  for (int64_t n : {-1, 300}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n > 0) << first;
    ExpectTheWordsGive(f, n, first);
    EXPECT_EQ(GlobalCount(U"kept"), 1);
  }
  const Outcome plain = Run(f, 300);
  ASSERT_TRUE(SpoilEveryLoopWord(f->m_spCode->m_code));
  EXPECT_EQ(Run(f, 300), plain);
  EXPECT_EQ(GlobalCount(U"kept"), 1);
}

// A method called on an object local with a global object among its arguments
// (`v.dot(origin)`) takes its receiver uncounted: the global's read writes no local. The loop
// stays in the form, the objects keep their counts, and a null global raises as the words do.
TEST_F(RegisterFormPrograms, AReceiverBesideAGlobalObjectArgumentStaysInTheForm) {
  Compile("class Vec { public double x; public double y; public Vec(double a, double b) { x = a; y = b; }"
          " public double dot(Vec o) { return x * o.x + y * o.y; } public void scale(double k) { x = x * k; } }\n"
          "Vec origin = null;\n"
          "long dots(long n) { origin = n < 0 ? null : new Vec(0.5, -0.25); if (n < 0) n = 3; double t = 0.0;"
          " for (long i = 0; i < n; i++) { Vec v = new Vec(i * 0.5, 1.0 - i); v.scale(0.5); t += v.dot(origin); }"
          " return (long) (t * 1000); }");
  LFunctionObj *f = Find(U"dots");
  ASSERT_NE(f, nullptr);
  for (int64_t n : {-1, 200}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n > 0) << first;
    ExpectTheWordsGive(f, n, first);
    if (n > 0) {
      EXPECT_EQ(GlobalCount(U"origin"), 1);
    }
  }
  // The loop's words, from its head to its jump back, spoiled: the run never reaches them.
  const Outcome plain = Run(f, 200);
  auto &words = f->m_spCode->m_code;
  size_t back = words.size();
  for (size_t k = 0; k < words.size(); ++k) {
    if (words[k].opcode == opJump && static_cast<size_t>(words[k].imm64) < k) back = k;
  }
  ASSERT_LT(back, words.size());
  for (size_t k = static_cast<size_t>(words[back].imm64); k <= back; ++k) words[k].opcode = 200;
  EXPECT_EQ(Run(f, 200), plain);
  EXPECT_EQ(GlobalCount(U"origin"), 1);
}

// A native called on a global object with a global's plain value as its argument, its result
// stored into a local (`long c = src.charAt(pos);`): the receiver's pair is given back at the
// call, and the loop stays in the form; a null receiver raises as the words raise.
TEST_F(RegisterFormPrograms, ANativeOnAGlobalWithAGlobalArgumentStaysInTheForm) {
  Compile("String src = \"\";\nlong pos = 0;\n"
          "long scan(long n) { src = n < 0 ? null : \"a1b22c333\"; if (n < 0) n = 3; long s = 0;"
          " for (long i = 0; i < n; i++) { pos = i % 9; long c = src.charAt(pos); s = (s * 3 + c) % 1000003; }"
          " return s; }");
  LFunctionObj *f = Find(U"scan");
  ASSERT_NE(f, nullptr);
  // The text is the code's literal, which the code holds besides the global: its count after a
  // run in the form is what the words leave.
  int held = -1;
  for (int64_t n : {-1, 100}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n > 0) << first;
    held = GlobalCount(U"src");
    ExpectTheWordsGive(f, n, first);
    if (n > 0) {
      EXPECT_EQ(GlobalCount(U"src"), held);
    }
  }
  // The loop's words, from its head to its jump back, spoiled: the run never reaches them.
  const Outcome plain = Run(f, 100);
  auto &words = f->m_spCode->m_code;
  size_t back = words.size();
  for (size_t k = 0; k < words.size(); ++k) {
    if (words[k].opcode == opJump && static_cast<size_t>(words[k].imm64) < k) back = k;
  }
  ASSERT_LT(back, words.size());
  for (size_t k = static_cast<size_t>(words[back].imm64); k <= back; ++k) words[k].opcode = 200;
  EXPECT_EQ(Run(f, 100), plain);
  EXPECT_EQ(GlobalCount(U"src"), held);
}

// A function without a value that returns from inside its loop where a jump lands (`else {
// return; }`) returns in the form; one whose frame holds an object with a finaliser lets go of
// it as the words do, each object gone once.
TEST_F(RegisterFormPrograms, AReturnAJumpReachesStaysInTheForm) {
  Compile("long gone = 0;\nlong total = 0;\n"
          "class Box { public long v; public void finalize() { gone++; } }\n"
          "void sift(long start, long end) { long root = start; while (root * 2 + 1 <= end) {"
          " long child = root * 2 + 1; if (child % 3 != 0) { total += child; root = child; } else { return; } }"
          " total += 1; }\n"
          "void boxed(long start, long end) { Box b = new Box(); b.v = start; long root = start;"
          " while (root * 2 + 1 <= end) { long child = root * 2 + 1; if (child % 3 != 0) { total += b.v + child;"
          " root = child; } else { return; } } total += 1; }\n"
          "long run(long n) { total = 0; gone = 0; for (long s = 0; s < n; s++) { sift(s, n); boxed(s, n); }"
          " return total * 1000 + gone; }");
  LFunctionObj *f = Find(U"run");
  LFunctionObj *sift = Find(U"sift");
  LFunctionObj *boxed = Find(U"boxed");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(sift, nullptr);
  ASSERT_NE(boxed, nullptr);
  const Outcome first = Run(f, 200);
  EXPECT_EQ(first.value.substr(first.value.size() - 3), "200");  // every box gone once
  ExpectTheWordsGive(f, 200, first);
  ASSERT_TRUE(sift->m_spCode->RegisterForm());
  ExpectNoExitAt(sift, {opLeaveFunction});
  for (Word &word : sift->m_spCode->m_code) {
    if (word.opcode == opLeaveFunction) word.opcode = 200;
  }
  EXPECT_EQ(Run(f, 200), first);
}

// A return whose frame drops an object's last reference (`Node n = head; head = n.next;
// return n.job;`) is made in the form, the node let go of there; a node with a finaliser is
// let go of by the words, which run it, and each node goes once. Taking from an empty queue
// raises as the words raise.
TEST_F(RegisterFormPrograms, AReturnThatDropsALastReferenceStaysInTheForm) {
  m_program = "long gone = 0;\n"
      "class Job { public long id; public Job(long i) { id = i; } }\n"
      "class Node { public Job job; public Node next; }\n"
      "class Kept { public Job job; public Kept next; public void finalize() { gone++; } }\n"
      "class Queue { Node head; Node tail; Kept kHead; Kept kTail;\n"
      "  public void add(Job j) { Node n = new Node(); n.job = j; if (tail == null) head = n; else tail.next = n; tail = n;"
      " Kept k = new Kept(); k.job = j; if (kTail == null) kHead = k; else kTail.next = k; kTail = k; }\n"
      "  public Job take() { Node n = head; head = n.next; if (head == null) tail = null; return n.job; }\n"
      "  public long takeId() { Node n = head; head = n.next; if (head == null) tail = null; return n.job.id; }\n"
      "  public Job keep() { Kept k = kHead; kHead = k.next; if (kHead == null) kTail = null; return k.job; }\n"
      "  public long twice(long k) { long m = k * 2; return m + 1; } }\n"
      "long jobs(long n) { gone = 0; Queue q = new Queue(); long s = 0;"
      " for (long i = 0; i < 40; i++) { q.add(new Job(i)); q.add(new Job(i * 7));"
      " Job a = q.take(); Job b = q.keep(); s = (s * 5 + a.id * 3 + b.id + q.takeId() + gone) % 1000003; q.keep();"
      " s += q.twice(i); }"
      " if (n == 1) q.take(); if (n == 2) q.keep(); return s * 1000 + gone; }\n";
  Compile(m_program);
  LFunctionObj *f = Find(U"jobs");
  ASSERT_NE(f, nullptr);
  std::vector<LFunctionObj *> methods{Method(U"Queue", U"take"), Method(U"Queue", U"takeId"), Method(U"Queue", U"keep"),
                                      Method(U"Queue", U"twice")};
  for (LFunctionObj *method : methods) ASSERT_NE(method, nullptr);
  for (int64_t n : {0, 1, 2}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n == 0) << first;
    if (n == 0) { EXPECT_EQ(first.value.substr(first.value.size() - 3), "080"); }  // 80 kept nodes gone
    ExpectTheWordsGive(f, n, first, methods);
  }
  // The returns of take and takeId no longer reach their words, nor twice's, which lets go of
  // the job keep handed back unread; keep's still does, to run the finaliser.
  const Outcome plain = Run(f, 0);
  for (LFunctionObj *method : {methods[0], methods[1], methods[3]}) {
    for (Word &word : method->m_spCode->m_code) {
      if (UnfusedOpcode(word.opcode) == opLoadResult || word.opcode == opLeaveFunction) word.opcode = 200;
    }
  }
  EXPECT_EQ(Run(f, 0), plain);
}

// Methods end in the form, a constructor and those without a value included: the receiver and
// an object argument their frames link are released there, and each object's count comes back
// to what the words leave.
TEST_F(RegisterFormPrograms, MethodsReturnInTheFormReleasingWhatTheirFramesLink) {
  Compile("class Acct { public long bal; public long ops; public Acct(long o) { bal = o; ops = 0; }"
          " public void put(long v) { bal += v; ops++; }"
          " public boolean take(long v) { if (v > bal) return false; bal -= v; ops++; return true; }"
          " public void give(Acct to, long v) { if (take(v)) to.put(v); } }\n"
          "Acct kept = null;\n"
          "long bank(long n) { kept = new Acct(0); long s = 0; for (long i = 0; i < n; i++) {"
          " Acct a = new Acct(i % 10); a.put(i % 3); if (!a.take(i % 13)) s += 1000; a.give(kept, 2);"
          " s += a.bal * 7 + a.ops; } return s * 3 + kept.bal; }");
  LFunctionObj *f = Find(U"bank");
  ASSERT_NE(f, nullptr);
  const Outcome first = Run(f, 200);
  EXPECT_EQ(first.value, "286589");
  for (const char32_t *name : {U"<init>", U"put", U"give"}) {
    LFunctionObj *method = Method(U"Acct", name);
    ASSERT_NE(method, nullptr);
    ExpectNoExitAt(method, {opFreeStack, opLeaveFunction, opReturn});
  }
  EXPECT_EQ(GlobalCount(U"kept"), 1);
  ExpectTheWordsGive(f, 200, first);
}

// Methods that read one or two members of their receiver and give one back, or one or two
// operators of them with an argument or a constant: every kind of member, either side of the operator, a receiver a
// global holds and one a local holds, calls through a base class whose override is no such
// method, receivers replaced as the loop goes, and a null receiver.
constexpr const char *kGetterProgram =
    "class Cell { public long n; public int small; public double x; public boolean on; public byte b; public double k;\n"
    "  public Cell(long v) { n = v; small = (int) (v * 3 - 7); x = v * 0.5; on = v % 2 == 0; b = (byte) (v * 37); k = 1.25; }\n"
    "  public long count() { return n; }\n"
    "  public int tiny() { return small; }\n"
    "  public double half() { return x; }\n"
    "  public boolean even() { return on; }\n"
    "  public byte low() { return b; }\n"
    "  public boolean below(long t) { return n < t; }\n"
    "  public long ahead(long t) { return t - n; }\n"
    "  public long plus() { return n + 5; }\n"
    "  public double scaled(double k) { return x * k; }\n"
    "  public long both() { return n + small; }\n"
    "  public double area() { return x * k; }\n"
    "  public long all() { return n + small + b; }\n"
    "  public boolean gone(long t) { return n + small <= t; }\n"
    "  public double spread() { return x * k - 0.5; }\n"
    "  public long three() { return n + small + b + 1; }\n"
    "  public void bump() { n++; } }\n"
    "class Wide extends Cell { public Wide(long v) { n = v; small = 2; x = 0.25; on = true; b = 9; }\n"
    "  public long count() { return n * 2 + small * 3; } }\n"
    "Cell held = null;\n"
    "long run(long m) { Cell c = new Cell(m); held = new Wide(m + 3); long s = 0;\n"
    "  for (long i = 0; i < 40; i++) {\n"
    "    s = s * 7 + c.count() + c.tiny() + (long) (c.half() * 4.0) + (c.even() ? 1 : 0) + c.low();\n"
    "    s = s + (c.below(i) ? 3 : 0) + c.ahead(i) + c.plus() + (long) c.scaled(i * 1.5);\n"
    "    s = s + (long) c.area() + c.all() + c.both() + (c.gone(i * 3) ? 5 : 0) + (long) (c.spread() * 8.0) + c.three();\n"
    "    s = (s + held.count() + held.ahead(i) + (held.even() ? 11 : 0)) % 1000003;\n"
    "    if (i % 5 == 0) { c = new Cell(m + i); held.bump(); }\n"
    "    if (i % 7 == 0) { if (i % 14 == 0) held = new Cell(i); else held = new Wide(i); } }\n"
    "  if (m < 0) { Cell none = null; s += none.count(); }\n"
    "  return s; }\n"
    // Calls beside a pointer's elements, which the run keeps pinned across them.
    "long pinned(long m) { long* a = new long[8]; Cell c = new Cell(m); long s = 0;\n"
    "  for (long i = 0; i < 30; i++) { a[i % 8] += c.count(); s = s * 3 + a[(i + 3) % 8] + c.ahead(i); s %= 1000003; }\n"
    "  return s; }\n"
    // A receiver whose data a pointer reaches, its first member written through the pointer.
    "long windowed(long m) { Cell c = new Cell(m); long* p = (long*)(void*) c; long s = 0;\n"
    "  for (long i = 0; i < 30; i++) { p[0] = i * 5 - m; s = s * 3 + c.count() + c.both() + c.ahead(i); s %= 1000003; }\n"
    "  return s; }\n";

TEST_F(RegisterFormPrograms, GettersGiveWhatTheirWordsGive) {
  Compile(kGetterProgram);
  LFunctionObj *f = Find(U"run");
  ASSERT_NE(f, nullptr);
  std::vector<LFunctionObj *> methods;
  for (const char32_t *name : {U"count", U"tiny", U"half", U"even", U"low", U"below", U"ahead", U"plus", U"scaled",
                               U"both", U"area", U"gone", U"spread"}) {
    SCOPED_TRACE(std::u32string(name).size());
    LFunctionObj *method = Method(U"Cell", name);
    ASSERT_NE(method, nullptr);
    EXPECT_TRUE(method->m_spCode->RegisterForm()->m_getter.valid);
    methods.push_back(method);
  }
  // Three members, three operators, a store, and an override that computes.
  for (const char32_t *name : {U"all", U"three", U"bump"}) {
    LFunctionObj *method = Method(U"Cell", name);
    ASSERT_NE(method, nullptr);
    EXPECT_FALSE(method->m_spCode->RegisterForm()->m_getter.valid) << "no getter of " << std::u32string(name).size();
    methods.push_back(method);
  }
  LFunctionObj *wide = Method(U"Wide", U"count");
  ASSERT_NE(wide, nullptr);
  EXPECT_FALSE(wide->m_spCode->RegisterForm()->m_getter.valid);
  methods.push_back(wide);
  LFunctionObj *pinned = Find(U"pinned");
  ASSERT_NE(pinned, nullptr);
  LFunctionObj *windowed = Find(U"windowed");
  ASSERT_NE(windowed, nullptr);
  for (int64_t m : {0, 5, 41, -3}) {
    SCOPED_TRACE(m);
    const Outcome first = Run(f, m);
    EXPECT_EQ(first.exception.empty(), m >= 0) << first;
    ExpectTheWordsGive(f, m, first, methods);
    EXPECT_EQ(GlobalCount(U"held"), 1);
    ExpectTheWordsGive(pinned, m, Run(pinned, m), methods);
    ExpectTheWordsGive(windowed, m, Run(windowed, m), methods);
  }
}

// A getter called where the run goes on behind the call is done without entering its frame:
// with the member reads of the callees' forms pointed at other members, the calls still give
// the members they read when they were translated.
TEST_F(RegisterFormPrograms, GettersAreCalledWithoutTheirFrames) {
  Compile(kGetterProgram);
  LFunctionObj *f = Find(U"run");
  ASSERT_NE(f, nullptr);
  const Outcome first = Run(f, 9);
  ASSERT_TRUE(first.exception.empty()) << first;
  int spoiled = 0;
  for (const char32_t *name : {U"count", U"ahead", U"below", U"even", U"both"}) {
    LFunctionObj *method = Method(U"Cell", name);
    ASSERT_NE(method, nullptr);
    for (const RegisterOp &op : method->m_spCode->RegisterForm()->m_vecOps) {
      if (op.code != regMemberLoad) continue;
      const_cast<RegisterOp &>(op).imm += 8;  // the next member's place
      ++spoiled;
    }
  }
  EXPECT_EQ(spoiled, 6);
  EXPECT_EQ(Run(f, 9), first);
}

// Objects made with a constructor in a loop, kept in an object local, passed with a global
// object to a method and let go of at the end of each pass (a finaliser running then) stay in
// the form: once it is made, the words that make, read, count, link, exchange and drop them can
// be spoiled and the results stay the words'.
TEST_F(RegisterFormPrograms, ObjectsMadeAndLetGoOfInALoopRunInTheForm) {
  Compile("long gone = 0;\n"
          "class P { public long x; public long y; public P(long a, long b) { x = a; y = b; }"
          " public long dot(P o) { return x * o.x + y * o.y; } }\n"
          "class F { public long v; public F(long k) { v = k; } public void finalize() { gone += v; } }\n"
          "P origin = null;\n"
          "long walk(long n) { origin = new P(3, 2); gone = 0; long s = 0; for (long i = 0; i < n; i++) {"
          " P p = new P(i, i * 2 + 1); F t = new F(i % 7); s = (s * 5 + p.dot(origin) + t.v) % 1000003; }"
          " return s * 1000 + gone; }");
  LFunctionObj *f = Find(U"walk");
  ASSERT_NE(f, nullptr);
  for (int64_t n : {0, 1, 60}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_TRUE(first.exception.empty()) << first;
    ExpectTheWordsGive(f, n, first);
    EXPECT_EQ(GlobalCount(U"origin"), 1);
  }
  // Every object of the passes went, each finalised once: the finalisers' sum ends the value.
  const Outcome plain = Run(f, 60);
  int64_t finalised = 0;
  for (int64_t i = 0; i < 60; ++i) finalised += i % 7;
  EXPECT_EQ(std::stoll(plain.value) % 1000, finalised);
  ExpectNoExitAt(f, {opNewObject, opLinkTopObject, opLinkLocalObject, opExchangeLocal, opGetElement, opAddRef, opFreeStack, opReleaseLocal, opSetStackTop});
  auto &words = f->m_spCode->m_code;
  int spoiled = 0;
  for (auto &word : words) {
    const uint8_t opcode = UnfusedOpcode(word.opcode);
    if (opcode == opNewObject || opcode == opLinkLocalObject || opcode == opExchangeLocal || opcode == opGetElement) {
      word.opcode = 200;
      ++spoiled;
    }
  }
  EXPECT_GE(spoiled, 6);
  EXPECT_EQ(Run(f, 60), plain);
  EXPECT_EQ(GlobalCount(U"origin"), 1);
}

// Elements read and cast, one after another (the read, its link, the cast, the release of what
// was cast): run together, a null element, a finaliser run by a release and a cast that fails go
// as their words go, and every object is let go of once.
TEST_F(RegisterFormPrograms, ElementsReadAndCastTogetherRaiseAndReleaseAsTheirWordsDo) {
  Compile("long gone = 0;\n"
          "class F { public long v; public F(long k) { v = k; } public void finalize() { gone += v; } }\n"
          "long walk(long n) { gone = 0; Array a = [\"ab\", \"cde\", null, \"f\"];"
          " if (n > 50) a[2] = new Integer(4);"
          " Map m = {}; m[\"x\"] = new Integer(5); m[\"y\"] = new Integer(7); long s = 0;"
          " for (long i = 0; i < n; i++) {"
          " String t = (String) a[i % 4]; if (t != null) s += t.length(); else s += 100;"
          " String key = \"x\"; if (i % 3 == 0) key = \"y\";"
          " Integer v = (Integer) m[key]; s += (long) v;"
          " Array held = [new F(i % 4)]; F f = (F) held[0]; held = null; s = s * 3 % 1000003 + f.v; }"
          " return s * 1000 + gone; }");
  LFunctionObj *f = Find(U"walk");
  ASSERT_NE(f, nullptr);
  for (int64_t n : {0, 1, 4, 40, 60}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n <= 50) << first;
    ExpectTheWordsGive(f, n, first);
  }
  ExpectNoExitAt(f, {opGetElement, opGetElementAs, opCastObject, opRelease});
  int runs = 0;
  for (const RegisterOp &op : f->m_spCode->RegisterForm()->m_vecOps) runs += op.code == regWordInPlace && op.d2 >= 3;
  EXPECT_GE(runs, 3);
}

// Elements read and cast into object locals, declared in the body or assigned (`F f = (F) a[k]`,
// `kept = (F) a[k]`), and a global's element and a call's result cast into object locals
// (`F g = (F) shared[k]`, `F h = (F) pick(...)`): one operation of the form each, beside an
// uncast one (`Object e = a[k]`). A null element, one past the end, a null container, an element
// of another class than the cast's and a finaliser run by the local's old object let go of go as
// their words go, and every object is let go of once.
TEST_F(RegisterFormPrograms, ElementsReadIntoObjectLocalsRaiseAndReleaseAsTheirWordsDo) {
  Compile("long gone = 0;\n"
          "class F { public long v; public F(long k) { v = k; } public void finalize() { gone += v; } }\n"
          "Array shared = [new F(20), \"text\", null];\n"
          "Object pick(Array a, long k) { return a[k % 3]; }\n"
          "long walk(long n) { gone = 0; Array a = [new F(1), null, new F(3)]; Array none = null; F kept = null;"
          " long s = 0;"
          " for (long i = 0; i < n; i++) {"
          " Object e = a[i % 4]; if (e != null) s += 1;"
          " F f = (F) a[i % 3]; if (f != null) s = s * 3 % 1000003 + f.v;"
          " kept = (F) a[i % 3]; if (i == 5) a[2] = new F(7);"
          " if (kept != null) s += kept.v * 10;"
          " F g = (F) shared[i % 3]; if (g != null) s += g.v * 100;"
          " F h = (F) pick(shared, i + 1); if (h != null) s += h.v * 1000;"
          " if (n == 7 && i == 2) a = none; if (n == 8 && i == 2) a[1] = \"text\"; }"
          " a = null; kept = null; return s * 1000 + gone; }");
  LFunctionObj *f = Find(U"walk");
  ASSERT_NE(f, nullptr);
  for (int64_t n : {0, 1, 3, 7, 8, 40}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n != 7) << first;
    ExpectTheWordsGive(f, n, first);
  }
  EXPECT_EQ(Run(f, 0).value, "4");
  ASSERT_TRUE(f->m_spCode->RegisterForm());
  int cast = 0, castTop = 0;
  for (const RegisterOp &op : f->m_spCode->RegisterForm()->m_vecOps) {
    if (op.code == regElementToLocal && op.CastTo() != nullptr) ++cast;
    if (op.code == regObjectToLocal && op.CastTo() != nullptr) ++castTop;
  }
  EXPECT_GE(cast, 2);
  // The global's element and the call's result, cast on their way into their locals.
  EXPECT_GE(castTop, 2);
  ExpectNoExitAt(f, {opGetElement, opCastObject});
}

// Object locals read through their members and compared (p.next, p != null) while other
// locals take them over (done = p, p = rest): the list is built, reversed and walked as its
// words do it, and every node goes exactly once when the function is done with it.
TEST_F(RegisterFormPrograms, ObjectLocalsReadThroughTheirMembersKeepTheirCounts) {
  m_program = "long gone = 0;\n"
          "class Node { public long value; public Node next; public Node(long v, Node n) { value = v; next = n; }"
          " public void finalize() { gone++; } }\n"
          "long links(long n) { Node head = null; for (long i = 0; i < n; i++) head = new Node(i * 7 % 11, head);"
          " Node done = null; Node p = head; head = null;"
          " while (p != null) { Node rest = p.next; p.next = done; done = p; p = rest; }"
          " long s = 0; Node q = done; while (q != null) { s = (s * 3 + q.value) % 1000003; q = q.next; }"
          " return s; }\n"
          "long released(long n) { long before = gone; links(n); return gone - before; }\n";
  Compile(m_program);
  LFunctionObj *links = Find(U"links");
  ASSERT_NE(links, nullptr);
  for (int64_t n : {0, 1, 2, 40}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(links, n);
    EXPECT_TRUE(first.exception.empty()) << first;
    ExpectTheWordsGive(links, n, first);
  }
  // The walk in the order the nodes were made: 0, 7, 3, 10, ... (i * 7 % 11).
  int64_t s = 0;
  for (int64_t i = 0; i < 40; ++i) s = (s * 3 + i * 7 % 11) % 1000003;
  EXPECT_EQ(Run(links, 40).value, std::to_string(s));
  // Through the tool, whose machine runs finalisers: each node goes once.
  const auto ran = SorvathTest::RunScript(m_program + "Console.print(\"\" + released(40) + \" \" + released(3));\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "40 3");
}

// Object locals pushed below a cast of another place and its release, or below a text literal's
// copy, and dropped by the operator or the store behind (`(String) parts[0]`, `b.title / " "`),
// are read uncounted; a cast of the local itself (`((String) boxed) == "1000"`, a converting
// cast) keeps its count, which the cast's release gives back. Each object goes when its words
// let go of it, as the finalisers show.
TEST_F(RegisterFormPrograms, ObjectLocalsBelowCastsAndLiteralsKeepTheirCounts) {
  m_program = "long gone = 0;\n"
          "class T { public String title; public long v;"
          " public T(String s, long k) { title = s; v = k; } public void finalize() { gone += v + 1; } }\n"
          "long walk(long n) { gone = 0; long s = 0;"
          " for (long i = 0; i < n; i++) { T b = new T(\"w\" + i % 3 + \" x y\", i);"
          " Array parts = b.title / \" \"; String first = (String) parts[0];"
          " s = (s * 7 + first.length() + parts.length()) % 1000003;"
          " Object o = b; b = null; T back = (T) o; o = null; s = (s * 3 + back.v + gone) % 1000003;"
          " String tail = first + \"!\"; parts = null; s = (s * 5 + tail.length() + gone) % 1000003;"
          " Array held = [back]; back = null; if (((T[]) held) != null) s = (s * 3 + gone) % 1000003;"
          " Object boxed = new Integer(i * 1000); if (((String) boxed) == \"1000\") s += 7;"
          " s = (s + (long) (Integer) boxed) % 1000003; }"
          " return s * 1000 + gone; }\n"
          "long released(long n) { return walk(n) % 1000; }\n";
  Compile(m_program);
  LFunctionObj *walk = Find(U"walk");
  ASSERT_NE(walk, nullptr);
  for (int64_t n : {0, 1, 3, 40}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(walk, n);
    EXPECT_TRUE(first.exception.empty()) << first;
    ExpectTheWordsGive(walk, n, first);
  }
  // Through the tool, whose machine runs finalisers: each T goes once, by the walk's end
  // (1 + ... + n of them).
  const auto ran = SorvathTest::RunScript(m_program + "Console.print(\"\" + released(40) + \" \" + released(2));\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "820 3");
}

// `continue` and `break` out of loop bodies holding object locals: the jump's pop lets go of
// locals another holder outlives in the form, and leaves to the words where one may be its
// object's last holder (its finaliser runs at the jump, as the words run it). The same values and
// exceptions as the words; where every dropped object is held elsewhere, the loop never reaches
// its words; through the tool, the finalisers run in the order the words give.
TEST_F(RegisterFormPrograms, JumpsOutOfBodiesWithObjectLocalsPopInTheForm) {
  Compile("class J { public long v; public J(long k) { v = k; } }\n"
          "Array keep = [new J(3), new J(4), new J(5)];\nString text = \"xy\";\n"
          "long held(long n) {"
          " long s = 0; for (long i = 0; i < 30; i++) { J a = (J) keep[i % 3]; String t = text;"
          " if (i % 4 == 1) { J b = (J) keep[(i + 1) % 3]; s = (s * 3 + b.v + t.length()) % 1000003; continue; }"
          " if (i % 5 == 2) { s = s * 7 % 1000003 + a.v; continue; }"
          " if (n > 0 && i == n) { J c = (J) keep[2]; s = s * 11 + c.v; break; }"
          " if (n < 0 && i == 11) { J z = null; s += z.v; }"
          " s = (s * 5 + a.v + t.length()) % 1000003; } return s; }");
  LFunctionObj *f = Find(U"held");
  ASSERT_NE(f, nullptr);
  for (int64_t n : {0, 7, 29, -1}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n >= 0) << first;
    ExpectTheWordsGive(f, n, first);
  }
  const Outcome before = Run(f, 0);
  ASSERT_TRUE(before.exception.empty()) << before;
  auto &words = f->m_spCode->m_code;
  ASSERT_TRUE(SpoilEveryLoopWord(words));
  EXPECT_EQ(Run(f, 0), before);

  // The object a jump drops is its last holder at some jumps (`own`), held by the Array at
  // others; a finaliser writes the order it ran in.
  const auto ran = SorvathTest::RunScript(
      "long gone = 0;\n"
      "class K { public long v; public K(long k) { v = k; } public void finalize() { gone = (gone * 10 + v) % 1000000007; } }\n"
      "long walk(long n) { Array keep = [new K(7), new K(8)]; long s = 0;"
      " for (long i = 0; i < n; i++) { K kept = (K) keep[i % 2]; K own = new K(i % 5 + 1);"
      " if (i % 3 == 0) { String t = \"x\" + i; s = (s * 3 + t.length() + gone % 7) % 1000003; continue; }"
      " if (i % 7 == 5) { K twice = own; own = null; s = (s * 11 + twice.v + gone % 13) % 1000003; continue; }"
      " if (i == 40) { keep[0] = own; s = s + gone % 5; continue; }"
      " if (i > n - 3) { s = s + kept.v; break; }"
      " s = (s * 5 + kept.v + own.v + gone % 11) % 1000003; } return s; }\n"
      "long total = walk(60);\n"
      "Console.print(\"\" + total + \" \" + gone + \" \" + walk(2) + \" \" + gone);\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "79890 761057135 16 571298017");
}

// Members read through an object argument (o.x beside the receiver's own x) are read in the
// form through the argument's local, narrow ones and doubles alike; through null the words raise.
TEST_F(RegisterFormPrograms, MembersThroughAnObjectArgumentRunInTheForm) {
  Compile("class Vec { public double x; public long k; public int m;"
          " public Vec(double x0, long k0) { x = x0; k = k0; m = (int) (k0 * 3); }"
          " public double dot(Vec o) { return x * o.x + k * o.k - o.m; } }\n"
          "long dots(long n) { Vec b = new Vec(0.5, 3); double t = 0.0; for (long i = 0; i < n; i++) {"
          " Vec v = new Vec(i * 0.25, i); if (i == 7) b = null; t += v.dot(b) + b.dot(v); } return (long) (t * 8); }");
  LFunctionObj *f = Find(U"dots");
  ASSERT_NE(f, nullptr);
  // The sums by hand: 3.25 i - 9 for each i below 7, times 8. The words' run keeps the methods'
  // forms, so the values are checked as well.
  for (int64_t n : {0, 7, 9}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n < 8);
    if (n == 7) {
      EXPECT_EQ(first.value, "42");
    }
    ExpectTheWordsGive(f, n, first);
  }
  LFunctionObj *dot = Method(U"Vec", U"dot");
  ASSERT_NE(dot, nullptr);
  ExpectNoExitAt(dot, {opLoadPointer, opAddRef});
  EXPECT_EQ(CountOps(dot, {regMemberLoad}), 5);
}

// A member read or written through an object local, after a global's value or from a long made
// a double (c.x = i * 0.5, total += c.x, count * 2 - c.k), is reached in the form through the
// local; through null the words raise.
TEST_F(RegisterFormPrograms, MembersThroughAnObjectLocalRunInTheForm) {
  Compile("class Cell { public double x; public long k; }\n"
          "double total = 0.0;\nlong count = 0;\n"
          "long cells(long n) { total = 0.0; count = 0; Cell c = new Cell(); for (long i = 0; i < 50; i++) {"
          " c.x = i * 0.5; c.k = i; total += c.x; count = count * 2 - c.k; count = count % 1000003; }"
          " if (n == 1) { c = null; total += c.x; } return count + (long) total; }");
  LFunctionObj *f = Find(U"cells");
  ASSERT_NE(f, nullptr);
  for (int64_t n : {0, 1}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n == 0);
    ExpectTheWordsGive(f, n, first);
  }
  // The loop's accesses no longer reach the words: their words can be spoiled.
  const Outcome plain = Run(f, 0);
  auto &words = f->m_spCode->m_code;
  for (auto &word : words) {
    if ((word.opcode == opLoadPointer || word.opcode == opStorePointer) && word.op1 > 1) word.opcode = 200;
  }
  EXPECT_EQ(Run(f, 0), plain);
}

// Members of two object locals in one operator (`p.to == t.at`, `t.at < p.from`, `p.w * t.d`),
// whose bases the words push both before either is read, are read in the form through the places
// of the uncounted pairs, and the operator pops both there; through null the words raise. Every
// object goes once, as the finalisers show.
TEST_F(RegisterFormPrograms, MembersOfTwoObjectLocalsInOneOperatorStayInTheForm) {
  m_program = "long gone = 0;\n"
          "class P { public long from; public long to; public double w;"
          " public P(long f, long t) { from = f; to = t; w = t * 0.5; } public void finalize() { gone++; } }\n"
          "class T { public long at; public double d; public T(long a) { at = a; d = a * 0.25; }"
          " public void finalize() { gone++; } }\n"
          "long meet(long n) { Array ps = [new P(1, 2), new P(2, 3), new P(3, 1)]; Array ts = [new T(2), new T(3)];"
          " long hits = 0; double sum = 0.0; for (long i = 0; i < 30; i++) {"
          " P p = (P) ps[i % 3]; T t = (T) ts[i % 2];"
          " if (i == 17 && n == 1) p = null; if (i == 23 && n == 2) t = null;"
          " if (p.to == t.at) hits++; if (t.at < p.from) hits += 100;"
          " hits = (hits * 3 + (p.to - t.at)) % 1000003; sum += p.w * t.d; }"
          " return hits + (long) (sum * 16); }\n"
          "long released(long n) { long before = gone;"
          " try { meet(n); } catch (Exception e) { before -= 1000; } return gone - before; }\n";
  Compile(m_program);
  LFunctionObj *meet = Find(U"meet");
  ASSERT_NE(meet, nullptr);
  for (int64_t n : {0, 1, 2}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(meet, n);
    EXPECT_EQ(first.exception.empty(), n == 0) << first;
    EXPECT_EQ(first.exception.find(U"NullPointerException") != std::u32string::npos, n != 0) << first;
    ExpectTheWordsGive(meet, n, first);
  }
  // By hand: the pairs of (p, t) come round every sixth i.
  int64_t hits = 0;
  double sum = 0.0;
  const int64_t from[] = {1, 2, 3}, to[] = {2, 3, 1}, at[] = {2, 3};
  for (int64_t i = 0; i < 30; ++i) {
    const int64_t p = i % 3, t = i % 2;
    if (to[p] == at[t]) hits++;
    if (at[t] < from[p]) hits += 100;
    hits = (hits * 3 + (to[p] - at[t])) % 1000003;
    sum += to[p] * 0.5 * (at[t] * 0.25);
  }
  EXPECT_EQ(Run(meet, 0).value, std::to_string(hits + static_cast<int64_t>(sum * 16)));
  ExpectNoExitAt(meet, {opLoadPointer});
  const auto ran = SorvathTest::RunScript(m_program + "Console.print(\"\" + released(0) + \" \" + released(1) +"
                                                     " \" \" + released(2));\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "5 1005 1005");
}

// Elements of arrays behind global pointers are read and written in the form: the results and
// the exceptions are the words'. The context keeps the pointers it reads through counted, and
// lets go of one once its global holds another and the form reads the global again.
TEST_F(RegisterFormPrograms, ElementsBehindGlobalPointersRunInTheForm) {
  Compile("long* va = null;\nlong* vb = null;\nlong total = 0;\n"
          "long globals(long n) { va = new long[8]; vb = new long[8]; total = 0;"
          " for (long i = 0; i < 8; i++) { va[i] = i * 3 % 7; vb[i] = 7 - i; }"
          " for (long r = 0; r < 20; r++) { for (long i = 0; i < 8; i++) {"
          " if (va[i] <= vb[7 - i]) total += va[vb[i] & 7] * vb[i]; else vb[i] = va[i] + total % 5; } }"
          " if (n == 1) total += va[8]; if (n == 2) { vb = null; total += vb[0]; } if (n == 3) va[-1] = 4;"
          " return total; }");
  LFunctionObj *f = Find(U"globals");
  ASSERT_NE(f, nullptr);
  for (int64_t n : {0, 1, 2, 3}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n == 0);
    LObjPtr former = vm().GetGlobal()->GetObjectAs(U"va");
    ExpectTheWordsGive(f, n, first);
    // The form's next run makes va anew and reads it: the former array is held by no one else.
    Run(f, n);
    EXPECT_EQ(former->GetRefCount(), 1);
  }
  ASSERT_TRUE(f->m_spCode->RegisterForm());
  EXPECT_GE(CountOps(f, {regGlobalPointer}), 4);
  // The loops' element reads and writes no longer reach the words.
  const Outcome plain = Run(f, 0);
  auto &words = f->m_spCode->m_code;
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i].opcode == opGetElement && words[i + 1].opcode == opLinkTopObject) words[i].opcode = 200;
  }
  EXPECT_EQ(Run(f, 0), plain);
}

// A global pointer that the host points at another buffer after the sharing began (its window
// published aside): the form's element reads find the new bytes, as the words do.
TEST_F(RegisterFormPrograms, ElementsBehindAPointerPointedElsewhereAreTheNewBuffers) {
  Compile("long* va = null;\n"
          "void make() { va = new long[4]; va[0] = 5; }\n"
          "long sum(long n) { long s = 0; for (long i = 0; i < 20; i++) s += va[i % 4]; return s; }");
  LFunctionObj *make = Find(U"make");
  LFunctionObj *sum = Find(U"sum");
  ASSERT_NE(make, nullptr);
  ASSERT_NE(sum, nullptr);
  Run(make, 0);
  EXPECT_EQ(Run(sum, 0).value, "25");
  ASSERT_TRUE(sum->m_spCode->RegisterForm());
  Sorvath::LObjectSharing::StartSharing();
  LObjPtr held = vm().GetGlobal()->GetObjectAs(U"va");
  auto *pointer = dynamic_cast<LPointerObj *>(held.Get());
  ASSERT_NE(pointer, nullptr);
  std::shared_ptr<LArrayBufStorage> other = LArrayBufStorage::Make(32);
  const int64_t seven = 7;
  std::memcpy(other->data() + 8, &seven, 8);
  pointer->SetPointer(other, 0, 32);
  EXPECT_EQ(Run(sum, 0).value, "35");
}

// The same compares of members of members once objects are shared (a second thread may store
// into the inner member meanwhile): the inner element is never followed uncounted then, and the
// words' reads give the results.
TEST_F(RegisterFormPrograms, IdentityTestsOfMembersOfMembersOnceObjectsAreSharedGoToTheWords) {
  m_program = kMembersOfMembersCompared;
  Compile(m_program);
  LFunctionObj *f = Find(U"f");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(Run(f, 0).value, "");
  std::vector<LFunctionObj *> methods{Method(U"Node", U"probe"), Find(U"walk")};
  for (LFunctionObj *method : methods) ASSERT_NE(method, nullptr);
  Sorvath::LObjectSharing::StartSharing();
  for (int64_t n : {0, 1}) {
    SCOPED_TRACE(n);
    const Outcome shared = Run(f, n);
    EXPECT_EQ(shared.exception.empty(), n == 0) << shared;
    if (n == 0) {
      EXPECT_EQ(std::stoll(shared.value) % 1000, 31);
    }
    ExpectTheWordsGive(f, n, shared, methods);
  }
}

// Elements of global Arrays and Maps read by an index worked out in place or by a String local
// (words[i % 5], words[i - 1], counts[w], counts[0]) give what their words give, while the
// globals are made anew in the loop (the former array's finaliser runs right at the store), set
// to null (NullPointerException), read past their end, read with a key that is no String, cast
// to what the element is not, and indexed by a division by zero (ArithmeticException between the
// global's push and its element's read); the global's container keeps exactly the global's count.
// Each run lets go of the former run's arrays before it clears `gone`, so every run starts alike.
TEST_F(RegisterFormPrograms, ElementsOfGlobalContainersGiveWhatTheirWordsGive) {
  Compile("long gone = 0;\n"
          "class F { public long v; public F(long k) { v = k; } public void finalize() { gone += v; } }\n"
          "Array words = null;\nMap counts = null;\n"
          "long tally(long n) { words = [\"a\", \"bb\", \"a\", \"ccc\", null, new F(3)]; counts = {}; gone = 0;"
          " long limit = 5; if (n == 2) limit = 6; long s = 0;"
          " for (long i = 0; i < 30; i++) {"
          " String w = (String) words[i % limit]; if (w == null) { s += 1000; continue; }"
          " Integer seen = (Integer) counts[w]; long c = 1; if (seen != null) c = (long) seen + 1;"
          " counts[w] = new Integer(c);"
          " if (i > 0 && w == (String) words[i - 1]) s += 7;"
          " if ((String) words[i + 100] == null) s += 1;"
          " s = s * 3 % 1000003 + c + (long) (Integer) counts[0];"
          " if (i == 9) { words = [\"bb\", \"a\", \"bb\", \"a\", \"x\", new F(5)]; s += gone * 100; }"
          " if (i == 12 && n == 3) counts = null;"
          " if (n == 4) { Object k = new Integer(1); Integer got = (Integer) counts[k]; if (got == null) s += 11; }"
          " if (n == 5 && i == 20) { Integer bad = (Integer) words[i % 5]; if (bad == null) s += 13; }"
          " if (n == 6 && i == 7) { long z = i - 7; String d = (String) words[i / z]; s += d.length(); } }"
          " return s * 1000 + gone; }");
  LFunctionObj *f = Find(U"tally");
  ASSERT_NE(f, nullptr);
  for (int64_t n : {0, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n != 3 && n != 6) << first;
    ExpectTheWordsGive(f, n, first);
    EXPECT_EQ(GlobalCount(U"words"), 1);
  }
  ASSERT_TRUE(f->m_spCode->RegisterForm());
  EXPECT_GE(CountOps(f, {regGlobalElement}), 5);
  // The element reads are the form's own: their words spoiled, the results stay.
  const Outcome plain = Run(f, 0);
  auto &words = f->m_spCode->m_code;
  for (size_t i = 0; i < words.size(); ++i) {
    if ((words[i].opcode == opGetElement || words[i].opcode == opGetElementAs) && words[i].op1 >= 2 &&
        words[i].imm32 != 3) {
      words[i].opcode = 200;
    }
  }
  EXPECT_EQ(Run(f, 0), plain);
}

// Inside methods, a member container's count (`items.length()`, `name.length()`,
// `counts.size()`) and its elements (`items[i]`, members read of `this`) give what the words
// give: the member Array made anew by the method itself in the loop (its elements' finalisers
// run at that store), set to null (NullPointerException at its count and at its element), the
// String and the Map set to null, an element past the end, a Map read by an index and by a key
// that is no String, the count of a String buffer, an ArithmeticException raised in the middle
// of a method, and an element of a returned Array, which the element's read lets go of. Each
// outcome ends with the finalisers' total, so that a count taken too many or too few shows.
TEST_F(RegisterFormPrograms, MemberContainersInMethodsGiveWhatTheirWordsGive) {
  Compile("long gone = 0;\n"
          "class F { public long v; public F(long k) { v = k; } public void finalize() { gone += v; } }\n"
          "class Line {\n"
          "  Array items; Map counts; String name; long head;\n"
          "  public Line() { items = [new F(1), new F(2), new F(4), null]; counts = {}; name = \"abc\"; head = 1; }\n"
          "  public long size() { return items.length() - head; }\n"
          "  public long wide() { return name.length() * 10 + counts.size(); }\n"
          "  public long at(long i) { F e = (F) items[i]; if (e == null) return -1; return e.v; }\n"
          "  public void renew(long k) { items = [new F(8 * k), new F(16), null, new F(32), new F(64)]; }\n"
          "  public Array fresh(long k) { return [new F(k), new F(1000 * k)]; }\n"
          "  public long step(long n, long i) {\n"
          "    long s = size() * 1000 + wide() * 10 + at(i % 6) + ((F) fresh(i)[1]).v;\n"
          "    if (i == 6) { renew(i); s += size(); }\n"
          "    if (n == 1 && i == 9) items = null;\n"
          "    if (n == 2 && i == 9) name = null;\n"
          "    if (n == 3 && i == 9) counts = null;\n"
          "    if (n == 4 && i == 11) { long z = i - 11; s += at(i / z); }\n"
          "    if (n == 5) { Object k = new Integer(1); F got = (F) counts[k]; if (got == null) s += 3; F first = (F) counts[0]; if (first != null) s += first.v; }\n"
          "    if (n == 6) { StringBuf b = new StringBuf(); b += name; b += \"de\"; s += b.length() * 5; }\n"
          "    counts[\"k\" + (i % 3)] = new F(100);\n"
          "    return s;\n"
          "  }\n"
          "}\n"
          "long tally(long n) { gone = 0; Line q = new Line(); long s = 0;"
          " for (long i = 0; i < 14; i++) s = s * 7 % 1000003 + q.step(n, i); q = null; return s * 1000 + gone; }");
  LFunctionObj *f = Find(U"tally");
  ASSERT_NE(f, nullptr);
  std::vector<LFunctionObj *> methods;
  for (const char32_t *name : {U"size", U"wide", U"at", U"renew", U"fresh", U"step"}) {
    methods.push_back(Method(U"Line", name));
    ASSERT_NE(methods.back(), nullptr);
  }
  for (int64_t n : {0, 1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n == 0 || n == 5 || n == 6) << first;
    std::vector<std::shared_ptr<const LRegisterCode>> taken;
    for (LFunctionObj *m : methods) taken.push_back(m->m_spCode->TakeRegisterForm());
    ExpectTheWordsGive(f, n, first);
    for (size_t k = 0; k < methods.size(); ++k) methods[k]->m_spCode->SetRegisterForm(std::move(taken[k]));
  }
}

// A native called on a receiver read as a counted pair (a member container, a call's result)
// hands its count back where another holder keeps the object, and the method goes on in the
// form: the same values and exceptions as the words, with a NullPointerException and an
// ArithmeticException raised behind the call, a receiver that is null, a method called on null,
// recursion, the member made anew, and a returned Array whose last holder is the pair (its
// element's finaliser runs at the pair's pop, before `gone` is read). The finalisers' sum shows
// every count given back exactly once.
TEST_F(RegisterFormPrograms, ReceiverPairsOfNativeCallsGiveWhatTheirWordsGive) {
  Compile("long gone = 0;\n"
          "class F { public long v; public F(long k) { v = k; } public void finalize() { gone += v; } }\n"
          "class Q {\n"
          "  public Array items; public String name; public Q other; public long head;\n"
          "  public Q() { items = [new F(1), new F(2), new F(4)]; name = \"abcd\"; head = 1; other = null; }\n"
          "  public long size() { return items.length() - head; }\n"
          "  public long wide() { return name.length() * 10 + head; }\n"
          "  public long far() { return items.length() - other.head; }\n"
          "  public long cut(long z) { return items.length() / z; }\n"
          "  public Array fresh(long k) { return [new F(k)]; }\n"
          "  public long once(long k) { long n = fresh(k).length() - head; return n * 1000 + gone; }\n"
          "  public long deep(long n) { if (n == 0) return items.length() - head; return items.length() - head + deep(n - 1); }\n"
          "  public long renew(long k) { items = [new F(8 * k), null]; return items.length() - head; }\n"
          "}\n"
          "long tally(long n) { gone = 0; Q q = new Q(); long s = 0;"
          " for (long i = 0; i < 12; i++) {"
          " s = s * 7 % 1000003 + q.size() * 100 + q.wide() + q.deep(i % 4) + q.once(i);"
          " if (i == 5) s += q.renew(i);"
          " if (n == 1 && i == 7) s += q.far();"
          " if (n == 2 && i == 8) s += q.cut(i - 8);"
          " if (n == 3 && i == 9) { q.items = null; s += q.size(); }"
          " if (n == 4 && i == 10) { Q none = null; s += none.size(); } }"
          " q = null; return s * 1000 + gone; }");
  LFunctionObj *f = Find(U"tally");
  ASSERT_NE(f, nullptr);
  std::vector<LFunctionObj *> methods;
  for (const char32_t *name : {U"size", U"wide", U"far", U"cut", U"fresh", U"once", U"deep", U"renew"}) {
    methods.push_back(Method(U"Q", name));
    ASSERT_NE(methods.back(), nullptr);
  }
  for (int64_t n : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n == 0) << first;
    std::vector<std::shared_ptr<const LRegisterCode>> taken;
    for (LFunctionObj *m : methods) taken.push_back(m->m_spCode->TakeRegisterForm());
    ExpectTheWordsGive(f, n, first);
    for (size_t k = 0; k < methods.size(); ++k) methods[k]->m_spCode->SetRegisterForm(std::move(taken[k]));
  }
  // What follows the native in size() is the form's own: its words spoiled, the result stays.
  const Outcome plain = Run(f, 0);
  auto &words = methods[0]->m_spCode->m_code;
  for (size_t i = 0; i < words.size(); ++i) {
    if (UnfusedOpcode(words[i].opcode) == opBinaryOperator) words[i].opcode = 200;
  }
  EXPECT_EQ(Run(f, 0), plain);
}

// A method called on an object a global holds (`line.size()`): the call's counted pair is handed
// back at the return where another holder keeps the object, and the caller goes on in the form,
// a pop right behind the call included (an object local of the loop's body is linked meanwhile).
// The same values and exceptions as the words, with recursion through the global, a method that
// makes the global anew (the pair is the last holder: the old object's member is finalised at the
// pair's pop, before `gone` is read), an ArithmeticException raised three frames down, the global
// set to null by the method itself, and a method called on null. The finalisers' sum shows every
// count given back exactly once.
TEST_F(RegisterFormPrograms, MethodsOnGlobalObjectsGiveWhatTheirWordsGive) {
  Compile("long gone = 0;\n"
          "class F { public long v; public F(long k) { v = k; } public void finalize() { gone += v; } }\n"
          "class Q {\n"
          "  public long head; public F mark;\n"
          "  public Q(long h) { head = h; mark = new F(h); }\n"
          "  public long size() { return head * 3 + 1; }\n"
          "  public long deep(long n) { if (n == 0) return head; long m = n - 1; return head + line.deep(m); }\n"
          "  public long cut(long n, long z) { if (n == 0) return head / z; long m = n - 1; return line.cut(m, z) + 1; }\n"
          "  public long renew(long k) { line = new Q(k); return head; }\n"
          "  public long none() { line = null; return head; }\n"
          "}\n"
          "Q line = null;\nlong longest = 0;\nArray marks = null;\n"
          "long tally(long n) { marks = [new F(0), new F(0)]; gone = 0; longest = 0; line = new Q(2); long s = 0;"
          " for (long i = 0; i < 12; i++) {"
          " F m = (F) marks[i % 2]; if (line.size() > 0 && m.v > 1) s += m.v;"
          " s = s * 7 % 1000003 + line.size();"
          " if (line.size() > longest) longest = line.size();"
          " long d = i % 3; s += line.deep(d);"
          " if (n == 4 && i % 4 == 1) { long k = i + 20; s += line.renew(k) * 100 + gone; }"
          " if (n == 1 && i == 7) { long z = i - 7; s += line.cut(d, z); }"
          " if (n == 2 && i == 8) s += line.none();"
          " if (n == 3 && i == 9) { line = null; s += line.size(); } }"
          " line = null; return (s * 1000 + gone) * 1000 + longest; }");
  LFunctionObj *f = Find(U"tally");
  ASSERT_NE(f, nullptr);
  std::vector<LFunctionObj *> methods;
  for (const char32_t *name : {U"size", U"deep", U"cut", U"renew", U"none"}) {
    methods.push_back(Method(U"Q", name));
    ASSERT_NE(methods.back(), nullptr);
  }
  for (int64_t n : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n == 0 || n == 4) << first;
    ExpectTheWordsGive(f, n, first, methods);
    EXPECT_EQ(GlobalCount(U"line"), n == 1 ? 1 : -1);
  }
  // Every word of the loop, from its head to its back jump: a run that left the form at a call's
  // return (or at a pop right behind it) would reach them.
  const Outcome before = Run(f, 0);
  ASSERT_TRUE(before.exception.empty()) << before;
  auto &words = f->m_spCode->m_code;
  ASSERT_TRUE(SpoilEveryLoopWord(words));
  EXPECT_EQ(Run(f, 0), before);
}

// Functions and methods returning objects return in the form: the result is counted into the value
// register before the frame lets go of anything. The same values and exceptions as the words,
// with the returned local the object's last holder (a queue's front taken out), null, a text the
// operator made (the frame's other local the last holder of its own text, so the frame cannot let
// go of everything in place), recursion building a list, a result dropped by its caller (the value
// register its last holder: its finaliser runs at the next return), a method called on null and
// an ArithmeticException raised three frames down. The finalisers' sum shows every count given
// back exactly once.
TEST_F(RegisterFormPrograms, ObjectResultsReturnAsTheirWordsReturnThem) {
  Compile("long gone = 0;\n"
          "class F { public long v; public F next; public F(long k) { v = k; next = null; }"
          " public void finalize() { gone += v; } }\n"
          "class Q {\n"
          "  Array items; long head;\n"
          "  public Q() { items = []; head = 0; }\n"
          "  public void push(F c) { items.add(c); }\n"
          "  public F pop() { F c = (F) items[head]; items[head] = null; head++; return c; }\n"
          "  public F peek() { return (F) items[head]; }\n"
          "  public F none() { return null; }\n"
          "  public F at(long k) { return (F) items[100 / k]; }\n"
          "}\n"
          "F chain(long n) { if (n == 0) return null; F f = new F(n); long m = n - 1; f.next = chain(m); return f; }\n"
          "F deepAt(Q q, long k, long n) { if (n == 0) return q.at(k); long m = n - 1; return deepAt(q, k, m); }\n"
          "String label(String s) { String a = s.middle(1, 2); return a + \"!\"; }\n"
          "long tally(long n) { gone = 0; Q q = new Q(); long s = 0;"
          " for (long i = 0; i < 60; i++) q.push(new F(i + 1));"
          " for (long i = 0; i < 12; i++) {"
          " F f = q.pop(); s = s * 7 % 1000003 + f.v + gone;"
          " if (i % 3 == 0) { q.pop(); long g1 = gone; F e = q.none(); s += g1 * 10 + gone; }"
          " F p = q.peek(); s += p.v;"
          " if (q.none() == null) s += 3;"
          " long d = i % 4; F c = chain(d); long len = 0; while (c != null) { len += c.v; c = c.next; }"
          " s += len * 10 + gone + label(\"abcd\").length();"
          " if (n == 1 && i == 5) { Q z = null; F bad = z.pop(); }"
          " if (n == 2 && i == 6) { long k = i - 6; F g = deepAt(q, k, d); } }"
          " q = null; return s * 1000 + gone; }");
  LFunctionObj *f = Find(U"tally");
  ASSERT_NE(f, nullptr);
  std::vector<LFunctionObj *> methods;
  for (const char32_t *name : {U"push", U"pop", U"peek", U"none", U"at"}) {
    methods.push_back(Method(U"Q", name));
    ASSERT_NE(methods.back(), nullptr);
  }
  for (int64_t n : {0, 1, 2}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n == 0) << first;
    ExpectTheWordsGive(f, n, first, methods);
  }
  // The object LoadResults of pop and peek: a return that left the form would reach them (none,
  // chain and label return by the words where the value register or a local is the last holder).
  const Outcome before = Run(f, 0);
  std::vector<LFunctionObj *> callees{Method(U"Q", U"pop"), Method(U"Q", U"peek")};
  int spoiled = 0;
  for (LFunctionObj *callee : callees) {
    ASSERT_NE(callee, nullptr);
    for (Word &w : callee->m_spCode->m_code) {
      if (UnfusedOpcode(w.opcode) == opLoadResult && w.op3 > LType::typeDouble) {
        w.opcode = 200;
        ++spoiled;
      }
    }
  }
  EXPECT_EQ(spoiled, 2);
  EXPECT_EQ(Run(f, 0), before);
}

// A compound assignment of an element (a[k] += x) reads and writes the element through one base
// in the form, behind a local pointer, an argument and a global alike; an index out of range, a
// null array and a double made from a long in the value give what the words give.
TEST_F(RegisterFormPrograms, CompoundAssignmentsOfElementsRunInTheForm) {
  Compile("long* hist = null;\n"
          "void tally(long* c, long v) { c[v % 16] += 1; c[v & 3] *= 3; c[(v >> 2) & 15] -= v; }\n"
          "long compound(long n) { long* a = new long[16]; double* d = new double[4]; hist = new long[8];"
          " for (long i = 0; i < 200; i++) { a[i & 15] += i; a[(i * 7) & 15] ^= a[i & 15] | 1; tally(a, i);"
          " hist[i % 8] += a[i & 15] & 255; d[i & 3] += i * 0.5; d[(i + 1) & 3] *= 0.75; }"
          " if (n == 1) a[16] += 1; if (n == 2) hist[-1] -= 2; if (n == 3) { hist = null; hist[0] += 1; }"
          " if (n == 4) tally(a, -1);"
          " long s = 0; for (long k = 0; k < 16; k++) s = s * 31 + a[k]; for (long k = 0; k < 8; k++) s = s * 7 + hist[k];"
          " return s + (long)(d[0] + d[1] * 3.0 + d[2] * 5.0 + d[3] * 7.0); }");
  LFunctionObj *f = Find(U"compound");
  LFunctionObj *tally = Find(U"tally");
  ASSERT_TRUE(f != nullptr && tally != nullptr);
  for (int64_t n : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n == 0) << first;
    ExpectTheWordsGive(f, n, first);
  }
  ASSERT_TRUE(f->m_spCode->RegisterForm() && tally->m_spCode->RegisterForm());
  EXPECT_EQ(CountOps(tally, {regPointerElemLoad}), 3);
  EXPECT_EQ(CountOps(tally, {regPointerElemStore}), 3);
  // Once the forms are made, the stores' words can be spoiled: the forms store the elements.
  const Outcome plain = Run(f, 0);
  for (LFunctionObj *each : {f, tally}) {
    auto &words = each->m_spCode->m_code;
    for (size_t i = 1; i < words.size(); ++i) {
      if (words[i].opcode == opStoreAddress && UnfusedOpcode(words[i - 1].opcode) == opPointerAddressIndexed) {
        words[i].opcode = 200;
      }
    }
  }
  EXPECT_EQ(Run(f, 0), plain);
}

// A function called in a loop with its caller's array leaves the array unpinned once it has
// returned, in the form as in the words: a native the loop calls after it may resize the array.
TEST_F(RegisterFormPrograms, AnArrayIsUnpinnedWhenTheFunctionThatReadItReturns) {
  auto prototype = std::make_shared<LPrototype>();
  prototype->m_typeReturn = LType(LType::typeInt64);
  prototype->m_argList.SetArgTypeAt(0, LType(LType::typeObject));
  LObjPtr grow = LObjPtr::Adopt(new LFunctionObj(vm().m_pFunctionClass, prototype));
  auto *native = static_cast<LFunctionObj *>(grow.Get());
  native->m_name = U"grow";
  // Grows the pointer argument's buffer by a long: a pinned one raises PinnedBufferException.
  native->m_pfnNative = [](LContext &context) {
    auto *p = dynamic_cast<LPointerObj *>(
        reinterpret_cast<LObject *>(context.Slots()[context.m_spStack->m_iArgBase]));
    if (auto *storage = p != nullptr ? dynamic_cast<LArrayBufStorage *>(p->m_spBuffer.get()) : nullptr) {
      storage->Resize(storage->size() + 8);
    }
  };
  vm().GetGlobal()->AddFunctionAs(U"grow", native);
  Compile("long* kept = null;\n"
          "long get(long* a, long i) { return a[i & 7]; }\n"
          "void put(long* a, long i) { a[i & 7] = i; }\n"
          "long pinned(long n) { long* a = new long[8]; kept = a; long s = 0;"
          " for (long i = 0; i < n; i++) { put(a, i); s = s + get(a, i); if (i < n - 1) grow(a); } return s; }");
  LFunctionObj *f = Find(U"pinned");
  ASSERT_NE(f, nullptr);
  const Outcome first = Run(f, 300);
  EXPECT_EQ(first.value, std::to_string(299 * 300 / 2)) << first;
  ExpectTheWordsGive(f, 300, first);
  // Nor does the last call's pin outlast the run.
  Run(f, 300);
  LObjPtr kept = vm().GetGlobal()->GetObjectAs(U"kept");
  auto *pointer = dynamic_cast<LPointerObj *>(kept.Get());
  ASSERT_NE(pointer, nullptr);
  EXPECT_FALSE(pointer->m_spBuffer->IsPinned());
}

// A loop whose body holds an object local steps in the form: the step's pop, over the slots the
// local had, goes on where nothing is linked there; the body's own pop of the local, which
// releases it, stays with the words, so an object another holder keeps is counted right.
TEST_F(RegisterFormPrograms, ALoopStepsInTheFormBesideAnObjectLocalOfItsBody) {
  Compile("class Box { public long v; }\nBox keep = null;\n"
          "long boxes(long n) { keep = null; long s = 0; for (long i = 0; i < n; i++) {"
          " Box b = new Box(); b.v = i * 3; if (i == 5) keep = b; s = s * 3 + b.v; } return s + keep.v; }");
  LFunctionObj *f = Find(U"boxes");
  ASSERT_NE(f, nullptr);
  for (int64_t n : {3, 40}) {
    SCOPED_TRACE(n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n > 5) << first;
    ExpectTheWordsGive(f, n, first);
    if (n > 5) {
      EXPECT_EQ(GlobalCount(U"keep"), 1);
    }
  }
  ASSERT_TRUE(f->m_spCode->RegisterForm());
  EXPECT_GE(CountOps(f, {regCheckedPop}), 1);
  // The step's pop (behind its increment's store) no longer reaches the words.
  const Outcome plain = Run(f, 40);
  auto &words = f->m_spCode->m_code;
  int spoiled = 0;
  for (size_t k = 4; k < words.size(); ++k) {
    if (words[k].opcode == opFreeStack && words[k - 1].opcode == opStoreLocal && words[k - 4].opcode == opIncrementLocal) {
      words[k].opcode = 200;
      ++spoiled;
    }
  }
  EXPECT_EQ(spoiled, 1);
  EXPECT_EQ(Run(f, 40), plain);
  EXPECT_EQ(GlobalCount(U"keep"), 1);
}

// Object locals of a loop body let go of at the body's pop: one that another holder keeps, one
// whose last holder the local is (its finaliser runs at the pop), two at once, one only on some
// passes, and an object local of the function's own that stays linked below the body. Each goes
// as its words let go of it, and the locals that stay hold their objects.
TEST_F(RegisterFormPrograms, BodyLocalsLetGoOfAtTheBodysPopAsTheirWordsDo) {
  Compile("long gone = 0;\n"
          "class Box { public long v; public void finalize() { gone += v + 1; } }\n"
          "Box keep = null;\n"
          "long shared(long n) { keep = null; gone = 0; keep = new Box(); keep.v = 2; long s = 0;"
          " for (long i = 0; i < n; i++) { Box b = keep; b.v += i; s = s * 3 % 1000003 + b.v; }"
          " return s * 1000 + gone; }\n"
          "long lastHolder(long n) { keep = null; gone = 0; long s = 0;"
          " for (long i = 0; i < n; i++) { Box b = new Box(); b.v = i % 5; s = s * 3 % 1000003 + b.v; }"
          " return s * 1000 + gone; }\n"
          "long twoAtOnce(long n) { keep = null; gone = 0; keep = new Box(); long s = 0;"
          " for (long i = 0; i < n; i++) { Box a = keep; Box b = new Box(); b.v = i % 3; a.v += b.v;"
          " s = s * 3 % 1000003 + a.v; } return s * 1000 + gone; }\n"
          "long somePasses(long n) { keep = null; gone = 0; keep = new Box(); Box outer = keep; long s = 0;"
          " for (long i = 0; i < n; i++) { if (i % 3 == 0) { Box b = keep; b.v += 1; s += b.v; }"
          " else { long t = i * 2; s += t + outer.v; } } return s * 1000 + gone + outer.v; }\n"
          "long outerLocal(long n) { keep = null; gone = 0; Box outer = new Box(); outer.v = 4; keep = outer;"
          " long s = 0; for (long i = 0; i < n; i++) { Box b = keep; s = s * 3 % 1000003 + b.v + outer.v;"
          " keep = null; keep = outer; } keep = null; return s * 1000 + gone + outer.v; }\n");
  const struct {
    const char *trace;
    const char32_t *name;
  } functions[] = {{"shared", U"shared"},
                   {"last holder", U"lastHolder"},
                   {"two at once", U"twoAtOnce"},
                   {"some passes", U"somePasses"},
                   {"outer local", U"outerLocal"}};
  for (const auto &each : functions) {
    SCOPED_TRACE(each.trace);
    LFunctionObj *f = Find(each.name);
    ASSERT_NE(f, nullptr);
    for (int64_t n : {0, 1, 7, 40}) {
      SCOPED_TRACE(n);
      const Outcome first = Run(f, n);
      EXPECT_TRUE(first.exception.empty()) << first;
      ExpectTheWordsGive(f, n, first);
    }
    EXPECT_TRUE(f->m_spCode->RegisterForm());
  }
}

// A function reading a heap array returns in the form while its callers hold the array's pins
// as well: once the form is made, the words of every return can be spoiled and the results stay
// those of the words.
TEST_F(RegisterFormPrograms, AReturnBesidesPinnedElementsStaysInTheForm) {
  Compile("long part(long* a, long lo, long hi) { if (hi - lo < 2) return a[lo];"
          " long mid = (lo + hi) / 2; return part(a, lo, mid) + part(a, mid, hi) * 3; }\n"
          "long whole(long n) { long* a = new long[n]; for (long i = 0; i < n; i++) a[i] = i * 5 + 1;"
          " long s = 0; for (long r = 0; r < 3; r++) s = s * 7 + part(a, 0, n) + a[r]; return s; }");
  LFunctionObj *part = Find(U"part");
  LFunctionObj *whole = Find(U"whole");
  ASSERT_TRUE(part != nullptr && whole != nullptr);
  const Outcome first = Run(whole, 37);
  ASSERT_TRUE(first.exception.empty());
  ExpectTheWordsGive(whole, 37, first);
  ASSERT_TRUE(part->m_spCode->RegisterForm());
  for (auto &word : part->m_spCode->m_code) {
    const uint8_t opcode = UnfusedOpcode(word.opcode);
    if (opcode == opLoadResult || opcode == opLeaveFunction || opcode == opReturn) word.opcode = 200;
  }
  EXPECT_EQ(Run(whole, 37), first);
}

// The form really runs the loop: once it is made, the loop's words can be spoiled and the
// results stay those of the words as they were.
TEST_F(RegisterFormPrograms, TheLoopRunsInTheFormNotInItsWords) {
  Compile("long sum(long n) { long s = 0; for (long i = 1; i <= n; i++) s += i * 2; return s; }");
  LFunctionObj *f = Find(U"sum");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->m_spCode->RegisterForm());
  const Outcome before = Run(f, 1000);
  ASSERT_EQ(before.value, "1001000");
  // The back jump of the loop and every word from its target up to it.
  auto &words = f->m_spCode->m_code;
  ASSERT_TRUE(SpoilEveryLoopWord(words));
  EXPECT_EQ(Run(f, 1000), before);
}

// A native's object result is pushed by the form itself, counted as its word counts it: the
// texts a loop cuts out and appends, a null receiver's raise and arguments past the text's
// end give what the words give, and the loop never reaches a word
// that pushes such a result.
TEST_F(RegisterFormPrograms, ObjectResultsOfNativesArePushedInTheForm) {
  Compile("long cut(long n) { String t = \"ab{cd}ef{g}\"; StringBuf out = new StringBuf(); long s = 0;"
          " for (long i = 0; i < n; i++) { String piece = t.middle(i % 5, i % 4); out += piece;"
          " out += t.left(i % 3); String tail = t.right(i % 6); s = s * 7 + tail.length() + piece.length(); }"
          " if (n == 1) { String none = null; s += none.middle(0, 1).length(); }"
          " if (n == 2) s += t.middle(40, 3).length() + t.middle(-2, 5).length() + t.left(99).length();"
          " if (n == 3) s += t.middle(2, -1).length() + t.right(-4).length();"
          " String all = out; return s * 1000 + all.length(); }");
  LFunctionObj *f = Find(U"cut");
  ASSERT_NE(f, nullptr);
  for (int64_t n : {0, 1, 2, 3, 90}) {
    SCOPED_TRACE(n);
    ExpectTheWordsGive(f, n, Run(f, n));
  }
  const Outcome before = Run(f, 90);
  ASSERT_TRUE(before.exception.empty()) << before;
  // Every push of a call's result (right behind the call and its pop), which the form does; a
  // stop there would run a bad word.
  auto &words = f->m_spCode->m_code;
  int spoiled = 0;
  const auto isCall = [&words](size_t k) {
    const uint8_t opcode = UnfusedOpcode(words[k].opcode);
    return opcode == opCall || opcode == opCallVirtual;
  };
  for (size_t i = 2; i < words.size(); ++i) {
    if (UnfusedOpcode(words[i].opcode) == opPushResult && (isCall(i - 1) || isCall(i - 2))) {
      words[i].opcode = 200;
      ++spoiled;
    }
  }
  EXPECT_GE(spoiled, 3);
  EXPECT_EQ(Run(f, 90), before);
}

// A method of an object local whose arguments are worked out before the call (a text literal,
// a cast, arithmetic) takes its receiver uncounted, as one with plain arguments does: the calls
// and the plain locals their results go to stay in the form, and a null receiver, a start past
// either end and a division by zero among the arguments raise or answer as the words do.
TEST_F(RegisterFormPrograms, AReceiverBesideWorkedOutArgumentsStaysInTheForm) {
  Compile("long scan(long n) { String t = \"ab{cd}ef{g}h\"; if (n == 1) t = null; long z = n == 2 ? 0 : 1;"
          " long s = 0; for (long i = 0; i < n * 20; i++) { long at = i % 14 - 1;"
          " long open = t.find(\"{\", (int) at); long close = t.find(\"}\", (int) (open + 1));"
          " long far = t.find(\"h\", (int) (at * 1000)); s = s * 31 + open * 7 + close * 3 + far;"
          " if (n == 2) s += t.find(\"}\", (int) (open / z)); }"
          " return s; }");
  LFunctionObj *f = Find(U"scan");
  ASSERT_NE(f, nullptr);
  for (int64_t n : {0, 1, 2, 5}) {
    SCOPED_TRACE(n);
    ExpectTheWordsGive(f, n, Run(f, n));
  }
  const Outcome before = Run(f, 5);
  ASSERT_TRUE(before.exception.empty()) << before;
  // The pushes of the calls' results: a run that left the form at a call would reach them.
  auto &words = f->m_spCode->m_code;
  int spoiled = 0;
  for (size_t i = 2; i < words.size(); ++i) {
    const uint8_t call = UnfusedOpcode(words[i - 2].opcode);
    if (UnfusedOpcode(words[i].opcode) == opPushResult && (call == opCall || call == opCallVirtual)) {
      words[i].opcode = 200;
      ++spoiled;
    }
  }
  EXPECT_GE(spoiled, 3);
  EXPECT_EQ(Run(f, 5), before);
}

TEST_F(RegisterFormPrograms, AStopReachesALoopInTheForm) {
  // A loop of several operations, ones whose body and step are one operation, one of calls and
  // one whose condition is two tests.
  Compile("long spin(long n) { long s = 0; for (long i = 0; i >= 0; i = i + n) s = s + (i ^ 3); return s; }\n"
          "long count(long n) { long s = 0; for (long i = 0; i >= n; i++) s = s ^ i; return s; }\n"
          "long one(long v) { return v + 1; }\n"
          "long calls(long n) { long s = 0; for (long i = 0; i >= n; i++) s = one(s); return s; }\n"
          "long sum(long n) { long s = 0; for (long i = 0; i >= n; i++) s += i; return s; }\n"
          "long both(long n) { long s = 0; long i = 0; while (i >= n && s != -1) { s = s ^ i; i++; } return s; }");
  // The sum runs with its sum and counter in registers.
  bool summed = false;
  for (const RegisterOp &op : Find(U"sum")->m_spCode->RegisterForm()->m_vecOps) {
    summed = summed || (op.code > regStepSum && op.code < regStepSum + 32);
  }
  EXPECT_TRUE(summed);
  FakeClock::now = 0;
  FakeClock::step = 100;
  SetSorvathClock(&FakeClock::Read);
  for (auto [name, form] : {std::pair{U"spin", true}, {U"spin", false}, {U"count", true}, {U"count", false},
                            {U"calls", true}, {U"calls", false}, {U"sum", true}, {U"sum", false},
                            {U"both", true}, {U"both", false}}) {
    SCOPED_TRACE(form);
    LFunctionObj *f = Find(name);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->m_spCode->RegisterForm());
    std::vector<std::shared_ptr<const LRegisterCode>> forms;
    if (!form) forms = TakeForms();
    LContext::CallRecord record;
    LValue argument;
    argument.m_type = LType(LType::typeInt64);
    argument.SetInt(0);  // never ends
    ASSERT_FALSE(m_context->BeginCall(record, f, &argument, 1));  // begun, not done
    FakeClock::now = 0;
    EXPECT_EQ(m_context->Run(0), 1);
    EXPECT_GT(FakeClock::now.load(), 1000);
    EXPECT_EQ(m_context->Run(0), 1);  // it goes on where it was
    m_context->PostRequest(3);
    EXPECT_EQ(m_context->Run(-1), -1);
    m_context->EndCall(record);
    EXPECT_EQ(m_context->m_spStack->m_nTop, 0u);
    if (!form) PutForms(std::move(forms));
  }
  SetSorvathClock(nullptr);
}

// The form is made by a function's first run, not by its compile, and contexts asking for it at
// once all get the one that was published.
TEST_F(RegisterFormPrograms, TheFormIsMadeOnceOnTheFirstRun) {
  Compile("long ran(long n) { long s = 0; for (long i = 0; i < n; i++) s = s + i; return s; }"
          " long raced(long n) { long s = 1; while (n > 0) { s = s * 3 + n; n = n - 1; } return s; }");
  LFunctionObj *ran = Find(U"ran");
  LFunctionObj *raced = Find(U"raced");
  ASSERT_TRUE(ran != nullptr && raced != nullptr);
  EXPECT_FALSE(ran->m_spCode->RegisterFormMade());
  EXPECT_FALSE(raced->m_spCode->RegisterFormMade());
  EXPECT_EQ(Run(ran, 10).value, "45");
  EXPECT_TRUE(ran->m_spCode->RegisterFormMade());
  EXPECT_FALSE(raced->m_spCode->RegisterFormMade());

  std::vector<const LRegisterCode *> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&, t] { seen[t] = raced->m_spCode->RegisterForm(); });
  }
  for (std::thread &thread : threads) thread.join();
  ASSERT_NE(seen[0], nullptr);
  for (const LRegisterCode *form : seen) EXPECT_EQ(form, seen[0]);
  EXPECT_EQ(raced->m_spCode->RegisterForm(), seen[0]);
}

// Words no compiler of ours writes: the form leaves them to the words, which fault as before.
class RegisterFormWords : public ScriptFixture {
 protected:
  struct Outcome {
    uint64_t value = 0;
    std::u32string exception;
    uint64_t top = 0;
    int type = 0;
    bool operator==(const Outcome &) const = default;
  };
  Outcome Run(const std::vector<Word> &words, bool form) {
    LFunctionObj *f = Function(words);
    if (form) f->m_spCode->SetRegisterForm(TranslateWords(f->m_spCode->m_code));
    auto result = Call(f);
    return {result.m_valResult.m_value, ClassOf(result.m_pException), m_context->m_spStack->m_nTop,
            result.m_valResult.m_type.m_type};
  }
};

TEST_F(RegisterFormWords, MalformedWordsFaultAsTheWordsDo) {
  const LBinaryOperatorFunction add = s_LongBinaryOperators[0].m_pfnFunc;
  const auto load = [](int64_t local) { return W(opLoadLocal, 0, local, 0, 0, 7); };
  const auto store = [](int64_t local) { return W(opStoreLocal, 1, local, 0, 0, 7); };
  const auto bin = [add](int32_t pops, uint8_t a = 1, uint8_t b = 0) { return W(opBinaryOperator, pops, Ptr(add), a, b); };
  const Word result = W(opLoadResult, 1, 0, 0, 0, 7);
  const struct {
    const char *name;
    std::vector<Word> words;
    size_t bad;  // the word the form must leave to the words
  } rows[] = {
      {"a jump past the end", {Enter(1), load(0), W(opJump, 0, 99), result, Leave(), Ret()}, 2},
      {"a local past the frame", {Enter(1), Imm(5), load(3), bin(2), result, Leave(), Ret()}, 2},
      {"a local below the frame", {Enter(1), load(-7), result, Leave(), Ret()}, 1},
      {"an operand below the stack", {Enter(1), Imm(5), bin(2, 4, 0), store(0), load(0), result, Leave(), Ret()}, 2},
      {"pops past the frame", {Enter(1), Imm(5), W(opFreeStack, 9), load(0), result, Leave(), Ret()}, 2},
      {"a kind that names none", {Enter(1), W(opLoadLocal, 0, 0, 0, 0, 40), result, Leave(), Ret()}, 1},
      {"an opcode past the set", {Enter(1), Imm(1), W(200), result, Leave(), Ret()}, 2},
      {"an array outside the frame",
       {Enter(2), Imm(0), W(opFrameElementAddress, 0, 0 | (int64_t{64} << 32), 0, 8, 8), W(opLoadAddress, 0, 0, 0, 0, 7),
        result, Leave(), Ret()},
       2},
      {"a branch past the end", {Enter(1), Imm(1), W(opJumpIfNonZero, 1, 1000), Imm(2), result, Leave(), Ret()}, 2},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const std::shared_ptr<const LRegisterCode> form = TranslateWords(row.words);
    ASSERT_TRUE(form);
    // Nothing of the form runs the word: the places below it are written, then an exit hands
    // it to the words.
    bool exits = false;
    for (const RegisterOp &op : form->m_vecOps) {
      if (op.word != row.bad) continue;
      exits = exits || op.code == regExit;
      EXPECT_TRUE(op.code == regExit || op.code == regNop || op.code == regEnter || op.code == regMove ||
                  op.code == regMoveImm || op.code == regMoveInOrder || op.code == regMoveImmInOrder)
          << "operation " << op.code;
    }
    EXPECT_TRUE(exits);
    EXPECT_EQ(Run(row.words, true), Run(row.words, false));
  }
}

// A frame's locals start at zero in the form as in the words, whatever a frame in the same place
// left in them: frames of one to nine locals entered where one of nine left its own.
TEST_F(RegisterFormWords, AFramesLocalsStartAtZeroWhereAnotherFrameLeftItsOwn) {
  const LBinaryOperatorFunction add = s_LongBinaryOperators[0].m_pfnFunc;
  const auto load = [](int64_t local) { return W(opLoadLocal, 0, local, 0, 0, 7); };
  const auto store = [](int64_t local) { return W(opStoreLocal, 1, local, 0, 0, 7); };
  const Word result = W(opLoadResult, 1, 0, 0, 0, 7);
  std::vector<Word> dirty = {Enter(9)};
  for (int64_t k = 0; k < 9; ++k) {
    dirty.push_back(Imm(k + 5));
    dirty.push_back(store(k));
  }
  for (Word w : {Imm(0), result, Leave(), Ret()}) dirty.push_back(w);
  for (int32_t locals = 1; locals <= 9; ++locals) {
    SCOPED_TRACE(locals);
    // The sum of every local, each shifted by its place.
    std::vector<Word> clean = {Enter(locals), load(0)};
    for (int64_t k = 1; k < locals; ++k) {
      clean.push_back(load(k));
      clean.push_back(Imm(4 * k));
      clean.push_back(W(opBinaryOperator, 2, Ptr(s_LongBinaryOperators[9].m_pfnFunc), 1, 0));
      clean.push_back(W(opBinaryOperator, 2, Ptr(add), 1, 0));
    }
    for (Word w : {result, Leave(), Ret()}) clean.push_back(w);
    for (bool form : {true, false}) {
      SCOPED_TRACE(form);
      ASSERT_EQ(Run(dirty, form).value, 0u);
      EXPECT_EQ(Run(clean, form).value, 0u);
    }
  }
}

// An object pair on the stack where a block's pops would reach keeps the form out of the
// block: the words' pop releases the object once, and the slots written after it hold no
// stale pair.
TEST_F(RegisterFormWords, AnObjectPairKeepsTheFormOutOfPopsBelowIt) {
  LObjPtr object = LObjPtr::Adopt(new LIntegerObj(vm().m_pIntegerClass, 5));
  const int32_t count = object->GetRefCount();
  const LBinaryOperatorFunction add = s_LongBinaryOperators[0].m_pfnFunc;
  const std::vector<Word> words = {
      Enter(1),
      Imm(Ptr(object.Get())),
      W(opLoadLocal, 0, 0, 0, 0, 7),
      W(opJumpIfNonZero, 0, 8),  // never taken: it only shows the form the stack at 8
      W(opFreeStack, 1),
      W(opLinkTopObject),  // the stack owns the reference the test added
      W(opJump, 0, 8),
      W(opNoOperation),
      W(opFreeStack, 2),  // 8: the pair goes, and its reference with it
      W(opLoadLocal, 0, 0, 0, 0, 7), Imm(5), W(opBinaryOperator, 2, Ptr(add), 1, 0),  // written where the pair was
      W(opLoadResult, 1, 0, 0, 0, 7), Leave(), Ret(),
  };
  const std::shared_ptr<const LRegisterCode> form = TranslateWords(words);
  ASSERT_TRUE(form);
  ASSERT_NE(form->m_vecEntries[8], LRegisterCode::kNoEntry);
  for (bool translated : {true, false}) {
    SCOPED_TRACE(translated);
    object->AddRef();
    const Outcome o = Run(words, translated);
    EXPECT_EQ(o.value, 5u);
    EXPECT_EQ(o.exception, U"");
    EXPECT_EQ(object->GetRefCount(), count);
  }
}

// The same pair, reached by returning from a call the form made: the return goes back into the
// form only where the block after the call may be entered.
TEST_F(RegisterFormWords, AReturnIntoTheFormKeepsItOutOfPopsBelowAnObjectPair) {
  LObjPtr object = LObjPtr::Adopt(new LIntegerObj(vm().m_pIntegerClass, 5));
  const int32_t count = object->GetRefCount();
  const LBinaryOperatorFunction add = s_LongBinaryOperators[0].m_pfnFunc;
  LFunctionObj *callee = Function({Enter(0), Imm(7), ResultLong(), Leave(), Ret()});
  callee->m_spCode->SetRegisterForm(TranslateWords(callee->m_spCode->m_code));
  const std::vector<Word> words = {
      Enter(1),
      Imm(Ptr(object.Get())),
      W(opLinkTopObject),  // the stack owns the reference the test added
      W(opJump, 0, 4),
      W(opSetArgumentBase, 0),  // 4
      W(opCall, 0, Ptr(callee)),
      W(opFreeStack, 2),  // the pair goes, and its reference with it
      W(opLoadLocal, 0, 0, 0, 0, 7), Imm(5), W(opBinaryOperator, 2, Ptr(add), 1, 0),  // written where the pair was
      W(opLoadResult, 1, 0, 0, 0, 7), Leave(), Ret(),
  };
  for (bool translated : {true, false}) {
    SCOPED_TRACE(translated);
    object->AddRef();
    const Outcome o = Run(words, translated);
    EXPECT_EQ(o.value, 5u);
    EXPECT_EQ(o.exception, U"");
    EXPECT_EQ(object->GetRefCount(), count);
  }
}

// A callee's frame starts cleared but for the local its entry reads the argument into: the
// locals it reads unwritten hold 0, not what the callee before it left in the same slots.
TEST_F(RegisterFormWords, ACalleeFrameStartsClearedButForItsArgument) {
  const LBinaryOperatorFunction add = s_LongBinaryOperators[0].m_pfnFunc;
  const auto load = [](int64_t local) { return W(opLoadLocal, 0, local, 0, 0, 7); };
  const auto store = [](int64_t local) { return W(opStoreLocal, 1, local, 0, 0, 7); };
  const Word sum = W(opBinaryOperator, 2, Ptr(add), 1, 0);
  const auto translated = [](LFunctionObj *f) {
    f->m_spCode->SetRegisterForm(TranslateWords(f->m_spCode->m_code));
    return f;
  };
  LFunctionObj *dirty = translated(Function({Enter(3), W(opPushArgument, 0), store(0), Imm(11), store(1), Imm(13),
                                             store(2), load(0), ResultLong(), Leave(), Ret()}));
  for (int32_t argumentLocal : {0, 1, 2}) {
    SCOPED_TRACE(argumentLocal);
    const int32_t others[2] = {argumentLocal == 0 ? 1 : 0, argumentLocal == 2 ? 1 : 2};
    LFunctionObj *clean = translated(Function({Enter(3), W(opPushArgument, 0), store(argumentLocal), load(argumentLocal),
                                               load(others[0]), sum, load(others[1]), sum, ResultLong(), Leave(), Ret()}));
    const RegisterOp &enter = clean->m_spCode->RegisterForm()->m_vecOps[0];
    ASSERT_EQ(enter.code, regEnter);
    EXPECT_EQ(enter.c, 1);
    EXPECT_EQ(enter.dst, argumentLocal);
    const std::vector<Word> words = {
        Enter(1),
        W(opSetArgumentBase, 0), Imm(5), W(opCall, 0, Ptr(dirty)), W(opFreeStack, 1),
        W(opSetArgumentBase, 0), Imm(7), W(opCall, 0, Ptr(clean)), W(opFreeStack, 1),
        W(opPushResult), ResultLong(), Leave(), Ret(),
    };
    for (bool form : {true, false}) {
      SCOPED_TRACE(form);
      const Outcome o = Run(words, form);
      EXPECT_EQ(o.value, 7u);
      EXPECT_EQ(o.exception, U"");
    }
  }
}

// A native called between two script calls sets the value register its own way: the return
// after it gives the register the type of its value again, and lets go of an object it held.
TEST_F(RegisterFormWords, AReturnAfterANativeSetsTheResultAgain) {
  LFunctionObj *seven = Function({Enter(0), Imm(7), ResultLong(), Leave(), Ret()});
  seven->m_spCode->SetRegisterForm(TranslateWords(seven->m_spCode->m_code));
  static LObject *s_object = nullptr;
  LObjPtr object = LObjPtr::Adopt(new LIntegerObj(vm().m_pIntegerClass, 5));
  s_object = object.Get();
  const int32_t count = object->GetRefCount();
  const struct {
    const char *name;
    void (*native)(LContext &);
  } natives[] = {
      {"a double", [](LContext &context) { context.SetResultDouble(2.5); }},
      {"an object", [](LContext &context) { context.SetResultObject(s_object); }},
  };
  for (const auto &native : natives) {
    SCOPED_TRACE(native.name);
    LFunctionObj *set = Native(native.native);
    const std::vector<Word> words = {
        Enter(1),
        W(opSetArgumentBase, 0), W(opCall, 0, Ptr(seven)), W(opFreeStack, 0),
        W(opSetArgumentBase, 0), W(opCall, 0, Ptr(set)), W(opFreeStack, 0),
        W(opSetArgumentBase, 0), W(opCall, 0, Ptr(seven)), W(opFreeStack, 0),
        W(opPushResult), ResultLong(), Leave(), Ret(),
    };
    for (bool form : {true, false}) {
      SCOPED_TRACE(form);
      const Outcome o = Run(words, form);
      EXPECT_EQ(o.value, 7u);
      EXPECT_EQ(o.type, LType::typeInt64);
      EXPECT_EQ(o.exception, U"");
      EXPECT_EQ(object->GetRefCount(), count);
    }
  }
}

// What each family of operations reads and writes in the frame, and the fields that index
// something. The runner takes them from translation: at run time it checks only the frame's
// room on entry, an argument's place against its read limit and a call's room for its links.
enum : uint32_t {
  kDst = 1u << 0,         // f[dst]
  kDstNext = 1u << 1,     // f[dst + 1]
  kA = 1u << 2,           // f[a]
  kB = 1u << 3,           // f[b]
  kC = 1u << 4,           // f[c]
  kB2 = 1u << 5,          // f[b2]
  kD2 = 1u << 6,          // f[d2]
  kRun = 1u << 7,         // f[dst .. dst + imm)
  kCleared = 1u << 8,     // f[a .. a + b2)
  kArray = 1u << 9,       // `size` bytes of an element of the array of imm's low word bytes at f[b]
  kKind = 1u << 10,       // kind indexes the load and store tables
  kValueKind = 1u << 11,  // kind names a primitive value's type
  kReadLimit = 1u << 12,  // words below fp + b are read
  kArgBase = 1u << 13,    // the argument base fp + imm
  kArgBase2 = 1u << 14,   // the argument base fp + imm2
  kLinks = 1u << 15,      // a call's return place and code at hereDepth and hereDepth + 1
  kTo0 = 1u << 16,        // edge 0 is followed
  kTo1 = 1u << 17,        // edge 1 is followed
  kDstNext2 = 1u << 18,   // f[dst + 2]
};
constexpr uint32_t kElement = kDst | kDstNext | kA | kArray | kKind | kTo0;

struct OpFamily {
  const char *name;
  uint16_t first, last;
  uint32_t uses;
  // Uses that count only when c has one of the bits.
  struct When {
    uint32_t cBits, uses;
  } when[3] = {};
};

constexpr uint16_t kFirstOperation = fusedLongAdd, kLastOperation = fusedDoubleGe;
constexpr uint16_t First(RegisterOpcode family) { return static_cast<uint16_t>(family + kFirstOperation); }
constexpr uint16_t Last(RegisterOpcode family) { return static_cast<uint16_t>(family + kLastOperation); }

const OpFamily kOpFamilies[] = {
    {"exit", regExit, regExit, 0},
    {"nop", regNop, regNop, kTo0},
    {"enter", regEnter, regEnter, kCleared | kTo0, {{~0u, kDst | kReadLimit}}},
    {"move", regMove, regMove, kDst | kA | kTo0},
    {"move of a constant", regMoveImm, regMoveImm, kDst | kTo0},
    {"move in order", regMoveInOrder, regMoveInOrder, kDst | kA | kTo0},
    {"move of a constant in order", regMoveImmInOrder, regMoveImmInOrder, kDst | kTo0},
    {"zero", regZero, regZero, kRun | kTo0},
    {"load of a kind", regLoadKind, regLoadKind, kDst | kA | kKind | kTo0},
    {"store of a kind", regStoreKind, regStoreKind, kDst | kA | kKind | kTo0},
    {"argument base", regArgBase, regArgBase, kArgBase | kTo0},
    {"argument", regArgument, regArgument, kDst | kReadLimit | kTo0},
    {"test", regTest, regTest, kA | kTo0 | kTo1},
    {"element load", regElemLoad, regElemLoad, kElement},
    {"element store", regElemStore, regElemStore, kDst | kA | kC | kArray | kKind | kTo0},
    {"result", regResult, regResult, kDst | kTo0},
    {"call", regCall, regCall, kLinks, {{1, kArgBase2}, {2, kDst | kA}, {4, kTo0}}},
    {"return", regReturn, regReturn, kA},
    {"load through a held pointer", regHeldLoad, regHeldLoad, kDst | kDstNext | kDstNext2 | kValueKind | kTo0},
    {"store through a held pointer", regHeldStore, regHeldStore, kDst | kDstNext | kC | kValueKind | kTo0},
    {"long to double", regIntToDouble, regIntToDouble, kDst | kA | kTo0},
    {"conversion", regConvert, regConvert, kDst | kA | kTo0},
    {"long division", regLongDiv, regLongMod, kDst | kA | kB | kTo0},
    {"argument taken and linked", regArgumentLink, regArgumentLink, kDst | kDstNext | kA | kTo0},
    {"member load", regMemberLoad, regMemberLoad, kDst | kA | kKind | kTo0},
    {"member store", regMemberStore, regMemberStore, kA | kC | kKind | kTo0},
    {"checked pop", regCheckedPop, regCheckedPop, kTo0},
    {"word run in place", regWordInPlace, regWordInPlace, kTo0},
    {"object local assigned", regObjectToLocal, regObjectToLocal, kDst | kA | kTo0},
    {"element read into an object local", regElementToLocal, regElementToLocal, kDst | kA | kTo0},
    {"element store", regElementStore, regElementStore, kA | kB | kC | kTo0},
    {"binary", First(regBinary), Last(regBinary), kDst | kA | kB | kTo0},
    {"binary with a constant", First(regBinaryImm), Last(regBinaryImm), kDst | kA | kTo0},
    {"branch", First(regBranch), Last(regBranch), kA | kB | kTo0 | kTo1},
    {"branch on a constant", First(regBranchImm), Last(regBranchImm), kA | kTo0 | kTo1},
    {"step and branch", First(regStepBranch), Last(regStepBranch), kDst | kA | kTo0 | kTo1, {{~0u, kB}}},
    {"element update", First(regElemUpdate), Last(regElemUpdate), kElement | kB2 | kC | kD2},
    {"element update by a constant", First(regElemUpdateImm), Last(regElemUpdateImm), kElement | kC | kD2},
    {"element update, operand first", First(regElemUpdateBefore), Last(regElemUpdateBefore),
     kElement | kB2 | kC | kD2},
    {"multiply-add of doubles", regDoubleMulAdd, regDoubleMulAdd, kDst | kA | kB | kC | kTo0},
    {"multiply-add of longs", regLongMulAdd, regLongMulAdd, kDst | kA | kB | kC | kTo0},
    {"counted sum", First(regStepSum), Last(regStepSum), kDst | kA | kTo0 | kTo1, {{~0u, kB}}},
    {"load through a held pointer and an operator of it", First(regHeldBinary), Last(regHeldBinary),
     kDst | kDstNext | kDstNext2 | kValueKind | kA | kB | kC | kTo0},
};

const OpFamily *FamilyOf(uint16_t code) {
  for (const OpFamily &family : kOpFamilies) {
    if (code >= family.first && code <= family.last) return &family;
  }
  return nullptr;
}

// The first thing `op` of `form` touches outside the frame the runner checks for on entry (the
// slots below the form's top), or an empty text.
std::string OutsideTheFrame(const LRegisterCode &form, const RegisterOp &op, size_t words) {
  const OpFamily *family = FamilyOf(op.code);
  if (family == nullptr) return "an operation no handler runs";
  const int64_t top = form.m_nTop;
  std::string what;
  const auto span = [&](const char *field, int64_t first, int64_t end) {
    if (what.empty() && !(first >= 0 && first <= end && end <= top)) {
      what = std::string(field) + " [" + std::to_string(first) + ", " + std::to_string(end) + ")";
    }
  };
  const auto fail = [&](const std::string &text) {
    if (what.empty()) what = text;
  };
  uint32_t uses = family->uses;
  for (const OpFamily::When &when : family->when) {
    if ((static_cast<uint32_t>(op.c) & when.cBits) != 0) uses |= when.uses;
  }
  const struct {
    uint32_t use;
    const char *field;
    int64_t slot;
  } slots[] = {{kDst, "dst", op.dst},  {kDstNext, "dst + 1", int64_t{op.dst} + 1},
               {kA, "a", op.a},        {kB, "b", op.b},
               {kC, "c", op.c},        {kB2, "b2", op.b2},
               {kD2, "d2", op.d2},     {kDstNext2, "dst + 2", int64_t{op.dst} + 2},
               {kLinks, "the call's links", op.hereDepth},
               {kLinks, "the call's links", int64_t{op.hereDepth} + 1}};
  for (const auto &s : slots) {
    if ((uses & s.use) != 0) span(s.field, s.slot, s.slot + 1);
  }
  // The operator a step or a return does first.
  if (op.preOp != 0) {
    span("preDst", op.preDst, int64_t{op.preDst} + 1);
    span("preA", op.preA, int64_t{op.preA} + 1);
    if (op.preImmediate == 0) span("preB", op.preB, int64_t{op.preB} + 1);
  }
  if (op.code == regWordInPlace) {
    // The local it links or exchanges, the stack slots it reads and the one it pushes.
    const int64_t here = op.hereDepth;
    switch (op.b2) {
      case opLinkLocalObject: span("the linked local", op.imm - 1, op.imm + 1); break;
      case opExchangeLocal: span("the exchanged local", op.imm, op.imm + 1); span("op1", here - 1 - op.b, here); break;
      case opAddRef: case opRelease: span("op1", here - 1 - op.b, here); break;
      case opCastObject: span("op1", here - 1 - op.b, here + 1); break;
      case opObjectToInteger: case opObjectToDouble:
        span("op1", here - 1 - op.b, here);
        span("op2", here - 1 - op.c, here);
        break;
      case opGetElement: case opGetElementAs: case opBinaryOperator:
        span("op1", here - 1 - op.b, here + 1);
        span("op2", here - 1 - op.c, here + 1);
        break;
      case opSetElement: case opSetElementAs:
        span("op1", here - 1 - op.b, here);
        span("op2", here - 1 - op.c, here);
        span("op3", here - 1 - op.kind, here);
        break;
      case opLinkTopObject: span("the linked pair", here - 1, here + 1); break;
      case opNewObject: case opCloneObject: span("the new object", here, here + 1); break;
      default: fail("word " + std::to_string(op.b2)); break;
    }
  }
  if (op.code == regObjectToLocal || op.code == regElementToLocal || op.code == regElementStore) {
    // The stack and frame end the words' pop leaves, where a release may stop the run.
    if (!(0 <= op.b2 && op.b2 <= op.d2 && op.d2 <= op.hereDepth)) {
      fail("stack after " + std::to_string(op.d2) + " frame end " + std::to_string(op.b2));
    }
    if (op.code == regElementToLocal && op.kind == 0) span("b", op.b, int64_t{op.b} + 1);
    if (op.code == regElementToLocal && op.c2 != 0) span("the pair and key", int64_t{op.hereDepth} - 3, op.hereDepth);
    if (op.code == regObjectToLocal && op.c == 2) span("the pair on top", int64_t{op.hereDepth} - 2, op.hereDepth);
  }
  if (op.code == regHeldLoad || op.code == regHeldStore || (op.code >= First(regHeldBinary) && op.code <= Last(regHeldBinary))) {
    // The constants it writes where it leaves the rest to the words.
    for (int n = 0; n < 2 && op.thenTo[n] >= 0; ++n) span("a constant written on leaving", op.thenTo[n], op.thenTo[n] + 1);
  }
  if ((op.code == regMemberLoad || op.code == regMemberStore) && op.b2 != 0) {
    span("the base's pair written on leaving", int64_t{op.b2} - 1, int64_t{op.b2} + 1);
  }
  if ((uses & kRun) != 0) span("the zeroed run", op.dst, op.dst + op.imm);
  if ((uses & kCleared) != 0) span("the cleared locals", op.a, int64_t{op.a} + op.b2);
  if ((uses & kReadLimit) != 0) span("the argument read limit", op.b, op.b);
  if ((uses & kArgBase) != 0) span("the argument base", op.imm, op.imm);
  if ((uses & kArgBase2) != 0) span("the argument base", op.imm2, op.imm2);
  if ((uses & kValueKind) != 0 && op.kind > LType::typeDouble) fail("kind " + std::to_string(op.kind));
  if ((uses & kKind) != 0 && op.kind >= LContext::kKinds) fail("kind " + std::to_string(op.kind));
  if ((uses & kArray) != 0 && what.empty()) {
    const int64_t bytes = static_cast<uint32_t>(op.imm);
    if (op.b < 0 || op.b * 8 + bytes > top * 8) fail("the array of " + std::to_string(bytes) + " bytes at " + std::to_string(op.b));
    // A plain kind is moved as a whole word; the others take their own size.
    const int width = op.kind >= 7 && op.kind != 9 ? 8 : LContext::s_nPrimitiveSize[op.kind];
    if (op.size < width) fail("an element access of " + std::to_string(op.size) + " bytes");
  }
  // Where it leaves the rest to the words: the stack top inside the frame, the frame end below it.
  if (!(0 <= op.frameEnd && op.frameEnd <= op.depth && op.depth <= top)) {
    fail("stack " + std::to_string(op.depth) + " frame end " + std::to_string(op.frameEnd));
  }
  if (!(0 <= op.hereFrameEnd && op.hereFrameEnd <= op.hereDepth && op.hereDepth <= top)) {
    fail("own stack " + std::to_string(op.hereDepth) + " frame end " + std::to_string(op.hereFrameEnd));
  }
  if (op.word > words || op.hereWord > words) fail("a word past the code");
  const RegisterOp *begin = form.m_vecOps.data(), *end = begin + form.m_vecOps.size();
  const auto inside = [&](const RegisterOp *to) { return to != nullptr && to >= begin && to < end; };
  if ((uses & kTo0) != 0 && !inside(op.to0)) fail("edge 0");
  if ((uses & kTo1) != 0 && !inside(op.to1)) fail("edge 1");
  // An edge taken in order goes on at the next operation without counting a jump word.
  const bool inOrder = op.code == regMoveInOrder || op.code == regMoveImmInOrder || (op.back & 4) != 0;
  if (inOrder && (op.to0 != &op + 1 || op.jumps0 != 0)) fail("edge 0 in order");
  if ((op.back & 8) != 0 && (op.to1 != &op + 1 || op.jumps1 != 0)) fail("edge 1 in order");
  return what.empty() ? what : std::string(family->name) + " (operation " + std::to_string(op.code) + "): " + what;
}

// Words that run into each family of operations: element reads, writes and updates, counted
// loops, products with a constant added, calls and returns, with operands drawn at random.
void AppendPhrase(std::vector<Word> &words, std::mt19937_64 &random) {
  const LBinaryOperatorFunction operators[] = {
      s_LongBinaryOperators[0].m_pfnFunc,  s_LongBinaryOperators[1].m_pfnFunc, s_LongBinaryOperators[2].m_pfnFunc,
      s_LongBinaryOperators[13].m_pfnFunc, s_DoubleBinaryOperators[0].m_pfnFunc, s_DoubleBinaryOperators[2].m_pfnFunc,
      s_DoubleBinaryOperators[7].m_pfnFunc, s_LongBinaryOperators[3].m_pfnFunc, s_LongBinaryOperators[4].m_pfnFunc};
  const auto pick = [&random](std::initializer_list<int64_t> from) { return from.begin()[random() % from.size()]; };
  const auto local = [&] { return W(opLoadLocal, 0, static_cast<int64_t>(random() % 4), 0, 0, 7); };
  const auto binary = [&](LBinaryOperatorFunction fn, uint8_t a = 1, uint8_t b = 0) {
    return W(opBinaryOperator, 2, Ptr(fn), a, b);
  };
  const auto anyBinary = [&] { return binary(operators[random() % std::size(operators)]); };
  const auto element = [&] {
    const int64_t slot = pick({0, 1, 2}), bytes = pick({8, 16}), offset = pick({0, 8, -8});
    return W(opFrameElementAddress, static_cast<int32_t>(offset), slot | (bytes << 32), 0,
             static_cast<uint8_t>(pick({0, 4, 8})), static_cast<uint8_t>(pick({0, 4, 8})));
  };
  const auto kind = [&] { return static_cast<uint8_t>(pick({5, 7, 10, 18, 29})); };
  const auto target = [&] { return static_cast<int64_t>(random() % (words.size() + 12)); };
  const auto at = static_cast<int64_t>(words.size());
  std::vector<Word> p;
  switch (random() % 16) {
    case 0:
      p = {local(), element(), W(opLoadAddress, 0, 0, 0, 0, kind())};
      break;
    case 1:
      p = {Imm(pick({0, 3})), local(), element(), W(opStoreAddress, 0, 0, 0, static_cast<uint8_t>(pick({1, 2})), kind())};
      break;
    case 2: {
      // Read, operate, write back: one index, in its own slot, and one array for both ends.
      Word address = element();
      const uint8_t k = kind();
      const bool before = random() % 2 == 0;
      p = {local(), Imm(7), binary(s_LongBinaryOperators[5].m_pfnFunc), address, W(opLoadAddress, 0, 0, 0, 0, k),
           random() % 2 == 0 ? Imm(3) : local(), before ? binary(operators[random() % 3], 0, 1) : anyBinary()};
      address.op1 = 2;
      p.insert(p.end(), {address, W(opStoreAddress, 0, 0, 0, 1, k)});
      break;
    }
    case 3: {
      const bool doubles = random() % 2 == 0;
      p = {local(), local(), binary(doubles ? s_DoubleBinaryOperators[2].m_pfnFunc : s_LongBinaryOperators[2].m_pfnFunc),
           Imm(5), binary(doubles ? s_DoubleBinaryOperators[0].m_pfnFunc : s_LongBinaryOperators[0].m_pfnFunc)};
      if (random() % 2 == 0) p.push_back(W(opStoreLocal, 1, static_cast<int64_t>(random() % 4), 0, 0, 7));
      break;
    }
    case 4: {
      // A counted loop: the test at its head, the step at its foot, and a sum or nothing between.
      const Word counter = local();
      std::vector<Word> body;
      if (random() % 2 == 0) {
        const Word sum = local();
        body = {sum, random() % 2 == 0 ? Imm(3) : local(), binary(s_LongBinaryOperators[0].m_pfnFunc),
                W(opStoreLocal, 1, sum.imm64, 0, 0, 7)};
      }
      p = {counter, random() % 2 == 0 ? Imm(10) : local(), binary(s_LongBinaryOperators[13].m_pfnFunc),
           W(opJumpIfZero, 1, at + 9 + static_cast<int64_t>(body.size()))};
      p.insert(p.end(), body.begin(), body.end());
      p.insert(p.end(), {counter, Imm(pick({1, -1})),
                         binary(random() % 2 == 0 ? s_LongBinaryOperators[0].m_pfnFunc : s_LongBinaryOperators[1].m_pfnFunc),
                         W(opStoreLocal, 1, counter.imm64, 0, 0, 7), W(opJump, 0, at)});
      break;
    }
    case 5:
      p = {W(opSetArgumentBase, 0), local(), W(opCall, 0, 0x1000), W(opPushResult)};
      break;
    case 6:
      p = {local(), W(opLoadResult, 1, 0, 0, 0, kind()), Leave(), Ret(static_cast<int32_t>(random() % 2))};
      break;
    case 7:
      p = {W(opPushArgument, -static_cast<int32_t>(random() % 6)), W(opPushResult),
           W(opSetArgumentBase, static_cast<int32_t>(random() % 2))};
      break;
    case 8:
      p = {W(opLoadLocal, 0, static_cast<int64_t>(random() % 4), 0, 0, 5), local(),
           W(opStoreLocal, 1, static_cast<int64_t>(random() % 4), 0, 0, 5)};
      break;
    case 9:
      p = {W(opAllocLocals, 6), local(), W(opJumpIfNonZero, 1, target())};
      break;
    case 10:
      p = {local(), local(), anyBinary(), W(opJumpIfNonZero, 1, target())};
      break;
    case 12: {
      // A global read or written through the pointer object the code holds (only translated:
      // the address is never followed).
      const bool load = random() % 2 == 0;
      const auto plain = static_cast<uint8_t>(pick({5, 7, 10}));
      p = {local(), W(opPushHeldPointer, 0, 0x2000, 0, 0, 11), W(opAddRef), W(opLinkTopObject),
           load ? W(opLoadPointer, 8, 0, 1, 0, plain) : W(opStorePointer, 0, 0, 1, 2, plain)};
      // A loaded value taken by an operator right behind, with a local or a constant.
      if (load && random() % 2 == 0) p.insert(p.end(), {random() % 2 == 0 ? Imm(3) : local(), anyBinary()});
      p.push_back(W(opFreeStack, load ? 4 : 3));
      break;
    }
    case 13: {
      // A member read or written through a local (only translated: the object is never reached).
      const auto slot = static_cast<int64_t>(random() % 4);
      p = random() % 2 == 0 ? std::vector<Word>{W(opLoadLocalPointer, static_cast<int32_t>(pick({0, 8})), slot, 0, 0, kind())}
                            : std::vector<Word>{Imm(3), W(opStoreLocalPointer, 8, slot, 0, 0, kind()), W(opFreeStack, 1)};
      break;
    }
    case 14: {
      // An object argument taken into its local and linked.
      const auto slot = static_cast<int64_t>(random() % 3);
      p = {W(opPushArgument, static_cast<int32_t>(random() % 2)), W(opAddRef),
           W(opStoreLocal, 1, slot, 0, 0, LType::typeObject), W(opLinkLocalObject, 0, slot + 1)};
      break;
    }
    case 15: {
      // Object locals assigned from another or from a member through the uncounted pair, a member
      // stored, or compared by identity (only translated: no object is reached).
      const auto object = [](int64_t slot) { return W(opLoadLocal, 0, slot, 0, 0, LType::typeObject); };
      const int64_t from = static_cast<int64_t>(random() % 2), to = 2 + static_cast<int64_t>(random() % 2);
      const Word pair[] = {object(from), W(opAddRef), W(opLinkTopObject)};
      p.assign(std::begin(pair), std::end(pair));
      switch (random() % 4) {
        case 0:
          p.push_back(W(opExchangeLocal, 2, to, 1, 0, LType::typeObject));
          break;
        case 1:
          p.insert(p.end(), {Imm(pick({0, 1})), W(opGetElement, 1, 0, 2, 0), W(opLinkTopObject),
                             W(opExchangeLocal, 4, to, 1, 0, LType::typeObject)});
          break;
        case 2:
          p.insert(p.end(), {object(to), W(opAddRef), W(opLinkTopObject), Imm(pick({0, 1})),
                             W(opSetElement, 3, 0, 4, 0, 2), W(opFreeStack, 4)});
          break;
        default:
          p.insert(p.end(), {W(opPushImmediate, 0, 0, 0, 0, LType::typeObject), W(opLinkTopObject),
                             W(opBinaryOperator, 4, Ptr(&OpObjectNotIdentical), 3, 1), W(opJumpIfZero, 1, target())});
          break;
      }
      break;
    }
    default:
      p = {local(), Imm(7), anyBinary(), W(opJumpIfZero, 1, target())};
      break;
  }
  words.insert(words.end(), p.begin(), p.end());
}

// Words of any opcodes and operands, with runs that reach every family of operations: the
// translator makes a form or none, and every slot an operation of it reads or writes, every
// edge and entry, lies inside what the runner checks for (the sanitizers watch the rest).
// A caller passes a global pointer it did not count only to a frame entry that counts it at
// once, as the compiler's entry takes an object argument, in code that reads that argument
// nowhere else.
TEST(RegisterFormTranslation, OnlyAnEntryThatCountsItsFirstArgumentTakesItUncounted) {
  const Word push = W(opPushArgument, 0);
  const Word addRef = W(opAddRef);
  const Word store = W(opStoreLocal, 1, 0, 0, 0, LType::typeObject);
  const Word link = W(opLinkLocalObject, 0, 1);
  const Word end[] = {Imm(3), ResultLong(), Leave(), Ret()};
  const struct {
    const char *name;
    std::vector<Word> entry;
    uint8_t counts;
  } rows[] = {
      {"the compiler's entry of an object argument", {Enter(2), push, addRef, store, link}, 1},
      {"the argument stored uncounted", {Enter(2), push, store, link}, 0},
      {"the argument read again after the entry", {Enter(2), push, addRef, store, link, push, W(opFreeStack, 1)}, 0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Word> words = row.entry;
    words.insert(words.end(), std::begin(end), std::end(end));
    const std::shared_ptr<const LRegisterCode> form = TranslateWords(words);
    ASSERT_TRUE(form);
    ASSERT_EQ(form->m_vecOps[0].code, regEnter);
    EXPECT_EQ(form->m_vecOps[0].c2, row.counts);
  }
}

TEST(RegisterFormTranslation, AnyWordsTranslateIntoAFormThatStaysInside) {
  std::mt19937_64 random(114);
  const LBinaryOperatorFunction add = s_LongBinaryOperators[0].m_pfnFunc;
  std::vector<uint8_t> seen(std::size(kOpFamilies), 0);
  // Besides the random programs, one that surely makes the rarest family: a pop down over a
  // local the words link. The random words alone come out apart from one compiler to another
  // (the order in which a call's arguments are worked out is each compiler's own).
  const std::vector<Word> checkedPop = {Enter(1), Imm(3), W(opFreeStack, 2), W(opLinkLocalObject, 0, 1),
                                        Imm(3), ResultLong(), Leave(), Ret()};
  for (int program = -1; program < 3000; ++program) {
    std::vector<Word> words;
    if (program < 0) words = checkedPop;
    if (program >= 0 && random() % 2 == 0) words.push_back(Enter(static_cast<int32_t>(random() % 6)));
    const size_t count = program < 0 ? words.size() : 1 + random() % 40;
    while (words.size() < count) {
      if (random() % 3 == 0) {
        AppendPhrase(words, random);
        continue;
      }
      Word w = W(static_cast<uint8_t>(random() % 100), static_cast<int32_t>(random() % 9) - 2,
                 static_cast<int64_t>(random() % (count + 3)) - 1, static_cast<uint8_t>(random() % 6),
                 static_cast<uint8_t>(random() % 6), static_cast<uint8_t>(random() % 30));
      if (w.opcode == opBinaryOperator && random() % 2 == 0) w.imm64 = Ptr(add);
      if (w.opcode == opFrameElementAddress) w.imm64 = static_cast<int64_t>(random() % 4) | (int64_t{8} << 32);
      words.push_back(w);
    }
    const std::shared_ptr<const LRegisterCode> form = TranslateWords(words);
    if (!form) continue;
    ASSERT_EQ(form->m_nWords, words.size());
    const size_t ops = form->m_vecOps.size();
    for (uint32_t entry : form->m_vecEntries) ASSERT_TRUE(entry == LRegisterCode::kNoEntry || entry < ops);
    for (const RegisterOp &op : form->m_vecOps) {
      ASSERT_EQ(OutsideTheFrame(*form, op, words.size()), "") << "program " << program << " top " << form->m_nTop;
      seen[static_cast<size_t>(FamilyOf(op.code) - kOpFamilies)] = 1;
    }
  }
  // Every family was made at least once, so none of the checks above went unused.
  for (size_t k = 0; k < std::size(kOpFamilies); ++k) EXPECT_TRUE(seen[k]) << kOpFamilies[k].name;
}

}  // namespace


// A method called on a global object with text arguments made by operators
// (`book.post("a" + x, "a" + y, amount)`): the call's pop lets go of the texts, and the
// receiver's pair below them is given back there, so the loop stays in the form; a null
// receiver raises as the words raise, and the global keeps its count.
TEST_F(RegisterFormPrograms, AReceiverBelowTextArgumentsIsGivenBackAtTheirPop) {
  Compile("class Book { public long sum; public Book() { sum = 0; }"
          " public boolean post(String a, String b, long n) { sum += a.length() * 10 + b.length() + n; return n % 3 != 0; }"
          " public boolean close(String a, String b, long n) { if (n == 5) book = null; return a.length() > n; } }\n"
          "Book book = null;\n"
          "long open(long n) { book = n < 0 ? null : new Book(); return 0; }\n"
          // The callee lets go of the global: the pair is the object's last holder, which the
          // words' pop releases; the next round raises at the null.
          "long closing(long n) { long moved = 0;"
          " for (long i = 0; i < n; i++) { if (book.close(\"acct\" + i, \"to\" + i, i)) moved += i; } return moved; }\n"
          "long posts(long n) { if (n < 0) n = 3; else book.sum = 0; long moved = 0;"
          " for (long i = 0; i < n; i++) { if (book.post(\"acct\" + i, \"to\" + (i * 7), i)) moved += i; }"
          " return moved; }\n"
          // The result dropped by a pop of its own behind the arguments' pop.
          "long kept(long n) { long k = 0; for (long i = 0; i < n; i++) { book.post(\"x\" + i, \"y\", i); k++; } return k; }");
  LFunctionObj *open = Find(U"open");
  LFunctionObj *f = Find(U"posts");
  ASSERT_NE(open, nullptr);
  ASSERT_NE(f, nullptr);
  for (int64_t n : {-1, 200}) {
    SCOPED_TRACE(n);
    Run(open, n);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n > 0) << first;
    ExpectTheWordsGive(f, n, first);
    if (n > 0) {
      EXPECT_EQ(GlobalCount(U"book"), 1);
    }
  }
  LFunctionObj *closing = Find(U"closing");
  ASSERT_NE(closing, nullptr);
  Run(open, 1);
  const Outcome closed = Run(closing, 20);
  EXPECT_EQ(closed.exception, U"NullPointerException") << closed;
  Run(open, 1);
  ExpectTheWordsGive(closing, 20, closed);
  Run(open, 1);
  for (LFunctionObj *loop : {f, Find(U"kept")}) {
    ASSERT_NE(loop, nullptr);
    const Outcome plain = Run(loop, 200);
    EXPECT_TRUE(plain.exception.empty()) << plain;
    ASSERT_TRUE(SpoilEveryLoopWord(loop->m_spCode->m_code));
    EXPECT_EQ(Run(loop, 200), plain);
    EXPECT_EQ(GlobalCount(U"book"), 1);
  }
}

// Two native calls' results in one operator (`a.length() * b.asNumber()`): the first call's
// receiver pair waits below its result until the operator pops both, and the second call's pop
// gives it back with its own, so the loop stays in the form; a fresh text as the first receiver
// is its pair's last holder and is let go of by the words' pop. Each global keeps its count.
TEST_F(RegisterFormPrograms, AnEarlierReceiverBelowACallsResultIsGivenBackAtTheNextPop) {
  Compile("String sa = \"12\";\nString sb = \"3.5\";\nArray parts = [\"7\", \"2.5\"];\n"
          "double mix(long n) { double t = 0.0; for (long i = 0; i < n; i++) {"
          " t += sb.asNumber() * sb.asNumber(); t += sa.length() * sb.asNumber();"
          " t += sb.asNumber() + sa.length(); long q = sa.asInteger(); t += q * sb.asNumber();"
          " t += ((String) parts[0]).asInteger() * ((String) parts[1]).asNumber(); } return t; }\n"
          "double fresh(long n) { double t = 0.0; for (long i = 0; i < n; i++) {"
          " t += (\"1\" + i).asNumber() * sb.asNumber(); } return t; }\n");
  struct Row {
    const char32_t *name;
    double expected;
  };
  const int64_t n = 40;
  double fresh = 0.0;
  for (int64_t i = 0; i < n; ++i) fresh += std::stod("1" + std::to_string(i)) * 3.5;
  const Row rows[] = {{U"mix", n * (3.5 * 3.5 + 2 * 3.5 + (3.5 + 2) + 12 * 3.5 + 7 * 2.5)}, {U"fresh", fresh}};
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.name, row.name + std::char_traits<char32_t>::length(row.name)));
    LFunctionObj *f = Find(row.name);
    ASSERT_NE(f, nullptr);
    const Outcome first = Run(f, n);
    ASSERT_TRUE(first.exception.empty()) << first;
    EXPECT_EQ(first.value, std::to_string(std::bit_cast<uint64_t>(row.expected)));
    ExpectTheWordsGive(f, n, first);
    EXPECT_EQ(GlobalCount(U"sa"), 1);
    EXPECT_EQ(GlobalCount(U"sb"), 1);
  }
  // The shared receivers never leave the form: the loop's words spoilt, it gives the same.
  LFunctionObj *mix = Find(U"mix");
  const Outcome plain = Run(mix, n);
  ASSERT_TRUE(SpoilEveryLoopWord(mix->m_spCode->m_code));
  EXPECT_EQ(Run(mix, n), plain);
  EXPECT_EQ(GlobalCount(U"sa"), 1);
  EXPECT_EQ(GlobalCount(U"sb"), 1);
  EXPECT_EQ(GlobalCount(U"parts"), 1);
}

// A native called on a global receiver with a member object's text as its argument, in a loop
// of a program's top level (`back.add(it.name); continue;`): the receiver's pair lies below the
// argument's, both dropped plainly by the words behind, and the call gives both back (a top
// level left the form at every such call before). A fresh receiver is its pair's last holder
// and is let go of by the words' pop. What is printed is what the loop in a function prints.
// (A plain test: the fixture's machine, named the process's current one, would type the
// runner's program against its own classes.)
TEST(RegisterFormScripts, AGlobalReceiverBelowAnArgumentsPairIsGivenBackAfterANative) {
  const std::string declarations =
      "class Ware { public String name; public long stock; public long row;"
      " public Ware(String n, long r) { name = n; stock = 20; row = r; }"
      " public boolean enough(long q) { return stock >= q; } }\n"
      "Map items = {};\nfor (long k = 0; k < 60; k++) items[\"item\" + k] = new Ware(\"item\" + k, k % 8);\n"
      "Array back = [];\nlong* perRow = new long[8];\nlong seed = 29;\nlong missed = 0;\nlong fresh = 0;\n"
      "Array two() { Array a = []; a.add(\"x\"); a.add(\"y\"); return a; }\n";
  const std::string loop =
      "for (long order = 0; order < 3000; order++) {\n"
      "  seed = (seed * 1103515245 + 12345) % 2147483648;\n"
      "  Ware it = (Ware) items[\"item\" + (seed % 60)];\n"
      "  long q = 1 + (seed / 60) % 4;\n"
      "  if (order % 7 == 3) { fresh += two().add(it.name); continue; }\n"
      "  if (!it.enough(q)) { missed++; back.add(it.name); continue; }\n"
      "  it.stock -= q;\n"
      "  perRow[it.row] += q;\n"
      "}\n";
  const std::string print = "Console.print(\"\" + missed + \":\" + back.length() + \":\" + fresh + \":\" + perRow[3]);\n";
  // By hand: the same orders, stocks and rows.
  int64_t stock[60], perRow[8] = {}, seed = 29, missed = 0, fresh = 0;
  for (int64_t &each : stock) each = 20;
  for (int64_t order = 0; order < 3000; ++order) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    const int64_t k = seed % 60, q = 1 + (seed / 60) % 4;
    if (order % 7 == 3) {
      fresh += 2;  // "add" gives the index
      continue;
    }
    if (stock[k] < q) {
      ++missed;
      continue;
    }
    stock[k] -= q;
    perRow[k % 8] += q;
  }
  const std::string expected = std::to_string(missed) + ":" + std::to_string(missed) + ":" + std::to_string(fresh) +
                               ":" + std::to_string(perRow[3]);
  for (const std::string &program : {declarations + loop + print,
                                     declarations + "void run() {\n" + loop + "}\nrun();\n" + print}) {
    SCOPED_TRACE(program);
    const auto ran = SorvathTest::RunScript(program);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, expected);
  }
}

// A script method called at a program's top level on an object local with a global text as an
// argument (`double amount = stall.sell(product, q);`): the receiver's counted pair lies below the
// argument's, and the method's return, which finds its caller without a call of its own run,
// gives both back where the words behind drop them plainly. A method that lets go of the
// receiver's other holder leaves its pair to the words' pop, which finalises it once. What is
// printed is what the loop in a function prints.
TEST(RegisterFormScripts, AMethodsReturnIntoTheTopLevelGivesBackTheReceiversPair) {
  const std::string declarations =
      "long gone = 0;\n"
      "class Stall { public long stock; public double takings; public Stall(long s) { stock = s; takings = 0; }"
      " public double sell(String product, long q) { stock -= q; double a = q * 1.5 + product.length();"
      " takings += a; if (q == 4 && stock < 0) stalls = null; return a; }"
      " public void finalize() { gone++; } }\n"
      "Array stalls = null;\nArray names = [\"pears\", \"plums\"];\nlong seed = 5;\ndouble total = 0;\n";
  const std::string loop =
      "stalls = [new Stall(100), new Stall(100)];\n"
      "for (long i = 0; i < 600; i++) {\n"
      "  seed = (seed * 1103515245 + 12345) % 2147483648;\n"
      "  if (stalls == null) stalls = [new Stall(100), new Stall(100)];\n"
      "  Stall stall = (Stall) stalls[seed % 2];\n"
      "  String product = (String) names[(seed / 8) % 2];\n"
      "  long q = 1 + (seed / 2) % 4;\n"
      "  double amount = stall.sell(product, q);\n"
      "  total += amount;\n"
      "}\n";
  const std::string print = "Console.print(\"\" + (long) (total * 2) + \":\" + gone);\n";
  // By hand: the same sales; a stall let go of with the Array when it sells 4 past its stock.
  int64_t stock[2] = {100, 100}, seed = 5, gone = 0, twice = 0;
  bool held = true;
  for (int64_t i = 0; i < 600; ++i) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    if (!held) {
      stock[0] = stock[1] = 100;
      held = true;
    }
    const int64_t k = seed % 2, q = 1 + (seed / 2) % 4;
    stock[k] -= q;
    twice += 3 * q + 2 * 5;
    if (q == 4 && stock[k] < 0) {
      held = false;
      gone += 2;
    }
  }
  for (const std::string &program : {declarations + loop + print,
                                     declarations + "void run() {\n" + loop + "}\nrun();\n" + print}) {
    SCOPED_TRACE(program);
    const auto ran = SorvathTest::RunScript(program);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, std::to_string(twice) + ":" + std::to_string(gone));
  }
}

// A body's end drops four object locals at once, some held besides by a global Array and some
// held by the local alone, in every order along the hold chain: the shared ones are let go of
// without a finaliser and the last holders finalise, each object once, as the words do it.
TEST_F(RegisterFormPrograms, PopsOfSharedAndLastHeldLocalsFinaliseEachOnce) {
  Compile("long gone = 0;\n"
          "class T { public long v; public void finalize() { gone++; } }\n"
          "Array keep = [];\n"
          "long f(long n) { gone = 0; keep = []; long s = 0;"
          " for (long i = 0; i < n; i++) {"
          " T a = new T(); T b = new T(); T c = new T(); T d = new T(); a.v = i; b.v = 2 * i; c.v = 3; d.v = 4;"
          " if (i % 2 == 0) keep.add(b); if (i % 3 != 0) keep.add(a); keep.add(d); s += a.v + b.v + c.v + d.v; }"
          " long kept = keep.length(); long early = gone; keep = [];"
          " return s * 1000000000 + early * 1000000 + gone * 1000 + kept; }");
  LFunctionObj *f = Find(U"f");
  ASSERT_NE(f, nullptr);
  constexpr int64_t n = 30;
  // Every round finalises c, b where it is not kept and a where it is not kept; the rest go
  // with the Array.
  const int64_t kept = n + (n + 1) / 2 + (n - (n + 2) / 3);
  const int64_t sum = n * (n - 1) / 2 * 3 + 7 * n;
  const Outcome first = Run(f, n);
  EXPECT_EQ(first.value, std::to_string(sum * 1000000000 + (4 * n - kept) * 1000000 + 4 * n * 1000 + kept)) << first;
  ExpectTheWordsGive(f, n, first);
  EXPECT_EQ(Run(f, n), first);
}

// A global pointer's constant element read inside another element's store (`data[k] =
// data[0]`, `data[at] = data[0]` with a global index, `data[end % 4] = other[0]`): read through its pair in the form, no exit at the read,
// what the words give, the global's count kept, and an index past the end and a null pointer
// raising where the words raise.
TEST_F(RegisterFormPrograms, AGlobalPointersConstantElementInsideAnotherAccessStaysInTheForm) {
  Compile("long* data = null;\n"
          "long* other = null;\n"
          "long at = 0;\n"
          "long open(long n) { data = new long[8]; other = new long[4];"
          " for (long i = 0; i < 8; i++) data[i] = 8 - i; other[0] = 5; return 0; }\n"
          "long f(long n) { long s = 0; for (long end = n; end > 0; end--) { long k = end % 8;"
          " long t = data[k]; data[k] = data[0]; data[0] = t; s = s * 7 + data[k]; data[end % 4] = other[0];"
          // The index a global's, as a program's top level has it.
          " at = 7 - k; t = data[at]; data[at] = data[0]; data[0] = t; s += data[at];"
          " if (end == 2 && n == 5) data[k + 8] = data[0];"
          " if (end == 2 && n == 6) { other = null; data[k] = other[0]; } } return s; }");
  LFunctionObj *open = Find(U"open");
  LFunctionObj *f = Find(U"f");
  ASSERT_NE(open, nullptr);
  ASSERT_NE(f, nullptr);
  int held = -1;  // the global's holders besides itself (the context may keep its base)
  for (int64_t n : {40, 0, 1, 5, 6, 40}) {
    SCOPED_TRACE(n);
    Run(open, 0);
    const Outcome first = Run(f, n);
    EXPECT_EQ(first.exception.empty(), n != 5 && n != 6) << first;
    if (n == 5) {
      EXPECT_EQ(first.exception, U"PointerOutOfBoundsException") << first;
    }
    if (n == 6) {
      EXPECT_EQ(first.exception, U"NullPointerException") << first;
    }
    if (held < 0) held = GlobalCount(U"data");
    EXPECT_EQ(GlobalCount(U"data"), held);
    Run(open, 0);
    ExpectTheWordsGive(f, n, first);
  }
  ExpectNoExitAt(f, {opLoadPointer, opPointerAddressIndexed, opStoreAddress});
}
