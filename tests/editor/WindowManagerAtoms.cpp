// A bare X server (Xvfb, no window manager) has never heard of the window-manager atoms, which JUCE
// looks up without creating and then writes onto every window it opens: the server rejects that and the
// process dies. Creating them before JUCE starts lets the tests open real windows (popup menus).
#include <dlfcn.h>

#include <cstdlib>
#include <initializer_list>

namespace
{
bool createWindowManagerAtoms()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return false;
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY);
    if (x11 == nullptr)
        return false;
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    if (openDisplay == nullptr || internAtom == nullptr)
        return false;
    // Kept open for the whole run: the server forgets its atoms when its last client leaves.
    static void* const display = openDisplay (nullptr);
    if (display == nullptr)
        return false;
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE" })
        internAtom (display, name, 0);
    return true;
}

[[maybe_unused]] const bool atomsCreated = createWindowManagerAtoms();
} // namespace
