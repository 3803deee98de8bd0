#!/usr/bin/env python3
"""Writes the seeds of the "uniforms" fuzz target: shader definitions whose "uniforms" hold our
own declarations (every type and sub type, arrays, selectors, ranges, captions, defaults), and
pairs of them whose second rebuilds the first's parameters keeping values.

    tools/make_uniforms_fuzz_seeds.py   writes tests/fuzz/corpus/uniforms/
"""
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')


def uniform(kind, name, count=None, sub_type=None, body=''):
    attributes = 'type="%s" name="%s"' % (kind, name)
    if count is not None:
        attributes += ' count="%d"' % count
    if sub_type is not None:
        attributes += ' sub_type="%s"' % sub_type
    return '<uniform %s>%s</uniform>' % (attributes, body) if body else '<uniform %s/>' % attributes


def shader(*uniforms):
    return ('<shader><feature language="glsl" base_shader="non_shading"/>'
            '<fragment_shader>void main() { write_frag1(vec4(1.0)); }</fragment_shader>'
            '<uniforms>%s</uniforms></shader>' % ''.join(uniforms))


SELECTOR = '<selector><enum name="low" num="0"/><enum num="2"/><enum name="high" num="4"/></selector>'

SEEDS = {
    'every_type.xml': shader(*[uniform(k, 'u_' + k) for k in (
        'int', 'float', 'vec2', 'vec3', 'vec4', 'mat2', 'mat3', 'mat4', 'sampler', 'image_read', 'image_r',
        'image_write', 'image_w', 'image_read_write', 'image_rw', 'unknown')]),
    'sub_types.xml': shader(*[uniform('vec3', 'u_' + s, sub_type=s) for s in (
        'position', 'direction', 'zoom', 'rotation', 'color', 'timer', 'other')]),
    'texts.xml': shader(
        uniform('float', 'gain', sub_type='timer',
                body='<name>ゲイン</name><desc>how much</desc><default>0.5</default><range min="-2" max="3"/>'),
        uniform('int', 'quality', body=SELECTOR + '<default>4</default>'),
        uniform('vec4', 'tint', body='<default>0.2 0.4 0.6 0</default>'),
        uniform('mat3', 'turn', body='<default>0 0 1 0 1 0 -1 0 0</default>'),
        uniform('mat4', 'm', body='<default>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</default>')),
    'arrays.xml': shader(uniform('vec3', 'p', count=3), uniform('int', 'n', count=2, body=SELECTOR),
                         uniform('sampler', 't', count=4), uniform('mat4', 'bones', count=8),
                         uniform('float', 'none', count=0), uniform('float', 'negative', count=-1)),
    'rebuild.xml': '<pair>%s%s</pair>' % (
        shader(uniform('float', 'gain'), uniform('vec3', 'colour', sub_type='color'), uniform('int', 'q', body=SELECTOR)),
        shader(uniform('float', 'added'), uniform('vec3', 'colour', sub_type='color'), uniform('float', 'gain'))),
    'repeated.xml': shader(uniform('float', 'a', body='<default>1</default><default>2</default><name>x</name>'
                                   '<name>y</name>'), uniform('float', 'a'), uniform('int', 'b', body=SELECTOR + SELECTOR)),
}


def main():
    folder = os.path.join(ROOT, 'tests', 'fuzz', 'corpus', 'uniforms')
    os.makedirs(folder, exist_ok=True)
    for name, text in sorted(SEEDS.items()):
        # Top-level elements are the shaders: a pair puts two side by side.
        if text.startswith('<pair>'):
            text = text[len('<pair>'):-len('</pair>')]
        with open(os.path.join(folder, name), 'w', encoding='utf-8') as out:
            out.write(text + '\n')


if __name__ == '__main__':
    main()
