#!/usr/bin/env python3
"""Writes the seed corpora of the Calmeth core-library fuzz targets (calmeth_usage_matcher and
calmeth_register_natives) from the cases of their unit tests, in the layouts each target's
first comment gives. Files are named gen_*, so inputs kept from fuzz runs stay.

  tools/make_calmeth_fuzz_seeds.py [CORPUS_ROOT]   (default tests/fuzz/corpus)
"""
import os
import sys

# The natives in the order of their table (sorted by name): the step byte picks one.
NATIVES = [
    "add_ptr_ref", "add_ref", "bound_pointer", "call_function_obj", "call_function_proto",
    "call_function_virtual", "cast_object", "clone_object", "create_pointer", "get_element_as",
    "get_member_as", "is_exception", "new_Array", "new_Object", "new_Pointer", "new_String",
    "new_integer", "new_pointer", "new_real_number", "operator_add", "operator_bit_and",
    "operator_bit_not", "operator_bit_or", "operator_bit_xor", "operator_boolean",
    "operator_decrement", "operator_div", "operator_equal", "operator_grater_equal",
    "operator_grater_than", "operator_increment", "operator_instance_of", "operator_less_equal",
    "operator_less_than", "operator_logical_and", "operator_logical_not", "operator_logical_or",
    "operator_mod", "operator_move", "operator_move_add", "operator_move_bit_and",
    "operator_move_bit_or", "operator_move_bit_xor", "operator_move_div", "operator_move_mod",
    "operator_move_mul", "operator_move_shift_left", "operator_move_shift_left_arithmetic",
    "operator_move_shift_right", "operator_move_sub", "operator_mul", "operator_negate",
    "operator_not_equal", "operator_plus", "operator_pointer_equal", "operator_pointer_not_equal",
    "operator_shift_left", "operator_shift_right", "operator_shift_right_arithmetic", "operator_sub",
    "ptr_operator_equal", "ptr_operator_not_equal", "realize_integer", "realize_pointer",
    "realize_real_number", "release_ptr_ref", "release_ref", "set_currrent_position",
    "set_exception_position", "throw_exception",
]

USAGES = [
    ("(%t) is (%t)", "apple is red"),
    ("(%t) is (%t)", "apple is"),
    ("go\\", "go now"),
    ("go %s", "go now"),
    ("[(%n)] {(a)|(b)|(c)}", "b"),
    ("", "anything"),
    (")", "x"),
    ("<a-z>* %c; &+Ab& %41 (%x)", "abc; ab A (f(x), 1)"),
]


def write(root, target, name, data):
    folder = os.path.join(root, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "gen_" + name), "wb") as f:
        f.write(data)


def step(native, *arguments):
    """One call: the native's index, the argument count, then each argument's kind bytes."""
    out = bytes([NATIVES.index(native), len(arguments)])
    for argument in arguments:
        out += bytes(argument)
    return out


def value(i):
    return (0, i)


def pointer(i, offset=0):
    return (1, i, offset)


def small(n):
    return (3, n)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join("tests", "fuzz", "corpus")
    for i, (usage, text) in enumerate(USAGES):
        u = usage.encode("utf-8")
        write(root, "calmeth_usage_matcher", "case%d" % i, bytes([len(u)]) + u + text.encode("utf-8"))
    forged = (2,) + tuple(b"\x10\x32\x54\x76\x98\xba\x00\x00")
    sequences = {
        "operators": step("operator_add", value(4), value(4)) + step("operator_equal", small(0), value(6)) +
                     step("operator_logical_not", small(0)) + step("operator_move", value(4), value(5)),
        "pointers": step("create_pointer", small(16)) + step("bound_pointer", pointer(0, 16), small(4)) +
                    step("bound_pointer", pointer(0, 4), forged) + step("new_String", pointer(0)) +
                    step("release_ptr_ref", pointer(0)) + step("release_ptr_ref", pointer(0)),
        "elements": step("get_element_as", value(7), value(4)) + step("get_member_as", value(3), pointer(0)) +
                    step("new_Object", value(0), small(3), value(4), value(5)),
        "forged": step("add_ref", forged) + step("realize_integer", forged) +
                  step("call_function_proto", forged, small(0), small(9)),
        "typed": step("create_pointer", small(12)) + step("new_pointer", value(2), pointer(0, 4)) +
                 step("realize_pointer", value(8)) + step("ptr_operator_equal", value(8), small(0)),
    }
    for name, data in sequences.items():
        write(root, "calmeth_register_natives", name, data)


if __name__ == "__main__":
    main()
