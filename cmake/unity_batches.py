#!/usr/bin/env python3
"""Sorts one target's sources into unity batches so that no two files of a batch declare the
same file-local name (anonymous-namespace or static declarations, aliases, macros), nor one
file's local name and a name another file takes from a project header or through `using`: such
names are private to each file in a normal build but meet in one unit in a unity build.

    unity_batches.py BATCH_SIZE REPOSITORY_ROOT SOURCE...

Prints one line per source, "<batch>=<path>", for CMake's UNITY_GROUP. The scan reads the
files as text and errs on the side of seeing a clash; a clash it misses shows up as a compile
error, and the file can then rename its helper or leave unity builds (SKIP_UNITY_BUILD_INCLUSION).
"""
import os, re, sys

def strip(src):
    src=re.sub(r'//[^\n]*','',src)
    src=re.sub(r'/\*.*?\*/','',src,flags=re.S)
    src=re.sub(r'R"(\w*)\((.*?)\)\1"','""',src,flags=re.S)
    src=re.sub(r'"(\\.|[^"\\\n])*"','""',src)
    src=re.sub(r"'(\\.|[^'\\\n])*'","''",src)
    return src

def innermost(stack):
    named=[k[3:] for k in stack if k.startswith('ns:')]
    return named[-1] if named else ''

KW=set('if for while switch return sizeof static_assert decltype alignof operator new delete'.split())
def local_names(path, every=False):
    s=strip(open(path,encoding='utf-8',errors='replace').read())
    names=set()
    # macros
    for m in re.finditer(r'^\s*#\s*define\s+(\w+)',s,re.M): names.add(('macro',m.group(1)))
    for m in re.finditer(r'^\s*using\s+namespace\s+([\w:]+)\s*;',s,re.M): names.add(('usingns',m.group(1)))
    # walk braces tracking anonymous namespace regions
    i=0; n=len(s)
    stack=[]  # kinds of open braces
    enumerators=[]
    bodies=set()
    out=[]
    buf=''
    while i<n:
        c=s[i]
        if c=='{':
            head=buf.strip()
            kind='other'
            if re.search(r'(^|\s)namespace\s*$',head): kind='anon'
            elif re.search(r'(^|\s)namespace\s+[\w:]+\s*$',head):
                kind='ns:'+re.search(r'namespace\s+([\w:]+)\s*$',head).group(1).split('::')[-1]
            elif re.search(r'extern\s*""\s*$',head): kind='ns'
            # record declaration heads at namespace scope
            in_anon = 'anon' in stack
            at_ns_scope = all(k=='anon' or k.startswith('ns') for k in stack)
            if at_ns_scope and kind=='other':
                out.append((in_anon, innermost(stack), head, None))
                bodies.add((head, True))
                if re.search(r'(^|\s)enum(?!\s+(class|struct)\b)\b[^;]*$', head):
                    # An unscoped enum's enumerators live in the enclosing scope.
                    close = s.find('}', i)
                    for e in re.findall(r'(?:^|,)\s*(\w+)\s*(?==|,|$)', s[i + 1:close]):
                        enumerators.append((in_anon, innermost(stack), e))
            stack.append(kind); buf=''
        elif c=='}':
            if stack: stack.pop()
            buf=''
        elif c==';':
            at_ns_scope = all(k=='anon' or k.startswith('ns') for k in stack)
            if at_ns_scope: out.append(('anon' in stack, innermost(stack), buf.strip(), '/'.join(stack)))
            buf=''
        else:
            buf+=c
        i+=1
    for in_anon, named, e in enumerators:
        if in_anon or every:
            names.add(('ns:'+named if named and every and not in_anon else 'var', e))
    for in_anon, named, head, scope in out:
        h=re.sub(r'^\s*#.*$','',head,flags=re.M)
        h=re.sub(r'\s+',' ',h).strip()
        if not h: continue
        if not every and scope is not None:
            # The same alias declared alike in the same namespace by several files is one
            # declaration repeated, which the language allows: those files do not clash on it.
            m=re.match(r'using\s+(\w+)\s*=\s*(.+)$',h) or re.match(r'typedef\s+(.+?)\s*\b(\w+)$',h)
            if m and not h.startswith('typedef'):
                names.add(('same:'+scope+'|'+m.group(2),m.group(1))); continue
            if m:
                names.add(('same:'+scope+'|'+m.group(1),m.group(2))); continue
        m=re.match(r'using\s+(?!namespace\b)([\w:]*)::(\w+)$',h)
        if m:
            # A using-declaration at any namespace scope of a file reaches the files after it.
            names.add(('alias:'+m.group(1).split('::')[-1],m.group(2))); continue
        if every and named and not in_anon:
            # A header's namespaced names meet a file's locals only through `using namespace`.
            m=re.match(r'(?:template\s*<.*>\s*)?(?:inline\s+)?(?:constexpr\s+)?(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)',h)
            if not m:
                m=re.search(r'(\w+)\s*(\[[^\]]*\])*\s*(=|\(|$)',h.split('=')[0]+'=')
            if m: names.add(('ns:'+named, m.group(1)))
            continue
        is_static = re.match(r'(template\s*<.*?>\s*)?(inline\s+)?static\b',h) is not None or re.match(r'(constexpr|const)\b',h) is not None and not in_anon
        if not (in_anon or is_static or every):
            # A type a source file defines at global scope is its own, whatever its linkage.
            m=re.match(r'(?:template\s*<.*>\s*)?(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)\s*(?:final\s*)?(?::[^:].*)?$',h)
            if m and not named and (head, True) in bodies: names.add(('type',m.group(1)))
            # An alias a source file declares in any namespace reaches the files after it there.
            m=re.match(r'using\s+(\w+)\s*=',h)
            if m: names.add(('type',m.group(1)))
            continue
        m=re.match(r'(?:template\s*<.*>\s*)?(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)',h)
        if m: names.add(('type',m.group(1))); continue
        m=re.match(r'using\s+(\w+)\s*=',h)
        if m: names.add(('type',m.group(1))); continue
        if h.startswith('using '): continue
        m=re.match(r'typedef\b.*?(\w+)\s*(\[.*\])?$',h)
        if m: names.add(('type',m.group(1))); continue
        # function: NAME( before any '='
        pre=h.split('=')[0]
        m=re.search(r'(::\s*)?(~?\w+)\s*\(',pre)
        if m and m.group(1):
            continue  # a member or namespaced definition, not a file-local name
        if m and not in_anon and not re.match(r'(template\s*<.*?>\s*)?(inline\s+)?static\b',h):
            continue  # a const-returning function with external linkage
        if m and m.group(2) not in KW and not re.match(r'.*\b(TEST|TEST_F|TEST_P|INSTANTIATE|REGISTER|BENCHMARK)',pre):
            names.add(('func',m.group(2))); continue
        m=re.search(r'(::\s*)?(\w+)\s*(\[[^\]]*\])*\s*$',pre.strip())
        if m and m.group(1):
            continue  # a static member or namespaced variable defined, not a file-local name
        if m: names.add(('var',m.group(2)))
    return names


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
_header_cache = {}
_include_cache = {}


