/*
 * Keeps the scenario's game flags and shared flags, with the read marks and deed counts stored
 * inside the shared ones, and supplies the commands that change them. LoadConfiguration must run
 * first: it evaluates the expressions that yield the two flag containers, then finds or makes the
 * two maps in the shared one. Command handlers get their processor through Variables() and do
 * nothing, still reporting done, while the container they need is null. Read marks are worked on
 * as bitmaps in a sorted table decoded from base64 text, not on the script values themselves.
 * Saved states carry the game flags alone.
 */
#include "scenario/variables/ngl_variables_processor.h"

#include <algorithm>
#include <limits>
#include <string>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/object/cm_object.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "scenario/kernel/ngl_kernel.h"
#include "scenario/module/ngl_code.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/types/l_value.h"
#include "system/string/base64.h"

namespace SellundraGL {

namespace {

// Handlers use the result unchecked, so it relies on them being reached through the command list
// that this class's constructor hands to its base.
NGLVariablesProcessor *Variables(NGLEpicFuncProcessor *processor) {
  return static_cast<NGLVariablesProcessor *>(processor->DynamicCast(&NGLVariablesProcessor::kClassRecord));
}

// "var" and "expr" count as missing when empty.
const wchar_t *Given(NGLCode *command, const wchar_t *name, SSystem::SString &holder) {
  // The returned pointer lies in holder's copy of the text, so holder must outlive every use of
  // it.
  const SSystem::SString *text = command->FindAttrText(name);
  if (text == nullptr || text->IsEmpty()) return nullptr;
  holder = *text;
  return holder.GetWideCharArray();
}

// Counts passing a label as a deed named after module and label: id "start" in module "a" adds to
// "a#start". An id that is present but empty still counts, as "a#", because only a missing
// attribute is tested here.
int32_t CommandLabel(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  const SSystem::SString *id = command->FindAttrText(L"id");
  const wchar_t *module = thread->GetCurrentModuleName();
  if (id == nullptr || module == nullptr) return commandDone;
  SSystem::SString deed(module);
  deed += L"#";
  deed += *id;
  Variables(processor)->AddDeed(deed.GetWideCharArray());
  return commandDone;
}

int32_t CommandAddDeed(NGLEpicFuncProcessor *processor, NGLThread *, NGLCode *command) {
  SSystem::SString holder;
  if (const wchar_t *name = Given(command, L"var", holder)) Variables(processor)->AddDeed(name);
  return commandDone;
}

// The thread's own value serves as the expression's self. Without a kernel the result is an empty
// value, which SetFlag then stores like any other.
NGLScriptValue ValueOf(NGLEpicFuncProcessor *processor, NGLThread *thread, const wchar_t *expression) {
  NGLKernel *kernel = processor->GetKernel();
  if (kernel == nullptr) return NGLScriptValue();
  NGLScriptValue self(thread->GetValue());
  return kernel->EvaluateValue(expression, self, false);
}

// What a shared-flag command names; false (the command does nothing) without "var", "expr"
// or shared flags.
struct FlagCommand {
  // These own the text that var and expr point into, so a copied FlagCommand would still point
  // into the one it was copied from.
  SSystem::SString varText, exprText;
  const wchar_t *var = nullptr;
  const wchar_t *expr = nullptr;
  bool Read(NGLCode *command, NGLVariablesProcessor *variables) {
    var = Given(command, L"var", varText);
    expr = Given(command, L"expr", exprText);
    return var != nullptr && expr != nullptr && !variables->GetSharedFlags().IsNull();
  }
};

int32_t SetFlag(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command, bool onlyWhenMissing) {
  NGLVariablesProcessor *variables = Variables(processor);
  FlagCommand flag;
  if (!flag.Read(command, variables)) return commandDone;
  NGLScriptValue &shared = variables->GetSharedFlags();
  const NGLScriptContext &context = variables->Context();
  // Tested before the expression is evaluated, so init_sflag on an existing flag also runs none of
  // the expression's side effects.
  if (onlyWhenMissing && !shared.GetMember(context, flag.var).IsNull()) return commandDone;
  shared.SetMember(context, flag.var, ValueOf(processor, thread, flag.expr));
  return commandDone;
}

int32_t CommandInitFlag(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  return SetFlag(processor, thread, command, true);
}

int32_t CommandSetFlag(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  return SetFlag(processor, thread, command, false);
}

// Adds to a flag, creating it at 0 first: a missing flag with an expression worth 5 ends at 5. The
// member is read again after creation because the sum goes through the value held by the
// container, and a container that still has no such member ends the command.
int32_t CommandAddFlag(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLVariablesProcessor *variables = Variables(processor);
  FlagCommand flag;
  if (!flag.Read(command, variables)) return commandDone;
  NGLScriptValue &shared = variables->GetSharedFlags();
  const NGLScriptContext &context = variables->Context();
  NGLScriptValue member = shared.GetMember(context, flag.var);
  if (member.IsNull()) {
    shared.SetMember(context, flag.var, NGLScriptValue::FromInteger(context, 0));
    member = shared.GetMember(context, flag.var);
  }
  if (member.IsNull()) return commandDone;
  // Added as unsigned so that an overflow wraps round instead of being undefined; AddDeed, by
  // contrast, stops at the maximum.
  const uint64_t sum = static_cast<uint64_t>(NGLVariablesProcessor::IntegerOf(member)) +
                       static_cast<uint64_t>(processor->EvaluateInteger(thread, flag.expr, 0));
  // A value that takes no integer in place (a record) is replaced by the sum.
  if (!member.SetInteger(static_cast<int64_t>(sum)))
    shared.SetMember(context, flag.var, NGLScriptValue::FromInteger(context, static_cast<int64_t>(sum)));
  return commandDone;
}

NGLCommandNode kVariableCommands[] = {
    {L"label", CommandLabel, nullptr},          {L"add_deed", CommandAddDeed, nullptr},
    {L"init_sflag", CommandInitFlag, nullptr},  {L"set_sflag", CommandSetFlag, nullptr},
    {L"add_sflag", CommandAddFlag, nullptr},
};
// Initialised ahead of the class registration further down, so the list is linked before the class
// is registered for creation.
const NGLCommandNode *const kVariablesHead = LinkCommandNodes(kVariableCommands, std::size(kVariableCommands));

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(NGLVariablesProcessor, "SellundraGL::NGLVariablesProcessor", NGLVariablesProcessor::Create,
                              NGLEpicFuncProcessor)

namespace {
const MovenaGL::MGLClassRegistration kVariablesRegistration(NGLVariablesProcessor::kClassRecord);
}  // namespace

NGLVariablesProcessor::NGLVariablesProcessor() : NGLEpicFuncProcessor(kVariablesHead, L"variables") {}

// A language of -1 marks the processor's own context as unset, and the kernel's is then used. With
// neither, the unset context itself is returned.
const NGLScriptContext &NGLVariablesProcessor::Context() {
  if (context_.language == -1 && GetKernel() != nullptr) return GetKernel()->GetScriptContext();
  return context_;
}

// Reads a number from either script language: kind 0 is a Calmeth object, kind 1 a Sorvath value.
// Whatever gives no number counts as 0, which lets AddDeed start from a missing member.
int64_t NGLVariablesProcessor::IntegerOf(const NGLScriptValue &value) {
  if (value.GetKind() == 0) {
    int64_t number = 0;
    return value.calmethObject != nullptr && value.calmethObject->GetInteger(number) ? number : 0;
  }
  const Sorvath::LValue *sorvath = value.GetSorvath();
  if (value.GetKind() != 1 || sorvath == nullptr) return 0;
  const Sorvath::LType &type = sorvath->m_type;
  if (type.m_type == Sorvath::LType::typeBoolean) return sorvath->GetInt() != 0 ? 1 : 0;
  if (type.IsIntegerKind()) return sorvath->GetInt();
  if (type.IsFloatKind()) {
    const double real = sorvath->GetDouble();
    // Out-of-range reals saturate instead of overflowing the conversion.
    if (!(real == real)) return 0;
    // The bound is 2^63, one above the largest int64_t, which a double cannot hold exactly; hence
    // >= here. Reals inside the range are cut toward zero, so 2.9 gives 2 and -2.9 gives -2.
    if (real >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (real <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(real);
  }
  int64_t number = 0;
  return sorvath->m_pObject && sorvath->m_pObject->AsInteger(number) ? number : 0;
}

int32_t NGLVariablesProcessor::SaveState(SSystem::SXMLDocument *element, NGLKernel *) {
  if (!gameFlags_.IsNull()) gameFlags_.WriteXML(Context(), element);
  return 0;
}

// Reads into the container that LoadConfiguration set up; if there is none, the saved flags are
// skipped and the load still reports success.
int32_t NGLVariablesProcessor::LoadState(SSystem::SXMLDocument *element, NGLKernel *) {
  if (!gameFlags_.IsNull()) gameFlags_.ReadXML(Context(), element, true);
  return 0;
}

// A map made here is stored in the shared flags at once, so the next lookup of that name finds it.
// An empty name gives a null map, which makes AddDeed, and MarkRead for names not yet in the
// table, do nothing.
NGLScriptValue NGLVariablesProcessor::MemberMap(const SSystem::SString &name) {
  NGLScriptValue map;
  if (name.IsEmpty()) return map;
  SSystem::SString member(name);
  const NGLScriptContext &context = Context();
  map = sharedFlags_.GetMember(context, member.GetWideCharArray());
  if (map.IsNull()) {
    map = NGLScriptValue::NewMap(context);
    sharedFlags_.SetMember(context, member.GetWideCharArray(), map);
  }
  return map;
}

void NGLVariablesProcessor::LoadConfiguration(SSystem::SXMLDocument *configuration) {
  if (configuration == nullptr) return;
  SSystem::SXMLDocument *variables = configuration->FindElement(SSystem::SXMLDocument::xmlTag, L"variables");
  NGLKernel *kernel = GetKernel();
  if (variables == nullptr || kernel == nullptr) return;
  for (auto [attribute, target] : {std::pair{L"game_flags", &gameFlags_}, std::pair{L"shared_flags", &sharedFlags_}}) {
    const SSystem::SString *text = variables->FindAttrText(attribute);
    // An absent attribute leaves that container as it was.
    if (text == nullptr) continue;
    NGLScriptValue self;
    SSystem::SString expression(*text);
    target->Assign(kernel->EvaluateValue(expression.GetWideCharArray(), self, false));
  }
  if (sharedFlags_.IsNull()) return;
  readName_ = variables->GetAttrString(L"shared_read", L".read");
  readMarks_ = MemberMap(readName_);
  // Entries decoded from an earlier map must go first, since the rebuild only adds or replaces
  // names and would leave stale ones behind.
  readTable_.clear();
  RebuildReadMarks();
  deedName_ = variables->GetAttrString(L"shared_deed", L".deed");
  deeds_ = MemberMap(deedName_);
}

NGLScriptValue NGLVariablesProcessor::MemberOrEmptyText(const SSystem::SString &name) {
  SSystem::SString member(name);
  const NGLScriptContext &context = Context();
  NGLScriptValue value = readMarks_.GetMember(context, member.GetWideCharArray());
  if (value.IsNull()) {
    value = NGLScriptValue::FromString(context, L"");
    readMarks_.SetMember(context, member.GetWideCharArray(), value);
  }
  return value;
}

// Decodes each named element of the read map into a bitmap. Elements without a name are skipped,
// and a null element is given an empty text so that its entry has a value.
void NGLVariablesProcessor::RebuildReadMarks() {
  if (readMarks_.IsNull()) return;
  uint64_t count = 0;
  if (readMarks_.GetKind() == 0 && readMarks_.calmethObject != nullptr) count = readMarks_.calmethObject->GetElementCount();
  else if (readMarks_.GetKind() == 1 && readMarks_.GetSorvath() != nullptr && readMarks_.GetSorvath()->m_pObject)
    count = readMarks_.GetSorvath()->m_pObject->GetElementCount();
  const NGLScriptContext &context = Context();
  for (uint64_t i = 0; i < count && i <= INT32_MAX; ++i) {
    SSystem::SString name = readMarks_.GetElementName(static_cast<int64_t>(i));
    if (name.IsEmpty()) continue;
    auto entry = std::make_unique<ReadMarkEntry>();
    entry->value = readMarks_.GetElement(context, static_cast<int64_t>(i));
    if (entry->value.IsNull()) entry->value = MemberOrEmptyText(name);
    SSystem::SString text = entry->value.ToString();
    SSystem::SByteArray bytes;
    SSystem::DecodeBase64(bytes, text.GetWideCharArray(), -1);
    entry->bitmap.assign(bytes.GetData(), bytes.GetData() + bytes.GetLength());
    // The text records whole bytes only, so a bitmap that reached 11 bits comes back from its 2
    // bytes as 16, the extra bits being zero and so unread.
    entry->bitCount = static_cast<int64_t>(entry->bitmap.size()) * 8;
    StoreEntry(name, std::move(entry));
  }
}

NGLVariablesProcessor::ReadMarkEntry *NGLVariablesProcessor::FindEntry(const SSystem::SString &name) {
  auto place = std::lower_bound(readTable_.begin(), readTable_.end(), name,
                                [](const auto &entry, const SSystem::SString &k) { return CompareUnits(entry.first, k) < 0; });
  if (place == readTable_.end() || CompareUnits(place->first, name) != 0) return nullptr;
  return place->second.get();
}

// Keeps the table sorted by CompareUnits, the order FindEntry's binary search depends on.
// Inserting shifts the pairs but not the heap entries, so pointers from FindEntry stay good;
// storing under an existing name destroys the old entry.
void NGLVariablesProcessor::StoreEntry(const SSystem::SString &name, std::unique_ptr<ReadMarkEntry> entry) {
  auto place = std::lower_bound(readTable_.begin(), readTable_.end(), name,
                                [](const auto &e, const SSystem::SString &k) { return CompareUnits(e.first, k) < 0; });
  if (place != readTable_.end() && CompareUnits(place->first, name) == 0) place->second = std::move(entry);
  else readTable_.emplace(place, name, std::move(entry));
}

// An unknown name or an index past the bitmap is simply unread. Bits run from the top of each
// byte: index 10 is byte 1, mask 0x20.
bool NGLVariablesProcessor::IsRead(const wchar_t *name, uint64_t index) {
  ReadMarkEntry *entry = FindEntry(SSystem::SString(name != nullptr ? name : L""));
  if (entry == nullptr || index >= static_cast<uint64_t>(entry->bitCount)) return false;
  return (entry->bitmap[index / 8] & (0x80u >> (index % 8))) != 0;
}

void NGLVariablesProcessor::MarkRead(const wchar_t *name, uint64_t index) {
  // The index decides the bitmap's size, so this limit bounds the memory one mark can claim.
  if (index > kMaxReadIndex) return;
  const SSystem::SString key(name != nullptr ? name : L"");
  ReadMarkEntry *entry = FindEntry(key);
  if (entry == nullptr) {
    if (readMarks_.IsNull()) return;
    auto made = std::make_unique<ReadMarkEntry>();
    made->value = MemberOrEmptyText(key);
    entry = made.get();
    StoreEntry(key, std::move(made));
  }
  // Grows just far enough: index 10 on a new entry gives 2 bytes and a bitCount of 11. bitCount
  // never exceeds the bits held, which keeps IsRead inside the bitmap.
  if (index >= static_cast<uint64_t>(entry->bitCount)) {
    entry->bitmap.resize(index / 8 + 1, 0);
    entry->bitCount = static_cast<int64_t>(index) + 1;
  }
  entry->bitmap[index / 8] |= static_cast<uint8_t>(0x80u >> (index % 8));
  // The script value still holds the old text at this point; the flag records that the bitmap has
  // moved on from it.
  entry->changed = true;
}

void NGLVariablesProcessor::AddDeed(const wchar_t *name) {
  if (deeds_.IsNull() || name == nullptr) return;
  const NGLScriptContext &context = Context();
  int64_t count = IntegerOf(deeds_.GetMember(context, name));
  if (count != std::numeric_limits<int64_t>::max()) ++count;
  // A deed counted for the first time gets its counter; later ones count in place.
  NGLScriptValue member = deeds_.GetMember(context, name);
  if (member.IsNull() || !member.SetInteger(count)) deeds_.SetMember(context, name, NGLScriptValue::FromInteger(context, count));
}

// Empties the game flags in place, keeping the container object; shared flags, read marks and
// deeds are untouched. A Sorvath value that is not an array is left as it is.
void NGLVariablesProcessor::Reset() {
  if (gameFlags_.IsNull()) return;
  if (gameFlags_.GetKind() == 1) {
    if (auto *array = dynamic_cast<Sorvath::LArrayObj *>(gameFlags_.GetSorvath()->m_pObject.Get())) array->RemoveAll();
    return;
  }
  Calmeth::CMContext *ctx = Context().calmeth;
  if (gameFlags_.GetKind() != 0 || ctx == nullptr) return;
  // The call's result is released here because nothing else uses it, and an exception from clear
  // is dropped so that it does not stay pending for the next script call.
  ctx->ReleaseObject(ctx->CallMethodOnValue(gameFlags_.calmethObject, L"clear", nullptr, 0));
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
}

void NGLVariablesProcessor::OnKernelClear() {
  readTable_.clear();
  gameFlags_.Clear();
  sharedFlags_.Clear();
  readMarks_.Clear();
  deeds_.Clear();
  // Back to unset, so Context() asks the kernel again.
  context_.language = -1;
  context_.calmeth = nullptr;
  context_.sorvathObject = Sorvath::LObjPtr();
}

}  // namespace SellundraGL
