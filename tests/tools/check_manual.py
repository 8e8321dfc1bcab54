# SPDX-License-Identifier: BSD-2-Clause
"""Checks of the manual page reverse-video(1).

    check_manual.py render PAGE          man renders it without a warning
    check_manual.py name PAGE            lexgrog finds its NAME line
    check_manual.py help PAGE TOOL       it and TOOL --help list the same
                                         options and exit statuses, and it
                                         names the version TOOL prints

Each check prints what is wrong and exits 1, or exits 0 when all is well.
The option and status lists are read from the roff source (the tag line
after each .TP of the OPTIONS and EXIT STATUS sections), so that line
filling in the rendered page cannot hide or invent an entry.
"""
import os
import re
import shutil
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])--?[a-z][a-z-]*")


def fail(message):
    print(message)
    sys.exit(1)


def run(command, **environment):
    if shutil.which(command[0]) is None:
        fail(f"{command[0]} not found (Debian: scripts/install-deps test)")
    env = dict(os.environ, LC_ALL="C", **environment)
    return subprocess.run(command, capture_output=True, text=True, env=env)


def check_render(page):
    rendered = run(["man", "--warnings", "-l", page], MANWIDTH="80")
    if rendered.returncode != 0 or rendered.stderr:
        fail(f"man -l {page} exited {rendered.returncode} and said:\n{rendered.stderr}")
    if "OPTIONS" not in rendered.stdout or "EXIT STATUS" not in rendered.stdout:
        fail(f"man -l {page} rendered no OPTIONS or EXIT STATUS section:\n{rendered.stdout}")


def check_name(page):
    found = run(["lexgrog", page])
    if found.returncode != 0 or '"reverse-video - ' not in found.stdout:
        fail(f"lexgrog {page} exited {found.returncode}: {found.stdout}{found.stderr}")


def section_tags(source, title):
    """The tag lines (after .TP) of one .SH section, roff escapes removed."""
    tags = []
    inside = False
    lines = source.splitlines()
    for number, line in enumerate(lines):
        if line.startswith(".SH"):
            inside = line[3:].strip().strip('"') == title
        elif inside and line.startswith(".TP") and number + 1 < len(lines):
            tag = lines[number + 1]
            tag = re.sub(r"\\f[BIRP]", "", tag).replace("\\-", "-").replace('"', "")
            tags.append(re.sub(r"^\.[BIR]+\s+", "", tag))
    return tags


def help_section(text, heading):
    """The lines of --help after a line starting with heading, to the next blank line."""
    lines = text.splitlines()
    for number, line in enumerate(lines):
        if line.startswith(heading):
            section = []
            for following in lines[number + 1:]:
                if not following.strip():
                    break
                section.append(following)
            return section
    fail(f"--help has no section starting with {heading!r}:\n{text}")


def check_help(page, tool):
    with open(page, encoding="utf-8") as file:
        source = file.read()
    shown = run([tool, "--help"])
    if shown.returncode != 0:
        fail(f"{tool} --help exited {shown.returncode}: {shown.stderr}")

    # Option lines of --help start with the option; their descriptions are
    # indented further and may mention other options, which do not count.
    help_options = set()
    for line in help_section(shown.stdout, "Options:"):
        head = re.match(r"\s+(-.*?)(\s{2,}|$)", line)
        if head:
            help_options.update(OPTION.findall(head.group(1)))
    manual_options = set()
    for tag in section_tags(source, "OPTIONS"):
        manual_options.update(OPTION.findall(tag))

    help_statuses = set()
    for line in help_section(shown.stdout, "Exit status"):
        status = re.match(r"\s+(\d+)\s", line)
        if status:
            help_statuses.add(status.group(1))
    manual_statuses = {tag.strip() for tag in section_tags(source, "EXIT STATUS")}

    problems = []
    for what, listed, documented in (("options", help_options, manual_options),
                                     ("exit statuses", help_statuses, manual_statuses)):
        if not listed:
            problems.append(f"--help lists no {what}")
        if listed - documented:
            problems.append(f"{what} in --help but not in the manual page: "
                            f"{sorted(listed - documented)}")
        if documented - listed:
            problems.append(f"{what} in the manual page but not in --help: "
                            f"{sorted(documented - listed)}")

    version = run([tool, "--version"]).stdout.split()
    heading = re.search(r'^\.TH\s+\S+\s+1\s+\S+\s+"Reverse ([^"]+)"', source, re.M)
    if len(version) != 2 or heading is None or heading.group(1) != version[1]:
        problems.append(f".TH names version {heading.group(1) if heading else None}, "
                        f"--version prints {' '.join(version)}")
    if problems:
        fail("\n".join(problems))


def main(arguments):
    checks = {"render": (check_render, 1), "name": (check_name, 1), "help": (check_help, 2)}
    if len(arguments) < 2 or arguments[0] not in checks or \
            len(arguments) - 1 != checks[arguments[0]][1]:
        fail(__doc__)
    check, _ = checks[arguments[0]]
    check(*arguments[1:])


if __name__ == "__main__":
    main(sys.argv[1:])
