#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// A file output stream that notices every byte the file system did not take.
// The framework's file stream records an error only when a write fails
// outright, so a short write on a full disk goes unseen, and the audio
// writers ignore what write() returns. This one writes through an unbuffered
// framework stream, checks each write, flushes and syncs as it closes, and
// leaves its verdict in an Outcome that outlives it: the writers own and
// delete their stream, and the last bytes (a header, a FLAC or Ogg tail) are
// written only then.
class CheckedFileOutputStream : public juce::OutputStream
{
public:
    struct Outcome
    {
        juce::Result result = juce::Result::ok();
        juce::int64 length = 0; // the furthest byte written
        bool closed = false;
    };

    CheckedFileOutputStream (const juce::File& file, std::shared_ptr<Outcome> outcomeToFill);
    ~CheckedFileOutputStream() override;

    bool openedOk() const noexcept { return outcome->result.wasOk(); }

    void flush() override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;
    bool write (const void* data, size_t numBytes) override;

private:
    bool writeBuffer();
    void fail (const juce::String& what);

    juce::FileOutputStream file;
    std::shared_ptr<Outcome> outcome;
    std::vector<char> buffer;
    juce::int64 position = 0;
};
