#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/reserved_words.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"

namespace Sorvath {

namespace {

constexpr uint32_t kSyntax = 31;

}  // namespace

// The handler of each reserved word, by the word's row.
const LCompiler::StatementHandler LCompiler::s_StatementHandlers[kReservedWordCount] = {
    &LCompiler::ParseImportDirective,           // @import
    &LCompiler::ParseIncludeDirective,          // @include
    &LCompiler::ParseErrorDirective,            // @error
    &LCompiler::ParseTodoDirective,             // @todo
    &LCompiler::ParseEnumDeclaration,           // enum
    &LCompiler::ParseClassStatement,            // class
    &LCompiler::ParseClassStatement,            // struct
    &LCompiler::ParseClassStatement,            // namespace
    &LCompiler::ParseTypedef,                   // typedef
    &LCompiler::ParseUsingNamespace,            // using
    &LCompiler::ParseWordExpressionStatement,   // function
    &LCompiler::ReportMisplacedWord,            // extends
    &LCompiler::ReportMisplacedWord,            // implements
    &LCompiler::ParseFor,                       // for
    &LCompiler::ReportMisplacedWord,            // in
    &LCompiler::ParseForever,                   // forever
    &LCompiler::ParseWhile,                     // while
    &LCompiler::ParseDoWhile,                   // do
    &LCompiler::ParseIfElse,                    // if
    &LCompiler::ReportMisplacedWord,            // else
    &LCompiler::ParseSwitch,                    // switch
    &LCompiler::ParseCase,                      // case
    &LCompiler::ParseDefault,                   // default
    &LCompiler::ParseBreak,                     // break
    &LCompiler::ParseContinue,                  // continue
    &LCompiler::ParseGoto,                      // goto
    &LCompiler::ParseTryCatch,                  // try
    &LCompiler::ReportMisplacedWord,            // catch
    &LCompiler::ReportMisplacedWord,            // finally
    &LCompiler::ParseThrow,                     // throw
    &LCompiler::ParseReturn,                    // return
    &LCompiler::ParseWith,                      // with
    &LCompiler::ParseWordExpressionStatement,   // operator
    &LCompiler::ParseSynchronized,              // synchronized
    &LCompiler::ParseModifierWord,              // static
    &LCompiler::ParseModifierWord,              // abstract
    &LCompiler::ParseModifierWord,              // native
    &LCompiler::ParseTypeWordStatement,         // const
    &LCompiler::ParseModifierWord,              // fetch_addr
    &LCompiler::ParseModifierWord,              // public
    &LCompiler::ParseModifierWord,              // protected
    &LCompiler::ParseModifierWord,              // private
    &LCompiler::ParseModifierWord,              // @override
    &LCompiler::ParseModifierWord,              // @deprecated
    &LCompiler::ParseAutoDeclaration,           // auto
    &LCompiler::ParseTypeWordStatement,         // void
    &LCompiler::ParseTypeWordStatement,         // boolean
    &LCompiler::ParseTypeWordStatement,         // byte
    &LCompiler::ParseTypeWordStatement,         // ubyte
    &LCompiler::ParseTypeWordStatement,         // short
    &LCompiler::ParseTypeWordStatement,         // ushort
    &LCompiler::ParseTypeWordStatement,         // int
    &LCompiler::ParseTypeWordStatement,         // uint
    &LCompiler::ParseTypeWordStatement,         // long
    &LCompiler::ParseTypeWordStatement,         // ulong
    &LCompiler::ParseTypeWordStatement,         // float
    &LCompiler::ParseTypeWordStatement,         // double
    &LCompiler::ParseTypeWordStatement,         // int8
    &LCompiler::ParseTypeWordStatement,         // uint8
    &LCompiler::ParseTypeWordStatement,         // int16
    &LCompiler::ParseTypeWordStatement,         // uint16
    &LCompiler::ParseTypeWordStatement,         // int32
    &LCompiler::ParseTypeWordStatement,         // uint32
    &LCompiler::ParseTypeWordStatement,         // int64
    &LCompiler::ParseTypeWordStatement,         // uint64
    &LCompiler::ParseWordExpressionStatement,   // this
    &LCompiler::ParseWordExpressionStatement,   // super
    &LCompiler::ParseWordExpressionStatement,   // global
    &LCompiler::ParseWordExpressionStatement,   // null
    &LCompiler::ParseWordExpressionStatement,   // false
    &LCompiler::ParseWordExpressionStatement,   // true
};

void LCompiler::ReportMisplacedWord(LStringParser &, int word, const std::vector<LNamespace *> &) {
  OnError(kSyntax, s_ReservedWords[word].word, nullptr);
}

void LCompiler::ParseTypeWordStatement(LStringParser &source, int,
                                       const std::vector<LNamespace *> &names) {
  source.m_index = m_iStatementSource;
  ParseDeclarationOrExpression(source, names);
}

void LCompiler::ParseWordExpressionStatement(LStringParser &source, int,
                                             const std::vector<LNamespace *> &names) {
  source.m_index = m_iStatementSource;
  auto value = ParseExpression(source, &names, U";", 1);
  value.reset();
  FlushFreeStack();
  ExpectSemicolon(source);
}

}  // namespace Sorvath
