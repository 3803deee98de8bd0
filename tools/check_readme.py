#!/usr/bin/env python3
"""Fails when the README or a docs page names a path or command that does not exist.

Checked: every path in backticks or in a Markdown link that names a file or folder of the
tree (two names joined by a slash, or a folder heading a table row), every `./build.sh VERB` against the verbs build.sh
takes, every `ctest -R NAME` against the tests the CMake files add, and every tool named as
`build/tools/NAME` against the executables the tools' CMake files make (they are all built into
build/tools/ itself). In README.md, every command of a built tool (`build/tools/NAME ARG...`, in
backticks or an indented block) must be run word for word by a test the CMake files add; a
word under build/ is where the command writes, and the test may write elsewhere. Other paths under build folders are what a build writes and are not looked for; a path followed by "(to come)" names
a folder still to be made; placeholders (<name>, NAME, NNNN) are not paths.

  tools/check_readme.py [ROOT]
"""
import glob
import os
import re
import sys

GENERATED = ("build/", "build-asan/", "build-bench/", "build-fuzz/")
PLACEHOLDER = re.compile(r"<[^>]*>|NAME|NNNN|\*")
SPAN = re.compile(r"`([^`\n]+)`")
LINK = re.compile(r"\]\(([^)\s]+)\)")
BUILT_TOOL = re.compile(r"(?<![\w/.])build/tools/([^\s`]+)")


def build_verbs(root):
    text = open(os.path.join(root, "build.sh"), encoding="utf-8").read()
    body = text[text.index('case "$cmd" in'):]
    return set(re.findall(r"^  ([a-z]+)\)", body, re.MULTILINE))


def cmake_files(root):
    """The tree's CMakeLists.txt files, the build folders at the top and hidden folders left out."""
    for folder, subfolders, files in os.walk(root):
        top = os.path.samefile(folder, root)
        subfolders[:] = [d for d in subfolders if not d.startswith(".") and not (top and d.startswith("build"))]
        if "CMakeLists.txt" in files:
            yield os.path.join(folder, "CMakeLists.txt")


def test_names(root):
    names = set()
    for path in cmake_files(root):
        names.update(re.findall(r"add_test\(NAME\s+([^\s)]+)", open(path, encoding="utf-8").read()))
    return names


def tool_outputs(root):
    """The executables of the tools' CMake files: target -> the file name it is built as."""
    outputs = {}
    for path in glob.glob(os.path.join(root, "tools", "**", "CMakeLists.txt"), recursive=True):
        text = open(path, encoding="utf-8").read()
        for target in re.findall(r"add_executable\(\s*([^\s)]+)", text):
            outputs[target] = target
        for target, name in re.findall(r"set_target_properties\(\s*(\S+)[^)]*?OUTPUT_NAME\s+([^\s)]+)", text):
            outputs[target] = name
    return outputs


def tool_names(root):
    """The tools by target and by output name."""
    outputs = tool_outputs(root)
    return set(outputs) | set(outputs.values())


def cmake_words(text):
    """The words of a CMake argument list, quotes taken off and escaped quotes kept."""
    words = []
    for m in re.finditer(r'("(?:[^"\\]|\\.)*"|[^\s"()]+)', text):
        word = m.group(1)
        words.append(word[1:-1].replace('\\"', '"') if word.startswith('"') else word)
    return words


def test_commands(root):
    """Each add_test's words, with ${PROJECT_SOURCE_DIR}/, the file's own set() variables and
    a tool's target ($<TARGET_FILE:...> or bare) turned into README spelling."""
    outputs = tool_outputs(root)
    commands = []
    for path in cmake_files(root):
        text = open(path, encoding="utf-8").read()
        variables = {"PROJECT_SOURCE_DIR": "."}
        for name, value in re.findall(r"^set\((\w+)\s+([^\n]*)\)\s*$", text, re.MULTILINE):
            variables[name] = value.strip()
        for start in (m.end() for m in re.finditer(r"add_test\(", text)):
            depth, at, quoted = 1, start, False
            while at < len(text) and depth:
                c = text[at]
                if c == "\\" and quoted:
                    at += 1
                elif c == '"':
                    quoted = not quoted
                elif not quoted and c in "()":
                    depth += 1 if c == "(" else -1
                at += 1
            body = text[start:at - 1]
            for _ in range(4):
                body = re.sub(r"\$\{(\w+)\}", lambda m: variables.get(m.group(1), m.group(0)), body)
            body = re.sub(r"\$<TARGET_FILE:([^>]+)>", r"\1", body)
            words = [w[2:] if w.startswith("./") else w for w in cmake_words(body)]
            commands.append(["build/tools/" + outputs[w] if w in outputs else w for w in words])
    return commands


