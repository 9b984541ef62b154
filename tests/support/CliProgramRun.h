#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

// The built tarvelo-cli program (TARVELO_CLI_PATH), run as a user runs it.
namespace CliProgramRun
{
struct Outcome
{
    int exitCode = -1;
    juce::String output;
};

// streams: juce::ChildProcess::wantStdOut and/or wantStdErr. A run that
// outlasts the timeout fails the test and is ended.
inline Outcome run (const juce::StringArray& arguments, int streams, int timeoutMs = 60000)
{
    juce::ChildProcess process;
    juce::StringArray command { TARVELO_CLI_PATH };
    command.addArray (arguments);
    Outcome outcome;

    if (! process.start (command, streams))
    {
        ADD_FAILURE() << "cannot start " << TARVELO_CLI_PATH;
        return outcome;
    }

    outcome.output = process.readAllProcessOutput();

    if (! process.waitForProcessToFinish (timeoutMs))
    {
        ADD_FAILURE() << "still running after " << timeoutMs << " ms: " << arguments.joinIntoString (" ");
        process.kill();
        return outcome;
    }

    outcome.exitCode = static_cast<int> (process.getExitCode());
    return outcome;
}
struct Interruption
{
    int status = 0; // as waitpid gives it
    std::chrono::steady_clock::duration afterTheSignal {};
};

// Renders input into output, sends the signal once isUnderWay() says so (or
// after 30 s), and waits for the program to end.
inline Interruption interruptRender (const juce::String& input, const juce::String& output, int signal,
                                     const std::function<bool()>& isUnderWay)
{
    const auto cli = juce::String (TARVELO_CLI_PATH);
    Interruption interruption;
    const auto child = fork();

    if (child == 0)
    {
        execl (cli.toRawUTF8(), cli.toRawUTF8(), "render", input.toRawUTF8(), output.toRawUTF8(), nullptr);
        _exit (127);
    }

    EXPECT_GE (child, 0);

    for (int i = 0; i < 6000 && ! isUnderWay(); ++i)
        juce::Thread::sleep (5);

    const auto sent = std::chrono::steady_clock::now();
    kill (child, signal);
    EXPECT_EQ (waitpid (child, &interruption.status, 0), child);
    interruption.afterTheSignal = std::chrono::steady_clock::now() - sent;
    return interruption;
}
} // namespace CliProgramRun
