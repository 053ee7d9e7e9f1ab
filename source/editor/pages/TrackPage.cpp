// The TRACK page: the selected track's whole sound on one screen, from instrument to routing.
#include "editor/pages/TrackPage.h"

#include "editor/Ctx.h"
#include "editor/Knob.h"
#include "editor/pages/Btn.h"
#include "editor/pages/ChoiceBox.h"
#include "editor/pages/CurveView.h"
#include "editor/pages/SampleDialog.h"
#include "editor/pages/TrackMenus.h"
#include "editor/pages/TrackPageTables.h"
#include "editor/pages/TrackPreviews.h"
#include "editor/pages/WaveView.h"
#include "model/Instruments.h"

#include <algorithm>
#include <vector>

namespace trvui
{
namespace
{
using P = trv::TrackParam::Id;

// Builds the selected track's page in the constructor, as five columns from sound to routing.
// Knobs and choice boxes are bound to parameters through the context, while titles, menus and
// graphs get callbacks that look up the selected track and its values when called. Two readings
// are in use: the shown value for menus and graphs, and the track's own instrument for the sound
// title and caption.
constexpr int kSamplesPage = 5;

const char* const kLoadHelp = "Load an audio file into the pool and play it on this track.";
const char* const kPoolHelp = "Open the sample pool: 64 slots, sampling and resampling.";
const char* const kLfoNote = "Each track has its own LFO with 29 shapes. AMOUNT is the LFO knob on the faceplate; "
                             "turn it left to invert.";
const char* const kLocksNote = "LOCKS: right-click a pad to pick a step. Any knob you then turn on this page is "
                               "locked to that step only (shown in yellow). Right-click a yellow knob to remove "
                               "its lock.\n\nRight-click any knob to reset it. Hold Shift for fine moves.";

// Parameters are floats even when they number a choice; turning them into indexes in one place
// keeps menus, graphs and the pool lookup in agreement.
int indexOf (float v)
{
    return (int) roundAway (v);
}

trv::Engine kindOf (int instrument)
{
    return trv::instrument (instrument).engine;
}
} // namespace

juce::String soundCaption (int instrument)
{
    const auto& inst = trv::instrument (instrument);
    juce::StringArray labels;
    // A macro without a label adds an empty text, so the labels after it keep their place between
    // the slashes.
    for (const auto& m : inst.macros)
        labels.add (juce::String::fromUTF8 (m.label != nullptr ? m.label : ""));
    // The kind is used as an index, so the description table must follow the order of trv::Engine.
    return juce::String (kKindDescriptions[static_cast<int> (inst.engine)]) + "\n\nMacros:  "
           + labels.joinIntoString ("  /  ");
}

TrackPage::TrackPage (Ctx& c, std::function<void (int)> onPage) : Page (c)
{
    // The track's own instrument, not a lock on the picked step, names the sound.
    const auto ownInstrument = [this] { return indexOf (ctx.proc->trackRaw[ctx.selectedTrack()][P::inst]->load()); };
    // The callbacks below hold this lambda by value, because they outlive the constructor; a
    // reference to it would dangle.
    const auto shown = [this] (int k) { return ctx.shownValue (ctx.selectedTrack(), k); };
    const auto knob = [this] (int x, int y, int k)
    { add<Knob> ({ x, y, 64, 74 }, ctx, ctx.selBind (k), Knob::OnPage); };
    const auto choice = [this] (int x, int y, int w, int k)
    { return add<ChoiceBox> ({ x, y, w, 36 }, ctx, ctx.selBind (k)); };

    section ("SOUND", 0, 338, 0, 346, [this, ownInstrument]
             {
                 return "SOUND  -  TRACK " + juce::String (ctx.selectedTrack() + 1) + "  /  "
                        + juce::String (trv::engineName (kindOf (ownInstrument()))).toUpperCase();
             });
    choice (10, 22, 190, P::inst)->fillMenu = [] (juce::PopupMenu& m, int cur) { fillInstrumentMenu (m, cur); };
    // Mutation names depend on the kind of instrument, so the shown instrument is looked up each
    // time the menu is filled.
    choice (208, 22, 120, P::mut)->fillMenu = [shown] (juce::PopupMenu& m, int cur)
    { fillMutationMenu (m, kindOf (indexOf (shown (P::inst))), cur); };
    const int sound[] = { P::a, P::b, P::c, P::pitch, P::decay };
    // Five knobs of 64 px starting at 10 end at 330, inside the section's 338.
    for (int i = 0; i < 5; ++i)
        knob (10 + 64 * i, 64, sound[i]);
    choice (10, 144, 190, P::sample);
    add<Btn> ({ 208, 157, 58, 24 }, "LOAD...", kLoadHelp)->onClick = [this] { loadSampleDialog (ctx, -1, true); };
    // onPage is moved into this callback and must not be used later in the constructor.
    add<Btn> ({ 270, 157, 58, 24 }, "POOL", kPoolHelp)->onClick = [onPage = std::move (onPage)]
    {
        // Calling an empty std::function throws, hence the test. The number passed on has to match
        // the receiver's page order.
        if (onPage)
            onPage (kSamplesPage);
    };
    add<WaveView> (
        { 10, 190, 318, 146 },
        [this, shown]() -> trv::SamplePtr
        {
            // A track whose kind plays no sample gives an empty pointer, whatever its sample
            // parameter holds.
            if (! playsSampleKind (ctx, ctx.selectedTrack()))
                return {};
            // The clamp keeps a value outside the pool from indexing past its slots.
            return ctx.proc->pool[(size_t) juce::jlimit (0, trv::DrumEngine::kPoolSlots - 1, indexOf (shown (P::sample)))];
        },
        [ownInstrument] { return soundCaption (ownInstrument()); });

    section ("LAYER", 346, 160, 0, 186);
    choice (356, 22, 140, P::layinst)->fillMenu = [] (juce::PopupMenu& m, int cur) { fillLayerMenu (m, cur); };
    // The layer value is 0 for off and otherwise 1 + the instrument, so 5 means instrument 4.
    // Raising 0 to 1 before subtracting makes off use instrument 0 instead of looking up -1.
    choice (356, 62, 140, P::laymut)->fillMenu = [shown] (juce::PopupMenu& m, int cur)
    { fillMutationMenu (m, kindOf (std::max (indexOf (shown (P::layinst)), 1) - 1), cur); };
    knob (358, 106, P::laylevel);
    knob (430, 106, P::laypitch);

    section ("INSERT FX", 346, 160, 194, 152);
    choice (356, 216, 140, P::instype);
    knob (358, 262, P::insamt);
    knob (430, 262, P::insparam);

    section ("FILTER  /  AMP", 514, 272, 0, 346);
    choice (524, 22, 120, P::flttype);
    // Upper row cutoff, res, fltenv, fltdec; lower row drive, atk, hold, velsens.
    const int filterAmp[2][4] = { { P::cutoff, P::res, P::fltenv, P::fltdec }, { P::drive, P::atk, P::hold, P::velsens } };
    // The table is indexed by row first. Column 3 of row 1, velsens, lands at x = 522 + 192 = 714
    // and y = 64 + 82 = 146, ending at 220, above the curve at 232.
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 2; ++row)
            knob (522 + 64 * col, 64 + 82 * row, filterAmp[row][col]);
    // The second function lists the same three values the curve function reads. A curve that comes
    // to depend on another parameter needs it in both.
    add<CurveView> (
        { 524, 232, 252, 104 },
        [shown] (float x) { return filterResponse (indexOf (shown (P::flttype)), shown (P::res), shown (P::cutoff), x); },
        [shown] { return std::vector<float> { (float) indexOf (shown (P::flttype)), shown (P::res), shown (P::cutoff) }; },
        "FILTER");

