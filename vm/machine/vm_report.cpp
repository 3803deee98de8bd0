// The report of an exception that reached the top of a thread: the processor state and the
// call stack go to the trace, a summary with up to eight frames to a message box.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "vm/machine/standard_vm.h"
#include "vm/module/executable_module.h"
#include "vm/objects/vm_text.h"
#include "vm/processor/context_shell.h"
#include "system/platform/message_box.h"
#include "system/platform/trace.h"

namespace BVSMovena2 {
namespace {

namespace Status = BVSMovena2Processor::Status;
namespace Register = BVSMovena2Processor::Register;

constexpr uint32_t kMaxFrames = 256;
constexpr uint32_t kBoxFrames = 8;

std::string Hex8(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

void Append(SSystem::SString &text, const std::string &ascii) { text += ascii.c_str(); }

struct Frame {
  std::u16string name;
  uint64_t address;
  bool hasArguments;
  uint64_t argumentCount;
  uint64_t argumentsAt;  // machine address of the first argument
};

}  // namespace

void StandardVM::FormatArgument(uint64_t value, SSystem::SString &text) {
  const auto asSigned = static_cast<int64_t>(value);
  char buffer[64];
  if (asSigned >= -1000000 && asSigned <= 1000000) {
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(asSigned));
    text += buffer;
    return;
  }
  const uint32_t high = SelectorOf(value);
  double real;
  std::memcpy(&real, &value, 8);
  if (high >= 0x00100000 && std::fabs(real) >= 0.01 && std::fabs(real) <= 1000000.0 &&
      GetObject(high) == nullptr) {
    SSystem::SString number;
    number.SetRealNumber(real, 0);  // the automatic form: nine digits, no trailing zeros
    text += number;
    return;
  }
  if (high == 0) {
    std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(value));
  } else if (high == 0xFFFFFFFF && static_cast<int32_t>(OffsetOf(value)) < 0) {
    std::snprintf(buffer, sizeof buffer, "-0x%llX", static_cast<unsigned long long>(0 - value));
  } else {
    std::snprintf(buffer, sizeof buffer, "0x%08X:%08X", high, OffsetOf(value));
  }
  text += buffer;
}

bool StandardVM::DescribeValue(const SSystem::SString &name, uint64_t value, SSystem::SString &text) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  text = name;
  Append(text, "=" + Hex8(SelectorOf(value)) + ":" + Hex8(OffsetOf(value)));
  Object *object = GetObject(SelectorOf(value));
  if (object == nullptr) return false;
  Append(text, "\nObject #" + Hex8(SelectorOf(value)) + " : ");
  if (object->GetTypeName() != nullptr) text += object->GetTypeName();
  SegmentDescriptor block{};
  if (object->GetMemoryBlock(block) != nullptr) {
    const uint32_t base = static_cast<uint32_t>(block.base);
    Append(text, "; " + Hex8(base) + "-" + Hex8(base + block.length));
    for (uint32_t line = 0; line < 4; ++line) {
      text += "\n";
      text += name;
      Append(text, "+0" + std::to_string(line) + " : ");
      for (uint32_t i = 0; i < 16; ++i) {
        const uint64_t at = value + 16 * line + i;
        SegmentDescriptor segment{};
        const uint8_t *byte = nullptr;
        if (ResolveAddress(segment, SelectorOf(at)) != nullptr) {
          byte = SegmentBytes(segment, OffsetOf(at), 1);
        }
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", byte != nullptr ? *byte : 0);
        if (i != 0) text += " ";
        text += byte != nullptr ? hex : "??";
      }
    }
  }
  text += "\n";
  return true;
}

