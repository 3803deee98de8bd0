#pragma once

#include "scene3d/composer/s3d_composition_manager.h"

namespace SSystem {
class SFileInterface;
}

namespace MovenaGL {

// Keeps a file listed among the manager's Calmeth file sources for the scope's life, so that
// scripts compiled meanwhile open their files through it first. A file listed already stays
// listed by its first holder; no manager or no file lists nothing.
class S3DCalmethSourceListing {
 public:
  S3DCalmethSourceListing(S3DCompositionManager *manager, SSystem::SFileInterface *file)
      : manager_(manager), file_(file), added_(manager != nullptr && manager->AddCalmethFileSource(file)) {}
  ~S3DCalmethSourceListing() {
    if (added_) manager_->RemoveCalmethFileSource(file_);
  }
  S3DCalmethSourceListing(const S3DCalmethSourceListing &) = delete;
  S3DCalmethSourceListing &operator=(const S3DCalmethSourceListing &) = delete;

 private:
  S3DCompositionManager *manager_;
  SSystem::SFileInterface *file_;
  bool added_;
};

}  // namespace MovenaGL
