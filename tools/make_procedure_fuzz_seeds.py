#!/usr/bin/env python3
"""Writes the seeds of the image-procedure and particle fuzz targets.

Image procedures: one byte choosing the procedure (0 atlas, 1 volume, 2 repeat, 3 inverter,
4 bump normal, 5 noise) and the asset element the procedure's own WriteXML gives, with a few
edge values. Particles: short step sequences (set, emit, update, hand over, shoot).

    tools/make_procedure_fuzz_seeds.py   writes tests/fuzz/corpus/image_procedures/ and particle_items/
"""
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')


def element(proc, params):
    body = ''.join('<%s value="%s"/>' % (k, v) for k, v in params)
    return '<asset id="x" proc_id="%s">%s</asset>' % (proc, body)


IMAGE_SEEDS = {
    'atlas_two': (0, element('atlas_texture', [('init_width', 128), ('init_height', 128), ('size_pot', 'false'),
                                               ('clamp_border', 'true'), ('ref_count', 2), ('ref_image0', 'a'),
                                               ('ref_image1', 'b')])),
    'atlas_huge': (0, element('atlas_texture', [('init_width', 16384), ('init_height', 16384), ('ref_count', 1000),
                                                ('ref_image0', 'a')])),
    'volume': (1, element('texture3d_builder', [('tex_array', 'true'), ('mipmap', 'true'), ('compressed', 'false'),
                                                ('ref_count', 2), ('ref_image0', 'a'), ('ref_image1', 'b')])),
    'repeat': (2, element('image_rep', [('ref_image', 'b'), ('x_repeat', 3), ('y_repeat', -1)])),
    'inverter': (3, element('image_inverser', [('ref_image', 'a'), ('channel0', 'true'), ('channel3', 'true')])),
    'bump': (4, element('bump_normal', [('ref_image', 'b'), ('height', '5.000000')])),
    'noise': (5, element('perlin_image', [('width', 32), ('height', 16), ('depth', 2), ('random_seek', -7),
                                          ('low_level', '0.5'), ('high_level', '0.5'), ('color_pos1', '0.5'),
                                          ('color_pos2', '0.5'), ('color_map1', '255.000000 0.000000 0.000000')])),
}

# op byte, index byte, then the op's operands (see fuzz_particle_items.cpp).
PARTICLE_SEEDS = {
    'emit_update_draw': bytes([5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9,
                               0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 4, 7, 0, 0, 32]),
    'blur_instances': bytes([1, 33, 0, 0, 0, 4, 2, 20, 1, 6, 0, 4, 6, 0, 4, 7, 0, 1, 16, 7, 0, 0, 0]),
    'huge_rate': bytes([0, 41, 3, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 16]),
    'shooter': bytes([8, 20, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 9, 21, 1, 4, 9, 22, 1, 250]),
}


def main():
    out = os.path.join(ROOT, 'tests/fuzz/corpus/image_procedures')
    os.makedirs(out, exist_ok=True)
    for name, (kind, text) in IMAGE_SEEDS.items():
        with open(os.path.join(out, 'gen_' + name), 'wb') as f:
            f.write(bytes([kind]) + text.encode('utf-8'))
    out = os.path.join(ROOT, 'tests/fuzz/corpus/particle_items')
    os.makedirs(out, exist_ok=True)
    for name, data in PARTICLE_SEEDS.items():
        with open(os.path.join(out, 'gen_' + name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
