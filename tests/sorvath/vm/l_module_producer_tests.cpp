/*
 * Checks a registry that asks its producers in order for a module by name and keeps what they
 * make, so that a repeated request gets the same object without asking again; a copied registry
 * finds the modules kept so far.
 */
#include "sorvath/vm/l_module_producer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Sorvath::LModule;
using Sorvath::LModuleProducer;

struct CountingModule : LModule {
  void ImportTo(Sorvath::LVirtualMachine *) override {}
};

TEST(SorvathModules, EachNameIsProducedOnceByTheFirstProducerThatKnowsIt) {
  int asked = 0;
  LModuleProducer modules;
  modules.m_vecProducers.push_back([&asked](const char32_t *name) -> std::shared_ptr<LModule> {
    ++asked;
    return std::u32string(name) == U"net" ? std::make_shared<CountingModule>() : nullptr;
  });
  modules.m_vecProducers.push_back([](const char32_t *name) -> std::shared_ptr<LModule> {
    return std::u32string(name) == U"gfx" ? std::make_shared<CountingModule>() : nullptr;
  });
  EXPECT_EQ(modules.FindModule(U"net"), nullptr);
  auto net = modules.ProduceModule(U"net");
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(modules.ProduceModule(U"net"), net);
  EXPECT_EQ(modules.FindModule(U"net"), net);
  EXPECT_EQ(asked, 1);
  EXPECT_NE(modules.ProduceModule(U"gfx"), nullptr);
  EXPECT_EQ(modules.ProduceModule(U"Net"), nullptr);  // names are case-sensitive
  EXPECT_EQ(modules.ProduceModule(U"Net"), nullptr);  // and not remembered when unknown
  // One call for net, one for gfx and two for Net, since the first producer is asked before the
  // second; FindModule and the repeated net add none.
  EXPECT_EQ(asked, 4);

  LModuleProducer copy;
  copy = modules;
  EXPECT_EQ(copy.FindModule(U"net"), net);
  // An empty std::function throws when called, so this ProduceModule ends by an exception.
  copy.m_vecProducers.insert(copy.m_vecProducers.begin(), LModuleProducer::Producer());
  EXPECT_THROW(copy.ProduceModule(U"other"), std::bad_function_call);
  EXPECT_EQ(copy.FindModule(U"net"), net);  // the lock was left, the registry unchanged
}

}  // namespace
