// The lines that follow a failed or ambiguous call's first line: the types the call passed
// and the functions that fitted it equally well.
#include <string>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/name_text.h"
#include "lindrel/runtime/types/bvs_class_info.h"

namespace {

// The closing parenthesis is left to the two composers, since each continues differently after it.
// The comma is written before the null test, so a null type keeps its place: int, null, float
// gives "(int,,float".
void AppendArgumentTypes(std::string& out, const EObjArray<BVSTypeInfo>& arguments) {
  out += "\n\t呼び出し引数:(";
  bool first = true;
  for (const BVSTypeInfo* argument : arguments) {
    if (!first) out += ",";
    first = false;
    if (argument == nullptr) continue;
    EWideString text;
    argument->GetTypeText(text);
    out += NameToUTF8(text.GetText());
  }
}

void StartWith(std::string& buffer, const char* head) {
  // The head may be Message's own text, composed by an earlier step; it is then kept and extended.
  // The test compares addresses, not contents.
  if (head == buffer.c_str()) return;
  buffer = head != nullptr ? head : "";
}

}  // namespace

const char* BVSCompiler::ComposeArgumentMessage(const char* head, const EObjArray<BVSTypeInfo>& arguments) {
  StartWith(Message, head);
  AppendArgumentTypes(Message, arguments);
  Message += ")";
  // The pointer refers to Message's own storage and holds only until that string next changes.
  return Message.c_str();
}

const char* BVSCompiler::ComposeCandidateMessage(const char* head, const EObjArray<BVSTypeInfo>& arguments,
                                                 const CandidateList& candidates) {
  StartWith(Message, head);
  AppendArgumentTypes(Message, arguments);
  Message += ")\n";
  std::uint32_t i = 0;
  for (const BVSClassInfo::MemberFunction* candidate : candidates) {
    Message += "\t候補";
    // A null candidate still takes a number and a line, so the numbers, from 0, match positions in
    // the list.
    Message += std::to_string(i++);
    Message += ":";
    if (candidate != nullptr) {
      EWideString text;
      candidate->GetDeclarationText(text);
      Message += NameToUTF8(text.GetText());
    }
    Message += "\n";
  }
  return Message.c_str();
}

void BVSCompiler::WarnAmbiguousCall(const char* head, const EObjArray<BVSTypeInfo>& arguments,
                                    const CandidateList& candidates) {
  const char* text = ComposeCandidateMessage(head, arguments, candidates);
  // At level 2 or below nothing is reported, yet Message already holds the new text.
  if (WarningLevel > 2) Warn(text, FileName.GetText(), LineNumber);
}
