// The project blob's round trip and its refusal of a blob that ends before the chain does.
#include <gtest/gtest.h>

#include "model/DefaultProject.h"
#include "model/ParamDefs.h"
#include "model/ProjectBlob.h"

#include <memory>

namespace
{
juce::MemoryBlock blobOf (const trv::Project& project)
{
    juce::MemoryOutputStream out;
    trv::writeProjectBlob (project, out);
    return out.getMemoryBlock();
}

// The factory project with a lock-laden pattern, a song of every slot and a full chain.
std::unique_ptr<trv::Project> busyProject()
{
    auto p = std::make_unique<trv::Project>();
    trv::initProject (*p);
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (int s = 0; s < trv::kNumSteps; s += 2)
        {
            auto& step = p->patterns[9].tracks[t].steps[s];
            step.on = 1;
            for (int k = 0; k < trv::kMaxLocks; ++k)
                step.addLock (k * 4 + t % 4, trv::clampToTrackRange (k * 4 + t % 4, 0.25f));
        }
    p->songs[47].count = 32;
    for (int i = 0; i < 32; ++i)
        p->songs[47].slots[i] = { (uint8_t) i, 16 };
    p->chain.count = 32;
    for (int i = 0; i < 32; ++i)
        p->chain.patterns[i] = (uint8_t) (63 - i);
    return p;
}
} // namespace

TEST (ProjectBlob, ABlobReadsBackAsTheProjectItWasWrittenFrom)
{
    const auto project = busyProject();
    const auto blob = blobOf (*project);
    const auto read = trv::readProjectBlob (blob.getData(), blob.getSize());
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (blobOf (*read), blob);
}

// Every shorter blob lacks at least the last chain entry; none is taken for a project with zeros in it.
// Every length is cut at the ends, where the head, the first records, the songs and the chain lie, and
// a spread of lengths through the patterns and kits between.
TEST (ProjectBlob, ABlobCutAtAnyLengthIsRejected)
{
    const auto blob = blobOf (*busyProject());
    const size_t size = blob.getSize(), ends = 500;
    ASSERT_GT (size, 3 * ends);
    for (size_t length = 0; length < size; length += (length < ends || length + ends >= size) ? 1 : 131)
        ASSERT_EQ (trv::readProjectBlob (blob.getData(), length), nullptr) << "cut to " << length << " of " << size;
    EXPECT_NE (trv::readProjectBlob (blob.getData(), size), nullptr);
}
