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
