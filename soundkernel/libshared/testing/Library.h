// A library loaded for the time of a test, its exports looked up by name as
// a loading program does.
#pragma once

#include <windows.h>

#include <string>

namespace vl::test {

class TLibrary {
public:
    // A bare name is searched as the loader does (the test program's folder
    // first); a full path loads exactly that file.
    explicit TLibrary(const std::string& path) : module_(LoadLibraryA(path.c_str())) {}
    ~TLibrary() {
        if (module_) FreeLibrary(module_);
    }
    TLibrary(const TLibrary&) = delete;
    TLibrary& operator=(const TLibrary&) = delete;

    HMODULE Handle() const { return module_; }
    // The export as a function of type F; nullptr when it (or the library) is missing.
    template <class F>
    F Get(const char* name) const {
        return module_ ? reinterpret_cast<F>(GetProcAddress(module_, name)) : nullptr;
    }

private:
    HMODULE module_;
};

}  // namespace vl::test
