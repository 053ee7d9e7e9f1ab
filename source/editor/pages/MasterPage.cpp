// The MASTER page: equaliser, compressor, filter, drive and output, every control on a global parameter.
#include "editor/pages/MasterPage.h"

#include "editor/Ctx.h"
#include "editor/Knob.h"
#include "editor/pages/Btn.h"
#include "editor/pages/ChoiceBox.h"
#include "editor/pages/CurveView.h"
#include "editor/pages/EqResponse.h"
#include "editor/pages/GrMeter.h"
#include "editor/pages/OutMeter.h"
#include "plugin/ParamWrite.h"

#include <vector>

namespace trvui
{
namespace
{
using G = trv::GlobalParam::Id;

const char* const kCompNote = "SIDECHAIN: pick a track (usually the kick) and the whole mix ducks around it. Pump mode "
                              "exaggerates it. Audio Input lets an outside signal drive the compressor.\n\n"
                              "Modes: Clean, Punch (lets the hit through), Glue, Pump, Crush.";
const char* const kOutputNote = "The master filter is one knob: left of centre is a low-pass, right is a high-pass. "
                                "DRIVE saturates the whole mix.\n\n"
                                "Signal path: tracks and sends > EQ > compressor > filter > drive > volume.\n\n"
                                "Each track can also leave on its own stereo output (TRACK page, OUTPUT): enable the "
                                "8 extra outputs in your host.";
} // namespace

// Lays out three sections side by side, 8 units apart, and fills them through add(), which hands
// the controls to the page. After this the page has no code of its own: the base class refresh
// keeps the controls current. The lambdas stored in controls copy raw, gains and g, because those
// locals are gone once the constructor returns; the captured page pointer stays good since the
// page owns the controls.
MasterPage::MasterPage (Ctx& c) : Page (c)
{
    // Reads the parameter at the moment of the call, so what is built on it follows later changes.
    const auto raw = [this] (int g) { return ctx.proc->globalRaw[g]->load(); };
    const auto knob = [this] (int x, int y, int g) { add<Knob> ({ x, y, 64, 74 }, ctx, ctx.globalBind (g), Knob::OnPage); };
    const auto onButton = [this, raw] (int x, int g, const char* help)
    {
        auto* b = add<Btn> ({ x, 4, 54, 18 }, "ON", help);
        // The state is read at the click, not remembered: above 0.5 counts as on and writes 0,
        // otherwise 1 is written. lit uses the same threshold, so the lamp and the next click
        // agree.
        b->onClick = [this, raw, g] { trv::gestureWrite (*ctx.proc->globalParams[g], raw (g) > 0.5f ? 0.0f : 1.0f); };
        b->lit = [raw, g] { return raw (g) > 0.5f; };
    };
    // The band gains themselves: the curve redraws when any of them moves.
    const auto gains = [raw]
    {
        EqGains all;
        // Counting up from eq1 relies on the eight band ids being consecutive and in band order.
        for (int band = 0; band < 8; ++band)
            all[(size_t) band] = raw (G::eq1 + band);
        return all;
    };

    section ("EQUALIZER  -  8 BANDS", 0, 600, 0, 346);
    onButton (536, G::eqon, "Switches the master equalizer in and out.");
    // The first function gives the curve's height at x, the second the eight gains as the
    // signature that tells whether the curve has changed.
    add<CurveView> (
        { 10, 26, 580, 150 }, [gains] (float x) { return eqResponse (gains(), x); },
        [gains]
        {
            const auto all = gains();
            return std::vector<float> (all.begin(), all.end());
        },
        "20 Hz - 20 kHz   +/-18 dB");
    // Eight knobs 64 wide fill x 44 to 556, which leaves 44 units on both sides of the 600 wide
    // section.
    for (int band = 0; band < 8; ++band)
        knob (44 + 64 * band, 188, G::eq1 + band);
    note ("Double-click a band to flatten it.", { 10, 300, 400, 30 }, 11.5f, false);

    section ("COMPRESSOR", 608, 402, 0, 346);
    onButton (946, G::compon, "Switches the master compressor in and out.");
    add<ChoiceBox> ({ 618, 26, 120, 36 }, ctx, ctx.globalBind (G::compmode));
    add<ChoiceBox> ({ 748, 26, 140, 36 }, ctx, ctx.globalBind (G::compsc));
    // The six ids from compthr on must be consecutive too; their knobs span x 616 to 1000.
    for (int i = 0; i < 6; ++i)
        knob (616 + 64 * i, 76, G::compthr + i);
    add<GrMeter> ({ 618, 166, 382, 30 }, ctx);
    note (kCompNote, { 618, 212, 382, 124 }, 11.5f, false);

    section ("FILTER  /  DRIVE  /  OUTPUT", 1018, 322, 0, 346);
    // Filter and drive touch at 1092; the master knob starts 20 units after drive ends.
    knob (1028, 26, G::mfilter);
    knob (1092, 26, G::mdrive);
    knob (1176, 26, G::master);
    add<OutMeter> ({ 1028, 120, 302, 34 }, ctx);
    note (kOutputNote, { 1028, 168, 302, 170 }, 11.5f, false);
}
} // namespace trvui
