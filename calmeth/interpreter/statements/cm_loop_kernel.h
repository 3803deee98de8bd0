// A for loop over plain numbers compiled once into a small typed tree and run on machine
// words: the loop's variables are found once, read into registers at each round's start and
// stored into their own values as they change; Integer and Boolean elements are read and
// written in place, `if` and `else` run their stores under guards, and a round the tree
// cannot finish (a zero divisor, an element it does not do) is handed to the walker. A
// statement calling a native method of a structure variable is a call made straight from
// the kernel. Loops with anything else in them stay with the walker.
#pragma once

#include <cstdint>

#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/values/object/cm_value_word.h"

namespace Calmeth {

class CMArray;
class CMClass;
class CMCompiledFunction;
class CMDocComment;
class CMFunctionPrototype;
class CMInteger;
class CMNumber;
class CMCodeStream;
class CMContext;
class CMObject;
class CMParenthesis;

class CMLoopKernel {
 public:
  static constexpr uint32_t kMaxRegisters = 32;
  static constexpr uint32_t kMaxNodes = 256;
  static constexpr uint32_t kMaxStores = 64;
  static constexpr uint32_t kMaxDepth = 32;
  static constexpr uint32_t kMaxArrays = 8;
  static constexpr uint32_t kMaxLocals = 16;
  static constexpr uint32_t kMaxCalls = 8;
  // As many as the walker hands straight to a call; past them it fills an argument array.
  static constexpr uint32_t kMaxCallArguments = 8;

  // Does one round the walker's way, for a round the kernel cannot do; false when the loop
  // ends with it.
  class RoundWalker {
   public:
    virtual bool WalkRound() = 0;

   protected:
    ~RoundWalker() = default;
  };

  explicit CMLoopKernel(CMContext *ctx) : ctx_(ctx) {}
  ~CMLoopKernel();
  CMLoopKernel(const CMLoopKernel &) = delete;
  CMLoopKernel &operator=(const CMLoopKernel &) = delete;

  // Whether the context may run loops this way now: no debugger listening, no statement
  // budget, integers made as Integers, nothing pending.
  static bool Allowed(const CMContext *ctx);
  // Reads the condition (empty: always true), the step (empty: none) and the body; false
  // when any of it is outside what the kernel does, with nothing run and nothing raised.
  bool Compile(CMCodeStream condition, CMCodeStream step, CMCodeStream body);
  // The loop's rounds until its condition fails or the context is stopped (true), or until a
  // round meets an element it does not do (false): that round is undone, for the walker.
  bool Run();
  // Compiles and runs the loop to its end, each round the kernel cannot do handed to the
  // walker; false when it did not compile (nothing run). Out of line, so that the kernel's
  // tables take stack only while a loop is tried.
  static bool TryRun(CMContext *ctx, CMCodeStream condition, CMCodeStream step, CMCodeStream body,
                     RoundWalker &walker);
  // A loop the kernel does not take, its rounds compiled with objects and calls (see
  // CMCompiledFunction::CompileRounds); false when it did not compile (nothing run).
  static bool RunCompiledRounds(CMContext *ctx, CMCodeStream &condition, CMCodeStream &step, CMCodeStream &body,
                                RoundWalker &walker);
  // A stretch of fewer compiled rounds than this before a walked one counts against the
  // compiled form; so many in a row and the rest is walked.
  static constexpr uint32_t kRoundsForAStrike = 16;
  static constexpr uint32_t kMaxStrikes = 8;
  // How many times in a row a loop's body may be refused by the compiled rounds before its
  // loop is walked without trying.
  static constexpr uint32_t kMaxRefusals = 2;

