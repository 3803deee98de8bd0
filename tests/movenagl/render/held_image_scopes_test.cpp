// An image read by several renderers is held with the frame scope of each: its end waits for
// every one of them, and does so without waiting for one scope while it holds another (a
// renderer's replay may wait inside its own scope for another renderer's, as a copy does).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "common/movenagl/image/mgl_image_end_scope.h"
#include "common/movenagl/render/context/s3d_held_image.h"
#include "tests/movenagl/render/software_test_support.h"

namespace {

using MovenaGL::MGLImageEndScope;
using MovenaGL::S3DHeldImage;

// Both orders of the two scopes' addresses: the telling may meet either first.
TEST(HeldImageScopes, AnEndWaitsForEveryScopeAndNeverDeadlocksWithANestedHolder) {
  for (int order = 0; order < 2; ++order) {
    auto one = std::make_shared<MGLImageEndScope>();
    auto two = std::make_shared<MGLImageEndScope>();
    // `inner` is held first by the other thread, which then waits for `outer` inside it.
    MGLImageEndScope *inner = (one.get() < two.get()) == (order == 0) ? one.get() : two.get();
    MGLImageEndScope *outer = inner == one.get() ? two.get() : one.get();
    auto image = std::make_unique<software_test::SoftImage>(4, 4, MovenaGL::formatARGB, 0);
    S3DHeldImage held(&image->image);
    held.AddScope(one);
    held.AddScope(two);
    held.AddScope(one);  // once is enough

    std::atomic<bool> ending{false};
    std::atomic<bool> namedInside{false};
    std::promise<void> innerTaken;
    auto nested = std::async(std::launch::async, [&] {
      std::unique_lock<std::recursive_mutex> first(inner->Lock());
      innerTaken.set_value();
      while (!ending.load()) std::this_thread::yield();
      // Give the end a moment to take the outer scope, if it takes that one first.
      for (int i = 0; i < 50; ++i) {
        std::unique_lock<std::recursive_mutex> probe(outer->Lock(), std::try_to_lock);
        if (!probe.owns_lock()) break;
        probe.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      std::unique_lock<std::recursive_mutex> second(outer->Lock());
      namedInside.store(held.Get() != nullptr);
    });
    innerTaken.get_future().wait();
    auto end = std::async(std::launch::async, [&] {
      ending.store(true);
      image.reset();
    });
    if (end.wait_for(std::chrono::seconds(30)) != std::future_status::ready ||
        nested.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "the end and a holder of both scopes wait for each other (order " << order << ")";
      std::abort();
    }
    EXPECT_TRUE(namedInside.load()) << "order " << order;
    EXPECT_EQ(held.Get(), nullptr) << "order " << order;
  }
}

// A scope whose owner went is waited for no more, and copies of a hold keep its scopes.
TEST(HeldImageScopes, ScopesOfOwnersGoneAreDroppedAndCopiesKeepTheRest) {
  auto kept = std::make_shared<MGLImageEndScope>();
  auto gone = std::make_shared<MGLImageEndScope>();
  auto image = std::make_unique<software_test::SoftImage>(4, 4, MovenaGL::formatARGB, 0);
  S3DHeldImage held(&image->image);
  held.AddScope(kept);
  held.AddScope(gone);
  gone.reset();
  S3DHeldImage copy(held);
  std::vector<std::shared_ptr<MGLImageEndScope>> scopes;
  copy.CollectScopes(scopes);
  ASSERT_EQ(scopes.size(), 1u);
  EXPECT_EQ(scopes[0], kept);
  // The end waits for the kept scope, held here on another thread.
  std::unique_lock<std::recursive_mutex> frame(kept->Lock());
  auto end = std::async(std::launch::async, [&] { image.reset(); });
  EXPECT_EQ(end.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  EXPECT_NE(copy.Get(), nullptr);
  frame.unlock();
  end.wait();
  EXPECT_EQ(held.Get(), nullptr);
  EXPECT_EQ(copy.Get(), nullptr);
}

}  // namespace