void StandardVM::ReportUnhandledException(ProcessorContext *context, const wchar_t *message) {
  if (exceptionHandler_ != nullptr && exceptionHandler_->HandleException(this, context, message)) {
    return;
  }
  if (context == nullptr) return;
  context->runState.store(BVSMovena2Processor::kFinished);
  BVSMovena2Processor::ShellOf(context)->SetStatusBits(Status::kInterrupt);

  const SSystem::SString text(message != nullptr ? message : L"");
  SSystem::Trace("unhandle exception error\n");
  SSystem::Trace("%s\n\n", ToUtf8(text).c_str());
  SSystem::Trace("ip=%08X:%08X\n", context->codeSelector, context->ip);
  const uint64_t *r = context->registers;
  for (int i = 0; i < 256; i += 4) {
    SSystem::Trace("r%d=%08X:%08X r%d=%08X:%08X r%d=%08X:%08X r%d=%08X:%08X\n", i,
                   SelectorOf(r[i]), OffsetOf(r[i]), i + 1, SelectorOf(r[i + 1]),
                   OffsetOf(r[i + 1]), i + 2, SelectorOf(r[i + 2]), OffsetOf(r[i + 2]), i + 3,
                   SelectorOf(r[i + 3]), OffsetOf(r[i + 3]));
  }
  SSystem::SString box(L"例外エラーが発生しました (");
  Append(box, Hex8(context->codeSelector) + ":" + Hex8(context->ip) + ")\n");
  box += text;
  box += "\n\n";

  Frame innermost{};
  bool innermostKnown = false;
  {
    SSystem::SCriticalSection::ScopedLock hold(&lock_);
    SSystem::Trace("\ncall trace;\n");
    box += "call trace;\n";
    auto readQuad = [this](uint64_t address, uint64_t &value) {
      return ReadMemory(address, &value, 8);
    };
    auto codeModule = [this](uint64_t address) -> ExecutableModule * {
      const uint32_t selector = SelectorOf(address);
      if ((selector >> 24) != kCodeKind || OffsetOf(address) == 0xFFFFFFFF) return nullptr;
      const uint32_t number = selector & 0xFFFFFF;
      ExecutableModule *module = number < modules_.size() ? modules_[number] : nullptr;
      return module != nullptr && module->GetCode().GetMemory() != nullptr ? module : nullptr;
    };
    // One frame: false when the walk cannot go on from here.
    auto step = [&](uint64_t address, uint64_t frame, Frame &out, uint64_t &caller,
                    uint64_t &returnAddress) {
      ExecutableModule *module = codeModule(address);
      if (module == nullptr) return false;
      const ExecutableModule::Function *function = nullptr;
      for (const auto &f : module->GetFunctions()) {
        if (static_cast<int32_t>(f.record.length) < 0) continue;
        if (f.record.start <= OffsetOf(address) &&
            OffsetOf(address) < uint64_t{f.record.start} + f.record.length) {
          function = &f;
          break;
        }
      }
      const uint8_t *code = module->GetCode().GetMemory();
      const uint32_t codeSize = module->GetCode().GetSize();
      if (function == nullptr || function->record.start >= codeSize) return false;
      uint64_t header[2];
      if (!readQuad(frame, header[0]) || !readQuad(frame + 8, header[1])) return false;
      caller = header[0];
      returnAddress = header[1];
      const uint32_t start = function->record.start;
      uint64_t returnSlot = frame + 8;
      if (uint64_t{start} + 3 <= codeSize && code[start] == 0xDE && code[start + 1] == 9) {
        returnSlot = frame + uint64_t{code[start + 2]} * 8;
        if (!readQuad(returnSlot, returnAddress)) return false;
      }
      ExecutableModule *back = codeModule(returnAddress);
      if (back == nullptr || uint64_t{OffsetOf(returnAddress)} + 5 > back->GetCode().GetSize()) {
        return false;
      }
      const uint8_t *at = back->GetCode().GetMemory() + OffsetOf(returnAddress);
      out = Frame{function->name, address, false, 0, 0};
      if (at[0] == 0x9A) {
        int32_t bytes;
        std::memcpy(&bytes, at + 1, 4);
        out.hasArguments = true;
        out.argumentCount = static_cast<uint32_t>(bytes) / 8;
        out.argumentsAt = returnSlot + 8;
      }
      return true;
    };

    uint64_t address = context->GetCodeAddress();
    uint64_t frame = r[Register::kBp];
    uint32_t shown = 0;
    for (uint32_t j = 0; j < kMaxFrames; ++j) {
      Frame current{};
      uint64_t caller = 0;
      uint64_t returnAddress = 0;
      if (!step(address, frame, current, caller, returnAddress)) {
        if (j != 0) break;
        // The innermost function may not have built its frame yet: its return address is
        // the word at the stack pointer.
        if (!readQuad(r[Register::kSp], address)) break;
        frame = r[Register::kBp];
        continue;
      }
      if (j == 0) {
        innermost = current;
        innermostKnown = true;
      }
      SSystem::SString line;
      line.AssignUTF16(current.name.data(), static_cast<int64_t>(current.name.size()));
      line += "( ";
      for (uint64_t k = 0; current.hasArguments && k < current.argumentCount; ++k) {
        uint64_t value = 0;
        readQuad(current.argumentsAt + 8 * k, value);
        if (k != 0) line += ", ";
        FormatArgument(value, line);
      }
      line += " ) at ";
      Append(line, Hex8(SelectorOf(current.address)) + ":" + Hex8(OffsetOf(current.address)));
      SSystem::Trace("%s\n", ToUtf8(line).c_str());
      if (shown < kBoxFrames) {
        box += line;
        box += "\n";
      } else if (shown == kBoxFrames) {
        box += "...";
      }
      ++shown;
      address = returnAddress;
      frame = caller;
    }
    SSystem::Trace("\n");

    SSystem::SString described;
    if (DescribeValue(SSystem::SString("tp"), r[Register::kTp], described)) {
      box += "\n";
      box += described;
      box += "\n";
      SSystem::Trace("%s\n", ToUtf8(described).c_str());
    }
    for (uint64_t k = 0; innermostKnown && innermost.hasArguments && k < innermost.argumentCount;
         ++k) {
      uint64_t value = 0;
      if (!readQuad(innermost.argumentsAt + 8 * k, value) || value == r[Register::kTp]) continue;
      SSystem::SString name(("arg[" + std::to_string(k) + "]").c_str());
      if (DescribeValue(name, value, described)) SSystem::Trace("\n%s\n", ToUtf8(described).c_str());
    }
  }
  SSystem::MessageBox(box.GetWideCharArray(), L"RuxalTez4 - Movena2VM", SSystem::kMessageBoxOk);
}

}  // namespace BVSMovena2
