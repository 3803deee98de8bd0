// The XML form of one value of any class, and of member tables.
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/member/cm_script_owner.h"
#include "calmeth/values/object/cm_nesting_guard.h"
#include "system/xml/s_xml_document.h"

namespace Calmeth {

SSystem::SXMLDocument *CMContext::WriteObjectXML(CMObject *value, CMContext *ctx, SSystem::SXMLDocument *parent) {
  const wchar_t *name = value != nullptr ? value->GetScriptClassName() : L"null";
  SSystem::SXMLDocument *element = parent->AddElement(name != nullptr ? name : L"");
  if (element == nullptr || value == nullptr) return element;
  // A value that holds itself stops at the bound with an empty element.
  CMNestingGuard guard;
  if (guard.Entered()) value->WriteXML(ctx, element);
  return element;
}

CMObject *CMContext::LoadObjectFromXML(CMContext *ctx, SSystem::SXMLDocument *element) {
  if (element == nullptr || element->type != SSystem::SXMLDocument::xmlTag) return nullptr;
  const wchar_t *tag = element->tag.GetWideCharArray();
  if (tag == nullptr || SSystem::CompareWideText(tag, L"null") == 0) return nullptr;
  CMNestingGuard guard;
  if (!guard.Entered()) return nullptr;
  CMObject *value = nullptr;
  // The saved tag of the boolean class is read as that class.
  CMClass *cls = SSystem::CompareWideText(tag, L"Boolean") == 0 ? ctx->GetCachedClass(kCachedBoolean)
                                                                 : ctx->GetMachine()->FindClass(tag);
  if (cls != nullptr) {
    CMObject *arguments = ctx->NewArray(0x7FFFFFFF, nullptr);
    value = cls->NewInstance(ctx, arguments);
    ctx->ReleaseObject(arguments);
  } else if (SSystem::CompareWideText(tag, L"Pointer") == 0) {
    value = ctx->NewPointer(nullptr, nullptr);
  } else if (SSystem::CompareWideText(tag, L"Reference") == 0) {
    value = ctx->NewReference(nullptr);
  }
  if (value == nullptr) return nullptr;
  if (value->ReadXML(ctx, element) != 0) {
    ctx->ReleaseObject(value);
    return nullptr;
  }
  return value;
}

void CMScriptOwner::WriteMembersXML(CMContext *ctx, SSystem::SXMLDocument *element) {
  Settle();
  element->SetAttrInteger(L"count", count_);
  for (uint32_t i = 0; i < count_; ++i) {
    const Entry *entry = entries_[i];
    SSystem::SXMLDocument *member = element->AddElement(L"member");
    if (member == nullptr) return;
    member->SetAttrString(L"id", SSystem::SString(entry->name).GetWideCharArray());
    CMContext::WriteObjectXML(entry->value, ctx, member);
  }
}

void CMScriptOwner::ReadMembersXML(CMContext *ctx, SSystem::SXMLDocument *element) {
  for (uint32_t i = 0; i < element->GetChildCount(); ++i) {
    SSystem::SXMLDocument *member = element->GetChildAt(i);
    if (member == nullptr || member->type != SSystem::SXMLDocument::xmlTag ||
        member->tag.Compare(L"member") != 0) {
      continue;
    }
    const SSystem::SString *id = member->FindAttrText(L"id");
    SSystem::SString name = id != nullptr ? *id : SSystem::SString();
    SSystem::SXMLDocument *first = nullptr;
    for (uint32_t j = 0; j < member->GetChildCount() && first == nullptr; ++j) {
      SSystem::SXMLDocument *child = member->GetChildAt(j);
      if (child != nullptr && child->type == SSystem::SXMLDocument::xmlTag) first = child;
    }
    CMObject *value = first != nullptr ? CMContext::LoadObjectFromXML(ctx, first) : nullptr;
    SetMemberValue(ctx, id != nullptr ? name.GetWideCharArray() : nullptr, value);
    ctx->ReleaseObject(value);
  }
}

}  // namespace Calmeth