    section ("LFO", 794, 272, 0, 346);
    choice (804, 22, 150, P::lfowave);
    choice (962, 22, 94, P::lfodest);
    // The preview depends on the wave alone, so amount, rate and sync are not listed.
    add<CurveView> (
        { 804, 66, 252, 74 }, [shown] (float x) { return lfoPreview (indexOf (shown (P::lfowave)), x); },
        [shown] { return std::vector<float> { (float) indexOf (shown (P::lfowave)) }; }, "2 CYCLES");
    knob (804, 150, P::lfoamt);
    knob (868, 150, P::lforate);
    choice (940, 150, 116, P::lfosync);
    choice (940, 190, 116, P::lfomode);
    note (kLfoNote, { 804, 240, 252, 96 }, 11.5f, false);

    section ("MIX  /  ROUTING", 1074, 266, 0, 346);
    const int mix[] = { P::vol, P::pan, P::fx1, P::fx2 };
    // The last of the four ends at 1080 + 256 = 1336, just inside the section's right edge at
    // 1340.
    for (int i = 0; i < 4; ++i)
        knob (1080 + 64 * i, 22, mix[i]);
    choice (1084, 106, 118, P::choke);
    choice (1212, 106, 118, P::out);
    note (kLocksNote, { 1084, 156, 246, 180 }, 11.5f, false);
}
} // namespace trvui
