// A value that is built once and never destroyed: the program ends, and runs
// static destructors, while factor workers may still use it. Its own
// destructor is trivial, which the Windows build checks at compile time.
#pragma once

#include <new>

template <typename T>
class NeverDestroyed {
public:
    NeverDestroyed() { new (storage_) T; }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;
    operator T&() { return *std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};
