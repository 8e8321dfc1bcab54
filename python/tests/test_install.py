# SPDX-License-Identifier: BSD-2-Clause
"""The package installs offline: pip into a fresh venv on top of Debian's
packages, and python3 -m build makes a wheel; each is then imported from
outside the source tree and gives the C library's result."""
from __future__ import annotations

import os
import shutil
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path
from typing import Iterator

import pytest

from conftest import SOURCE_DIR

# What the build reads: the package folder and the library's sources.
TREE_PARTS = ["python", "src", "include"]
if (SOURCE_DIR / "tools" / "threshold").is_dir():
    TREE_PARTS.append("tools/threshold")

CHECK = """
import sys, reverse_video
from PIL import Image
result = reverse_video.correct(Image.open(sys.argv[1]))
print(reverse_video.__file__)
print([tuple(block) for block in result.blocks])
"""


@pytest.fixture(scope="module")
def work() -> Iterator[Path]:
    # A copy of the sources, so that the builds leave nothing in the
    # checkout. It lies outside any git checkout, as a user's unpacked
    # source tree may: setuptools lists a package's files differently
    # inside an ignored folder of a checkout (such as the build folder),
    # and that once hid a build that failed everywhere else.
    root = Path(tempfile.mkdtemp(prefix="reverse-video-install-"))
    try:
        for part in TREE_PARTS:
            shutil.copytree(SOURCE_DIR / part, root / "tree" / part,
                            ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
        yield root
    finally:
        shutil.rmtree(root, ignore_errors=True)


def _environment() -> dict[str, str]:
    """No PYTHONPATH (the build folder's package must not be seen), no index."""
    environment = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    environment.update(PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    return environment


def _run(*command, cwd: Path) -> str:
    run = subprocess.run([str(part) for part in command], cwd=cwd, env=_environment(),
                         capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, run.stdout + run.stderr
    return run.stdout


def _expected_blocks(clib) -> str:
    from PIL import Image

    from conftest import EXAMPLES, ink_of
    return str(clib.correct_ink(ink_of(Image.open(EXAMPLES / "sample.pbm")))[1])


def test_pip_install_into_a_fresh_venv(work, clib):
    venv = work / "venv"
    _run(sys.executable, "-m", "venv", "--system-site-packages", venv, cwd=work)
    python = venv / "bin" / "python"
    _run(python, "-m", "pip", "install", "--no-build-isolation", "--no-index",
         work / "tree" / "python", cwd=work)

    outside = work / "elsewhere"
    outside.mkdir()
    where, blocks = _run(python, "-c", CHECK, SOURCE_DIR / "examples" / "sample.pbm",
                         cwd=outside).splitlines()
    assert Path(where).resolve().is_relative_to(venv.resolve())
    assert blocks == _expected_blocks(clib)
    # The plugin is importable where ocrmypdf will look for it.
    _run(python, "-c", "import reverse_video.ocrmypdf_plugin", cwd=outside)


def test_build_a_wheel_without_isolation(work, clib):
    dist = work / "dist"
    _run(sys.executable, "-m", "build", "--no-isolation", "--wheel", "--outdir", dist,
         work / "tree" / "python", cwd=work)
    [wheel] = dist.glob("reverse_video-*.whl")
    names = zipfile.ZipFile(wheel).namelist()
    assert {"reverse_video/__init__.py", "reverse_video/ocrmypdf_plugin.py",
            "reverse_video/py.typed"} <= set(names)
    assert any(name.startswith("reverse_video/_reverse_video.") for name in names)

    # Unpacked on a path of its own, the wheel's module runs.
    unpacked = work / "unpacked"
    zipfile.ZipFile(wheel).extractall(unpacked)
    environment = dict(_environment(), PYTHONPATH=str(unpacked))
    run = subprocess.run([sys.executable, "-c", CHECK, str(SOURCE_DIR / "examples" / "sample.pbm")],
                         cwd=work, env=environment, capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    where, blocks = run.stdout.splitlines()
    assert Path(where).resolve().is_relative_to(unpacked.resolve())
    assert blocks == _expected_blocks(clib)
