// Writes the faceplate pictures as PNG files: render-faceplate <folder> [scale].
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

#include "FaceplateShots.h"

// Exit status is 2 for bad arguments, 1 if at least one picture failed, else 0.
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: render-faceplate <output folder> [scale]\n";
        return 2;
    }
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const float scale = argc > 2 ? juce::String (argv[2]).getFloatValue() : 1.0f;
    // Text that isn't a number parses as 0 and fails the range test; the negated form also rejects
    // NaN. An existing folder is accepted.
    if (! (scale > 0.05f && scale <= 4.0f) || ! folder.createDirectory())
    {
        std::cerr << "render-faceplate: bad scale or folder\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    int failures = 0;
    {
        // The inner block destroys the editor, then the processor, while JUCE is still
        // initialised.
        TarvikProcessor processor;
        faceplate::settle (processor);
        TarvikEditor editor (processor);
        for (const auto& shot : faceplate::kShots)
        {
            const auto file = folder.getChildFile ("faceplate-" + juce::String (shot.name) + ".png");
            // FileOutputStream appends to an existing file, so an old picture must go first.
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat png;
            if (! out.openedOk() || ! png.writeImageToStream (faceplate::render (editor, shot, scale), out))
            {
                std::cerr << "render-faceplate: could not write " << file.getFullPathName() << "\n";
                // A failed picture is counted and the remaining shots still run.
                ++failures;
                continue;
            }
            std::cout << file.getFullPathName() << "\n";
        }
    }
    return failures == 0 ? 0 : 1;
}
