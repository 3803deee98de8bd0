#include <string>
#include <vector>

#include "tools/rxs2_runner/rxs2_runner.h"

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RXS::RunRxs2Program(args);
}
