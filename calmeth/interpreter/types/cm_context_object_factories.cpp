// Instances and structures made from a class or from the text that names one.
#include <cstring>
#include <memory>

#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/interpreter/code/cm_source_parser.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/object/cm_value_kind.h"
#include "system/string/s_parser_error_interface.h"
#include "system/thread/s_critical_section.h"

namespace Calmeth {

namespace {

constexpr uint64_t kNoLimit = 0x7FFFFFFF;

// A type text's tokenizer errors stay with it.
class SilentTracer : public SSystem::SParserErrorInterface {
 public:
  // Ignored, so text the tokenizer rejects ends in the same undefined-class exception as an
  // unknown name.
  void ReportError(SSystem::SStringParser *, const wchar_t *) override {}
};

// A null first part counts as empty text, so a message can be built even when the caller passed no
// name.
SSystem::SString Join(const wchar_t *a, const wchar_t *b) {
  SSystem::SString out(a != nullptr ? a : L"");
  out += b;
  return out;
}

}  // namespace

// Tries the text as a class name or path first, and tokenizes it only when that finds nothing.
// With a class Foo, "Foo[][]" fails in FindClass at the bracket; the second way then reads Foo,
// counts two empty pairs and gets its array class of 2 dimensions. A null result comes with an
// exception raised here.
CMClass *CMContext::ResolveTypeText(const wchar_t *typeText) {
  if (typeText == nullptr) typeText = L"";
  CMClass *result = FindClass(typeText);
  if (result == nullptr) {
    SSystem::SCriticalSection::ScopedLock lock(&machine_->GetCompileLock());
    CMScript script;
    SilentTracer quiet;
    CMSourceParser parser(typeText);
    if (script.Tokenize(&script, machine_->GetCompileContext(), 0, parser, &quiet) == 0) {
      CMCodeStream stream(&script);
      // Reading the type moves the current place into this temporary script, so the caller's group
      // and index are kept and put back afterwards.
      CMParenthesis *const savedGroup = currentGroup_;
      const uint64_t savedIndex = currentIndex_;
      currentGroup_ = &script;
      CMObject *read = ReadTypeName(stream);
      // A name can also lead to a value that is no class; the result then stays null.
      if (read != nullptr && read->GetKind() == kKindClass) {
        result = ReadArrayDimensions(stream, static_cast<CMClass *>(read));
      }
      // ReadTypeName hands over a counted reference, given back here whether or not it was a
      // class.
      ReleaseObject(read);
      currentGroup_ = savedGroup;
      currentIndex_ = savedIndex;
      // The script goes now: a place inside it must not outlive it.
      for (CMParenthesis *group = exceptionGroup_; group != nullptr; group = group->GetParent()) {
        if (group == &script) exceptionGroup_ = nullptr;
      }
    }
  }
  if (result == nullptr) ThrowException(Join(typeText, L" クラスは未定義です").GetWideCharArray(), nullptr);
  return result;
}

CMObject *CMContext::NewStructure(const wchar_t *typeText, uint64_t count) {
  CMClass *cls = ResolveTypeText(typeText);
  if (cls == nullptr) return nullptr;
  auto *structure = BSLCast<CMStructuredPointerClass>(static_cast<CMObject *>(cls));
  if (structure == nullptr) {
    ThrowException(Join(typeText, L" は構造体ではありません").GetWideCharArray(), nullptr);
    return nullptr;
  }
  // Elements are the structure's size, whether or not it has default bytes.
  if (count > INT64_MAX) {
    // A larger count would turn negative in the signed cast below.
    ThrowException(L"メモリが不足しています。", nullptr);
    return nullptr;
  }
  CMArrayBuffer *buffer = structure->NewArrayBuffer(this, static_cast<int64_t>(count));
  if (buffer == nullptr) return nullptr;
  return NewStructuredPointer(structure, buffer, 0, -1);
}

// A null class gives null with no exception raised here.
CMObject *CMContext::NewObject(CMClass *cls) {
  if (cls == nullptr) return nullptr;
  CMObject *arguments = NewArray(kNoLimit, nullptr);
  CMObject *instance = cls->NewInstance(this, arguments);
  ReleaseObject(arguments);
  return instance;
}

CMObject *CMContext::NewObjectByTypeName(const wchar_t *typeText) {
  CMClass *cls = ResolveTypeText(typeText);
  return cls != nullptr ? NewObject(cls) : nullptr;
}

// Unlike NewObjectByTypeName, this takes no array brackets and returns the instance wrapped in a
// pointer of its class.
CMObject *CMContext::NewObjectByClassName(const wchar_t *className) {
  CMClass *cls = FindClass(className);
  if (cls == nullptr) {
    ThrowException(Join(className, L" クラスは未定義です").GetWideCharArray(), nullptr);
    return nullptr;
  }
  CMObject *instance = NewObject(cls);
  return instance != nullptr ? NewPointer(instance, cls) : nullptr;
}

}  // namespace Calmeth
