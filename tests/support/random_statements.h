// Random blocks of statements over the places a language keeps values in (locals, members of an
// object, elements of typed arrays), for running one block where the language compiles it
// differently: at the top level, in a function, in a method, in a loop's body. Each statement
// stores an expression (random_expressions.h, over the places and a few constants), assigns
// with a compound operator, steps a place or joins a value to the text `out`; a language's test
// wraps the block in its contexts and compares the texts they build. Seeded as the expressions
// are, so a seed gives the same blocks on every library.
#pragma once

#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/random_expressions.h"

namespace randomstmt {

struct Place {
  std::string text;  // as a statement names it: "i", "o.i", "ai[1]"
  int type;
};

struct Rules {
  std::vector<Place> places;
  std::vector<randomexpr::Leaf> constants;  // literals the expressions may use beside the places
  std::vector<randomexpr::Operator> operators;
  randomexpr::TypeRule rule;
  // The store of `value` (of type `type`) into `place`, or "" when the language takes none.
  std::function<std::string(const Place &place, const std::string &value, int type)> store;
  // The compound operators ("+=", ...) a place of type `a` takes with a value of type `b`.
  std::function<std::vector<std::string>(int a, int b)> compounds;
  // Whether a place of the type steps with ++ and --.
  std::function<bool(int type)> steps;
  // Whether statements join values to `out` (a program that keeps to numbers writes none).
  bool joins = true;
};

class Maker {
 public:
  Maker(std::uint64_t seed, Rules rules)
      : rules_(std::move(rules)), gen_(seed, LeavesOf(rules_), rules_.operators, rules_.rule) {}

  std::uint64_t Draw(std::uint64_t n) { return gen_.Draw(n); }

  std::string Statement() {
    for (;;) {
      const Place &place = rules_.places[Draw(rules_.places.size())];
      const randomexpr::Expression e = gen_.Make(1 + static_cast<int>(Draw(3)));
      switch (Draw(6)) {
        case 0:
        case 1: {
          const std::string s = rules_.store(place, e.folded, e.type);
          if (!s.empty()) return s;
          break;
        }
        case 2:
        case 3: {
          const std::vector<std::string> ops = rules_.compounds(place.type, e.type);
          if (!ops.empty()) return place.text + " " + ops[Draw(ops.size())] + " " + e.folded + ";";
          break;
        }
        case 4:
          if (rules_.steps(place.type)) {
            static const char *const kForms[] = {"$++", "$--", "++$", "--$"};
            std::string form = kForms[Draw(4)];
            return form.replace(form.find('$'), 1, place.text) + ";";
          }
          break;
        default:
          if (!rules_.joins) break;
          return "out = out + (" + e.folded + ") + \",\";";
      }
    }
  }

  std::string Block(int statements) {
    std::string block;
    for (int i = 0; i < statements; ++i) block += "  " + Statement() + "\n";
    return block;
  }

  // Every place joined to `out`, in order.
  std::string Dump() const {
    std::string dump = "  out = out + \"|\"";
    for (const Place &p : rules_.places) dump += " + " + p.text + " + \" \"";
    return dump + ";\n";
  }

 private:
  static std::vector<randomexpr::Leaf> LeavesOf(const Rules &rules) {
    std::vector<randomexpr::Leaf> leaves = rules.constants;
    for (const Place &p : rules.places) leaves.push_back({p.text, p.type, true});
    return leaves;
  }

  Rules rules_;
  randomexpr::Generator gen_;
};

// `text` with each "o." that starts a name replaced by `by` (a member place read through
// another object: "this.").
inline std::string MembersThrough(const std::string &text, const std::string &by) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool starts = i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_');
    if (starts && text.compare(i, 2, "o.") == 0) {
      out += by;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace randomstmt
