// The test environment of binaries that run JUCE components: JUCE's message manager, as inside a host,
// and HOME at a fresh folder for the whole run. Every processor reads "Controller.txt" from the user
// folder, and the musician's own links must neither change a test nor be changed by one.
#pragma once

#include <gtest/gtest.h>

#include "TempFolders.h"

#include <juce_events/juce_events.h>

#include <memory>

class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        home = std::make_unique<TempHome>();
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override
    {
        juce.reset();
        home.reset();
    }

private:
    std::unique_ptr<TempHome> home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};
