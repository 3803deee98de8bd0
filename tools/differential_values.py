"""Values as the arithmetic differential programs write and expect them."""


def real_text(v):
    """A Python float as a literal every language reads as written."""
    text = repr(float(v))
    if 'e' in text:
        mantissa, exponent = text.split('e')
        if '.' not in mantissa:
            mantissa += '.0'
        text = mantissa + 'e' + exponent
    elif '.' not in text:
        text += '.0'
    return text


def trunc_div(a, b):
    """Integer division truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def typed_exact_check(name, type_name):
    """A Sorvath and Calmeth helper that reports a value unequal to the one wanted."""
    return ['String %s(String what, %s got, %s want) {' % (name, type_name, type_name),
            '  if (got != want) return what + ": " + got + " for " + want + "\\n";',
            '  return "";',
            '}']


# The RXS2 helper for integers: of the Integer type and equal.
RXS2_CHECKI = [
    "function checki(what, got, want) {",
    "  if (typeof got != 'Integer' || got != want) return what + ': ' + typeof got + ' ' + got + ' for ' + want + '\\n';",
    "  return '';",
    "}",
]
