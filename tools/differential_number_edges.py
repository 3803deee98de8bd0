"""The number-edge families of the arithmetic differential programs (see
gen_arithmetic_differential.py): the cases where a number's value is easy to lose.

- conditional: "c ? a : b" with branches of different kinds (narrow and wide integers,
  negative ones, reals), the condition a constant or a run-time value;
- wide: integers outside 32 bits going into reals through stores, arguments, returns and
  compound assignments;
- nan: NaN (and the infinities beside it) in every comparison, as a value, negated and as a
  condition;
- to_integer: reals outside the 64-bit range (and NaN, the infinities) converted to integers,
  which saturate, NaN giving 0;
- decimal: decimal literals and decimal texts read by the text-to-number routines, compared
  exactly with the quotient of two whole numbers, which IEEE division rounds correctly;
- own kind: a computed value of a narrow integer kind cast to that same kind (Sorvath and
  Calmeth), which gives the value wrapped to the kind's width, as the cast of the constant does;
- narrow: Sorvath's sums, differences, products and left shifts of a narrow kind, at run time
  and folded from constants cast to the kind, converted to a real, shifted, compared and read
  as a long, each the kind's own value;
- shift: shifts of 64-bit integers by the width, above it and by negative counts (the count
  taken modulo 64), and right shifts of negative values;
- join: reals joined into text (1e20, zeros of both signs, 1e-7, NaN, infinity), each language's
  own number text;
- short circuit: && and || whose left side decides, written as a constant or a variable, never
  call their right side; the others call it once;
- text: a number meeting a text in each arithmetic operator and comparison, the number on
  either side, by each language's own rule (a join, the text read as a number, a repetition,
  an identity comparison); the forms a language refuses are not written.

Each row is checked folded (literals where the source writes them) and through variables
(a function whose parameters hold the same values). Every expected value is exact: the checks
compare reals with ==.
"""

import random
import struct

from differential_values import RXS2_CHECKI, real_text, trunc_div, typed_exact_check

SEED = 164
INT32_MIN, INT32_MAX = -(1 << 31), (1 << 31) - 1
INT64_MIN, INT64_MAX = -(1 << 63), (1 << 63) - 1



def whole_real_text(n):
    """A whole number as a real literal without an exponent, read exactly by any reader."""
    return '%d.0' % n


def float32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]



def saturate(v):
    """A real converted to a 64-bit integer: toward zero, saturating, NaN giving 0."""
    if v != v:
        return 0
    if v >= 2.0 ** 63:
        return INT64_MAX
    if v < -2.0 ** 63:
        return INT64_MIN
    return int(v)


# --- the languages ---------------------------------------------------------------------------


class Typed:
    """Sorvath and Calmeth: C-like typed declarations."""

    def __init__(self, name):
        self.name = name
        self.nan = '(0.0 / 0.0)'
        self.inf = '(1.0 / 0.0)'

    def special(self, v):
        if v != v:
            return self.nan
        if v == float('inf'):
            return self.inf
        if v == float('-inf'):
            return '(-' + self.inf + ')'
        return real_text(v)

    def to_long(self, e):
        return '(long) ' + e

    def text_to_real(self, e):
        return e + '.asNumber()'

    def text(self, s):
        return '"%s"' % s

    def check(self, kind, tag, e, want):
        """One check line of the value of e against want ('l' long, 'x' exact real, 'b')."""
        return 'failed = failed + check%s("%s", %s, %s);' % (kind, tag, e, self.want_text(kind, want))

    def want_text(self, kind, want):
        if kind == 'l':
            return str(want)
        if kind == 'b':
            return 'true' if want else 'false'
        if kind == 's':
            return '"%s"' % want
        return real_text(want)

    def param(self, kind):
        return {'l': 'long', 'x': 'double', 'b': 'boolean', 's': 'String'}[kind]


