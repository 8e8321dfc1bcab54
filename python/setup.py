# SPDX-License-Identifier: BSD-2-Clause
"""Builds reverse_video._reverse_video from the binding and the library's
own sources, which lie in the repository around this folder (../src,
../include): the package is built from a checkout, by
``pip install --no-build-isolation ./python`` or
``python3 -m build --no-isolation --wheel python``."""
import os
from pathlib import Path

import pybind11
from setuptools import Extension, setup

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent


THRESHOLD = ROOT / "tools" / "threshold"


def sources() -> list[str]:
    """The binding's sources, every source of the library (src/) and the
    reverse-video tool's binarisation (tools/threshold/)."""
    found = (sorted(HERE.glob("src/*.cpp")) + sorted((ROOT / "src").rglob("*.cpp")) +
             [THRESHOLD / "page_threshold.cpp"])
    if not (ROOT / "include" / "reverse.h").is_file():
        raise SystemExit(f"reverse.h not found under {ROOT}: build from a checkout "
                         "of the repository (python/ inside it)")
    # setuptools takes source paths relative to this folder only (it
    # refuses absolute ones when it lists the package's files).
    return [os.path.relpath(path, HERE) for path in found]


extension = Extension(
    "reverse_video._reverse_video",
    sources=sources(),
    include_dirs=[str(ROOT / "include"), str(ROOT / "src"), str(THRESHOLD),
                  pybind11.get_include()],
    language="c++",
    # The binarisation rounds as the tool's does only without fused
    # multiply-adds; the library's own code does not depend on it.
    extra_compile_args=["-std=c++20", "-fvisibility=hidden", "-ffp-contract=off"],
)

# The library's sources compile one after another unless asked otherwise;
# four at once, as the project's builds do.
setup(ext_modules=[extension],
      options={"build_ext": {"parallel": min(4, os.cpu_count() or 1)}})
