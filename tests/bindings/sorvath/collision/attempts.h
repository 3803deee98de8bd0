// Statements run one by one in a program, each printing "name:ok" or "name:<exception class>".
#pragma once

#include <string>

namespace sorvath_collision_test {

struct Attempt {
  const char *name;
  const char *statements;
};

template <size_t N>
std::string Attempts(const Attempt (&rows)[N]) {
  std::string text;
  for (const Attempt &row : rows) {
    text += std::string("try { ") + row.statements + " Console.print(\"" + row.name +
            ":ok \"); } catch (Exception e) { Console.print(\"" + row.name + ":\" + e.getClass().toString() + \" \"); }";
  }
  return text;
}

}  // namespace sorvath_collision_test
