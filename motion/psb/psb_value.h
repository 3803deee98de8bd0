// The value tree of a PSB document: void, integer, real, string, octet, list or dictionary.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace PSB {

class PSBValue {
 public:
  enum class Kind { Void, Integer, Real, String, Octet, List, Dictionary };
  using Ptr = std::shared_ptr<PSBValue>;

  static Ptr MakeVoid() { return std::make_shared<PSBValue>(Kind::Void); }
  static Ptr MakeInteger(int64_t v);
  static Ptr MakeReal(double v);
  static Ptr MakeString(std::u16string v);
  static Ptr MakeOctet(std::vector<uint8_t> v);
  static Ptr MakeList() { return std::make_shared<PSBValue>(Kind::List); }
  static Ptr MakeDictionary() { return std::make_shared<PSBValue>(Kind::Dictionary); }

  explicit PSBValue(Kind kind) : kind_(kind) {}

  Kind kind() const { return kind_; }
  int64_t integer() const { return integer_; }
  double real() const { return real_; }
  const std::u16string &string() const { return string_; }
  const std::vector<uint8_t> &octet() const { return octet_; }

  // List elements, in order.
  std::vector<Ptr> &elements() { return elements_; }
  const std::vector<Ptr> &elements() const { return elements_; }
  // Dictionary members in insertion order; Set replaces a member of the same name.
  void Set(const std::u16string &name, Ptr value);
  const PSBValue *Find(const std::u16string &name) const;
  const std::vector<std::pair<std::u16string, Ptr>> &members() const { return members_; }

 private:
  Kind kind_;
  int64_t integer_ = 0;
  double real_ = 0.0;
  std::u16string string_;
  std::vector<uint8_t> octet_;
  std::vector<Ptr> elements_;
  std::vector<std::pair<std::u16string, Ptr>> members_;
};

}  // namespace PSB
