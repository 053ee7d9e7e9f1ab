// The chain and the current song as two rows of boxes: adding, changing and removing entries.
#include "editor/pages/SongView.h"

#include "editor/Ctx.h"
#include "editor/MenuCallback.h"
#include "editor/Palette.h"
#include "editor/pages/Btn.h"

#include <algorithm>

namespace trvui
{
namespace
{
using EngineLock = juce::SpinLock::ScopedLockType;

// Keeps copies of the live chain and the current song, draws them as boxes and turns clicks into
// edits of the project. refresh() takes the copies under the engine lock and repaints only when a
// text summary of the state has changed; painting and hit testing then use the copies without the
// lock. A click on an entry opens a menu whose result comes back later, so chainChosen() and
// slotChosen() check the index again on the live list. Every edit here runs through editChain() or
// editSong(), which lock, change the project, unlock and refresh.
constexpr int kBoxW = 78, kBoxH = 46, kPitchX = 83, kPitchY = 50, kPerRow = 16, kLeft = 4;
// The chain has room for two rows above the song title: the second ends at 22 + 50 + 46 = 118,
// while a third would end at 168, past the title's top at 152.
constexpr int kChainTop = 22, kSongTop = 172, kChainTitleY = 2, kSongTitleY = 152, kTitleH = 16;
// Above this height the mouse is over the chain.
constexpr float kSongAreaY = 150.0f;
constexpr int kMaxRepeats = 16;

const char* const kChainHelp = "Chain: click + ADD to append the current pattern. Click a slot to change or remove it.";
const char* const kSongHelp =
    "Song: click + ADD to append the current pattern. Click a slot to set its pattern and repeats, or remove it.";

juce::Point<int> corner (int rowTop, int i)
{
    // Entries fill a row of 16 before starting the next. Entry 17 of the chain is in column 1 of
    // row 1, at x = 4 + 83 = 87 and y = 22 + 50 = 72.
    return { kLeft + kPitchX * (i % kPerRow), rowTop + kPitchY * (i / kPerRow) };
}

// The box of a row under p: one of the count entries or the add box after them, never past slots.
int boxAt (juce::Point<float> p, int rowTop, int count, int slots)
{
    // Position count is the add box, so the loop includes it while there is room. In a full list
    // count equals slots, and the limit of slots - 1 ends the loop at the last entry.
    for (int i = 0; i <= std::min (count, slots - 1); ++i)
    {
        const auto c = corner (rowTop, i).toFloat();
        // Right and bottom edges are excluded: the first box takes x from 4 to just under 82 and
        // the second starts at 87, so a point in the gap belongs to neither.
        if (c.x <= p.x && p.x < c.x + (float) kBoxW && c.y <= p.y && p.y < c.y + (float) kBoxH)
            return i;
    }
    return -1;
}

int clampPattern (int p)
{
    // Also keeps the value small enough for the uint8_t the callers store it in.
    return juce::jlimit (0, trv::kNumPatterns - 1, p);
}

// The used part of a list of entries: its count, at most the list's size.
template <typename Entry, size_t slots>
int used (const Entry (&)[slots], uint8_t count)
{
    // A stored count can be as high as 255, so it is limited here before anything loops or indexes
    // by it.
    return std::min<int> (count, (int) slots);
}

int countOf (const trv::Chain& c)
{
    return used (c.patterns, c.count);
}

int countOf (const trv::Song& s)
{
    return used (s.slots, s.count);
}

// Puts entry after the used part; a full list stays as it is.
template <typename Entry, size_t slots>
void append (Entry (&entries)[slots], uint8_t& count, Entry entry)
{
    const int n = used (entries, count);
    // With n equal to slots the write below would land one past the end of the array.
    if (n >= (int) slots)
        return;
    entries[n] = entry;
    count = (uint8_t) (n + 1);
}

// Entry i of the used part taken out, the later ones moving up; the entry behind the new count stays.
template <typename Entry, size_t slots>
void remove (Entry (&entries)[slots], uint8_t& count, int i)
{
    // Needs 0 <= i < n, which both callers check first. Removing entry 1 from 5, 7, 9 copies the 9
    // down and sets the count to 2, leaving 5, 9, 9 in the array. For the last entry the copy is
    // empty and only the count changes.
    const int n = used (entries, count);
    std::copy (entries + i + 1, entries + n, entries + i);
    count = (uint8_t) (n - 1);
}
} // namespace

SongView::SongView (Ctx& c) : ctx (c)
{
    openMenu = [this] (juce::PopupMenu menu, std::function<void (int)> done) { showMenu (*this, std::move (menu), std::move (done), true); };
}

int SongView::songNumber() const
{
    // Clamped because the result indexes the project's songs. It is read anew on each call, so the
    // title follows the engine.
    return juce::jlimit (0, trv::kNumSongs - 1, ctx.engine->curSong.load());
}

void SongView::refresh()
{
    // The lock is held just for the two copies, since a thread waiting on a spin lock burns
    // processor time; the string work below runs after it is released. Chain and song are copied
    // under separate holds, so each is consistent in itself, but an edit may fall between them.
    trv::Chain liveChain;
    trv::Song liveSong;
    const int number = songNumber();
    {
        const EngineLock hold (ctx.engine->lock);
        liveChain = ctx.proc->project->chain;
    }
    {
        const EngineLock hold (ctx.engine->lock);
        liveSong = ctx.proc->project->songs[number];
    }

    // Everything that should cause a repaint has to go into this text. Chain 0, 3 and a song with
    // pattern 2 played twice, with song 0 selected, song mode off, transport stopped and current
    // pattern 5, give "0,3,|1:2x2,|0--1p5".
    juce::String summary;
    for (int i = 0; i < countOf (liveChain); ++i)
        summary << (int) liveChain.patterns[i] << ",";
    summary << "|" << (int) liveSong.count << ":";
    for (int i = 0; i < countOf (liveSong); ++i)
        summary << (int) liveSong.slots[i].pattern << "x" << (int) liveSong.slots[i].repeats << ",";
    // While stopped the position is written as -1, so a change of songPos then causes no repaint.
    summary << "|" << ctx.engine->curSong.load() << (ctx.engine->songMode.load() ? "S" : "-")
            << (ctx.engine->running.load() ? ctx.engine->songPos.load() : -1) << "p" << ctx.currentPattern();
    if (summary == key)
        return;

    // The key and the copies change together, so the key describes the lists that are drawn.
    key = summary;
    chain.assign (liveChain.patterns, liveChain.patterns + countOf (liveChain));
    song = liveSong;
    repaint();
}

std::vector<SongView::Box> SongView::chainBoxes() const
{
    const auto& e = *ctx.engine;
    const int n = (int) chain.size();
    // songPos is taken as a chain index here and as a slot index in songBoxes(); the song mode
    // test decides which row may light. A chain with fewer than two entries lights nothing.
    const bool playing = e.running.load() && ! e.songMode.load() && n >= 2;
    std::vector<Box> list;
    for (int i = 0; i < n; ++i)
        list.push_back ({ corner (kChainTop, i), "P" + juce::String (chain[(size_t) i] + 1), {}, playing && i == e.songPos.load(), false });
    // The add box sits at index n, the same position at which chainBoxAt() finds it. A full chain
    // has none.
    if (n < trv::kChainSlots)
        list.push_back ({ corner (kChainTop, n), "+ ADD", {}, false, true });
    return list;
}

std::vector<SongView::Box> SongView::songBoxes() const
{
    const auto& e = *ctx.engine;
    const int n = countOf (song);
    // Unlike the chain, a song with a single slot does light it while playing.
    const bool playing = e.running.load() && e.songMode.load();
    std::vector<Box> list;
    for (int i = 0; i < n; ++i)
        list.push_back ({ corner (kSongTop, i), "P" + juce::String (song.slots[i].pattern + 1),
                          "x" + juce::String (song.slots[i].repeats), playing && i == e.songPos.load(), false });
    if (n < trv::kSongSlots)
        list.push_back ({ corner (kSongTop, n), "+ ADD", {}, false, true });
    return list;
}

juce::String SongView::chainTitle()
{
    return "PATTERN CHAIN  -  these patterns play one after another whenever song mode is off (leave it empty to "
           "loop one pattern)";
}

juce::String SongView::songTitle() const
{
    // Reads the engine directly rather than the copies; the song number and the mode are part of
    // the refresh key, so a change to either repaints this title.
    return "SONG " + juce::String (songNumber() + 1)
           + "  -  arrangement: each slot is a pattern and how many times it plays  (song mode is "
           + (ctx.engine->songMode.load() ? "ON)" : "off)");
}

void SongView::paint (juce::Graphics& g)
{
    const auto title = [this, &g] (const juce::String& text, int y)
    {
        g.setColour (Col::orange);
        g.setFont (fnt (10.5f, true));
        g.drawText (text, juce::Rectangle<int> (kLeft, y, getWidth() - 8, kTitleH), juce::Justification::centredLeft, true);
    };
    title (chainTitle(), kChainTitleY);
    for (const auto& b : chainBoxes())
        box (g, b);
    title (songTitle(), kSongTitleY);
    for (const auto& b : songBoxes())
        box (g, b);
}

void SongView::box (juce::Graphics& g, const Box& b)
{
    const juce::Rectangle<float> area ((float) b.at.x, (float) b.at.y, (float) kBoxW, (float) kBoxH);
    g.setColour (b.add ? brighten (Col::panel, 0.05f) : Col::black);
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (b.lit ? Col::orange : brighten (Col::panelHi, 0.15f));
    // The half-pixel inset keeps a 1 px outline inside the box. The 1.8 px outline of a lit box
    // reaches 0.4 px outside it, well within the gap to its neighbours.
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, (float) kBoxW - 1.0f, (float) kBoxH - 1.0f, 5.0f,
                            b.lit ? 1.8f : 1.0f);

