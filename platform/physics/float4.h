#pragma once

// Four floats side by side, for the tests that look at four boxes at once: SSE2 on x86-64,
// WebAssembly SIMD128 in the browser, plain code elsewhere or when the build turns SIMD off
// (the SNAPFIT_SIMD option). Each implementation gives the same bits for the same inputs, so a
// query walks the same nodes and finds the same hit in every build: each arithmetic operation
// is one IEEE operation per lane, rounded once (and never fused, as the build pins), and Min
// and Max pick the same operand as SSE2's minps/maxps on ties and NaNs (the first operand only
// when it is strictly smaller or larger, else the second).
//
// Float4Plain is always there, under its own name, so that the vector code can be held
// against it; Float4 is the one the build uses.

#include <cstdint>

#if defined(SNAPFIT_SIMD) && SNAPFIT_SIMD
#if defined(__SSE2__)
#include <emmintrin.h>
#define SNAPFIT_FLOAT4_SSE2 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define SNAPFIT_FLOAT4_WASM 1
#else
#error                                                                                                       \
    "SNAPFIT_SIMD is on but the target has neither SSE2 nor WebAssembly SIMD128 (configure with -DSNAPFIT_SIMD=OFF)"
#endif
#endif

namespace engine::physics {

/// Four lanes of plain floats.
struct Float4Plain {
    /// Four lanes of a comparison's outcome, each all ones or all zeros as in a vector
    /// register, so that the compiler combines them without a jump.
    struct Mask {
        std::uint32_t lane[4];
        static Mask All() { return {{~0u, ~0u, ~0u, ~0u}}; }
        friend Mask operator&(Mask a, Mask b) {
            return {
                {a.lane[0] & b.lane[0], a.lane[1] & b.lane[1], a.lane[2] & b.lane[2], a.lane[3] & b.lane[3]}};
        }
        /// Lane k's outcome as bit k.
        friend int Bits(Mask m) {
            return static_cast<int>((m.lane[0] >> 31) | (m.lane[1] >> 31) << 1 | (m.lane[2] >> 31) << 2 |
                                    (m.lane[3] >> 31) << 3);
        }
    };

    float lane[4];

    /// From four floats in a row (any alignment).
    static Float4Plain Load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
    static Float4Plain Splat(float x) { return {{x, x, x, x}}; }
    void Store(float* p) const {
        for (int k = 0; k < 4; ++k) p[k] = lane[k];
    }

    friend Float4Plain operator+(Float4Plain a, Float4Plain b) {
        return {{a.lane[0] + b.lane[0], a.lane[1] + b.lane[1], a.lane[2] + b.lane[2], a.lane[3] + b.lane[3]}};
    }
    friend Float4Plain operator-(Float4Plain a, Float4Plain b) {
        return {{a.lane[0] - b.lane[0], a.lane[1] - b.lane[1], a.lane[2] - b.lane[2], a.lane[3] - b.lane[3]}};
    }
    friend Float4Plain operator*(Float4Plain a, Float4Plain b) {
        return {{a.lane[0] * b.lane[0], a.lane[1] * b.lane[1], a.lane[2] * b.lane[2], a.lane[3] * b.lane[3]}};
    }
    /// `a` where it is strictly smaller, else `b` (so `b` on a tie of zeros or a NaN).
    friend Float4Plain Min(Float4Plain a, Float4Plain b) {
        Float4Plain r;
        for (int k = 0; k < 4; ++k) r.lane[k] = a.lane[k] < b.lane[k] ? a.lane[k] : b.lane[k];
        return r;
    }
    /// `a` where it is strictly larger, else `b`.
    friend Float4Plain Max(Float4Plain a, Float4Plain b) {
        Float4Plain r;
        for (int k = 0; k < 4; ++k) r.lane[k] = a.lane[k] > b.lane[k] ? a.lane[k] : b.lane[k];
        return r;
    }
    /// False in a lane where either is a NaN.
    friend Mask operator<=(Float4Plain a, Float4Plain b) {
        Mask m;
        for (int k = 0; k < 4; ++k) m.lane[k] = 0u - static_cast<std::uint32_t>(a.lane[k] <= b.lane[k]);
        return m;
    }
    /// `ifSet` in the lanes the mask holds, `ifClear` in the others.
    friend Float4Plain Select(Mask m, Float4Plain ifSet, Float4Plain ifClear) {
        Float4Plain r;
        for (int k = 0; k < 4; ++k) r.lane[k] = m.lane[k] != 0 ? ifSet.lane[k] : ifClear.lane[k];
        return r;
    }
};

#if SNAPFIT_FLOAT4_SSE2
/// Four lanes in an SSE2 register.
struct Float4Sse2 {
    struct Mask {
        __m128 bits; // each lane all ones or all zeros
        static Mask All() { return {_mm_castsi128_ps(_mm_set1_epi32(-1))}; }
        friend Mask operator&(Mask a, Mask b) { return {_mm_and_ps(a.bits, b.bits)}; }
        friend int Bits(Mask m) { return _mm_movemask_ps(m.bits); }
    };