def project_includes(path, root):
    """The project headers a file includes by quoted name, read once a file."""
    if path not in _include_cache:
        found = []
        try:
            text = open(path, encoding='utf-8', errors='replace').read()
        except OSError:
            text = ''
        for inc in INCLUDE.findall(text):
            for base in (os.path.dirname(path), root):
                h = os.path.normpath(os.path.join(base, inc))
                if os.path.isfile(h):
                    found.append(h)
                    break
        _include_cache[path] = found
    return _include_cache[path]


def header_names(path, root, seen):
    """(kind, name) of what the project headers a file includes declare at namespace scope:
    kind "" for global names, "ns:N" for names inside namespace N."""
    out = set()
    for h in project_includes(path, root):
        if h in seen:
            continue
        seen.add(h)
        if h not in _header_cache:
            _header_cache[h] = {(k if k.startswith('ns:') else '', nm)
                                for k, nm in local_names(h, every=True)
                                if k not in ('usingns', 'macro') and not k.startswith('alias')}
        out |= _header_cache[h]
        out |= header_names(h, root, seen)
    return out


def visible_names(p, root):
    """(name, origin) pairs a file puts into the unit's global lookup. Two files clash on a
    name they take from different origins: a file's own local (origin: the file), a header's
    global name or one brought in by `using` (origin: the entity, shared by every file that
    sees the same one)."""
    own = local_names(p)
    used = {nm.split('::')[-1] for kind, nm in own if kind == 'usingns'}
    out = set()
    for kind, nm in own:
        if kind == 'usingns':
            continue
        if kind.startswith('alias:'):
            out.add((nm, kind[6:] + '::' + nm))
        elif kind.startswith('same:'):
            out.add((nm, kind))
        else:
            out.add((nm, p))
    for kind, nm in header_names(p, root, set()):
        if kind == '':
            out.add((nm, '::' + nm))
        elif kind[3:] in used:
            out.add((nm, kind[3:] + '::' + nm))
    return out


def main():
    size = int(sys.argv[1])
    root = sys.argv[2]
    paths = sorted(sys.argv[3:])
    names = {}
    for p in paths:
        try:
            names[p] = visible_names(p, root)
        except OSError:
            names[p] = set()
    uses = {}
    for p in paths:
        for nm, origin in names[p]:
            if origin == p:
                uses[nm] = uses.get(nm, 0) + 1

    def fits(batch, p):
        # Two files clash on a name they take from different places.
        return all(batch.get(nm, {origin}) == {origin} for nm, origin in names[p])

    # A name declared in k files needs k batches; place the most constrained files first and
    # each file in the emptiest batch it fits, so the batches come out even.
    count = max([-(-len(paths) // size)] + list(uses.values()))
    batches = [[{}, 0] for _ in range(count)]
    order = sorted(paths, key=lambda p: (-max([uses.get(n, 0) for n, _ in names[p]] + [0]), p))
    group = {}
    for p in order:
        free = [i for i, (b, n) in enumerate(batches) if n < size and fits(b, p)]
        if not free:
            batches.append([{}, 0])
            free = [len(batches) - 1]
        i = min(free, key=lambda i: (batches[i][1], i))
        for nm, origin in names[p]:
            batches[i][0].setdefault(nm, set()).add(origin)
        batches[i][1] += 1
        group[p] = i
    for p in paths:
        print(f"b{group[p]}={p}")


if __name__ == '__main__':
    main()
