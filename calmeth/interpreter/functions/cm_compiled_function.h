// A script function whose body only works on whole numbers, compiled when the walker calls it
// and run on machine words: its long parameters and locals in a frame of words, the longs it
// reads from outside (its this's members, globals) read once, `if`/`else`, `while`, `for`
// (nested too), `return`, stores, steps and compound assignments of its frame, arrays of
// `long` or `boolean` it makes for itself (`new long[n]`) and only indexes, and calls of such
// functions (recursion included) made straight from the compiled form. Nothing it does can be
// seen outside the call (its arrays never leave it), so a call it cannot finish (a zero
// divisor, an index outside an array, a depth the walker's nesting bounds might not reach, a
// stop) leaves nothing behind and the walker runs the body itself, raising what it raises.
// A method's or constructor's body is compiled once for the instance layout it works on
// (CompileMethod, kept by the context's CMCompiledCache): its this's long members are read
// and stored by their index in the layout, each store kept to be undone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/number/cm_integer.h"
#include "cm_undo_records.h"

namespace SSystem {
class SString;
}

namespace Calmeth {

class CMArray;
class CMClass;
class CMFunctionObject;
class CMCodeStream;
class CMCode;
class CMCodeSymbol;
class CMContext;
class CMDynamicObject;
struct CMMemberEntry;
class CMFunctionPrototype;
class CMInstanceLayout;
class CMNumber;
class CMObject;
class CMParenthesis;
class CMPointer;
class CMScriptInstance;
class CMString;

class CMCompiledFunction {
 public:
  static constexpr uint32_t kMaxFunctions = 8;
  static constexpr uint32_t kMaxNodes = 512;
  static constexpr uint32_t kMaxSlots = 32;
  static constexpr uint32_t kMaxArguments = 8;

  // The body of the prototype the walker is about to run, its scopes pushed: true when it
  // compiles and runs whole, with its result (a long Integer, one reference, or null for a
  // return of nothing); false with nothing run, nothing changed and nothing raised.
  static bool TryRun(CMContext *ctx, CMFunctionPrototype *prototype, CMObject **arguments, uint32_t count,
                     CMObject *&result);
  // For a compiled loop that calls the function over its parameters alone, at nesting levels
  // past the context's now: its names found through its closure, no name read from outside
  // (the loop's rounds may change them); null when it is not of the compiled kind.
  static CMCompiledFunction *CompileForLoop(CMContext *ctx, CMFunctionPrototype *prototype, uint32_t nesting);
  // A method or constructor body over an instance of the layout, kept by the context's
  // cache and run on every call: its Integer parameters (narrowed to their kinds, only read
  // unless long) and those of a script class (read as "other.member"), this's Integer members
  // by their index in the layout (by name or as "this.name"), "super(...)", a long or boolean
  // result. It calls nothing else and reads no other names, so that what it was compiled to
  // stays true. Null when the body is not of that kind.
  // A plain function's body over whole numbers and objects, kept by the context's cache;
  // null when it is not of the compiled kind.
  static std::unique_ptr<CMCompiledFunction> CompileFunction(CMContext *ctx, CMFunctionPrototype *prototype);
  static std::unique_ptr<CMCompiledFunction> CompileMethod(CMContext *ctx, CMFunctionPrototype *prototype,
                                                           CMInstanceLayout *layout);
  // The walker's call of the method on the object, before its scopes are pushed: true when
  // it ran compiled and whole, with its result (a long Integer or a Boolean, one reference,
  // or null); false with nothing changed and nothing raised.
  static bool TryRunMethod(CMContext *ctx, CMFunctionPrototype *prototype, CMObject *object, CMObject **arguments,
                           uint32_t count, CMObject *&result);
  // A loop of the walker's (for or while, at the top level too) whose condition, body and
  // step compile: the names it reads from outside bound once as the walker's lookup finds
  // them at the loop (whole-number variables stored in place, objects, arrays of whole
  // numbers or of objects), its own declarations in a frame, methods called on objects found
  // by their class at each call (compiled over the object's layout). Each round runs whole or
  // is undone and handed to the walker. Null when any of it is not of the compiled kind.
  static std::unique_ptr<CMCompiledFunction> CompileRounds(CMContext *ctx, CMCodeStream &condition,
                                                           CMCodeStream &step, CMCodeStream &body);
  enum class Rounds {
    kEnded,     // the condition failed
    kWalkOne,   // a round the compiled form cannot finish, undone: the walker's
    kWalkRest,  // values became shared: the rest is the walker's
  };
  // Runs rounds from the condition on.
  Rounds RunRounds();
  // How many rounds the last RunRounds finished.
  uint32_t RoundsRun() const { return roundsRun_; }
  // After a walked round: whether every name read still finds what it found (else the rest
  // is walked); the arrays' lengths are read again.
  bool StillBound();
  // The function over its arguments; false when the call cannot finish (nothing happened).
  bool Run(const int64_t *arguments, int64_t &result) const;
  uint32_t GetParameterCount() const { return functions_[0].parameters; }

  ~CMCompiledFunction();
  CMCompiledFunction(const CMCompiledFunction &) = delete;
  CMCompiledFunction &operator=(const CMCompiledFunction &) = delete;

