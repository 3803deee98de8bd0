// GL work per window pass, for reading a benchmark's numbers: preloaded into a GL program
// (LD_PRELOAD=.../libruxal_gl_pass_counts.so), it counts what each thread asks of GL between two
// read-backs (glReadPixels closes a pass) and prints the medians of every RUXAL_GL_PASSES passes
// (default 100) to stderr: draws and vertices, clears, texture uploads and their texels, draw
// frame-buffer binds, blits and copies, program changes, flushes; and the thread's CPU and wall
// time inside glFlush/glFinish and glReadPixels against the whole pass (median, and the least,
// which a shared machine disturbs less). With LP_NUM_THREADS=0 llvmpipe rasterises inside
// glFlush/glReadPixels on the calling thread, so that share is the rasteriser's.
//
// Both the exported entry points and what eglGetProcAddress hands out are wrapped (the engine
// resolves some entry points through SDL_GL_GetProcAddress).
#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Each wrapper adds to the calling thread's own Passes record and forwards to the next definition
// of the same GL function. Only glReadPixels ends a pass: it calls Close, which stores the totals
// as one sample per series, zeroes them and, once enough samples are in, prints a line and starts
// afresh. The enumerators are array indices and kCount is the array length, so a new counter goes
// before kCount and needs a name at the same position in kNames.
enum Counter : int {
  kDraws,
  kVertices,
  kClears,
  kUploads,
  kUploadTexels,
  kDrawFrameBufferBinds,
  kBlits,
  kCopies,
  kProgramChanges,
  kFlushes,
  kCount
};
constexpr const char *kNames[kCount] = {"draws",     "vertices", "clears", "uploads",  "upload texels",
                                        "fb binds",  "blits",    "copies", "programs", "flushes"};

// These index both time and kTimeNames, so the two orders must agree.
enum Time : int { kPassWall, kPassCpu, kGLWaitWall, kGLWaitCpu, kReadWall, kTimes };
constexpr const char *kTimeNames[kTimes] = {"pass wall", "pass cpu", "flush wall", "flush cpu", "read-back wall"};

