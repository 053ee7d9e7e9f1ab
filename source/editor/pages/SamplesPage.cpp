// The SAMPLES page: the pool grid, the selected slot's waveform, loading, clearing, playing a slot on the
// selected track, and recording from the input or the master output.
#include "editor/pages/SamplesPage.h"

#include "editor/Ctx.h"
#include "editor/pages/Btn.h"
#include "editor/pages/PoolView.h"
#include "editor/pages/SampleDialog.h"
#include "editor/pages/WaveView.h"
#include "model/Instruments.h"
#include "plugin/ParamWrite.h"

namespace trvui
{
namespace
{
// One row of the constructor's table of recording buttons. pressRecorder stores source into
// recSource and the lit test compares it again, so one number serves both: 0 for the input, 1 for
// the master output.
struct RecorderButton
{
    int source;
    juce::Rectangle<int> box;
    const char* caption;
    const char* help;
};

// Arms the recorder for source while it is idle (the state stored last, since the audio thread starts on
// it), and asks a take of either source to stop while one is armed or running.
void pressRecorder (trv::DrumEngine& engine, int source)
{
    // The state is read once, so both branches judge the same value even if the audio thread
    // changes it meanwhile. With a state other than 0, 1 or 2 the press does nothing.
    const int state = engine.recState.load();
    if (state == 0)
    {
        // A stop request left over from an earlier take would otherwise still be set when the new
        // one is armed.
        engine.recStop.store (false);
        engine.recSource.store (source);
        engine.recLength.store (0);
        engine.recState.store (1);
    }
    else if (state == 1 || state == 2)
    {
        engine.recStop.store (true);
    }
}
} // namespace

SamplesPage::SamplesPage (Ctx& c) : Page (c)
{
    section ("SAMPLE POOL  -  64 SLOTS", 0, 900, 0, 346);
    add<PoolView> ({ 8, 22, 884, 318 }, ctx);

    section ("SLOT", 908, 432, 0, 346, [this] { return "SLOT " + juce::String (ctx.poolSlot + 1); });
    add<WaveView> (
        juce::Rectangle<int> { 918, 24, 412, 112 },
        [this]() -> trv::SamplePtr
        {
            // The check comes before the index, so a slot outside the pool gives an empty pointer
            // instead of reading past the array.
            if (ctx.poolSlot < 0 || ctx.poolSlot >= trv::DrumEngine::kPoolSlots)
                return {};
            return ctx.proc->pool[(size_t) ctx.poolSlot];
        },
        [] { return juce::String ("Empty slot.\nLOAD a file, drop one on the window, or record into it with the buttons below."); });

    add<Btn> ({ 918, 144, 90, 24 }, "LOAD...", "Load an audio file (WAV, AIFF, FLAC, OGG, MP3) into this slot.")->onClick = [this]
    { loadSampleDialog (ctx, ctx.poolSlot, false); };
    add<Btn> ({ 1014, 144, 70, 24 }, "CLEAR", "Empty this slot.")->onClick = [this] { ctx.proc->setPool (ctx.poolSlot, nullptr); };

    note ("PLAY THIS SLOT ON THE SELECTED TRACK AS", { 918, 180, 400, 14 }, 10.5f, true);
    // Indexed by m alongside modes, so the texts must keep the order of the names, and a new mode
    // needs a text here too.
    const char* modeHelp[] = { "One-shot / pitched playback with START, LENGTH and LO-FI macros.",
                               "Chops the sample at its transients; SLICE picks the chop, so you can lock a different slice on every step.",
                               "Time-stretches the loop to the tempo, independent of pitch." };
    for (int m = 0; m < (int) modes.size(); ++m)
    {
        auto* b = add<Btn> (juce::Rectangle<int> { 918 + 96 * m, 198, 90, 24 }, juce::String (modes[(size_t) m]).toUpperCase(), modeHelp[m]);
        b->onClick = [this, m]
        {
            // The track is looked up at the press, not when the page is built, so the button acts
            // on the selection of that moment.
            const int t = ctx.selectedTrack();
            ctx.proc->selectInstrument (t, trv::findInstrument (modes[(size_t) m]));
            trv::gestureWrite (*ctx.proc->trackParams[t][trv::TrackParam::sample], (float) ctx.poolSlot);
            ctx.toast ("Track " + juce::String (t + 1) + " plays slot " + juce::String (ctx.poolSlot + 1) + " as " + modes[(size_t) m]);
        };
    }

    note ("SAMPLING", { 918, 236, 400, 14 }, 10.5f, true);
    const RecorderButton recorders[] = {
        { 0, { 918, 254, 120, 24 }, "SAMPLE INPUT",
          "Records the audio input. It starts when sound arrives; press again to stop. The take lands in the first free slot "
          "and on the selected track." },
        { 1, { 1046, 254, 150, 24 }, "RESAMPLE PATTERN",
          "Records one pattern of the master output (with effects), starting on the next pattern start, and loads it as a "
          "stretched loop." }
    };
    for (const auto& r : recorders)
    {
        auto* b = add<Btn> (r.box, r.caption, r.help);
        // The engine pointer and r.source are captured by value, since the loop variables and the
        // local table are gone by the time a button is pressed.
        auto* engine = ctx.engine;
        b->onClick = [engine, s = r.source] { pressRecorder (*engine, s); };
        b->lit = [engine, s = r.source] { return engine->recState.load() != 0 && engine->recSource.load() == s; };
        // Calls b->lit, which therefore has to be set before a label is asked for. While one
        // source records, the other button keeps its caption, though a press on it still stops the
        // take.
        b->dynLabel = [b, caption = juce::String (r.caption)] { return b->lit() ? juce::String ("STOP") : caption; };
    }

    note ("Recordings are also saved as WAV files in the Samples folder of Music/Korvane so projects can find them again.",
          { 918, 290, 412, 50 }, 11.5f, false);
}
} // namespace trvui
