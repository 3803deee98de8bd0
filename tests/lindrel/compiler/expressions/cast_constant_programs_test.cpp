// A cast of a literal is a constant of the cast's type: an operator over it gives what the same
// operator gives over a variable of that type when the program runs. Each row of one program
// runs as written, returned (folded by the expression compiler in naked code, worked out at run
// time in object code) and as a local's initial value (worked out by the constant evaluator),
// with each cast operand's value made in place from a call, and with every cast operand a
// variable of its type filled at run time. Naked and object code each agree with themselves:
// they differ where their integers do (a naked store cuts as C does, an object Integer keeps
// the sign and the low bits of its type).
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

namespace {

// An operand: a cast of a literal ("Int8", "-128"), or a bare literal when the type is empty.
struct Operand {
  std::string type;
  std::string literal;
};

struct Row {
  std::string shape;  // "A" and "B" stand for the operands
  Operand a;
  Operand b;
};

bool IsReal(const std::string& literal) { return literal.find('.') != std::string::npos; }

std::string Called(const std::string& literal) { return (IsReal(literal) ? "RId( " : "Id( ") + literal + " )"; }

std::string Cast(const Operand& o, const std::string& value) {
  return o.type.empty() ? value : "static_cast<" + o.type + ">( " + value + " )";
}

std::string Replace(std::string shape, const std::string& a, const std::string& b) {
  for (size_t at = 0; (at = shape.find_first_of("AB", at)) != std::string::npos;) {
    const std::string& with = shape[at] == 'A' ? a : b;
    shape.replace(at, 1, with);
    at += with.size();
  }
  return shape;
}

std::string Written(const Row& row) { return Replace(row.shape, Cast(row.a, row.a.literal), Cast(row.b, row.b.literal)); }

// The same with each cast operand's value coming from a call.
std::string AtRunTime(const Row& row) {
  const auto value = [](const Operand& o) { return o.type.empty() ? o.literal : Cast(o, Called(o.literal)); };
  return Replace(row.shape, value(row.a), value(row.b));
}

// The same with each cast operand a variable of its type, filled at run time.
std::string Declarations(const Row& row) {
  std::string declared;
  if (!row.a.type.empty()) declared += "\t" + row.a.type + " a := " + Cast(row.a, Called(row.a.literal)) + "\n";
  if (!row.b.type.empty()) declared += "\t" + row.b.type + " b := " + Cast(row.b, Called(row.b.literal)) + "\n";
  return declared;
}

std::string InVariables(const Row& row) {
  return Replace(row.shape, row.a.type.empty() ? row.a.literal : "a", row.b.type.empty() ? row.b.literal : "b");
}

const char kHelpers[] =
    "Function Integer Id( Integer v )\n\tReturn v\nEndFunc\n"
    "Function Real RId( Real v )\n\tReturn v\nEndFunc\n";

// Runs every row and checks that its ways agree, in naked and in object code alike:
// "<returned>|<at run time>|<variables>|<initial value>".
void ExpectSameEveryWay(const std::vector<Row>& rows) {
  std::string functions = kHelpers;
  std::string calls;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const std::string n = std::to_string(i);
    const auto naked = [&](const std::string& name, const std::string& body) {
      functions += "Function Integer " + name + n + "( ) naked\n" + body + "EndFunc\n";
    };
    const auto objected = [&](const std::string& name, const std::string& body) {
      functions += "Function Integer " + name + n + "( )\n" + body + "EndFunc\n";
    };
    naked("NW", "\tReturn " + Written(row) + "\n");
    naked("NR", "\tReturn " + AtRunTime(row) + "\n");
    naked("NV", Declarations(row) + "\tReturn " + InVariables(row) + "\n");
    naked("NI", "\tInteger r := " + Written(row) + "\n\tReturn r\n");
    objected("OW", "\tReturn " + Written(row) + "\n");
    objected("OR", "\tReturn " + AtRunTime(row) + "\n");
    objected("OV", Declarations(row) + "\tInteger r := " + InVariables(row) + "\n\tReturn r\n");
    objected("OI", "\tInteger r := " + Written(row) + "\n\tReturn r\n");
    for (const char* code : {"N", "O"}) {
      const auto way = [&](const char* w) { return std::string(code) + w + n + "( ).Format( )"; };
      calls += "\tTrace( " + way("W") + " + \"|\" + " + way("R") + " + \"|\" + " + way("V") + " + \"|\" + " +
               way("I") + " )\n";
    }
  }
  const std::string source = functions + "Function Integer main( String argument )\n" + calls + "\tReturn 0\nEndFunc\n";
  const compilertest::ProgramRun run = compilertest::RunProgram(std::wstring(source.begin(), source.end()));
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), rows.size() * 2);
  for (size_t i = 0; i < rows.size(); ++i) {
    for (int mode = 0; mode < 2; ++mode) {
      const std::string& line = run.trace[i * 2 + mode];
      const std::string written = line.substr(0, line.find('|'));
      std::string rest = line.substr(written.size());
      const std::string expected = "|" + written + "|" + written + "|" + written;
      EXPECT_EQ(rest, expected) << Written(rows[i]) << (mode == 0 ? " in naked code" : " in object code")
                                << ": first way " << written;
    }
  }
}

