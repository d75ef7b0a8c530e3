// Window handles of our backends: small numbers, never reused, that name a
// live window. Anything posted to a handle that is not (or no longer) in the
// table finds nothing, which is how a late notice gets lost without harm.
#pragma once

#include "platform/win32.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

template <typename Window>
class HandleRegistry {
public:
    HWND Add(Window window)
    {
        std::lock_guard<std::mutex> guard(lock_);
        HWND handle = reinterpret_cast<HWND>(nextHandle_++);
        windows_.emplace(handle, window);
        return handle;
    }

    void Remove(HWND handle)
    {
        std::lock_guard<std::mutex> guard(lock_);
        windows_.erase(handle);
    }

    std::optional<Window> Find(HWND handle) const
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = windows_.find(handle);
        if (found == windows_.end())
            return std::nullopt;
        return found->second;
    }

    // Runs action(window) with the table locked, so the window cannot be
    // removed (and destroyed by its owner) while the action uses it.
    template <typename Action>
    bool WithWindow(HWND handle, Action action) const
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = windows_.find(handle);
        if (found == windows_.end())
            return false;
        action(found->second);
        return true;
    }

private:
    mutable std::mutex lock_;
    std::uintptr_t nextHandle_ = 0x10000;
    std::map<HWND, Window> windows_;
};
