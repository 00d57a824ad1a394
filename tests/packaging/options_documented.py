#!/usr/bin/env python3
"""Checks that a program's man page and bash completion offer exactly the
options that its --help names, and that the man page lists exactly the exit
statuses that --help lists.

  options_documented.py PROGRAM MAN_PAGE COMPLETION_FILE COMPLETION_FUNCTION
"""

import re
import subprocess
import sys

LONG = re.compile(r"(?<![\w-])--[a-z][a-z0-9-]*")
SHORT = re.compile(r"(?<![\w-])-[a-zA-Z](?![\w-])")


def options(text):
    return set(LONG.findall(text)) | set(SHORT.findall(text))


def help_exit_statuses(help_text):
    _, _, tail = help_text.partition("Exit status:")
    # A status starts a line ("  3  the image ...") or follows ": " or "; ".
    return set(re.findall(r"(?:^[ \t]*|[:;][ \t]+)(\d+)[ \t]", tail, re.M))


def man_exit_statuses(man_source):
    section = re.search(r"^\.SH EXIT STATUS\n(.*?)(?=^\.SH |\Z)", man_source, re.M | re.S)
    return set(re.findall(r"^\.B (\d+)$", section.group(1), re.M)) if section else set()


def man_options_section(man_source):
    section = re.search(r"^\.SH OPTIONS\n(.*?)(?=^\.SH |\Z)", man_source, re.M | re.S)
    text = section.group(1) if section else ""
    return re.sub(r"\\f[BIRP]", " ", text).replace("\\-", "-")


def completion_words(source, function):
    """The words the function offers: its `compgen -W "..."` lists."""
    body = re.search(r"^%s\(\) \{\n(.*?)^\}" % re.escape(function), source, re.M | re.S)
    return " ".join(re.findall(r'compgen -W "([^"$][^"]*)"', body.group(1) if body else ""))


def compare(what, wanted, found):
    missing, extra = sorted(wanted - found), sorted(found - wanted)
    if missing:
        print(f"{what} lacks: {' '.join(missing)}")
    if extra:
        print(f"{what} has what --help does not: {' '.join(extra)}")
    return not missing and not extra


def main():
    program, man_page, completion, function = sys.argv[1:5]
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True,
                               check=True).stdout
    man_source = open(man_page, encoding="utf-8").read()
    offered = completion_words(open(completion, encoding="utf-8").read(), function)

    wanted = options(help_text)
    ok = bool(wanted) or print("--help names no option")
    ok = compare(f"{man_page}", wanted, options(man_options_section(man_source))) and ok
    ok = compare(f"{completion} {function}", wanted, options(offered)) and ok
    ok = compare(f"{man_page} EXIT STATUS", help_exit_statuses(help_text),
                 man_exit_statuses(man_source)) and ok
    print("in step" if ok else "out of step with --help")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
