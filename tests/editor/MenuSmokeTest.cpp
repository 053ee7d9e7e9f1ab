// One real asynchronous popup menu: the editor is closed while a knob's menu is open on the screen.
#include "FaceplateFixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace
{
// What the process writes to its standard error while this lives, where the framework reports failed
// assertions (debug builds report them; release builds compile them out). It is written on afterwards.
class StderrCapture
{
public:
    StderrCapture()
    {
        std::cerr.flush();
        std::fflush (stderr);
        saved = dup (2);
        const int fd = open (file.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2 (fd, 2);
        close (fd);
    }
    ~StderrCapture() { finish(); }

    juce::String finish()
    {
        if (saved >= 0)
        {
            std::cerr.flush();
            std::fflush (stderr);
            dup2 (saved, 2);
            close (saved);
            saved = -1;
            text = file.getFile().loadFileAsString();
            std::cerr << text;
        }
        return text;
    }

private:
    juce::TemporaryFile file;
    int saved = -1;
    juce::String text;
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
    editor->addToDesktop (0);
    editor->setVisible (true);
    pump (50);

    rightClick (encoder (Enc::tempo), dial (Enc::tempo));
    for (int i = 0; i < 40 && ! menuOnScreen(); ++i)
        pump (25);
    ASSERT_TRUE (menuOnScreen());

    StderrCapture reports;
    editor.reset();
    pump (200);
    const auto reported = reports.finish();

    EXPECT_FALSE (menuOnScreen());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_FALSE (reported.contains ("Assertion failure")) << reported;
}
