// A processor with something changed in every part of the saved state, and helpers to compare two states.
#pragma once

#include "model/ProjectBlob.h"
#include "plugin/DrumProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <random>

// A short mono WAV that the pool can load.
inline void writeTestWav (const juce::File& file, int samples = 4410, float level = 0.5f)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 44100,
                                                                          1, 16, {}, 0));
    std::vector<float> data ((size_t) samples);
    for (int i = 0; i < samples; ++i)
        data[(size_t) i] = level * (float) std::sin (0.05 * i);
    const float* channels[] = { data.data() };
    writer->writeFromFloatArrays (channels, 1, samples);
}

// The project's blob bytes: two projects are equal exactly when these are.
inline juce::MemoryBlock blobOf (const trv::Project& project)
{
    juce::MemoryOutputStream out;
    trv::writeProjectBlob (project, out);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock stateOf (TarvikProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void restore (TarvikProcessor& p, const juce::MemoryBlock& state)
{
    p.setStateInformation (state.getData(), (int) state.getSize());
}

// Every parameter moved to a random place, a switch fully on or off as a host's toggle sets it.
inline void moveEveryParameter (juce::AudioProcessor& p, std::mt19937& random)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (auto* q : p.getParameters())
    {
        const float n = unit (random);
        q->setValueNotifyingHost (q->isBoolean() ? std::round (n) : n);
    }
}

// Every host parameter's normalised value, in host order.
inline std::vector<float> parameterValues (juce::AudioProcessor& p)
{
    std::vector<float> values;
    for (auto* q : p.getParameters())
        values.push_back (q->getValue());
    return values;
}

// Patterns with trigs, locks and track settings, a named kit, a song and the chain, all 341 parameters
// moved, every selection away from its default and wav loaded into pool slot 7.
inline void editEverything (TarvikProcessor& p, const juce::File& wav, unsigned seed = 7)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    p.selectKit (9);
    moveEveryParameter (p, random);

    trv::Project edited = *p.project;
    for (int j = 0; j < trv::kNumPatterns; j += 5)
    {
        trv::Pattern& pattern = edited.patterns[j];
        pattern.length = (uint8_t) (1 + j % 64);
        for (int t = 0; t < trv::kNumTracks; ++t)
        {
            trv::TrackSeq& track = pattern.tracks[t];
            track.length = (uint8_t) (8 + (j + t) % 57);
            track.speed = (uint8_t) ((j + t) % 9);
            track.playMode = (uint8_t) ((j * 3 + t) % 12);
            for (int s = t; s < trv::kNumSteps; s += 3 + t)
            {
                trv::Step& step = track.steps[s];
                step.on = (uint8_t) (s % 4 != 1);
                step.vel = (uint8_t) (20 + s);
                step.chance = (uint8_t) (100 - s);
                step.cond = (uint8_t) (s % 18);
                step.repeats = (uint8_t) (1 + s % 8);
                step.curve = (uint8_t) (s % 7);
                step.note = (int8_t) (s % 25 - 12);
                step.micro = (int8_t) (s % 47 - 23);
                for (int l = 0; l < (s + t) % 9; ++l)
                    step.addLock ((l * 5 + t) % trv::kNumTrackParams, trv::clampToTrackRange ((l * 5 + t) % 36, unit (random) * 4.0f));
            }
        }
    }
    trv::setKitName (edited.kits[17], "Dusty Tape");
    edited.kits[17].values[3][trv::TrackParam::decay] = 0.123f;
    edited.songs[3].count = 5;
    for (int i = 0; i < 5; ++i)
        edited.songs[3].slots[i] = { (uint8_t) (i * 7), (uint8_t) (1 + i * 3) };
    edited.chain.count = 6;
    for (int i = 0; i < 6; ++i)
        edited.chain.patterns[i] = (uint8_t) (60 - i * 9);
    {
        const juce::SpinLock::ScopedLockType guard (p.engine.lock);
        *p.project = edited;
    }

    p.engine.kitY = 12;
    p.engine.curPattern = 5;
    p.engine.curSong = 3;
    p.engine.songMode = true;
    p.engine.selTrack = 6;
    int slot = -1;
    p.loadSampleFile (wav, slot, 7);
}
