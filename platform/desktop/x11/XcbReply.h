#pragma once

#include <cstdlib>
#include <memory>

namespace platform {

// An xcb reply, which the caller owns and must free() — also when it is null.
struct XcbFree {
    void operator()(void* reply) const { std::free(reply); }
};
template<typename T>
using Reply = std::unique_ptr<T, XcbFree>;

} // namespace platform
