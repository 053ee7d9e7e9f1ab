// One real asynchronous popup menu: the editor is closed while a knob's menu is open on the screen.
#include "FaceplateFixture.h"

namespace
{
// Counts the framework's assertion reports (debug builds report them; release builds compile them out).
class AssertionLog : public juce::Logger
{
public:
    AssertionLog() { juce::Logger::setCurrentLogger (this); }
    ~AssertionLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override
    {
        if (message.contains ("Assertion"))
            failures.add (message);
    }
    juce::StringArray failures;
};

bool menuOnScreen()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
            return true;
    return false;
}

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace

using MenuSmokeTest = FaceplateFixture;

TEST_F (MenuSmokeTest, ClosingTheEditorWithAMenuOpenLeavesNoMenuBehind)
{
    AssertionLog log;
    editor->addToDesktop (0);
    editor->setVisible (true);
    pump (50);

    rightClick (encoder (Enc::tempo), dial (Enc::tempo));
    for (int i = 0; i < 40 && ! menuOnScreen(); ++i)
        pump (25);
    ASSERT_TRUE (menuOnScreen());

    editor.reset();
    pump (200);

    EXPECT_FALSE (menuOnScreen());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_TRUE (log.failures.isEmpty()) << log.failures.joinIntoString ("\n");
}
