// The translator of one Assembler ... EndAssembler block. Every line of the block is assembled
// twice: while the block is read (collecting: only labels are registered, so that jumps may
// point forwards) and at EndAssembler (emitting: instructions are encoded into the module's
// image compiler and label positions are set). PatchLabels then fills every label field.
//
// Operations return 0 on success or 1 with the message in the error text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lindrel/runtime/types/bvs_type_info.h"
#include "system/string/s_string.h"

namespace SSystem {
class SStringParser;
}
namespace BVSMovena2 {
struct InstructionOperand;
struct EncodedInstruction;
}
class BVSCompiler;
class BVSPrototypeInfo;
class BVSExecutionImageCompiler;

class BVSAssembler {
 public:
  enum EmitMode : std::int32_t { kCollecting = 0, kEmitting = 1 };

  // What an operand named that the code must be patched or linked for.
  struct ESymbolReference {
    enum Kind : std::int32_t {
      kNone = -1,
      kLabel = 0,
      kFunction = 1,
      kGlobal = 2,
      kConstData = 3,
      kShared = 4,
      kNakedSymbol = 5,
      kClass = 6,
    };
    std::int32_t Kind = kNone;
    std::wstring Name;
    const BVSPrototypeInfo* Prototype = nullptr;  // a function's prototype (not owned)
  };

  // A defined or referenced label: its position and the 4-byte fields that jump to it.
  struct ELabelRecord {
    std::uint32_t Position = 0;
    std::vector<std::uint32_t> References;
  };
  struct ELabelEntry {
    std::wstring Name;
    std::unique_ptr<ELabelRecord> Record;  // null: named, not yet defined or referenced
  };

  // A named run of registers (declared by REG).
  struct ERegisterName {
    std::wstring Name;
    std::uint32_t First = 0;
    std::uint32_t Count = 1;
  };

  // One open structured directive. Lists hold code offsets of 32-bit jump fields.
  struct EControlBlock {
    enum Kind : std::uint32_t { kIf = 0, kElseIf = 1, kElse = 2, kWhile = 4, kRepeat = 6 };
    std::uint32_t Kind = kIf;
    std::vector<std::uint32_t> ContinueList;
    std::int32_t TopPosition = 0;
    std::vector<std::uint32_t> ExitList;
    std::int32_t ExitPosition = 0;
    std::vector<std::uint32_t> FalseList;
    std::int32_t ElsePosition = 0;
    bool IsLoop() const { return Kind >= 4 && Kind <= 7; }
  };
  using JumpList = std::vector<std::uint32_t>;

  // A run-time operand: the register holding it (-1: the value is in jumps only) and what
  // the compare selection needs of its type.
  struct RuntimeValue {
    std::int32_t Register = -1;
    bool IsReal = false;
    bool IsConstant = false;
    std::int64_t Constant = 0;
    BVSTypeInfo Type;  // the operand's static type, when one is known
  };

  BVSAssembler(BVSCompiler& compiler, BVSExecutionImageCompiler& output);
  ~BVSAssembler();
  BVSAssembler(const BVSAssembler&) = delete;
  BVSAssembler& operator=(const BVSAssembler&) = delete;

  // One source line of the block.
  std::int32_t AssembleLine(SSystem::SStringParser& parser, std::int32_t mode);
  // Fills every label reference with the distance from the end of its field to the label.
  void PatchLabels();

  const SSystem::SString& GetErrorText() const { return error_; }

  // ---- labels
  ELabelEntry* FindLabel(const std::wstring& name);
  // Inserts the entry at its sorted place; an existing name's record is replaced.
  void InsertLabel(const std::wstring& name, std::unique_ptr<ELabelRecord> record);

  // ---- register names and types
  const ERegisterName* FindRegisterName(const std::wstring& name) const;
  void InsertRegisterName(const ERegisterName& entry);
  void RemoveRegisterName(const std::wstring& name);
  // A register's declared type (a memory home when its location says memory), or null.
  const BVSTypeInfo* GetRegisterType(std::uint32_t reg) const;
  // Stores the record (null: untyped), freeing the previous one.
  void SetRegisterType(std::uint32_t reg, std::unique_ptr<BVSTypeInfo> record);

  // ---- directives: the parser stands after the keyword
  std::int32_t DirectiveReg(SSystem::SStringParser& parser);
  std::int32_t DirectiveAssume(SSystem::SStringParser& parser);

  std::int32_t DirectiveIf(SSystem::SStringParser& parser);
  std::int32_t DirectiveElseIf(SSystem::SStringParser& parser);
  std::int32_t DirectiveElse(SSystem::SStringParser& parser);
  std::int32_t DirectiveEndIf(SSystem::SStringParser& parser);
  std::int32_t DirectiveWhile(SSystem::SStringParser& parser);
  std::int32_t DirectiveEndW(SSystem::SStringParser& parser);
  std::int32_t DirectiveRepeat(SSystem::SStringParser& parser);
  std::int32_t DirectiveUntil(SSystem::SStringParser& parser);
  std::int32_t DirectiveBreak(SSystem::SStringParser& parser);
  std::int32_t DirectiveContinue(SSystem::SStringParser& parser);
  // INVOKE target { , argument }: the arguments pushed, the call, the stack adjusted.
  std::int32_t DirectiveInvoke(SSystem::SStringParser& parser);