 private:
  enum Op : uint8_t {
    kSlot,
    kConstant,
    kArithmetic,
    kDivide,  // division or remainder: a zero divisor fails the call
    kCompare,
    kAnd,
    kOr,
    kNot,
    kCall,
    kArgument,  // one of a call's, listed after it: its node in a
    // Statements: the next statement of a list in next.
    kReturn,
    kStore,
    kIf,
    kCallStatement,  // a: the call, its result dropped; how 1: a map's put (cm_compiled_text.cpp)
    // kStore: how 0 a long, else a narrower Integer kind plus one, the value narrowed to it.
    // A for or a while: a: the condition (-1: none), b: the body, c: the step (-1: none); a
    // for's start is the statement before it. How 1: a do loop, its condition after each round.
    kFor,
    kElementStore,  // a: the array's slot, b: the index, c: the value; how: the element kind
    kNewArray,      // a: the array's slot, b: the length; how: the element kind
    kMemberStore,   // a: the member's index in the layout, b: the value; how: 1 a Boolean
    // "super(arguments);" of a method: b: its first argument, c: the count; constant: the
    // serial of the base class's constructor it was read for.
    kSuperCall,
    // "return new C(arguments);" of a method returning an object: a: its entry in made_, b:
    // its first argument, c: the count.
    kReturnNew,
    // A function's objects: a: the reference slot, b: the value (a reference node).
    kReferenceStore,
    // "slot.member = value;": a: the object's slot, b: its entry in others_, c: the value, a
    // reference node for a member that holds an object (how 1), else a long.
    kObjectMemberStore,
    // "this.member = value;" of a member that holds an object: a: its index in the layout,
    // b: the value (a reference node).
    kMemberReferenceStore,
    // A String local's store: a: its slot (-1: constant is the variable outside the frame,
    // a pointer), b: the value (a text node, or a long one for an append, c 1); how 1: "+=".
    // How 2: a String[] of the frame's own made, b its length; how 3: a text stored into one
    // of its elements, b the index, c the value; how 4: a map of the frame's own made,
    // constant the class name's symbol; how 5: a String local declared without a value, its
    // slot emptied; how 6: a text stored into an element of a String[] outside the frame.
    kTextStore,
    // A loop's own "return": the round is handed to the walker, which returns.
    kWalkRound,
    // Expressions again, listed after the statements so that the statements' switch stays
    // dense.
    kElement,  // a: the array's slot, b: the index; how: the element kind
    kTruth,    // true or false
    kMember,   // a: the member's index in the layout; how: 1 a Boolean
    kObjectMember,  // a: the object parameter's slot, b: its entry in others_
    // References (a function's only): null, a slot of kReference kind (kSlot, how 1), and an
    // object's member that holds one (a: the object's slot, b: its entry in others_).
    kNull,
    kReferenceMember,
    kIsNull,  // a: a reference node; how 1: "!= null", how 2: a: a String parameter's read
    // "new C(arguments)" in a function: a: its entry in made_, b: its first argument, c: the
    // count.
    kNew,
    // A loop's, over the names it binds: a whole-number variable's value (a: its slot), the
    // object a variable leads to (a: its slot), an object array's element (a: its slot, b: the
    // index), a method's call (a: the object's node, b: its first argument, c: the count;
    // constant: its entry in sites_; how: 0 a long, 1 a truth, 2 an object) and the member of
    // an object (a: the object's node, b: its entry in others_; how 2: an object).
    kBoundRead,
    kBoundTarget,
    kObjectElement,
    kMethodCall,
    kFieldOf,
    // Statements of a loop: a store into a bound variable (a: its slot, b: the value; how 1:
    // a variable of an object, the value a reference node), a
    // method call whose result is dropped (a: the call).
    kBoundStore,
    kMethodStatement,
    // A method's member that leads to an array of objects: its element (a: the member's
    // index in the layout, b: the index), and a store of an object into one (c: the value).
    kMemberElement,
    kMemberElementStore,
    // Texts (cm_compiled_text.cpp): how is the TextOp, a, b, c its operands.
    kText,
    // "break;" (how 1) or "continue;" of the loop around it.
    kLoopExit,
    // "(int)value" and the other Integer casts: a: the value; how: the kind it is narrowed to.
    kNarrow,
    // A method's member that leads to an object of a script class: the object (a: the
    // member's index in the layout; a reference node), the member of that object (b: its entry
    // in others_; how 1: one that holds an object, a reference node, else a long), and a store
    // into that member (c: the value; a statement).
    kMemberTarget,
    kMemberField,
    kMemberFieldStore,
    // A method's doubles (cm_compiled_reals.cpp), their bits in the words: a long made a
    // double (a: the long node), and a double's arithmetic (how: the CMArithmetic, + - * /).
    // Double operands otherwise: a constant of how 5, a slot of how 4, a member (kMember)
    // and a member's member (kMemberField) of how 2.
    kToReal,
    kRealArithmetic,
    // A method's member that leads to an array of whole numbers or truths (how 1): its
    // element (a: the member's index in the layout, b: the index), and a store into it (c:
    // the value), the element's value before kept as a member's is. How 2: an element of a
    // member's double[], read alone (in its double form; any other is the walker's).
    kMemberNumber,
    kMemberNumberStore,
    // Two sides of which one at least is a double, compared as doubles (a: the left, b: the
    // right, a long one made a double; how: the CMComparison), a truth.
    kRealCompare,
    // A kMixedReal local read by an expression of doubles (a: its slot): how 0 fails the call
    // in its 32-bit form, how 1 reads either form as a double, where the other side of its
    // operator is a double (the class's arithmetic of the two is a double's either way).
    kMixedRead,
    // Math's function of one double (constant: the function its native calls) of a: a double.
    kRealMath,
    // "name.length()" of an array handed over of whole numbers, truths or doubles (a: its
    // slot; how: its kind): the count of its elements made, a long.
    kArrayLength,
    // A statement: "switch (a) { ... }" of a whole number, its block's statements and labels
    // listed from b, c its "default:" label (-1: none); a label (how 0 "case constant:", 1
    // "default:") does nothing as it is passed.
    kSwitch,
    kCaseLabel,
    // "a ? b : c" (a: the condition, a truth; b and c: the values, of one sort): how 0 a
    // long, 1 a truth, 2 a text (the one String its branch gives).
    kSelect,
    // "+", "-" or "*" of doubles (how: the CMArithmetic) where a side may be whole in the
    // walker (a double local still in its 32-bit form, read by a kMixedRead of how 2, or a long
    // made a double): the walker's Integer arithmetic while both sides are whole, which the
    // doubles give exactly within 2^53 (else the call fails); its parent, a double operator
    // with a side that is surely a double, takes the result as a double either way.
    // constant: each side's sort, two bits each (0 a double, 1 whole, 2 as it was read).
    kMixedArithmetic,
    // A long slot plus a whole-number constant (a: the slot; constant: the addend, a
    // subtrahend negated), wrapping: "i + 1", "i - 1", a loop's step. Read as an operand.
    kSlotPlusConstant,
    // Integer arithmetic (division and remainder too) or a comparison (how 1, a truth) of two
    // plain sides, run by a handler made for its operator and its sides' sorts: a and b: the
    // left and right side's slots, constant: a constant side's value.
    kLeaf,
    // An element of the array another object's member leads to ("s.marks[k]"): the array (a:
    // the object, a reference node; b: its entry in others_; constant: the element class the
    // member is declared of; how 1: a store's, the member not const), the element (a: the
    // array's node, b: the index; how: 0 a whole number, 1 a truth, 2 a double's bits) and a
    // store into one (c: the value, a statement).
    kFieldArray,
    kFieldNumber,
    kFieldNumberStore,
    // An element of the array of objects another object's member leads to ("s.items[k]"), a
    // reference node: a: the array's kFieldArray node (constant: the element class), b: the index.
    kFieldObject,
    // A store into the whole-number member of an object read by a node (a: the object, a
    // reference node; b: its entry in others_; c: the value), a statement.
    kFieldStore,
    // A method's own object, a reference node: what "name(...)" of one of its class's methods
    // is called on.
    kSelf,
  };
  // The sides of a kLeaf: a long slot (a narrower one read sign-extended), a whole-number
  // constant, or a loop's whole-number variable from outside.
  enum LeafSide : uint8_t { kLeafSlot, kLeafConstant, kLeafBound };
  // What a frame slot holds: a long, an array of the call's own, or an array handed to the
  // first function (the index of its SharedArray).
  // A method's parameter of a script class holds the instance it was handed (kObject); one of
  // a narrower Integer kind, its value narrowed, is only read (kNarrowSlot).
  // A function's parameter or local of a script class holds its instance or null, unheld
  // (kReference): nothing the call does lets an object go before its end.
  enum Kind : uint8_t {
    kLongSlot,
    kBooleanArray,
    kLongArray,
    kSharedIntegers,
    kSharedBooleans,
    kObject,
    kNarrowSlot,
    kReference,
    // A loop's names from outside: an Integer variable (the slot holds it), a variable of an
    // object (the slot holds the variable), an array of objects (as kSharedIntegers).
    kBoundInteger,
    kBoundReference,
    kSharedObjects,
    // A String parameter or local of a plain call: a String, one reference the frame holds
    // (a parameter's is its argument's, taken again).
    kTextSlot,
    // A String[] parameter of a plain call: the array its argument holds, only read.
    kTextArray,
    // A HashMap parameter of a plain call: the map its argument holds, only read.
    kMapSlot,
    // A boolean local: 0 or 1, read as a truth.
    kTruthSlot,
    // A method's or a loop's double parameter or local: a double's bits.
    kRealSlot,
    // A loop's double variable from outside (the slot holds its Number), read and stored in
    // its double form alone: one in its 32-bit form makes the round the walker's.
    kBoundReal,
    // A loop's double[] from outside (as kSharedIntegers), its elements read and stored by
    // the expressions of doubles alone, each a double Number (one in its 32-bit form, or not
    // made yet, makes the round the walker's).
    kSharedReals,
    // A double local declared with a whole number ("double s = 0;"), which starts it in its
    // 32-bit form: its slot holds the value as a double's bits and the next slot the form (1:
    // the 32-bit one) until a double is stored. It takes doubles alone.
    kMixedReal,
    // A loop's boolean variable from outside (the slot holds its Boolean), read as a truth and
    // stored as the walker's "=" stores one; one in any other form makes the round the walker's.
    kBoundTruth
  };
  // Plain, so that the table costs nothing until a node is made.
  struct Node {
    Op op;
    uint8_t how;
    // Its entry in kNodeHandlers, which Operand runs without the evaluator's switches; 0 for
    // none.
    uint8_t handler;
    // A text element's (kText of kTextElement): whether its index is whole-number arithmetic
    // of plain reads, which runs nothing of the script.
    bool plainIndex;
    int32_t a, b, c;  // operands; a call's function, first argument, count
    int32_t next;     // a statement's successor in its list
    // A map put's (kText of kTextMapPut): whether its value is a double, so that each put
    // need not work it out from the value's node again.
    bool realValue;
    int64_t constant;
  };
  static Node MakeNode(Op op, uint8_t how = 0, int32_t a = -1, int32_t b = -1, int32_t c = -1);
  // The node with the class its value is checked against at run time (the frame's slots are
  // each function's own, so the class cannot be looked up by slot then).
  static Node ClassNode(Node node, CMClass *cls);
  static constexpr uint32_t kMaxPresetsPerFunction = 4;
  struct Preset {
    int32_t slot;
    int64_t word;
  };
  struct Function {
    CMFunctionPrototype *prototype;
    int32_t body;  // its first statement
    uint32_t parameters;
    CMObject *held;  // the function found by name, held; null for the first
    uint32_t slots;  // its frame's size
    uint32_t arraySlots;  // a bit for each slot that holds an array
    Kind kinds[kMaxArguments];  // each parameter's
    bool returnsReference = false;  // an instance of a script class, or null
    uint32_t textSlots = 0;  // a bit for each slot that holds a String
    bool textResult = false;  // it returns a String (its kCall nodes' how 1)
    bool truthResult = false;  // a plain function's: it returns a boolean
    bool realResult = false;   // a plain function's: it returns a double (its bits)
    int32_t resultKind = 7;  // a plain function's Integer result kind, its returns narrowed to it
    // A bit for each parameter of a narrower Integer kind than long, and that kind: its
    // argument is narrowed as the parameter's assignment narrows it.
    uint32_t narrowParameters = 0;
    int32_t narrowKinds[kMaxArguments] = {};
    // The slots its frame starts with a name from outside in: a global's Integer, or the
    // index of a global array's SharedArray.
    uint32_t presetCount = 0;
    Preset presets[kMaxPresetsPerFunction] = {};
  };
  // The closure a callee's names are read through: the first function's, or (in a loop) the
  // first callee's, which every other callee shares.
  CMObject *CalleeClosure() const;
  struct Name {
    const wchar_t *name;
    int32_t slot;
    Kind kind;
    CMClass *elementClass;  // a handed array's
    // A local of a narrower Integer kind than long (int, char, ...): the kind its stores
    // narrow to, read as a kSlot of how 3; -1 for none.
    int32_t narrow = -1;
  };
  // The names from outside a plain call's functions found, each function's own.
  struct Outside {
    uint32_t function;
    Name entry;
  };
  static constexpr uint32_t kMaxOutside = kMaxFunctions * kMaxPresetsPerFunction;
  Outside outside_[kMaxOutside];
  uint32_t outsideCount_ = 0;
  // A name the walker's lookup finds outside the function read now (not a method's, nor a
  // loop's own): a whole-number variable (kBoundInteger) or an array of whole numbers or
  // truths (a shared one), bound into a slot of the function's frame on first sight; null for
  // anything else.
  const Name *OutsideOf(const wchar_t *name);
  // Values read outside the frames (globals, arrays, objects' members, maps), counted as their
  // nodes are made, and the count when the statement read now began; the functions that store
  // outside their frame (a bit each), which each calls, and those called after a value read
  // outside earlier in the same statement.
  uint32_t outsideReads_ = 0;
  uint32_t statementReads_ = 0;
  uint32_t storing_ = 0;
  uint32_t callees_[kMaxFunctions] = {};
  uint32_t heldAcross_ = 0;
  // The reads are counted by weight: a whole-number variable's apart from the others (each
  // count stays below the node limit). The functions storing anything but array elements, and
  // those called after a read other than a variable's.
  static constexpr uint32_t kVariableRead = 1;
  static constexpr uint32_t kOtherRead = uint32_t{1} << 16;
  static_assert(kMaxNodes < kOtherRead);
  uint32_t storingOthers_ = 0;
  uint32_t heldAcrossOthers_ = 0;
  static uint32_t ReadWeight(const Node &node);
  // The functions given and those that call them, directly or not.
  uint32_t CallersOf(uint32_t functions) const;
  static bool ReadsOutside(const Node &node);
  static bool StoresOutside(const Node &node);
  void NoteOutside(const Node &node);
  void NoteCall(int32_t callee, uint32_t readsBefore);
  void StartStatement() { statementReads_ = outsideReads_; }
  // Whether no call may store into what its statement read before it (the walker reads the
  // variable, element or member again when it uses it): false refuses the compiled form.
  bool ReadsStayTrue() const;
  // Before a kept body's run: its arrays' counts and lengths as they stand.
  void ReadyOutsideArrays();
  // The shared arrays' changes given back (undo) or kept, their record cleared.
  void EndArrayChanges(bool undo);
  // An array the first call was handed, its Integer or Boolean elements read and changed in
  // place. Each element's value before its first change is kept, with the count, so that a
  // call the compiled form cannot finish is undone before the walker makes it again.
  struct SharedArray {
    CMArray *array;
    CMClass *elementClass;
    uint32_t count;
    uint64_t length;  // the walker's bound on an index
    bool booleans;
    bool reals = false;  // a double[]'s (a loop's alone)
    std::vector<uint64_t> changed;  // a bit for each position changed so far
  };
  struct Undo {
    uint32_t array;
    uint32_t index;
    int64_t value;
  };
  // A member of an object a method was handed, by name: its index in the layout last met
  // (held, so that its address means that layout).
  struct OtherMember {
    const wchar_t *name;
    CMInstanceLayout *layout;
    uint32_t index;
  };
  static constexpr uint32_t kMaxOtherMembers = 16;
  // How many changes a call keeps to give back at most; past them it is the walker's.
  static constexpr size_t kMaxUndo = size_t{1} << 20;
  // Keeps the member's value before a store; false (the call failed) past kMaxUndo.
  bool KeepMember(CMObject *member, int64_t value, bool truth, bool real = false) const;
  // A member's value before a method's store, given back when the call cannot finish.
  struct MemberUndo {
    CMObject *member;  // an Integer, a Boolean when truth, a double Number when real; the array when element
    int64_t value;
    uint32_t position = 0;
    bool truth = false;
    bool real = false;
    bool element = false;  // an Integer element of the array member, by its position
  };
  // Keeps an Integer element's value before a store; false (the call failed) past kMaxUndo.
  bool KeepElement(CMArray *array, uint32_t position, int64_t value, bool real = false) const;
  static constexpr uint32_t kMaxSharedArrays = 8;
  // The class of a "return new C(...)", as the name found it when compiled (held, so that its
  // address means that class), its constructor's one overload and that compiled over the
  // instances' layout (held).
  struct Made {
    CMClass *cls = nullptr;
    const CMCodeSymbol *symbol = nullptr;
    // Whose names the class was found through: the function's closure, or (null) a loop's
    // lookup, which its record of names read keeps true between walked rounds.
    CMObject *closure = nullptr;
    uint64_t constructorSerial = 0;
    CMInstanceLayout *layout = nullptr;
    std::unique_ptr<CMCompiledFunction> constructor;
  };
  static constexpr uint32_t kMaxMade = 4;
  // An array of the call's own: its elements in one block, charged to the script heap as the
  // walker's array of that many positions is.
  struct LocalArray {
    uint64_t length;
    uint64_t charged;
    void *elements;
  };
  // kBreak and kContinue leave the statements of a loop's body for the loop to take.
  enum class Flow { kNext, kReturned, kReturnedNothing, kFailed, kBreak, kContinue };

