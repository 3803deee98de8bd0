#!/usr/bin/env python3
"""Writes the arithmetic differential programs of Sorvath, Calmeth and RXS2.

Each program computes a few hundred random expressions twice: as written, with literals (the
compiler folds them where it folds constants), and inside a function from parameters holding the
same values (computed when the program runs). Both are compared with the value this script works
out by the language's own rules: 64-bit integers, truncating integer division, a remainder with
the sign of the dividend, an integer meeting a real giving a real, and the typed stores of the
languages that have types. Only cases those rules settle plainly are written: no division by
zero, no integer beyond 32 bits where a store narrows to 32 bits, no real comparison of values
that nearly meet. Real results are compared within a relative 1e-9, since the three number
readers need not round a long decimal exactly.

Beside them, differential_number_edges.py writes a second program a language (number_edges.*)
of the cases where a value is easy to lose, all checked exactly: "?:" of mixed kinds, wide
integers into reals, NaN comparisons, out-of-range conversions to integers, decimal literals and
texts, computed values cast to their own narrow kind, shifts by and past the width, and reals
joined into text.

A program collects the failed checks and throws them at its end, so a passing program ends
quietly. Run with no arguments from the repository root; the seed is fixed, so the output only
changes with this script.
"""

import os
import random
import re

import differential_number_edges as edges
from differential_values import RXS2_CHECKI, real_text, trunc_div, typed_exact_check

SEED = 150
COUNT = 300
OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fixtures')

INT32_MIN, INT32_MAX = -(1 << 31), (1 << 31) - 1
INT64_MAX = (1 << 63) - 1


class Skip(Exception):
    """The expression needs a rule the Parts leave open: draw another."""


# --- expressions -----------------------------------------------------------------------------
# A node is ('int', v) / ('real', v) for a literal, ('neg', x), or (op, left, right).

ARITHMETIC = ['+', '-', '*', '/', '%']
COMPARISONS = ['<', '<=', '>', '>=', '==', '!=']


def leaf(rng, reals):
    if reals and rng.random() < 0.35:
        return ('real', rng.randint(-4000, 4000) / 4.0)
    # Small values mostly, and now and then one that needs 16 or 32 bits.
    r = rng.random()
    if r < 0.7:
        return ('int', rng.randint(-300, 300))
    if r < 0.9:
        return ('int', rng.randint(-70000, 70000))
    return ('int', rng.randint(-3000000000, 3000000000))


def expression(rng, depth, reals):
    if depth == 0 or rng.random() < 0.25:
        return leaf(rng, reals)
    if rng.random() < 0.12:
        return ('neg', expression(rng, depth - 1, reals))
    op = rng.choice(ARITHMETIC)
    return (op, expression(rng, depth - 1, reals), expression(rng, depth - 1, reals))


def is_real(node):
    if node[0] == 'real':
        return True
    if node[0] == 'int':
        return False
    return any(is_real(child) for child in node[1:])



def trunc_mod(a, b):
    return a - trunc_div(a, b) * b


def evaluate(node, rxs_real_division=False):
    """(is_real, value) by the rules the three languages share; RXS2's "/" is a real division."""
    kind = node[0]
    if kind == 'int':
        return False, node[1]
    if kind == 'real':
        return True, node[1]
    if kind == 'neg':
        real, v = evaluate(node[1], rxs_real_division)
        return real, -v
    lr, lv = evaluate(node[1], rxs_real_division)
    rr, rv = evaluate(node[2], rxs_real_division)
    real = lr or rr
    if kind == '%':
        if real:
            raise Skip()  # a remainder of reals is no operator in Sorvath and rounds in Calmeth
        if rv == 0:
            raise Skip()
        return False, trunc_mod(lv, rv)
    if kind == '/':
        if rv == 0:
            raise Skip()
        if real or rxs_real_division:
            return True, float(lv) / float(rv)
        return False, trunc_div(lv, rv)
    if real:
        lv, rv = float(lv), float(rv)
    v = lv + rv if kind == '+' else lv - rv if kind == '-' else lv * rv
    if not real and abs(v) > INT64_MAX // 4:
        raise Skip()  # wrapping is shared, but stays out of the way of the other rules
    if real and abs(v) > 1e15:
        raise Skip()
    return real, v


