#include "scenario/kernel/ngl_kernel_host.h"

#include <algorithm>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "scenario/graphics/ngl_graphics_processor.h"
#include "scenario/kernel/scenario_kernel_install.h"
#include "system/xml/s_xml_document.h"

namespace SellundraGL {

namespace {

std::unique_ptr<NGLKernel> MakeKernel() {
  // Made by its class name, as a saved object stream makes it.
  if (MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(L"SellundraGL::NGLKernel")) {
    std::unique_ptr<BSLObject> made(factory());
    if (auto *kernel = BSLCast<NGLKernel>(made.get())) {
      made.release();
      return std::unique_ptr<NGLKernel>(kernel);
    }
  }
  return std::make_unique<NGLKernel>();
}

}  // namespace

NGLKernelHost::NGLKernelHost(MovenaGL::S3DScenarioModuleManager *front)
    : modules_(std::make_unique<NGLModuleManager>(front)), kernel_(MakeKernel()) {
  InstallScenarioKernel();
  kernel_->SetModuleManager(modules_.get());
}

NGLKernelHost::~NGLKernelHost() {
  kernel_->Clear();
  kernel_.reset();
  processors_.clear();
  modules_.reset();
}

void NGLKernelHost::AddProcessor(NGLEpicFuncProcessor *processor) {
  if (processor == nullptr) return;
  processors_.emplace_back(processor);
  kernel_->AttachProcessor(processor);
  if (auto *graphics = BSLCast<NGLGraphicsProcessor>(processor)) graphics->SetParentSprite(spriteRoot_);
}

void NGLKernelHost::SetSpriteRoot(MovenaGL::MGLSprite *root) {
  spriteRoot_ = root;
  for (const std::unique_ptr<NGLEpicFuncProcessor> &processor : processors_) {
    if (auto *graphics = BSLCast<NGLGraphicsProcessor>(processor.get())) graphics->SetParentSprite(root);
  }
}

void NGLKernelHost::AddStandardProcessors() {
  for (const wchar_t *name : {L"SellundraGL::NGLEpicCoreProcessor", L"SellundraGL::NGLVariablesProcessor",
                              L"SellundraGL::NGLGraphicsProcessor", L"SellundraGL::NGLSoundProcessor",
                              L"SellundraGL::NGLStdMessageProcessor"}) {
    MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(name);
    std::unique_ptr<BSLObject> made(factory != nullptr ? factory() : nullptr);
    if (auto *processor = BSLCast<NGLEpicFuncProcessor>(made.get())) {
      made.release();
      AddProcessor(processor);
    }
  }
}

NGLThread *NGLKernelHost::Start(const wchar_t *module, const wchar_t *label, const wchar_t *name) {
  return kernel_->CreateThread(module, label, kernel_->GetDefaultValue(), name);
}

void NGLKernelHost::RunThread(NGLThread *thread) {
  for (uint64_t ran = 0; ran < kMaxElementsPerStep && thread->GetStatus() == NGLThread::statusExecute; ++ran) {
    if (IsStopRequested()) return;
    NGLCode *element = thread->GetCurrentElement();
    // A return may land behind its block's end: the enclosing frame goes on.
    if (element == nullptr && thread->SettlePosition()) element = thread->GetCurrentElement();
    if (element == nullptr) return;
    NGLCommandHandler handler = nullptr;
    NGLEpicFuncProcessor *owner = nullptr;
    if (element->type == SSystem::SXMLDocument::xmlTag) {
      SSystem::SString tag(element->tag);
      for (NGLEpicFuncProcessor *processor : kernel_->GetProcessors()) {
        if ((handler = processor->FindCommand(tag.GetWideCharArray())) != nullptr) {
          owner = processor;
          break;
        }
      }
    }
    // Text between elements and tags no processor knows are passed over. The kernel knows the
    // thread meanwhile, so that an error of the command names where the command stands.
    kernel_->SetRunningThread(thread);
    const int32_t result = handler != nullptr ? handler(owner, thread, element) : commandDone;
    kernel_->SetRunningThread(nullptr);
    // A thread that terminated itself finishes the command and runs no further.
    if (result == commandWait || (handler != nullptr && kernel_->IsRetired(thread))) return;
    if (result != commandMoved) thread->Advance();
  }
}

bool NGLKernelHost::Step(int64_t elapsedMs) {
  elapsedMs_ += elapsedMs > 0 ? elapsedMs : 0;
  if (spriteRoot_ != nullptr) {
    spriteRoot_->Lock(-1);
    spriteRoot_->OnTimer(static_cast<uint32_t>(std::clamp<int64_t>(elapsedMs, 0, UINT32_MAX)));
    spriteRoot_->Unlock();
  }
  // Threads a command creates are run in the same step; one a command terminates leaves the
  // others to run once each.
  kernel_->StepThreads([this](NGLThread *thread) {
    if (!IsStopRequested()) RunThread(thread);
  });
  // A stop posted before or during this step ends every wait now.
  if (IsStopRequested()) HaltAll();
  // By place, looked up again after each turn: a turn may clear the kernel's list.
  for (size_t i = 0; i < kernel_->GetProcessors().size(); ++i) kernel_->GetProcessors()[i]->OnIdle();
  return !AllHalted();
}

void NGLKernelHost::HaltAll() {
  for (uint64_t i = 0; i < kernel_->GetThreadCount(); ++i) {
    NGLThread *thread = kernel_->GetThreadAt(i);
    if (thread != nullptr) thread->Halt();
  }
}

bool NGLKernelHost::AllHalted() {
  for (uint64_t i = 0; i < kernel_->GetThreadCount(); ++i) {
    NGLThread *thread = kernel_->GetThreadAt(i);
    if (thread != nullptr && thread->GetStatus() != NGLThread::statusHalt) return false;
  }
  return true;
}

void NGLKernelHost::SaveState(SSystem::SXMLDocument &element) {
  // A name the document reader accepts (the class name's "::" it refuses); the tag is never
  // looked at on loading, so states saved under the class name still load.
  element.SetTag(L"state");
  kernel_->SaveState(&element, kernel_.get());
}

void NGLKernelHost::LoadState(SSystem::SXMLDocument &element) {
  kernel_->LoadState(&element, kernel_.get());
  kernel_->OnLoaded(kernel_.get());
}

}  // namespace SellundraGL
