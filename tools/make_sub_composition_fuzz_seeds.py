#!/usr/bin/env python3
"""Writes the seeds of the sub-composition fuzz target: scene files whose compositions play one
another through sub-composition and instance items, with each time-map method, loops, a
composition that plays itself, a cycle of two, a fan-out over levels, and bullets fired by a
battery that carry, drop and spawn sub-compositions.

    tools/make_sub_composition_fuzz_seeds.py   writes tests/fuzz/corpus/sub_compositions/
"""
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')


def params(pairs):
    return ''.join('<%s value="%s"/>' % (k, v) for k, v in pairs)


def sub(item_id, ref, pairs=()):
    return '<sub_composition id="%s">%s%s</sub_composition>' % (item_id, params([('ref_composition', ref)]),
                                                                  params(pairs))


def user(item_id, target, pairs=()):
    return '<subcomp_instance id="%s">%s%s</subcomp_instance>' % (item_id, params([('sub_comp', target)]),
                                                                   params(pairs))


def composition(cid, children, total=20):
    return ('<composition id="%s" total_frames="%d" frames_per_sec="60" frame_scale="1"><space id="">'
            '<children>%s</children></space></composition>' % (cid, total, children))


def scene(*compositions):
    return '<scene><compositions>%s</compositions></scene>' % ''.join(compositions)


SEEDS = {
    'methods': scene(composition('child', '', 5),
                     composition('main', sub('f', 'child', [('timemap_offset', 2)]) +
                                 sub('t', 'child', [('timemap_method', 'timer'), ('timemap_loop', 'true')]) +
                                 sub('m', 'child', [('timemap_method', 'timemap'), ('timemap_frame', 3)]))),
    'instances': scene(composition('child', '', 3),
                       composition('main', sub('s', 'child', [('comp_visible', 'false'), ('auto_release', 'true')]) +
                                   user('u', 's', [('recreate_limit', 2)]) +
                                   user('v', 's', [('recreate_limit', -1), ('force_release', 'true')]))),
    'unpooled': scene(composition('child', '', 2),
                      composition('main', sub('s', 'child', [('pool_instance', 'false'), ('auto_stop', 'false')]) +
                                  user('u', 's'))),
    'self': scene(composition('self', sub('inner', 'self'))),
    'cycle': scene(composition('a', sub('to_b', 'b')), composition('b', sub('to_a', 'a') + user('u', '\\\\to_b'))),
    'fan': scene(*[composition('fan%d' % i, sub('x', 'fan%d' % (i + 1)) + sub('y', 'fan%d' % (i + 1)))
                   for i in range(6)], composition('fan6', '')),
    'bullets': scene(composition('spark', '', 3), composition('self', sub('loop', 'self')),
                     composition('main', sub('w', 'spark', [('comp_visible', 'false'), ('auto_release', 'true')]) +
                                 sub('t', 'spark', [('comp_visible', 'false'), ('pool_instance', 'false')]) +
                                 sub('x', 'self', [('comp_visible', 'false')]) +
                                 '<bullet id="b">%s<controllers><bullet_subcomp id="c">%s</bullet_subcomp>'
                                 '</controllers></bullet>' %
                                 (params([('enable_transform', 'true'), ('position', '0 1 0')]),
                                  params([('bullet_subcomp', 'w'), ('fire_effect_subcomp', 't'),
                                          ('hit_effect_subcomp', 'x'), ('drop_subcomp', 't'),
                                          ('drop_interval', 0), ('drop_rnd_pos', '1 2 3'), ('drop_rnd_zoom', 0.5),
                                          ('drop_rnd_angle1', '10 20 30'), ('hit_effect_matrix', 'direction')])) +
                                 '<battery id="g">%s</battery>' %
                                 params([('bullet_item', 'b'), ('interval', 1), ('fire_count', 3), ('speed', 2)]))),
    'particles': scene(composition('child', '', 4),
                       composition('main', sub('s', 'child', [('comp_visible', 'false')]) +
                                   '<particle_emitter id="e">%s</particle_emitter>' %
                                   params([('render_target', 's')]))),
}


def main():
    out = os.path.join(ROOT, 'tests/fuzz/corpus/sub_compositions')
    os.makedirs(out, exist_ok=True)
    for name, text in SEEDS.items():
        with open(os.path.join(out, 'gen_' + name), 'wb') as f:
            f.write(text.encode('utf-8'))


if __name__ == '__main__':
    main()
