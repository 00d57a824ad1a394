#!/usr/bin/env python3
"""The README's plcburn section against the program: the --help block is
plcburn's own text, and the exit-status table lists exactly the statuses that
--help lists.

  help_matches_readme.py PLCBURN README
"""
import re
import subprocess
import sys

plcburn, readme_path = sys.argv[1:3]
readme = open(readme_path, encoding="utf-8").read()
help_text = subprocess.run([plcburn, "--help"], capture_output=True, text=True, check=True).stdout

marker = "<!-- plcburn --help"
block = re.search(re.escape(marker) + r".*?-->\n```text\n(.*?)```", readme, re.S)
if not block:
    sys.exit("README has no plcburn --help block")
failures = []
if block.group(1) != help_text:
    import difflib
    failures.append("the README's --help block differs from plcburn --help:\n" + "".join(
        difflib.unified_diff(block.group(1).splitlines(True), help_text.splitlines(True),
                             "README", "plcburn --help")))

section = readme[readme.index("## plcburn"):readme.index("### Speed over")]
table = set(re.findall(r"^\| (\d+) \|", section, re.M))
listed = set(re.findall(r"^\s*(\d+)  \S", help_text.split("Exit status:")[1], re.M))
if table != listed:
    failures.append(f"exit statuses: README table {sorted(table, key=int)}, "
                    f"--help {sorted(listed, key=int)}")
if failures:
    sys.exit("\n".join(failures))
print("README and plcburn --help agree")
