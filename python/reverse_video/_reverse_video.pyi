# SPDX-License-Identifier: BSD-2-Clause
"""Types of the compiled part of reverse_video (see its module.cpp)."""
from typing import Any

_Rect = tuple[int, int, int, int]

def correct_packed(buffer: Any, width: int, height: int, stride: int,
                   max_regions: int) -> list[_Rect]: ...
def correct_pixels(source: Any, target: Any, ink_is_zero: bool, ink_value: int,
                   paper_value: int, max_regions: int) -> list[_Rect]: ...
def correct_pil_rows(source_rows: int, target_rows: int, width: int, height: int,
                     max_regions: int) -> list[_Rect]: ...