def compare(op, left, right):
    (lr, lv), (rr, rv) = left, right
    if lr or rr:
        lv, rv = float(lv), float(rv)
        if abs(lv - rv) <= 1e-6 * max(1.0, abs(lv), abs(rv)):
            raise Skip()  # a real comparison that rounding could turn
    return {'<': lv < rv, '<=': lv <= rv, '>': lv > rv, '>=': lv >= rv,
            '==': lv == rv, '!=': lv != rv}[op]



def literal_text(node):
    # A negative literal is written as the source writes it: the minus applied to the number.
    if node[0] == 'int':
        return str(node[1])
    return real_text(node[1])


def render(node, leaves=None, int_division='/', names=None):
    """The source of the expression; with names, each literal is replaced by its parameter."""
    kind = node[0]
    if kind in ('int', 'real'):
        if names is None:
            return literal_text(node)
        names.append(node)
        return 'a%d' % (len(names) - 1)
    if kind == 'neg':
        return '-(' + render(node[1], leaves, int_division, names) + ')'
    left = render(node[1], leaves, int_division, names)
    right = render(node[2], leaves, int_division, names)
    op = kind
    if kind == '/' and not is_real(node) and int_division != '/':
        op = int_division
    return '(' + left + ' ' + op + ' ' + right + ')'


def strip_outer(text):
    return text[1:-1] if text.startswith('(') and text.endswith(')') else text


# --- cases -----------------------------------------------------------------------------------


class Case:
    def __init__(self, index, node, comparison=None, right=None):
        self.index = index
        self.node = node
        self.comparison = comparison  # an operator of COMPARISONS, or None
        self.right = right


def draw_cases(rng, rxs_real_division):
    cases = []
    while len(cases) < COUNT:
        reals = rng.random() < 0.5
        node = expression(rng, 3, reals)
        try:
            if rng.random() < 0.25:
                op = rng.choice(COMPARISONS)
                right = expression(rng, 2, reals)
                want = compare(op, evaluate(node, rxs_real_division), evaluate(right, rxs_real_division))
                case = Case(len(cases), node, op, right)
                case.want = (None, want)
            else:
                case = Case(len(cases), node)
                case.want = evaluate(node, rxs_real_division)
        except Skip:
            continue
        cases.append(case)
    return cases


def case_source(case, int_division, names=None):
    left = render(case.node, int_division=int_division, names=names)
    if case.comparison is None:
        return strip_outer(left)
    right = render(case.right, int_division=int_division, names=names)
    return left + ' ' + case.comparison + ' ' + right


class Language:
    """What differs between the three programs: names, types and the check helpers."""

    def __init__(self, name, path, header, int_division, rxs_real_division):
        self.name = name
        self.path = path
        self.header = header
        self.int_division = int_division
        self.rxs_real_division = rxs_real_division


def typed_lines(case, expr, want, typed):
    """Checks of one expression value in the typed languages: as an argument and as stores."""
    real, value = want
    tag = '"%d' % case.index
    lines = []
    stores = []

    def store(type_name, check, expected, suffix):
        # Each store has a name of its own: a bare block is no statement in every language.
        name = '%s%d_%d' % (typed[0], case.index, len(stores))
        stores.append(name)
        lines.append('%s %s = %s; failed = failed + %s(%s %s %s", %s, %s);'
                     % (type_name, name, expr, check, tag, typed, suffix, name, expected))

    if case.comparison is not None:
        b = 'true' if value else 'false'
        lines.append('failed = failed + checkb(%s %s", %s, %s);' % (tag, typed, expr, b))
        store('boolean', 'checkb', b, 'boolean')
        return lines
    if real:
        lines.append('failed = failed + checkd(%s %s", %s, %s);' % (tag, typed, expr, real_text(value)))
        store('double', 'checkd', real_text(value), 'double')
        return lines
    lines.append('failed = failed + checkl(%s %s", %s, %d);' % (tag, typed, expr, value))
    store('long', 'checkl', str(value), 'long')
    if INT32_MIN <= value <= INT32_MAX:
        store('int', 'checkl', str(value), 'int')
        # Calmeth keeps a double variable's integer in 32 bits: only such values are stored.
        store('double', 'checkd', real_text(value), 'to double')
    return lines


