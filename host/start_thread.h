// Starting a POSIX thread with a chosen stack size (the SDL thread needs 8 MiB, the script
// thread 16 MiB).
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace PDRuxalTez {

bool StartThread(pthread_t *thread, std::size_t stack_size, std::function<void()> body);

}  // namespace PDRuxalTez
