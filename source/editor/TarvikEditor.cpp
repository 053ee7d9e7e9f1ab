// The plug-in's window: the faceplate scaled to the window, the two keys and the file drops.
#include "editor/TarvikEditor.h"

#include <algorithm>
#include <cmath>

#include "editor/ControllerLearning.h"
#include "model/Instruments.h"
#include "plugin/DrumProcessor.h"
#include "plugin/ParamWrite.h"

TarvikEditor::TarvikEditor (TarvikProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), root (std::make_unique<trvui::Root> (p))
{
    addAndMakeVisible (*root);
    setWantsKeyboardFocus (true);
    setResizable (true, true);
    // 0.7 to 1.6 times the design size.
    constexpr int w = trvui::Root::kWidth, h = trvui::Root::kHeight;
    getConstrainer()->setFixedAspectRatio (double (w) / h);
    setResizeLimits (w * 7 / 10, h * 7 / 10, w * 16 / 10, h * 16 / 10);
    setSize (1280, 749);
}

TarvikEditor::~TarvikEditor()
{
    root.reset();
}

void TarvikEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff17181a));
}

void TarvikEditor::resized()
{
    const float s = float (getWidth()) / float (trvui::Root::kWidth);
    root->setTransform (juce::AffineTransform::scale (s));
}

// Esc and Space work without a click first once a host shows the window; focus can only be taken then.
void TarvikEditor::parentHierarchyChanged()
{
    if (isShowing() && ! hasKeyboardFocus (true))
        grabKeyboardFocus();
}

bool TarvikEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        backOut();
        root->refreshAll();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        auto& engine = processor.engine;
        if (engine.playing.exchange (! engine.playing.load()))
            engine.stopVoices = true;
        return true;
    }
    return false;
}

// Esc backs out one level: a pending controller link, else the picked step, else the open page.
void TarvikEditor::backOut()
{
    auto& ctx = root->ctx;
    if (! processor.learnQueue.empty() && processor.learnQueue.front() != 0)
    {
        trvui::stopLearning (processor);
        ctx.toast ("Linking cancelled");
    }
    else if (ctx.pickedStep < 0)
    {
        ctx.page = -1;
        root->refreshAll();
    }
    else
    {
        ctx.pickedStep = -1;
    }
}

bool TarvikEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
    {
        const juce::File file (path);
        if (TarvikProcessor::isProjectFile (file)
            || processor.formatManager.findFormatForFileExtension (file.getFileExtension()) != nullptr)
            return true;
    }
    return false;
}

void TarvikEditor::filesDropped (const juce::StringArray& files, int, int)
{
    bool firstSample = true;
    for (const auto& path : files)
    {
        const juce::File file (path);
        if (TarvikProcessor::isProjectFile (file))
            root->ctx.loadProject (file);
        else if (dropSample (file, firstSample))
            firstSample = false;
    }
}

// The file goes into the first free pool slot; the first of a drop also goes onto the selected track,
// which switches to the Sampler unless it already plays a sample instrument. False when it failed.
bool TarvikEditor::dropSample (const juce::File& file, bool ontoTrack)
{
    auto& ctx = root->ctx;
    int slot = -1;
    const auto error = processor.loadSampleFile (file, slot, -1);
    if (error.isNotEmpty())
    {
        ctx.toast (error);
        return false;
    }
    ctx.poolSlot = slot;
    if (! ontoTrack)
        return true;
    const int t = std::clamp (processor.engine.selTrack.load(), 0, trv::kNumTracks - 1);
    const float inst = processor.trackRaw[t][trv::TrackParam::inst]->load();
    if (trv::instrument (int (std::nearbyint (inst))).engine != trv::Engine::Sample)
        processor.selectInstrument (t, trv::findInstrument ("Sampler"));
    trv::gestureWrite (*processor.trackParams[t][trv::TrackParam::sample], float (slot));
    ctx.toast (file.getFileName() + " loaded into slot " + juce::String (slot + 1) + " and onto track "
               + juce::String (t + 1));
    return true;
}