const char* const kIntegerTypes[] = {"Int8", "Uint8", "Int16", "Uint16", "Int32", "Uint32", "Int64", "Uint64", "Integer"};

}  // namespace

// Each cast form on values at and beyond the edges of the narrow types, and reals rounded into
// them.
TEST(CastConstantPrograms, CastsOfLiteralsHoldWhatTheirTypeHolds) {
  const char* literals[] = {"-129", "-128", "127", "128", "255", "256", "-32769", "65535", "65536",
                            "-1", "4294967295", "4294967296", "200.7", "-2.5", "300.5", "-40000.25"};
  std::vector<Row> rows;
  for (const char* type : kIntegerTypes) {
    for (const char* literal : literals) rows.push_back({"A", {type, literal}, {}});
  }
  for (const char* literal : {"5", "0", "-1", "0.5"}) rows.push_back({"A", {"Boolean", literal}, {}});
  // A cast of a cast, narrowing and widening again.
  rows.push_back({"static_cast<Int16>( A )", {"Int8", "200"}, {}});
  rows.push_back({"static_cast<Uint32>( A )", {"Int8", "-1"}, {}});
  rows.push_back({"static_cast<Int8>( A )", {"Uint16", "65535"}, {}});
  rows.push_back({"static_cast<Integer>( A ) + 1", {"Int8", "127"}, {}});
  // Numbers made reals and reals made integers, beside an operator of the other kind.
  rows.push_back({"static_cast<Integer>( A / 2 * 1000 )", {"Real", "3"}, {}});
  rows.push_back({"static_cast<Integer>( static_cast<Real>( A ) / 2 * 1000 )", {"Int8", "-3"}, {}});
  rows.push_back({"static_cast<Integer>( ( A + 0.25 ) * 1000 )", {"Integer", "2.5"}, {}});
  rows.push_back({"static_cast<Integer>( ( A + 0.25 ) * 1000 )", {"Uint8", "300.5"}, {}});
  ExpectSameEveryWay(rows);
}

// The unary operators over cast constants: the negation of the lowest signed value and of an
// unsigned one, the complement of an unsigned one, and the logical not.
TEST(CastConstantPrograms, UnaryOperatorsGiveWhatTheTypeGives) {
  const struct {
    const char* type;
    const char* literal;
  } values[] = {{"Int8", "-128"}, {"Int8", "127"}, {"Uint8", "0"}, {"Uint8", "200"}, {"Int16", "-32768"},
                {"Uint16", "1"},  {"Int32", "-2147483648"}, {"Uint32", "5"}, {"Uint32", "0"},
                {"Int64", "-9223372036854775807"}, {"Uint64", "1"}, {"Int8", "0"}};
  std::vector<Row> rows;
  for (const auto& v : values) {
    for (const char* shape : {"-A", "~A", "!A", "+A", "-( -A )"}) rows.push_back({shape, {v.type, v.literal}, {}});
  }
  // The sum of a unary operator's value: the value keeps its type through the sum.
  for (const auto& v : values) {
    for (const char* shape : {"~A + 1", "-A - 1", "-A * 3"}) rows.push_back({shape, {v.type, v.literal}, {}});
  }
  ExpectSameEveryWay(rows);
}

