// The String side of the compiled form: String parameters, locals and results of a plain call
// and of the calls it makes, text literals, joins with "+" and "+=" (in place when only the
// frame holds the String), the String members that read and cut ("length", "indexOf",
// "substring", "trim", ...) worked out here with the natives' rules, comparisons, String[]
// elements, HashMap reads by text keys, and the Strings of globals read and stored. A text is
// a String with one reference per holder. The frame's Strings are its own; what a store into a
// global changed is kept and given back when the call cannot finish, and a text the walker
// would refuse (the length limit, an index outside the text) fails the call, which the walker
// then makes and raises.
#include <algorithm>
#include <bit>
#include <cwchar>
#include <string>

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/interpreter/context/cm_operator_codes.h"
#include "calmeth/interpreter/functions/cm_compiled_code.h"
#include "calmeth/interpreter/functions/cm_compiled_function.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/number/cm_integer.h"
#include "calmeth/values/number/cm_number.h"
#include "calmeth/values/objects/cm_dynamic_object.h"
#include "calmeth/values/objects/cm_script_instance.h"
#include "calmeth/values/reference/cm_reference.h"
#include "calmeth/values/number/cm_number_arithmetic.h"
#include "calmeth/values/number/cm_number_text.h"
#include "calmeth/values/object/cm_value_kind.h"
#include "calmeth/values/string/cm_string.h"
#include "system/memory/script_heap.h"
#include "system/memory/script_limits.h"

