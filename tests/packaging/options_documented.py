#!/usr/bin/env python3
"""Checks that a program's man page and bash completion offer exactly the
options that its --help names, that the man page shows each form of an option
that --help shows (--port usb:BUS-PORTS), and that the man page lists exactly
the exit statuses that --help lists, each with the same words.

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


def words(text):
    """Text as compared: troff and line breaks gone, one case, no final stop."""
    text = re.sub(r"^\.(B|I|BR|BI|IR|RB) ", "", text, flags=re.M)
    text = re.sub(r"\\f[BIRP]", "", text).replace("\\-", "-").replace("\\e", "\\")
    return " ".join(text.split()).lower().rstrip(".")


def help_exit_texts(help_text):
    _, _, tail = help_text.partition("Exit status:")
    parts = re.split(r"^[ \t]*(\d+)[ \t]+", tail, flags=re.M)
    return {status: words(text) for status, text in zip(parts[1::2], parts[2::2])}


def man_exit_texts(man_source):
    section = re.search(r"^\.SH EXIT STATUS\n(.*?)(?=^\.SH |\Z)", man_source, re.M | re.S)
    parts = re.split(r"^\.TP\n\.B (\d+)\n", section.group(1) if section else "", flags=re.M)
    return {status: words(text) for status, text in zip(parts[1::2], parts[2::2])}


def option_forms(help_text):
    """Each option with its argument as --help introduces it: "--port usb:BUS-PORTS"."""
    return set(re.findall(r"^ +(--[a-z][a-z-]* [a-z]*:?[A-Z][A-Z-]*)", help_text, re.M))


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
    man_forms = " ".join(man_options_section(man_source).replace('"', "").split())
    for form in sorted(option_forms(help_text)):
        if form not in man_forms:
            ok = print(f"{man_page} lacks the form {form}") and False
    man_texts, help_texts = man_exit_texts(man_source), help_exit_texts(help_text)
    # Word for word only where --help gives each status a line of its own.
    if set(help_texts) != help_exit_statuses(help_text):
        help_texts = {}
    for status, text in sorted(help_texts.items()):
        if man_texts.get(status) != text:
            ok = print(f"{man_page} exit status {status} says {man_texts.get(status)!r}, "
                       f"--help {text!r}") and False
    print("in step" if ok else "out of step with --help")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