// Every binary operator over two cast constants, a cast constant and a literal, and a literal
// and a cast constant, on values that carry beyond the narrow types.
TEST(CastConstantPrograms, BinaryOperatorsGiveWhatTheTypesGive) {
  const Operand casts[] = {{"Int8", "127"}, {"Int8", "-128"}, {"Uint8", "200"}, {"Int16", "-32768"},
                           {"Uint16", "65535"}, {"Int32", "2147483647"}, {"Uint32", "4294967295"},
                           {"Int32", "-2"}, {"Uint64", "9223372036854775807"}, {"Int8", "-1"}};
  const Operand literals[] = {{"", "1"}, {"", "-1"}, {"", "2"}, {"", "3"}, {"", "8"}, {"", "300"}, {"", "70000"}};
  const char* operators[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>", "<", "==", ">="};
  const auto zero = [](const Operand& o) { return o.literal == "0"; };
  std::vector<Row> rows;
  for (const char* op : operators) {
    const std::string shape = std::string("A ") + op + " B";
    const bool divides = std::string(op) == "/" || std::string(op) == "%";
    for (const Operand& a : casts) {
      for (const Operand& b : casts) {
        if (!(divides && zero(b))) rows.push_back({shape, a, b});
      }
      for (const Operand& k : literals) {
        rows.push_back({shape, a, k});
        rows.push_back({shape, k, a});
      }
    }
  }
  ExpectSameEveryWay(rows);
}

// Cast constants in longer expressions: each intermediate result keeps the type that the same
// operators give values of those types.
TEST(CastConstantPrograms, ResultsOfCastConstantsKeepTheirTypes) {
  const std::vector<Row> rows = {
      {"( A + B ) >> 4", {"Int8", "127"}, {"Int8", "1"}},
      {"( A - B ) / 3", {"Uint8", "3"}, {"Uint8", "5"}},
      {"( A * B ) >> 8", {"Int16", "32767"}, {"Int16", "32767"}},
      {"-A * 2 + 1", {"Int8", "-128"}, {}},
      {"( A << 1 ) + 0", {"Uint32", "3000000000"}, {}},
      {"( A + B ) < 0", {"Int32", "2147483647"}, {"Int32", "1"}},
      {"( A < B ) - 1", {"Uint8", "1"}, {"Uint8", "2"}},
      {"~A / 2", {"Uint16", "0"}, {}},
      {"( A / B ) + 0", {"Int8", "-128"}, {"Int8", "-1"}},
      {"A + B + 100", {"Int8", "100"}, {"Int8", "27"}},
      // With a real: the integer's value of its type, made a real.
      {"static_cast<Integer>( ( A + B ) * 0.5 )", {"Uint8", "255"}, {"Uint8", "1"}},
      // Beside a value worked out at run time.
      {"A + static_cast<Int8>( Id( 1 ) )", {"Int32", "2147483647"}, {}},
      {"static_cast<Int8>( Id( 100 ) ) * A", {"Int8", "100"}, {}},
      {"static_cast<Int16>( Id( 1000 ) ) / A", {"Int8", "-3"}, {}},
      {"static_cast<Uint8>( Id( 5 ) ) - A", {"Uint8", "6"}, {}},
      {"static_cast<Integer>( -A * 1.5 )", {"Int8", "-128"}, {}},
  };
  ExpectSameEveryWay(rows);
}

// A few values by hand, for both cast forms (the C form under "c style cast"), so that all ways
// agreeing on a wrong answer shows too.
TEST(CastConstantPrograms, PinnedValuesOfBothCastForms) {
  const struct {
    const char* expression;
    const char* naked;
    const char* objects;
  } rows[] = {
      {"-static_cast<Int8>( -128 )", "-128", "0"},
      {"-( Int8 )-128", "-128", "0"},
      {"static_cast<Int8>( 127 ) + 1", "-128", "128"},
      {"( Int8 )127 + ( Int8 )1", "-128", "128"},
      {"~static_cast<Uint8>( 0 )", "255", "255"},
      {"static_cast<Uint8>( 3 ) - static_cast<Uint8>( 5 )", "254", "-2"},
      {"static_cast<Boolean>( 5 )", "-1", "-1"},
      {"( Int16 )200.7 * ( Int16 )200", "40200", "40200"},
      // A cast of a call's value: an object Int8 keeps the sign and the low bits.
      {"static_cast<Int8>( Id( 128 ) )", "-128", "0"},
      {"static_cast<Int8>( Id( -129 ) )", "127", "-1"},
      {"( Uint8 )Id( 300 )", "44", "44"},
      {"~static_cast<Int8>( Id( -128 ) ) + 1", "-128", "0"},
      {"static_cast<Int8>( Id( 127 ) ) + 1", "-128", "128"},
      {"static_cast<Real>( Id( 3 ) ) / 2 * 1000", "1500", "1500"},
      {"( static_cast<Integer>( RId( 2.5 ) ) + 0.25 ) * 1000", "3250", "3250"},
  };
  std::string source = std::string("Option c style cast\n") + kHelpers;
  std::string calls;
  for (size_t i = 0; i < std::size(rows); ++i) {
    const std::string n = std::to_string(i);
    source += "Function Integer N" + n + "( ) naked\n\tReturn " + rows[i].expression + "\nEndFunc\n";
    source += "Function Integer O" + n + "( )\n\tInteger r := " + rows[i].expression + "\n\tReturn r\nEndFunc\n";
    calls += "\tTrace( N" + n + "( ).Format( ) + \" \" + O" + n + "( ).Format( ) )\n";
  }
  source += "Function Integer main( String argument )\n" + calls + "\tReturn 0\nEndFunc\n";
  const compilertest::ProgramRun run = compilertest::RunProgram(std::wstring(source.begin(), source.end()));
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(run.trace[i], std::string(rows[i].naked) + " " + rows[i].objects) << rows[i].expression;
  }
}