class Rxs2:
    def __init__(self):
        self.name = 'rxs2'
        self.nan = 'NaN'
        self.inf = '(1.0 / 0.0)'

    special = Typed.special

    def to_long(self, e):
        return 'int ' + e

    def text_to_real(self, e):
        return 'real ' + e

    def text(self, s):
        return "'%s'" % s

    def check(self, kind, tag, e, want):
        if kind == 'b':
            # A comparison's value is the Integer 1 or 0.
            return "failed += checki('%s', %s, %d);" % (tag, e, 1 if want else 0)
        if kind == 'l':
            return "failed += checki('%s', %s, %d);" % (tag, e, want)
        if kind == 's':
            return "failed += checks('%s', %s, '%s');" % (tag, e, want)
        return "failed += checkx('%s', %s, %s);" % (tag, e, real_text(want))


TYPED_CHECKS = (typed_exact_check('checkl', 'long') + typed_exact_check('checkx', 'double') +
                typed_exact_check('checkb', 'boolean') + typed_exact_check('checks', 'String'))

RXS2_CHECKS = RXS2_CHECKI + [
    "function checkx(what, got, want) {",
    "  if (typeof got != 'Real' || got != want) return what + ': ' + typeof got + ' ' + got + ' for ' + want + '\\n';",
    "  return '';",
    "}",
    "function checks(what, got, want) {",
    "  if (typeof got != 'String' || got != want) return what + ': ' + typeof got + ' ' + got + ' for ' + want + '\\n';",
    "  return '';",
    "}",
]


# --- rows ------------------------------------------------------------------------------------


class Row:
    """One case: lines checked at the top level with literals, and a function of parameters.

    `body(lang, args)` gives the check lines; args maps each parameter name to the source of
    its value: the literal itself when folded, the parameter's name through variables.
    `params` is a list of (name, kind, literal source) for the run-time function.
    """

    def __init__(self, tag, params, body):
        self.tag = tag
        self.params = params
        self.body = body


def conditional_rows(rng, lang):
    # Literals of every width the typed languages give them, negative ones and reals.
    ints = [0, 1, -1, 44, 255, 300, -300, 70000, -70000, 2147483648, -5000000000]
    reals = [2.5, -0.75]
    branches = [('l', v) for v in ints] + [('x', v) for v in reals]
    pairs = [(('l', 1), ('l', -1)), (('l', 0), ('l', 300)), (('l', 1), ('x', 2.5))]
    while len(pairs) < 40:
        a, b = rng.choice(branches), rng.choice(branches)
        if a != b:
            pairs.append((a, b))
    rows = []
    for i, (a, b) in enumerate(pairs):
        for truth in (True, False):
            chosen = a if truth else b
            if lang.name == 'sorvath':
                # The usual arithmetic conversion of both branches.
                real = a[0] == 'x' or b[0] == 'x'
            else:
                # Calmeth and RXS2 keep the chosen value's own kind.
                real = chosen[0] == 'x'
            want = float(chosen[1]) if real else chosen[1]
            ta = real_text(a[1]) if a[0] == 'x' else str(a[1])
            tb = real_text(b[1]) if b[0] == 'x' else str(b[1])
            rows.append(Row('conditional %d %s' % (i, truth),
                            [('c', 'b', 'true' if truth else 'false'), ('x', 'l', '3' if truth else '-3')],
                            conditional_body(lang, ta, tb, want, real)))
    return rows


def conditional_body(lang, ta, tb, want, real):
    def body(args, tag):
        lines = []
        for cond in (args['c'], '%s > 0' % args['x']):
            e = '(%s ? %s : %s)' % (cond, ta, tb)
            if lang.name == 'rxs2':
                lines.append(lang.check('x' if real else 'l', tag, e, want))
                continue
            if real:
                lines.append(lang.check('x', tag + ' double', e, want))
                lines.append(store(lang, 'double', e, 'x', tag + ' stored', want))
            else:
                lines.append(lang.check('l', tag + ' long', e, want))
                lines.append(store(lang, 'long', e, 'l', tag + ' stored', want))
                if INT32_MIN <= want <= INT32_MAX:
                    lines.append(store(lang, 'int', e, 'l', tag + ' int', want))
            if lang.name == 'sorvath' and (real or want >= 0):
                # The kind shows in a division: a real one, or a truncating one.
                half = want / 2.0 if real else trunc_div(want, 2)
                lines.append(lang.check('x' if real else 'l', tag + ' halved', e + ' / 2', half))
        return lines
    return body


_stores = [0]


