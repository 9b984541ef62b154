/*
 * Gathers writes in a memory buffer and passes them to an unbuffered file stream, checking each
 * transfer. The first failure is kept in the shared Outcome and stops further writing. Moving,
 * flushing and destruction empty the buffer first, so the Outcome is complete only once closed is
 * set.
 */
#include "files/CheckedFileOutputStream.h"

#include <cstring>

namespace
{
constexpr size_t bufferSize = 1 << 16;
}

// Unbuffered (a buffer of 0): every write reaches the file system at once, and
// the framework stream's write() is true only when all of it was taken.
CheckedFileOutputStream::CheckedFileOutputStream (const juce::File& fileToWrite, std::shared_ptr<Outcome> outcomeToFill)
    : file (fileToWrite, 0),
      outcome (std::move (outcomeToFill))
{
    buffer.reserve (bufferSize);

    if (file.failedToOpen())
        outcome->result = file.getStatus();
    else if (! file.setPosition (0) || ! file.truncate().wasOk())
        fail ("cannot empty the file");
}

CheckedFileOutputStream::~CheckedFileOutputStream()
{
    flush();
    outcome->closed = true;
}

void CheckedFileOutputStream::fail (const juce::String& what)
{
    // Later errors are mostly consequences, so the first message stays.
    if (outcome->result.wasOk())
        outcome->result = juce::Result::fail (what);
}

bool CheckedFileOutputStream::writeBuffer()
{
    if (buffer.empty())
        return outcome->result.wasOk();

    // position already counts the buffered bytes: at 70000 with 5000 waiting, the buffer belongs
    // at 65000.
    const auto start = position - static_cast<juce::int64> (buffer.size());

    if (outcome->result.wasOk() && ! file.write (buffer.data(), buffer.size()))
        fail (file.getStatus().failed() ? file.getStatus().getErrorMessage()
                                        : juce::String ("the disk took only part of the data (is it full?)"));

    // The larger value is kept because a writer may go back: rewriting 44 bytes at the start of a
    // longer file must not shrink the length.
    if (outcome->result.wasOk())
        outcome->length = juce::jmax (outcome->length, start + static_cast<juce::int64> (buffer.size()));

    buffer.clear();
    return outcome->result.wasOk();
}

void CheckedFileOutputStream::flush()
{
    writeBuffer();

    // Synced, so that a file system that only finds out on writing back (a
    // full disk with delayed allocation) says so here.
    if (outcome->result.wasOk())
    {
        file.flush();

        if (file.getStatus().failed())
            fail (file.getStatus().getErrorMessage());
    }
}

juce::int64 CheckedFileOutputStream::getPosition()
{
    return position;
}

bool CheckedFileOutputStream::setPosition (juce::int64 newPosition)
{
    if (! writeBuffer())
        return false;

    if (! file.setPosition (newPosition))
    {
        fail ("cannot move within the file");
        return false;
    }

    position = newPosition;
    return true;
}

bool CheckedFileOutputStream::write (const void* data, size_t numBytes)
{
    if (outcome->result.failed())
        return false;

    // The buffer goes out before position moves on, since writeBuffer counts back from position to
    // find its start.
    if (buffer.size() + numBytes > bufferSize && ! writeBuffer())
        return false;

    position += static_cast<juce::int64> (numBytes);

    // A block of 65536 bytes or more is written at once; the buffer is empty by now, so assign
    // loses nothing.
    if (numBytes >= bufferSize)
    {
        buffer.assign (static_cast<const char*> (data), static_cast<const char*> (data) + numBytes);
        return writeBuffer();
    }

    buffer.insert (buffer.end(), static_cast<const char*> (data), static_cast<const char*> (data) + numBytes);
    return true;
}