// Milliseconds with the fraction kept: 2 s and 500,000 ns give 2000.5. With the thread CPU clock
// only the calling thread's work is counted.
double Ms(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Passes {
  std::array<long, kCount> now{};
  std::array<double, kTimes> time{};
  // A negative start_wall means that no read-back has happened yet on this thread.
  double start_wall = -1, start_cpu = 0;
  // One series per counter, then one per time: with 10 counters, pass wall is series 10 and
  // read-back wall is series 14.
  std::array<std::vector<double>, static_cast<std::size_t>(kCount) + kTimes> seen;

  // Reorders v and needs at least one sample. For an even count it takes the upper middle one: of
  // 100 samples, the 51st smallest.
  static double Median(std::vector<double> &v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
  }

  void Close(double wall, double cpu) {
    // The first read-back only opens a pass; whatever the thread did before it, such as set-up
    // uploads, is discarded by the resets below.
    if (start_wall >= 0) {
      time[kPassWall] = wall - start_wall;
      time[kPassCpu] = cpu - start_cpu;
      for (int i = 0; i < kCount; ++i) seen[i].push_back(static_cast<double>(now[i]));
      for (int i = 0; i < kTimes; ++i) seen[kCount + i].push_back(time[i]);
    }
    start_wall = wall;
    start_cpu = cpu;
    now.fill(0);
    time.fill(0);
    // Read once and shared by all threads. Text that is not a number parses as 0 and is raised to
    // 1, which prints after every pass.
    static const long every = std::max(1L, std::strtol(getenv("RUXAL_GL_PASSES") ? getenv("RUXAL_GL_PASSES") : "100",
                                                       nullptr, 10));
    // All series grow together, so the length of the first stands for the rest.
    if (static_cast<long>(seen[0].size()) < every) return;
    char line[1024];
    // The thread id is hashed and cut to 16 bits, a short label to tell lines apart rather than a
    // unique id.
    int at = std::snprintf(line, sizeof line, "gl passes (thread %zx, medians of %ld):",
                           std::hash<std::thread::id>{}(std::this_thread::get_id()) & 0xFFFF, every);
    // snprintf returns the length it wanted to write, so at can pass the end of the buffer; the
    // test stops the loop before sizeof line - at wraps round.
    for (int i = 0; i < kCount && at < static_cast<int>(sizeof line); ++i) {
      at += std::snprintf(line + at, sizeof line - at, " %s %.0f", kNames[i], Median(seen[i]));
    }
    for (int i = 0; i < kTimes && at < static_cast<int>(sizeof line); ++i) {
      std::vector<double> &v = seen[kCount + i];
      const double median = Median(v);
      at += std::snprintf(line + at, sizeof line - at, ", %s %.2f ms (least %.2f)", kTimeNames[i], median,
                          *std::min_element(v.begin(), v.end()));
    }
    std::fprintf(stderr, "%s\n", line);
    for (auto &v : seen) v.clear();
  }
};
// One record per thread keeps the counting free of locks and stops one thread's read-back from
// closing another's pass.
thread_local Passes t_passes;

template <class Fn>
Fn Next(const char *name) {
  // RTLD_NEXT searches the libraries loaded after this one, which keeps a wrapper from finding
  // itself. The result is null if none defines the name.
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
// The static makes the lookup happen once per wrapper, on its first call.
#define RUXAL_NEXT(name) static const auto real = Next<decltype(&name)>(#name)

}  // namespace

extern "C" {

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  RUXAL_NEXT(glDrawArrays);
  ++t_passes.now[kDraws];
  t_passes.now[kVertices] += count;
  real(mode, first, count);
}
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void *indices) {
  RUXAL_NEXT(glDrawElements);
  ++t_passes.now[kDraws];
  t_passes.now[kVertices] += count;
  real(mode, count, type, indices);
}
void glDrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances) {
  RUXAL_NEXT(glDrawArraysInstanced);
  ++t_passes.now[kDraws];
  // Widened before multiplying so that the product is not computed in int; 4 vertices in 100
  // instances add 400.
  t_passes.now[kVertices] += static_cast<long>(count) * instances;
  real(mode, first, count, instances);
}
void glDrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void *indices, GLsizei instances) {
  RUXAL_NEXT(glDrawElementsInstanced);
  ++t_passes.now[kDraws];
  t_passes.now[kVertices] += static_cast<long>(count) * instances;
  real(mode, count, type, indices, instances);
}
void glClear(GLbitfield mask) {
  RUXAL_NEXT(glClear);
  ++t_passes.now[kClears];
  real(mask);
}
void glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format,
                  GLenum type, const void *pixels) {
  RUXAL_NEXT(glTexImage2D);
  // Merely allocating storage passes null pixels and moves no texels, so it is not an upload.
  if (pixels != nullptr) {
    ++t_passes.now[kUploads];
    t_passes.now[kUploadTexels] += static_cast<long>(w) * h;
  }
  real(target, level, internal, w, h, border, format, type, pixels);
}
void glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                     const void *pixels) {
  RUXAL_NEXT(glTexSubImage2D);
  ++t_passes.now[kUploads];
  t_passes.now[kUploadTexels] += static_cast<long>(w) * h;
  real(target, level, x, y, w, h, format, type, pixels);
}
void glTexSubImage3D(GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei w, GLsizei h, GLsizei d,
                     GLenum format, GLenum type, const void *pixels) {
  RUXAL_NEXT(glTexSubImage3D);
  ++t_passes.now[kUploads];
  t_passes.now[kUploadTexels] += static_cast<long>(w) * h * d;
  real(target, level, x, y, z, w, h, d, format, type, pixels);
}
void glBindFramebuffer(GLenum target, GLuint framebuffer) {
  RUXAL_NEXT(glBindFramebuffer);
  // GL_FRAMEBUFFER sets the draw binding as well as the read one, so only a pure read bind is left
  // out.
  if (target != GL_READ_FRAMEBUFFER) ++t_passes.now[kDrawFrameBufferBinds];
  real(target, framebuffer);
}
void glBlitFramebuffer(GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1,
                       GLbitfield mask, GLenum filter) {
  RUXAL_NEXT(glBlitFramebuffer);
  ++t_passes.now[kBlits];
  real(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter);
}
void glCopyTexSubImage2D(GLenum target, GLint level, GLint xo, GLint yo, GLint x, GLint y, GLsizei w, GLsizei h) {
  RUXAL_NEXT(glCopyTexSubImage2D);
  ++t_passes.now[kCopies];
  real(target, level, xo, yo, x, y, w, h);
}
void glUseProgram(GLuint program) {
  RUXAL_NEXT(glUseProgram);
  // Counts calls, including those that select the program already in use.
  ++t_passes.now[kProgramChanges];
  real(program);
}
void glFlush() {
  RUXAL_NEXT(glFlush);
  ++t_passes.now[kFlushes];
  // Both clocks are read around the real call. Wall time well above CPU time means that the thread
  // was waiting, for instance on rasteriser threads.
  const double wall = Ms(CLOCK_MONOTONIC), cpu = Ms(CLOCK_THREAD_CPUTIME_ID);
  real();
  t_passes.time[kGLWaitWall] += Ms(CLOCK_MONOTONIC) - wall;
  t_passes.time[kGLWaitCpu] += Ms(CLOCK_THREAD_CPUTIME_ID) - cpu;
}
void glFinish() {
  RUXAL_NEXT(glFinish);
  ++t_passes.now[kFlushes];
  const double wall = Ms(CLOCK_MONOTONIC), cpu = Ms(CLOCK_THREAD_CPUTIME_ID);
  real();
  t_passes.time[kGLWaitWall] += Ms(CLOCK_MONOTONIC) - wall;
  t_passes.time[kGLWaitCpu] += Ms(CLOCK_THREAD_CPUTIME_ID) - cpu;
}
void glReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void *pixels) {
  RUXAL_NEXT(glReadPixels);
  const double wall = Ms(CLOCK_MONOTONIC);
  real(x, y, w, h, format, type, pixels);
  // The same instant ends the read-back and the pass, so the pass includes its closing read-back
  // and the next begins with no gap.
  const double end = Ms(CLOCK_MONOTONIC);
  t_passes.time[kReadWall] += end - wall;
  t_passes.Close(end, Ms(CLOCK_THREAD_CPUTIME_ID));
}

