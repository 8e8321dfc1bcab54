// SPDX-License-Identifier: BSD-2-Clause
// Types of the reverse-video package (see docs/javascript.md).

/** A block rewritten in the page; right and bottom are exclusive. */
export interface Block {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/**
 * A bitonal page of packed rows: height rows of stride bytes, one bit per
 * pixel, the most significant bit first, a set bit ink.
 */
export interface PackedPage {
  bits: Uint8Array | Uint8ClampedArray;
  width: number;
  height: number;
  /** Bytes from the start of a row to the next, at least ceil(width / 8). */
  stride: number;
}

/** An RGBA image, such as the browser's ImageData: width * height * 4 bytes. */
export interface RgbaImage {
  data: Uint8Array | Uint8ClampedArray;
  width: number;
  height: number;
}

export interface CorrectOptions {
  /** At most this many blocks are rewritten, in the order found. Default 64. */
  maxRegions?: number;
}

export interface CorrectResult<Image> {
  /** The corrected page, of the input's kind; the input is not changed. */
  image: Image;
  blocks: Block[];
}

export interface LoadOptions {
  /** Use the module built with WebAssembly SIMD. Default: where the engine has it. */
  simd?: boolean;
  /**
   * Most bytes the module's memory may grow to: a multiple of 65536 from
   * 16 MiB to 2 GiB (the default). A call that needs more throws.
   */
  memoryLimit?: number;
  /** Where to fetch the .wasm file from, instead of beside this module. */
  wasm?: string | URL;
}

/** The error thrown when the module's memory runs out (the library's result 4). */
export interface OutOfMemoryError extends Error {
  code: 'REVERSE_NO_MEMORY';
}

export declare class ReverseVideo {
  private constructor();
  /** True when this handle runs the module built with WebAssembly SIMD. */
  readonly simd: boolean;
  /** Bytes of module memory held now: 0 between calls, or 16 MiB when kept for the next. */
  readonly memoryBytes: number;
  /**
   * Corrects a copy of the page. An RGBA image is binarised with the
   * reverse-video tool's global threshold and comes back as black-on-white
   * RGBA (ImageData for ImageData); a packed page comes back packed.
   *
   * @throws TypeError or RangeError for bad input, Error (code
   *   REVERSE_NO_MEMORY) when memory runs out.
   */
  correct<Image extends RgbaImage | PackedPage>(
    image: Image,
    options?: CorrectOptions,
  ): CorrectResult<Image extends PackedPage ? PackedPage : Image extends ImageDataLike ? Image : RgbaImage>;
  /**
   * Corrects a packed page in place and returns the blocks found. The bits
   * are written only when the call succeeds.
   */
  correctPacked(
    bits: Uint8Array | Uint8ClampedArray,
    width: number,
    height: number,
    stride: number,
    options?: CorrectOptions,
  ): Block[];
}

/** What the browser's ImageData looks like to these types. */
type ImageDataLike = RgbaImage & { colorSpace: string };

/** Compiles the module (once per location) and returns a handle. */
export declare function load(options?: LoadOptions): Promise<ReverseVideo>;

/** True where the engine runs WebAssembly SIMD. */
export declare function simdSupported(): boolean;
