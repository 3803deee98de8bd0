/*
 * Builds small chains of namespaces and checks name lookup, access filtering, recycling and the
 * text dump. A lookup tries the namespace's own members, then its scope object, where the access
 * ceiling applies, and last the outer namespace. The two links differ in ownership: NewScopeLink
 * takes over the caller's reference to the outer namespace but adds its own to the scope, so the
 * tests still release the scope themselves. A released link goes to the context's free list, from
 * which the next NewScopeLink can hand out the same object with new links.
 */
#include <vector>

#include "calmeth/values/objects/cm_namespace.h"
#include "calmeth_fixture.h"
#include "system/file/s_memory_reference_file.h"

namespace {

using Calmeth::CMGenericObject;
using Calmeth::CMNamespace;
using Calmeth::CMObject;

class Namespace : public CalmethTest::CalmethTestBase {
 protected:
  // A member of the given access level under name in object.
  CMObject *Declare(CMObject *object, const wchar_t *name, int64_t value, uint32_t level) {
    CMObject *member = ctx_->NewInteger(value, 7);
    member->SetDeclarationFlags(level);
    // The object keeps its own reference to the member; the returned one is left to the caller, so
    // calls to Declare are wrapped in ReleaseObject.
    return object->DefineMember(ctx_, name, member);
  }
  // The member's integer, -1 when the lookup finds nothing.
  int64_t Lookup(CMObject *space, const wchar_t *name) {
    CMObject *found = space->GetMember(ctx_, name);
    // No test may declare a member with the value -1, since it would look like a miss.
    int64_t value = -1;
    if (found != nullptr) found->GetInteger(value);
    ctx_->ReleaseObject(found);
    return value;
  }
  std::string Dump(CMObject *value) {
    std::vector<uint8_t> bytes(4096);
    SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
    value->DumpText(&file, 1, L"");
    // Cutting at the write position keeps the unused zero bytes of the buffer out of the
    // comparison.
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(file.GetPosition()));
  }
};

TEST_F(Namespace, ScopeMembersShowUpToTheCeilingAndTheOuterChainIsSearchedLast) {
  auto *scope = new CMGenericObject(nullptr);
  auto *outerScope = new CMGenericObject(nullptr);
  ctx_->ReleaseObject(Declare(scope, L"pub", 10, 0));
  ctx_->ReleaseObject(Declare(scope, L"prot", 11, 1));
  ctx_->ReleaseObject(Declare(scope, L"priv", 12, 2));
  ctx_->ReleaseObject(Declare(scope, L"base", 13, 3));
  // The outer namespace filters nothing it hands on: its own ceiling is 3.
  ctx_->ReleaseObject(Declare(outerScope, L"priv", 22, 2));
  ctx_->ReleaseObject(Declare(outerScope, L"base", 23, 3));
  ctx_->ReleaseObject(Declare(outerScope, L"far", 24, 3));
  CMNamespace *outer = ctx_->NewScopeLink(outerScope, 3, nullptr);

  struct Row {
    int32_t ceiling;
    const wchar_t *name;
    int64_t expected;
  };
  // A member shows when its level is at most the ceiling. With ceiling 2 priv (level 2) gives the
  // scope's 12; with ceiling 1 it is skipped and the outer 22 is found. A hidden name without an
  // outer counterpart, like prot at ceiling 0, ends at -1. In the last two rows 4 & 3 is 0 and 6 &
  // 3 is 2.
  const Row rows[] = {
      {0, L"pub", 10},  {0, L"prot", -1}, {0, L"far", 24},  {1, L"prot", 11}, {1, L"priv", 22},
      {2, L"priv", 12}, {2, L"base", 23}, {3, L"base", 13}, {0, L"own", 1},   {0, L"none", -1},
      // Only the low two bits of the ceiling count.
      {4, L"prot", -1}, {6, L"priv", 12},
  };
  for (const Row &row : rows) {
    // Each space gives up one reference to outer when it is released, so without this the first
    // round would end the namespace that later rows need.
    outer->AddRef();
    CMNamespace *space = ctx_->NewScopeLink(scope, row.ceiling, outer);
    ctx_->ReleaseObject(Declare(space, L"own", 1, 0));
    SSystem::SByteArray bytes;
    EXPECT_EQ(Lookup(space, row.name), row.expected)
        << "ceiling " << row.ceiling << " name " << SSystem::SString(row.name).GetUTF8(bytes);
    // A miss is reported by the null result alone and leaves no exception behind.
    EXPECT_EQ(ctx_->GetPendingException(), nullptr);
    ctx_->ReleaseObject(space);
  }
  ctx_->ReleaseObject(outer);
  ctx_->ReleaseObject(scope);
  ctx_->ReleaseObject(outerScope);
}

