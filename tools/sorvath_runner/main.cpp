#include "tools/sorvath_runner/sorvath_runner.h"

int main(int argc, char **argv) { return SorvathRunner::Main(argc, argv); }
