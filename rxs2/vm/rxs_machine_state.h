// The state of one run of the dispatch loop and the operand helpers its handlers share.
#pragma once

#include <cstdint>
#include <exception>

#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_variant.h"
#include "rxs2/vm/rxs_code_format.h"

namespace RXS {

class tRXSObjectProxy;
class tRXSArrayObject;

// The record an operand names: operands of the code the machine runs are byte offsets.
inline tRXSVariant &RegisterAt(tRXSVariant *base, int32_t bytes) {
  return *reinterpret_cast<tRXSVariant *>(reinterpret_cast<char *>(base) + bytes);
}
inline const tRXSVariant &RegisterAt(const tRXSVariant *base, int32_t bytes) {
  return *reinterpret_cast<const tRXSVariant *>(reinterpret_cast<const char *>(base) + bytes);
}

// The objthis of an operation on an object value in a frame: its context, else the frame's
// this, else the object itself.
inline iRXSDispatch2 *EffectiveThisOf(const tRXSVariant *base, const tRXSVariant &v) {
  if (v.Context()) return v.Context();
  if (iRXSDispatch2 *t = base[kThisRegister].Object()) return t;
  return v.Object();
}

struct tRXSMachineRun {
  tRXSInterCodeContext *Context;
  tRXS *Engine;
  tRXSVariant *Base;
  const int32_t *Code;  // the context's RunWords
  const int32_t *Ip;
  tRXSVariant **Args;
  int32_t ArgCount;
  tRXSVariant *Result;
  bool InTry;
  // No default values: the loop keeps records for the calls it runs itself, filled as each
  // is first used and then, as each call starts, in the fields that change.
  bool Flag;
  bool Done;
  // For a plain call the loop runs (tRXSInterCodeContext::tFrameScalars): its frame can hold
  // nothing but numbers and voids, or nothing else but in the values its reads may write; with
  // kFrameLendsArguments beside, its argument registers hold values the caller lent uncounted.
  uint8_t ScalarFrame;
  // What the this-proxy register holds for the whole run (tRXSInterCodeContext::tProxyHolds):
  // the global object or another, where the code never writes the register (ThisProxyStays), so
  // an access by name on it needs no look at it; unknown otherwise.
  uint8_t ProxyHolds;
  // Read only with Proxy set, and written with it: the caller holds this in a register for the
  // whole call, and the this registers and the proxy hold it with no count of their own (the
  // proxy's count on the global object stays).
  bool ThisLent;
  // The context's constants, which the loop reads through the record it runs: a call and its
  // return then have no pointer of their own to keep.
  const tRXSVariant *Constants;
  // For a call the loop runs itself, in the callee's record: the count taken on a function
  // reached through a member (a store to the member during the call may let go of it), given
  // back as the call returns; null for a function a register of the caller holds.
  tRXSInterCodeContext *Held;
  // In the caller's record, while a call the loop runs is under way: the call instruction's
  // words, which the return steps past.
  int32_t CallWords;
  // For a call the loop runs with a this other than the global object, in the callee's record:
  // the this-proxy its this-proxy register holds, whose objects go as the call returns; null
  // otherwise.
  tRXSObjectProxy *Proxy;

