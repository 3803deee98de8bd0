// Limits that keep one game's scripts within the host's control: how many script threads may
// live at once, how large one array (or any object list) and one string may grow, how deeply
// calls may nest, and how much script and image memory the whole game may hold.
// Process-wide (one session per process), shared by the script languages that count into the
// same totals; the host or a test may lower or raise them before a game starts. A script that
// passes one fails with its language's own text (out of memory, stack overflow), and the log
// names the limit and the language.
#pragma once

#include <cstdint>
#include <string>

namespace SSystem {

// The language whose script reached a limit: its log tag names it.
enum class ScriptLanguage : uint8_t { kLindrel, kCalmeth };

struct ScriptLimits {
  // Script threads running at once, over the whole session: a thread whose body ended gives
  // its place back, joined or not. Beyond it "BeginThread" gives its failure result.
  uint32_t maxThreads = 64;
  // Elements of one array, items of one object list (the object stack included).
  uint32_t maxElements = 1u << 22;
  // Characters of one string, built by concatenation or repetition (16 MiB of text).
  uint32_t maxStringUnits = 1u << 22;
  // Nested namespaces (each call enters at least one) of one context's object stack.
  uint32_t maxCallDepth = 20000;
  // Nested runs of one context from native code (operator hooks, handlers calling script
  // functions): each takes room on the host thread's stack.
  uint32_t maxNativeNesting = 256;

  // Nested machines inside one another (a program opening a program, a saved heap holding a
  // machine's heap): each level holds a whole machine, and its static initialiser runs on the
  // opener's stack. Deeper, the open or the load fails.
  uint32_t maxNestedMachines = 16;

  // Memory of the whole game, counted over every live object rather than per instruction.
  // Bytes of live script values (each object, the element slots of arrays and lists, the
  // storage of texts and buffers): an allocation past it fails with "メモリが不足しています。"
  // and the log names "Script heap limit reached".
  // Default 512 MiB.
  uint64_t maxHeapBytes = uint64_t{512} << 20;
  // Bytes of live image memory (the pixels of images, sprite buffers, composition layers and
  // window snapshots, their textures and render buffers on the device, shadow maps and the
  // decoders' working pictures), counted by the image layer, which takes this value through the hook
  // below: an image past it is made without pixels and its maker answers its own error.
  // Default 1 GiB.
  uint64_t maxImageBytes = uint64_t{1} << 30;
};

ScriptLimits GetScriptLimits();
void SetScriptLimits(const ScriptLimits &limits);

// Each reads one field without copying the rest.
uint32_t MaxScriptThreads();
uint32_t MaxScriptElements();
uint32_t MaxScriptStringUnits();
uint32_t MaxScriptCallDepth();
uint32_t MaxScriptNativeNesting();
uint64_t MaxScriptHeapBytes();
uint64_t MaxScriptImageBytes();
uint32_t MaxNestedMachines();

// The image layer lives above this one: it installs how it takes its budget, which is handed
// the current value at once and every later one set with SetScriptLimits.
void InstallImageBudgetHook(void (*apply)(uint64_t bytes));

// Logs (once per limit and language until the next ResetScriptLimitNotes) that a script of the
// language reached a limit: "<what> limit reached (<value>)" under the language's tag
// ("LegacyLindrel", "Calmeth"), so that the runtime's generic failure text has its cause beside
// it in the log.
enum class ScriptLimit { kThreads, kElements, kStringUnits, kCallDepth, kNativeNesting, kHeapBytes };
void NoteScriptLimitReached(ScriptLimit which, ScriptLanguage language);
void ResetScriptLimitNotes();
// The text of the last limit reached since the last reset; empty when none was.
std::string LastScriptLimitNote();

// The host's stop of the whole game (any thread): once requested, no script thread begins,
// every running one is asked to end, and loops that run long inside one instruction (copies
// of large arrays) give up. Cleared when the next game starts.
void RequestScriptStop();
void ClearScriptStop();
bool IsScriptStopRequested();

}  // namespace SSystem
