// The finishing pass: epilogue, the tie to the parent, registration code in front of the
// body, jumps threaded and made byte distances, the data area packed, compile state dropped.
#include <algorithm>
#include <new>

#include "rxs2/compiler/rxs_expression_node.h"
#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_global_string_map.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/vm/rxs_code_format.h"

namespace RXS {

namespace {
namespace finish_code {

int32_t R(int32_t reg) { return RegisterWord(reg); }

// The context as a value that calls it on whatever this its caller gives.
tRXSVariant AsObjectValue(tRXSInterCodeContext *c) {
  tRXSVariant v;
  v.SetObject(c, nullptr);
  return v;
}

void RegisterWithParent(tRXSInterCodeContext &child) {
  tRXSInterCodeContext *parent = child.ParentContext;
  if (!parent) return;
  switch (child.ContextKind) {
    case kContextPropertySetter:
    case kContextPropertyGetter: {
      tRXSInterCodeContext *&slot =
          child.ContextKind == kContextPropertySetter ? parent->PropertySetter : parent->PropertyGetter;
      child.AddRef();
      tRXSInterCodeContext *earlier = slot;
      slot = &child;
      if (earlier) earlier->Release();
      return;
    }
    case kContextFunction:
    case kContextProperty:
    case kContextClass: break;
    default: return;  // a function expression is its node's value; the proxy is linked already
  }
  const char16_t *name = child.HasContextName ? child.ContextName.c_str() : u"";
  if (parent->ContextKind == kContextTopLevel) {
    tRXSMemberRegistration record;
    record.ObjectConstant = parent->AddConstant(AsObjectValue(&child));
    record.NameConstant = parent->AddConstant(tRXSVariant::FromText(name));
    record.ChangeThis = child.ContextKind != kContextClass;
    parent->MemberRegistrations.push_back(record);
    return;
  }
  if (parent->ContextKind == kContextFunction && child.ContextKind == kContextFunction) {
    // Callable by name inside the enclosing function from here on.
    int32_t d = parent->AddConstant(AsObjectValue(&child));
    int32_t e = parent->FirstTempRegister;
    int32_t position = parent->OwnerBlock ? parent->OwnerBlock->CurrentSourcePosition() : -1;
    parent->EmitWord(VM_CONST, position);
    parent->EmitWord(R(e), -1);
    parent->EmitWord(DataWord(d), -1);
    parent->DeclareVariable(name, e);
    parent->RaiseMaxTempRegister(e);
  }
  if (parent->ContextKind == kContextClass || parent->ContextKind == kContextFunction) {
    tRXSVariant value = AsObjectValue(&child);
    // The member takes the process's record of its name, the one the code's constants hold: a
    // method called by name is then found by the record's address, with no text compared.
    const tRXSString interned = InternGlobalString(tRXSString(name));
    const uint32_t flags = kMemberEnsure | kMemberIgnorePropertyHandlers;
    int32_t code = interned.Record() ? parent->PropSetByString(flags, interned.Record(), &value, parent) : NotImplemented;
    if (code == NotImplemented) code = parent->PropSet(flags, name, nullptr, &value, parent);
    ThrowFromErrorCode(code, name);
  }
}

// Each record: const %1, *object; [chgthis %1, %-1;] spds %-1, *name, %1. Then cl %1.
std::vector<int32_t> RegistrationWords(const std::vector<tRXSMemberRegistration> &records) {
  std::vector<int32_t> words;
  for (const tRXSMemberRegistration &r : records) {
    words.insert(words.end(), {VM_CONST, R(1), DataWord(r.ObjectConstant)});
    if (r.ChangeThis) words.insert(words.end(), {VM_CHGTHIS, R(1), R(kThisRegister)});
    words.insert(words.end(), {VM_SPDS, R(kThisRegister), DataWord(r.NameConstant), R(1)});
  }
  words.insert(words.end(), {VM_CL, R(1)});
  return words;
}

// Words move up behind the start; every jump across the start keeps its target.
void ApplyInsertion(tRXSInterCodeContext &c, const tRXSCodeInsertion &insertion) {
  const int32_t s = insertion.Start, n = insertion.Length;
  for (int32_t &j : c.JumpPositions) {
    int32_t &d = c.CodeWords[size_t(j) + 1];
    const int32_t t = j + d;
    if (j < s && t >= s) d += n;
    if (j >= s && t < s) d -= n;
    if (j >= s) j += n;
  }
  c.CodeWords.insert(c.CodeWords.begin() + s, insertion.Words.begin(), insertion.Words.begin() + n);
  for (tRXSSourcePositionPair &pair : c.SourcePairs)
    if (pair.CodePosition >= s) pair.CodePosition += n;
}

// Follows the chain of jumps from the target of the jump at j while a jump there would take
// the same way. A chain that comes back onto itself stops at the first instruction seen again.
int32_t ThreadedTarget(const std::vector<int32_t> &code, int32_t j, std::vector<int32_t> &seen, int32_t walk) {
  const int32_t opcode = code[size_t(j)];
  const int32_t length = int32_t(code.size());
  int32_t m = j + code[size_t(j) + 1];
  seen[size_t(j)] = walk;
  while (m >= 0 && m + 1 < length && seen[size_t(m)] != walk) {
    const int32_t at = code[size_t(m)];
    bool follow = at == VM_JMP || (opcode == VM_JF && at == VM_JF) || (opcode == VM_JNF && at == VM_JNF);
    bool stepOver = (opcode == VM_JF && at == VM_JNF) || (opcode == VM_JNF && at == VM_JF);
    if (!follow && !stepOver) break;
    seen[size_t(m)] = walk;
    if (stepOver) {
      m += 2;
      continue;
    }
    const int32_t distance = code[size_t(m) + 1];
    if (distance == 0) break;
    m += distance;
  }
  return m;
}

void ThreadJumps(tRXSInterCodeContext &c) {
  std::vector<int32_t> seen(c.CodeWords.size(), -1);
  int32_t walk = 0;
  for (int32_t j : c.JumpPositions) {
    int32_t m = ThreadedTarget(c.CodeWords, j, seen, walk++);
    c.CodeWords[size_t(j) + 1] = m - j;
  }
  for (int32_t j : c.JumpPositions) c.CodeWords[size_t(j) + 1] *= kCodeWordBytes;
}

}  // namespace finish_code
}  // namespace

void tRXSInterCodeContext::FinishCode() {
  using namespace finish_code;
  if (ContextKind == kContextClass && SuperClassProxy) SuperClassProxy->FinishCode();

  if (ContextKind != kContextProperty && ContextKind != kContextSuperClassGetter) {
    EmitWord(VM_SRV, OwnerBlock ? OwnerBlock->CurrentSourcePosition() : -1);
    EmitWord(R(kResultRegister), -1);
    EmitWord(VM_RET, -1);
  }

  RegisterWithParent(*this);

  try {
    if (ContextKind == kContextClass) CodeInsertions.push_back({RegistrationPoint, 1, {VM_REGMEMBER}});
    if (!MemberRegistrations.empty()) {
      RaiseMaxTempRegister(1);
      std::vector<int32_t> words = RegistrationWords(MemberRegistrations);
      int32_t n = int32_t(words.size());
      CodeInsertions.push_back({RegistrationPoint, n, std::move(words)});
      MemberRegistrations.clear();
    }

    if (!SourcePairsSorted) {
      std::stable_sort(SourcePairs.begin(), SourcePairs.end(),
                       [](const tRXSSourcePositionPair &a, const tRXSSourcePositionPair &b) {
                         return a.CodePosition < b.CodePosition;
                       });
      SourcePairsSorted = true;
    }
    for (const tRXSCodeInsertion &insertion : CodeInsertions) ApplyInsertion(*this, insertion);
    ThreadJumps(*this);

    if (Constants.empty() && !PendingConstants.empty()) {
      Constants.reserve(PendingConstants.size());
      for (const auto &value : PendingConstants) Constants.push_back(*value);
    }
    std::vector<std::unique_ptr<tRXSVariant>>().swap(PendingConstants);

    VariableCount = ContextKind == kContextSuperClassGetter ? 2 : Scopes.MaxSlots();
    SuperClassNode = nullptr;
    tRXSNodePool nodes;
    nodes.swap(OwnedNodes);
    nodes.clear();

    SourcePairs.shrink_to_fit();
    CodeWords.shrink_to_fit();
  } catch (const std::bad_alloc &) {
    ThrowInsufficientMemory(0);
  }

  OpenLiteralNodes.clear();
  std::vector<tRXSCallArguments>().swap(CallArgumentStack);
  std::vector<std::pair<int32_t, int32_t>>().swap(LiteralStack);
  std::vector<tRXSNestRecord>().swap(NestStack);
  std::vector<int32_t>().swap(JumpPositions);
  std::vector<tRXSCodeInsertion>().swap(CodeInsertions);
  std::vector<tRXSMemberRegistration>().swap(MemberRegistrations);
}

}  // namespace RXS