def member_methods(language, cases):
    """Calmeth's whole-number cases once more as methods of one class, each reading its values
    from the object's long members (a0, a1, ...) and returning the value or the comparison:
    the class, and the top-level lines that set the members and check each method's result."""
    methods = []
    checks = ['Values values = new Values();']
    widest = 0
    for case in cases:
        names = []
        expr = case_source(case, language.int_division, names)
        if case.want[0] or any(n[0] != 'int' for n in names):
            continue
        widest = max(widest, len(names))
        result = 'boolean' if case.comparison is not None else 'long'
        methods.append('  %s e%d() { return %s; }' % (result, case.index, expr))
        for i, n in enumerate(names):
            checks.append('values.a%d = %s;' % (i, literal_text(n)))
        real, value = case.want
        if case.comparison is not None:
            checks.append('failed = failed + checkb("%d method", values.e%d(), %s);'
                          % (case.index, case.index, 'true' if value else 'false'))
        else:
            checks.append('failed = failed + checkl("%d method", values.e%d(), %d);' % (case.index, case.index, value))
    members = ['  long a%d;' % i for i in range(widest)]
    return ['class Values {'] + members + methods + ['}'], checks


def array_loop_checks(language, cases):
    """Calmeth's real cases once more inside a loop, each value read from an element (a real
    from a double[], a whole number from a long[]) and the result stored into a double[]: the
    loop compiled over arrays gives what the rules give. The lines, declarations first."""
    checks = []
    widest = 1
    for case in cases:
        names = []
        expr = case_source(case, language.int_division, names)
        if case.comparison is not None or not case.want[0]:
            continue
        widest = max(widest, len(names))
        for i, n in enumerate(names):
            checks.append('%s[%d] = %s;' % ('dl' if n[0] == 'real' else 'll', i, literal_text(n)))
        expr = re.sub(r'\ba(\d+)\b', lambda m: '%s[%s]' % ('dl' if names[int(m.group(1))][0] == 'real' else 'll',
                                                          m.group(1)), expr)
        checks.append('for (long k = 0; k < 2; k++) ol[0] = %s;' % expr)
        checks.append('failed = failed + checkd("%d loop", ol[0], %s);' % (case.index, real_text(case.want[1])))
    head = ['double[] dl = new double[%d];' % widest, 'long[] ll = new long[%d];' % widest, 'double[] ol = new double[1];']
    return head + checks


def typed_program(language, cases, checks, parameter_type, function_head, block_open='{', block_close='}',
                  methods=False):
    out = [language.header, '']
    out.extend(checks)
    out.append('')
    for case in cases:
        names = []
        run_expr = case_source(case, language.int_division, names)
        params = ', '.join('%s a%d' % (parameter_type(n), i) for i, n in enumerate(names))
        args = ', '.join(literal_text(n) for n in names)
        out.append(function_head % (case.index, params) + ' ' + block_open)
        out.append('  String failed = "";')
        for line in typed_lines(case, run_expr, case.want, 'run'):
            out.append('  ' + line)
        out.append('  return failed;')
        out.append(block_close)
    method_checks = []
    if methods:
        members, method_checks = member_methods(language, cases)
        out.extend(members)
    out.append('')
    out.append('String failed = "";')
    out.extend(method_checks)
    if methods:
        out.extend(array_loop_checks(language, cases))
    for case in cases:
        expr = case_source(case, language.int_division)
        out.extend(typed_lines(case, expr, case.want, 'folded'))
        names = []
        case_source(case, language.int_division, names)
        out.append('failed = failed + r%d(%s);' % (case.index, ', '.join(literal_text(n) for n in names)))
    out.append('if (failed != "") throw failed;')
    return '\n'.join(out) + '\n'


# Sorvath and Calmeth share these helpers: both read C-like typed declarations.
TYPED_CHECKS = typed_exact_check('checkl', 'long') + [
    'String checkd(String what, double got, double want) {',
    '  double diff = got - want;',
    '  if (diff < 0.0) diff = 0.0 - diff;',
    '  double scale = want;',
    '  if (scale < 0.0) scale = 0.0 - scale;',
    '  if (scale < 1.0) scale = 1.0;',
    '  if (!(diff <= scale * 0.000000001)) return what + ": " + got + " for " + want + "\\n";',
    '  return "";',
    '}',
] + typed_exact_check('checkb', 'boolean')