 private:
  enum Type : uint8_t { kLong, kDouble, kBool };
  enum Op : uint8_t {
    kRegister,
    kConstant,
    kToDouble,
    kLongArithmetic,
    kDoubleArithmetic,
    kLongCompare,
    kDoubleCompare,
    kElement,
    kCall,
    kLogical,  // && (how 0) or || (how 1), the right side run only when the left does not decide
    kNot,
    // A function whose body compiles whole (a: its first argument in compiledArguments_, b:
    // the compiled function); a call it cannot finish fails the round.
    kCompiledCall,
    kArrayLength,  // a: the array
    kToInteger,    // an explicit cast of a to the Integer kind how
    kMath,         // a Math function of a double (constant: the function)
  };
  union Word {
    int64_t i;
    double d;
  };
  struct Node;
  // Each node runs through a function made for its operation; an operand that is a register
  // or a constant is read through its word directly, any other is its node run.
  using Step = Word (*)(const CMLoopKernel &kernel, const Node &node);
  struct Node {
    Op op;
    Type type;
    uint8_t how;  // the arithmetic or comparison
    int32_t a, b;
    Word constant;
    Step step;
    const Word *wordA;
    const Word *wordB;
  };
  struct Register {
    CMObject *object;  // one reference held while the kernel lives; null for a body's own
    bool integer;      // an Integer of integerKind, else a Number in double form
    int32_t integerKind;
    bool written;
  };
  // Into a register, or (array at least 0) into the element the index node gives.
  struct Store {
    int32_t target;
    int32_t node;
    int32_t array;
    int32_t index;
    bool narrow;  // a register of a kind narrower than long
    int32_t integerKind;
    CMNumber *number;  // the variable's own value, when the register is a Number
    // The sum of two words (the commonest store, `s = s + i`, `i++`), worked out in the
    // round's loop without its node's call; null for any other.
    const Word *addA;
    const Word *addB;
    int32_t guard = -1;  // the guard this store runs under, -1 for none
  };
  // An element store of the round in progress, made when the round completes.
  // The element is found again by its position when the round is done (an Integer's or a
  // double's word moves as its array grows); a truth's is held.
  struct Pending {
    int32_t array;
    int64_t index;
    CMObject *element;  // a Boolean's, once found
    int64_t value;
    bool unmade = false;  // made when the round is done
  };
  struct Local {
    const wchar_t *name;
    int32_t reg;
  };
  // A parameter of an inlined call: its register and the argument's node.
  struct Binding {
    int32_t reg;
    int32_t node;
  };
  // "name.method(names);" on a structure value with a native method: the values the names
  // were found to be (held), the receiver's class when compiled, and the place the walker
  // is at when it calls. The store that runs it has kCallTarget as its target and the
  // call's index as its node.
  static constexpr int32_t kCallTarget = -0x40000000;
  struct MethodCall {
    CMObject *receiver;
    CMClass *cls;
    const wchar_t *method;
    CMObject *arguments[kMaxCallArguments];
    uint32_t count;
    CMParenthesis *group;
    uint64_t index;
    const CMDocComment *doc;
    int64_t statement;  // the body cursor at the statement, for the walker
  };
  // "name[index] = []" or "name[index] = new Class()" on an untyped array: the value is made
  // as the walker makes it and stored into an empty element. The store that runs it has
  // kMakeTarget as its target and the make's index as its node.
  static constexpr int32_t kMakeTarget = -0x40000001;
  // "if (condition) ... else ...": the store with kGuardTarget as its target works out its
  // condition's truth into two guards (array: the taken branch's, index: the other's, or -1),
  // both false when its own guard is; a store of a branch runs only while its guard holds.
  static constexpr int32_t kGuardTarget = -0x40000002;
  // "return ...;" under an if: the round that reaches the store with kLeaveTarget as its
  // target (its guard holding) fails, and the walker does it from its start and returns. The round is undoable.
  static constexpr int32_t kLeaveTarget = -0x40000003;
  static constexpr uint32_t kMaxGuards = 32;
  struct ElementMake {
    CMObject *holder;  // what the name was found to be (held), the array or a variable of it
    CMArray *array;    // held
    int32_t index;     // the index's node
    int64_t value;     // the body cursor at the value's expression
    CMParenthesis *literal;  // the empty array literal that is the value, or null for "new"
    const CMCodeSymbol *className;  // "new": the name after it
    int64_t statement;
    const CMDocComment *doc;
  };