    g.setColour (b.add ? Col::orange : Col::text);
    g.setFont (b.add ? fnt (12.0f, true) : fnt (15.0f, true));
    // A box with two texts gives the upper one 30 px and the lower one the 18 px from 28 to 46,
    // the box's bottom edge; a lone text is centred in the whole box.
    g.drawText (b.top, b.bottom.isEmpty() ? area : area.withHeight (30.0f), juce::Justification::centred, false);
    if (b.bottom.isEmpty())
        return;
    g.setColour (Col::orangeHi);
    g.setFont (fnt (10.5f, false));
    g.drawText (b.bottom, area.withTrimmedTop (28.0f).withHeight (18.0f), juce::Justification::centred, false);
}

void SongView::mouseMove (const juce::MouseEvent& e)
{
    // The height alone decides, so titles and gaps between boxes show help too.
    getProperties().set ("help", e.position.y < kSongAreaY ? kChainHelp : kSongHelp);
}

int SongView::chainBoxAt (juce::Point<float> p) const
{
    return boxAt (p, kChainTop, (int) chain.size(), trv::kChainSlots);
}

int SongView::songBoxAt (juce::Point<float> p) const
{
    return boxAt (p, kSongTop, countOf (song), trv::kSongSlots);
}

void SongView::mouseDown (const juce::MouseEvent& e)
{
    if (const int i = chainBoxAt (e.position); i >= 0)
    {
        // The index one past the last entry is the add box. Other indexes travel with the menu's
        // callback, as the choice arrives after this function has returned.
        if (i == (int) chain.size())
            addToChain();
        else
            openMenu (chainMenu (i), whileAlive (*this, [i] (SongView& v, int id) { v.chainChosen (i, id); }));
        return;
    }

    const int i = songBoxAt (e.position);
    if (i < 0)
        return;
    // The number is fixed at the click, so a choice still goes to that song if another is selected
    // while the menu is open.
    const int number = songNumber();
    if (i == countOf (song))
        addToSong (number);
    else
        openMenu (slotMenu (i), whileAlive (*this, [number, i] (SongView& v, int id) { v.slotChosen (number, i, id); }));
}

