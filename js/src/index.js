// SPDX-License-Identifier: BSD-2-Clause
// reverse-video: the Reverse library compiled to WebAssembly, for Node and
// browsers.
//
// load() compiles the module once and returns a handle. Every call copies
// the caller's page into the module's memory, lets the library rewrite it
// there and copies the result out; the caller's own arrays are written
// only by correctPacked, and only when the call succeeds. The module's
// memory starts at 16 MiB; a call that needs more grows it, and the handle
// then drops that instance, so that the grown memory is given back, and
// starts the next call on a fresh one.

const INT32_MAX = 2147483647;
const WASM_PAGE = 65536;
// Must match -sINITIAL_MEMORY in js/CMakeLists.txt.
const INITIAL_MEMORY = 16 * 1024 * 1024;
const MAXIMUM_MEMORY = 2 * 1024 * 1024 * 1024;
const REVERSE_OK = 0;
// RGBA rows go into the module about this many bytes at a time.
const RGBA_BAND_BYTES = 1 << 20;

// i8x16.popcnt of a splat: a module that validates only where WebAssembly
// SIMD is there.
const SIMD_PROBE = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253,
  15, 253, 98, 11,
]);

const compiled = new Map();
// Only load() makes handles.
const HANDLE_TOKEN = Symbol('reverse-video handle');

/** True where the engine runs WebAssembly SIMD. */
export function simdSupported() {
  return WebAssembly.validate(SIMD_PROBE);
}

function describe(value) {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'an array';
  if (ArrayBuffer.isView(value)) return `a ${value.constructor.name}`;
  if (typeof value === 'object') return 'an object';
  if (typeof value === 'string') return `the string ${JSON.stringify(value)}`;
  return `${typeof value} ${String(value)}`;
}

function checkOptions(options, allowed, where) {
  if (options === undefined) return {};
  if (options === null || typeof options !== 'object' || Array.isArray(options)) {
    throw new TypeError(`${where}: options must be an object, got ${describe(options)}`);
  }
  for (const key of Object.keys(options)) {
    if (!allowed.includes(key)) {
      throw new TypeError(
        `${where}: unknown option ${JSON.stringify(key)} (known: ${allowed.join(', ')})`,
      );
    }
  }
  return options;
}

// An integer from 0 to 2^31 - 1: a TypeError for what is not a number, a
// RangeError for a number outside that range or with a fraction.
function checkCount(where, name, value) {
  if (typeof value !== 'number') {
    throw new TypeError(`${where}: ${name} must be a number, got ${describe(value)}`);
  }
  if (!Number.isInteger(value) || value < 0 || value > INT32_MAX) {
    throw new RangeError(
      `${where}: ${name} must be an integer from 0 to ${INT32_MAX}, got ${value}`,
    );
  }
  return value;
}

function checkBytes(where, name, value) {
  if (!(value instanceof Uint8Array) && !(value instanceof Uint8ClampedArray)) {
    throw new TypeError(
      `${where}: ${name} must be a Uint8Array or Uint8ClampedArray, got ${describe(value)}`,
    );
  }
  return value;
}

function checkPacked(where, bits, width, height, stride) {
  checkBytes(where, 'bits', bits);
  checkCount(where, 'width', width);
  checkCount(where, 'height', height);
  checkCount(where, 'stride', stride);
  const rowBytes = Math.ceil(width / 8);
  if (stride < rowBytes) {
    throw new RangeError(
      `${where}: stride ${stride} is less than the ${rowBytes} bytes that a row of ` +
        `${width} pixels needs`,
    );
  }
  if (bits.length !== stride * height) {
    throw new RangeError(
      `${where}: bits holds ${bits.length} bytes, but ${height} rows of stride ${stride} ` +
        `are ${stride * height}`,
    );
  }
}

function checkRgba(where, image) {
  const { data, width, height } = image;
  checkBytes(where, 'data', data);
  checkCount(where, 'width', width);
  checkCount(where, 'height', height);
  if (data.length !== width * height * 4) {
    throw new RangeError(
      `${where}: data holds ${data.length} bytes, but a ${width} x ${height} RGBA image ` +
        `has ${width * height * 4}`,
    );
  }
}

