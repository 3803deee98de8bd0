// The life cycle of the system library and of the engine: two nested, counted start/end pairs.
// Only the first start and the last end do work; the steps that belong to higher subsystems
// (run time, codecs, fonts, heap) are hooks those subsystems install before the engine starts.
// The URL roots and the environment are this library's own and are in the hooks from the start.
#pragma once

#include <cstdint>

namespace SSystem {

// Brings the system library up (first call) or counts. Throws std::runtime_error
// "ConfigureSystemPaths must precede RuxalTez initialization" when the paths were not
// configured, before touching the count.
void Initialize();
// Counts down; the call that ends the last start tears the library down.
void Finalize();
// Initialize, then (first call) the engine-wide start steps. Returns 0.
int32_t InitializeEngine();
// The engine-wide end steps (last call), then Finalize.
void FinalizeEngine();

int32_t GetSystemStartCount();
int32_t GetEngineStartCount();

// Milliseconds since the first Initialize, on SDL's tick counter.
uint64_t GetSystemTickCount();

// Steps of the start and end sequences owned by other parts. Each is optional; install them
// before the first start and leave them until after the last end.
struct SystemStartHooks {
  // System start, in this order around the library's own steps.
  void (*install_heap)();
  void (*create_thread_keys)();
  void (*register_url_roots)();
  // System end.
  void (*release_dependents)();
  void (*stop_stock_threads)();
  void (*free_large_blocks)();  // called under ReferenceLock, twice
  void (*forget_environment)();
  void (*release_url_roots)();
  void (*release_thread_local_storage)();
  void (*delete_thread_keys)();
  void (*remove_heap)();
  // Engine start. The run time's start calls Initialize once more, and its end is paired with
  // one more Finalize.
  void (*initialize_runtime)();
  void (*setup_codec_tables)();
  void (*register_image_codecs)();
  void (*create_audio_decoders)();
  void (*open_standard_streams)();
  void (*create_audio_lock)();
  // Engine end.
  void (*release_fonts)();
  void (*destroy_codecs)();
  void (*close_standard_streams)();
  void (*destroy_audio_lock)();
  void (*finalize_runtime)();
};

extern SystemStartHooks StartHooks;

// A clean-up call-back run once by the last FinalizeEngine, newest registration first.
struct CleanupRecord {
  CleanupRecord *next;
  void (*callback)(CleanupRecord *record);
};
void RegisterCleanup(CleanupRecord *record);

}  // namespace SSystem
