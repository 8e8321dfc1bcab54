# SPDX-License-Identifier: BSD-2-Clause
"""examples/dask on a local cluster of two worker processes: every file of
a tree is reported, and each corrected page has the reverse-video tool's
pixels and blocks."""
from __future__ import annotations

import json
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import pytest
from PIL import Image

from conftest import EXAMPLES, SOURCE_DIR, required_path

SCRIPT = SOURCE_DIR / "examples" / "dask" / "correct_tree.py"
TREE = {
    "sample.pbm": EXAMPLES / "sample.pbm",
    "letters/ocr_page.png": EXAMPLES / "ocr_page.png",
    "letters/grey/grey_page.png": EXAMPLES / "grey_page.png",
    "bound/two_pages.tif": EXAMPLES / "two_pages.tif",
}


def pbm_raster(path: Path) -> tuple[int, int, bytes]:
    """Width, height and rows of a raw PBM (P4) file, comments skipped."""
    data = path.read_bytes()
    match = re.match(rb"P4(?:\s+|\s*#[^\n]*\n)*(\d+)(?:\s+|\s*#[^\n]*\n)*(\d+)\s", data)
    assert match, f"{path} is not a raw PBM file"
    return int(match[1]), int(match[2]), data[match.end():]


def tool(*arguments) -> str:
    run = subprocess.run([str(required_path("REVERSE_VIDEO_TOOL")), *map(str, arguments)],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    return run.stdout


@pytest.fixture(scope="module")
def work() -> Path:
    root = Path(os.environ.get("REVERSE_TEST_WORK", "/tmp/reverse-video-tests")) / "dask"
    shutil.rmtree(root, ignore_errors=True)
    for relative, source in TREE.items():
        (root / "in" / relative).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(source, root / "in" / relative)
    (root / "in" / "letters" / "broken.png").write_bytes(b"\x89PNG\r\n\x1a\n not really")
    (root / "in" / "notes.txt").write_text("not a page\n")
    return root


def test_local_cluster_gives_the_tools_pages(work):
    run = subprocess.run([sys.executable, str(SCRIPT), str(work / "in"), str(work / "out"),
                          "--local", "2", "--report", str(work / "report.json")],
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 1, run.stderr  # the broken file fails, the rest is done
    assert "5 files, 5 pages, 1 failed" in run.stderr
    report = json.loads((work / "report.json").read_text())

    inputs = sorted([*TREE, "letters/broken.png"])
    assert [entry["file"] for entry in report] == [str(work / "in" / name) for name in inputs]
    [broken] = [entry for entry in report if "error" in entry]
    assert broken["file"].endswith("broken.png") and "pages" not in broken

    for entry in report:
        if "error" in entry:
            continue
        source = Path(entry["file"])
        relative = source.relative_to(work / "in")
        expected = json.loads(tool("--json", source))
        (work / "tool" / relative).parent.mkdir(parents=True, exist_ok=True)
        assert [page["blocks"] for page in entry["pages"]] == \
            [page["blocks"] for page in expected]
        if len(entry["pages"]) == 1:
            # The tool's PBM output: the same size and the same rows.
            tool(source, "-o", work / "tool" / relative.with_suffix(".pbm"))
            ours = pbm_raster(Path(entry["pages"][0]["output"]))
            assert ours == pbm_raster(work / "tool" / relative.with_suffix(".pbm"))
            assert entry["pages"][0]["output"] == str(work / "out" / relative.with_suffix(".pbm"))
        else:
            # Several pages: the tool writes one TIFF; compare page by page.
            tool(source, "-o", work / "tool" / relative)
            with Image.open(work / "tool" / relative) as pages:
                for number, page in enumerate(entry["pages"]):
                    pages.seek(number)
                    with Image.open(page["output"]) as ours:
                        assert ours.size == pages.size
                        assert ours.tobytes() == pages.convert("1").tobytes()
    # Nothing but the outputs: no temporary file is left behind.
    written = sorted(p.relative_to(work / "out").as_posix()
                     for p in (work / "out").rglob("*") if p.is_file())
    assert written == ["bound/two_pages-1.pbm", "bound/two_pages-2.pbm",
                       "letters/grey/grey_page.pbm", "letters/ocr_page.pbm", "sample.pbm"]