  Word Evaluate(int32_t node) const { return nodes_[node].step(*this, nodes_[node]); }
  Word Operand(int32_t node, const Word *word) const { return word != nullptr ? LoadValueWord(*word) : Evaluate(node); }
  // Gives every node its step and its operands' words once all nodes are made.
  bool Link();
  template <int Arithmetic>
  static Word LongStep(const CMLoopKernel &kernel, const Node &node);
  template <int Arithmetic>
  static Word LongWordsStep(const CMLoopKernel &kernel, const Node &node);
  template <int Comparison>
  static Word LongCompareWordsStep(const CMLoopKernel &kernel, const Node &node);
  // An Integer division or remainder; a zero divisor fails the round.
  template <int Arithmetic>
  static Word DivideStep(const CMLoopKernel &kernel, const Node &node);
  template <int Arithmetic>
  static Word DoubleStep(const CMLoopKernel &kernel, const Node &node);
  template <int Comparison>
  static Word LongCompareStep(const CMLoopKernel &kernel, const Node &node);
  template <int Comparison>
  static Word DoubleCompareStep(const CMLoopKernel &kernel, const Node &node);
  static Word RegisterStep(const CMLoopKernel &kernel, const Node &node);
  static Word ConstantStep(const CMLoopKernel &kernel, const Node &node);
  static Word ToDoubleStep(const CMLoopKernel &kernel, const Node &node);
  static Word ElementStep(const CMLoopKernel &kernel, const Node &node);
  static Word ArrayLengthStep(const CMLoopKernel &kernel, const Node &node);
  static Word DoubleElementStep(const CMLoopKernel &kernel, const Node &node);
  static Word ToIntegerStep(const CMLoopKernel &kernel, const Node &node);
  static Word MathStep(const CMLoopKernel &kernel, const Node &node);
  static Word CallStep(const CMLoopKernel &kernel, const Node &node);
  static Word CompiledCallStep(const CMLoopKernel &kernel, const Node &node);
  template <int Or>
  static Word LogicalStep(const CMLoopKernel &kernel, const Node &node);
  static Word NotStep(const CMLoopKernel &kernel, const Node &node);
  // A value's truth as the walker's conditions take it: a double's NaN counts as true.
  bool Truth(int32_t node) const;
  // "if" at the stream, its branches read under guards; false when any of it is not the kernel's.
  bool ParseIf(CMCodeStream &stream);
  bool ParseBranch(CMCodeStream &stream);
  // A call of a one-line script function over its own parameters, inlined, or of one whose
  // body compiles whole; -1 for any other.
  int32_t ParseCall(CMObject *value, CMParenthesis *arguments, uint32_t depth);
  int32_t ParseCompiledCall(CMFunctionPrototype *prototype, CMParenthesis *arguments, uint32_t depth);
  // The element's Integer (Boolean, double Number), null when the index is outside the
  // elements made or the element is no plain one of its kind (a Number in its 32-bit form
  // changes form as it is used); then the round is not the kernel's.
  CMObject *ElementOf(int32_t array, int64_t index) const;
  // The element's word as ElementOf finds it (an Integer's value, a Boolean's 0 or 1, a
  // double's bits) and an Integer's kind; false where ElementOf gives null. A bare element
  // stays bare.
  bool ElementWord(int32_t array, int64_t index, int64_t &value, int32_t &kind) const;
  // A position of the array's not made yet, made as the walker's read makes it; false past
  // the positions or when refused.
  bool MakeElement(int32_t array, uint32_t index) const;
  // Stores a waiting element store of a finished round.
  void StorePending(const Pending &pending) const;
  // Whether a store may make the element at the index: a position the array has (within its
  // length and the element limit) that it has not made yet.
  bool IsUnmade(int32_t array, int64_t index) const;
  // The elements the round's stores found unmade, made as the walker's store makes them
  // once the round is done and before anything of it is kept; false when one is refused.
  bool MakePendingElements();
  // A value as an element of the Integer array's class holds it.
  int64_t NarrowToElementKind(int32_t array, int64_t value) const;
  // Whether the element, made or found, is a plain one of the array's kind.
  bool IsPlainElement(int32_t array, CMObject *element) const;
  // The word of an element ElementOf gave: an Integer's value, a Boolean's 0 or 1, a double's
  // bits.
  int64_t ElementValue(int32_t array, CMObject *element) const;
  int32_t ArrayOf(CMObject *value);
  // The Integer kind of "(long)" and the like, the group's stream; -1 for any other group.
  int32_t CastKindOf(CMCodeStream &inner) const;
  // ".name(argument)" after Math's name: one of its functions' node, -1 for anything else.
  int32_t ParseMathCall(CMCodeStream &stream, uint32_t depth);
  // Whether ".length()" follows at the stream.
  static bool IsLengthCall(CMCodeStream &stream);
  int32_t LocalOf(const wchar_t *name) const;
  bool ParseDeclaration(CMCodeStream &stream, uint32_t word);
  static Node MakeNode(Op op, Type type, uint8_t how, int32_t a, int32_t b, int64_t constant = 0);
  int32_t AddNode(const Node &node);
  int32_t RegisterOf(CMObject *value);
  int32_t ParseExpression(CMCodeStream &stream, int32_t level, uint32_t depth);
  int32_t ParseOperand(CMCodeStream &stream, uint32_t depth);
  int32_t Combine(uint32_t code, int32_t left, int32_t right);
  // One statement up to its ";" (needsEnd) or the stream's end.
  bool IsStoreTarget(int32_t node) const;
  bool ParseStatement(CMCodeStream &stream, bool needsEnd);
  bool AddStore(int32_t target, int32_t value);
  // "name.method(names);" at the stream: compiled (true), or not a statement the kernel calls.
  bool ParseMethodCall(CMCodeStream &stream, bool needsEnd);
  // Run's rounds; a loop without calls, or without branches, runs the form that has none.
  template <bool kCalls, bool kGuards>
  bool RunRounds();
  // Runs a compiled call statement as the walker does, or hands the statement to the walker
  // when its receiver, method or overload is not the one compiled; false when the loop ends
  // with it (an exception or a stop).
  bool RunCall(const MethodCall &call) const;
  // "name[index] = maker;" at the stream: compiled (true), or not a statement the kernel makes.
  bool ParseElementMake(CMCodeStream &stream, bool needsEnd);
  // Makes the value and stores it into its element as the walker does, or hands the statement
  // to the walker when the element is not an empty one of the array compiled; false when the
  // loop ends with it (an exception or a stop).
  bool RunMake(const ElementMake &make) const;
  // How MakeInstance went: made without script code (to be stored only into an empty
  // element), made by a constructor after the element was found empty, not made because the
  // element is not empty, or not made because the name finds no class (the evaluator's).
  enum class InstanceMade { kUnseen, kSeen, kNotEmpty, kByEvaluator };
  // "new C()" of a class the name finds: what the evaluator does, without reading the
  // expression or making an argument list each round.
  CMObject *MakeInstance(const ElementMake &make, uint32_t index, InstanceMade &how) const;
  // An empty argument list for constructors, kept while nothing else holds or fills it.
  CMObject *EmptyArguments() const;
  // Runs body in the walker's statement frame, the statement's documentation current.
  template <typename Body>
  void InStatementFrame(const CMDocComment *doc, Body &&body) const;
  // The walker's own run of the body's statement at the cursor; false when the loop ends.
  bool WalkStatement(int64_t statement) const;

