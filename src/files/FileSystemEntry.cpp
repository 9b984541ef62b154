#include "files/FileSystemEntry.h"

#include <cerrno>
#include <cstring>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
juce::String tooLargeReason (size_t maxBytes)
{
    return "it is larger than " + juce::String (static_cast<juce::int64> (maxBytes / 1024)) + " KiB";
}
} // namespace

#if JUCE_WINDOWS

// Windows has no pipes or devices in the file system's folders that a user
// can name by accident; folders and missing files are told apart through the
// framework, and the read is bounded all the same.
namespace FileSystemEntry
{
juce::String describeIfNotRegular (const juce::File& file)
{
    return file.isDirectory() ? juce::String ("a folder") : juce::String();
}

juce::Result readDocument (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
{
    if (file.isDirectory())
        return juce::Result::fail ("it is a folder, not a regular file");

    if (! file.existsAsFile())
        return juce::Result::fail ("not found");

    juce::FileInputStream stream (file);

    if (stream.failedToOpen())
        return juce::Result::fail (stream.getStatus().getErrorMessage());

    data.setSize (maxBytes + 1, false);
    const auto got = stream.read (data.getData(), static_cast<int> (data.getSize()));

    if (got < 0)
        return juce::Result::fail ("cannot read it");

    if (static_cast<size_t> (got) > maxBytes)
        return juce::Result::fail (tooLargeReason (maxBytes));

    data.setSize (static_cast<size_t> (got), false);
    return juce::Result::ok();
}
} // namespace FileSystemEntry

#else

namespace
{
juce::String describeMode (mode_t mode)
{
    if (S_ISREG (mode))
        return {};

    if (S_ISDIR (mode))
        return "a folder";

    if (S_ISFIFO (mode))
        return "a pipe (FIFO)";

    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "a device";

    if (S_ISSOCK (mode))
        return "a socket";

    return "not a regular file";
}

juce::String systemError()
{
    return std::strerror (errno);
}

// Closes the descriptor however the read ends.
struct Descriptor
{
    explicit Descriptor (int d) : fd (d) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }

    const int fd;
};
} // namespace

namespace FileSystemEntry
{
juce::String describeIfNotRegular (const juce::File& file)
{
    struct stat status
    {};

    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return {};

    return describeMode (status.st_mode);
}

juce::Result readDocument (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
{
    const auto path = file.getFullPathName();
    struct stat status
    {};

    if (::stat (path.toRawUTF8(), &status) != 0)
        return juce::Result::fail (errno == ENOENT ? juce::String ("not found") : systemError());

    // Looked at before opening: opening some devices has effects of its own.
    if (const auto kind = describeMode (status.st_mode); kind.isNotEmpty())
        return juce::Result::fail ("it is " + kind + ", not a regular file");

    // Non-blocking, so that a pipe put in its place meanwhile cannot hold the
    // open; what was opened is checked again.
    const Descriptor descriptor (::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));

    if (descriptor.fd < 0)
        return juce::Result::fail (systemError());

    if (::fstat (descriptor.fd, &status) != 0)
        return juce::Result::fail (systemError());

    if (const auto kind = describeMode (status.st_mode); kind.isNotEmpty())
        return juce::Result::fail ("it is " + kind + ", not a regular file");

    const auto tooLarge = tooLargeReason (maxBytes);

    if (static_cast<juce::uint64> (status.st_size) > maxBytes)
        return juce::Result::fail (tooLarge);

    // The size on disk can change; what is read is bounded all the same.
    data.setSize (maxBytes + 1, false);
    size_t total = 0;

    while (total < data.getSize())
    {
        const auto got = ::read (descriptor.fd, static_cast<char*> (data.getData()) + total, data.getSize() - total);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return juce::Result::fail (systemError());

        if (got == 0)
            break;

        total += static_cast<size_t> (got);
    }

    if (total > maxBytes)
        return juce::Result::fail (tooLarge);

    data.setSize (total, false);
    return juce::Result::ok();
}
} // namespace FileSystemEntry

#endif