// A function's result leaves as its declared type: what the caller gets is what it gets when
// the function stores the value in a local of that type first, in object and naked code. The
// object values are pinned too: there a narrow result is a value of its type, which the
// operator after the call computes in.
TEST(CastConstantPrograms, ResultsLeaveAsTheDeclaredType) {
  const struct {
    const char* type;
    const char* value;
    const char* use;  // R stands for the call
    const char* objects;
  } rows[] = {
      {"Int8", "Id( 128 )", "R", "0"},
      {"Int8", "Id( 127 )", "R + 1", "0"},
      {"Int8", "Id( -128 )", "-R", "0"},
      {"Uint8", "Id( 300 )", "R", "44"},
      {"Uint16", "Id( -1 )", "R * 2", "65534"},
      {"Real", "Id( 3 )", "R / 2 * 1000", "1500"},
      {"Integer", "RId( 2.5 )", "( R + 0.25 ) * 1000", "3250"},
      {"Int16", "RId( 40000.5 )", "R", ""},
      {"Integer", "5", "R / 2", "2"},
  };
  std::string functions = kHelpers;
  std::string calls;
  for (size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    for (const char* code : {"O", "N"}) {
      const std::string n = code + std::to_string(i);
      const std::string naked = std::string(code) == "N" ? " naked" : "";
      const std::string head = std::string("Function ") + row.type + " ";
      functions += head + "R" + n + "( )" + naked + "\n\tReturn " + row.value + "\nEndFunc\n";
      functions += head + "S" + n + "( )" + naked + "\n\t" + row.type + " r := " + row.value + "\n\tReturn r\nEndFunc\n";
      for (const char* way : {"R", "S"}) {
        std::string use = row.use;
        use.replace(use.find('R'), 1, way + n + "( )");
        functions += "Function Integer U" + std::string(way) + n + "( )\n\tInteger r := " + use + "\n\tReturn r\nEndFunc\n";
      }
      calls += "\tTrace( UR" + n + "( ).Format( ) + \"|\" + US" + n + "( ).Format( ) )\n";
    }
  }
  const std::string source = functions + "Function Integer main( String argument )\n" + calls + "\tReturn 0\nEndFunc\n";
  const compilertest::ProgramRun run = compilertest::RunProgram(std::wstring(source.begin(), source.end()));
  ASSERT_TRUE(run.Ok()) << run.Describe();
  ASSERT_EQ(run.trace.size(), std::size(rows) * 2);
  for (size_t i = 0; i < std::size(rows); ++i) {
    const std::string what = std::string(rows[i].type) + " " + rows[i].value + ": " + rows[i].use;
    for (int code = 0; code < 2; ++code) {
      const std::string& line = run.trace[i * 2 + code];
      const std::string returned = line.substr(0, line.find('|'));
      EXPECT_EQ(line, returned + "|" + returned) << what << (code == 0 ? " in object code" : " in naked code");
      if (code == 0 && *rows[i].objects != 0) {
        EXPECT_EQ(returned, rows[i].objects) << what;
      }
    }
  }
}
