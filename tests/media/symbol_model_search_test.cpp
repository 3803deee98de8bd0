// The frequency model finds entries through block sums and divides by its total through a
// stored reciprocal; these must give exactly what the plain walk and plain division give, on
// every model shape the coders make and on corrupt code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_olbin_decode_context.h"
#include "media/mgl_symbol_model.h"
#include "media_test_support.h"

namespace {

using media_test::Bytes;
using media_test::PieceStream;
using OLBIN::MGLDecodeBitStream;
using OLBIN::MGLOLBINDecodeContext;
using OLBIN::MGLSymbolModel;

// The model as first written: a list kept in falling order by walking entries forward.
struct ReferenceModel {
  struct Entry {
    uint32_t occurrence;
    int32_t symbol;
  };
  std::vector<Entry> entries;
  uint32_t total = 0;

  void Initialize() {
    entries.clear();
    for (int32_t s = 0; s < 256; ++s) entries.push_back({1, s});
    entries.push_back({1, -1});
    total = 257;
  }
  void CountSymbol(uint32_t index) {
    Entry moved{entries[index].occurrence + 1, entries[index].symbol};
    uint32_t to = index;
    while (to > 0 && entries[to - 1].occurrence < moved.occurrence) {
      entries[to] = entries[to - 1];
      --to;
    }
    entries[to] = moved;
    if (++total < 0x2000) return;
    total = 0;
    for (Entry &e : entries) total += e.occurrence = (e.occurrence + 1) / 2;
  }
  void Append(int32_t symbol) {
    entries.push_back({1, symbol});
    ++total;
  }
  // The entry holding target, or -1 past the end.
  int32_t Find(uint32_t target, uint32_t *cumulative) const {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < entries.size(); ++i) {
      if (target < sum + entries[i].occurrence) {
        *cumulative = sum;
        return static_cast<int32_t>(i);
      }
      sum += entries[i].occurrence;
    }
    return -1;
  }
};

// A model seeded the way the OLBINN tree seeds a new node: a few strong entries and the escape.
void Seed(MGLSymbolModel &model, ReferenceModel &reference, const std::vector<uint16_t> &counts) {
  model.count = 0;
  model.total = 0;
  reference.entries.clear();
  reference.total = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    model.entries[model.count++] = {counts[i], static_cast<int16_t>(i * 7)};
    model.total += counts[i];
    reference.entries.push_back({counts[i], static_cast<int32_t>(i * 7)});
    reference.total += counts[i];
  }
  model.entries[model.count++] = {1, MGLSymbolModel::kEscape};
  ++model.total;
  reference.Append(-1);
  for (MGLSymbolModel::SubEntry &s : model.sub) s = {0, -1};
  model.RebuildBlocks();
}

void ExpectSame(const MGLSymbolModel &model, const ReferenceModel &reference, const char *step) {
  ASSERT_EQ(model.count, reference.entries.size()) << step;
  ASSERT_EQ(model.total, reference.total) << step;
  for (uint32_t i = 0; i < model.count; ++i) {
    ASSERT_EQ(model.entries[i].occurrence, reference.entries[i].occurrence) << step << " entry " << i;
    ASSERT_EQ(model.entries[i].symbol, reference.entries[i].symbol) << step << " entry " << i;
  }
  // Every target, so each block edge and each entry edge is crossed.
  for (uint32_t target = 0; target < model.total; ++target) {
    uint32_t cumulative = 0;
    uint32_t expectedCumulative = 0;
    const uint32_t index = model.Locate(target, &cumulative);
    ASSERT_EQ(static_cast<int32_t>(index), reference.Find(target, &expectedCumulative)) << step << " target " << target;
    ASSERT_EQ(cumulative, expectedCumulative) << step << " target " << target;
  }
}

TEST(SymbolModelSearch, BlockSumsFollowEveryUpdate) {
  struct Case {
    const char *name;
    std::vector<uint16_t> seed;  // empty: the initial model
    double skew;                 // how strongly updates favour the front entries
  };
  const Case cases[] = {
      {"flat", {}, 0.0},
      {"skewed", {}, 3.0},
      {"seeded", {40, 22, 9, 9, 9, 3, 1}, 1.0},
      {"escape only", {}, -1.0},
  };
  for (const Case &c : cases) {
    MGLSymbolModel model;
    ReferenceModel reference;
    model.Initialize();
    reference.Initialize();
    if (!c.seed.empty() || c.skew < 0) Seed(model, reference, c.seed);
    std::mt19937 rng(7);
    ExpectSame(model, reference, c.name);
    int appended = 0;
    // Past two halvings of the initial model.
    for (int step = 0; step < 20000; ++step) {
      if (model.count < MGLSymbolModel::kMaxEntries && rng() % 64 == 0) {
        const auto symbol = static_cast<int16_t>(1000 + appended++);
        ASSERT_TRUE(model.Append(symbol));
        reference.Append(symbol);
      } else {
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        const auto index = std::min(model.count - 1, static_cast<uint32_t>(model.count * std::pow(u, 1.0 + std::max(0.0, c.skew))));
        model.CountSymbol(index);
        reference.CountSymbol(index);
      }
      if (step % 499 == 0 || model.total < 300) {
        ExpectSame(model, reference, c.name);
        if (HasFatalFailure()) return;
      }
    }
    ExpectSame(model, reference, c.name);
  }
}