  CMContext *ctx_;
  Node nodes_[kMaxNodes];
  uint32_t nodeCount_ = 0;
  Register registers_[kMaxRegisters];
  uint32_t registerCount_ = 0;
  Store stores_[kMaxStores];
  uint32_t storeCount_ = 0;
  int32_t condition_ = -1;
  // A condition comparing two words, worked out in the round's loop; null for any other.
  const Word *conditionA_ = nullptr;
  const Word *conditionB_ = nullptr;
  // What an array's elements are: their words in the rounds (a double's bits for kDoubles).
  // An untyped array's elements are read where they hold Integers, never stored.
  enum class Elements : uint8_t { kIntegers, kBooleans, kDoubles, kUntyped };
  CMArray *arrays_[kMaxArrays];
  Elements elements_[kMaxArrays];
  uint32_t arrayCount_ = 0;
  Local locals_[kMaxLocals];
  uint32_t localCount_ = 0;
  // While an inlined body is read, the names it may use: its parameters alone.
  const Local *parameters_ = nullptr;
  uint32_t parameterCount_ = 0;
  Binding bindings_[kMaxLocals];
  uint32_t bindingCount_ = 0;
  static constexpr uint32_t kMaxCompiledCalls = 4;
  CMCompiledFunction *compiled_[kMaxCompiledCalls];
  uint32_t compiledCount_ = 0;
  int32_t compiledArguments_[kMaxCompiledCalls * kMaxCallArguments];
  uint32_t compiledArgumentCount_ = 0;
  mutable Word values_[kMaxRegisters];
  // Where each register is read and stored: without element stores, a variable's own value
  // in place (each read sees the latest store, another thread's too); else its word in
  // values_, read at each round's start and stored when the round completes.
  Word *words_[kMaxRegisters];
  Pending pending_[kMaxStores];
  uint32_t pendingCount_ = 0;
  mutable bool failed_ = false;
  MethodCall calls_[kMaxCalls];
  uint32_t callCount_ = 0;
  ElementMake makes_[kMaxCalls];
  mutable CMObject *emptyArguments_ = nullptr;
  uint32_t makeCount_ = 0;
  bool declaresLocals_ = false;
  // A round may fail part way (an element store, a division): its variables are read into
  // registers at its start and stored when it completes.
  bool undoable_ = false;
  mutable int64_t guards_[kMaxGuards];
  uint32_t guardCount_ = 0;
  int32_t currentGuard_ = -1;  // the guard of the branch being read
  CMCodeStream body_{nullptr};
};

}  // namespace Calmeth
