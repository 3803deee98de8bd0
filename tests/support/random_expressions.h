// Random expression trees written twice: once with literals where the source has them (the
// compiler folds them) and once with each literal replaced by a parameter "p<n>" that holds the
// same value when the program runs. A language's test gives the leaves, the operators and the
// typing rule, then runs both forms and compares what they print. The generator is seeded and
// uses nothing but the engine's draws, so a seed gives the same expressions on every library.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace randomexpr {

// A sweep runs the generators at other seeds and larger counts without editing the tests:
// RUXAL_RANDOM_SEED stands for every generator's own seed (a test with several seeds offsets
// each from it), RUXAL_RANDOM_SCALE multiplies the number of expressions or statements.
inline std::uint64_t Seed(std::uint64_t own) {
  const char* given = std::getenv("RUXAL_RANDOM_SEED");
  return given != nullptr ? std::strtoull(given, nullptr, 10) * 1000003u + own : own;
}

inline int Count(int own) {
  const char* given = std::getenv("RUXAL_RANDOM_SCALE");
  const long scale = given != nullptr ? std::strtol(given, nullptr, 10) : 1;
  return scale > 1 && scale < 1000 ? own * static_cast<int>(scale) : own;
}

struct Leaf {
  std::string literal;  // as the source writes it (also the argument the computed form is called with)
  int type;             // the language's own numbering
  // Written as a literal in the computed form too: for a literal whose meaning no parameter
  // can stand for (a language where a literal is a number of no fixed kind).
  bool kept = false;
};

// "$1" and "$2" stand for the operands, already parenthesised where needed by the pattern.
struct Operator {
  std::string pattern;
  int arity;
};

struct Expression {
  std::string folded;
  std::string computed;
  int type = 0;
  std::vector<const Leaf *> leaves;  // the parameters p0, p1, ... in order
};

// The result type of `op` over operands of types `a` (and `b`), or -1 when the language refuses
// the combination or the generator should not write it.
using TypeRule = std::function<int(const Operator &op, int a, int b)>;

class Generator {
 public:
  Generator(std::uint64_t seed, std::vector<Leaf> leaves, std::vector<Operator> operators, TypeRule rule)
      : rng_(seed), leaves_(std::move(leaves)), operators_(std::move(operators)), rule_(std::move(rule)) {}

  std::uint64_t Draw(std::uint64_t n) { return rng_() % n; }

  // A tree of up to `depth` operator levels.
  Expression Make(int depth) {
    Expression e;
    Build(depth, e.folded, e.computed, e.type, e.leaves);
    return e;
  }

 private:
  void Build(int depth, std::string &folded, std::string &computed, int &type, std::vector<const Leaf *> &leaves) {
    if (depth > 0 && Draw(5) != 0) {
      for (int attempt = 0; attempt < 8; ++attempt) {
        const Operator &op = operators_[Draw(operators_.size())];
        std::string f1, c1, f2, c2;
        int t1 = 0, t2 = 0;
        std::vector<const Leaf *> used = leaves;
        Build(depth - 1, f1, c1, t1, used);
        if (op.arity == 2) Build(depth - 1, f2, c2, t2, used);
        const int t = rule_(op, t1, op.arity == 2 ? t2 : -1);
        if (t < 0) continue;
        folded = Fill(op.pattern, f1, f2);
        computed = Fill(op.pattern, c1, c2);
        type = t;
        leaves = std::move(used);
        return;
      }
    }
    const Leaf &leaf = leaves_[Draw(leaves_.size())];
    folded = leaf.literal;
    type = leaf.type;
    if (leaf.kept) {
      computed = leaf.literal;
      return;
    }
    computed = "p" + std::to_string(leaves.size());
    leaves.push_back(&leaf);
  }

  static std::string Fill(const std::string &pattern, const std::string &a, const std::string &b) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] == '$' && i + 1 < pattern.size() && (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
        out += pattern[i + 1] == '1' ? a : b;
        ++i;
      } else {
        out += pattern[i];
      }
    }
    return out;
  }

  std::mt19937_64 rng_;
  std::vector<Leaf> leaves_;
  std::vector<Operator> operators_;
  TypeRule rule_;
};

}  // namespace randomexpr
