// The SETTINGS page: host sync and MIDI out, the clock knobs, the controller link menu, the project commands,
// the current kit's name, copy, paste and reset, the hand-over of the main knobs to the host, the guide.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/pages/Page.h"

namespace trvui
{
class SettingsPage : public Page
{
public:
    explicit SettingsPage (Ctx& ctx);
    ~SettingsPage() override;

    // After every refresh: shows the current kit's name unless the name is being typed.
    void update() override;
    // Writes the typed name into the kit that was shown when typing began. Return and focus loss.
    void commitName();
    // The MIDI controller link menu.
    void controllerMenu();

private:
    juce::TextEditor nameEditor;
    // The kit whose name the editor was last given: the kit a typed name belongs to.
    int shownKit = -1;

    void newProject();
    void saveProject();
    // The file the chooser answered with, written as a project file once overwriting it is agreed to.
    void saveChosen (const juce::File& chosen);
    void writeProject (const juce::File& target);
    void loadProject();
    void loadChosen (const juce::File& file);
    void copyKit();
    void pasteKit();
    void initKit();
};
} // namespace trvui