def store(lang, type_name, e, kind, tag, want):
    _stores[0] += 1
    name = 'v%d' % _stores[0]
    return '%s %s = %s; %s' % (type_name, name, e, lang.check(kind, tag, name, want))


WIDE = [2147483648, 4294967301, 5000000000, -2147483649, -4294967301, 9007199254740993, INT64_MAX]


def wide_rows(lang):
    rows = []
    for v in WIDE:
        want = float(v)
        rows.append(Row('wide %d' % v, [('v', 'l', str(v))], wide_body(lang, want)))
    # One more than the widest 32-bit value, reached by compound assignment and a step.
    rows.append(Row('wide step', [('v', 'l', str(INT32_MAX))], wide_step_body(lang)))
    return rows


def wide_body(lang, want):
    def body(args, tag):
        v = args['v']
        if lang.name == 'rxs2':
            return [lang.check('x', tag + ' real', 'real ' + v, want),
                    lang.check('x', tag + ' sum', v + ' + 0.5', want + 0.5 if abs(want) < 2 ** 52 else want)]
        lines = [store(lang, 'double', v, 'x', tag + ' stored', want)]
        lines.append(lang.check('x', tag + ' returned', 'widened(%s)' % v, want))
        if lang.name == 'calmeth':
            # A double parameter takes a long argument.
            lines.append(lang.check('x', tag + ' argument', 'passed(%s)' % v, want))
        if float32(want) == want:
            lines.append(store(lang, 'float', v, 'x', tag + ' float', want))
        return lines
    return body


def wide_step_body(lang):
    def body(args, tag):
        v = args['v']
        want = float(INT32_MAX + 1)
        if lang.name == 'rxs2':
            return [lang.check('x', tag, '(real %s) + 1' % v, want)]
        _stores[0] += 1
        g = 'g%d' % _stores[0]
        return ['double %s = %s; %s += 1; %s' % (g, v, g, lang.check('x', tag + ' +=', g, want)),
                'double %s_ = %s; %s_ = %s_ + 1; %s' % (g, v, g, g, lang.check('x', tag + ' + 1', g + '_', want))]
    return body


TYPED_WIDE_HELPERS = {
    'sorvath': ['double widened(long x) { return x; }'],
    'calmeth': ['double widened(long x) { return x; }', 'double passed(double x) { return x; }'],
}

NAN, INF = float('nan'), float('inf')


def nan_rows(lang):
    rows = []
    pairs = [(NAN, 1.0), (1.0, NAN), (NAN, NAN), (NAN, INF), (-INF, NAN), (NAN, 0.0)]
    ops = ['<', '<=', '>', '>=', '==', '!=']
    for i, (a, b) in enumerate(pairs):
        for op in ops:
            want = op == '!='
            rows.append(Row('nan %d %s' % (i, op),
                            [('a', 'x', lang.special(a)), ('b', 'x', lang.special(b))],
                            nan_body(lang, op, want)))
    return rows


def nan_body(lang, op, want):
    def body(args, tag):
        e = '%s %s %s' % (args['a'], op, args['b'])
        lines = [lang.check('b', tag, e, want), lang.check('b', tag + ' negated', '!(%s)' % e, not want)]
        # As a condition: the test jumps instead of giving a value.
        lines.append(lang.check('l', tag + ' condition', '(%s) ? 1 : 0' % e, 1 if want else 0))
        return lines
    return body


def to_integer_rows(lang):
    values = [1.0e20, -1.0e20, 9.3e18, -9.3e18, 9.2e18, -9.2e18, 2.0 ** 63, -2.0 ** 63, 1.0e300, NAN, INF, -INF]
    rows = []
    for i, v in enumerate(values):
        rows.append(Row('to integer %d' % i, [('v', 'x', lang.special(v))], to_integer_body(lang, saturate(v))))
    return rows


def to_integer_body(lang, want):
    def body(args, tag):
        return [lang.check('l', tag, lang.to_long(args['v']), want)]
    return body