  // ---- run-time conditions (registers 112 to 127 are their temporaries)
  // A condition ending in one conditional jump appended to `first`.
  std::int32_t CompileConditionJump(JumpList& first, JumpList& other, bool jumpWhenTrue,
                                    SSystem::SStringParser& parser, const wchar_t* terminators,
                                    std::int32_t precedence);
  std::int32_t CompileCondition(RuntimeValue& result, JumpList& first, JumpList& other, bool jumpWhenTrue,
                                SSystem::SStringParser& parser, const wchar_t* terminators, std::int32_t precedence);
  std::int32_t CompileRuntimeOperand(RuntimeValue& result, SSystem::SStringParser& parser);
  // "(" type ")": passes it and keeps the type, else leaves the position.
  bool ReadCastType(SSystem::SStringParser& parser, BVSTypeInfo& type);
  // The lowest free temporary, or -1 with the message set.
  std::int32_t AllocRuntimeTemp();
  void FreeRuntimeTemp(std::int32_t reg);
  // Writes target - (field + 4) into every field of the list that lies inside the code.
  void PatchList(const JumpList& list, std::int32_t target);

  // ---- operand readers (the directives read their operands with them as well)
  // 0 with *reg set (-1, position restored: no register), or 1 with a message.
  std::int32_t ParseRegisterOperand(SSystem::SStringParser& parser, std::int32_t* reg);
  // Leaves the kind untouched when the text is no memory reference; 1 on a malformed one.
  // `typed` receives the operand's static type (the base register's declared type).
  std::int32_t ParseMemoryOperand(SSystem::SStringParser& parser, BVSMovena2::InstructionOperand& operand,
                                  BVSTypeInfo& typed, bool* found);
  // Never fails: false (position restored) when the text names nothing known.
  bool ParseSymbolOperand(SSystem::SStringParser& parser, BVSMovena2::InstructionOperand& operand,
                          ESymbolReference& symbol);
  // A constant expression up to a terminator or an operator of `precedence` or lower. On
  // success *isReal tells which of the two values holds the result; *none is set when the
  // expression gave no value.
  std::int32_t EvaluateConstantOperand(SSystem::SStringParser& parser, const wchar_t* terminators,
                                       std::int32_t precedence, std::int64_t* integer, double* real,
                                       std::int32_t* kind);
  // One operand of an instruction line: register, memory, symbol or constant.
  std::int32_t ParseOperand(SSystem::SStringParser& parser, BVSMovena2::InstructionOperand& operand,
                            ESymbolReference& symbol);

  // Result kinds of EvaluateConstantOperand.
  enum ConstantKind : std::int32_t { kConstantNone = 0, kConstantInteger = 1, kConstantReal = 2, kConstantOther = 3 };

 private:
  std::int32_t Fail(const char* message);
  std::int32_t Fail(const SSystem::SString& message);
  std::int32_t DefineLabel(const std::wstring& word, std::int32_t mode);
  // The directive the word names, or -1.
  static std::int32_t FindDirective(const std::wstring& word);
  std::int32_t RunDirective(std::int32_t directive, SSystem::SStringParser& parser);
  std::int32_t AssembleInstruction(SSystem::SStringParser& parser, const std::wstring& mnemonic);
  std::int32_t EmitEpilogue();
  // Appends an instruction after an opcode start, so no rewrite of the encoder reaches back
  // into it.
  std::int32_t AppendEncoded(const BVSMovena2::EncodedInstruction& encoded);
  // Lists the field at `offset` where the symbol's kind is patched or linked.
  void RecordSymbol(const ESymbolReference& symbol, std::uint32_t offset);
  std::int32_t MemberAccess(SSystem::SStringParser& parser, BVSMovena2::InstructionOperand& operand,
                            BVSTypeInfo& typed, const bool* found);
  std::int32_t ParseAddressTerms(SSystem::SStringParser& parser, BVSMovena2::InstructionOperand& operand,
                                 BVSTypeInfo& typed);
  std::int32_t ReadTypeDescription(SSystem::SStringParser& parser, BVSTypeInfo& record);
  std::int32_t DeclareRun(SSystem::SStringParser& parser, bool load);
  std::int32_t ForEachNamedRun(SSystem::SStringParser& parser, std::int32_t keyword);
  std::int32_t CompileCompare(RuntimeValue& left, RuntimeValue& right, std::int32_t comparison);
  std::int32_t LoopJump(SSystem::SStringParser& parser, bool toContinue);
  std::int32_t EndBranch(std::uint32_t nextKind);
  std::int32_t EmitJumpInto(JumpList& list);
  std::int32_t CompileLineCondition(JumpList& into, bool jumpWhenTrue, SSystem::SStringParser& parser);
  // A temporary holding the value (moved there unless it is one).
  std::int32_t IntoTemp(std::int32_t reg);

  std::vector<std::unique_ptr<BVSTypeInfo>> registerTypes_;  // by register; non-null: occupied
  std::vector<ERegisterName> registerNames_;                 // sorted by name
  BVSCompiler& compiler_;
  BVSExecutionImageCompiler& output_;
  std::uint32_t runtimeTemps_ = 0;     // bit i: register 112 + i in use
  std::vector<EControlBlock> controls_;  // open structured directives
  std::vector<ELabelEntry> labels_;      // sorted by name
  SSystem::SString error_;
};
