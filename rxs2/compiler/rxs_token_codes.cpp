/*
 * Ties token codes to text in both directions: a table of reserved words with their codes, and a
 * switch that turns a code back into something readable. The lexer fills the engines' shared word
 * object and builds its own lookup from the table, so an entry takes effect in both. The switch
 * spells the words again on its own, so a new word needs an entry in the table and a case in the
 * switch.
 */
#include "rxs2/compiler/rxs_token_codes.h"

namespace RXS {

// The size is fixed by kReservedWordCount, so adding or removing a word means changing that count
// too: a surplus entry does not compile, while a missing one leaves a zero-filled entry that the
// lexer's loops would read as a word. Words are compared whole and with their case, so "nan" is an
// ordinary identifier, and the order is free: "in" before "incontextof" does no harm. Each word
// must be non-empty and start with an ASCII character, because the lexer's first filter is indexed
// by that character.
const tRXSReservedWord kReservedWords[kReservedWordCount] = {
    {u"new", T_NEW},
    {u"delete", T_DELETE},
    {u"typeof", T_TYPEOF},
    {u"isvalid", T_ISVALID},
    {u"invalidate", T_INVALIDATE},
    {u"instanceof", T_INSTANCEOF},
    {u"this", T_THIS},
    {u"super", T_SUPER},
    {u"global", T_GLOBAL},
    {u"class", T_CLASS},
    {u"continue", T_CONTINUE},
    {u"function", T_FUNCTION},
    {u"debugger", T_DEBUGGER},
    {u"default", T_DEFAULT},
    {u"case", T_CASE},
    {u"extends", T_EXTENDS},
    {u"finally", T_FINALLY},
    {u"property", T_PROPERTY},
    {u"private", T_PRIVATE},
    {u"public", T_PUBLIC},
    {u"protected", T_PROTECTED},
    {u"static", T_STATIC},
    {u"return", T_RETURN},
    {u"break", T_BREAK},
    {u"export", T_EXPORT},
    {u"import", T_IMPORT},
    {u"switch", T_SWITCH},
    {u"in", T_IN},
    {u"incontextof", T_INCONTEXTOF},
    {u"for", T_FOR},
    {u"while", T_WHILE},
    {u"do", T_DO},
    {u"if", T_IF},
    {u"var", T_VAR},
    {u"const", T_CONST},
    {u"enum", T_ENUM},
    {u"goto", T_GOTO},
    {u"throw", T_THROW},
    {u"try", T_TRY},
    {u"setter", T_SETTER},
    {u"getter", T_GETTER},
    {u"else", T_ELSE},
    {u"catch", T_CATCH},
    {u"synchronized", T_SYNCHRONIZED},
    {u"with", T_WITH},
    {u"int", T_INT},
    {u"real", T_REAL},
    {u"string", T_STRING},
    {u"octet", T_OCTET},
    {u"false", T_FALSE},
    {u"null", T_NULL},
    {u"true", T_TRUE},
    {u"void", T_VOID},
    {u"NaN", T_NAN},
    {u"Infinity", T_INFINITY},
};

// Takes a plain integer, so a value that matches no case can arrive; it gets "unknown" and not a
// null pointer. The results are string literals, which live as long as the program and must not be
// freed. The mapping cannot be run backwards, since two codes share "reserved".
const char *TokenText(int32_t code) {
  switch (code) {
    case T_END: return "end of input";
    // Also the text for a "=>" in a script, because the lexer gives that sign the comma's code.
    case T_COMMA: return ",";
    case T_EQUAL: return "=";
    case T_AMPERSAND_EQUAL: return "&=";
    case T_BAR_EQUAL: return "|=";
    case T_CARET_EQUAL: return "^=";
    case T_MINUS_EQUAL: return "-=";
    case T_PLUS_EQUAL: return "+=";
    case T_PERCENT_EQUAL: return "%=";
    case T_SLASH_EQUAL: return "/=";
    // The result holds one backslash; the first of the two only escapes the second.
    case T_BACKSLASH_EQUAL: return "\\=";
    case T_ASTERISK_EQUAL: return "*=";
    case T_LOGICAL_OR_EQUAL: return "||=";
    case T_LOGICAL_AND_EQUAL: return "&&=";
    case T_SHIFT_RIGHT_UNSIGNED_EQUAL: return ">>>=";
    case T_SHIFT_LEFT_EQUAL: return "<<=";
    case T_SHIFT_RIGHT_EQUAL: return ">>=";
    case T_QUESTION: return "?";
    case T_LOGICAL_OR: return "||";
    case T_LOGICAL_AND: return "&&";
    case T_BAR: return "|";
    case T_CARET: return "^";
    case T_AMPERSAND: return "&";
    case T_NOT_EQUAL: return "!=";
    case T_EQUAL_EQUAL: return "==";
    case T_STRICT_NOT_EQUAL: return "!==";
    case T_STRICT_EQUAL: return "===";
    case T_SWAP: return "<->";
    case T_LESS: return "<";
    case T_GREATER: return ">";
    case T_LESS_EQUAL: return "<=";
    case T_GREATER_EQUAL: return ">=";
    case T_SHIFT_RIGHT: return ">>";
    case T_SHIFT_LEFT: return "<<";
    case T_SHIFT_RIGHT_UNSIGNED: return ">>>";
    case T_PERCENT: return "%";
    case T_SLASH: return "/";
    case T_BACKSLASH: return "\\";
    case T_ASTERISK: return "*";
    case T_EXCLAMATION: return "!";
    case T_TILDE: return "~";
    case T_DECREMENT: return "--";
    case T_INCREMENT: return "++";
    case T_NEW: return "new";
    case T_DELETE: return "delete";
    case T_TYPEOF: return "typeof";
    case T_PLUS: return "+";
    case T_MINUS: return "-";
    case T_SHARP: return "#";
    case T_DOLLAR: return "$";
    case T_ISVALID: return "isvalid";
    case T_INVALIDATE: return "invalidate";
    case T_INSTANCEOF: return "instanceof";
    case T_LPAREN: return "(";
    case T_DOT: return ".";
    case T_LBRACKET: return "[";
    case T_THIS: return "this";
    case T_SUPER: return "super";
    case T_GLOBAL: return "global";
    case T_RBRACKET: return "]";
    case T_CLASS: return "class";
    case T_RPAREN: return ")";
    case T_COLON: return ":";
    case T_SEMICOLON: return ";";
    case T_LBRACE: return "{";
    case T_RBRACE: return "}";
    case T_CONTINUE: return "continue";
    case T_FUNCTION: return "function";
    case T_DEBUGGER: return "debugger";
    case T_DEFAULT: return "default";
    case T_CASE: return "case";
    case T_EXTENDS: return "extends";
    case T_FINALLY: return "finally";
    case T_PROPERTY: return "property";
    case T_PRIVATE: return "private";
    case T_PUBLIC: return "public";
    case T_PROTECTED: return "protected";
    case T_STATIC: return "static";
    case T_RETURN: return "return";
    case T_BREAK: return "break";
    case T_EXPORT: return "export";
    case T_IMPORT: return "import";
    case T_SWITCH: return "switch";
    case T_IN: return "in";
    case T_INCONTEXTOF: return "incontextof";
    case T_FOR: return "for";
    case T_WHILE: return "while";
    case T_DO: return "do";
    case T_IF: return "if";
    case T_VAR: return "var";
    case T_CONST: return "const";
    case T_ENUM: return "enum";
    case T_GOTO: return "goto";
    case T_THROW: return "throw";
    case T_TRY: return "try";
    case T_SETTER: return "setter";
    case T_GETTER: return "getter";
    case T_ELSE: return "else";
    case T_CATCH: return "catch";
    case T_ELLIPSIS: return "...";
    case T_SYNCHRONIZED: return "synchronized";
    case T_WITH: return "with";
    case T_INT: return "int";
    case T_REAL: return "real";
    // The lexer also queues this token for an expression embedded in a string, so it can turn up
    // where the source has no such word.
    case T_STRING: return "string";
    case T_OCTET: return "octet";
    // The lexer delivers the words false, null, true, NaN and Infinity as T_CONSTANT with a value
    // index, so a token read from them gets the text "constant". The word void goes through under
    // its own code.
    case T_FALSE: return "false";
    case T_NULL: return "null";
    case T_TRUE: return "true";
    case T_VOID: return "void";
    case T_NAN: return "NaN";
    case T_INFINITY: return "Infinity";
    // From here to the with-dot proxy the lexer returns none of these codes: a "-" arrives as
    // T_MINUS however it is used. The texts describe a role, so a unary minus can be told from a
    // subtraction.
    case T_UNARY_PLUS: return "unary plus";
    case T_UNARY_MINUS: return "unary minus";
    case T_POST_EVAL: return "post-eval";
    case T_POST_DECREMENT: return "post-decrement";
    case T_POST_INCREMENT: return "post-increment";
    case T_IGNORE_PROPERTY: return "ignore-property";
    case T_PROPERTY_ACCESS: return "property-access";
    case T_ARGUMENT: return "argument";
    case T_EXPANDED_ARGUMENT: return "expanded argument";
    case T_INLINE_ARRAY: return "inline array";
    case T_ARRAY_ELEMENT: return "array element";
    case T_INLINE_DICTIONARY: return "inline dictionary";
    case T_DICTIONARY_ELEMENT: return "dictionary element";
    case T_WITH_DOT: return "with-dot";
    case T_THIS_PROXY: return "this-proxy";
    case T_WITH_DOT_PROXY: return "with-dot-proxy";
    // These three kinds keep their content in the lexer's value list, so the text can name only
    // the kind: the identifier abc gives "identifier".
    case T_CONSTANT: return "constant";
    case T_IDENTIFIER: return "identifier";
    case T_REGEXP: return "regular expression";
    case T_RESERVED_388: return "reserved";
    case T_RESERVED_389: return "reserved";
    default: return "unknown";
  }
}

}  // namespace RXS
