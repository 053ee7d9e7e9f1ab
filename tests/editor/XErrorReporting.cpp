// Under a bare X server (xvfb-run starts no window manager) the window manager's atoms don't exist, and
// JUCE 7.0.5 asks for a new window's state with atom 0 (every popup menu is such a window). Xlib's default
// handler ends the process on that error. Hosts, and JUCE's own standalone apps, install handlers that
// only report X errors; this test binary does the same before any display is opened.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>

namespace
{
int reportXError (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "X error %d of request %d (ignored, as a host would)\n", (int) event->error_code,
                  (int) event->request_code);
    return 0;
}

struct XErrorReporting
{
    XErrorReporting()
    {
        if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
            if (auto* setHandler = reinterpret_cast<XErrorHandler (*) (XErrorHandler)> (dlsym (x11, "XSetErrorHandler")))
                setHandler (reportXError);
    }
};

[[maybe_unused]] const XErrorReporting installed;
} // namespace