RXS2_CHECKS = RXS2_CHECKI + [
    "function checkr(what, got, want) {",
    "  if (typeof got != 'Real') return what + ': ' + typeof got + ' ' + got + ' for ' + want + '\\n';",
    "  var diff = got - want;",
    "  if (diff < 0.0) diff = 0.0 - diff;",
    "  var scale = want < 0.0 ? 0.0 - want : want;",
    "  if (scale < 1.0) scale = 1.0;",
    "  if (!(diff <= scale * 0.000000001)) return what + ': ' + got + ' for ' + want + '\\n';",
    "  return '';",
    "}",
]


def rxs2_lines(case, expr, typed):
    real, value = case.want
    tag = "'%d %s'" % (case.index, typed)
    if case.comparison is not None:
        return ['failed += checki(%s, %s, %d);' % (tag, expr, 1 if value else 0)]
    if real:
        return ['failed += checkr(%s, %s, %s);' % (tag, expr, real_text(value))]
    return ['failed += checki(%s, %s, %d);' % (tag, expr, value)]


def rxs2_program(language, cases):
    out = [language.header, '']
    out.extend(RXS2_CHECKS)
    out.append('')
    for case in cases:
        names = []
        run_expr = case_source(case, language.int_division, names)
        params = ', '.join('a%d' % i for i in range(len(names)))
        out.append('function r%d(%s) {' % (case.index, params))
        out.append("  var failed = '';")
        for line in rxs2_lines(case, run_expr, 'run'):
            out.append('  ' + line)
        out.append('  return failed;')
        out.append('}')
    out.append('')
    out.append("var failed = '';")
    for case in cases:
        out.extend(rxs2_lines(case, case_source(case, language.int_division), 'folded'))
        names = []
        case_source(case, language.int_division, names)
        out.append('failed += r%d(%s);' % (case.index, ', '.join(literal_text(n) for n in names)))
    out.append("if (failed != '') throw new Exception(failed);")
    return '\n'.join(out) + '\n'


HEADER = '// Generated by tools/gen_arithmetic_differential.py (seed %d); regenerate, do not edit.' % SEED


def main():
    sorvath = Language('sorvath', os.path.join('sorvath', 'arithmetic_differential.sv'), HEADER, '/', False)
    calmeth = Language('calmeth', os.path.join('calmeth', 'arithmetic_differential.cm'), HEADER, '/', False)
    rxs2 = Language('rxs2', os.path.join('rxs2', 'arithmetic_differential.rxs'), HEADER, '\\', False)
    # One draw per language, each from its own generator of the same seed: a language's cases
    # stay put when another's rules change.
    texts = {
        sorvath: typed_program(sorvath, draw_cases(random.Random(SEED), False), TYPED_CHECKS,
                               lambda n: 'double' if n[0] == 'real' else 'long', 'String r%d(%s)'),
        calmeth: typed_program(calmeth, draw_cases(random.Random(SEED + 1), False), TYPED_CHECKS,
                               lambda n: 'double' if n[0] == 'real' else 'long', 'String r%d(%s)', methods=True),
        rxs2: rxs2_program(rxs2, draw_cases(random.Random(SEED + 2), False)),
    }
    outputs = [(language.path, text) for language, text in texts.items()]
    # The number-edge families, one program a language beside the random expressions.
    edge_header = ('// Generated by tools/gen_arithmetic_differential.py (number edges, seed %d); '
                   'regenerate, do not edit.' % edges.SEED)
    outputs += [
        (os.path.join('sorvath', 'number_edges.sv'), edges.program(edges.Typed('sorvath'), edge_header)),
        (os.path.join('calmeth', 'number_edges.cm'), edges.program(edges.Typed('calmeth'), edge_header)),
        (os.path.join('rxs2', 'number_edges.rxs'), edges.program(edges.Rxs2(), edge_header)),
    ]
    for relative, text in outputs:
        path = os.path.normpath(os.path.join(OUT_DIR, relative))
        with open(path, 'w', encoding='utf-8', newline='\n') as f:
            f.write(text)
        print('wrote', path)


if __name__ == '__main__':
    main()
