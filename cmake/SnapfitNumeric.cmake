# The build's numeric contract: every build (GCC, Clang with libc++, Emscripten) computes the
# same floats, so a replay recorded by one plays the same in another.
#
# Floating-point contraction is off: where the target has a fused multiply-add (ARM, WebAssembly's
# relaxed SIMD, x86 with FMA) a compiler may otherwise fuse a product and a sum into one rounding,
# each its own way, and the sums come out different.
target_compile_options(snapfit_options INTERFACE -ffp-contract=off)

# SNAPFIT_SIMD: the four-wide float type (platform/physics/float4.h) in vector instructions, SSE2
# on x86-64 and WebAssembly SIMD128 in the browser (which needs -msimd128, and a browser with it:
# Chrome 91, Firefox 89, Safari 16.4 on). OFF gives the plain code everywhere; both compute the
# same bits.
if(EMSCRIPTEN)
  set(SNAPFIT_SIMD_KIND "WebAssembly SIMD128")
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|x64)$")
  set(SNAPFIT_SIMD_KIND "SSE2")
else()
  set(SNAPFIT_SIMD_KIND "")
endif()
if(SNAPFIT_SIMD_KIND)
  set(_snapfit_simd_default ON)
else()
  set(_snapfit_simd_default OFF)
endif()
option(SNAPFIT_SIMD "Four-wide float tests in SSE2 (x86-64) or WebAssembly SIMD128 (the browser)"
       ${_snapfit_simd_default})
if(SNAPFIT_SIMD)
  if(NOT SNAPFIT_SIMD_KIND)
    message(FATAL_ERROR "SNAPFIT_SIMD is ON, but this target (${CMAKE_SYSTEM_PROCESSOR}) has neither SSE2 "
                        "nor WebAssembly SIMD128: configure with -DSNAPFIT_SIMD=OFF")
  endif()
  target_compile_definitions(snapfit_options INTERFACE SNAPFIT_SIMD=1)
  if(EMSCRIPTEN)
    target_compile_options(snapfit_options INTERFACE -msimd128)
    target_link_options(snapfit_options INTERFACE -msimd128)
  endif()
  message(STATUS "SIMD: on (${SNAPFIT_SIMD_KIND}); floating-point contraction off")
else()
  target_compile_definitions(snapfit_options INTERFACE SNAPFIT_SIMD=0)
  message(STATUS "SIMD: off (plain code); floating-point contraction off")
endif()