__eglMustCastToProperFunctionPointerType eglGetProcAddress(const char *name) {
  RUXAL_NEXT(eglGetProcAddress);
  struct Entry {
    const char *name;
    void *fn;
  };
  // A wrapper missing from this table is bypassed by callers that resolve the function at run
  // time, so each new GL wrapper needs an entry here.
  static const Entry kWrapped[] = {
      {"glDrawArrays", reinterpret_cast<void *>(&glDrawArrays)},
      {"glDrawElements", reinterpret_cast<void *>(&glDrawElements)},
      {"glDrawArraysInstanced", reinterpret_cast<void *>(&glDrawArraysInstanced)},
      {"glDrawElementsInstanced", reinterpret_cast<void *>(&glDrawElementsInstanced)},
      {"glClear", reinterpret_cast<void *>(&glClear)},
      {"glTexImage2D", reinterpret_cast<void *>(&glTexImage2D)},
      {"glTexSubImage2D", reinterpret_cast<void *>(&glTexSubImage2D)},
      {"glTexSubImage3D", reinterpret_cast<void *>(&glTexSubImage3D)},
      {"glBindFramebuffer", reinterpret_cast<void *>(&glBindFramebuffer)},
      {"glBlitFramebuffer", reinterpret_cast<void *>(&glBlitFramebuffer)},
      {"glCopyTexSubImage2D", reinterpret_cast<void *>(&glCopyTexSubImage2D)},
      {"glUseProgram", reinterpret_cast<void *>(&glUseProgram)},
      {"glFlush", reinterpret_cast<void *>(&glFlush)},
      {"glFinish", reinterpret_cast<void *>(&glFinish)},
      {"glReadPixels", reinterpret_cast<void *>(&glReadPixels)},
  };
  if (name != nullptr) {
    for (const Entry &e : kWrapped) {
      if (std::strcmp(name, e.name) == 0) return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(e.fn);
    }
  }
  // Other names, and a null one, go to the real lookup; if there is none, the caller gets null.
  return real != nullptr ? real(name) : nullptr;
}

}  // extern "C"
