/*
 * Sets up a compile context, collects its code and constants, and tears it down again. The
 * constructor looks the kind up in a table, joins the context to its script block and, for a
 * class, emits a header at once. From then on AddConstant hands out data indexes and EmitWord
 * appends words, noting where the source position changes; FinishCode later consumes both.
 * Teardown is gathered in ReleaseContents, shared by Finalize, the destructor and a constructor
 * that fails.
 */
#include "rxs2/compiler/rxs_inter_code_context.h"

#include <algorithm>
#include <new>

#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_global_string_map.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/vm/rxs_code_format.h"

namespace RXS {

namespace {

struct KindRecord {
  const char16_t *name;
  int hashBits;
  int32_t reservedRegisters;
};

// Indexed directly by tRXSContextKind, so the rows must stay in the enum's order. A property
// reserves no registers; the other kinds reserve two.
constexpr KindRecord kKinds[] = {
    {u"top level script", 0, 2},      {u"function", 1, 2}, {u"function expression", 1, 2},
    {u"property", 1, 0},              {u"property setter", 0, 2}, {u"property getter", 0, 2},
    {u"class", 3, 2},                 {u"super class getter proxy", 0, 2},
};

// At least one step of 256, and geometric beyond, so a long script's code is copied a
// bounded number of times.
size_t Grown(size_t size) { return size + std::max(tRXSInterCodeContext::kGrowthStep, size); }

// Guards the table lookups: 7 is the last kind accepted, while -1 and 8 are refused.
bool KnownKind(int32_t kind) { return kind >= 0 && kind < int32_t(std::size(kKinds)); }

// A class's header: its name as a constant, registered on the instance being built.
void EmitClassHeader(tRXSInterCodeContext &c) {
  // The header uses register 1 without going through RaiseMaxTempRegister, so its use is recorded
  // here.
  c.MaxTempRegister = 1;
  tRXSVariant name = tRXSVariant::FromText(c.HasContextName ? c.ContextName.c_str() : u"");
  if (name.Type() == tRXSVariant::kVoid) name.SetString(u"");
  int32_t n = c.AddConstant(name);
  int32_t position = c.OwnerBlock ? c.OwnerBlock->CurrentSourcePosition() : -1;
  c.EmitWord(VM_CONST, position);
  c.EmitWord(RegisterWord(1), -1);
  c.EmitWord(DataWord(n), -1);
  c.EmitWord(VM_ADDCI, -1);
  c.EmitWord(RegisterWord(kThisRegister), -1);
  c.EmitWord(RegisterWord(1), -1);
  c.EmitWord(VM_CL, -1);
  c.EmitWord(RegisterWord(1), -1);
  // The header is eight words long, so this is index 8 in a new class. FinishCode inserts
  // `regmember` here, after the name is registered and before the body.
  c.RegistrationPoint = c.CodeLength();
}

}  // namespace

const char16_t *ContextKindName(int32_t kind) { return KnownKind(kind) ? kKinds[kind].name : u"unknown"; }

tRXSInterCodeContext::tRXSInterCodeContext(tRXSInterCodeContext *parent, const char16_t *name,
                                           tRXSScriptBlock *block, int32_t kind)
    : tRXSCodeContextBase(KnownKind(kind) ? kKinds[kind].hashBits : 0),
      ContextKind(kind),
      ParentContext(parent),
      OwnerBlock(block),
      ReservedRegisterCount(KnownKind(kind) ? kKinds[kind].reservedRegisters : 2) {
  if (name) {
    ContextName = name;
    HasContextName = true;
  }
  // A class's "finalize" member is its instances' method: the class object (or any other code)
  // running it on itself as it goes would find none of an instance's members.
  tRXSVariant noFinalizer;
  tRXSCodeContextBase::ClassInstanceInfo(2, 0, &noFinalizer);
  if (block) {
    block->AddContext(this);
    if (block->Owner()) {
      RegisterStackPool = block->Owner()->GetFrameStack();
      ListingRegistry = block->Owner()->Objects();
    }
    // ReleaseContents repeats this kind test before giving the count back; the two must change
    // together.
    if (kind != kContextTopLevel) block->AddRef();
  }
  if (kind == kContextClass) {
    try {
      EmitClassHeader(*this);
    } catch (...) {
      // The destructor does not run when a constructor throws, so the block's entry and count have
      // to be undone here.
      ReleaseContents();
      throw;
    }
  }
}

tRXSInterCodeContext::~tRXSInterCodeContext() {
  ReleaseContents();
  // Does nothing unless a member list was made again while the contents were being released.
  ReleaseInstanceMembers();
}

void tRXSInterCodeContext::ReleaseInstanceMembers() {
  if (tRXSMemberTemplate *members = InstanceMembers) {
    InstanceMembers = nullptr;
    members->Release();
  }
}

void tRXSInterCodeContext::ThrowInsufficientMemory(int32_t sourcePosition) const {
  ThrowScriptErrorText(RXSInsufficientMem().GetText(), OwnerBlock, sourcePosition);
}

// Searches from the newest constant backwards. With 50 pending, indexes 49 down to 30 are
// compared; a match at 29 goes unnoticed and the value is added again as 50.
int32_t tRXSInterCodeContext::AddConstant(const tRXSVariant &value) {
  int32_t count = int32_t(PendingConstants.size());
  for (int32_t i = count - 1, seen = 0; i >= 0 && seen < kConstantReuseWindow; --i, ++seen)
    if (tRXSVariant::BitwiseEquals(*PendingConstants[size_t(i)], value)) return i;
  std::unique_ptr<tRXSVariant> copy;
  try {
    // Growing here, inside the try, means the push_back at the end has room and needs no
    // allocation.
    if (PendingConstants.size() == PendingConstants.capacity())
      PendingConstants.reserve(Grown(PendingConstants.size()));
    copy = std::make_unique<tRXSVariant>(value);
  } catch (const std::bad_alloc &) {
    ThrowInsufficientMemory(-1);
  }
  // Names repeat across contexts and blocks: every one shares the process's record.
  if (copy->Type() == tRXSVariant::kString && copy->StringRecord()) {
    tRXSString interned = InternGlobalString(copy->AsStringValue());
    copy->SetStringRecord(interned.Detach());
  }
  PendingConstants.push_back(std::move(copy));
  return count;
}

// Words emitted into empty code at positions 40, -1, 40 and 52 leave two pairs, (0, 40) and (3,
// 52).
void tRXSInterCodeContext::EmitWord(int32_t word, int32_t sourcePosition) {
  try {
    if (CodeWords.size() == CodeWords.capacity()) CodeWords.reserve(Grown(CodeWords.size()));
    if (sourcePosition != -1 && sourcePosition != LastSourcePosition) {
      if (SourcePairs.size() == SourcePairs.capacity()) SourcePairs.reserve(Grown(SourcePairs.size()));
      LastSourcePosition = sourcePosition;
      SourcePairsSorted = false;
      // Recorded before the word is appended, so CodeLength() is still the index that word will
      // get.
      SourcePairs.push_back({CodeLength(), sourcePosition});
    }
  } catch (const std::bad_alloc &) {
    ThrowInsufficientMemory(sourcePosition);
  }
  CodeWords.push_back(word);
}

int32_t tRXSInterCodeContext::CodePositionToSourcePosition(int32_t codePosition) {
  return FindSourcePosition(SourcePairs.data(), int32_t(SourcePairs.size()), SourcePairsSorted, codePosition);
}


void tRXSInterCodeContext::Finalize() {
  ReleaseContents();
  tRXSCodeContextBase::Finalize();
}

void tRXSInterCodeContext::ReleaseContents() {
  // Stands before the finalized check so that a list made after an earlier teardown is dropped
  // too.
  ReleaseInstanceMembers();
  if (finalized_) return;
  // Set before anything is released, so a release that leads back here returns early.
  finalized_ = true;
  // Children and constants may lead back here through their own release: take each away
  // from the context before releasing it.
  for (tRXSInterCodeContext **child : {&PropertySetter, &PropertyGetter, &SuperClassProxy}) {
    if (tRXSInterCodeContext *c = *child) {
      *child = nullptr;
      c->Release();
    }
  }
  std::vector<int32_t>().swap(CodeWords);
  std::vector<std::unique_ptr<tRXSVariant>> pending;
  pending.swap(PendingConstants);
  pending.clear();
  std::vector<tRXSVariant> constants;
  constants.swap(Constants);
  constants.clear();
  while (Scopes.Innermost()) Scopes.Close();
  tRXSNodePool nodes;
  nodes.swap(OwnedNodes);
  nodes.clear();
  // These are plain pointers to nodes, cleared because the pool that owned the nodes has just been
  // emptied.
  OpenLiteralNodes.clear();
  SuperClassNode = nullptr;
  NestStack.clear();
  std::vector<tRXSSourcePositionPair>().swap(SourcePairs);
  if (tRXSScriptBlock *block = OwnerBlock) {
    block->RemoveContext(this);
    if (ContextKind != kContextTopLevel) {
      // Cleared before the count is given up, as that may be the block's last one.
      OwnerBlock = nullptr;
      block->Release();
    }
  }
}

tRXSCodeContextBase *MakeInterCodeContext(tRXSCodeContextBase *parent, const char16_t *name,
                                          tRXSScriptBlock *block, int32_t kind) {
  // The cast is unchecked: a parent must be null or a tRXSInterCodeContext.
  return new tRXSInterCodeContext(static_cast<tRXSInterCodeContext *>(parent), name, block, kind);
}

}  // namespace RXS