TEST_F(Namespace, OwnMembersHideTheScopesAndABareNamespaceKnowsNothing) {
  auto *scope = new CMGenericObject(nullptr);
  ctx_->ReleaseObject(Declare(scope, L"x", 1, 0));
  auto *space = new CMNamespace(scope, 0, nullptr, nullptr);
  ctx_->ReleaseObject(Declare(space, L"x", 2, 2));  // own members are never filtered
  EXPECT_EQ(Lookup(space, L"x"), 2);
  auto *bare = new CMNamespace(nullptr, 3, nullptr, nullptr);
  // With neither members nor links to search, an ordinary, an empty and a null name all have to
  // come back as null.
  for (const wchar_t *name : {L"x", L"", static_cast<const wchar_t *>(nullptr)}) {
    EXPECT_EQ(bare->GetMember(ctx_, name), nullptr);
  }
  EXPECT_TRUE(BSLIsKindOf<CMGenericObject>(static_cast<CMObject *>(bare)));
  auto *table = BSLCast<Calmeth::CMScriptOwner>(static_cast<CMObject *>(bare));
  // The static_cast yields the address of the CMScriptOwner part, so the runtime cast must adjust
  // the pointer in the same way.
  EXPECT_EQ(table, static_cast<Calmeth::CMScriptOwner *>(bare));
  EXPECT_EQ(bare->GetKind(), Calmeth::kKindNamespace);
  EXPECT_EQ(bare->GetDeclarationFlags(), 3u);
  ctx_->ReleaseObject(bare);
  ctx_->ReleaseObject(space);
  ctx_->ReleaseObject(scope);
}

TEST_F(Namespace, ARecycledScopeLinkDropsItsLinksAndMembersAndTakesNewOnes) {
  auto *first = new CMGenericObject(nullptr);
  auto *second = new CMGenericObject(nullptr);
  ctx_->ReleaseObject(Declare(first, L"a", 1, 0));
  ctx_->ReleaseObject(Declare(second, L"b", 2, 0));
  CMNamespace *outer = ctx_->NewScopeLink(nullptr, 0, nullptr);
  CMNamespace *space = ctx_->NewScopeLink(first, 1, outer);
  EXPECT_EQ(first->GetReferenceCount(), 2);
  ctx_->ReleaseObject(Declare(space, L"own", 3, 0));
  // This extra reference keeps the member alive past the release of the space, so its count can be
  // read afterwards.
  CMObject *own = space->GetMember(ctx_, L"own");
  ctx_->ReleaseObject(space);
  // Reset: the member, both links and the ceiling are gone; the outer link went to the free
  // list too, and the space waits on top of it.
  EXPECT_EQ(first->GetReferenceCount(), 1);
  EXPECT_EQ(own->GetReferenceCount(), 1);
  ctx_->ReleaseObject(own);
  EXPECT_EQ(ctx_->GetFreeCount(Calmeth::kKindNamespace), 2);
  CMNamespace *again = ctx_->NewScopeLink(second, 2, nullptr);
  // The free list hands out the last object put in first, so the space comes back before its
  // former outer link.
  EXPECT_EQ(again, space);
  EXPECT_EQ(again->GetMemberCount(), 0u);
  EXPECT_EQ(again->GetAccessCeiling(), 2);
  EXPECT_EQ(second->GetReferenceCount(), 2);
  // A miss here shows that the old scope link did not survive the reuse.
  EXPECT_EQ(Lookup(again, L"a"), -1);
  EXPECT_EQ(Lookup(again, L"b"), 2);
  ctx_->ReleaseObject(again);
  EXPECT_EQ(second->GetReferenceCount(), 1);
  ctx_->ReleaseObject(first);
  ctx_->ReleaseObject(second);
}

TEST_F(Namespace, TheDumpListsEachLinkOneTabDeeperThenTheOwnMembers) {
  auto *inner = new CMGenericObject(nullptr);
  ctx_->ReleaseObject(Declare(inner, L"i", 5, 0));
  ctx_->ReleaseObject(inner->DefineMember(ctx_, L"n", nullptr));
  CMNamespace *scope = ctx_->NewScopeLink(inner, 0, nullptr);
  CMNamespace *outer = ctx_->NewScopeLink(nullptr, 0, nullptr);
  ctx_->ReleaseObject(Declare(outer, L"o", 6, 0));
  CMNamespace *space = ctx_->NewScopeLink(scope, 0, outer);
  ctx_->ReleaseObject(Declare(space, L"m", 7, 0));
  // The dump order is not the lookup order: the outer link comes first, then the scope, then own
  // members. The scope is itself a namespace, so its inner object appears under a second "with",
  // two tabs deep. The null member has an empty type name, hence the two spaces before its colon.
  EXPECT_EQ(Dump(space),
            "\r\nwith\r\n\to = Integer : 6\r\nwith\r\n\twith\r\n\t\ti = Integer : 5\r\n\t\tn =  : null"
            "\r\nm = Integer : 7");
  // Releasing space also lets go of outer, which therefore has no release of its own here.
  ctx_->ReleaseObject(space);
  ctx_->ReleaseObject(scope);
  ctx_->ReleaseObject(inner);
}

}  // namespace