void SongView::patternMenu (juce::PopupMenu& menu, int current)
{
    // Pattern index 0 gets id 100 and index 63 gets id 163, which stays below the repeat ids. A
    // current of -1 ticks nothing.
    for (int n = 1; n <= trv::kNumPatterns; ++n)
        menu.addItem (n + kPatternBase - 1, "Pattern " + juce::String (n), true, n == current + 1);
}

juce::PopupMenu SongView::chainMenu (int entry) const
{
    juce::PopupMenu patterns;
    patternMenu (patterns, entry >= 0 && entry < (int) chain.size() ? chain[(size_t) entry] : -1);
    juce::PopupMenu menu;
    menu.addSubMenu ("Pattern", patterns);
    menu.addItem (kRemoveId, "Remove from the chain");
    return menu;
}

juce::PopupMenu SongView::slotMenu (int slot) const
{
    // The copy may have shrunk since the slot was picked; an index outside it gives a menu without
    // ticks instead of a read of unused slots.
    const bool shown = slot >= 0 && slot < countOf (song);
    juce::PopupMenu patterns, repeats;
    patternMenu (patterns, shown ? song.slots[slot].pattern : -1);
    // Repeats 1 to 16 get ids 201 to 216.
    for (int r = 1; r <= kMaxRepeats; ++r)
        repeats.addItem (r + kRepeatsBase, "x" + juce::String (r), true, shown && r == song.slots[slot].repeats);
    juce::PopupMenu menu;
    menu.addSubMenu ("Pattern", patterns);
    menu.addSubMenu ("Repeats", repeats);
    menu.addItem (kRemoveId, "Remove from the song");
    return menu;
}

