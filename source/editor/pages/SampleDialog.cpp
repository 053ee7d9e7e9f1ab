// The sample file dialog: one audio file chosen, loaded into the pool and, when asked, onto the selected track.
#include "editor/pages/SampleDialog.h"

#include "editor/Ctx.h"
#include "model/Instruments.h"
#include "plugin/ParamWrite.h"

namespace trvui
{
namespace
{
// What the chosen file does once the chooser answers, on the message thread.
void takeSampleFile (Ctx& ctx, const juce::File& file, int slot, bool assign)
{
    // An empty File or a path that is not an existing file ends here without a message, and
    // nothing has changed.
    if (file == juce::File() || ! file.existsAsFile())
        return;

    int used = -1;
    // The load reports its slot through used, and the steps below go by that rather than by the
    // requested slot.
    const auto error = ctx.proc->loadSampleFile (file, used, slot);
    if (error.isNotEmpty())
    {
        ctx.toast (error);
        // On an error the selected slot and the track stay as they were; the user sees the error
        // text.
        return;
    }
    ctx.poolSlot = used;

    if (assign)
    {
        const int t = ctx.selectedTrack();
        // A track that already plays samples keeps its instrument; another kind is switched to
        // "Sampler" before the slot is written.
        if (! playsSampleKind (ctx, t))
            ctx.proc->selectInstrument (t, trv::findInstrument ("Sampler"));
        // The parameter holds the zero-based index, while the message below counts from one: index
        // 0 is reported as slot 1.
        trv::gestureWrite (*ctx.proc->trackParams[t][trv::TrackParam::sample], (float) used);
    }
    ctx.toast (file.getFileName() + " loaded into slot " + juce::String (used + 1));
}
} // namespace

bool playsSampleKind (const Ctx& ctx, int track)
{
    // An out-of-range track is clamped, so -1 reads the first track instead of indexing outside
    // the array.
    const int t = juce::jlimit (0, trv::kNumTracks - 1, track);
    const auto inst = (int) roundAway (ctx.proc->trackRaw[t][trv::TrackParam::inst]->load());
    return trv::instrument (inst).engine == trv::Engine::Sample;
}

juce::String sampleFileFilter (Ctx& ctx)
{
    juce::StringArray patterns;
    for (auto* format : ctx.proc->formatManager)
    {
        for (auto extension : format->getFileExtensions())
        {
            extension = extension.trim();
            if (extension.isEmpty())
                continue;
            // "wav" and ".wav" both become "*.wav", and an extension shared by several formats is
            // listed once, ignoring case.
            patterns.addIfNotAlreadyThere ((extension.startsWithChar ('.') ? "*" : "*.") + extension, true);
        }
    }
    return patterns.joinIntoString (";");
}

void loadSampleDialog (Ctx& ctx, int slot, bool assign)
{
    // slot and assign are copied into the callback but ctx is held by reference, so it must still
    // exist when the chooser answers.
    ctx.openFile ("Load a sample", sampleFileFilter (ctx),
                  [&ctx, slot, assign] (const juce::File& file) { takeSampleFile (ctx, file, slot, assign); });
}
} // namespace trvui