def decimal_cases(rng):
    """(literal text, numerator, denominator): literal == numerator / denominator exactly."""
    cases = [('0.999999', 999999, 10 ** 6), ('0.3', 3, 10), ('0.1', 1, 10), ('2.675', 2675, 1000),
             ('1.1', 11, 10), ('0.7', 7, 10), ('123456.789', 123456789, 1000)]
    while len(cases) < 70:
        n = rng.randint(1, 10 ** rng.randint(1, 15) - 1)
        form = rng.random()
        if form < 0.5:
            k = rng.randint(1, 18)
            digits = str(n).rjust(k + 1, '0')
            cases.append((digits[:-k] + '.' + digits[-k:], n, 10 ** k))
        elif form < 0.75:
            x = rng.randint(1, 18)
            cases.append(('%de-%d' % (n, x), n, 10 ** x))
        else:
            # A point and an exponent together.
            k = rng.randint(1, 6)
            x = rng.randint(1, 19 - k)
            digits = str(n).rjust(k + 1, '0')
            cases.append(('%s.%se-%d' % (digits[:-k], digits[-k:], x), n, 10 ** (k + x)))
    for text, n, d in cases:
        assert float(text) == n / d, text  # Python reads correctly rounded, and divides so
    return cases


def decimal_rows(rng, lang):
    rows = []
    for i, (text, n, d) in enumerate(decimal_cases(rng)):
        rows.append(Row('decimal %d %s' % (i, text),
                        [('lit', 'x', literal_text(lang, text)), ('t', 's', lang.text(text)),
                         ('n', 'x', whole_real_text(n)), ('d', 'x', whole_real_text(d))],
                        decimal_body(lang, n / d)))
    return rows


def literal_text(lang, text):
    # Sorvath and Calmeth read a literal with an exponent only after a point.
    if 'e' in text and '.' not in text:
        mantissa, exponent = text.split('e')
        return mantissa + '.0e' + exponent
    return text


def decimal_body(lang, want):
    def body(args, tag):
        quotient = '%s / %s' % (args['n'], args['d'])
        lines = [equal_check(lang, tag + ' literal', args['lit'], quotient),
                 equal_check(lang, tag + ' text', lang.text_to_real(args['t']), quotient)]
        return lines
    return body


def equal_check(lang, tag, e, quotient):
    """e == quotient, both reals; the check reports both."""
    if lang.name == 'rxs2':
        return "failed += checkx('%s', %s, %s);" % (tag, e, quotient)
    return 'failed = failed + checkx("%s", %s, %s);' % (tag, e, quotient)


def fixed_rows(lang):
    """The smallest inputs the faults were found with."""
    rows = []
    if lang.name != 'rxs2':
        def shares(args, tag):
            return [lang.check('b', tag, '0.3 == 0.1 * 3', False),
                    lang.check('l', tag + ' cast', lang.to_long('9.2e18'), 9200000000000000000)]
        rows.append(Row('decimal shares', [], shares))
    return rows


# The narrow integer kinds a cast names, with their width and sign.
OWN_KINDS = {
    'sorvath': [('byte', 8, True), ('uint8', 8, False), ('short', 16, True), ('uint16', 16, False),
                ('int', 32, True), ('uint', 32, False)],
    'calmeth': [('byte', 8, True), ('short', 16, True), ('int', 32, True)],
}


ARITHMETIC = {'+': lambda a, b: a + b, '-': lambda a, b: a - b, '*': lambda a, b: a * b}


def wrap(v, bits, signed):
    v &= (1 << bits) - 1
    return v - (1 << bits) if signed and v >> (bits - 1) else v