void SongView::chainChosen (int entry, int id)
{
    // A menu closed without a choice reports 0, which ends here together with the other ids that
    // stand for nothing.
    if (id != kRemoveId && id < kPatternBase)
        return;
    editChain ([entry, id] (trv::Chain& c)
               {
                   // The chain may have become shorter while the menu was open, so the index is
                   // checked against the live count, under the lock.
                   if (entry < 0 || entry >= countOf (c))
                       return;
                   if (id == kRemoveId)
                       remove (c.patterns, c.count, entry);
                   else
                       c.patterns[entry] = (uint8_t) clampPattern (id - kPatternBase);
               });
}

void SongView::slotChosen (int number, int slot, int id)
{
    if (id != kRemoveId && id < kPatternBase)
        return;
    editSong (number, [slot, id] (trv::Song& s)
              {
                  if (slot < 0 || slot >= countOf (s))
                      return;
                  // Repeat ids are also above kPatternBase, so they must be tested before the
                  // pattern case: 203 sets three repeats, 163 sets pattern index 63.
                  if (id == kRemoveId)
                      remove (s.slots, s.count, slot);
                  else if (id > kRepeatsBase)
                      s.slots[slot].repeats = (uint8_t) juce::jlimit (1, kMaxRepeats, id - kRepeatsBase);
                  else
                      s.slots[slot].pattern = (uint8_t) clampPattern (id - kPatternBase);
              });
}

void SongView::addToChain()
{
    // The pattern is read before the lock is taken, so the edit itself only stores a byte.
    const auto p = (uint8_t) ctx.currentPattern();
    editChain ([p] (trv::Chain& c) { append (c.patterns, c.count, p); });
}

void SongView::addToSong (int number)
{
    // A new slot plays its pattern once until its repeats are changed.
    const trv::SongSlot slot { (uint8_t) ctx.currentPattern(), 1 };
    editSong (number, [slot] (trv::Song& s) { append (s.slots, s.count, slot); });
}

void SongView::editChain (const std::function<void (trv::Chain&)>& edit)
{
    {
        // The inner block releases the lock before refresh(), which takes it again; juce::SpinLock
        // is not re-entrant, so refreshing inside the block would hang. For the same reason an
        // edit must not call back into a function that locks.
        const EngineLock hold (ctx.engine->lock);
        edit (ctx.proc->project->chain);
    }
    refresh();
}

void SongView::editSong (int number, const std::function<void (trv::Song&)>& edit)
{
    {
        const EngineLock hold (ctx.engine->lock);
        // Clamped again because callers pass their own number, such as one saved at a click.
        edit (ctx.proc->project->songs[juce::jlimit (0, trv::kNumSongs - 1, number)]);
    }
    refresh();
}
} // namespace trvui
