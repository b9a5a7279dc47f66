#pragma once

// libc++ 14 (the browser build's library) ships coroutines only under
// std::experimental, while GCC 12's libstdc++ has the standard header. <version> comes
// first so the library has said which it is before the test (nothing else may be included yet).
#include <version>
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
#include <experimental/coroutine>
namespace engine::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace engine::co
#else
#include <coroutine>
namespace engine::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
} // namespace engine::co
#endif
