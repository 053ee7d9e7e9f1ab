// Every editor test runs with JUCE's message manager and GUI (under Xvfb), and HOME at a fresh folder.
// A host handles X errors; JUCE installs its own handler only in a standalone app, and without any, Xlib
// ends the process on the first one, such as a window-manager property that a bare Xvfb lacks.
#include "plugin/JuceEnvironment.h"

#include <dlfcn.h>

namespace
{
class EditorEnvironment : public JuceEnvironment
{
public:
    void SetUp() override
    {
        JuceEnvironment::SetUp();
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
            if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
                set ([] (void*, void*) { return 0; });
    }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new EditorEnvironment);
} // namespace