def own_kind_rows(lang):
    rows = []
    for name, bits, signed in OWN_KINDS.get(lang.name, []):
        low = -(1 << (bits - 1)) if signed else 0
        high = (1 << (bits - 1)) - 1 if signed else (1 << bits) - 1
        cases = [(high, '+', 1), (low, '-', 1), (high, '*', 3), (1 << (bits // 2), '*', 1 << (bits // 2)),
                 (high // 2 + 1, '+', high // 2 + 1), (5, '-', 7)]
        for a, op, b in cases:
            want = wrap(ARITHMETIC[op](a, b), bits, signed)
            rows.append(Row('own kind %s %d %s %d' % (name, a, op, b), [('a', 'l', str(a)), ('b', 'l', str(b))],
                            own_kind_body(lang, name, op, want)))
        for a in (low, 1):
            rows.append(Row('own kind %s -%d' % (name, a), [('a', 'l', str(a))],
                            own_kind_negated_body(lang, name, wrap(-a, bits, signed))))
    return rows


def own_kind_body(lang, kind, op, want):
    def body(args, tag):
        e = '(%s)((%s)%s %s (%s)%s)' % (kind, kind, args['a'], op, kind, args['b'])
        return [lang.check('l', tag, e, want), lang.check('l', tag + ' halved', '%s / 2' % e, trunc_div(want, 2))]
    return body


def own_kind_negated_body(lang, kind, want):
    def body(args, tag):
        return [lang.check('l', tag, '(%s)(-(%s)%s)' % (kind, kind, args['a']), want)]
    return body


# Sorvath's narrow results hold their kind's value in every consumer: converted to a real,
# shifted, compared and stored wider, computed at run time and folded from constants cast to
# the kind alike (only a fold of literals keeps its number past the literal's kind).
NARROW_CASES = [('max', '+', 1), ('min', '-', 1), (3, '-', 5), ('max', '*', 3), (3, '<<', 'top')]


def narrow_rows(lang):
    rows = []
    if lang.name != 'sorvath':
        return rows
    for name, bits, signed in OWN_KINDS['sorvath']:
        low = -(1 << (bits - 1)) if signed else 0
        high = (1 << (bits - 1)) - 1 if signed else (1 << bits) - 1
        for a, op, b in NARROW_CASES:
            a = {'max': high, 'min': low}.get(a, a)
            b = bits - 1 if b == 'top' else b
            want = wrap(ARITHMETIC[op](a, b) if op != '<<' else a << b, bits, signed)
            rows.append(Row('narrow %s %d %s %d' % (name, a, op, b), [('a', 'l', str(a)), ('b', 'l', str(b))],
                            narrow_body(lang, name, op, want)))
    return rows


def narrow_body(lang, kind, op, want):
    def body(args, tag):
        e = '((%s)%s %s (%s)%s)' % (kind, args['a'], op, kind, args['b'])
        return [lang.check('l', tag + ' as its kind', '%s(%s)' % (kind, e), want),
                lang.check('x', tag + ' real', '(double)%s' % e, float(want)),
                lang.check('l', tag + ' shifted', '(%s >> 3)' % e, want >> 3),
                lang.check('b', tag + ' compared', '(%s < 1)' % e, want < 1),
                lang.check('l', tag + ' wide', e, want)]
    return body


SHIFT_VALUES = [1, -1, -8, 5, INT64_MIN, INT64_MAX]
SHIFT_COUNTS = [0, 1, 31, 32, 63, 64, 65, 127, -1, -63, -64]


def shift_rows(lang):
    rows = []
    for a in SHIFT_VALUES:
        for n in SHIFT_COUNTS:
            k = n & 63
            wants = [('<<', wrap(a << k, 64, True)), ('>>', a >> k)]
            if lang.name != 'sorvath':
                # Calmeth and RXS2 shift right logically with >>>.
                wants.append(('>>>', wrap((a & ((1 << 64) - 1)) >> k, 64, True)))
            a_text = '(%d - 1)' % (a + 1) if a == INT64_MIN else str(a)
            rows.append(Row('shift %d by %d' % (a, n), [('a', 'l', a_text), ('n', 'l', str(n))],
                            shift_body(lang, wants)))
    return rows


def shift_body(lang, wants):
    def body(args, tag):
        # A count written as a negative literal is a negation: parenthesised, as a program writes it.
        n = '(%s)' % args['n'] if args['n'].startswith('-') else args['n']
        return [lang.check('l', '%s %s' % (tag, op), '(%s %s %s)' % (args['a'], op, n), want) for op, want in wants]
    return body


# Each language's own text of a real joined to a string, by its own number-to-text rules.
JOIN_TEXTS = {
    'sorvath': ['nan', '0.', '0.', '0.0000001', 'nan', 'nan', '0.1', '-2.5'],
    'calmeth': ['1.E+20', '0.', '0.', '1.E-7', '0.0', 'Infinity', '0.1', '-2.5'],
    'rxs2': ['1e+20', '+0.0', '-0.0', '1e-07', 'NaN', '+Infinity', '0.1', '-2.5'],
}


def join_rows(lang):
    values = [1.0e20, 0.0, -0.0, 1.0e-7, NAN, INF, 0.1, -2.5]
    rows = []
    for v, text in zip(values, JOIN_TEXTS[lang.name]):
        source = lang.special(v)
        if v == 0.0 and str(v).startswith('-'):
            source = '(-0.0)'
        rows.append(Row('join %s' % text, [('v', 'x', source)], join_body(lang, text)))
    return rows


def join_body(lang, text):
    def body(args, tag):
        prefix = "'<'" if lang.name == 'rxs2' else '"<"'
        return [lang.check('s', tag, '%s + %s' % (prefix, args['v']), '<' + text)]
    return body


def short_circuit_rows(lang):
    rows = []
    for op in ('&&', '||'):
        for left in (True, False):
            for right in (True, False):
                want = (left and right) if op == '&&' else (left or right)
                calls = 0 if (op == '&&') != left else 1
                rows.append(Row('short circuit %s %s %s' % (left, op, right),
                                [('c', 'b', 'true' if left else 'false')],
                                short_circuit_body(lang, op, right, want, calls)))
    return rows


def short_circuit_body(lang, op, right, want, calls):
    def body(args, tag):
        _stores[0] += 1
        name = 'v%d' % _stores[0]
        r = ('true' if right else 'false') if lang.name != 'rxs2' else ('1' if right else '0')
        e = '(%s %s bump(%s))' % (args['c'], op, r)
        declare = 'var %s = bumps; ' % name if lang.name == 'rxs2' else 'long %s = bumps; ' % name
        return [declare + lang.check('b', tag, e, want), lang.check('l', tag + ' calls', 'bumps - ' + name, calls)]
    return body


SHORT_CIRCUIT_HELPERS = {
    'sorvath': ['long bumps = 0;', 'boolean bump(boolean v) { bumps = bumps + 1; return v; }'],
    'calmeth': ['long bumps = 0;', 'boolean bump(boolean v) { bumps = bumps + 1; return v; }'],
    'rxs2': ['var bumps = 0;', 'function bump(v) { bumps++; return v; }'],
}


# The number and the text of each text case: an integer or a real meeting a text, either side.
TEXT_OPERANDS = [(('l', '7'), ('s', '2')), (('x', '0.5'), ('s', '2')), (('s', '2'), ('l', '7')),
                 (('s', '2'), ('x', '0.5')), (('l', '7'), ('s', '2.5'))]
TEXT_OPERATORS = ['+', '-', '*', '/', '%', '<', '<=', '>', '>=', '==', '!=']
F, T = False, True

# Each language's value of every text case, one list an operator in the order of
# TEXT_OPERANDS: (kind, value), or None where the language refuses the form ('-' of a text in
# Calmeth and Sorvath, a remainder by the real 0.5 read as the integer 0 in RXS2).
TEXT_VALUES = {
    'rxs2': {
        '+': [('s', '72'), ('s', '0.52'), ('s', '27'), ('s', '20.5'), ('s', '72.5')],
        '-': [('l', 5), ('x', -1.5), ('l', -5), ('x', 1.5), ('x', 4.5)],
        '*': [('l', 14), ('x', 1.0), ('l', 14), ('x', 1.0), ('x', 17.5)],
        '/': [('x', 3.5), ('x', 0.25), ('x', 2.0 / 7.0), ('x', 4.0), ('x', 7.0 / 2.5)],
        '%': [('l', 1), ('l', 0), ('l', 2), None, ('l', 1)],
        '<': [('b', F), ('b', T), ('b', T), ('b', F), ('b', F)],
        '<=': [('b', F), ('b', T), ('b', T), ('b', F), ('b', F)],
        '>': [('b', T), ('b', F), ('b', F), ('b', T), ('b', T)],
        '>=': [('b', T), ('b', F), ('b', F), ('b', T), ('b', T)],
        '==': [('b', F)] * 5,
        '!=': [('b', T)] * 5,
    },
    'calmeth': {
        '+': [('s', '72'), ('s', '0.52'), ('s', '27'), ('s', '20.5'), ('s', '72.5')],
        '-': [('x', 5.0), ('x', -1.5), None, None, ('x', 4.5)],
        '*': [('x', 14.0), ('x', 1.0), ('s', '2222222'), ('s', '2'), ('x', 17.5)],
        '/': [('x', 3.5), ('x', 0.25), None, None, ('x', 2.8)],
        # A Number's remainder takes both integer forms: 0.5 rounds to 1.
        '%': [('x', 1.0), ('l', 1), None, None, ('x', 2.0)],
        '<': [('b', F), ('b', T), ('b', T), ('b', F), ('b', F)],
        '<=': [('b', F), ('b', T), ('b', T), ('b', F), ('b', F)],
        '>': [('b', T), ('b', F), ('b', F), ('b', T), ('b', T)],
        '>=': [('b', T), ('b', F), ('b', F), ('b', T), ('b', T)],
        '==': [('b', F)] * 5,
        '!=': [('b', T)] * 5,
    },
    'sorvath': {
        '+': [('s', '72'), ('s', '0.52'), ('s', '27'), ('s', '20.5'), ('s', '72.5')],
        '*': [None, None, ('s', '2222222'), None, None],
        # A String's "==" takes only a String: the number becomes a new String, compared as
        # the same object or not.
        '==': [None, None, ('b', F), ('b', F), None],
        '!=': [None, None, ('b', T), ('b', T), None],
    },
}


def text_rows(lang):
    rows = []
    for op in TEXT_OPERATORS:
        for (left, right), want in zip(TEXT_OPERANDS, TEXT_VALUES[lang.name].get(op, [None] * 5)):
            if want is None:
                continue
            params = [(name, kind, lang.text(v) if kind == 's' else v)
                      for name, (kind, v) in (('a', left), ('b', right))]
            tag = 'text %s %s %s' % (params[0][2], op, params[1][2])
            rows.append(Row(tag.replace('"', '').replace("'", ''), params, text_body(lang, op, want)))
    return rows


def text_body(lang, op, want):
    def body(args, tag):
        kind, value = want
        return [lang.check(kind, tag, '(%s %s %s)' % (args['a'], op, args['b']), value)]
    return body


# --- programs --------------------------------------------------------------------------------


def all_rows(lang, rng):
    return (conditional_rows(rng, lang) + wide_rows(lang) + nan_rows(lang) + to_integer_rows(lang) +
            decimal_rows(rng, lang) + fixed_rows(lang) + own_kind_rows(lang) + shift_rows(lang) + join_rows(lang) +
            short_circuit_rows(lang) + text_rows(lang) + narrow_rows(lang))


def program(lang, header):
    _stores[0] = 0
    rng = random.Random(SEED)
    rows = all_rows(lang, rng)
    rxs = lang.name == 'rxs2'
    out = [header, '']
    out.extend(RXS2_CHECKS if rxs else TYPED_CHECKS)
    out.extend(TYPED_WIDE_HELPERS.get(lang.name, []))
    out.extend(SHORT_CIRCUIT_HELPERS[lang.name])
    out.append('')
    empty = "''" if rxs else '""'
    for index, row in enumerate(rows):
        if rxs:
            params = ', '.join(name for name, _, _ in row.params)
            out.append('function e%d(%s) {' % (index, params))
            out.append('  var failed = %s;' % empty)
        else:
            params = ', '.join('%s %s' % (lang.param(kind), name) for name, kind, _ in row.params)
            out.append('String e%d(%s) {' % (index, params))
            out.append('  String failed = %s;' % empty)
        for line in row.body({name: name for name, _, _ in row.params}, row.tag + ' run'):
            out.append('  ' + line)
        out.append('  return failed;')
        out.append('}')
    out.append('')
    out.append(('var failed = %s;' if rxs else 'String failed = %s;') % empty)
    for index, row in enumerate(rows):
        out.extend(row.body({name: source for name, _, source in row.params}, row.tag + ' folded'))
        call = 'e%d(%s)' % (index, ', '.join(source for _, _, source in row.params))
        out.append(('failed += %s;' if rxs else 'failed = failed + %s;') % call)
    out.append("if (failed != '') throw new Exception(failed);" if rxs else 'if (failed != "") throw failed;')
    return '\n'.join(out) + '\n'