  CMCompiledFunction(CMContext *ctx, bool fromLoop) : ctx_(ctx), fromLoop_(fromLoop) {}
  // A loop's: the rounds' frame, the names bound from outside, the condition (-1: none), the
  // body and the step (-2: none).
  bool rounds_ = false;
  int64_t roundFrame_[kMaxSlots] = {};
  static constexpr uint32_t kMaxBound = 16;
  Name bound_[kMaxBound];
  uint32_t boundCount_ = 0;
  uint32_t constantBound_ = 0;  // a bit for each bound slot of a const variable: only read
  int32_t roundCondition_ = -1;
  int32_t roundBody_ = -2;
  int32_t roundStep_ = -2;
  // The name's entry: a frame name, else (in a loop) one bound from outside, bound on first
  // sight; null for neither.
  const Name *LookUp(const wchar_t *name);
  const Name *Bind(const wchar_t *name);
  // What an object met at a method call site led to: its class and the class's method, held;
  // the layout, held; its body compiled over that layout. A class's methods are fixed by its
  // declaration: the class and layout decide.
  struct MethodTarget {
    CMClass *cls;
    CMFunctionObject *function;
    CMInstanceLayout *layout;
    CMCompiledFunction *compiled;
  };
  // A method call site of a loop: its name, its arguments, and the targets of the last few
  // classes met (a loop over a base class's and its subclasses' objects meets several), the
  // oldest replaced first.
  static constexpr uint32_t kSiteTargets = 4;
  struct MethodSite {
    const wchar_t *name;
    uint32_t count;
    uint32_t objects;        // a bit for each argument that is an object
    CMClass *resultClass;    // the method's result class as read
    MethodTarget targets[kSiteTargets];
    uint32_t replaced;       // how many targets were filled so far
  };
  static constexpr uint32_t kMaxSites = 8;
  mutable MethodSite sites_[kMaxSites] = {};
  uint32_t siteCount_ = 0;
  // The site's target for an object of the class and layout, found on first sight; null (the
  // call is the walker's) when the method is not of the compiled kind.
  const MethodTarget *TargetOf(MethodSite &site, CMClass *cls, CMInstanceLayout *layout) const;
  // ".name" or ".name(arguments)" after an object of the class; the object's node alone
  // when no "." follows; -1 refused.
  int32_t ParseObjectTail(CMCodeStream &stream, int32_t object, CMClass *cls, uint32_t depth);
  // "name(arguments)" in a method, of a method its class declares (the walker finds this's
  // methods before the names outside): a call on its own object. -1 refused.
  int32_t ParseOwnMethodCall(const wchar_t *name, CMParenthesis *group, uint32_t depth);
  // The call of the method the class declares by the name on the object's node, the group its
  // arguments. -1 refused.
  int32_t ParseMethodCall(int32_t object, const wchar_t *wide, CMParenthesis *group, CMClass *cls, uint32_t depth);
  // Whether the statement at the stream is an expression ending with a call, with no
  // assignment in it.
  static bool IsCallStatement(CMCodeStream &stream);
  // "name = value;" of a loop's variable of an object (its name read); -1 refused.
  int32_t ParseBoundReferenceStore(CMCodeStream &stream, const Name &entry, uint32_t depth, bool needsEnd);
  // A kMethodCall's call, its result (nothing for a call that gives nothing, when dropped).
  int64_t RunMethod(const Node &node, int64_t *frame, bool dropped) const;
  // "s == null" / "s != null" of a String parameter; -2 where the sides are no such test.
  int32_t TextNullTest(uint32_t code, int32_t left, int32_t right);
  static bool IsNullReference(CMObject *argument);
  // A kFieldOf's member: an Integer (how 0) or a pointer; null (the call failed) for any other.
  CMObject *FieldOf(const Node &node, int64_t *frame) const;
  // The round's changes kept for good (true) or given back (false).
  void EndRound(bool keep);
  // Lets go of the Strings the rounds' frame holds: a round's locals end with it, as the
  // walker's scope of the round ends.
  void ReleaseRoundTexts();
  // A small String a round's local held alone at the round's end waits here for the next
  // rounds' joins (no trip through the context and the heap's count); the rounds give them
  // back when they end, however they end.
  static constexpr uint32_t kSpareTexts = 4;
  bool KeepSpareText(CMString *text) const;
  void ReleaseSpareTexts() const;
  // left's text followed by tail (and last): a spare String made that join, else a new one;
  // null, raised, past the length limit or the heap.
  CMString *JoinedText(CMString *left, const SSystem::SString &tail, const SSystem::SString *last) const;
  // The kept body's note of the name just found, let go of: a loop's name it does not bind
  // is read another way, or not at all.
  void ForgetLastSeen(CMObject *value);
  void ForgetSites();
  void ForgetTarget(MethodTarget &target) const;
  bool Prepare(CMFunctionPrototype *prototype, uint32_t nesting);
  // How deep the compiled calls may go from the context's nesting now, past nesting levels;
  // false when there is no room (the walker's bound is near).
  bool BoundDepth(uint32_t nesting);
  // The first function over the walker's arguments: true when it ran whole, with its result.
  bool RunFirst(CMObject **arguments, uint32_t count, CMObject *&result);
  // A name a kept body read from the call's scopes, what it found and what that led to (both
  // held) and its whole number then; the body holds while each name finds the same.
  struct Seen {
    const wchar_t *name;
    CMObject *value;
    CMObject *target;
    int64_t constant;
    // A String variable's: the call may store into it, so only the variable counts (its
    // String is not held, so that it can grow in place as the walker grows it).
    bool live = false;
  };
  std::unique_ptr<std::vector<Seen>> seen_;
  bool recording_ = false;
  // With constants, a whole number read must also have the value it had.
  bool StillFinds(bool constants = true);
  uint32_t roundsRun_ = 0;
  // The member's index in the method's layout, -1 for none (or not a method).
  int32_t MemberOf(const wchar_t *name) const;
  // "this.name": the member's index, -1 refused.
  int32_t ParseThisMember(CMCodeStream &stream);
  // The method's Integer member at the index, null (the call failed) when it is not one.
  CMInteger *MemberAt(int32_t index, bool storing) const;
  // The same for a Boolean member, one the layout starts as a Boolean.
  CMNumber *TruthMemberAt(int32_t index, bool storing) const;
  // The Boolean of a kBoundTruth variable, null (failed) when it is in another form or const
  // for a store.
  CMNumber *BoundTruthAt(int64_t word, bool storing) const;
  // The node reading the member: a truth when the layout starts it as a Boolean.
  int32_t MemberNode(int32_t index);
  // "super(arguments);": the base class's constructor, of one overload over Integers.
  int32_t ParseSuperCall(CMCodeStream &stream, uint32_t depth);
  // The count arguments of the group, as kArgument nodes: the first's index, -1 refused. Those
  // of a bit in objects are references, the others whole numbers.
  int32_t ParseArguments(CMParenthesis *group, uint32_t count, uint32_t depth, uint32_t objects);
  // After argument i of count: the comma before the next one, or the list's end; false when neither.
  bool TakeArgumentSeparator(CMCodeStream &list, uint32_t i, uint32_t count);
  // The argument nodes after everything they are made of, in order: the first one's index, or -1.
  int32_t ListArguments(const int32_t *arguments, uint32_t count);
  // Runs a kSuperCall's constructor compiled on this, its member stores joining this call's.
  bool RunSuperCall(const Node &node, int64_t *frame) const;
  // The overload a call of count arguments takes whatever their values; null when that
  // hangs on the values.
  static CMFunctionPrototype *OverloadOf(const CMFunctionObject *function, uint32_t count);
  static uint32_t ArgumentCount(CMParenthesis *group);
  // The base class's constructor of a super call of count arguments, when it takes Integers.
  CMFunctionPrototype *SuperConstructor(uint32_t count) const;
  // The function's index, compiled on first sight; -1 when it is not of the compiled kind.
  int32_t FunctionOf(CMFunctionPrototype *prototype, CMObject *held);
  CMObject *FindInClosure(const wchar_t *name);
  bool CompileBody(uint32_t function);
  // Links the statement (a list of its own, maybe) after last, first taking it when none is.
  void AppendStatement(int32_t &first, int32_t &last, int32_t statement);
  // The statements of the stream up to its end, linked; -2 for an empty list, -1 refused.
  int32_t ParseStatements(CMCodeStream &stream, uint32_t depth);
  int32_t ParseStatement(CMCodeStream &stream, uint32_t depth);
  // A call's argument for a String[] parameter (cm_compiled_text.cpp): its node, -1 refused.
  int32_t ParseTextArrayArgument(CMCodeStream &list, CMClass *parameter);
  // Whether a node made in [from, to) calls a script function or method.
  bool CallsAmong(uint32_t from, uint32_t to) const;
  // A map's put of a whole number into an entry that leads to a long of its own: stored in
  // place; false (nothing done) for any other entry. The key's reference is let go of when
  // true.
  bool PutInPlace(CMDynamicObject *map, CMString *key, int64_t number) const;
  int32_t ReadStatement(CMCodeStream &stream, uint32_t depth);
  // The place of the innermost statement refused (for the cache's refusal note).
  static constexpr uint64_t kNoPlace = UINT64_MAX;
  uint64_t refusedAt_ = kNoPlace;
  static std::unique_ptr<CMCompiledFunction> ReadRounds(CMContext *ctx, CMCodeStream &condition, CMCodeStream &step,
                                                        CMCodeStream &body, uint64_t &refusedAt);
  // The "(condition)" of an if or a while.
  int32_t ParseCondition(CMCodeStream &stream, uint32_t depth);
  int32_t ParseExpression(CMCodeStream &stream, int32_t level, uint32_t depth);
  int32_t ParseOperand(CMCodeStream &stream, uint32_t depth);
  // The Integer kind a "(int)" group casts to, -1 for a group that is no such cast.
  int32_t CastKindOf(CMParenthesis *group) const;
  // The Integer kind a whole-number node's value is of, as the walker makes it (7 for a
  // long); -1 where it is not known when the code is read.
  int32_t SureIntegerKind(int32_t node) const;
  int32_t ParseCall(const wchar_t *name, CMCodeStream &arguments, uint32_t depth);
  int32_t Combine(uint32_t code, int32_t left, int32_t right);
  // The new value of whole-number target `load` under `code`: one step on for ++ and --, the
  // operator's result for a compound store; -1 for what the walker keeps (truths, "/=").
  int32_t SteppedOrCompound(uint32_t code, int32_t load, CMCodeStream &stream, uint32_t depth, bool truths);
  int32_t SlotOf(const wchar_t *name) const;
  // The visible name's entry, null for a name of no slot.
  const Name *NameOf(const wchar_t *name) const;
  // A new slot of the function read, named from here to the end of its scope; -1 when full.
  int32_t DeclareSlot(const wchar_t *name, Kind kind);
  // "long x = v;", "boolean[] a = new boolean[n];" and the like at the stream, its ";"
  // consumed when needsEnd; -1 refused.
  int32_t ParseDeclaration(CMCodeStream &stream, uint32_t depth, bool needsEnd);
  // Whether the name is read in what is left of the statement at the stream: a declaration's
  // value reads the name it declares (its start value), not an outer one.
  static bool MentionsName(CMCodeStream &stream, const wchar_t *name, uint32_t depth);
  // A store, step or compound assignment of a local or of an element of a local array.
  int32_t ParseAssignment(CMCodeStream &stream, uint32_t depth, bool needsEnd);
  int32_t ParseFor(CMCodeStream &stream, uint32_t depth);
  // How many switch blocks the statement read is inside, in the body read: a break may stand
  // there too.
  uint32_t switchDepth_ = 0;
  // "switch (value) { case c: ... default: ... }" of Integer literal labels: -1 refused.
  int32_t ParseSwitch(CMCodeStream &stream, uint32_t depth);
  // How many loops the statement read is inside, in the body read: where a break or a
  // continue may stand.
  uint32_t loopDepth_ = 0;
  // A loop's body, one loop deeper.
  int32_t ParseLoopBody(CMCodeStream &stream, uint32_t depth);
  // true and false where nothing the walker's lookup reaches defines them.
  bool IsLiteralName(const wchar_t *name);
  // What the walker's lookup finds by the name from the call's scopes, one reference; null
  // for nothing or an error (left to the walker to raise).
  CMObject *Find(const wchar_t *name);
  void NoteSeen(const wchar_t *name, CMObject *value);
  int32_t AddNode(const Node &node);
  bool IsTruth(int32_t node) const;

