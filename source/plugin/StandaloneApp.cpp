// The standalone app: JUCE's plug-in window, which says so when no audio device is open.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#if JucePlugin_Build_Standalone && JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP

namespace
{
const juce::String kNoDeviceTitle = " - no audio device";
const juce::String kNoDeviceMessage =
    "No audio device is available, so Korvane makes no sound. Choose one under Options, Audio/MIDI Settings.";

// Without a device the app still runs: the window opens, and its title tells that it is silent until
// a device is chosen, whenever the device manager's state changes.
class StandaloneApp : public juce::JUCEApplication, private juce::ChangeListener
{
public:
    // The storage options must be set before initialise asks for the user settings, since they
    // decide where that file lives.
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    // The window's constructor may already have opened a device, before the listener is attached,
    // so the state is shown once by hand. That happens before the window becomes visible, so its
    // title is right from the start.
    void initialise (const juce::String&) override
    {
        // The final false leaves ownership of the settings with properties, which therefore has to
        // outlive the window.
        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            properties.getUserSettings(), false);
        window->getDeviceManager().addChangeListener (this);
        showDeviceState();
        window->setVisible (true);
    }

    void shutdown() override
    {
        // The window is still null if the app ends before initialise has made it.
        if (window != nullptr)
            window->getDeviceManager().removeChangeListener (this);
        // The window goes before the settings are saved, so anything it writes to them while
        // closing is still stored.
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();
        // If modal components were open, they need the message loop to finish closing, so the quit
        // is tried again after 100 ms. The plug-in state is saved anew on each try.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] {
                // The app may be gone by the time the delayed call runs.
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { showDeviceState(); }

    void showDeviceState()
    {
        const bool silent = window->getDeviceManager().getCurrentAudioDevice() == nullptr;
        // Logs only on the change to silence: repeated notices without a device give one line,
        // while losing a device again later gives another.
        if (silent && ! saidSilent)
            juce::Logger::writeToLog (kNoDeviceMessage);
        saidSilent = silent;
        window->setName (getApplicationName() + (silent ? kNoDeviceTitle : juce::String()));
    }

    juce::ApplicationProperties properties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    // Starts false so that a launch without a device is logged too.
    bool saidSilent = false;
};
} // namespace

// JUCE calls this at start-up and takes ownership of the returned object.
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}

#endif