TEST(SymbolModelSearch, DivisionByTheTotalIsExact) {
  MGLSymbolModel model;
  model.Initialize();
  // Every total the models can reach, against the numerators where rounding would show.
  for (uint32_t total = 1; total <= 0x8000; ++total) {
    model.total = total;
    model.reciprocal = MGLSymbolModel::ReciprocalOf(total);
    const uint32_t top = 0xFFFFFFFFu / total;
    for (uint32_t q : {0u, 1u, 2u, 0x7FFFu, 0xFFFFu, top / 2, top - 1, top}) {
      for (uint32_t n : {q * total, q * total + total - 1, q * total - 1}) {
        if (q * total == 0 && n == 0xFFFFFFFFu) continue;  // q * total - 1 wrapped
        ASSERT_EQ(model.Divide(n), n / total) << "n " << n << " total " << total;
      }
    }
    ASSERT_EQ(model.Divide(0xFFFFFFFFu), 0xFFFFFFFFu / total) << "total " << total;
  }
}

// The symbol decoder as first written: true divisions and a walk over the entries, reading its
// bits from the bytes directly, with the same 255 padded bits before it gives up.
class ReferenceDecoder {
 public:
  explicit ReferenceDecoder(const Bytes &code) : code_(code) {
    while (code_.size() % 4 != 0) code_.push_back(0);
    for (int i = 0; i < 32; ++i) value_ = value_ << 1 | Bit();
  }
  int32_t Decode(const ReferenceModel &model) {
    const uint32_t total = model.total;
    uint32_t d = ((total * value_) / augend_) & 0xFFFF;
    uint32_t cumulative = 0;
    uint32_t index = 0;
    for (;; ++index) {
      if (index >= model.entries.size()) return -1;
      if (d < model.entries[index].occurrence) break;
      d -= model.entries[index].occurrence;
      cumulative += model.entries[index].occurrence;
    }
    value_ -= (cumulative * augend_ + total - 1) / total;
    augend_ = model.entries[index].occurrence * augend_ / total;
    while (augend_ < 0x8000) {
      augend_ <<= 1;
      value_ = value_ << 1 | Bit();
      if (overRead_ > 255) return -1;
    }
    value_ &= 0xFFFF;
    return static_cast<int32_t>(index);
  }

 private:
  uint32_t Bit() {
    if (position_ >= code_.size() * 8) {
      ++overRead_;
      return 0;
    }
    const uint32_t bit = (code_[position_ / 8] >> (7 - position_ % 8)) & 1;
    ++position_;
    return bit;
  }
  Bytes code_;
  size_t position_ = 0;
  uint32_t value_ = 0;
  uint32_t augend_ = 0xFFFF;
  uint32_t overRead_ = 0;
};

TEST(SymbolModelSearch, DecodingMatchesThePlainDecoderOnAnyCode) {
  // Random code is mostly "corrupt": targets past the total and values above the augend.
  // Leading zero bytes give the valid-looking start every real block has.
  for (uint32_t seed = 0; seed < 12; ++seed) {
    Bytes code = media_test::RandomBytes(3000, seed);
    if (seed % 2 == 0) std::fill(code.begin(), code.begin() + 2, 0);
    PieceStream in(code, 333);
    MGLDecodeBitStream bits(&in, 1024);
    MGLOLBINDecodeContext decoder(&bits);
    ASSERT_EQ(decoder.PrepareToDecode(), 0);
    ReferenceDecoder reference(code);
    // Three model shapes: the initial one, one made skewed, one seeded small.
    MGLSymbolModel models[3];
    ReferenceModel references[3];
    for (int m = 0; m < 3; ++m) {
      models[m].Initialize();
      references[m].Initialize();
    }
    for (int i = 0; i < 3000; ++i) {
      models[1].CountSymbol(static_cast<uint32_t>(i % 5));
      references[1].CountSymbol(static_cast<uint32_t>(i % 5));
    }
    Seed(models[2], references[2], {30, 17, 16, 2});
    std::mt19937 rng(seed);
    for (int step = 0;; ++step) {
      const uint32_t m = rng() % 3;
      const int32_t index = decoder.DecodeModelSymbol(&models[m]);
      ASSERT_EQ(index, reference.Decode(references[m])) << "seed " << seed << " step " << step;
      if (index < 0) break;
      models[m].CountSymbol(static_cast<uint32_t>(index));
      references[m].CountSymbol(static_cast<uint32_t>(index));
    }
  }
}

}  // namespace
