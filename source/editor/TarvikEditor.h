// The plug-in's window: scales the faceplate to its size, takes Esc and Space, and loads dropped files.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

#include "editor/Root.h"

class TarvikProcessor;

class TarvikEditor : public juce::AudioProcessorEditor, public juce::FileDragAndDropTarget
{
public:
    explicit TarvikEditor (TarvikProcessor& processor);
    ~TarvikEditor() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void parentHierarchyChanged() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // The faceplate, for the tests and the picture tool.
    trvui::Root& faceplate() noexcept { return *root; }

private:
    void backOut();
    bool dropSample (const juce::File& file, bool ontoTrack);

    TarvikProcessor& processor;
    std::unique_ptr<trvui::Root> root;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikEditor)
};
