// Temporary folders for tests: a scratch folder for files, and HOME pointed at a fresh folder.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

// A new empty folder under the system's temporary folder, deleted with everything in it afterwards. Its
// name is unique: test processes run side by side, and a name checked as free can be taken a moment later.
class ScratchFolder
{
public:
    explicit ScratchFolder (const char* prefix = "korvane-test")
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile (juce::String (prefix) + "-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    const juce::File folder;
};

// HOME points at a fresh folder while this lives, so the user folder is never the musician's own.
class TempHome
{
public:
    TempHome()
    {
        if (const char* old = std::getenv ("HOME"))
        {
            hadHome = true;
            oldHome = old;
        }
        setenv ("HOME", home.folder.getFullPathName().toRawUTF8(), 1);
    }
    ~TempHome()
    {
        if (hadHome)
            setenv ("HOME", oldHome.toRawUTF8(), 1);
        else
            unsetenv ("HOME");
    }

    const juce::File& folder() const { return home.folder; }

private:
    ScratchFolder home { "korvane-home" };
    bool hadHome = false;
    juce::String oldHome;
};
