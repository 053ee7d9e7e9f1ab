// Writes the fuzzer's starting corpus into the folder given: the states of a default and an edited project.
#include "plugin/EditedProject.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto wav = folder.getParentDirectory().getChildFile ("seed.wav");
    writeTestWav (wav);

    TarvikProcessor fresh;
    TarvikProcessor edited;
    editEverything (edited, wav);
    const auto write = [&] (const char* name, TarvikProcessor& p) {
        const auto state = stateOf (p);
        return folder.getChildFile (name).replaceWithData (state.getData(), state.getSize());
    };
    const bool ok = write ("default.state", fresh) && write ("edited.state", edited);
    return ok ? 0 : 1;
}
