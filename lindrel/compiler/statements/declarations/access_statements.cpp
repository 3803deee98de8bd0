// Public, Protected and Private (the access of the members declared after them), Using
// Namespace (names of a namespace made visible) and Friend Class.
#include "lindrel/compiler/statements/declarations/statement_support.h"
#include "lindrel/runtime/types/bvs_class_info.h"

using namespace stmtdecl;

namespace {

// Handles the statements that change who may see a name. Public, Protected and Private set the
// Access of the innermost nest, which holds until another of them changes it. Using Namespace adds
// a namespace to the list of the innermost nest, and Friend Class adds a class to the friends of
// the class being declared. A statement that Recorded takes ends at once without touching any of
// this.
constexpr char kPublicOutside[] = "Public 文が Class 外で記述されています。";
constexpr char kProtectedOutside[] = "Protected 文が Class 外で記述されています。";
constexpr char kPrivateOutside[] = "Private 文が Class 外で記述されています。";
constexpr char kUsingNamespaceOnly[] = "Using 文は Namespace 指定のみ対応しています";
constexpr char kUndefinedNamespaceTail[] = " は定義されていない名前空間です";
constexpr char kFriendOutside[] = "Friend 文が Class 外で記述されています。";
constexpr char kUndefinedFriendTail[] = " は定義されていないクラス名です";
constexpr char kNoCurrentClassTail[] = " クラス情報が見つかりません";

const char* SetAccess(BVSCompiler& c, std::uint32_t access, const char* outside) {
  // Only Structure and Class blocks qualify; in a Union or Namespace block the message comes back
  // and Access stays unchanged.
  if (c.CurrentBlock != kStructureNest && c.CurrentBlock != kClassNest) return outside;
  // Replaces the value the block was opened with, which is 0x200 for a Class and 0 for a
  // Structure.
  TopNest(c)->Access = access;
  return nullptr;
}

}  // namespace

const char* BVSCompiler::StatementPublic(BVSSourceStream& statement) {
  if (Recorded(*this, statement, 22, 0)) return nullptr;
  return SetAccess(*this, 0, kPublicOutside);
}

const char* BVSCompiler::StatementProtected(BVSSourceStream& statement) {
  if (Recorded(*this, statement, 23, 0)) return nullptr;
  return SetAccess(*this, 0x100, kProtectedOutside);
}

const char* BVSCompiler::StatementPrivate(BVSSourceStream& statement) {
  if (Recorded(*this, statement, 24, 0)) return nullptr;
  return SetAccess(*this, 0x200, kPrivateOutside);
}

const char* BVSCompiler::StatementUsing(BVSSourceStream& statement) {
  if (Recorded(*this, statement, 56, 0)) return nullptr;
  const EWideString word = statement.GetToken();
  if (word.GetLength() == 0 || CompareReservedWord(L"Namespace", word.GetText()) != 0) return kUsingNamespaceOnly;
  EWideString name = statement.GetToken();
  EWideString scope;
  if (const char* m = ReadDeclarator(*this, statement, name, scope)) return m;
  BVSClassInfo* info = FindClassInfo(name.GetText());
  if (info == nullptr) return Compose("", name.GetText(), kUndefinedNamespaceTail);
  // With no block open, the namespace goes into the compiler's own list instead of a nest's.
  EControlNest* top = TopNest(*this);
  // The full name is stored, not the written one, so two spellings that lead to the same class
  // information make one entry.
  AddNameOnce(top != nullptr ? top->UsingNamespaces : UsingNamespaces, info->FullName);
  return nullptr;
}

const char* BVSCompiler::StatementFriend(BVSSourceStream& statement) {
  if (Recorded(*this, statement, 57, 0)) return nullptr;
  if (CurrentBlock != kStructureNest && CurrentBlock != kClassNest) return kFriendOutside;
  statement.GetToken();  // "Class"
  EWideString name = statement.GetToken();
  EWideString scope;
  if (const char* m = ReadDeclarator(*this, statement, name, scope)) return m;
  BVSClassInfo* friendClass = FindClassInfo(name.GetText());
  if (friendClass == nullptr) return Compose("", name.GetText(), kUndefinedFriendTail);
  // ScopeName was set to the full name of the class when its block was opened, so it leads back to
  // the class that grants the friendship.
  const EWideString& current = TopNest(*this)->ScopeName;
  BVSClassInfo* info = FindClassInfo(current.GetText());
  if (info == nullptr) return Compose("", current.GetText(), kNoCurrentClassTail);
  info->AddFriendClass(friendClass->FullName.GetText());
  return nullptr;
}
