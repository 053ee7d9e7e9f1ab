// The EFFECTS page: two bus sections that follow their effect type, and the input and insert section.
#include "editor/pages/FxPage.h"

#include "editor/Ctx.h"
#include "editor/Knob.h"
#include "editor/pages/ChoiceBox.h"
#include "editor/pages/FxPageTables.h"
#include "model/Names.h"

#include <algorithm>
#include <cmath>

namespace trvui
{
namespace
{
// Lays out the effects page once, in the constructor, as three sections side by side. Controls get
// their values through bindings, and the texts that depend on the effect a bus runs are callbacks
// that look the type up on each call. Those callbacks go through effectType, whose clamp keeps the
// index inside the label and description tables. A change of effect thus alters captions and
// descriptions without rebuilding a control.
constexpr int kNumSendTypes = 22;

// The effect a bus runs: its type parameter rounded, halves to even, and clamped to the 22 effects
// before the integer cast, so no value (a NaN included) reaches it out of range.
int effectType (const Ctx& ctx, int typeParam)
{
    const float type = std::nearbyint (ctx.proc->globalRaw[typeParam]->load());
    // A type of 2.5 has become 2 and 3.5 has become 4; 30 is cut to 21, and a NaN fails the
    // comparison and gives 0.
    return type > 0.0f ? (int) std::min (type, (float) (kNumSendTypes - 1)) : 0;
}

juce::String paramCaption (const Ctx& ctx, int typeParam, int j)
{
    // A null entry yields an empty caption for that knob.
    const char* label = trv::Names::sendParamLabels[effectType (ctx, typeParam)][j];
    return label != nullptr ? juce::String::fromUTF8 (label) : juce::String();
}

const char* const kSharedNote = "Both buses share the same 22 effects. FX1>FX2 on the left cascades the first bus into this one.";
const char* const kInputNote = "Put the AUDIO INPUT instrument on any track to run live audio through that track's filter, "
                               "insert effect and both sends. It can also be the compressor's sidechain (MASTER page), or "
                               "be sampled (REC, right-click).";
const char* const kInsertNote = "Six insert effects per track (Drive, Crush, Fold, Ring, Comb, Punch). Like every track "
                                "parameter the type and amounts can be locked per step, so effects become part of the rhythm.";
} // namespace

FxPage::FxPage (Ctx& c) : Page (c)
{
    // Each bus section is 440 wide with a gap of 8: 0 to 440, then 448 to 888, and the input
    // section starts at 896.
    buildBus (1, 0);
    buildBus (2, 448);
    buildInputAndInsert();
}

FxPage::~FxPage() = default;

void FxPage::buildBus (int bus, int x)
{
    // The code below counts on from g: the type is at g, the four effect parameters at g + 1 to g
    // + 4 and one more knob at g + 5. The parameters of a bus must stay consecutive and in this
    // order.
    const int g = bus == 1 ? trv::GlobalParam::fx1type : trv::GlobalParam::fx2type;
    const int k = bus == 1 ? trv::TrackParam::fx1 : trv::TrackParam::fx2;
    const juce::String busName = "FX" + juce::String (bus);

    section (busName + "  -  SEND BUS " + juce::String (bus), x, 440, 0, 346);
    add<ChoiceBox> ({ x + 10, 22, 180, 36 }, ctx, ctx.globalBind (g));
    for (int j = 0; j < 4; ++j)
    {
        auto b = ctx.globalBind (g + 1 + j);
        // The caption is worked out on each call because the same parameter means something else
        // under another effect. The title adds the bus name, since both buses can show the same
        // caption.
        b.label = [this, g, j] { return paramCaption (ctx, g, j); };
        b.title = [this, g, j, busName] { return busName + " " + paramCaption (ctx, g, j); };
        add<Knob> ({ x + 10 + 64 * j, 68, 64, 74 }, ctx, std::move (b), Knob::OnPage);
    }
    add<Knob> ({ x + 278, 68, 64, 74 }, ctx, ctx.globalBind (g + 5), Knob::OnPage);
    // The cascade runs from bus 1 into bus 2 only, so bus 2 has a note in that place. The fixed
    // 342 continues the row, as bus 1 sits at x 0 and the previous knob ends at 278 + 64.
    if (bus == 1)
        add<Knob> ({ 342, 68, 64, 74 }, ctx, ctx.globalBind (trv::GlobalParam::fx1to2), Knob::OnPage);
    else
        note (kSharedNote, { 792, 72, 90, 70 }, 10.5f, false);

    note ("SENDS TO " + busName + "  (lock them per step for throws)", { x + 10, 158, 300, 14 }, 10.5f, true);
    for (int t = 0; t < trv::kNumTracks; ++t)
    {
        auto b = ctx.fixedBind (t, k);
        b.label = [caption = "T" + juce::String (t + 1)] { return caption; };
        // The spacing of 53 fits eight knobs into the section: the last starts at x + 379 and ends
        // at x + 431, within the 440.
        add<Knob> ({ x + 8 + 53 * t, 176, 52, 74 }, ctx, std::move (b), Knob::OnPage);
    }
    // The text is passed as a callback, so the description follows the effect type.
    note ({}, { x + 10, 262, 420, 76 }, 11.5f, false,
          [this, g] { return juce::String (kSendEffectAbout[effectType (ctx, g)]); });
}

void FxPage::buildInputAndInsert()
{
    section ("AUDIO INPUT  /  SELECTED TRACK", 896, 444, 0, 346);
    add<Knob> ({ 906, 22, 64, 74 }, ctx, ctx.globalBind (trv::GlobalParam::ingain), Knob::OnPage);
    note (kInputNote, { 980, 26, 350, 70 }, 11.5f, false);
    note ("INSERT FX ON THE SELECTED TRACK", { 906, 112, 300, 14 }, 10.5f, true);
    // These bindings are made once, with no track number, unlike the fixedBind knobs above that
    // name theirs.
    add<ChoiceBox> ({ 906, 132, 130, 36 }, ctx, ctx.selBind (trv::TrackParam::instype));
    add<Knob> ({ 1046, 124, 64, 74 }, ctx, ctx.selBind (trv::TrackParam::insamt), Knob::OnPage);
    add<Knob> ({ 1110, 124, 64, 74 }, ctx, ctx.selBind (trv::TrackParam::insparam), Knob::OnPage);
    add<Knob> ({ 1174, 124, 64, 74 }, ctx, ctx.selBind (trv::TrackParam::drive), Knob::OnPage);
    note (kInsertNote, { 906, 214, 424, 120 }, 11.5f, false);
}
} // namespace trvui
