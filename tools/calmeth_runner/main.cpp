#include "tools/calmeth_runner/calmeth_runner.h"

int main(int argc, char **argv) { return CalmethRunner::Main(argc, argv); }