  // Operand k (1 = the word after the opcode) as a register or a constant.
  tRXSVariant &R(int k) const { return RegisterAt(Base, Ip[k]); }
  const tRXSVariant &K(int k) const { return RegisterAt(Context->Constants.data(), Ip[k]); }
  int32_t Position() const { return int32_t(Ip - Code); }
  iRXSDispatch2 *This() const { return Base[kThisRegister].Object(); }
  // The objthis of an operation on an object value: its context, else this, else itself.
  iRXSDispatch2 *EffectiveThis(const tRXSVariant &v) const { return EffectiveThisOf(Base, v); }
};

using tRXSHandler = void (*)(tRXSMachineRun &);

// The handlers of the call and member instructions (the others live with the loop).
void RunCallInstruction(tRXSMachineRun &run);
void RunGetByName(tRXSMachineRun &run);
void RunSetByName(tRXSMachineRun &run);
void RunGetByKey(tRXSMachineRun &run);
void RunSetByKey(tRXSMachineRun &run);
void RunGetProperty(tRXSMachineRun &run);
void RunSetProperty(tRXSMachineRun &run);
void RunDelete(tRXSMachineRun &run);
void RunTypeOfMember(tRXSMachineRun &run);
// The loop's first try at gpi and the spi forms (operands at ip[1..3]): an Array element by
// integer key, read or replaced in place as the Array's own operation would, and for gpi a
// Dictionary's member by a text key read as the keyed read reads it. False where the handler
// must run.
bool ReadArrayElementInPlace(tRXSVariant *base, const int32_t *ip);
bool WriteArrayElementInPlace(tRXSVariant *base, const int32_t *ip);
// The element an Array (of the class itself) holds at the integer key in the register of
// `keyWord`, when the element lies inside it and is no object; else null.
tRXSVariant *ScalarArrayElement(tRXSVariant *base, int32_t targetWord, int32_t keyWord);
// What a compound step on an element changes in place, its operands at ip[1..4] (the result,
// the target, the key, then the operand of a binary step): a number an Array holds at an
// integer key (ScalarArrayElement), or a Dictionary's member by a text key that holds a number
// making the step's in-place case, the result going into a register that holds no reference
// or nowhere, counted as changed as the Dictionary's own operation counts it. Null otherwise.
enum tEntryStep : int32_t {
  kEntryNumbersOfOneKind,  // + - *: two integers or two reals
  kEntryIntegers,          // & | ^: two integers
  kEntryIncrement,         // ++ --: any number
};
tRXSVariant *ElementToChange(tRXSVariant *base, const int32_t *ip, tEntryStep step);
// The loop's first try at gpd and spd (operands at ip[1..3], the name a constant) on an object
// other than the global object: a member that holds no object, of a custom object or class
// instance, itself or as the this of a running method, read or replaced as its own operation
// would. False where the handler must run.
bool ReadMemberInPlace(tRXSVariant *base, const tRXSVariant *constants, const int32_t *ip);
// The same read into the register of `outWord` rather than the instruction's own.
bool ReadMemberInPlaceInto(tRXSVariant *base, const tRXSVariant *constants, const int32_t *ip, int32_t outWord);
bool WriteMemberInPlace(tRXSVariant *base, const tRXSVariant *constants, const int32_t *ip);
// The rest of ReadMemberInPlace's read once its first look has found the class instance's
// member that holds `value`: into `out` as that read gives it. False, with nothing written,
// where the handler must read it.
bool ReadFoundMemberInPlace(const tRXSVariant &value, tRXSVariant &out);
// ReadMemberInPlace's read of an Array in the register, by the name constant `name`.
bool ReadArrayMemberInPlace(tRXSArrayObject &array, const tRXSVariant &name, tRXSVariant &out);
// A member of the global object that holds an object, read into `out` as ReadMemberInPlace
// reads it (an object that reads as itself: a top-level Array, instance or class); false, with
// nothing written, for any other value, which the handler reads.
bool ReadGlobalObjectInPlace(const tRXSVariant &value, tRXSVariant &out);
// The value of the member gpd (operands at ip[1..3], the name a constant) reads on an object
// other than the global object, where ReadMemberInPlace may read it; else null.
const tRXSVariant *MemberValueInPlace(tRXSVariant *base, const tRXSVariant *constants, const int32_t *ip);
// The value of the member the gpd at `ip` reads where ReadMemberInPlace's first look finds it:
// a member of a class instance (in the register, or first behind a method's this-proxy) that
// its name record names among its bucket's first links. Null for anything else.
const tRXSVariant *HeadMemberValueInPlace(const tRXSVariant *base, const tRXSVariant *constants, const int32_t *ip);
// The fused gpd %r, %h.*n then gpi %t, %r.%k (operands at ip[1..3] and ip[5..7]) where the
// member holds `value`: an Array of the class itself read into %r as the in-place member reads
// read it, then its element at the key into %t as ReadArrayElementInPlace reads it. Nothing it
// does runs script. The words done: 8 for both, 4 for the member read alone (the element read
// is left to the gpi), 0 for nothing done.
int32_t ReadMemberArrayElement(tRXSVariant *base, const tRXSVariant &value, const int32_t *ip);
// The same where %r is written over before any read: where both reads are done the Array stays
// where the member holds it (what %r held is let go of, as the member read would, where that
// runs nothing) and %r is left holding no count.
int32_t ReadMemberArrayElementOverDead(tRXSVariant *base, const tRXSVariant &value, const int32_t *ip);
// The fused gpd %r, %h.*n, gpi %t, %r.%k then cp %x, %t (operands at ip[1..3], ip[5..7] and
// ip[9..10]) where %r and %t are written over before any read and the member holds `value`: where
// %t holds no count and `value` is an Array as itself with an element at the integer key that is
// a number, a text or an instance or Array as itself, and letting go of what %r held runs
// nothing, the element into %x, the Array left where the member holds it (11, the words done);
// where letting go of what %x holds might run something, the element into %t instead, the copy
// left to run (8). 0 for anything else, with nothing changed but %r let go of.
int32_t ReadMemberElementIntoVariable(tRXSVariant *base, const tRXSVariant &value, const int32_t *ip);
// The fused gpd %r, %h.*n then spi %r.%k, %v (operands at ip[1..3] and ip[5..7]) where the
// member holds `value`, an Array of the class itself: the Array into %r as ReadMemberArrayElement
// counts it (left where the member holds it, what %r held let go of, where `heldDead`: %r is
// written over before any read), then the store as WriteArrayElementInPlace makes it, where
// that neither grows the Array nor lets go of an element's last count. 8, or 0 with the element
// untouched (the member read and the store then run one by one).
int32_t WriteMemberArrayElement(tRXSVariant *base, const tRXSVariant &value, const int32_t *ip, bool heldDead);
// An element that holds an instance or Array as itself read into `out` as the in-place element
// read counts it, where letting go of what `out` held runs nothing (a number, void, that object,
// or an instance or Array whose counts there are not its last); false, with nothing written, for
// anything else.
bool ReadOwnObjectElement(const tRXSVariant &element, tRXSVariant &out);
// The fused gpi %t, %a.%k then gpd %o, %t.*n (operands at ip[1..3] and ip[5..7]) where the
// element is `element`, a class instance: the element into %t as the in-place element read
// counts it, then the member read from the instance as ReadMemberInPlace reads it, where it
// holds no object.
// Nothing it does runs script. The words done: 8 for both, 4 for the element read alone (the
// member read is left to the gpd), 0 for nothing done.
int32_t ReadElementMemberInPlace(tRXSVariant *base, const tRXSVariant *constants, const tRXSVariant &element,
                                 const int32_t *ip);
// A register written over before any read let go of as a read into it would, where that runs
// nothing (a number, void, null, or an instance or Array whose counts there are not its last):
// true, the register left holding no count. False, with nothing changed, for anything else.
bool LetGoOfDeadRegister(tRXSVariant &r);
// `stored` put into the Array's element `slot` (ElementInside) as WriteArrayElementInPlace puts
// it, where that lets go of no element's last count (nothing runs); false, with nothing
// changed, for anything else.
bool StoreOverArraySlot(tRXSArrayObject &array, tRXSVariant &slot, const tRXSVariant &stored, iRXSDispatch2 *objthis);
// The same for spde and spds, which make the member when it is not there.
bool WriteEnsuredMemberInPlace(tRXSVariant *base, const tRXSVariant *constants, const int32_t *ip);
// The value of the member a call by the constant `name` on `holder` reaches (calld), where the
// machine may read the holder's member table itself (as ReadMemberInPlace); null for anything
// else. The value stays valid only until anything else runs. A class member the holder has not
// bound to itself yet is answered unbound, with `boundTo` set to the holder (else null).
const tRXSVariant *MemberValueByName(const tRXSVariant &holder, const tRXSVariant &name, iRXSDispatch2 *&boundTo);
// A call by name (calld, operands at ip[1..4], the arguments' registers from ip[5]) of an
// Array's own "push", "pop" or "add" on an Array in a register: the method's function runs on
// it as the general call would run it, with no look-up of the method or argument list set up;
// a failure raises as there. False, with nothing done, for any other call, which the handler
// takes.
bool CallArrayMethodInPlace(tRXSVariant *base, const tRXSVariant *constants, const int32_t *ip);
// The member the by-name form of an operator (op %r, %holder.*name, %x) changes, where the
// machine may read the holder's member table itself and the member holds no object (so no
// property stands behind it); else null. The same as ScalarArrayElement for a member.
tRXSVariant *ScalarMember(tRXSVariant *base, const tRXSVariant *constants, const int32_t *ip);
// gpi and gpis under the flags given, for a caller whose opcode word is not the instruction's.
void RunGetByKeyWithFlags(tRXSMachineRun &r, uint32_t flags);
// gpd and gpds the same way.
void RunGetByNameWithFlags(tRXSMachineRun &r, uint32_t flags);
// The by-name, by-key and property forms of inc, dec and the binary families.
void RunMemberOperator(tRXSMachineRun &run, uint32_t code);

// The fused gpi %t, %a.%k then cp %x, %t (operands at ip[1..3] and ip[5..6]) where %t is
// written over before any read: where %t holds no count and %a holds an Array as itself with an
// element at the integer key, that element into %x, where neither letting go of what %x held
// nor the read runs anything (an instance or Array held as itself whose counts there are not
// its last, the null object, a text, a number) and the element is a value the in-place element
// read reads itself. False, with nothing changed, for anything else (the read and the copy then
// run one by one). Out of line, so the run loop's own code and frame stay as they were.
bool ReadElementIntoVariable(tRXSVariant *base, const int32_t *ip);
// Assign for the loop's register writes of a value that holds a reference or over a register
// that holds one: an object of a class the machine knows (an Array, a class instance, ...)
// whose counts are not its last is let go of, and such an object is counted, inline; the rest
// as Assign does it.
void ReplaceRegisterValue(tRXSVariant &out, const tRXSVariant &value);
// The message a native error (a C++ exception other than the engine's) raises in script.
tRXSString NativeErrorMessage(const std::exception &e);
// The type name `typeof` gives.
tRXSString TypeNameOf(const tRXSVariant &v);
// The object of a value that must be an object and not null.
iRXSDispatch2 *RequireObject(const tRXSVariant &v);
// Stops the run when the host asked for it.
inline void CheckStop(const tRXS *engine) {
  if (engine->ScriptStopRequested()) throw eRXSSilent();
}
inline void CheckStop(const tRXSMachineRun &run) { CheckStop(run.Engine); }

}  // namespace RXS
