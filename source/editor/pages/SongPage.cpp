// The SONG page: the chain and song view, the song number, song mode and the clear buttons.
#include "editor/pages/SongPage.h"

#include "editor/Ctx.h"
#include "editor/pages/Btn.h"
#include "editor/pages/ChoiceBox.h"
#include "editor/pages/SongView.h"

namespace trvui
{
// Fills the page with one section: the chain and song view on top, a strip of controls below it.
// The song number and song mode are read from and written straight to the engine. The two clear
// buttons go through the view's edit functions instead, which take the engine lock and redraw from
// the project.
SongPage::SongPage (Ctx& c) : Page (c)
{
    section ({}, 0, 1340, 0, 346);
    auto* view = add<SongView> (juce::Rectangle<int> { 6, 4, 1328, 300 }, ctx);

    auto& engine = *ctx.engine;
    // The value is a zero-based index and only the text adds one: 0 reads "Song 1" and 47 reads
    // "Song 48".
    add<ChoiceBox> (juce::Rectangle<int> { 10, 304, 120, 36 }, ctx,
                    ctx.custom ("Song", "SONG", 0, (float) (trv::kNumSongs - 1), 0, true,
                                [&engine] { return (float) engine.curSong.load(); },
                                [&engine] (float v) { engine.curSong.exchange ((int) v); },
                                [] (float v) { return "Song " + juce::String ((int) roundAway (v) + 1); },
                                "Which of the 48 songs you're editing and playing."));

    auto* mode = add<Btn> (juce::Rectangle<int> { 140, 316, 110, 24 }, "SONG MODE",
                           "On: play the song's slots in order. Off: play the pattern chain (or loop one pattern).");
    mode->lit = [&engine] { return engine.songMode.load(); };
    mode->onClick = [&engine] { engine.songMode.store (! engine.songMode.load()); };

    add<Btn> (juce::Rectangle<int> { 258, 316, 100, 24 }, "CLEAR SONG", "Remove every slot from this song.")->onClick =
        [view, &engine]
    {
        // The song number is read at the click, so the song selected at that moment is replaced
        // whole, count included.
        view->editSong (engine.curSong.load(), [] (trv::Song& s) { s = trv::Song(); });
    };
    add<Btn> (juce::Rectangle<int> { 366, 316, 100, 24 }, "CLEAR CHAIN", "Empty the pattern chain.")->onClick = [view]
    {
        // The count alone empties the chain: the view reads no entry at or beyond it, so old
        // pattern numbers may stay in the array.
        view->editChain ([] (trv::Chain& chain) { chain.count = 0; });
    };

    note ("A project holds 64 patterns, 64 kits and 48 songs. Use the PATTERN, KIT and SONG buttons to pick them on "
          "the pads.",
          { 480, 312, 850, 30 }, 11.5f, false);
}
} // namespace trvui