  // The common nodes (arithmetic, comparisons) worked out here with few registers to keep;
  // every other in EvaluateNode.
  int64_t Evaluate(int32_t node, int64_t *frame) const;
  int64_t EvaluateNode(int32_t node, int64_t *frame) const;
  // The handlers of the common nodes: each runs its node without the evaluator's switches
  // and saved registers. Entry 0 is none; the kLeaf ones follow it (1 plus LeafHandlerIndex),
  // then those of kMemberNumber (a whole number's) and kElement (a handed array's Integer).
  using NodeHandler = int64_t (*)(const CMCompiledFunction &, const Node &, int64_t *);
  // A kLeaf's operator: the CMArithmetic, then the CMComparison past the last of those.
  static constexpr uint32_t kLeafOperators = 11 + 6;
  static constexpr uint32_t LeafHandlerIndex(uint32_t op, uint32_t left, uint32_t right) {
    return (op * 3 + left) * 3 + right;
  }
  static constexpr uint32_t kLeafHandlers = kLeafOperators * 9;
  static constexpr uint8_t kMemberNumberHandler = kLeafHandlers + 1;
  static constexpr uint8_t kSharedIntegerHandler = kLeafHandlers + 2;
  // A handed array's double element, and the double arithmetic of "* + - /" (by the
  // CMArithmetic's value, kMultiply first).
  static constexpr uint8_t kSharedRealHandler = kLeafHandlers + 3;
  static constexpr uint8_t kRealArithmeticHandler = kLeafHandlers + 4;
  static constexpr uint32_t kRealArithmeticHandlers = 4;
  // A handed array's length ("xs.length()", read in a loop's every condition).
  static constexpr uint8_t kArrayLengthHandler = kLeafHandlers + 4 + kRealArithmeticHandlers;
  // Whole-number arithmetic and comparisons over any other sides (an element, a member, a
  // node of their own), by the kLeaf operator: Operand's call of the evaluator, its switches
  // and saved registers were most of what such a node cost.
  static constexpr uint8_t kBinaryHandler = kArrayLengthHandler + 1;
  // "&&", "||", "!" and a cast to a narrower whole number ("(int)(seed / 65536 % 8)"), by
  // their Op's order in that list.
  static constexpr uint8_t kLogicalHandler = kBinaryHandler + kLeafOperators;
  static constexpr uint32_t kNodeHandlerCount = kLogicalHandler + 4;
  static_assert(kNodeHandlerCount <= 256);
  template <uint32_t kOp>
  int64_t ApplyBinary(int64_t left, int64_t right) const;
  template <uint32_t kIndex>
  static int64_t RunLeaf(const CMCompiledFunction &self, const Node &node, int64_t *frame);
  static int64_t RunMemberNumber(const CMCompiledFunction &self, const Node &node, int64_t *frame);
  static int64_t RunSharedInteger(const CMCompiledFunction &self, const Node &node, int64_t *frame);
  static int64_t RunSharedReal(const CMCompiledFunction &self, const Node &node, int64_t *frame);
  template <uint32_t kOperator>
  static int64_t RunRealArithmetic(const CMCompiledFunction &self, const Node &node, int64_t *frame);
  static int64_t RunArrayLength(const CMCompiledFunction &self, const Node &node, int64_t *frame);
  template <uint32_t kOp>
  static int64_t RunBinary(const CMCompiledFunction &self, const Node &node, int64_t *frame);
  static int64_t RunAnd(const CMCompiledFunction &self, const Node &node, int64_t *frame);
  static int64_t RunOr(const CMCompiledFunction &self, const Node &node, int64_t *frame);
  static int64_t RunNot(const CMCompiledFunction &self, const Node &node, int64_t *frame);
  static int64_t RunNarrow(const CMCompiledFunction &self, const Node &node, int64_t *frame);
  template <size_t... kIndices, size_t... kOps>
  static constexpr std::array<NodeHandler, kNodeHandlerCount> NodeHandlersOf(std::index_sequence<kIndices...>,
                                                                               std::index_sequence<kOps...>) {
    return {nullptr,           &RunLeaf<kIndices>..., &RunMemberNumber,     &RunSharedInteger, &RunSharedReal,
            &RunRealArithmetic<0>, &RunRealArithmetic<1>, &RunRealArithmetic<2>, &RunRealArithmetic<3>,
            &RunArrayLength,   &RunBinary<kOps>...,  &RunAnd,              &RunOr,            &RunNot,
            &RunNarrow};
  }
  static const std::array<NodeHandler, kNodeHandlerCount> kNodeHandlers;
  int64_t RunHandler(const Node &node, int64_t *frame) const { return kNodeHandlers[node.handler](*this, node, frame); }
  // The node's LeafSide, -1 for a node that is none.
  int32_t LeafSideOf(int32_t node) const;
  // A kLeaf of the operator (as LeafHandlerIndex takes it) over the two sides, -1 where they
  // are not both plain.
  int32_t LeafOf(uint32_t op, int32_t left, int32_t right);
  // A handed array's element of a kElement node at the index, read as the walker's index
  // reads it (0 and the call failed when it cannot be).
  int64_t SharedElementValue(const Node &node, int64_t at, int64_t *frame) const;
  // A slot or a constant read straight, any other node run. Always inlined: the compiler
  // otherwise keeps it a call of its own (it leads back into Evaluate), which costs every
  // operand of every node a call.
  __attribute__((always_inline)) int64_t Operand(int32_t index, int64_t *frame) const {
    const Node &node = nodes_[index];
    if (node.op == kSlot) return frame[node.a];
    if (node.handler != 0) return RunHandler(node, frame);
    if (node.op == kConstant) return node.constant;
    // A whole-number variable from outside, read where it lives.
    if (node.op == kBoundRead && node.how == 0) return BoundWord(frame[node.a]);
    if (node.op == kSlotPlusConstant) {
      return static_cast<int64_t>(static_cast<uint64_t>(frame[node.a]) + static_cast<uint64_t>(node.constant));
    }
    return Evaluate(index, frame);
  }
  Flow Execute(int32_t statement, int64_t *frame, int64_t &result) const;
  // A loop's condition, or -1 (none to read each round) for the literal true ("while (true)").
  int32_t UnlessAlwaysTrue(int32_t condition) const {
    return nodes_[condition].op == kTruth && nodes_[condition].constant != 0 ? -1 : condition;
  }
  // Runs the stores into the frame from the statement on, as Execute runs them: the first
  // statement of another kind comes back (-1 for none), kStoresFailed when the call failed.
  static constexpr int32_t kStoresFailed = -2;
  __attribute__((always_inline)) int32_t RunStores(int32_t statement, int64_t *frame) const {
    while (statement >= 0 && nodes_[statement].op == kStore) {
      const Node &store = nodes_[statement];
      const int64_t value = Operand(store.b, frame);
      frame[store.a] = store.how == 0 ? value : CMInteger::Narrow(value, store.how - 1);
      if (failed_) return kStoresFailed;
      statement = store.next;
    }
    return statement;
  }
  // The value of a loop's bound Integer variable, its slot's word.
  static int64_t BoundWord(int64_t slot) {
    return static_cast<const CMInteger *>(reinterpret_cast<CMObject *>(slot))->GetValue();
  }
  // The element's address, null (the call failed) outside the array's positions.
  __attribute__((always_inline)) void *ElementAt(int32_t slot, int32_t index, uint8_t kind, int64_t *frame) const {
    const int64_t at = Operand(index, frame);
    const auto *array = reinterpret_cast<const LocalArray *>(frame[slot]);
    // Outside the positions the walker raises; it makes the call again and does.
    if (failed_ || array == nullptr || static_cast<uint64_t>(at) >= array->length) {
      failed_ = true;
      return nullptr;
    }
    return static_cast<uint8_t *>(array->elements) + static_cast<uint64_t>(at) * (kind == kBooleanArray ? 1 : 8);
  }
  // Makes the array of a kNewArray into its slot, the slot's earlier one let go of first.
  bool MakeArray(const Node &node, int64_t *frame) const;
  static void ReleaseArray(int64_t &slot);
  // A handed array's element as the walker's index reads it (made when not made yet), null
  // (the call failed) when the walker would raise or the element is not a plain one.
  CMObject *SharedElement(int32_t slot, int64_t at, int64_t *frame) const;
  // The word of a handed array's Integer element as SharedElement finds it; null word (the
  // call failed) where that fails.
  CMArray::IntegerWord SharedIntegerAt(int32_t slot, int64_t at, int64_t *frame) const;
  // The word of a handed double[]'s element in its double form, the same way.
  double *SharedRealAt(int32_t slot, int64_t at, int64_t *frame) const;
  // Keeps the element's value before the call's first store into it.
  void KeepShared(uint32_t array, uint32_t position, int64_t old) const;
  bool StoreShared(const Node &node, int64_t *frame) const;
  // Gives every changed element of the handed arrays its value back, and their counts.
  void UndoChanges();
  // The element class of an array class of Integers or Booleans, else null.
  CMClass *ElementClassOf(CMClass *arrayClass) const;
  // The handed array's index for the value, added on first sight; -1 when it is not one.
  // A double[] only where reals (a loop's own names).
  int32_t SharedArrayOf(CMObject *value, CMClass *parameterClass, bool reals = false);
  // "[index]" of a loop's double[] after its name: the element's node, -1 refused.
  int32_t ParseRealElement(CMCodeStream &stream, const Name &entry, uint32_t depth);
  Flow Call(uint32_t function, const int64_t *arguments, int64_t &result) const;
  // A kCall node's call, its arguments worked out.
  Flow CallOf(const Node &node, int64_t *frame, int64_t &result) const;