    __m128 v;

    static Float4Sse2 Load(const float* p) { return {_mm_loadu_ps(p)}; }
    static Float4Sse2 Splat(float x) { return {_mm_set1_ps(x)}; }
    void Store(float* p) const { _mm_storeu_ps(p, v); }

    friend Float4Sse2 operator+(Float4Sse2 a, Float4Sse2 b) { return {_mm_add_ps(a.v, b.v)}; }
    friend Float4Sse2 operator-(Float4Sse2 a, Float4Sse2 b) { return {_mm_sub_ps(a.v, b.v)}; }
    friend Float4Sse2 operator*(Float4Sse2 a, Float4Sse2 b) { return {_mm_mul_ps(a.v, b.v)}; }
    friend Float4Sse2 Min(Float4Sse2 a, Float4Sse2 b) { return {_mm_min_ps(a.v, b.v)}; }
    friend Float4Sse2 Max(Float4Sse2 a, Float4Sse2 b) { return {_mm_max_ps(a.v, b.v)}; }
    friend Mask operator<=(Float4Sse2 a, Float4Sse2 b) { return {_mm_cmple_ps(a.v, b.v)}; }
    friend Float4Sse2 Select(Mask m, Float4Sse2 ifSet, Float4Sse2 ifClear) {
        return {_mm_or_ps(_mm_and_ps(m.bits, ifSet.v), _mm_andnot_ps(m.bits, ifClear.v))};
    }
};
using Float4 = Float4Sse2;
inline constexpr const char* FLOAT4_KIND = "SSE2";
#elif SNAPFIT_FLOAT4_WASM
/// Four lanes in a WebAssembly v128.
struct Float4Wasm {
    struct Mask {
        v128_t bits; // each lane all ones or all zeros
        static Mask All() { return {wasm_i32x4_splat(-1)}; }
        friend Mask operator&(Mask a, Mask b) { return {wasm_v128_and(a.bits, b.bits)}; }
        friend int Bits(Mask m) { return static_cast<int>(wasm_i32x4_bitmask(m.bits)); }
    };

    v128_t v;

    static Float4Wasm Load(const float* p) { return {wasm_v128_load(p)}; }
    static Float4Wasm Splat(float x) { return {wasm_f32x4_splat(x)}; }
    void Store(float* p) const { wasm_v128_store(p, v); }

    friend Float4Wasm operator+(Float4Wasm a, Float4Wasm b) { return {wasm_f32x4_add(a.v, b.v)}; }
    friend Float4Wasm operator-(Float4Wasm a, Float4Wasm b) { return {wasm_f32x4_sub(a.v, b.v)}; }
    friend Float4Wasm operator*(Float4Wasm a, Float4Wasm b) { return {wasm_f32x4_mul(a.v, b.v)}; }
    // pmin(x, y) is `y < x ? y : x`: with the operands swapped, SSE2's choice on ties and NaNs.
    friend Float4Wasm Min(Float4Wasm a, Float4Wasm b) { return {wasm_f32x4_pmin(b.v, a.v)}; }
    friend Float4Wasm Max(Float4Wasm a, Float4Wasm b) { return {wasm_f32x4_pmax(b.v, a.v)}; }
    friend Mask operator<=(Float4Wasm a, Float4Wasm b) { return {wasm_f32x4_le(a.v, b.v)}; }
    friend Float4Wasm Select(Mask m, Float4Wasm ifSet, Float4Wasm ifClear) {
        return {wasm_v128_bitselect(ifSet.v, ifClear.v, m.bits)};
    }
};
using Float4 = Float4Wasm;
inline constexpr const char* FLOAT4_KIND = "WebAssembly SIMD128";
#else
using Float4 = Float4Plain;
inline constexpr const char* FLOAT4_KIND = "plain";
#endif

} // namespace engine::physics