// detail says what was being done when memory ran out.
function outOfMemory(detail) {
  const error = new Error(`reverse-video: memory ran out ${detail}`);
  error.code = 'REVERSE_NO_MEMORY';
  return error;
}

async function wasmBytes(location) {
  const url = location instanceof URL ? location : new URL(location, import.meta.url);
  if (url.protocol === 'file:') {
    const { readFile } = await import('node:fs/promises');
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) {
    throw new Error(`reverse-video: ${url} could not be fetched (HTTP ${response.status})`);
  }
  return response.arrayBuffer();
}

function compile(location) {
  const key = String(location);
  let module = compiled.get(key);
  if (module === undefined) {
    module = wasmBytes(location).then((bytes) => WebAssembly.compile(bytes));
    compiled.set(key, module);
    module.catch(() => compiled.delete(key));
  }
  return module;
}

// A copy of a view of the module's memory. A new array filled with set()
// is used, not slice(): on a 1 MB page under Node 20 slice() took about
// 1 ms, set() about 0.1 ms.
function copyOf(view) {
  const copy = new Uint8Array(view.length);
  copy.set(view);
  return copy;
}

// Pixel value of an unpacked RGBA pixel, as one 32-bit word in the
// platform's byte order: black ink, white paper, both opaque.
const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
const INK_WORD = LITTLE_ENDIAN ? 0xff000000 : 0x000000ff;
const PAPER_WORD = 0xffffffff;

/**
 * The handle that load() returns. Its methods run synchronously and may be
 * called any number of times. Calls share only the compiled module and,
 * while it stays at its starting size, the module's instance, of whose
 * memory each call frees all it took.
 */
export class ReverseVideo {
  #module;
  #memoryLimit;
  #instance = null;

  /** @internal use load() */
  constructor(token, module, memoryLimit, simd) {
    if (token !== HANDLE_TOKEN) {
      throw new TypeError('ReverseVideo: handles are made by load(), not by new');
    }
    this.#module = module;
    this.#memoryLimit = memoryLimit;
    /** True when this handle runs the SIMD build of the module. */
    this.simd = simd;
    Object.freeze(this);
  }

  /** Bytes of module memory held now: 0 between calls, or 16 MiB when kept. */
  get memoryBytes() {
    return this.#instance === null ? 0 : this.#instance.memory.buffer.byteLength;
  }

