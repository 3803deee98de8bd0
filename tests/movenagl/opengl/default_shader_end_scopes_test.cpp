// The device's programs serve every renderer in turn, so what a program watches (the material
// it applied last, the images of its slots and of its render state) ends inside the frame scope
// of every renderer that drew with it: an end waits while any of them holds its scope. No GL is
// needed: the watches are the program's own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/movenagl/image/mgl_image_end_scope.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_material_end_watch.h"
#include "tests/movenagl/render/software_test_support.h"

namespace {

using MovenaGL::MGLImageEndScope;
using MovenaGL::MGLOpenGLDefaultShader;

// While `held` is locked on this thread, `end` runs on another: it must not finish (nor let the
// watch go) until the scope is let go of.
void ExpectEndWaitsFor(MGLImageEndScope &held, const std::function<void()> &end,
                       const std::function<bool()> &stillNamed, const std::string &what) {
  std::unique_lock<std::recursive_mutex> inside(held.Lock());
  std::atomic<bool> started{false};
  auto ending = std::async(std::launch::async, [&] {
    started.store(true);
    end();
  });
  while (!started.load()) std::this_thread::yield();
  // An end that does not wait lets go at once; this one has a while to show it.
  EXPECT_NE(ending.wait_for(std::chrono::milliseconds(50)), std::future_status::ready) << what;
  EXPECT_TRUE(stillNamed()) << what;
  inside.unlock();
  ASSERT_EQ(ending.wait_for(std::chrono::seconds(30)), std::future_status::ready) << what;
  EXPECT_FALSE(stillNamed()) << what;
}

TEST(DefaultShaderScopeLocks, AnEndWaitsWhileAnyRendererThatDrewWithTheProgramHoldsItsScope) {
  auto first = std::make_shared<MGLImageEndScope>();
  auto second = std::make_shared<MGLImageEndScope>();
  for (MGLImageEndScope *held : {first.get(), second.get()}) {
    const std::string which = held == first.get() ? "first renderer" : "second renderer";
    // A program's viewport image, named by both renderers before their draws.
    {
      MGLOpenGLDefaultShader program(nullptr);
      auto image = std::make_unique<software_test::SoftImage>(2, 2);
      program.renderState.viewportImage = &image->image;
      program.AddImageEndScope(first);
      program.AddImageEndScope(second);
      program.AddImageEndScope(first);  // named again: nothing changes
      ExpectEndWaitsFor(*held, [&] { image.reset(); },
                        [&] { return program.renderState.viewportImage.Get() != nullptr; }, which + ", own state");
    }
    // The render state taken over from another program keeps the scopes this one was given.
    {
      MGLOpenGLDefaultShader program(nullptr), other(nullptr);
      auto image = std::make_unique<software_test::SoftImage>(2, 2);
      program.AddImageEndScope(first);
      other.AddImageEndScope(second);
      other.renderState.viewportImage = &image->image;
      program.AdoptRenderState(other.renderState);
      other.renderState.viewportImage = nullptr;
      ExpectEndWaitsFor(*held, [&] { image.reset(); },
                        [&] { return program.renderState.viewportImage.Get() != nullptr; }, which + ", adopted state");
    }
    // A material watch with two scopes (what the program holds the material it applied with).
    {
      MovenaGL::S3DMaterialEndWatch watch;
      auto material = std::make_unique<MovenaGL::S3DMaterial>();
      watch = material.get();
      watch.AddScope(first);
      watch.AddScope(second);
      ExpectEndWaitsFor(*held, [&] { material.reset(); }, [&] { return watch.Get() != nullptr; }, which + ", material");
    }
  }
}

}  // namespace
