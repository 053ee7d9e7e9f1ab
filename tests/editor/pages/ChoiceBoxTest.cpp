// Checks the choice box: its menus as item tables, what each result does, the wheel, its value message,
// what it draws, and one real asynchronous menu.
#include <gtest/gtest.h>

#include <vector>

#include "editor/EditorFixture.h"
#include "editor/Palette.h"
#include "editor/pages/ChoiceBox.h"

namespace
{
// Menus are flattened into lists of Item, so a whole menu can be compared with a table without
// opening it. Most tests bind a box to the fixture's value, call valueMenu, lockMenu, menuResult
// or refresh directly, and check the value, the number of writes and the message left in the
// context. Others bind to real parameters through the context, where a picked step turns a write
// into a lock on that step. The last test opens an actual menu and runs the message loop until its
// result arrives.
struct Item
{
    int id;
    juce::String text;
    bool ticked;
    bool operator== (const Item& o) const { return id == o.id && text == o.text && ticked == o.ticked; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Item's namespace;
// failures then print readable items instead of raw bytes.
void PrintTo (const Item& i, std::ostream* os)
{
    *os << i.id << " " << i.text << (i.ticked ? " (ticked)" : "");
}

std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    // The iterator stays on the top level, so items inside a submenu would not be listed.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        EXPECT_TRUE (i.isEnabled);
        items.push_back ({ i.itemID, i.text, i.isTicked });
    }
    return items;
}

struct ChoiceBoxTest : EditorFixture
{
    float value = 3.0f;
    int writes = 0;

    // A whole-number binding over lo..hi with the default def, reading and writing value.
    trvui::Bind numbers (float lo, float hi, float def = 4.0f, std::function<juce::String (float)> text = {})
    {
        trvui::Bind b;
        b.get = [this] { return value; };
        // The value is stored as it comes, without a range check, so a result outside lo..hi would
        // show up in the tests. The count tells a write of the same value from no write at all.
        b.set = [this] (float v) { value = v, ++writes; };
        b.text = std::move (text);
        b.min = lo;
        b.max = hi;
        b.def = def;
        b.integer = true;
        b.name = "Steps";
        b.help = "Pick a count.";
        return b;
    }