  #instantiate() {
    const memory = new WebAssembly.Memory({
      initial: INITIAL_MEMORY / WASM_PAGE,
      maximum: this.#memoryLimit / WASM_PAGE,
    });
    const instance = new WebAssembly.Instance(this.#module, {
      env: { memory, emscripten_notify_memory_growth() {} },
    });
    instance.exports._initialize();
    return { memory, exports: instance.exports };
  }

  // Runs work(instance) on this handle's instance, making one when there
  // is none, and drops the instance afterwards when its memory grew or the
  // work failed, so that nothing is kept beyond the starting 16 MiB and no
  // failed call's state reaches the next call.
  #run(work) {
    const instance = this.#instance ?? this.#instantiate();
    this.#instance = instance;
    let kept = false;
    try {
      const result = work(instance);
      kept = instance.memory.buffer.byteLength === INITIAL_MEMORY;
      return result;
    } finally {
      if (!kept) this.#instance = null;
    }
  }

  // Copies bytes into a fresh block of the module's memory.
  static #copyIn(instance, bytes, what) {
    const at = instance.exports.malloc(Math.max(bytes.length, 1));
    if (at === 0) throw outOfMemory(`copying ${what} (${bytes.length} bytes) into WebAssembly`);
    new Uint8Array(instance.memory.buffer, at, bytes.length).set(bytes);
    return at;
  }

  // Runs the library on the packed page at `at` and returns its blocks;
  // throws when the library reports that memory ran out.
  static #correctAt(instance, at, width, height, stride, maxRegions) {
    const { exports } = instance;
    const out = exports.malloc(8);
    if (out === 0) throw outOfMemory('before the call');
    try {
      const regions = exports.reverse_correct_packed(at, width, height, stride, maxRegions, out);
      const [result, count] = new Int32Array(instance.memory.buffer, out, 2);
      try {
        if (regions === 0 || result !== REVERSE_OK) {
          throw outOfMemory(`correcting a ${width} x ${height} page (result ${result})`);
        }
        const rects = new Int32Array(instance.memory.buffer, regions, count * 4);
        const blocks = [];
        for (let i = 0; i < count; i++) {
          blocks.push({
            left: rects[4 * i],
            top: rects[4 * i + 1],
            right: rects[4 * i + 2],
            bottom: rects[4 * i + 3],
          });
        }
        return blocks;
      } finally {
        exports.free(regions);
      }
    } finally {
      exports.free(out);
    }
  }

  // Runs the library on a copy of the packed page in the module's memory;
  // deliver(view) takes the corrected bytes out of it once the call has
  // succeeded (a view of the module's memory, valid only until it returns).
  #packed(bits, width, height, stride, maxRegions, deliver) {
    return this.#run((instance) => {
      const at = ReverseVideo.#copyIn(instance, bits, 'the page');
      try {
        const blocks = ReverseVideo.#correctAt(instance, at, width, height, stride, maxRegions);
        return { blocks, bits: deliver(new Uint8Array(instance.memory.buffer, at, bits.length)) };
      } finally {
        instance.exports.free(at);
      }
    });
  }

  /**
   * Corrects a page and returns the corrected copy with the blocks found;
   * the input is left as it was.
   *
   * @param {ImageData | {data, width, height} | {bits, width, height, stride}} image
   * @param {{maxRegions?: number}} [options]
   */
  correct(image, options) {
    const where = 'correct';
    const { maxRegions = 64 } = checkOptions(options, ['maxRegions'], where);
    checkCount(where, 'maxRegions', maxRegions);
    if (image === null || typeof image !== 'object') {
      throw new TypeError(
        `${where}: image must be ImageData, an RGBA image { data, width, height } or a ` +
          `packed page { bits, width, height, stride }, got ${describe(image)}`,
      );
    }
    if ('bits' in image) {
      const { bits, width, height, stride } = image;
      checkPacked(where, bits, width, height, stride);
      const result = this.#packed(bits, width, height, stride, maxRegions, copyOf);
      return { image: { bits: result.bits, width, height, stride }, blocks: result.blocks };
    }
    if ('data' in image) {
      checkRgba(where, image);
      return this.#rgba(image, maxRegions);
    }
    throw new TypeError(
      `${where}: image has neither data (an RGBA image) nor bits (a packed page)`,
    );
  }

  #rgba(image, maxRegions) {
    const { data, width, height } = image;
    const stride = Math.ceil(width / 8);
    const { bits, blocks } = this.#run((instance) => {
      const { exports } = instance;
      const bytes = () => new Uint8Array(instance.memory.buffer);
      const allocate = (size, what) => {
        const at = exports.malloc(Math.max(size, 1));
        if (at === 0) throw outOfMemory(`${what} (${size} bytes)`);
        return at;
      };
      let greyAt = 0;
      let bandAt = 0;
      let bitsAt = 0;
      try {
        // The RGBA rows go in a band at a time and come out as the tool's
        // grey levels, so that the whole RGBA image is never in the
        // module's memory; then the tool's threshold packs the page.
        greyAt = allocate(width * height, 'for the grey levels of the RGBA image');
        const rowBytes = 4 * width;
        const bandRows = Math.max(1, Math.min(height, Math.floor(RGBA_BAND_BYTES / rowBytes)));
        bandAt = allocate(bandRows * rowBytes, 'for a band of RGBA rows');
        for (let y = 0; y < height; y += bandRows) {
          const rows = Math.min(bandRows, height - y);
          bytes().set(data.subarray(y * rowBytes, (y + rows) * rowBytes), bandAt);
          if (!exports.reverse_rgba_to_grey(bandAt, width, rows, greyAt + y * width)) {
            throw new Error(`reverse-video: the grey conversion refused a ${width} x ${rows} band`);
          }
        }
        exports.free(bandAt);
        bandAt = 0;
        bitsAt = allocate(stride * height, 'for the binarised page');
        if (exports.reverse_pack_grey(greyAt, width, height, bitsAt, stride) < 0) {
          throw new Error(`reverse-video: the threshold refused a ${width} x ${height} page`);
        }
        exports.free(greyAt);
        greyAt = 0;
        const found = ReverseVideo.#correctAt(instance, bitsAt, width, height, stride, maxRegions);
        const packed = copyOf(new Uint8Array(instance.memory.buffer, bitsAt, stride * height));
        return { bits: packed, blocks: found };
      } finally {
        exports.free(greyAt);
        exports.free(bandAt);
        exports.free(bitsAt);
      }
    });
    const output = unpack(bits, width, height, stride, data instanceof Uint8Array);
    const corrected =
      typeof ImageData === 'function' && image instanceof ImageData
        ? new ImageData(output, width, height)
        : { data: output, width, height };
    return { image: corrected, blocks };
  }

  /**
   * Corrects a packed page in place and returns the blocks found. The bits
   * are written only when the call succeeds.
   *
   * @param {Uint8Array} bits height rows of stride bytes, a set bit is ink
   * @param {number} width @param {number} height @param {number} stride
   * @param {{maxRegions?: number}} [options]
   */
  correctPacked(bits, width, height, stride, options) {
    const where = 'correctPacked';
    const { maxRegions = 64 } = checkOptions(options, ['maxRegions'], where);
    checkCount(where, 'maxRegions', maxRegions);
    checkPacked(where, bits, width, height, stride);
    // Straight from the module's memory into the caller's array: no array
    // is made on the way, so a loop of calls leaves the collector nothing.
    return this.#packed(bits, width, height, stride, maxRegions, (view) => bits.set(view)).blocks;
  }
}