namespace Calmeth {

namespace {

constexpr uint32_t kComma = 44;
constexpr uint32_t kOperatorNew = 41;
constexpr uint32_t kWordVar = 30;

bool IsControlWord(const CMCode *node, uint32_t code) {
  return node != nullptr && node->GetKind() == CMCode::kindControl &&
         static_cast<const CMCodeControl *>(node)->GetCode() == code;
}
// How many member calls one text may chain, as a bound on the parse's nesting.
constexpr uint32_t kMaxTextDepth = 32;
// How many String variables outside its frame one call may store into.
constexpr size_t kMaxTextVariables = 16;
constexpr uint8_t kJoinLeftLong = 1;
constexpr uint8_t kJoinRightLong = 2;

CMString *AsText(int64_t value) { return reinterpret_cast<CMString *>(value); }

// What a variable (or an element's variable) designates, as Dereference finds it: a
// variable's own target straight when that is a String, the general walk otherwise.
CMObject *DesignatedValue(CMObject *holder) {
  if (holder->GetKind() == kKindPointer) {
    CMObject *target = static_cast<CMPointer *>(holder)->GetTarget();
    if (target != nullptr && target->GetKind() == kKindString) return target;
  }
  return holder->Dereference();
}

// A String member's integer argument: its low 32 bits, signed, as the natives read it.
int32_t Int32Of(int64_t value) { return static_cast<int32_t>(value); }

// The members compiled here: the kind of each argument ('l' a long, 't' a text), the fewest
// of them, and what the member gives.
struct TextMember {
  const wchar_t *name;
  const char *arguments;
  uint32_t least;
  uint8_t op;
};

}  // namespace

bool CMCompiledFunction::IsText(int32_t node) const {
  const Node &n = nodes_[node];
  return (n.op == kText && n.how < kTextLongs) || (n.op == kCall && n.how == 1) || (n.op == kSelect && n.how == 2) ||
         (n.op == kMethodCall && n.how == kTextMethodCall);
}

bool CMCompiledFunction::IsTextMemberOf(CMClass *cls, const wchar_t *name) {
  CMObject *model = cls != nullptr ? cls->GetInstanceTemplate() : nullptr;
  CMObject *member = model != nullptr ? model->GetMember(ctx_, name) : nullptr;
  CMObject *target = member != nullptr ? member->Dereference() : nullptr;
  const bool text = member != nullptr && ((member->GetKind() == kKindPointer &&
                                           IsTextClass(static_cast<CMPointer *>(member)->GetDeclaredClass())) ||
                                          (target != nullptr && target->GetKind() == kKindString));
  ctx_->ReleaseObject(member);
  return text;
}

int32_t CMCompiledFunction::ParseObjectText(CMCodeStream &stream, int32_t object, const wchar_t *name,
                                            uint32_t depth) {
  if (object < 0 || !AllowsOwnText() || otherCount_ >= kMaxOtherMembers) return -1;
  others_[otherCount_] = OtherMember{name, nullptr, 0};
  touchesObjects_ = true;
  const int32_t text = AddNode(MakeNode(kText, kTextObjectField, object, static_cast<int32_t>(otherCount_++)));
  return ParseTextMembers(stream, text, depth);
}

bool CMCompiledFunction::IsOwnTextMember(int32_t index) const {
  CMObject *start = MemberStart(index);
  CMObject *target = start != nullptr ? start->Dereference() : nullptr;
  return start != nullptr &&
         ((start->GetKind() == kKindPointer && IsTextClass(static_cast<CMPointer *>(start)->GetDeclaredClass())) ||
          (target != nullptr && target->GetKind() == kKindString));
}

bool CMCompiledFunction::IsTextClass(CMClass *cls) const {
  return cls != nullptr && cls == ctx_->GetCachedClass(kCachedString);
}

bool CMCompiledFunction::IsRealArrayClass(CMClass *cls) const {
  CMClass *real = cls != nullptr ? ctx_->FindClass(L"double") : nullptr;
  return real != nullptr && real->GetCachedArrayClass() == cls;
}

bool CMCompiledFunction::IsTextArrayClass(CMClass *cls) const {
  CMClass *text = ctx_->GetCachedClass(kCachedString);
  return cls != nullptr && text != nullptr && cls == text->GetCachedArrayClass();
}

int32_t CMCompiledFunction::ParseTextArrayArgument(CMCodeStream &list, CMClass *parameter) {
  // A String[] passed on by its name alone: the caller's own String[] (its slot's array), or
  // in a loop's own code the array the walker's lookup finds at the loop, held by the record
  // of what was read (a name that comes to find another is the walker's from then on).
  CMCode *name = list.Next();
  CMCode *after = list.Peek(0);
  if (name == nullptr || name->GetKind() != CMCode::kindSymbol || (after != nullptr && !IsOperator(after, kComma))) {
    return -1;
  }
  const wchar_t *wide = static_cast<CMCodeSymbol *>(name)->GetWideName();
  if (wide == nullptr) return -1;
  if (const Name *entry = NameOf(wide)) {
    return entry->kind == kTextArray ? AddNode(MakeNode(kSlot, 0, entry->slot)) : -1;
  }
  if (!rounds_ || current_ != 0) return -1;
  CMObject *value = Find(wide);
  CMObject *target = value != nullptr ? value->Dereference() : nullptr;
  auto *array = target != nullptr && target->GetKind() == kKindArray ? BSLCast<CMArray>(target) : nullptr;
  const bool plain = array != nullptr && array->GetClass() == parameter && IsTextClass(array->GetElementClass());
  ctx_->ReleaseObject(value);
  if (!plain) return -1;
  touchesObjects_ = true;
  Node node = MakeNode(kConstant, 0);
  node.constant = reinterpret_cast<int64_t>(array);
  return AddNode(node);
}

int32_t CMCompiledFunction::ParseOutsideText(CMCodeStream &stream, CMObject *value, uint32_t depth) {
  CMObject *target = value != nullptr ? value->Dereference() : nullptr;
  if (target == nullptr || !AllowsText()) return -2;
  if (target->GetKind() == kKindString) {
    touchesObjects_ = true;
    MarkLive(value);
    Node node = MakeNode(kText, kTextOutside);
    node.constant = reinterpret_cast<int64_t>(value);
    return ParseTextMembers(stream, AddNode(node), depth);
  }
  if (IsMapClass(target->GetClassField()) && BSLCast<CMDynamicObject>(target) != nullptr) {
    touchesObjects_ = true;
    return ParseMapRead(stream, -1, target, depth);
  }
  auto *array = target->GetKind() == kKindArray ? BSLCast<CMArray>(target) : nullptr;
  if (array == nullptr || !IsTextClass(array->GetElementClass())) return -2;
  touchesObjects_ = true;
  return ParseTextArray(stream, -1, array, depth);
}

CMObject *CMCompiledFunction::FindThroughClosure(const wchar_t *name) {
  CMObject *value = FindInClosure(name);
  // A function of a script's top level closes over the machine's own table of names, which
  // its lookup reads first as it reads a namespace's.
  uint32_t position = 0;
  if (value == nullptr && CalleeClosure() == ctx_->GetMachine() &&
      (value = ctx_->GetMachine()->FindOwnMember(name, position)) != nullptr &&
      (value->GetDeclarationFlags() & kDeclAccessMask) != 0) {
    ctx_->ReleaseObject(value);
    value = nullptr;
  }
  if (value != nullptr) NoteSeen(name, value);
  return value;
}

int32_t CMCompiledFunction::ParseClosureText(CMCodeStream &stream, const wchar_t *name, uint32_t depth) {
  CMObject *value = FindThroughClosure(name);
  if (value == nullptr) return -1;
  int32_t text = ParseOutsideText(stream, value, depth);
  if (text == -2 && value->GetKind() == kKindInteger) {
    // A whole-number variable (its Integer, stored into in place) read at each use: the
    // rounds, or the walker between calls, may change it.
    MarkLive(value);
    Node node = MakeNode(kText, kTextOutsideInteger);
    node.constant = reinterpret_cast<int64_t>(value);
    text = AddNode(node);
  }
  ctx_->ReleaseObject(value);
  return text >= 0 ? text : -1;
}

bool CMCompiledFunction::IsMapClass(CMClass *cls) const {
  return cls != nullptr && cls == ctx_->GetCachedClass(kCachedHashMap);
}

int32_t CMCompiledFunction::ParseMapRead(CMCodeStream &stream, int32_t slot, CMObject *map, uint32_t depth) {
  // The map's own members: a method of the name is called whatever entry the map holds.
  CMCode *dot = stream.Next();
  CMCode *name = stream.Next();
  CMCode *group = stream.Next();
  if (!IsOperator(dot, kOperatorMember) || name == nullptr || name->GetKind() != CMCode::kindSymbol ||
      group == nullptr || group->GetKind() != CMCode::kindParenthesis ||
      static_cast<CMParenthesis *>(group)->GetBracketKind() != CMParenthesis::kRound) {
    return -1;
  }
  const wchar_t *wide = static_cast<CMCodeSymbol *>(name)->GetWideName();
  Node node = MakeNode(kText, 0, slot);
  if (wide != nullptr && std::wcscmp(wide, L"get") == 0) {
    node.how = kTextMapGet;
  } else if (wide != nullptr && std::wcscmp(wide, L"isEmpty") == 0) {
    node.how = kTextMapIsEmpty;
  } else if (wide != nullptr && std::wcscmp(wide, L"size") == 0) {
    // The count of its entries, as the member gives it.
    if (static_cast<CMParenthesis *>(group)->GetChildCount() != 0) return -1;
    node.how = kTextMapSize;
    node.constant = reinterpret_cast<int64_t>(map);
    return AddNode(node);
  } else if (wide != nullptr && std::wcscmp(wide, L"put") == 0 && putStatement_) {
    // A map that converts what it stores puts through its method.
    if (map != nullptr && static_cast<CMDynamicObject *>(map)->HasMemberValueClass()) return -1;
    // Only as a statement of its own: its result (the entry's earlier value) is dropped.
    putStatement_ = false;
    node.how = kTextMapPut;
  } else {
    return -1;
  }
  node.constant = reinterpret_cast<int64_t>(map);
  CMCodeStream key(static_cast<CMParenthesis *>(group));
  node.b = ParseAny(key, 1, depth + 1);
  if (node.b < 0 || !IsText(node.b)) return -1;
  if (node.how == kTextMapPut) {
    if (!IsOperator(key.Next(), kComma)) return -1;
    node.c = ParseMapValue(key, depth + 1);
    if (node.c < 0) return -1;
  }
  return key.Peek(0) == nullptr ? AddNode(node) : -1;
}

bool CMCompiledFunction::DeclaresMap(CMCodeStream &stream) {
  // "HashMap name = new HashMap();" or "var name = new HashMap();".
  CMCode *type = stream.Peek(0);
  const bool typed = type != nullptr && type->GetKind() == CMCode::kindSymbol &&
                     static_cast<CMCodeSymbol *>(type)->GetWideName() != nullptr &&
                     IsMapClass(ctx_->FindClass(static_cast<CMCodeSymbol *>(type)->GetWideName()));
  CMCode *name = stream.Peek(1);
  CMCode *made = stream.Peek(4);
  return AllowsText() && (typed || IsControlWord(type, kWordVar)) && name != nullptr &&
         name->GetKind() == CMCode::kindSymbol && IsOperator(stream.Peek(2), kOperatorAssign) &&
         IsOperator(stream.Peek(3), kOperatorNew) && made != nullptr && made->GetKind() == CMCode::kindSymbol &&
         static_cast<CMCodeSymbol *>(made)->GetWideName() != nullptr &&
         IsMapClass(ctx_->FindClass(static_cast<CMCodeSymbol *>(made)->GetWideName()));
}

int32_t CMCompiledFunction::ParseMapDeclaration(CMCodeStream &stream) {
  stream.Next();
  const wchar_t *wide = static_cast<CMCodeSymbol *>(stream.Next())->GetWideName();
  stream.Next();
  stream.Next();
  auto *symbol = static_cast<CMCodeSymbol *>(stream.Next());
  CMCode *group = stream.Next();
  // No arguments: the map's constructor, which takes a class, is not called.
  if (wide == nullptr || SlotOf(wide) >= 0 || group == nullptr || group->GetKind() != CMCode::kindParenthesis ||
      static_cast<CMParenthesis *>(group)->GetBracketKind() != CMParenthesis::kRound ||
      static_cast<CMParenthesis *>(group)->GetChildCount() != 0 || !IsOperator(stream.Next(), kOperatorSemicolon)) {
    return -1;
  }
  const int32_t slot = DeclareSlot(wide, kMapSlot);
  if (slot < 0) return -1;
  touchesObjects_ = true;
  Node node = MakeNode(kTextStore, 4, slot);
  node.constant = reinterpret_cast<int64_t>(symbol);
  return AddNode(node);
}

bool CMCompiledFunction::MakeMap(const Node &node, int64_t *frame) const {
  // The class the name finds now, as "new" finds it; past the script heap's total "new" raises.
  CMClass *cls = ctx_->FindClassOfSymbol(reinterpret_cast<const CMCodeSymbol *>(node.constant), false);
  CMObject *made = IsMapClass(cls) && SSystem::ChargeScriptHeap(0, SSystem::ScriptLanguage::kCalmeth)
                       ? cls->NewInstanceWithoutScript(ctx_)
                       : nullptr;
  if (made == nullptr) {
    failed_ = true;
    return false;
  }
  lastFound_ = LastFound{};
  ctx_->ReleaseObject(reinterpret_cast<CMObject *>(frame[node.a]));
  frame[node.a] = reinterpret_cast<int64_t>(made);
  return true;
}

int32_t CMCompiledFunction::ParseMapValue(CMCodeStream &stream, uint32_t depth) {
  CMCode *first = stream.Peek(0);
  CMObject *literal = first != nullptr && first->GetKind() == CMCode::kindLiteral
                          ? static_cast<CMCodeLiteral *>(first)->GetValue()
                          : nullptr;
  if (literal != nullptr && literal->GetKind() == kKindInteger && stream.Peek(1) == nullptr) {
    stream.Next();
    Node node = MakeNode(kText, kTextIntegerLiteral);
    node.constant = reinterpret_cast<int64_t>(literal);
    return AddNode(node);
  }
  // A double (a literal, a variable, an element, a result of arithmetic over doubles): a new
  // Number in its double form, as the argument's copy or the class's arithmetic makes one.
  if (RealsAllowed()) {
    const int64_t cursor = stream.GetCursor();
    const uint32_t nodes = nodeCount_;
    const uint32_t reads = outsideReads_;
    const int32_t real = ParseRealSum(stream, depth);
    if (real >= 0 && IsReal(real) && stream.Peek(0) == nullptr) return real;
    stream.SetCursor(cursor);
    nodeCount_ = nodes;
    outsideReads_ = reads;
  }
  // A long local or parameter, a variable from outside, or a result of Integer arithmetic
  // (always a long): what the map keeps is known from the node.
  const int32_t value = ParseExpression(stream, 0, depth);
  if (value < 0) return -1;
  const Node &node = nodes_[value];
  const bool known = (node.op == kSlot && node.how == 0) || node.op == kBoundRead || node.op == kArithmetic ||
                     (node.op == kLeaf && node.how == 0) ||
                     node.op == kSlotPlusConstant ||
                     node.op == kDivide;
  return known ? value : -1;
}

bool CMCompiledFunction::PutMap(const Node &node, int64_t *frame) const {
  auto *map = reinterpret_cast<CMDynamicObject *>(node.a >= 0 ? frame[node.a] : node.constant);
  CMString *key = TextOf(node.b, frame);
  if (key == nullptr) return false;
  const Node &valueNode = nodes_[node.c];
  CMObject *value = nullptr;
  if (valueNode.how == kTextIntegerLiteral && valueNode.op == kText) {
    value = reinterpret_cast<CMObject *>(valueNode.constant)->CloneDeep(ctx_);
  } else if (node.realValue) {
    // Every double node reads the double form alone (a 32-bit one fails the round), whose copy
    // is a new Number of the double.
    const int64_t bits = Operand(node.c, frame);
    if (!failed_) value = ctx_->NewNumber(std::bit_cast<double>(bits));
  } else if (valueNode.op == kBoundRead) {
    value = reinterpret_cast<CMObject *>(frame[valueNode.a])->CloneDeep(ctx_);
  } else {
    const int64_t number = Operand(node.c, frame);
    if (!failed_ && PutInPlace(map, key, number)) return !failed_;
    if (!failed_) value = ctx_->NewInteger(number, 7);
  }
  // The entry's value is a Pointer the put retargets; an entry of any other kind is replaced,
  // which is the walker's to do. Read where it stands: the values are not shared here.
  const CMScriptOwner::Entry *found = failed_ || value == nullptr ? nullptr : FindKey(map, key);
  CMObject *entry = found != nullptr ? found->value : nullptr;
  auto *pointer = entry != nullptr ? BSLCast<CMPointer>(entry) : nullptr;
  if (failed_ || value == nullptr || (found != nullptr && pointer == nullptr) || mapUndo_.size() >= kMaxUndo) {
    ctx_->ReleaseObject(value);
    ctx_->ReleaseObject(key);
    failed_ = true;
    return false;
  }
  map->AddRef();
  if (pointer == nullptr) {
    mapUndo_.push_back(MapUndo{map, key, nullptr, true});
    ctx_->ReleaseObject(map->LockedSetMemberPointer(ctx_, key->GetText().GetWideCharArray(), value));
    return true;
  }
  // The entry's Pointer retargeted as the put retargets it (the new Integer, held by nothing
  // else, is stored as it is); the value it led to is kept, its reference taken over.
  CMObject *previous = pointer->GetTarget();
  pointer->ClearTarget();
  pointer->SetTarget(value);
  mapUndo_.push_back(MapUndo{map, key, previous, false});
  return true;
}

bool CMCompiledFunction::PutInPlace(CMDynamicObject *map, CMString *key, int64_t number) const {
  // A count put back (put(key, get(key) + 1)): where the entry's Pointer leads to a plain long
  // nothing else holds, the new long the put would make is indistinguishable from that one
  // given the new value, which is what is done; the old value is kept as a member's is, and
  // the Integer held by the round until its end (a later put of the same key, or the undo of
  // an entry added, may let the map's reference go before the value is given back).
  const CMMemberEntry *found = FindKey(map, key);
  auto *pointer = found != nullptr && found->value != nullptr ? BSLCast<CMPointer>(found->value) : nullptr;
  CMObject *previous = pointer != nullptr ? pointer->GetTarget() : nullptr;
  if (previous == nullptr || previous->GetKind() != kKindInteger || previous->GetReferenceCount() != 1 ||
      previous->GetDeclarationFlags() != 0 || previous->GetClassField() != ctx_->GetCachedClass(kCachedInteger) ||
      static_cast<CMInteger *>(previous)->GetIntegerKind() != 7) {
    return false;
  }
  auto *integer = static_cast<CMInteger *>(previous);
  if (!KeepMember(integer, integer->GetValue(), false)) {
    // Past the changes a call keeps: failed, as any other put past them.
    ctx_->ReleaseObject(key);
    return true;
  }
  integer->AddRef();
  madeObjects_.push_back(integer);
  integer->StoreNarrowed(number);
  ctx_->ReleaseObject(key);
  return true;
}

const CMMemberEntry *CMCompiledFunction::FindKey(CMDynamicObject *map, CMString *key) const {
  const SSystem::SString &text = key->GetText();
  const uint64_t version = map->GetMemberVersion();
  if (const CMMemberEntry *last = lastFound_.entry;
      last != nullptr && lastFound_.map == map && lastFound_.version == version && text.GetText() != nullptr &&
      last->name.GetLength() == text.GetLength() &&
      std::equal(text.GetText(), text.GetText() + text.GetLength(), last->name.GetText())) {
    return last;
  }
  if (keysFound_ == nullptr) keysFound_ = std::make_unique<KeyFound[]>(kKeysFound);
  const auto address = reinterpret_cast<uintptr_t>(key);
  KeyFound &slot = keysFound_[((address >> 4) ^ (address >> 13)) & (kKeysFound - 1)];
  // A String let go of and made again may come back at the address with another text: the
  // ends are compared first.
  const uint32_t length = text.GetLength();
  const char16_t *units = text.GetText();
  if (slot.key == key && slot.map == map && slot.version == version && units != nullptr && length != 0 &&
      slot.entry->name.GetLength() == length && slot.entry->name.GetText()[0] == units[0] &&
      slot.entry->name.GetText()[length - 1] == units[length - 1] &&
      std::equal(units, units + length, slot.entry->name.GetText())) {
    lastFound_ = LastFound{map, version, slot.entry};
    return slot.entry;
  }
  const CMMemberEntry *found = map->FindText(key->GetText());
  lastFound_ = LastFound{map, version, found};
  if (found != nullptr) slot = KeyFound{key, map, version, found};
  return found;
}

void CMCompiledFunction::FinishMapChanges(bool undo) {
  lastFound_ = LastFound{};
  for (auto put = mapUndo_.rbegin(); put != mapUndo_.rend(); ++put) {
    if (undo && put->added) {
      ctx_->ReleaseObject(put->map->RemoveMember(ctx_, put->key->GetText().GetWideCharArray()));
    } else if (undo) {
      // The entry's Pointer led to it again (the reference handed over).
      ctx_->ReleaseObject(put->map->LockedSetMemberPointer(ctx_, put->key->GetText().GetWideCharArray(), put->previous));
      put->previous = nullptr;
    }
    ctx_->ReleaseObject(put->previous);
    ctx_->ReleaseObject(put->key);
    ctx_->ReleaseObject(put->map);
  }
  mapUndo_.clear();
}

int64_t CMCompiledFunction::ReadMap(const Node &node, int64_t *frame) const {
  auto *map = reinterpret_cast<CMDynamicObject *>(node.a >= 0 ? frame[node.a] : node.constant);
  // A key read where it stands is borrowed: nothing runs before its last use.
  const bool borrowed = ReadsTextInPlace(node.b);
  CMString *key = borrowed ? BorrowText(node.b, frame) : TextOf(node.b, frame);
  if (key == nullptr) return 0;
  // Named as the map's members take a String key (its wide form; a null text gives none),
  // read where it stands: the values are not shared here.
  const CMScriptOwner::Entry *found = FindKey(map, key);
  CMObject *entry = found != nullptr ? found->value : nullptr;
  int64_t result = 0;
  if (node.how == kTextMapIsEmpty) {
    result = entry == nullptr ? 1 : 0;
  } else {
    // A whole number, else the walker's (null, or another value, read into a long).
    CMObject *value = entry != nullptr ? entry->Dereference() : nullptr;
    if (node.how == kTextMapGetReal) {
      // Beside a double: an Integer or a Number in either form meets it as a double.
      if (value != nullptr && value->GetKind() == kKindInteger) {
        result = std::bit_cast<int64_t>(static_cast<double>(static_cast<CMInteger *>(value)->GetValue()));
      } else if (value != nullptr && value->GetKind() == kKindNumber) {
        result = std::bit_cast<int64_t>(static_cast<CMNumber *>(value)->AsDouble());
      } else {
        failed_ = true;
      }
    } else if (value != nullptr && value->GetKind() == kKindInteger) {
      result = static_cast<CMInteger *>(value)->GetValue();
    } else {
      failed_ = true;
    }
  }
  if (!borrowed) ctx_->ReleaseObject(key);
  return result;
}

void CMCompiledFunction::ForgetLastSeen(CMObject *value) {
  if (!recording_ || seen_->empty() || seen_->back().value != value) return;
  ctx_->ReleaseObject(seen_->back().target);
  ctx_->ReleaseObject(seen_->back().value);
  seen_->pop_back();
}

void CMCompiledFunction::ReleaseRoundTexts() {
  for (uint32_t texts = functions_[0].textSlots; texts != 0; texts &= texts - 1) {
    CMString *text = AsText(roundFrame_[__builtin_ctz(texts)]);
    roundFrame_[__builtin_ctz(texts)] = 0;
    if (!KeepSpareText(text)) ctx_->ReleaseObject(text);
  }
}

bool CMCompiledFunction::KeepSpareText(CMString *text) const {
  // Only a String nothing else holds or borrows (the round is over), a plain one as a join
  // makes, with a buffer small enough to be kept through a reset anyway.
  if (text == nullptr || spareTextCount_ == kSpareTexts || text->GetReferenceCount() != 1 ||
      text->IsHostOwned() || text->GetDeclarationFlags() != 0 ||
      text->GetClassField() != ctx_->GetCachedClass(kCachedString) ||
      text->GetText().capacity > CMString::kKeptUnits + 1) {
    return false;
  }
  spareTexts_[spareTextCount_++] = text;
  return true;
}

void CMCompiledFunction::ReleaseSpareTexts() const {
  while (spareTextCount_ != 0) ctx_->ReleaseObject(spareTexts_[--spareTextCount_]);
}

CMString *CMCompiledFunction::JoinedText(CMString *left, const SSystem::SString &tail,
                                         const SSystem::SString *last) const {
  if (spareTextCount_ == 0) return last != nullptr ? left->JoinedWith(ctx_, tail, *last) : left->JoinedWith(ctx_, tail);
  CMString *spare = spareTexts_[--spareTextCount_];
  const SSystem::SString *parts[] = {&left->GetText(), &tail, last};
  if (spare->TakeJoined(ctx_, parts, last != nullptr ? 3 : 2)) return spare;
  ctx_->ReleaseObject(spare);
  return nullptr;
}

void CMCompiledFunction::MarkLive(CMObject *value) {
  // The last name read is this one's: its String is not held, so that it stays the
  // variable's alone and grows in place.
  if (!recording_ || seen_->empty() || seen_->back().value != value) return;
  ctx_->ReleaseObject(seen_->back().target);
  seen_->back().target = nullptr;
  seen_->back().live = true;
}

int32_t CMCompiledFunction::ParseOutsideTextStore(CMCodeStream &stream, const wchar_t *name, uint32_t depth,
                                                  bool needsEnd) {
  // A callee's too: a caller whose statement read the String (or the array) before the call
  // is refused as a whole (ReadsStayTrue).
  if (!AllowsText()) return -2;
  CMObject *value = current_ == 0 ? Find(name) : FindThroughClosure(name);
  CMObject *target = value != nullptr ? value->Dereference() : nullptr;
  auto *array = target != nullptr && target->GetKind() == kKindArray ? BSLCast<CMArray>(target) : nullptr;
  if (array != nullptr && IsTextClass(array->GetElementClass()) && (value->GetDeclarationFlags() & kDeclConst) == 0 &&
      SquareGroupAt(stream)) {
    // "name[index] = text;" of a String[] outside the frame (held by the kept body's note).
    const int32_t store = ParseTextElementStore(stream, Name{name, -1, kTextArray, nullptr}, depth, needsEnd);
    ctx_->ReleaseObject(value);
    if (store < 0) return -1;
    touchesObjects_ = true;
    nodes_[store].how = 6;
    nodes_[store].constant = reinterpret_cast<int64_t>(array);
    NoteOutside(nodes_[store]);
    return store;
  }
  const bool variable = value != nullptr && value->GetKind() == kKindPointer && target != nullptr &&
                        target->GetKind() == kKindString && (value->GetDeclarationFlags() & kDeclConst) == 0;
  if (variable) MarkLive(value);
  ctx_->ReleaseObject(value);
  if (!variable) return -2;
  // Parsed as a local's store, then pointed at the variable.
  const int32_t store = ParseTextStore(stream, Name{name, 0, kTextSlot, nullptr}, depth, needsEnd);
  if (store < 0) return -1;
  touchesObjects_ = true;
  nodes_[store].a = -1;
  nodes_[store].constant = reinterpret_cast<int64_t>(value);
  NoteOutside(nodes_[store]);
  return store;
}

CMCompiledFunction::TextUndo *CMCompiledFunction::TextUndoOf(CMPointer *variable, bool nullAllowed) const {
  for (TextUndo &entry : textUndo_) {
    if (entry.variable == variable) return &entry;
  }
  CMObject *target = variable->Dereference();
  if (textUndo_.size() >= kMaxTextVariables || (target == nullptr && !nullAllowed) ||
      (target != nullptr && target->GetKind() != kKindString)) {
    failed_ = true;
    return nullptr;
  }
  auto *text = static_cast<CMString *>(target);
  textUndo_.push_back(TextUndo{variable, text, text != nullptr ? text->GetText().GetLength() : 0,
                               text == nullptr || text->GetText().IsNull(), false, false});
  return &textUndo_.back();
}

bool CMCompiledFunction::StoreOutsideText(const Node &node, int64_t *frame) const {
  if (node.how == 6) return StoreOutsideElement(node, frame);
  if (node.how == kMemberTextAssign || node.how == kMemberTextAppend) {
    // A String member of this: a variable of Strings (or of anything) of its own, not const,
    // found in the slot the layout gives it, as the walker's member store finds it.
    CMObject *member = self_ != nullptr ? self_->CompactMember(ctx_, static_cast<uint32_t>(node.constant)) : nullptr;
    if (member == nullptr || member->GetKind() != kKindPointer || (member->GetDeclarationFlags() & kDeclConst) != 0) {
      failed_ = true;
      return false;
    }
    return StoreTextInto(static_cast<CMPointer *>(member), node, node.how == kMemberTextAppend, frame);
  }
  return StoreTextInto(reinterpret_cast<CMPointer *>(node.constant), node, node.how == 1, frame);
}

bool CMCompiledFunction::StoreTextInto(CMPointer *variable, const Node &node, bool append, int64_t *frame) const {
  CMString *held = nullptr;
  SSystem::SString converted;
  const SSystem::SString *tail = nullptr;
  if (!append) {
    held = TextOf(node.b, frame);
  } else {
    tail = TailOf(node.b, node.c == 1, frame, held, converted);
  }
  // A member still empty (a fresh object's) is given back empty; an append to it is the
  // walker's.
  const bool member = node.how == kMemberTextAssign || node.how == kMemberTextAppend;
  TextUndo *undo = failed_ ? nullptr : TextUndoOf(variable, member && !append);
  if (undo == nullptr) {
    ctx_->ReleaseObject(held);
    failed_ = true;
    return false;
  }
  CMObject *target = variable->Dereference();
  CMClass *textClass = ctx_->GetCachedClass(kCachedString);
  // As the variable's "+=" grows it: in place while the variable alone holds a plain String
  // of its declared class. The length it had is kept the first time.
  if (append && target == undo->original && target->GetReferenceCount() == 1 &&
      (target->GetDeclarationFlags() & kDeclConst) == 0 && target->GetClassField() == textClass &&
      (variable->GetDeclaredClass() == nullptr || variable->GetDeclaredClass() == textClass)) {
    undo->appended = true;
    CMString *text = undo->original;
    const bool appended = AppendTail(text, *tail);
    ctx_->ReleaseObject(held);
    return appended;
  }
  // Any other store points the variable elsewhere, as its operator does; its first String is
  // held until the call's end.
  if (!undo->retargeted) {
    CMObject::AddRef(undo->original);
    undo->retargeted = true;
  }
  CMObject *value = held;
  if (!append && held->GetClassField() == textClass &&
      (variable->GetDeclaredClass() == nullptr || variable->GetDeclaredClass() == textClass)) {
    // A plain String into a variable of Strings: "=" points the variable at it (a String is
    // stored as it is, no copy), the reference held here handed over.
    ctx_->ReleaseObject(variable->RetargetTaking(held));
    return true;
  }
  if (append) {
    if (uint64_t{static_cast<CMString *>(target)->GetText().GetLength()} + tail->GetLength() >
        SSystem::MaxScriptStringUnits()) {
      ctx_->ReleaseObject(held);
      failed_ = true;
      return false;
    }
    value = held != nullptr ? static_cast<CMObject *>(held) : ctx_->NewString(nullptr);
    if (held == nullptr) static_cast<CMString *>(value)->ReuseText() = converted;
  }
  CMObject *stored = append ? variable->AddAssign(ctx_, value) : variable->Assign(ctx_, value);
  ctx_->ReleaseObject(value);
  ctx_->ReleaseObject(stored);
  if (stored == nullptr || ctx_->GetPendingException() != nullptr) {
    FailText();
    return false;
  }
  return true;
}

void CMCompiledFunction::TakeTextChanges(CMCompiledFunction *body) const {
  // What a called body stored into String variables is kept or given back with the caller's
  // stores (the body's own list goes on empty): a round the walker makes again finds the
  // texts as they were, and the Strings they led to are let go of once.
  if (body == this || body->textUndo_.empty()) return;
  textUndo_.insert(textUndo_.end(), body->textUndo_.begin(), body->textUndo_.end());
  body->textUndo_.clear();
}

void CMCompiledFunction::FinishTextChanges(bool undo) {
  for (auto entry = textUndo_.rbegin(); entry != textUndo_.rend(); ++entry) {
    if (undo && entry->appended) {
      // Only appended to: cut back to what it had.
      SSystem::SString &text = entry->original->GetText();
      if (entry->wasNull) {
        text.SetNull();
      } else {
        SSystem::SString kept = text.Left(entry->length);
        text = std::move(kept);
      }
    }
    if (undo && entry->retargeted) ctx_->ReleaseObject(entry->variable->Assign(ctx_, entry->original));
    if (entry->retargeted) ctx_->ReleaseObject(entry->original);
  }
  textUndo_.clear();
  FinishMapChanges(undo);
  // Elements the call made go again (their variables with them); those made before it are
  // pointed back after this, with the call's other references.
  for (auto made = textArrays_.rbegin(); made != textArrays_.rend(); ++made) {
    if (undo && made->array->GetElementCount() > made->count) made->array->SetLength(ctx_, made->count);
    ctx_->ReleaseObject(made->array);
  }
  textArrays_.clear();
}

int32_t CMCompiledFunction::ParseTextArray(CMCodeStream &stream, int32_t slot, CMArray *array, uint32_t depth) {
  Node node = MakeNode(kText, kTextElement, slot);
  node.constant = reinterpret_cast<int64_t>(array);
  if (IsOperator(stream.Peek(0), kOperatorMember)) {
    // ".length()": the count of its elements, as the Array member gives it.
    stream.Next();
    CMCode *name = stream.Next();
    const wchar_t *wide = name != nullptr && name->GetKind() == CMCode::kindSymbol
                              ? static_cast<CMCodeSymbol *>(name)->GetWideName()
                              : nullptr;
    CMCode *group = stream.Next();
    if (wide == nullptr || std::wcscmp(wide, L"length") != 0 || group == nullptr ||
        group->GetKind() != CMCode::kindParenthesis ||
        static_cast<CMParenthesis *>(group)->GetBracketKind() != CMParenthesis::kRound ||
        static_cast<CMParenthesis *>(group)->GetChildCount() != 0) {
      return -1;
    }
    node.how = kTextArrayLength;
    return AddNode(node);
  }
  CMCode *group = stream.Next();
  if (group == nullptr || group->GetKind() != CMCode::kindParenthesis ||
      static_cast<CMParenthesis *>(group)->GetBracketKind() != CMParenthesis::kSquare) {
    return -1;
  }
  CMCodeStream inner(static_cast<CMParenthesis *>(group));
  node.b = ParseExpression(inner, 0, depth + 1);
  if (node.b < 0 || IsTruth(node.b) || inner.Peek(0) != nullptr) return -1;
  return ParseTextMembers(stream, AddNode(node), depth);
}

CMString *CMCompiledFunction::TextElement(const Node &node, int64_t *frame) const {
  const int64_t at = Operand(node.b, frame);
  auto *array = reinterpret_cast<CMArray *>(node.a >= 0 ? frame[node.a] : node.constant);
  // An element not made yet is the walker's to make; outside the positions it raises. A
  // String[]'s element is a variable of its own, its String the one it designates.
  CMObject *element = failed_ || at < 0 || at >= 0x7FFFFFFF ? nullptr : array->ElementAt(static_cast<uint32_t>(at));
  CMObject *text = element != nullptr ? DesignatedValue(element) : nullptr;
  if (text == nullptr || text->GetKind() != kKindString) {
    failed_ = true;
    return nullptr;
  }
  text->AddRef();
  return static_cast<CMString *>(text);
}

bool CMCompiledFunction::IsTextTypeName(CMCode *name) {
  if (!AllowsOwnText() || name == nullptr || name->GetKind() != CMCode::kindSymbol) return false;
  const wchar_t *wide = static_cast<CMCodeSymbol *>(name)->GetWideName();
  return wide != nullptr && IsTextClass(ctx_->FindClass(wide));
}

int32_t CMCompiledFunction::ParseTextDeclaration(CMCodeStream &stream, uint32_t depth) {
  stream.Next();
  CMCode *name = stream.Next();
  const wchar_t *wide = static_cast<CMCodeSymbol *>(name)->GetWideName();
  if (wide == nullptr || SlotOf(wide) >= 0) return -1;
  // "String s;" holds no text (how 5): every read of it is the walker's until a store.
  CMCode *next = stream.Next();
  const bool empty = IsOperator(next, kOperatorSemicolon);
  // A value that names the declared name reads the new variable, not an outer one.
  if (!empty && (!IsOperator(next, kOperatorAssign) || MentionsName(stream, wide, 0))) return -1;
  const int32_t value = empty ? -1 : ParseAny(stream, 2, depth + 1);
  if (!empty && (value < 0 || !IsText(value) || !IsOperator(stream.Next(), kOperatorSemicolon))) return -1;
  // The name counts from its declaration on, as the walker defines it there.
  const int32_t slot = DeclareSlot(wide, kTextSlot);
  if (slot < 0) return -1;
  touchesObjects_ = true;
  return AddNode(MakeNode(kTextStore, empty ? 5 : 0, slot, value));
}

int32_t CMCompiledFunction::ParseTextArrayDeclaration(CMCodeStream &stream, uint32_t depth) {
  stream.Next();
  stream.Next();
  CMCode *name = stream.Next();
  const wchar_t *wide = name != nullptr && name->GetKind() == CMCode::kindSymbol
                            ? static_cast<CMCodeSymbol *>(name)->GetWideName()
                            : nullptr;
  // "= new String[length];" of one dimension; the value reads no name it declares.
  if (wide == nullptr || SlotOf(wide) >= 0 || !IsOperator(stream.Next(), kOperatorAssign) ||
      MentionsName(stream, wide, 0) || !IsOperator(stream.Next(), kOperatorNew) || !IsTextTypeName(stream.Next())) {
    return -1;
  }
  CMCode *group = stream.Next();
  if (group == nullptr || group->GetKind() != CMCode::kindParenthesis ||
      static_cast<CMParenthesis *>(group)->GetBracketKind() != CMParenthesis::kSquare ||
      static_cast<CMParenthesis *>(group)->GetChildCount() == 0 || !IsOperator(stream.Next(), kOperatorSemicolon)) {
    return -1;
  }
  CMCodeStream inner(static_cast<CMParenthesis *>(group));
  const int32_t length = ParseExpression(inner, 0, depth + 1);
  if (length < 0 || IsTruth(length) || inner.Peek(0) != nullptr) return -1;
  const int32_t slot = DeclareSlot(wide, kTextArray);
  if (slot < 0) return -1;
  touchesObjects_ = true;
  return AddNode(MakeNode(kTextStore, 2, slot, length));
}

int32_t CMCompiledFunction::ParseTextElementStore(CMCodeStream &stream, const Name &entry, uint32_t depth,
                                                  bool needsEnd) {
  CMCode *group = stream.Next();
  if (group == nullptr || group->GetKind() != CMCode::kindParenthesis ||
      static_cast<CMParenthesis *>(group)->GetBracketKind() != CMParenthesis::kSquare) {
    return -1;
  }
  CMCodeStream inner(static_cast<CMParenthesis *>(group));
  const int32_t index = ParseExpression(inner, 0, depth + 1);
  if (index < 0 || IsTruth(index) || inner.Peek(0) != nullptr || !IsOperator(stream.Next(), kOperatorAssign)) {
    return -1;
  }
  const int32_t value = ParseAny(stream, 2, depth + 1);
  if (value < 0 || !IsText(value) ||
      (needsEnd ? !IsOperator(stream.Next(), kOperatorSemicolon) : stream.Peek(0) != nullptr)) {
    return -1;
  }
  return AddNode(MakeNode(kTextStore, 3, entry.slot, index, value));
}

bool CMCompiledFunction::MakeTextArray(const Node &node, int64_t *frame) const {
  const int64_t requested = Operand(node.b, frame);
  // As "new": a negative length is none; past what one array may hold it is the walker's.
  const uint64_t limit = requested < 0 ? 0 : static_cast<uint64_t>(requested);
  if (failed_ || limit > SSystem::MaxScriptElements()) {
    failed_ = true;
    return false;
  }
  CMObject *array = ctx_->NewArray(limit, ctx_->GetCachedClass(kCachedString));
  ctx_->ReleaseObject(reinterpret_cast<CMObject *>(frame[node.a]));
  frame[node.a] = reinterpret_cast<int64_t>(array);
  return true;
}

bool CMCompiledFunction::SquareGroupAt(CMCodeStream &stream) {
  CMCode *group = stream.Peek(0);
  return group != nullptr && group->GetKind() == CMCode::kindParenthesis &&
         static_cast<CMParenthesis *>(group)->GetBracketKind() == CMParenthesis::kSquare;
}

bool CMCompiledFunction::StoreOutsideElement(const Node &node, int64_t *frame) const {
  CMString *value = TextOf(node.c, frame);
  const int64_t at = failed_ ? 0 : Operand(node.b, frame);
  auto *array = reinterpret_cast<CMArray *>(node.a >= 0 ? frame[node.a] : node.constant);
  // Outside its positions the walker raises.
  if (failed_ || at < 0 || static_cast<uint64_t>(at) >= array->GetLength() ||
      static_cast<uint64_t>(at) >= SSystem::MaxScriptElements()) {
    ctx_->ReleaseObject(value);
    failed_ = true;
    return false;
  }
  const auto position = static_cast<uint32_t>(at);
  // The array's record of the call's changes, made with its first: its count then, to be cut
  // back to (an element not made yet is made as the walker's store makes it).
  TextArrayChanges *changes = nullptr;
  for (TextArrayChanges &entry : textArrays_) {
    if (entry.array == array) changes = &entry;
  }
  if (changes == nullptr) {
    if (textArrays_.size() >= kMaxTextVariables) {
      ctx_->ReleaseObject(value);
      failed_ = true;
      return false;
    }
    array->AddRef();
    textArrays_.push_back(TextArrayChanges{array, array->GetElementCount(), {}});
    changes = &textArrays_.back();
  }
  CMObject *element = array->ElementAt(position);
  if (element == nullptr) {
    ctx_->ReleaseObject(array->GetElement(ctx_, static_cast<int32_t>(position)));
    element = ctx_->GetPendingException() == nullptr ? array->ElementAt(position) : nullptr;
  }
  // A variable of the element, leading to a String or to nothing, re-pointed as its "="
  // re-points it; one that was there before the call keeps what it first led to, to be given
  // back.
  auto *pointer = element != nullptr && element->GetKind() == kKindPointer ? static_cast<CMPointer *>(element) : nullptr;
  CMObject *old = pointer != nullptr ? pointer->GetTarget() : nullptr;
  if (pointer == nullptr || (old != nullptr && old->GetKind() != kKindString) || referenceLog_->size() >= kMaxUndo) {
    ctx_->ReleaseObject(value);
    FailText();
    return false;
  }
  if (position < changes->count) {
    if (changes->changed.size() <= position / 64) changes->changed.resize(position / 64 + 1, 0);
    uint64_t &bits = changes->changed[position / 64];
    const uint64_t bit = uint64_t{1} << (position % 64);
    if ((bits & bit) == 0) {
      bits |= bit;
      CMObject::AddRef(old);
      referenceLog_->push_back(ReferenceUndo{pointer, old});
    }
  }
  CMClass *textClass = ctx_->GetCachedClass(kCachedString);
  if ((pointer->GetDeclaredClass() == nullptr || pointer->GetDeclaredClass() == textClass) &&
      value->GetClassField() == textClass) {
    // What "=" does for a plain String into a String variable: the variable takes the String
    // itself (a String is no number to copy) and lets go of the one it led to.
    pointer->ClearTarget();
    pointer->SetTarget(value);
    ctx_->ReleaseObject(old);
    return true;
  }
  ctx_->ReleaseObject(pointer->Assign(ctx_, value));
  ctx_->ReleaseObject(value);
  if (ctx_->GetPendingException() != nullptr) {
    FailText();
    return false;
  }
  return true;
}

bool CMCompiledFunction::StoreTextElement(const Node &node, int64_t *frame) const {
  CMString *value = TextOf(node.c, frame);
  const int64_t at = failed_ ? 0 : Operand(node.b, frame);
  auto *array = reinterpret_cast<CMArray *>(frame[node.a]);
  // Outside its positions the walker raises.
  if (failed_ || at < 0 || static_cast<uint64_t>(at) >= array->GetLength() ||
      static_cast<uint64_t>(at) >= SSystem::MaxScriptElements()) {
    ctx_->ReleaseObject(value);
    failed_ = true;
    return false;
  }
  ctx_->ReleaseObject(array->SetElement(ctx_, static_cast<int32_t>(at), value));
  if (ctx_->GetPendingException() != nullptr) {
    FailText();
    return false;
  }
  return true;
}

int32_t CMCompiledFunction::ParseTextStoreValue(CMCodeStream &stream, uint32_t depth, bool needsEnd, bool &append) {
  CMCode *op = stream.Next();
  if (op == nullptr || op->GetKind() != CMCode::kindOperator) return -1;
  const uint32_t code = static_cast<CMCodeOperator *>(op)->GetCode();
  append = CompoundOperatorCode(code) == static_cast<int32_t>(kOperatorPlus);
  if (!append && code != kOperatorAssign) return -1;
  const int32_t value = ParseAny(stream, 2, depth + 1);
  if (value < 0 || IsTruth(value) || IsReference(value) || (!append && !IsText(value)) ||
      (needsEnd ? !IsOperator(stream.Next(), kOperatorSemicolon) : stream.Peek(0) != nullptr)) {
    return -1;
  }
  return value;
}

int32_t CMCompiledFunction::ParseTextStore(CMCodeStream &stream, const Name &entry, uint32_t depth, bool needsEnd) {
  bool append = false;
  const int32_t value = ParseTextStoreValue(stream, depth, needsEnd, append);
  if (value < 0) return -1;
  // c: 1 when the appended value is a long.
  return AddNode(MakeNode(kTextStore, append ? 1 : 0, entry.slot, value, IsText(value) ? 0 : 1));
}

int32_t CMCompiledFunction::ParseMemberTextStore(CMCodeStream &stream, int32_t member, uint32_t depth,
                                                 bool needsEnd) {
  bool append = false;
  const int32_t value = ParseTextStoreValue(stream, depth, needsEnd, append);
  if (value < 0) return -1;
  touchesObjects_ = true;
  Node node = MakeNode(kTextStore, append ? kMemberTextAppend : kMemberTextAssign, -1, value, IsText(value) ? 0 : 1);
  node.constant = member;
  return AddNode(node);
}

int32_t CMCompiledFunction::ParseTextLiteral(CMCodeStream &stream, CMObject *literal, uint32_t depth) {
  if (!AllowsOwnText()) return -1;
  touchesObjects_ = true;
  // The code keeps its String as long as the body is kept; it is only read.
  Node node = MakeNode(kText, kTextLiteral);
  node.constant = reinterpret_cast<int64_t>(literal);
  return ParseTextMembers(stream, AddNode(node), depth);
}

int32_t CMCompiledFunction::ParseTextMembers(CMCodeStream &stream, int32_t text, uint32_t depth) {
  static constexpr TextMember kMembers[] = {
      {L"length", "", 0, kTextLength},         {L"indexOf", "tl", 1, kTextIndexOf},
      {L"substring", "ll", 1, kTextSubstring}, {L"trim", "", 0, kTextTrim},
      {L"toUpperCase", "", 0, kTextUpper},     {L"toLowerCase", "", 0, kTextLower},
      {L"charAt", "l", 1, kTextCharAt},        {L"compareTo", "t", 1, kTextCompareTo},
      {L"asInteger", "", 0, kTextAsInteger},   {L"equals", "t", 1, kTextEquals},
      {L"charCodeAt", "l", 1, kTextCharCodeAt},       {L"trimLeft", "", 0, kTextTrimLeft},
      {L"trimRight", "", 0, kTextTrimRight},          {L"chopRight", "l", 0, kTextChopRight},
      {L"replace", "tt", 2, kTextReplace},            {L"compareToIgnoreCase", "t", 1, kTextCompareFolded},
      {L"parseInt", "l", 0, kTextParseInt},
  };
  while (text >= 0 && IsText(text) && IsOperator(stream.Peek(0), kOperatorMember)) {
    if (depth >= kMaxTextDepth) return -1;
    stream.Next();
    CMCode *name = stream.Next();
    CMCode *group = stream.Next();
    if (name == nullptr || name->GetKind() != CMCode::kindSymbol || group == nullptr ||
        group->GetKind() != CMCode::kindParenthesis ||
        static_cast<CMParenthesis *>(group)->GetBracketKind() != CMParenthesis::kRound) {
      return -1;
    }
    const wchar_t *wide = static_cast<CMCodeSymbol *>(name)->GetWideName();
    const TextMember *member = nullptr;
    for (const TextMember &row : kMembers) {
      if (wide != nullptr && std::wcscmp(row.name, wide) == 0) member = &row;
    }
    if (member == nullptr) return -1;
    // Its arguments, each of the kind the member takes, separated by commas.
    CMCodeStream list(static_cast<CMParenthesis *>(group));
    int32_t operands[2] = {-1, -1};
    uint32_t count = 0;
    while (list.Peek(0) != nullptr) {
      if (member->arguments[count] == '\0') return -1;
      const int32_t value = ParseAny(list, 1, depth + 1);
      const bool wanted = member->arguments[count] == 't'
                              ? value >= 0 && IsText(value)
                              : value >= 0 && !IsText(value) && !IsTruth(value) && !IsReference(value);
      if (!wanted) return -1;
      operands[count++] = value;
      if (IsOperator(list.Peek(0), kComma)) {
        list.Next();
        if (list.Peek(0) == nullptr) return -1;
      } else if (list.Peek(0) != nullptr) {
        return -1;
      }
    }
    if (count < member->least) return -1;
    text = AddNode(MakeNode(kText, member->op, text, operands[0], operands[1]));
    ++depth;
  }
  return text;
}

int32_t CMCompiledFunction::CombineText(uint32_t code, int32_t left, int32_t right) {
  // The other side of a join is a long (its decimal form); nothing else is compiled.
  auto plainLong = [this](int32_t node) { return !IsText(node) && !IsTruth(node) && !IsReference(node); };
  CMArithmetic arithmetic{};
  if (CMArithmeticOfCode(code, arithmetic)) {
    if (arithmetic != CMArithmetic::kAdd || (!IsText(left) && !plainLong(left)) ||
        (!IsText(right) && !plainLong(right))) {
      return -1;
    }
    const uint8_t longs = (IsText(left) ? 0 : kJoinLeftLong) | (IsText(right) ? 0 : kJoinRightLong);
    return AddNode(MakeNode(kText, kTextJoin, left, right, longs));
  }
  CMComparison comparison{};
  if (!CMComparisonOfCode(code, comparison) || !IsText(left) || !IsText(right)) return -1;
  Node node = MakeNode(kText, kTextOrder, left, right);
  node.constant = static_cast<int64_t>(comparison);
  return AddNode(node);
}

void CMCompiledFunction::FailText() const {
  // The walker raises it again when it makes the call.
  if (ctx_->GetPendingException() != nullptr) ctx_->ClearPendingException();
  failed_ = true;
}

bool CMCompiledFunction::IsPlainRead(int32_t index) const {
  if (index < 0) return true;
  const Node &node = nodes_[index];
  if (node.op == kSlot || node.op == kConstant || node.op == kBoundRead) return true;
  if (node.op != kText) return false;
  if (node.how == kTextRead || node.how == kTextLiteral || node.how == kTextOutside) return true;
  // An element at an index of whole-number arithmetic: nothing of the script runs for it.
  return node.how == kTextElement && node.plainIndex;
}

bool CMCompiledFunction::IsArithmeticOfReads(int32_t index, uint32_t depth) const {
  const Node &node = nodes_[index];
  switch (node.op) {
    case kSlot:
    case kConstant:
    case kBoundRead:
    case kLeaf:
    case kSlotPlusConstant: return true;
    case kArithmetic:
    case kDivide: return depth < CompiledCode::kMaxParseDepth && IsArithmeticOfReads(node.a, depth + 1) && IsArithmeticOfReads(node.b, depth + 1);
    case kNarrow: return depth < CompiledCode::kMaxParseDepth && IsArithmeticOfReads(node.a, depth + 1);
    default: return false;
  }
}

bool CMCompiledFunction::ReadsTextInPlace(int32_t index) const {
  const Node &node = nodes_[index];
  return node.op == kText && (node.how == kTextRead || node.how == kTextLiteral || node.how == kTextOutside ||
                              node.how == kTextElement);
}

CMString *CMCompiledFunction::BorrowText(int32_t index, int64_t *frame) const {
  const Node &node = nodes_[index];
  CMObject *text = nullptr;
  if (node.how == kTextRead) {
    text = reinterpret_cast<CMObject *>(frame[node.a]);
  } else if (node.how == kTextLiteral) {
    text = reinterpret_cast<CMObject *>(node.constant);
  } else if (node.how == kTextOutside) {
    text = DesignatedValue(reinterpret_cast<CMObject *>(node.constant));
  } else {
    const int64_t at = Operand(node.b, frame);
    auto *array = reinterpret_cast<CMArray *>(node.a >= 0 ? frame[node.a] : node.constant);
    CMObject *element = failed_ || at < 0 || at >= 0x7FFFFFFF ? nullptr : array->ElementAt(static_cast<uint32_t>(at));
    text = element != nullptr ? DesignatedValue(element) : nullptr;
  }
  if (text == nullptr || text->GetKind() != kKindString) {
    failed_ = true;
    return nullptr;
  }
  return static_cast<CMString *>(text);
}

CMString *CMCompiledFunction::TextOf(int32_t node, int64_t *frame) const {
  CMString *text = AsText(Evaluate(node, frame));
  if (failed_ || text == nullptr) {
    ctx_->ReleaseObject(text);
    failed_ = true;
    return nullptr;
  }
  return text;
}

const SSystem::SString *CMCompiledFunction::TailOf(int32_t node, bool isLong, int64_t *frame, CMString *&held,
                                                   SSystem::SString &text, bool borrow) const {
  held = nullptr;
  if (isLong) {
    const int64_t value = Operand(node, frame);
    if (failed_) return nullptr;
    // As an Integer gives its text.
    FormatIntegerText(value, text);
    return &text;
  }
  if (borrow && ReadsTextInPlace(node)) {
    CMString *borrowed = BorrowText(node, frame);
    return borrowed != nullptr ? &borrowed->GetText() : nullptr;
  }
  held = TextOf(node, frame);
  return held != nullptr ? &held->GetText() : nullptr;
}

bool CMCompiledFunction::AppendTail(CMString *&text, const SSystem::SString &tail) const {
  // Past the limit the walker raises (and notes the limit once): it makes the call again.
  if (uint64_t{text->GetText().GetLength()} + tail.GetLength() > SSystem::MaxScriptStringUnits()) {
    failed_ = true;
    return false;
  }
  if (text->GetReferenceCount() == 1) {
    if (text->AppendUnits(ctx_, tail)) return true;
    FailText();
    return false;
  }
  CMString *joined = text->JoinedWith(ctx_, tail);
  if (joined == nullptr) {
    FailText();
    return false;
  }
  ctx_->ReleaseObject(text);
  text = joined;
  return true;
}

int64_t CMCompiledFunction::EvaluateText(const Node &node, int64_t *frame) const {
  if (node.how == kTextRead || node.how == kTextLiteral) {
    CMObject *text = reinterpret_cast<CMObject *>(node.how == kTextRead ? frame[node.a] : node.constant);
    // A local declared without a value holds none: the walker's to read.
    if (text == nullptr) {
      failed_ = true;
      return 0;
    }
    text->AddRef();
    return reinterpret_cast<int64_t>(text);
  }
  if (node.how == kTextOutside) {
    // As the variable designates it now: the call's own stores may have pointed it elsewhere.
    CMObject *text = DesignatedValue(reinterpret_cast<CMObject *>(node.constant));
    if (text == nullptr || text->GetKind() != kKindString) {
      failed_ = true;
      return 0;
    }
    text->AddRef();
    return reinterpret_cast<int64_t>(text);
  }
  if (node.how == kTextElement) return reinterpret_cast<int64_t>(TextElement(node, frame));
  if (node.how == kTextOwnMember) {
    // As the method's object holds it now; one private to its class is the walker's to read.
    CMObject *member = self_->CompactMember(ctx_, static_cast<uint32_t>(node.a));
    CMObject *text = member != nullptr && (member->GetDeclarationFlags() & kDeclAccessMask) == 0
                         ? DesignatedValue(member)
                         : nullptr;
    if (text == nullptr || text->GetKind() != kKindString) {
      failed_ = true;
      return 0;
    }
    text->AddRef();
    return reinterpret_cast<int64_t>(text);
  }
  if (node.how == kTextObjectField) {
    // The member as each object holds it now; a null object is the walker's to raise.
    auto *object = reinterpret_cast<CMScriptInstance *>(Evaluate(node.a, frame));
    CMObject *member = failed_ || object == nullptr ? nullptr : InstanceMember(object, others_[node.b], false);
    CMObject *text = member != nullptr ? DesignatedValue(member) : nullptr;
    if (text == nullptr || text->GetKind() != kKindString) {
      failed_ = true;
      return 0;
    }
    text->AddRef();
    return reinterpret_cast<int64_t>(text);
  }
  if (node.how == kTextMapGet || node.how == kTextMapGetReal || node.how == kTextMapIsEmpty) {
    return ReadMap(node, frame);
  }
  if (node.how == kTextMapPut) {
    PutMap(node, frame);
    return 0;
  }
  if (node.how == kTextOutsideInteger) {
    return static_cast<const CMInteger *>(reinterpret_cast<CMObject *>(node.constant))->GetValue();
  }
  if (node.how == kTextMapSize) {
    return reinterpret_cast<CMObject *>(node.a >= 0 ? frame[node.a] : node.constant)->GetElementCount();
  }
  if (node.how == kTextIntegerLiteral) return static_cast<CMInteger *>(reinterpret_cast<CMObject *>(node.constant))->GetValue();
  if (node.how == kTextArrayLength) {
    return reinterpret_cast<CMArray *>(node.a >= 0 ? frame[node.a] : node.constant)->GetElementCount();
  }
  if (node.how == kTextJoin) {
    CMString *left = nullptr;
    if ((node.c & kJoinLeftLong) == 0 && ReadsTextInPlace(node.a) && IsPlainRead(node.b)) {
      // A String read where it stands, joined with a tail that runs nothing: the join is a
      // new String, the left one only read.
      CMString *held = nullptr;
      SSystem::SString converted;
      CMString *borrowed = BorrowText(node.a, frame);
      const SSystem::SString *tail =
          borrowed != nullptr ? TailOf(node.b, (node.c & kJoinRightLong) != 0, frame, held, converted, true) : nullptr;
      if (tail == nullptr) return 0;
      if (uint64_t{borrowed->GetText().GetLength()} + tail->GetLength() > SSystem::MaxScriptStringUnits()) {
        failed_ = true;
        return 0;
      }
      CMString *joined = JoinedText(borrowed, *tail, nullptr);
      if (joined == nullptr) FailText();
      return reinterpret_cast<int64_t>(joined);
    }
    if (const Node &inner = nodes_[node.a]; (node.c & kJoinLeftLong) == 0 && inner.op == kText &&
                                            inner.how == kTextJoin && (inner.c & kJoinLeftLong) == 0 &&
                                            ReadsTextInPlace(inner.a) && IsPlainRead(inner.b) && IsPlainRead(node.b)) {
      // "a + b + c" of texts read where they stand: one new String, counted once, as the
      // walker's two joins leave it.
      // Plain reads are borrowed or made into text here: nothing is held.
      CMString *held = nullptr;
      SSystem::SString convertedMiddle, convertedLast;
      CMString *borrowed = BorrowText(inner.a, frame);
      const SSystem::SString *middle =
          borrowed != nullptr ? TailOf(inner.b, (inner.c & kJoinRightLong) != 0, frame, held, convertedMiddle, true)
                              : nullptr;
      const SSystem::SString *last =
          middle != nullptr ? TailOf(node.b, (node.c & kJoinRightLong) != 0, frame, held, convertedLast, true) : nullptr;
      if (last == nullptr) return 0;
      if (uint64_t{borrowed->GetText().GetLength()} + middle->GetLength() + last->GetLength() >
          SSystem::MaxScriptStringUnits()) {
        failed_ = true;
        return 0;
      }
      CMString *joined = JoinedText(borrowed, *middle, last);
      if (joined == nullptr) FailText();
      return reinterpret_cast<int64_t>(joined);
    }
    if ((node.c & kJoinLeftLong) != 0) {
      // As an Integer joins a text: its own text first, in a String of its own.
      const int64_t value = Operand(node.a, frame);
      if (failed_) return 0;
      left = static_cast<CMString *>(ctx_->NewString(nullptr));
      FormatIntegerText(value, left->ReuseText());
    } else if ((left = TextOf(node.a, frame)) == nullptr) {
      return 0;
    }
    CMString *held = nullptr;
    SSystem::SString converted;
    const SSystem::SString *tail = TailOf(node.b, (node.c & kJoinRightLong) != 0, frame, held, converted, true);
    const bool joined = tail != nullptr && AppendTail(left, *tail);
    ctx_->ReleaseObject(held);
    if (!joined) {
      ctx_->ReleaseObject(left);
      return 0;
    }
    return reinterpret_cast<int64_t>(left);
  }
  // Where nothing but plain reads runs between taking the texts and their last use, they are
  // read where they stand, without a reference: their holders keep them.
  const bool borrowed = IsPlainRead(node.a) && IsPlainRead(node.b) && IsPlainRead(node.c);
  CMString *self = borrowed ? BorrowText(node.a, frame) : TextOf(node.a, frame);
  if (self == nullptr) return 0;
  const SSystem::SString &text = self->GetText();
  const char16_t *units = text.GetText();
  const uint32_t n = text.GetLength();
  CMString *other = nullptr;
  int64_t result = 0;
  switch (node.how) {
    case kTextSubstring: {
      int64_t begin = Int32Of(Operand(node.b, frame));
      int64_t end = node.c >= 0 ? Int32Of(Operand(node.c, frame)) : -1;
      if (failed_) break;
      if (begin < 0) begin = 0;
      if (begin >= n) {
        result = reinterpret_cast<int64_t>(ctx_->NewString(L""));
        break;
      }
      if (end < 0 || end >= n) end = n;
      if (end < begin) {
        failed_ = true;  // raised by the member
        break;
      }
      result = reinterpret_cast<int64_t>(
          NewStringResultOfUnits(ctx_, units + begin, static_cast<uint32_t>(end - begin)));
      break;
    }
    case kTextTrim:
    case kTextTrimLeft:
    case kTextTrimRight: {
      uint32_t begin = 0, end = n;
      while (node.how != kTextTrimRight && begin < end && units[begin] <= 0x20) ++begin;
      while (node.how != kTextTrimLeft && end > begin && units[end - 1] <= 0x20) --end;
      result = reinterpret_cast<int64_t>(NewStringResultOfUnits(ctx_, units + begin, end - begin));
      break;
    }
    case kTextChopRight: {
      const uint32_t chop = static_cast<uint32_t>(node.b >= 0 ? Int32Of(Operand(node.b, frame)) : 1);
      if (failed_) break;
      result = reinterpret_cast<int64_t>(chop >= n ? ctx_->NewString(L"")
                                                   : NewStringResultOfUnits(ctx_, units, n - chop));
      break;
    }
    case kTextReplace: {
      if ((other = borrowed ? BorrowText(node.b, frame) : TextOf(node.b, frame)) == nullptr) break;
      CMString *with = borrowed ? BorrowText(node.c, frame) : TextOf(node.c, frame);
      if (with == nullptr) break;
      const SSystem::SString &old = other->GetText();
      const uint32_t oldLength = old.GetLength();
      const char16_t *found = n == 0 || oldLength == 0 ? units + n
                                                       : std::search(units, units + n, old.GetText(), old.GetText() + oldLength);
      if (found == units + n) {
        // Nothing to replace: this String itself, as the member answers.
        self->AddRef();
        result = reinterpret_cast<int64_t>(self);
      } else {
        std::u16string out;
        const char16_t *from = units;
        const uint32_t withLength = with->GetText().GetLength();
        while (found != units + n) {
          // Past the length limit the member raises: the walker's.
          if (out.size() + static_cast<uint64_t>(found - from) + withLength > SSystem::MaxScriptStringUnits()) {
            failed_ = true;
            break;
          }
          out.append(from, found);
          out.append(with->GetText().GetText(), with->GetText().GetText() + withLength);
          from = found + oldLength;
          found = from < units + n ? std::search(from, units + n, old.GetText(), old.GetText() + oldLength) : units + n;
        }
        if (!failed_) {
          out.append(from, units + n);
          result = reinterpret_cast<int64_t>(NewStringResultOfUnits(ctx_, out.data(), static_cast<uint32_t>(out.size())));
        }
      }
      if (!borrowed) ctx_->ReleaseObject(with);
      break;
    }
    case kTextUpper:
    case kTextLower: {
      // As the member maps them: the units up to the first 0 unit, the 26 letters changed.
      const char16_t from = node.how == kTextUpper ? u'a' : u'A';
      const char16_t to = node.how == kTextUpper ? u'A' : u'a';
      uint32_t kept = 0;
      while (kept < n && units[kept] != 0) ++kept;
      auto *mapped = static_cast<CMString *>(ctx_->NewString(nullptr));
      SSystem::SString &out = mapped->ReuseText();
      out.Reserve(uint64_t{kept} + 1);
      for (uint32_t i = 0; i < kept; ++i) {
        const char16_t c = units[i];
        const char16_t unit = c >= from && c <= from + 25 ? static_cast<char16_t>(c - from + to) : c;
        out.AppendUTF16(&unit, 1);
      }
      result = reinterpret_cast<int64_t>(mapped);
      break;
    }
    case kTextCharAt: {
      const int32_t index = Int32Of(Operand(node.b, frame));
      if (failed_) break;
      if (index < 0 || static_cast<uint32_t>(index) >= n) {
        failed_ = true;  // raised by the member
        break;
      }
      result = reinterpret_cast<int64_t>(NewStringResultOfUnits(ctx_, units + index, 1));
      break;
    }
    case kTextLength: result = n; break;
    case kTextCharCodeAt: {
      const int32_t index = Int32Of(Operand(node.b, frame));
      result = index >= 0 && static_cast<uint32_t>(index) < n ? units[index] : 0;
      break;
    }
    case kTextAsInteger: result = CMString::ParseInteger(text); break;
    case kTextParseInt: {
      // The radix as the member reads it: its low 32 bits, 10 when not given.
      const int32_t radix = node.b >= 0 ? Int32Of(Operand(node.b, frame)) : 10;
      if (!failed_) result = CMString::ParseRadix(text, radix);
      break;
    }
    case kTextIndexOf: {
      if ((other = borrowed ? BorrowText(node.b, frame) : TextOf(node.b, frame)) == nullptr) break;
      // Taken without sign: a negative start is never below the length.
      const uint64_t first = node.c >= 0 ? static_cast<uint32_t>(Int32Of(Operand(node.c, frame))) : 0;
      if (failed_) break;
      const SSystem::SString &needle = other->GetText();
      result = -1;
      if (first < n && needle.GetLength() == 0) {
        result = static_cast<int64_t>(first);
      } else if (first < n) {
        const char16_t *found =
            std::search(units + first, units + n, needle.GetText(), needle.GetText() + needle.GetLength());
        if (found != units + n) result = found - units;
      }
      break;
    }
    case kTextCompareTo:
    case kTextCompareFolded:
    case kTextEquals:
    case kTextOrder: {
      if ((other = borrowed ? BorrowText(node.b, frame) : TextOf(node.b, frame)) == nullptr) break;
      const SSystem::SString &b = other->GetText();
      const uint32_t common = std::min(n, b.GetLength());
      // As the member folds: the 26 small letters taken as capitals.
      const bool fold = node.how == kTextCompareFolded;
      auto unit = [fold](char16_t c) -> int64_t { return fold && c >= u'a' && c <= u'z' ? c - 0x20 : c; };
      int64_t order = static_cast<int64_t>(n) - static_cast<int64_t>(b.GetLength());
      for (uint32_t i = 0; i < common; ++i) {
        if (unit(units[i]) != unit(b.GetText()[i])) {
          order = unit(units[i]) - unit(b.GetText()[i]);
          break;
        }
      }
      if (node.how == kTextCompareTo || node.how == kTextCompareFolded) {
        result = order;
      } else if (node.how == kTextEquals) {
        result = order == 0 ? 1 : 0;
      } else {
        result = Compare(static_cast<CMComparison>(node.constant), order, int64_t{0}) ? 1 : 0;
      }
      break;
    }
    default: failed_ = true; break;
  }
  if (!borrowed) {
    ctx_->ReleaseObject(other);
    ctx_->ReleaseObject(self);
  }
  if (failed_ && node.how < kTextLongs) {
    ctx_->ReleaseObject(AsText(result));
    return 0;
  }
  return result;
}

bool CMCompiledFunction::StoreText(const Node &node, int64_t *frame) const {
  if (node.how == 5) {
    ctx_->ReleaseObject(AsText(frame[node.a]));
    frame[node.a] = 0;
    return true;
  }
  if (node.how == 6) return StoreOutsideElement(node, frame);
  if (node.how == 4) return MakeMap(node, frame);
  if (node.how == 2) return MakeTextArray(node, frame);
  if (node.how == 3) return StoreTextElement(node, frame);
  if (node.how == 0) {
    CMString *value = TextOf(node.b, frame);
    if (value == nullptr) return false;
    ctx_->ReleaseObject(AsText(frame[node.a]));
    frame[node.a] = reinterpret_cast<int64_t>(value);
    return true;
  }
  CMString *held = nullptr;
  SSystem::SString converted;
  const SSystem::SString *tail = TailOf(node.b, node.c == 1, frame, held, converted, true);
  // The slot's String is read only after the value: "s += f(s)" sees s as it was. One that
  // holds none is the walker's.
  CMString *text = AsText(frame[node.a]);
  if (text == nullptr) failed_ = true;
  const bool appended = tail != nullptr && text != nullptr && AppendTail(text, *tail);
  frame[node.a] = reinterpret_cast<int64_t>(text);
  ctx_->ReleaseObject(held);
  return appended;
}

bool CMCompiledFunction::OwnTextResult(int64_t &value) const {
  CMString *text = AsText(value);
  if (text->GetReferenceCount() == 1) return true;
  CMString *copy = text->JoinedWith(ctx_, SSystem::SString());
  ctx_->ReleaseObject(text);
  if (copy == nullptr) {
    FailText();
    return false;
  }
  value = reinterpret_cast<int64_t>(copy);
  return true;
}

}  // namespace Calmeth
