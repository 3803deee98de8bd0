// The frequency model finds entries through block sums and divides by its total through a
// stored reciprocal; these must give exactly what the plain walk and plain division give, on
// every model shape the coders make and on corrupt code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_encode_bit_stream.h"
#include "media/mgl_olbin_decode_context.h"
#include "media/mgl_olbin_encode_context.h"
#include "media/mgl_symbol_model.h"
#include "media_test_support.h"

namespace {

using media_test::Bytes;
using media_test::CollectingStream;
using media_test::PieceStream;
using OLBIN::MGLDecodeBitStream;
using OLBIN::MGLEncodeBitStream;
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

// The front and block sums against the reference's.
void ExpectSums(const MGLSymbolModel &model, const ReferenceModel &reference, const char *step) {
  uint32_t sum = 0;
  uint32_t blockSums[MGLSymbolModel::kBlockLanes] = {};
  for (uint32_t i = 0; i < reference.entries.size(); ++i) blockSums[i / MGLSymbolModel::kBlockEntries] += reference.entries[i].occurrence;
  for (uint32_t b = 0; b < MGLSymbolModel::kBlockLanes; ++b) ASSERT_EQ(model.blockTotal[b], blockSums[b]) << step << " block " << b;
  for (uint32_t i = 0; i < MGLSymbolModel::kFrontEntries; ++i) {
    ASSERT_EQ(model.frontStart[i], sum) << step << " front " << i;
    if (i < reference.entries.size()) sum += reference.entries[i].occurrence;
  }
  ASSERT_EQ(model.reciprocal, MGLSymbolModel::ReciprocalOf(model.total)) << step;
}

void ExpectSame(const MGLSymbolModel &model, const ReferenceModel &reference, const char *step) {
  ASSERT_EQ(model.count, reference.entries.size()) << step;
  ASSERT_EQ(model.total, reference.total) << step;
  for (uint32_t i = 0; i < model.count; ++i) {
    ASSERT_EQ(model.entries[i].occurrence, reference.entries[i].occurrence) << step << " entry " << i;
    ASSERT_EQ(model.entries[i].symbol, reference.entries[i].symbol) << step << " entry " << i;
  }
  ExpectSums(model, reference, step);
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

// Where a front search was asked, for failure messages (written only when one fails).
struct SearchTarget {
  const char *model;
  uint32_t step, augend, scaled;
};

std::ostream &operator<<(std::ostream &out, const SearchTarget &t) {
  return out << t.model << " step " << t.step << " augend " << t.augend << " scaled " << t.scaled;
}

// The front search on every target of the front (each entry edge), with augends across the
// renormalised range, on the model shapes the coders make (the initial one, front entries
// counted up to the halving, a seeded small one): the entry found is the one whose range holds
// the target, and where the processor has AVX2 (AVX-512) the wide (masked) search and the wide
// front update agree with the SSE2 ones.
TEST(SymbolModelSearch, FrontSearchFindsTheEntryHoldingTheTargetInEveryForm) {
#if defined(OLBIN_WIDE_FRONT)
  using Form = MGLOLBINDecodeContext::LoopForm;
  const bool wideForm = MGLOLBINDecodeContext::LoopFormAvailable(Form::kAVX2);
  const bool maskedForm = MGLOLBINDecodeContext::LoopFormAvailable(Form::kAVX512);
#endif
  struct Case {
    const char *name;
    std::vector<uint16_t> seed;  // empty: the initial model
    uint32_t updates;
    uint32_t spread;  // updates fall on the first `spread` entries
  };
  const Case cases[] = {{"initial", {}, 0, 1},
                        {"counted up", {}, 7900, 40},
                        {"halved", {}, 12000, 24},
                        {"seeded", {40, 22, 9, 9, 9, 3, 1}, 300, 9}};
  for (const Case &c : cases) {
    MGLSymbolModel narrow;
    ReferenceModel unused;
    narrow.Initialize();
    if (!c.seed.empty()) Seed(narrow, unused, c.seed);
#if defined(OLBIN_WIDE_FRONT)
    MGLSymbolModel wide = narrow;
#endif
    uint32_t step = 0;
    // The narrow search's answer, checked against the entry's range; the wide one must match it.
    const auto check = [&](uint32_t scaled, uint32_t augend) {
      const SearchTarget where{c.name, step, augend, scaled};
      uint32_t startNarrow = 0;
      const uint32_t found = narrow.LocateInFront(scaled, augend, &startNarrow);
      ASSERT_LT(found, MGLSymbolModel::kFrontEntries) << where;
      ASSERT_EQ(startNarrow, narrow.frontStart[found]) << where;
      ASSERT_LE(startNarrow * augend, scaled) << where;
      ASSERT_GT((startNarrow + narrow.entries[found].occurrence) * augend, scaled) << where;
#if defined(OLBIN_WIDE_FRONT)
      if (wideForm) {
        uint32_t startWide = 0;
        ASSERT_EQ(wide.LocateInFrontWide(scaled, augend, &startWide), found) << where;
        ASSERT_EQ(startWide, startNarrow) << where;
      }
      if (maskedForm) {
        uint32_t startMasked = 0;
        ASSERT_EQ(wide.LocateInFrontMasked(scaled, augend, &startMasked), found) << where << " (masked)";
        ASSERT_EQ(startMasked, startNarrow) << where << " (masked)";
      }
#endif
    };
    std::mt19937 rng(3);
    for (step = 0; step <= c.updates; ++step) {
      if (step % 499 == 0 || step == c.updates) {
#if defined(OLBIN_WIDE_FRONT)
        if (wideForm) {
          for (uint32_t i = 0; i < MGLSymbolModel::kFrontEntries; ++i) {
            ASSERT_EQ(wide.frontStart[i], narrow.frontStart[i]) << c.name << " step " << step << " front " << i;
          }
          ASSERT_EQ(wide.total, narrow.total) << c.name;
        }
#endif
        for (const uint32_t augend : {0x8000u, 0x8001u, 0xABCDu, 0xFFFEu, 0xFFFFu}) {
          const uint32_t end = narrow.FrontTotal() * augend;
          for (uint32_t scaled = 0; scaled < end; scaled += 1 + (scaled % augend == 0 ? 0 : augend / 3)) {
            check(scaled, augend);
            if (HasFatalFailure()) return;
          }
          // Each entry's first target and the last one before it.
          for (uint32_t i = 1; i < MGLSymbolModel::kFrontEntries && narrow.frontStart[i] * augend < end; ++i) {
            for (const uint32_t scaled : {narrow.frontStart[i] * augend - 1, narrow.frontStart[i] * augend}) {
              check(scaled, augend);
              if (HasFatalFailure()) return;
            }
          }
        }
      }
      if (step == c.updates) break;
      const auto index = static_cast<uint32_t>(rng() % std::min(c.spread, narrow.count));
      narrow.CountSymbol(index);
#if defined(OLBIN_WIDE_FRONT)
      if (wideForm) wide.CountSymbolWith<true>(index);
#endif
    }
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

// The decoder's divisions through the narrow reciprocal: a count (up to the total) times an
// augend, rounded up after the entries before a symbol and down for the symbol's own range.
TEST(SymbolModelSearch, NarrowReciprocalDividesTheCodersProducts) {
  MGLSymbolModel model;
  model.Initialize();
  std::mt19937 rng(5);
  for (uint32_t total = 1; total < MGLSymbolModel::kTabledReciprocals; ++total) {
    model.total = total;
    model.reciprocal = MGLSymbolModel::ReciprocalOf(total);
    const uint64_t narrow = model.NarrowReciprocal();
    for (const uint32_t augend : {0x8000u, 0x8001u, 0xBEEFu, 0xFFFEu, 0xFFFFu, static_cast<uint32_t>(0x8000u + rng() % 0x8000u)}) {
      for (const uint32_t count : {0u, 1u, 2u, total / 3, total / 2, total - 1, total, static_cast<uint32_t>(rng() % (total + 1))}) {
        const uint64_t share = augend * narrow;
        ASSERT_EQ((count * share + (total - 1) * narrow) >> 43, (count * augend + total - 1) / total)
            << "total " << total << " augend " << augend << " count " << count;
        ASSERT_EQ((count * share) >> 43, count * augend / total) << "total " << total << " augend " << augend << " count " << count;
      }
    }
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

// The byte and word forms as first written, on the plain decoder and models above.
class ReferenceFormDecoder {
 public:
  explicit ReferenceFormDecoder(const Bytes &code) : symbols_(code), table_(257) {
    for (ReferenceModel &m : table_) m.Initialize();
    for (ReferenceModel &m : singles_) m.Initialize();
  }
  // Values until `count` or a failed symbol; bytes come out as 0 to 255.
  std::vector<int32_t> Decode(size_t count, bool words) {
    std::vector<int32_t> out;
    while (out.size() < count) {
      if (zeros_ > 0) {
        out.push_back(0);
        --zeros_;
        continue;
      }
      int32_t symbol;
      if (!Next(table_[current_], &symbol)) break;
      int32_t value = symbol & 0xFF;
      current_ = static_cast<uint32_t>(value);
      if (words && symbol < 0) {
        int32_t high, low;
        if (!Next(singles_[1], &high) || !Next(singles_[0], &low)) break;
        value = static_cast<int16_t>(static_cast<uint16_t>((high & 0xFF) << 8 | (low & 0xFF)));
        current_ = 256;
      } else if (words) {
        value = static_cast<int8_t>(value);
      }
      out.push_back(value);
      if (value == 0) {
        int32_t run;
        if (!Next(singles_[2], &run)) break;
        zeros_ = run > 0 ? static_cast<uint32_t>(run) : 0;  // the escape runs no zeros
      }
    }
    return out;
  }
  const ReferenceModel &Model(uint32_t i) const { return table_[i]; }
  const ReferenceModel &Single(uint32_t i) const { return singles_[i]; }
  // A symbol of a model of the caller's, between values (as the image decoder takes its
  // block operations): its index, or -1.
  int32_t DecodeOther(ReferenceModel &model) {
    const int32_t index = symbols_.Decode(model);
    if (index >= 0) model.CountSymbol(static_cast<uint32_t>(index));
    return index;
  }

 private:
  bool Next(ReferenceModel &model, int32_t *symbol) {
    const int32_t index = symbols_.Decode(model);
    if (index < 0) return false;
    *symbol = model.entries[index].symbol;
    model.CountSymbol(static_cast<uint32_t>(index));
    return true;
  }
  ReferenceDecoder symbols_;
  std::vector<ReferenceModel> table_;
  ReferenceModel singles_[3];  // low byte, high byte, zero run
  uint32_t current_ = 0;
  uint32_t zeros_ = 0;
};

// The byte and word forms' loops, each run where the processor has it (SSE2 always).
struct NamedLoopForm {
  MGLOLBINDecodeContext::LoopForm form;
  const char *suffix;
};
const NamedLoopForm kLoopForms[] = {{MGLOLBINDecodeContext::LoopForm::kSSE2, " (SSE2)"},
                                    {MGLOLBINDecodeContext::LoopForm::kAVX2, " (AVX2)"},
                                    {MGLOLBINDecodeContext::LoopForm::kAVX512, " (AVX-512)"}};

// Residual-like values: a peak at 0 of the given width, zero stretches, now and then a
// value far out (which the word form escapes).
std::vector<int16_t> ResidualValues(size_t n, double sigma, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, sigma);
  std::vector<int16_t> v;
  while (v.size() < n) {
    if (rng() % 50 == 0) {
      v.insert(v.end(), rng() % 300, 0);
    } else if (rng() % 200 == 0) {
      v.push_back(static_cast<int16_t>(rng()));
    } else {
      v.push_back(static_cast<int16_t>(std::lround(noise(rng))));
    }
  }
  v.resize(n);
  return v;
}

// Every model of the decoder (the table, then the low byte, high byte and zero run models)
// against the plain decoder's.
void ExpectModelsMatch(MGLOLBINDecodeContext &decoder, const ReferenceFormDecoder &reference,
                       const std::string &name) {
  for (uint32_t m = 0; m < 257 + 3; ++m) {
    const MGLSymbolModel &model = m < 257 ? *decoder.GetModel(m) : decoder.GetLowByteModel()[m - 257];
    const ReferenceModel &want = m < 257 ? reference.Model(m) : reference.Single(m - 257);
    ASSERT_EQ(model.total, want.total) << name << " model " << m;
    for (uint32_t i = 0; i < model.count; ++i) {
      ASSERT_EQ(model.entries[i].occurrence, want.entries[i].occurrence) << name << " model " << m << " entry " << i;
      ASSERT_EQ(model.entries[i].symbol, want.entries[i].symbol) << name << " model " << m << " entry " << i;
    }
    ExpectSums(model, want, name.c_str());
  }
}

TEST(SymbolModelSearch, ByteAndWordFormsMatchThePlainDecoderToTheSameModels) {
  struct Case {
    const char *name;
    double sigma;  // 0: random code instead of coded values
    bool words;
  };
  // Narrow peaks stay in the front entries, wide ones reach the blocks; the busiest models
  // halve several times. Random code fails somewhere: both must stop at the same value.
  const Case cases[] = {{"narrow bytes", 1.5, false}, {"wide bytes", 12.0, false}, {"flat bytes", 80.0, false},
                        {"wide words", 9.0, true},    {"random code", 0.0, false}, {"random code words", 0.0, true}};
  for (const Case &c : cases) {
    const size_t n = 150000;
    Bytes code;
    std::vector<int32_t> expected;
    if (c.sigma == 0) {
      code = media_test::RandomBytes(20000, 5);
      std::fill(code.begin(), code.begin() + 2, 0);
    } else {
      const std::vector<int16_t> values = ResidualValues(n, c.sigma, 11);
      CollectingStream sink;
      MGLEncodeBitStream out(16384);
      out.AttachOutputStream(&sink);
      OLBIN::MGLOLBINEncodeContext encoder(&out);
      ASSERT_EQ(encoder.PrepareToEncode(), 0);
      if (c.words) {
        ASSERT_EQ(encoder.EncodeWords(values.data(), values.size()), values.size());
        expected.assign(values.begin(), values.end());
      } else {
        Bytes bytes(values.size());
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(values[i]);
        ASSERT_EQ(encoder.Write(bytes.data(), bytes.size()), bytes.size());
        expected.assign(bytes.begin(), bytes.end());
      }
      ASSERT_EQ(encoder.Flush(), 0);
      code = sink.bytes;
    }
    ReferenceFormDecoder reference(code);
    const std::vector<int32_t> plain = reference.Decode(n, c.words);
    if (!expected.empty()) { ASSERT_EQ(plain, expected) << c.name; }

    // Reads of odd sizes, so runs and contexts carry over between calls; each loop the
    // processor has.
    for (const NamedLoopForm &form : kLoopForms) {
      if (!MGLOLBINDecodeContext::LoopFormAvailable(form.form)) continue;
      const std::string name = std::string(c.name) + form.suffix;
      PieceStream in(code, 777);
      MGLDecodeBitStream bits(&in, 4096);
      MGLOLBINDecodeContext decoder(&bits);
      decoder.SetLoopForm(form.form);
      ASSERT_EQ(decoder.UsedLoopForm(), form.form);
      ASSERT_EQ(decoder.PrepareToDecode(), 0);
      std::vector<int32_t> got;
      const size_t readSizes[] = {1, 7, 4093, 256, 3};
      for (size_t p = 0; got.size() < n; ++p) {
        const size_t want = std::min(readSizes[p % 5], n - got.size());
        std::vector<int16_t> words(want);
        Bytes bytes(want);
        const uint64_t produced = c.words ? decoder.DecodeWords(words.data(), want) : decoder.Read(bytes.data(), want);
        for (uint64_t i = 0; i < produced; ++i) got.push_back(c.words ? words[i] : bytes[i]);
        if (produced < want) break;
      }
      ASSERT_EQ(got, plain) << name;
      ExpectModelsMatch(decoder, reference, name);
    }
  }
}

// A block may mix the two forms: each loop must leave every model as the plain decoder does,
// for the other loop to go on from.
TEST(SymbolModelSearch, BytesAndWordsInTurnMatchThePlainDecoder) {
  const std::vector<int16_t> values = ResidualValues(120000, 6.0, 17);
  const size_t pieces[] = {700, 3, 4096, 1, 250};
  CollectingStream sink;
  MGLEncodeBitStream out(16384);
  out.AttachOutputStream(&sink);
  OLBIN::MGLOLBINEncodeContext encoder(&out);
  ASSERT_EQ(encoder.PrepareToEncode(), 0);
  std::vector<int32_t> expected;
  for (size_t p = 0, done = 0; done < values.size(); ++p) {
    const size_t piece = std::min(pieces[p % 5], values.size() - done);
    if (p % 2 == 0) {
      Bytes bytes(piece);
      for (size_t i = 0; i < piece; ++i) bytes[i] = static_cast<uint8_t>(values[done + i]);
      ASSERT_EQ(encoder.Write(bytes.data(), piece), piece);
      expected.insert(expected.end(), bytes.begin(), bytes.end());
    } else {
      ASSERT_EQ(encoder.EncodeWords(values.data() + done, piece), piece);
      expected.insert(expected.end(), values.begin() + static_cast<ptrdiff_t>(done),
                      values.begin() + static_cast<ptrdiff_t>(done + piece));
    }
    done += piece;
  }
  ASSERT_EQ(encoder.Flush(), 0);
  for (const NamedLoopForm &form : kLoopForms) {
    if (!MGLOLBINDecodeContext::LoopFormAvailable(form.form)) continue;
    const std::string name = std::string("bytes and words") + form.suffix;
    ReferenceFormDecoder reference(sink.bytes);
    PieceStream in(sink.bytes, 777);
    MGLDecodeBitStream bits(&in, 4096);
    MGLOLBINDecodeContext decoder(&bits);
    decoder.SetLoopForm(form.form);
    ASSERT_EQ(decoder.PrepareToDecode(), 0);
    std::vector<int32_t> got;
    for (size_t p = 0; got.size() < values.size(); ++p) {
      const size_t want = std::min(pieces[p % 5], values.size() - got.size());
      const bool words = p % 2 != 0;
      const std::vector<int32_t> plain = reference.Decode(want, words);
      ASSERT_EQ(plain.size(), want) << name << " piece " << p;
      std::vector<int16_t> w(want);
      Bytes b(want);
      ASSERT_EQ(words ? decoder.DecodeWords(w.data(), want) : decoder.Read(b.data(), want), want) << name << " piece " << p;
      for (size_t i = 0; i < want; ++i) got.push_back(words ? w[i] : b[i]);
      ASSERT_EQ(std::vector<int32_t>(got.end() - static_cast<ptrdiff_t>(want), got.end()), plain) << name << " piece " << p;
    }
    EXPECT_EQ(got, expected) << name;
    ExpectModelsMatch(decoder, reference, name);
  }
}

// The byte loop keeps its bits in a copy of the stream's window and hands the used ones back
// when it returns; a read that ends on a zero takes that zero's run before it returns. Symbols
// of another model decoded between reads (the image decoder's block operations) must then
// come from the same bits as in the plain decoder, at every stream buffer edge.
TEST(SymbolModelSearch, SymbolsBetweenByteReadsComeFromTheBitsAfterTheReads) {
  struct Case {
    const char *name;
    double sigma;  // 0: random code
    size_t streamBuffer;
    bool cut;  // the code ends half-way: both run on padding and give up at the same value
  };
  const Case cases[] = {{"zero heavy", 0.6, 4096, false},
                        {"wide", 12.0, 8, false},
                        {"random code", 0.0, 64, false},
                        {"cut short", 12.0, 4096, true}};
  // Short reads, so that many end on a zero or inside a run; the coded cases are written in
  // the same pieces, each followed by a symbol of the other model.
  const size_t readSizes[] = {1, 2, 5, 3, 64, 1, 17};
  for (const Case &c : cases) {
    const size_t n = 60000;
    Bytes code;
    if (c.sigma == 0) {
      code = media_test::RandomBytes(6000, 9);
      std::fill(code.begin(), code.begin() + 2, 0);
    } else {
      const std::vector<int16_t> values = ResidualValues(n, c.sigma, 3);
      Bytes bytes(values.size());
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(values[i]);
      CollectingStream sink;
      MGLEncodeBitStream out(16384);
      out.AttachOutputStream(&sink);
      OLBIN::MGLOLBINEncodeContext encoder(&out);
      ASSERT_EQ(encoder.PrepareToEncode(), 0);
      MGLSymbolModel other;
      other.Initialize();
      for (size_t p = 0, done = 0; done < n; ++p) {
        const size_t piece = std::min(readSizes[p % 7], n - done);
        ASSERT_EQ(encoder.Write(bytes.data() + done, piece), piece);
        done += piece;
        uint32_t cumulative = 0;
        const int32_t index = other.FindSymbol(static_cast<int32_t>(p * 37 % 256), &cumulative);
        encoder.EncodeModelSymbol(&other, static_cast<uint32_t>(index), cumulative);
      }
      ASSERT_EQ(encoder.Flush(), 0);
      code = sink.bytes;
      if (c.cut) code.resize(code.size() / 2);
    }
    // Each byte loop the processor has.
    for (const NamedLoopForm &form : kLoopForms) {
      if (!MGLOLBINDecodeContext::LoopFormAvailable(form.form)) continue;
      const std::string name = std::string(c.name) + form.suffix;
      ReferenceFormDecoder reference(code);
      ReferenceModel otherReference;
      otherReference.Initialize();
      PieceStream in(code, 333);
      MGLDecodeBitStream bits(&in, c.streamBuffer);
      MGLOLBINDecodeContext decoder(&bits);
      decoder.SetLoopForm(form.form);
      ASSERT_EQ(decoder.UsedLoopForm(), form.form);
      ASSERT_EQ(decoder.PrepareToDecode(), 0);
      MGLSymbolModel other;
      other.Initialize();
      size_t done = 0;
      for (size_t p = 0; done < n; ++p) {
        const size_t want = std::min(readSizes[p % 7], n - done);
        Bytes got(want);
        const uint64_t produced = decoder.Read(got.data(), want);
        const std::vector<int32_t> expected = reference.Decode(want, false);
        ASSERT_EQ(produced, expected.size()) << name << " read " << p;
        for (uint64_t i = 0; i < produced; ++i) ASSERT_EQ(got[i], expected[i]) << name << " read " << p << " value " << i;
        if (produced < want) break;
        done += want;
        const int32_t index = decoder.DecodeModelSymbol(&other);
        ASSERT_EQ(index, reference.DecodeOther(otherReference)) << name << " after read " << p;
        if (index < 0) break;
        other.CountSymbol(static_cast<uint32_t>(index));
      }
      if (c.sigma != 0) { ASSERT_EQ(done < n, c.cut) << name; }
    }
  }
}

}  // namespace

