#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""Corrects a folder tree of page images on a Dask cluster.

Every image file under INPUT (PBM/PGM/PPM, PNG, TIFF with all its pages,
BMP, JPEG) becomes a task on Dask's distributed scheduler: a worker reads
it with Pillow, corrects each page with reverse_video (a page that is not
bitonal is binarised as the reverse-video tool does it) and writes the
corrected page under OUTPUT at the same relative path, as a PBM file:
``NAME.pbm``, or ``NAME-N.pbm`` for page N of a file of several pages.
Each output is written to a temporary file beside it and renamed over it
only when complete, so an interrupted run leaves no half-written page.
The pixels are those the reverse-video tool writes for the same input
(``reverse-video INPUT -o OUTPUT.pbm``).

The report, a JSON array on standard output or in the --report file,
lists every file in order: its pages (``page``, ``width``, ``height``,
``blocks`` with ``left``, ``top``, ``right``, ``bottom``, and ``output``),
or its ``error``. The exit status is 0 when every file was corrected, 1
when any failed, 2 for a bad command line.

    correct_tree.py scans/ corrected/ --scheduler tcp://scheduler:8786
    correct_tree.py scans/ corrected/ --local 4

With --scheduler the workers must have reverse_video installed (pip
install ./python on each machine) and see INPUT and OUTPUT at the same
paths, as on a shared file system. --local N starts a cluster of N worker
processes on this machine for the run.
"""
from __future__ import annotations

import argparse
import json
import os
import sys
import tempfile
from pathlib import Path
from typing import Any, Optional

IMAGE_SUFFIXES = {".pbm", ".pgm", ".ppm", ".pnm", ".png", ".tif", ".tiff", ".bmp",
                  ".jpg", ".jpeg"}


def find_pages(folder: Path) -> list[Path]:
    """The image files under folder, by relative path, hidden ones left out."""
    found = []
    for path in folder.rglob("*"):
        relative = path.relative_to(folder)
        if any(part.startswith(".") for part in relative.parts):
            continue
        if path.is_file() and path.suffix.lower() in IMAGE_SUFFIXES:
            found.append(relative)
    return sorted(found)


def write_atomically(path: Path, data: bytes) -> None:
    """Writes data to path through a temporary file beside it and a rename."""
    path.parent.mkdir(parents=True, exist_ok=True)
    handle, temporary = tempfile.mkstemp(prefix=f".{path.name}.", suffix=".tmp",
                                         dir=path.parent)
    try:
        with os.fdopen(handle, "wb") as file:
            file.write(data)
            file.flush()
            os.fsync(file.fileno())
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def pbm_bytes(image: Any) -> bytes:
    """A mode-1 PIL image as a raw PBM (P4) file: a set bit is black."""
    import numpy

    ink = ~numpy.asarray(image, dtype=bool)
    header = b"P4\n%d %d\n" % (image.width, image.height)
    return header + numpy.packbits(ink, axis=1).tobytes()


def correct_file(source: str, target_stem: str, max_regions: int) -> dict[str, Any]:
    """Runs on a worker: corrects every page of one file and writes them.

    Returns the file's report entry; any failure becomes its ``error``.
    """
    from PIL import Image, ImageSequence

    import reverse_video

    entry: dict[str, Any] = {"file": source}
    try:
        with Image.open(source) as image:
            frames = [frame.copy() for frame in ImageSequence.Iterator(image)]
        pages = []
        for number, frame in enumerate(frames, start=1):
            result = reverse_video.correct(frame, max_regions)
            suffix = ".pbm" if len(frames) == 1 else f"-{number}.pbm"
            output = target_stem + suffix
            write_atomically(Path(output), pbm_bytes(result.image))
            pages.append({"page": number, "width": frame.width, "height": frame.height,
                          "blocks": [block._asdict() for block in result.blocks],
                          "output": output})
        entry["pages"] = pages
    except Exception as error:  # one bad file must not stop the run
        entry["error"] = f"{type(error).__name__}: {error}"
    return entry


def run(input_folder: Path, output_folder: Path, client: Any,
        max_regions: int) -> list[dict[str, Any]]:
    """Corrects the tree on the client's cluster; the report, in file order."""
    from distributed import as_completed

    files = find_pages(input_folder)
    futures = [client.submit(correct_file, str(input_folder / relative),
                             str(output_folder / relative.with_suffix("")), max_regions,
                             pure=False)
               for relative in files]
    entries: dict[str, dict[str, Any]] = {}
    for _, entry in as_completed(futures, with_results=True):
        entries[entry["file"]] = entry
    return [entries[str(input_folder / relative)] for relative in files]


def parse_arguments(arguments: Optional[list[str]] = None) -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        description="Correct the reverse-video blocks of a folder tree of page images "
                    "on a Dask cluster.")
    parser.add_argument("input", type=Path, help="folder of page images (searched in depth)")
    parser.add_argument("output", type=Path, help="folder for the corrected PBM pages")
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="address of a running Dask scheduler, e.g. tcp://host:8786")
    where.add_argument("--local", type=int, metavar="N",
                       help="start a local cluster of N worker processes")
    parser.add_argument("--max-regions", type=int, default=64, metavar="N",
                        help="rewrite at most N blocks per page (default 64)")
    parser.add_argument("--report", type=Path, metavar="FILE",
                        help="write the JSON report here instead of standard output")
    options = parser.parse_args(arguments)
    if not options.input.is_dir():
        parser.error(f"not a folder: {options.input}")
    if options.local is not None and options.local < 1:
        parser.error("--local needs at least 1 worker")
    if not 0 <= options.max_regions <= 1_000_000:
        parser.error("--max-regions must be between 0 and 1000000")
    return options


def main(arguments: Optional[list[str]] = None) -> int:
    options = parse_arguments(arguments)
    from distributed import Client, LocalCluster

    if options.local is not None:
        cluster = LocalCluster(n_workers=options.local, threads_per_worker=1,
                               processes=True, dashboard_address=None)
        client = Client(cluster)
    else:
        cluster = None
        client = Client(options.scheduler)
    try:
        report = run(options.input.resolve(), options.output.resolve(), client,
                     options.max_regions)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()

    text = json.dumps(report, indent=1) + "\n"
    if options.report:
        write_atomically(options.report, text.encode())
    else:
        sys.stdout.write(text)
    failures = sum(1 for entry in report if "error" in entry)
    pages = sum(len(entry.get("pages", ())) for entry in report)
    print(f"{len(report)} files, {pages} pages, {failures} failed", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