  CMContext *ctx_;
  bool fromLoop_;
  Node nodes_[kMaxNodes];
  uint32_t nodeCount_ = 0;
  Function functions_[kMaxFunctions];
  uint32_t functionCount_ = 0;
  // While a body is read: its parameters and locals, and the names the walker's scopes see.
  Name names_[kMaxSlots];
  uint32_t nameCount_ = 0;
  uint32_t current_ = 0;  // the function whose body is read
  uint32_t callSiteDepth_ = 0;  // the deepest nesting a call is read at
  mutable uint32_t depth_ = 0;
  uint32_t maxDepth_ = 0;
  mutable uint32_t calls_ = 0;
  mutable bool failed_ = false;
  // Whether the last kMixedArithmetic or kMixedRead of how 2 gave a whole number in the
  // walker's terms (an Integer, or a Number in its 32-bit form).
  mutable bool wholeResult_ = false;
  mutable SharedArray shared_[kMaxSharedArrays];
  uint32_t sharedCount_ = 0;
  mutable std::vector<Undo> undo_;
  // The first function's arguments for its array parameters, when it is compiled.
  CMObject **arguments_ = nullptr;
  // A method's: the layout its members are read by, whether it returns a boolean, and for
  // the call that runs it its this and the members it changed.
  CMInstanceLayout *layout_ = nullptr;
  bool booleanResult_ = false;
  // A method returning an instance of a script class: its returns are "return new C(...);".
  bool objectResult_ = false;
  // A function returning an instance of a script class, or null.
  bool referenceResult_ = false;
  // A method returning a double: its returns are expressions of doubles, its result a
  // double's bits (a Number for the walker's call).
  bool realResult_ = false;
  // The parse depth at which an object's method call may give a double (an operand of an
  // expression of doubles), -1 for none.
  int32_t realCallDepth_ = -1;
  // Whether the body reads or changes objects: it runs only while values are not shared.
  bool touchesObjects_ = false;
  // A member's object before a store of another, held so that nothing the call drops goes
  // before its end; given back when the call cannot finish.
  struct ReferenceUndo {
    CMPointer *member;
    CMObject *value;
  };
  mutable std::vector<ReferenceUndo> referenceUndo_;
  // Where the running call keeps them: its own list, or its caller's for a super call.
  mutable std::vector<ReferenceUndo> *referenceLog_ = nullptr;
  // The member's value a layout's instances start with, null for none.
  CMObject *MemberStart(int32_t index) const;
  bool IsPointerMember(int32_t index) const;
  // "member" or "member.field" of such a member, its name read: -1 refused.
  int32_t ParsePointerMember(CMCodeStream &stream, int32_t member, bool reals = false);
  // "member.field = value;" of such a member, its name read: -1 refused.
  int32_t ParsePointerMemberStore(CMCodeStream &stream, int32_t member, uint32_t depth, bool needsEnd);
  // The instance this's member at the index leads to (0 for null), as a reference slot holds
  // it; the call fails when the member is no pointer to an instance of its declared class.
  int64_t MemberTarget(int32_t index) const;
  // The instance a member that holds a pointer leads to (0 for null); the call fails for any
  // other member or a target not of the pointer's declared class.
  int64_t PointerTarget(CMObject *member) const;
  // The member named by a kMemberField's entry of the object the node's member leads to; null
  // (the call failed) for a null object or a member the walker would read otherwise.
  CMObject *MemberFieldAt(const Node &node, bool storing) const;
  bool IsObjectArrayMember(int32_t index) const;
  // "member[index] = value;" of such a member, its name read; -1 refused.
  int32_t ParseMemberElementStore(CMCodeStream &stream, int32_t member, uint32_t depth, bool needsEnd);
  CMArray *MemberArray(int32_t index) const;
  // The element at the position (made when not made yet), null (the call failed) outside.
  CMObject *ObjectElementAt(CMArray *array, int64_t at) const;
  int32_t ParseMemberReferenceStore(CMCodeStream &stream, int32_t member, uint32_t depth, bool needsEnd);
  // The class a pointer member of the layout is declared of.
  CMClass *MemberClass(int32_t index) const;
  // Whether the layout's member is declared of an array of whole numbers or truths.
  bool IsNumberArrayMember(int32_t index) const;
  // The element of a kMemberNumber or kMemberNumberStore as the walker's index reads it
  // (made when not made yet); null (the call failed) outside or for one not plain.
  CMObject *MemberNumberAt(const Node &node, int64_t *frame) const;
  // The word of a kMemberNumber or kMemberNumberStore's Integer element at the index the same
  // way, its array and position given back; null word with the call failed.
  CMArray::IntegerWord MemberIntegerAt(const Node &node, int64_t at, CMArray *&array, uint32_t &position) const;
  // A kMemberNumber's whole-number value at the index the same way (0 with the call failed).
  int64_t MemberIntegerValue(const Node &node, int64_t at) const;
  // A kMemberNumber's of how 2: the double's bits, 0 with the call failed where the element
  // is no double Number within the bounds (one not made yet is made as the walker's read
  // makes it).
  int64_t MemberRealValue(const Node &node, int64_t at) const;
  // Whether the member leads to a double[] as declared.
  bool IsRealArrayMember(int32_t index);
  // The member cache's place of the node's member, -1 (the call failed) for none.
  int32_t MemberArrayPlace(const Node &node) const;
  bool StoreMemberNumber(const Node &node, int64_t *frame) const;
  // Another object's member arrays of numbers (cm_compiled_fields.cpp). The kind of the
  // member's array as the class's instances start it: 0 whole numbers, 1 truths, 2 doubles,
  // -1 none (element: its element class).
  int32_t FieldArrayKind(CMClass *cls, const wchar_t *name, CMClass *&element);
  // Whether the stream is at ".name[" of such a member of the class.
  bool AtFieldElement(CMCodeStream &stream, CMClass *cls);
  // "[index]" after the member's name of the object's node: its kFieldNumber, -1 refused.
  int32_t ParseFieldElement(CMCodeStream &stream, int32_t object, const wchar_t *name, CMClass *cls, uint32_t depth,
                            bool storing);
  // ".name op value;" of the object's node and a whole-number member: the store, -1 refused.
  int32_t ParseFieldMemberStore(CMCodeStream &stream, int32_t object, CMClass *cls, uint32_t depth, bool needsEnd);
  // "name.member[index]" of a member declared an array of a script class: the class of its
  // elements (null for any other member), the element read as an object, and a statement
  // storing through such elements ("s.items[k].count += 1;") or any other object.
  CMClass *FieldObjectsClass(CMClass *cls, const wchar_t *name);
  bool AtFieldObject(CMCodeStream &stream, CMClass *cls);
  int32_t ParseFieldObject(CMCodeStream &stream, int32_t object, CMClass *cls, uint32_t depth, bool storing,
                           CMClass *&element);
  int32_t ParseFieldObjectAt(CMCodeStream &stream, int32_t object, CMClass *cls, const wchar_t *name, uint32_t depth,
                             bool storing, CMClass *&element);
  int32_t ParseObjectStore(CMCodeStream &stream, int32_t object, CMClass *cls, uint32_t depth, bool needsEnd);
  int64_t FieldObjectValue(const Node &node, int64_t *frame) const;
  bool StoreField(const Node &node, int64_t *frame) const;
  // ".name[index] op value;" of the object's node: the store, -1 refused.
  int32_t ParseFieldStore(CMCodeStream &stream, int32_t object, CMClass *cls, uint32_t depth, bool needsEnd);
  // The array of a kFieldArray; null with the call failed.
  CMArray *FieldArray(const Node &node, int64_t *frame) const;
  // The element's word (made as the walker's read makes it); null word with the call failed.
  CMArray::IntegerWord FieldIntegerAt(CMArray *array, int64_t at) const;
  double *FieldRealAt(CMArray *array, int64_t at) const;
  int64_t FieldNumberValue(const Node &node, int64_t *frame) const;
  bool StoreFieldNumber(const Node &node, int64_t *frame) const;
  // The element when it is a plain Integer (a Boolean in its integer form for truths); null
  // with the call failed.
  CMObject *PlainElement(CMObject *element, bool truths) const;
  // The arrays of whole numbers this's members led to, found on first use in a call: nothing
  // a method runs points a member at another array. Kept for the this they were read from.
  struct MemberArrayCache {
    const CMScriptInstance *self = nullptr;
    int32_t member[2] = {-1, -1};
    CMArray *array[2] = {};
    uint64_t length[2] = {};  // the walker's bound on an index
  };
  mutable MemberArrayCache memberArrays_;
  // The cache's entry for the node's member (its place), -1 (the call failed) for a member
  // that leads to no such array.
  int32_t NumberArrayOf(const Node &node) const;
  // Lets go of the cache: the next call may be on another this.
  void ForgetMemberArrays() const { memberArrays_ = MemberArrayCache{}; }
  // A kMemberNumber or kMemberNumberStore of the member, its element class in constant.
  Node MemberNumberNode(Op op, int32_t member, int32_t index) const;
  // "= value;" (or to the stream's end) of an object: its node, -1 refused.
  int32_t ParseStoredReference(CMCodeStream &stream, uint32_t depth, bool needsEnd);
  // Points the member (a pointer) at the instance (or null), the object it led to kept; false
  // (the call failed) when the member or the value is not of that kind.
  bool StorePointer(CMObject *member, int64_t value) const;
  bool IsReference(int32_t node) const;
  // An expression of either kind; ParseExpression takes whole numbers and truths alone.
  int32_t ParseAny(CMCodeStream &stream, int32_t level, uint32_t depth);
  // Whether ".length()" follows at the stream.
  static bool IsLengthCall(CMCodeStream &stream);
  // "? b : c" after the condition: its kSelect node, -1 refused.
  int32_t ParseSelect(CMCodeStream &stream, int32_t condition, uint32_t depth);
  // "C name = value;" or "C name;" of a script class C; -1 refused.
  int32_t ParseReferenceDeclaration(CMCodeStream &stream, uint32_t depth);
  // The script class a type name of the body finds, null for none.
  CMClass *PlainClassOf(CMCode *name);
  // The walker reads a statement that starts with a class's name as a declaration of that
  // type, whatever local or member has the name ("A = v;" in a class with a member A raises
  // there): true for such a statement, which stays the walker's. The names that named no
  // class are kept and asked again before each run: a class declared since takes them.
  bool StartsWithClassName(CMCode *first);
  bool StatementNamesStayPlain() const;
  std::vector<const CMCodeSymbol *> statementNames_;
  // Whether the body read may hold objects: the first function's of a plain call.
  bool TakesReferences() const;
  // What a member of the class's instances is: 0 an Integer, 1 an object, -1 anything else.
  int32_t MemberKindOf(CMClass *cls, const wchar_t *name);
  // ".member" at the stream, no call after it; null refused.
  const wchar_t *ParseMemberName(CMCodeStream &stream);
  // "name = value;" or "name.member = value;" of a reference slot, its name read; -1 refused.
  int32_t ParseReferenceStore(CMCodeStream &stream, const Name &entry, uint32_t depth, bool needsEnd);
  // "name.member" of a reference slot, read; -1 refused.
  int32_t ParseReferenceMember(CMCodeStream &stream, const Name &entry, uint32_t depth);
  // The member's value in the object of the slot: null (the call failed) for a null object or
  // a member not of the object's layout, not public, or (storing) const.
  CMObject *OtherMemberAt(const Node &node, int64_t *frame, bool storing) const;
  // The same for the instance's member (the entry's index found for its layout).
  CMObject *InstanceMember(CMScriptInstance *object, OtherMember &other, bool storing) const;
  // The instance a value is, as a reference slot holds it: false (the call failed) for a value
  // that is no instance of the class.
  bool InstanceOf(CMObject *value, CMClass *cls, int64_t &instance) const;
  bool StoreReferenceMember(const Node &node, int64_t *frame) const;
  // Gives back what the call changed, in reverse order, or lets go of what it kept.
  void FinishChanges(bool undo);
  // The String side of the compiled form (cm_compiled_text.cpp). Text nodes evaluate to a
  // String with one reference for their user; their long and truth nodes to plain values.
  enum TextOp : uint8_t {
    kTextRead,       // a: the slot
    kTextLiteral,    // constant: the code's String
    kTextOutside,    // constant: the variable outside the frame, its String read at each use
    kTextJoin,       // a + b, either a long (bit 1 of c: a is, bit 2: b is)
    kTextSubstring,  // a.substring(b[, c])
    kTextTrim,
    kTextTrimLeft,
    kTextTrimRight,
    kTextChopRight,  // a.chopRight([b])
    kTextReplace,    // a.replace(b, c)
    kTextUpper,
    kTextLower,
    kTextCharAt,     // a.charAt(b)
    // An element of a String[]: a: the array's slot (-1: constant is the array), b: the index.
    kTextElement,
    // A String member of an object: a: the object's node (a reference node), b: its entry in
    // others_.
    kTextObjectField,
    // A method's own String member: a: its index in the layout.
    kTextOwnMember,
    kTextLongs = 16,
    kTextLength = kTextLongs,  // a.length()
    kTextIndexOf,              // a.indexOf(b[, c])
    kTextCompareTo,            // a.compareTo(b)
    kTextCompareFolded,        // a.compareToIgnoreCase(b)
    kTextAsInteger,            // a.asInteger()
    kTextCharCodeAt,           // a.charCodeAt(b)
    // A HashMap's "get(b)" of a text key, its value a whole number: a: the map's slot (-1:
    // constant is the map).
    kTextMapGet,
    kTextArrayLength,          // the length of a String[], as kTextElement names it
    // A HashMap's "put(b, c)" of a text key and a whole number, as kTextMapGet names the map;
    // a statement's, its value dropped.
    kTextMapPut,
    // An Integer literal (constant: the code's Integer), for the value of a put.
    kTextIntegerLiteral,
    kTextParseInt,  // a.parseInt([b])
    kTextMapSize,   // a HashMap's "size()", as kTextMapGet names it
    // An Integer variable of a callee's closure, read where it stands (constant: the variable).
    kTextOutsideInteger,
    // A HashMap's "get(b)" beside a double in an expression of doubles, as kTextMapGet names
    // the map: its number (an Integer, a Number in either form) as a double's bits.
    kTextMapGetReal,
    kTextTruths = 32,
    kTextEquals = kTextTruths,  // a.equals(b)
    kTextOrder,                 // a compared with b; constant: the comparison
    kTextMapIsEmpty,            // a HashMap's "isEmpty(b)", as kTextMapGet names it
  };
  bool IsText(int32_t node) const;
  // Whether what the class's instances start the member as is a String variable.
  bool IsTextMemberOf(CMClass *cls, const wchar_t *name);
  // ".name" of a String member after the object's node, the member's name read: its text node
  // and the members called on it; -1 refused.
  int32_t ParseObjectText(CMCodeStream &stream, int32_t object, const wchar_t *name, uint32_t depth);
  bool IsTextClass(CMClass *cls) const;
  bool IsTextArrayClass(CMClass *cls) const;
  // Whether the class is double[].
  bool IsRealArrayClass(CMClass *cls) const;
  // The element class of an array class of a script's objects (Club[]), else null.
  static CMClass *ObjectElementClassOf(CMClass *arrayClass);
  // The plain HashMap class (not a typed one, whose members differ).
  bool IsMapClass(CMClass *cls) const;
  // "name.get(key)", "name.isEmpty(key)" or "name.put(key, value)" of a HashMap (its slot,
  // or -1 and the map); -1 refused.
  int32_t ParseMapRead(CMCodeStream &stream, int32_t slot, CMObject *map, uint32_t depth);
  int64_t ReadMap(const Node &node, int64_t *frame) const;
  // A put's value as the map's put stores it: the literal's or the variable's Integer
  // copied, any other whole number a new long; -1 refused.
  int32_t ParseMapValue(CMCodeStream &stream, uint32_t depth);
  // Stores a put's Integer under its key, the entry's earlier value (or its absence) kept;
  // false with the call failed and nothing changed.
  bool PutMap(const Node &node, int64_t *frame) const;
  // A put the running call made: the key (held), and the value the entry led to before (held)
  // or none when the put added the entry; undone in reverse order, the map is as it was,
  // its entries and their order.
  struct MapUndo {
    CMDynamicObject *map;  // held: a map of the frame's own goes with it
    CMString *key;
    CMObject *previous;
    bool added;
  };
  mutable std::vector<MapUndo> mapUndo_;
  void FinishMapChanges(bool undo);
  // The entry the last lookup by a text found in a map, kept while the map's members stay as
  // they were (its version): a key looked up again (isEmpty, get, then put of one key) is
  // compared once instead of searched. Forgotten where a map may go (a map made, a call's or
  // round's end), so that another map at the same address is never taken for it.
  struct LastFound {
    const CMDynamicObject *map = nullptr;
    uint64_t version = 0;
    const CMMemberEntry *entry = nullptr;
  };
  mutable LastFound lastFound_;
  // The entries key Strings found, by the String's address: a key read again from where it
  // is kept (an element of a String[], a variable) finds its entry without hashing its text.
  // A table's version names one state of one table (no two tables share one), in which each
  // entry it had stays; the entry is taken only while its name is still the key's text.
  struct KeyFound {
    const CMString *key = nullptr;
    const CMDynamicObject *map = nullptr;
    uint64_t version = 0;
    const CMMemberEntry *entry = nullptr;
  };
  static constexpr uint32_t kKeysFound = 512;
  mutable std::unique_ptr<KeyFound[]> keysFound_;
  const CMMemberEntry *FindKey(CMDynamicObject *map, CMString *key) const;
  // While the statement read is a call whose result is dropped, until its first put is read.
  bool putStatement_ = false;
  // A name outside the frame that finds a String or a String[]: its text node (read as it
  // stands at each use: nothing the call runs changes it), -1 refused, -2 for anything else.
  int32_t ParseOutsideText(CMCodeStream &stream, CMObject *value, uint32_t depth);
  // The same for a callee's name, found through its closure (noted, so that the kept body
  // or the loop holds it and asks for it again as it asks for its own names): -1 refused.
  int32_t ParseClosureText(CMCodeStream &stream, const wchar_t *name, uint32_t depth);
  // What a callee's lookup finds by the name past its frame, noted; null for nothing the
  // compiled form reads there.
  CMObject *FindThroughClosure(const wchar_t *name);
  // The kept body's note of the name just found is of a String variable the call may store.
  void MarkLive(CMObject *value);
  // "name[index]" or "name.length()" of a String[] (its slot, or -1 and the array); -1 refused.
  int32_t ParseTextArray(CMCodeStream &stream, int32_t slot, CMArray *array, uint32_t depth);
  // The String[]'s element as the walker's index reads it, null (the call failed) when the
  // walker would raise or make the element.
  CMString *TextElement(const Node &node, int64_t *frame) const;
  bool IsTextTypeName(CMCode *name);
  // A plain call's, and a loop's rounds (their Strings given back as a call's are), not a
  // method's nor a loop's compiled call.
  bool AllowsText() const { return layout_ == nullptr && !fromLoop_; }
  // Texts of a method's own: literals, its String locals, joins and the String members over
  // them, other objects' String members, and a String result. No names past its frame and
  // members (its body is kept by layout, not by what the names found).
  bool AllowsOwnText() const { return !fromLoop_; }
  // Whether a method's member at the index starts as a String (declared one, or holding one).
  bool IsOwnTextMember(int32_t index) const;
  // "String name = value;" or "String name;": -1 refused.
  int32_t ParseTextDeclaration(CMCodeStream &stream, uint32_t depth);
  // "String[] name = new String[length];", a String[] of the frame's own: -1 refused.
  int32_t ParseTextArrayDeclaration(CMCodeStream &stream, uint32_t depth);
  // "HashMap name = new HashMap();" or "var name = new HashMap();", a map of the frame's own:
  // -1 refused.
  int32_t ParseMapDeclaration(CMCodeStream &stream);
  // Whether the statement at the stream declares such a map.
  bool DeclaresMap(CMCodeStream &stream);
  // Makes a kTextStore's map (how 4) into its slot, as "new" makes an untyped map; false (the
  // call failed) where the walker's "new" would raise or make it otherwise.
  bool MakeMap(const Node &node, int64_t *frame) const;
  // "name[index] = value;" of such a String[], its name read: -1 refused.
  int32_t ParseTextElementStore(CMCodeStream &stream, const Name &entry, uint32_t depth, bool needsEnd);
  // The frame's own String[] made (how 2), or a text stored into one of its elements (how 3).
  bool MakeTextArray(const Node &node, int64_t *frame) const;
  bool StoreTextElement(const Node &node, int64_t *frame) const;
  // A text stored into an element of a String[] outside the frame (how 6: a: a handed
  // array's slot, -1 for constant, the array), its change kept to be given back.
  bool StoreOutsideElement(const Node &node, int64_t *frame) const;
  static bool SquareGroupAt(CMCodeStream &stream);
  // A String[] outside the frame whose elements the running call stored into (held): its
  // count before the call, and a bit for each position whose variable it re-pointed (what that
  // led to first is kept once, in the references given back).
  struct TextArrayChanges {
    CMArray *array;
    uint32_t count;
    std::vector<uint64_t> changed;
  };
  mutable std::vector<TextArrayChanges> textArrays_;
  // The "=" or "+=" and the text value of a text store, up to its end; -1 when it is none.
  int32_t ParseTextStoreValue(CMCodeStream &stream, uint32_t depth, bool needsEnd, bool &append);
  // "name = value;" or "name += value;" of a String local, its name read: -1 refused.
  int32_t ParseTextStore(CMCodeStream &stream, const Name &entry, uint32_t depth, bool needsEnd);
  // "member = text;" or "member += value;" in a method, of a String member of its object:
  // -1 refused.
  int32_t ParseMemberTextStore(CMCodeStream &stream, int32_t member, uint32_t depth, bool needsEnd);
  // The calls of String members after the text node: ".length()", ".substring(a, b)", ...
  int32_t ParseTextMembers(CMCodeStream &stream, int32_t text, uint32_t depth);
  // The literal just read, and the members called on it.
  int32_t ParseTextLiteral(CMCodeStream &stream, CMObject *literal, uint32_t depth);
  // A binary operator with a text on either side: a join or a comparison; -1 refused.
  int32_t CombineText(uint32_t code, int32_t left, int32_t right);
  int64_t EvaluateText(const Node &node, int64_t *frame) const;
  // A text node's String (one reference), null with the call failed.
  CMString *TextOf(int32_t node, int64_t *frame) const;
  // Whether evaluating the node (-1: none) only reads a slot, a constant, a variable or a text
  // where it stands (an element by an index of whole-number arithmetic over such reads),
  // running nothing that could store.
  bool IsPlainRead(int32_t node) const;
  // Whether the node is whole-number arithmetic (casts too) of plain reads alone.
  bool IsArithmeticOfReads(int32_t node, uint32_t depth) const;
  // Such a text node's String where it stands, no reference taken; null with the call failed.
  CMString *BorrowText(int32_t node, int64_t *frame) const;
  // Whether the text node reads a String where it stands (a slot's, a literal, a variable's
  // from outside, an element by any index): one used before anything else runs may be
  // borrowed (BorrowText) instead of held.
  bool ReadsTextInPlace(int32_t node) const;
  // A node's value as text: a text node's String (held, let go of by the caller; borrowed,
  // held stays null, where `borrow` and the node reads in place) or a long's decimal form
  // (made in text); null with the call failed.
  const SSystem::SString *TailOf(int32_t node, bool isLong, int64_t *frame, CMString *&held,
                                 SSystem::SString &text, bool borrow = false) const;
  // Appends the tail to the String, in place when no one else holds it (else a new String
  // replaces it, the old one let go of); false with the call failed.
  bool AppendTail(CMString *&text, const SSystem::SString &tail) const;
  bool StoreText(const Node &node, int64_t *frame) const;
  // "name = value;" or "name += value;" of a String variable outside the frame (a global),
  // its name read: -1 refused, -2 when the name finds no such variable (nothing read).
  int32_t ParseOutsideTextStore(CMCodeStream &stream, const wchar_t *name, uint32_t depth, bool needsEnd);
  bool StoreOutsideText(const Node &node, int64_t *frame) const;
  // The store of a kTextStore into a String variable (a global, or a member of this): "=" when
  // not append, else "+=".
  bool StoreTextInto(CMPointer *variable, const Node &node, bool append, int64_t *frame) const;
  // A String variable outside the frame the running call stored into: its String when first
  // stored (held once the variable is pointed elsewhere), and that String's length before
  // the call's first append in place, so that a call that cannot finish gives both back.
  struct TextUndo {
    CMPointer *variable;
    CMString *original;
    uint32_t length;
    bool wasNull;
    bool appended;
    bool retargeted;
  };
  mutable std::vector<TextUndo> textUndo_;
  mutable CMString *spareTexts_[kSpareTexts] = {};
  mutable uint32_t spareTextCount_ = 0;
  // The variable's entry, made on its first store of the call; null (the call failed) past
  // the few a call may keep.
  TextUndo *TextUndoOf(CMPointer *variable, bool nullAllowed = false) const;
  // Gives back what the call's stores into String variables changed, or lets go of what
  // they kept.
  void FinishTextChanges(bool undo);
  // A called method's or base constructor's records of those stores, joined to this call's.
  void TakeTextChanges(CMCompiledFunction *body) const;
  // Makes a text call's result a String of its caller's own, as the walker's return hands
  // one over: a copy when anything else holds it. False (let go of) when it cannot be made.
  bool OwnTextResult(int64_t &value) const;
  // Gives the raised text (the walker raises it again when it makes the call) back as a
  // failed call.
  void FailText() const;
  bool textResult_ = false;
  // The declared class of each reference slot, for its stores' checks.
  CMClass *slotClasses_[kMaxSlots] = {};
  Made made_[kMaxMade];
  uint32_t madeCount_ = 0;
  // "new C(arguments);" after a return: -1 refused.
  int32_t ParseReturnNew(CMCodeStream &stream, uint32_t depth);
  // "new C(arguments)": its kNew node, -1 refused.
  int32_t ParseNew(CMCodeStream &stream, uint32_t depth);
  // The instances a function's call made, one reference each until its end.
  mutable std::vector<CMObject *> madeObjects_;
  // The instance a kReturnNew makes, its constructor run compiled (one reference); null (the
  // call failed, nothing made) when the name, the constructor or the layout is not the one
  // compiled, or the constructor cannot finish.
  CMObject *RunReturnNew(const Node &node, int64_t *frame) const;
  // The instance of a kNew or kReturnNew over its worked-out arguments (the bits of texts are
  // Strings); null (failed) when the walker is to make it.
  CMObject *RunConstructor(const Made &made, const Node &node, int64_t *arguments, uint32_t texts) const;
  // The class "new" finds by the name in a body over an instance of thisClass whose names
  // past its own are read through closure, null for none; no reference.
  CMClass *ClassOfNew(const CMCodeSymbol *symbol, CMClass *thisClass, CMObject *closure) const;
  // The same while compiling the function now read: a loop's own "new" finds its class by
  // the walker's lookup at the loop (a run's top-level classes live in its own namespace),
  // noted with the names the loop read.
  CMClass *ClassOfNewHere(const CMCodeSymbol *symbol);
  mutable CMScriptInstance *self_ = nullptr;
  mutable CMUndoRecords<MemberUndo> memberUndo_;
  // Where the running call keeps its stores: its own list, or its caller's for a super call.
  mutable CMUndoRecords<MemberUndo> *undoLog_ = nullptr;
  // How many super calls the running call is inside.
  mutable uint32_t superDepth_ = 0;
  // While the body runs (a call of it met again meanwhile is the walker's), and how many
  // method calls deep it runs below the first compiled one.
  mutable bool running_ = false;
  mutable uint32_t methodDepth_ = 0;
  mutable OtherMember others_[kMaxOtherMembers] = {};
  uint32_t otherCount_ = 0;
  // A bit for each parameter of kind kObject, and bit kRealParameterBit + i for a double
  // one: a loop's call site (which hands whole numbers and objects alone) never matches it.
  // Bit kTextParameterBit + i for a String one (a site must hand it a text).
  uint32_t objectParameters_ = 0;
  static constexpr uint32_t kTextParameterBit = 8;
  // A kTextStore's how for a store into a String member of this (constant: the member's index).
  static constexpr uint8_t kMemberTextAssign = 7;
  static constexpr uint8_t kMemberTextAppend = 8;
  // A kMemberStore's how for "member = new T[n];" of a member declared T[] (b: the length,
  // constant: the element class).
  static constexpr uint8_t kMemberArrayMake = 3;
  // "member = new T[n];" in a method, T a primitive type: -1 refused.
  int32_t ParseMemberArrayMake(CMCodeStream &stream, int32_t member, uint32_t depth, bool needsEnd);
  // Makes the array of a kMemberArrayMake as the walker's "new" makes it and points the member
  // at it, the array it led to kept for the undo; false (failed) where the walker is to.
  bool StoreMemberArray(const Node &node, int64_t *frame) const;
  static constexpr uint32_t kRealParameterBit = 16;
  // A kMethodCall's how for a method whose result is a String (the caller's reference).
  static constexpr uint8_t kTextMethodCall = 4;
  // The doubles of a method (cm_compiled_reals.cpp). Only the statements that store a double
  // read double expressions, so no other reads one: a double local, member or member's
  // member read elsewhere is refused or (a member read as a long) fails its call.
  bool IsReal(int32_t node) const;
  bool IsRealClass(CMClass *cls);
  // A method's body, a plain call's functions and a loop's own statements and callees read
  // doubles (a loop's compiled call of the kernel's does not).
  bool RealsAllowed() const { return layout_ != nullptr || !fromLoop_; }
  // A bound double variable's Number, null (the round failed) in its 32-bit form.
  CMNumber *BoundRealAt(int64_t word) const;
  // Where one side of a double operator is sure to be a double when the call goes on, a
  // read of the other that may meet the 32-bit form (a kMixedRead, a bound double's) takes
  // that form too, as a double.
  void ReadEitherForm(int32_t side, int32_t other);
  bool IsSureReal(int32_t node) const;
  // A double in the walker too whenever the call goes on past it (no 32-bit form read).
  bool IsDoubleAlways(int32_t node) const;
  // A sum, difference or product of doubles, 32-bit forms and whole numbers that a side
  // surely a double may take as kMixedArithmetic (MarkWholeSides makes it so).
  bool TakesWholeSides(int32_t node, uint32_t depth) const;
  void MarkWholeSides(int32_t node);
  // Beside a side that is surely a double, the other read with its 32-bit forms where it can.
  void WholeSidesBeside(int32_t side, int32_t other);
  // A kMixedArithmetic's side: its double, and whether the walker has it whole.
  int64_t MixedSide(int32_t node, uint32_t sort, int64_t *frame, bool &whole) const;
  int64_t EvaluateMixed(const Node &node, int64_t *frame) const;
  // A member's double, as its bits; the round fails (0) for anything but a double Number.
  int64_t RealBits(const CMObject *value) const;
  // What the layout starts the member at the index as is a double.
  bool IsRealMember(int32_t index) const;
  // What the class's instances start the member as is a double.
  bool IsRealMemberOf(CMClass *cls, const wchar_t *name);
  // A sum or difference of products, each side a double or a whole number (a long part
  // worked out as the Integer class does, then made a double where it meets one): -1 refused.
  int32_t ParseRealSum(CMCodeStream &stream, uint32_t depth) { return ParseRealTerms(stream, depth, 0); }
  // Level 0: a sum of level 1's terms; level 1: a product of factors.
  int32_t ParseRealTerms(CMCodeStream &stream, uint32_t depth, uint32_t level);
  int32_t ParseRealFactor(CMCodeStream &stream, uint32_t depth);
  // A double literal at the stream, as a constant: -1 for anything else.
  int32_t ParseRealLiteral(CMCodeStream &stream);
  // The operator code of two sides: longs combined as longs, else both as doubles (+ - * /).
  int32_t CombineReal(uint32_t code, int32_t left, int32_t right);
  // "= value;" or a compound assignment after the double target load: the store node
  // (store, its value in b or c as the target's op keeps it), -1 refused.
  int32_t ParseRealStore(CMCodeStream &stream, int32_t load, Node store, bool needsEnd, uint32_t depth);
  // "double name = value;": -1 refused.
  int32_t ParseRealDeclaration(CMCodeStream &stream, uint32_t depth, bool needsEnd);
  // "Math.f(value)" of one of Math's functions of one double at the stream, where the name
  // finds the machine's Math class: its kRealMath node; -1 refused, -2 for anything else
  // (nothing read).
  int32_t ParseRealMath(CMCodeStream &stream, uint32_t depth);
  // "= value;" or a compound assignment of doubles after a kMixedReal local's name: -1 refused.
  int32_t ParseMixedStore(CMCodeStream &stream, const Name &entry, uint32_t depth, bool needsEnd);
  // A comparison at the stream of two sides read as expressions of doubles, one a double at
  // least, binding tighter than level: its kRealCompare node; -2 with nothing read for
  // anything else (the comparison of whole numbers is read the common way).
  int32_t ParseRealComparison(CMCodeStream &stream, int32_t level, uint32_t depth);
  // How many comparisons were read as doubles first, a bound on the parse's work: a side read
  // twice reads its own nested comparisons twice.
  uint32_t realTries_ = 0;
  static constexpr uint32_t kMaxRealTries = 64;
  // The double Number the member holds itself; null (the call failed) for any other.
  CMNumber *RealMemberAt(int32_t index, bool storing) const;
  // The argument as a double parameter binds it: false unless it is a double Number.
  static bool BindReal(CMObject *argument, int64_t &value);
  // A method's Integer kind of each parameter, which its argument is narrowed to.
  int32_t parameterKinds_[kMaxArguments] = {};
  // Readies a method's or constructor's run on the instance, its changes kept in its own lists.
  void StartOn(CMScriptInstance *self) const;
  // The argument as the parameter of the kind binds it: false when it is no Integer.
  static bool BindInteger(CMObject *argument, int32_t kind, int64_t &value);
  // "name.member" of an object parameter; -1 refused.
  int32_t ParseObjectMember(CMCodeStream &stream, int32_t slot, uint32_t depth);
  // The handed object's long member, null (the call failed) when it is not one.
  CMInteger *ObjectMemberAt(const Node &node, int64_t *frame) const;
};

}  // namespace Calmeth