def readme_commands(text):
    """(line, words) of each command of a built tool, leading VAR=value words left out."""
    found = []
    for m in re.finditer(r"`([^`\n]+)`|^    (\S[^\n]*)$", text, re.MULTILINE):
        words = (m.group(1) or m.group(2)).split()
        while words and re.match(r"^[A-Z_]+=", words[0]):
            words = words[1:]
        if len(words) > 1 and BUILT_TOOL.match(words[0]):
            found.append((text.count("\n", 0, m.start()) + 1, words))
    return found


def runs(test, words):
    """The test's words hold the command's words in a row; a README word under build/ (not a
    tool) matches any word."""
    def same(mine, theirs):
        return mine == theirs or (mine.startswith(GENERATED) and not mine.startswith("build/tools/"))
    return any(all(same(w, test[i + k]) for k, w in enumerate(words)) for i in range(len(test) - len(words) + 1))


def looks_like_path(span, row_start):
    """A path of the tree: two names joined by a slash, or a folder heading a table row (the
    folder map). A lone name (`info.txt`, `save/`) is read against what the text around it
    names, and is not looked for."""
    if " " in span or "=" in span or span.startswith(("-", "http:", "https:", "$")):
        return False
    return re.search(r"[\w.]/[\w.]", span) is not None or (row_start and span.endswith("/"))


def problems(root, page):
    text = open(page, encoding="utf-8").read()
    rel_page = os.path.relpath(page, root)
    verbs, tests, tools, found = build_verbs(root), None, None, []
    spans = [(m.group(1), m.end()) for m in SPAN.finditer(text)] + [(m.group(1), m.end()) for m in LINK.finditer(text)]
    for span, end in spans:
        line = text.count("\n", 0, end) + 1
        for verb in re.findall(r"\./build\.sh\s+([a-z]+)", span):
            if verb not in verbs:
                found.append(f"{rel_page}:{line}: ./build.sh has no verb '{verb}'")
        for name in re.findall(r"ctest(?:\s+--\S+)*\s+-R\s+(\S+)", span):
            tests = tests if tests is not None else test_names(root)
            if not any(re.search(name, t) for t in tests):
                found.append(f"{rel_page}:{line}: no test matches 'ctest -R {name}'")
        for tool in BUILT_TOOL.findall(span):
            tools = tools if tools is not None else tool_names(root)
            if "/" in tool:
                found.append(f"{rel_page}:{line}: 'build/tools/{tool}': the tools are built into build/tools/ itself")
            elif tool not in tools:
                found.append(f"{rel_page}:{line}: 'build/tools/{tool}': no tool of that name is built")
        row_start = text[:end - len(span) - 2].rsplit("\n", 1)[-1].strip() == "|"
        if not looks_like_path(span, row_start) or PLACEHOLDER.search(span):
            continue
        path = span[2:] if span.startswith("./") else span
        if path.startswith(GENERATED) or text[end:end + 12].lstrip().startswith("(to come)"):
            continue
        # Paths are from the repository root; a docs page may also name a page beside it.
        candidates = [os.path.join(root, path), os.path.join(os.path.dirname(page), path)]
        if not any(os.path.exists(c) for c in candidates):
            found.append(f"{rel_page}:{line}: '{span}' does not exist")
    if os.path.basename(page) == "README.md":
        tests_run = None
        for line, words in readme_commands(text):
            tests_run = tests_run if tests_run is not None else test_commands(root)
            if not any(runs(test, words) for test in tests_run):
                found.append(f"{rel_page}:{line}: no test runs '{' '.join(words)}'")
    return found


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    pages = [os.path.join(root, "README.md")] + sorted(glob.glob(os.path.join(root, "docs", "*.md")))
    found = [p for page in pages for p in problems(root, page)]
    for line in found:
        print(line)
    print(f"{len(found)} names that do not exist" if found else f"every name exists ({len(pages)} pages)")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