// A packed page as opaque RGBA: ink black, paper white.
function unpack(bits, width, height, stride, asUint8Array) {
  const output = asUint8Array
    ? new Uint8Array(width * height * 4)
    : new Uint8ClampedArray(width * height * 4);
  const words = new Uint32Array(output.buffer);
  for (let y = 0; y < height; y++) {
    const row = y * stride;
    const first = y * width;
    for (let x = 0; x < width; x++) {
      const ink = (bits[row + (x >> 3)] >> (7 - (x & 7))) & 1;
      words[first + x] = ink ? INK_WORD : PAPER_WORD;
    }
  }
  return output;
}

/**
 * Compiles the module (once per location) and returns a handle.
 *
 * @param {{simd?: boolean, memoryLimit?: number, wasm?: string | URL}} [options]
 * @returns {Promise<ReverseVideo>}
 */
export async function load(options) {
  const where = 'load';
  const { simd, memoryLimit = MAXIMUM_MEMORY, wasm } = checkOptions(
    options,
    ['simd', 'memoryLimit', 'wasm'],
    where,
  );
  if (simd !== undefined && typeof simd !== 'boolean') {
    throw new TypeError(`${where}: simd must be true or false, got ${describe(simd)}`);
  }
  if (typeof memoryLimit !== 'number') {
    throw new TypeError(`${where}: memoryLimit must be a number, got ${describe(memoryLimit)}`);
  }
  if (
    !Number.isInteger(memoryLimit) ||
    memoryLimit % WASM_PAGE !== 0 ||
    memoryLimit < INITIAL_MEMORY ||
    memoryLimit > MAXIMUM_MEMORY
  ) {
    throw new RangeError(
      `${where}: memoryLimit must be a multiple of 65536 from ${INITIAL_MEMORY} to ` +
        `${MAXIMUM_MEMORY} bytes, got ${memoryLimit}`,
    );
  }
  if (wasm !== undefined && typeof wasm !== 'string' && !(wasm instanceof URL)) {
    throw new TypeError(`${where}: wasm must be a URL or a string, got ${describe(wasm)}`);
  }
  const useSimd = simd ?? simdSupported();
  if (useSimd && !simdSupported()) {
    throw new Error(`${where}: this engine has no WebAssembly SIMD; use simd: false`);
  }
  // Written out as two literal URLs, which bundlers recognise and copy.
  const location =
    wasm ??
    (useSimd
      ? new URL('../wasm/reverse-video.wasm', import.meta.url)
      : new URL('../wasm/reverse-video-portable.wasm', import.meta.url));
  const module = await compile(location);
  return new ReverseVideo(HANDLE_TOKEN, module, memoryLimit, useSimd);
}