    // Shows the box in the faceplate-sized parent, as a page would.
    std::unique_ptr<trvui::ChoiceBox> boxOf (trvui::Bind bind)
    {
        // Held by pointer so that a test can destroy the box while its menu is still open.
        auto box = std::make_unique<trvui::ChoiceBox> (ctx, std::move (bind));
        place (*box, { 40, 100, 120, 40 });
        return box;
    }
};

TEST_F (ChoiceBoxTest, ValueMenuListsWholeNumbersWithTheirTexts)
{
    const auto plusText = [] (float v) { return "n" + juce::String ((int) v); };
    // Ids count from 1 whatever the range starts at: -2..1 gives ids 1 to 4, and -0.6 rounds to
    // -1, which ticks id 2. The bounds are truncated instead, so 0.7..2.9 lists 0, 1 and 2, and
    // 2.4 ticks the 2 at id 3. A current value outside the range ticks nothing.
    const struct
    {
        const char* what;
        float lo, hi, current;
        std::function<juce::String (float)> text;
        std::vector<Item> items;
    } cases[] = {
        { "1 to 8", 1, 8, 3, {}, { { 1, "1", false }, { 2, "2", false }, { 3, "3", true }, { 4, "4", false },
                                    { 5, "5", false }, { 6, "6", false }, { 7, "7", false }, { 8, "8", false } } },
        { "negatives with a text", -2, 1, -0.6f, plusText,
          { { 1, "n-2", false }, { 2, "n-1", true }, { 3, "n0", false }, { 4, "n1", false } } },
        { "bounds truncated", 0.7f, 2.9f, 2.4f, {}, { { 1, "0", false }, { 2, "1", false }, { 3, "2", true } } },
        { "minimum above maximum", 5, 4, 5, {}, {} },
        { "nothing ticked outside", 1, 2, 7, {}, { { 1, "1", false }, { 2, "2", false } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        value = c.current;
        auto box = boxOf (numbers (c.lo, c.hi, 0, c.text));
        EXPECT_EQ (itemsOf (box->valueMenu()), c.items);
    }
}

TEST_F (ChoiceBoxTest, ValueMenuListsTheChoicesOrWhatTheFillFunctionBuilds)
{
    // The first send-effect type is a choice parameter: one item per choice, ticked at its value.
    auto bind = ctx.globalBind (10);
    // The choices are dereferenced below, so the test has to stop here if there are none.
    ASSERT_NE (bind.choices, nullptr);
    // The host interface takes normalised values, so choice index 2 is converted first; it then
    // appears as id 3.
    proc.globalParams[10]->setValueNotifyingHost (proc.globalParams[10]->convertTo0to1 (2.0f));
    auto box = boxOf (bind);
    std::vector<Item> expected;
    for (int i = 0; i < bind.choices->size(); ++i)
        expected.push_back ({ i + 1, (*bind.choices)[i], i == 2 });
    EXPECT_EQ (itemsOf (box->valueMenu()), expected);

    // A start value that is no choice index, so that 2 proves the function was called.
    int given = -99;
    // The fill function takes the place of the choice list, as item 7 is then alone in the menu.
    // It is given the index 2, not the item id 3.
    box->fillMenu = [&] (juce::PopupMenu& m, int cur) {
        given = cur;
        m.addItem (7, "Seven");
    };
    EXPECT_EQ (itemsOf (box->valueMenu()), (std::vector<Item> { { 7, "Seven", false } }));
    EXPECT_EQ (given, 2);
}

TEST_F (ChoiceBoxTest, LockMenuOffersTheLockOnlyWhileTheValueIsLocked)
{
    // The reset is offered for any binding, even one that has no lock function.
    const std::vector<Item> resetOnly { { trvui::ChoiceBox::kResetId, "Reset to default", false } };
    EXPECT_EQ (itemsOf (boxOf (numbers (1, 8))->lockMenu()), resetOnly);

    // The selected track's filter type, locked on a picked step.
    ctx.selectTrack (0);
    auto box = boxOf (ctx.selBind (22));
    EXPECT_EQ (itemsOf (box->lockMenu()), resetOnly);
    // From here on a write through the selected track's binding goes to step 3 as a lock. The box
    // was built before the pick and needs no refresh to offer the removal.
    ctx.pickedStep = 3;
    ctx.selBind (22).set (2.0f);
    EXPECT_EQ (itemsOf (box->lockMenu()),
               (std::vector<Item> { { trvui::ChoiceBox::kResetId, "Reset to default", false },
                                    { trvui::ChoiceBox::kRemoveLockId, "Remove this lock from the step", false } }));
}

TEST_F (ChoiceBoxTest, MenuResultsSetTheValueAndPostTheValueMessage)
{
    const auto text = [] (float v) { return juce::String (v, 1) + " steps"; };
    // A result is an item id, so the value is lo + id - 1: id 3 from 1 gives 3, id 1 from -2 gives
    // -2. Resetting writes the default 4. Results of 0 and below write and post nothing, while
    // removing a lock writes nothing yet still posts the current 6.
    const struct
    {
        float lo;
        int result;
        float value;
        int writes;
        const char* shown;
    } cases[] = { { 1, 3, 3, 1, "3.0 steps" },  { 1, 1, 1, 1, "1.0 steps" },       { -2, 1, -2, 1, "-2.0 steps" },
                  { 1, trvui::ChoiceBox::kResetId, 4, 1, "4.0 steps" },            { 1, 0, 6, 0, "" },
                  { 1, -1, 6, 0, "" },           { 1, trvui::ChoiceBox::kRemoveLockId, 6, 0, "6.0 steps" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.result);
        // No result that writes leads to 6, so a missing write can't pass unnoticed.
        value = 6;
        writes = 0;
        ctx.valueLabel = ctx.valueText = {};
        auto box = boxOf (numbers (c.lo, 8, 4, text));
        // The box first takes the text for 6; the last check then shows that menuResult updates it
        // without another refresh.
        box->refresh();
        box->menuResult (c.result);
        EXPECT_EQ (value, c.value);
        EXPECT_EQ (writes, c.writes);
        EXPECT_EQ (ctx.valueText, c.shown);
        // The label is expected only where a text is, since the two are posted together.
        EXPECT_EQ (ctx.valueLabel, juce::String (*c.shown ? "Steps" : ""));
        EXPECT_EQ (box->valueText(), text (c.value));
    }
}

TEST_F (ChoiceBoxTest, RemovingTheLockPostsTheValueThatAppliesWithoutIt)
{
    ctx.selectTrack (1);
    // With no step picked yet this sets the track's own value, the one that applies again once the
    // lock is gone.
    proc.trackParams[1][22]->setValueNotifyingHost (proc.trackParams[1][22]->convertTo0to1 (1.0f));
    auto bind = ctx.selBind (22);
    auto box = boxOf (bind);
    ctx.pickedStep = 5;
    // Step 5 is picked by now, so the 3 becomes a lock and the parameter keeps its 1.
    bind.set (3.0f);
    box->refresh();
    // Without these two preconditions the checks after the removal could pass with no lock ever
    // set.
    ASSERT_TRUE (box->isLocked());
    ASSERT_EQ (box->valueText(), bind.text (3.0f));

    box->menuResult (trvui::ChoiceBox::kRemoveLockId);
    EXPECT_EQ (ctx.seq.steps[5].lockCount, 0);
    EXPECT_EQ (ctx.valueLabel, bind.title());
    EXPECT_EQ (ctx.valueText, bind.text (1.0f));
    EXPECT_FALSE (box->isLocked());
    EXPECT_EQ (box->valueText(), bind.text (1.0f));
}

TEST_F (ChoiceBoxTest, WheelStepsOneValueWithinTheRange)
{
    // Wheel down steps up; one event moves one value whatever its size; the ends still write and post.
    const struct
    {
        float from, dy, to;
        int writes;
    } cases[] = { { 3, -0.1f, 4, 1 }, { 3, -5.0f, 4, 1 }, { 3, 0.3f, 2, 1 }, { 2.5f, -0.1f, 4, 1 },
                  { -2.5f, -0.1f, -2, 1 }, { 8, -1.0f, 8, 1 }, { -3, 1.0f, -3, 1 }, { 3, 0.0f, 3, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " by " + juce::String (c.dy));
        value = c.from;
        writes = 0;
        ctx.valueLabel = {};
        auto box = boxOf (numbers (-3, 8));
        wheel (*box, { 60, 120 }, c.dy);
        EXPECT_EQ (value, c.to);
        EXPECT_EQ (writes, c.writes);
        EXPECT_EQ (ctx.valueLabel, juce::String (c.writes > 0 ? "Steps" : ""));
    }
}

TEST_F (ChoiceBoxTest, RefreshRepaintsOnlyWhenTextLockOrCaptionChanged)
{
    juce::String caption ("A");
    bool locked = false;
    auto bind = numbers (0, 9, 0, [] (float v) { return juce::String ((int) v); });
    // The label function wins over the binding's name, so the caption reads "A" and not "Steps".
    bind.label = [&] { return caption; };
    bind.isLocked = [&] { return locked; };
    auto box = boxOf (bind);
    auto& repaints = countRepaints (*box);

    // The comparison is on the text, not the number: 3.2 is still written "3" and repaints
    // nothing, while 4 does.
    const struct
    {
        float value;
        const char* caption;
        bool locked, repaint;
    } steps[] = { { 3, "A", false, true },  { 3, "A", false, false }, { 3.2f, "A", false, false }, { 4, "A", false, true },
                  { 4, "B", false, true },  { 4, "B", true, true },   { 4, "B", true, false } };
    for (const auto& s : steps)
    {
        value = s.value;
        caption = s.caption;
        locked = s.locked;
        repaints = 0;
        box->refresh();
        EXPECT_EQ (repaints > 0, s.repaint) << s.value << s.caption << s.locked;
        EXPECT_EQ (box->caption(), s.caption);
        EXPECT_EQ (box->isLocked(), s.locked);
    }
}

TEST_F (ChoiceBoxTest, DrawsALockedValueInAmber)
{
    bool locked = false;
    // Only pixels fully covered by a letter have the exact text colour, and a row of wide letters
    // makes such pixels likely.
    auto bind = numbers (0, 9, 0, [] (float) { return juce::String ("WWWWWWWW"); });
    bind.isLocked = [&] { return locked; };
    auto box = boxOf (bind);
    for (bool l : { false, true })
    {
        locked = l;
        box->refresh();
        const auto image = render (*box);
        bool amber = false, text = false;
        // The scan keeps to the part of the 120 by 40 box where the value is written.
        for (int y = 14; y < 40; ++y)
            for (int x = 7; x < 90; ++x)
            {
                amber = amber || image.getPixelAt (x, y) == trvui::Col::amber;
                text = text || image.getPixelAt (x, y) == trvui::Col::text;
            }
        EXPECT_EQ (amber, l);
        EXPECT_EQ (text, ! l);
    }
}

TEST_F (ChoiceBoxTest, APressOpensARealMenuInTheEditorsLookWhoseResultArrivesLater)
{
    // The first item picked with the keys: the first number from a plain press, "Reset to default" from
    // a right-click; nothing when the box went away while its menu was open.
    trvui::PopupLook look;
    // The look is set on the parent, so the menu has to get it through the box. It is a local
    // variable, so the parent must let go of it before the test ends.
    parent.setLookAndFeel (&look);
    const juce::ModifierKeys left, right (juce::ModifierKeys::rightButtonModifier);
    const struct
    {
        const char* what;
        juce::ModifierKeys mods;
        bool boxGone;
        float value;
    } cases[] = { { "press", left, false, 1.0f }, { "right-click", right, false, 4.0f }, { "box gone", left, true, 3.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        value = 3.0f;
        writes = 0;
        auto box = boxOf (numbers (1, 8, 4));
        // A new window is added at the end of the desktop's list, so the old count is also the
        // menu's index.
        const int before = juce::Desktop::getInstance().getNumComponents();
        down (*box, { 60, 120 }, c.mods);
        ASSERT_EQ (juce::Desktop::getInstance().getNumComponents(), before + 1);
        auto* menu = juce::Desktop::getInstance().getComponent (before);
        EXPECT_EQ (&menu->getLookAndFeel(), &look);
        // The press only opens the menu and returns; nothing may be written before an item is
        // picked.
        EXPECT_EQ (writes, 0);

        // The menu outlives the box here, and its later result must not reach the box's binding:
        // the value stays 3.
        if (c.boxGone)
            box.reset();
        // The down key highlights the first item and return picks it.
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // The result is delivered by the message loop, so without this run the checks below would
        // come too early.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), before);
        EXPECT_EQ (value, c.value);
        EXPECT_EQ (writes, c.boxGone ? 0 : 1);
    }
    parent.setLookAndFeel (nullptr);
}
} // namespace
