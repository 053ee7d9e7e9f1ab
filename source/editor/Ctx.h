// The editor's binding context: the way to processor and engine, the editor's own state, the shown
// track's sequence, the display's two messages, the project edits made under the engine's lock and the
// binding factories.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "editor/Bind.h"
#include "model/DrumData.h"
#include "plugin/DrumProcessor.h"

namespace trvui
{
// What the 64 pads show and do (Ctx::padMode).
namespace PadMode
{
enum Id : int
{
    Steps = 0,
    Patterns = 1,
    Kits = 2,
    Songs = 3
};
} // namespace PadMode

class Ctx
{
public:
    explicit Ctx (TarvikProcessor& processor);
    ~Ctx();

    TarvikProcessor* proc;
    trv::DrumEngine* engine;
    int pickedStep = -1;
    int padMode = PadMode::Steps;
    bool alt = false;
    bool muteMode = false;
    int page = -1;
    int poolSlot = 0;
    float randDensity = 0.4f;
    float eucHits = 5.0f;
    float eucRotate = 0.0f;
    float beatStyle = 0.0f;
    float beatComplexity = 0.5f;
    trv::TrackSeq seq;
    int patLen = 16;
    int selSerial = 0;
    juce::String valueLabel;
    juce::String valueText;
    juce::String toastText;
    juce::uint32 valueTime = 0;
    juce::uint32 toastTime = 0;
    std::unique_ptr<juce::FileChooser> chooser;
    // Ask for one existing file (openFile) or a file to write (saveFile), starting at start (a folder or a
    // file; none when empty), and answer later on the message thread, with an empty file when nothing was
    // chosen. saveFile does not warn about an existing file: the caller works out the file it really writes
    // and asks through confirm. The defaults launch a native chooser held in chooser (replacing the one
    // before); a test puts its own answers here.
    using FileAnswer = std::function<void (const juce::File&)>;
    using FileRequest =
        std::function<void (const juce::String& title, const juce::File& start, const juce::String& filter, FileAnswer answer)>;
    FileRequest openFile, saveFile;
    // Asks a yes-or-no question (yes being the button named action) and answers later, true for yes.
    std::function<void (const juce::String& title, const juce::String& question, const juce::String& action,
                        std::function<void (bool)> answer)>
        confirm;
    int shownTrack = -1;

    // Message slots of the display.
    void toast (const juce::String& text);
    void showValue (const juce::String& label, const juce::String& text);
    // Opens file as the project and says so, or says why it could not.
    void loadProject (const juce::File& file);

    // The engine's selected track and current pattern, clamped to 0..7 and 0..63.
    int selectedTrack() const;
    int currentPattern() const;

    // True while pickedStep names a step of track's sequence in seq: a step is picked, track is the
    // selected track and seq still shows that track (a change from outside is seen only at the next tick).
    bool pickApplies (int track) const;
    // The lock of track parameter k on the picked step of track, from seq; null when there is none.
    const trv::ParamLock* lockOf (int track, int k) const;
    // Track parameter k of track as shown: its lock on the picked step, else its raw value.
    float shownValue (int track, int k) const;

    // Copies the selected track's sequence of the current pattern into seq (one copy under the lock).
    void reloadSeq();
    void selectTrack (int track);
    // Applies edit to the selected track's sequence of the current pattern under the lock, then reloads.
    void editTrack (const std::function<void (trv::TrackSeq&)>& edit);
    // Removes param's lock from the picked step of track, in the project and in seq.
    void clearLock (int track, int param);

    // Binding factories.
    Bind trackBind (std::function<int()> track, int k);
    Bind fixedBind (int track, int k);
    Bind selBind (int k);
    Bind globalBind (int g);
    Bind custom (const juce::String& name, const juce::String& label, float min, float max, float def,
                 bool integer, std::function<float()> get, std::function<void (float)> set,
                 std::function<juce::String (float)> text, const juce::String& help);

    // The value text of track parameter k of track at value v.
    juce::String trackText (int track, int k, float v) const;

    JUCE_DECLARE_NON_COPYABLE (Ctx)
};
} // namespace trvui
