// Regular-file checks and a bounded whole-file read that never opens a FIFO for blocking.
#include "plugin/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace trv
{
bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

FileRead readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& dest)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FileRead::unreadable;
    const auto result = [&] {
        struct stat info {};
        if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
            return FileRead::unreadable;
        if (info.st_size > maxBytes)
            return FileRead::tooBig;
        // The file may grow while it is read: never more than one byte past the limit is taken.
        juce::MemoryOutputStream out (dest, false);
        char chunk[65536];
        for (;;)
        {
            const auto got = ::read (fd, chunk, sizeof (chunk));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return FileRead::unreadable;
            if (got == 0)
                return FileRead::ok;
            out.write (chunk, (size_t) got);
            if ((juce::int64) out.getDataSize() > maxBytes)
                return FileRead::tooBig;
        }
    }();
    ::close (fd);
    if (result != FileRead::ok)
        dest.reset();
    return result;
}
} // namespace trv
