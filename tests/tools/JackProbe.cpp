// Plays an audio file into named ports of a running JACK server and records
// named ports into another file, so system tests can drive a real host.
//
//   jack-probe --play IN --to PORT[,PORT...] --record OUT --from PORT[,PORT...]
//              [--tail SECONDS] [--timeout SECONDS] [--name CLIENT]
//
// It opens its clients first and prints a line starting "ready"; then it
// waits for the named ports, so the host under test may start after that.
// Two clients take part. CLIENT-play sends channel i of IN to the i-th --to
// port; CLIENT-rec records the --from ports, one channel each, for the length
// of IN plus the tail, and writes them to OUT as 32-bit float WAV. Recording
// starts in the same process cycle as playing, provided the server runs
// CLIENT-rec after CLIENT-play, which it does as soon as a connection leads
// from one to the other: recording CLIENT-play's own ports (CLIENT-play:out_1
// ...) as a reference guarantees it, and gives the recording an exact copy of
// what was played.
//
// The xruns the server reports during the run are counted and printed. On a
// server in synchronous mode (jackd --sync) they only mean that a cycle ended
// late, and the recording stays whole; on an asynchronous one they can leave
// gaps, which a recorded reference shows.
//
// Exit status: 0 done, 1 bad arguments or files, 2 no JACK server, 3 the run
// failed (ports missing, timeout, server gone).

#include "FloatWav.h"

#include <jack/jack.h>

#include <atomic>
#include <cerrno>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
constexpr int exitUsage = 1;
constexpr int exitNoServer = 2;
constexpr int exitRunFailed = 3;

int fail (int code, const juce::String& message)
{
    std::cerr << "jack-probe: " << message << std::endl;
    return code;
}

struct ProbeOptions
{
    juce::String playPath, recordPath, clientName { "jack-probe" };
    juce::StringArray targets, sources;
    double tailSeconds = 0.5, timeoutSeconds = 20.0;
};

// The two clients and what their process callbacks share with the main
// thread. The play callback alone touches playPosition; the record callback
// alone writes recordPosition. The clients close with the session.
struct ProbeSession
{
    ~ProbeSession()
    {
        for (auto* client : { playClient, recordClient })
        {
            if (client != nullptr)
            {
                jack_deactivate (client);
                jack_client_close (client);
            }
        }
    }

    jack_client_t* playClient = nullptr;
    jack_client_t* recordClient = nullptr;
    std::vector<jack_port_t*> playPorts, recordPorts;
    juce::AudioBuffer<float> played, recorded;

    std::atomic<bool> startRequested { false };
    std::atomic<bool> started { false };
    std::atomic<jack_nframes_t> startFrame { 0 };
    std::atomic<int> recordPosition { 0 };
    std::atomic<int> xruns { 0 };
    std::atomic<bool> serverGone { false };
    int playPosition = 0;
};

int processPlay (jack_nframes_t numFrames, void* arg)
{
    auto& session = *static_cast<ProbeSession*> (arg);

    if (! session.started.load() && session.startRequested.load())
    {
        session.startFrame.store (jack_last_frame_time (session.playClient));
        session.started.store (true);
    }

    const auto length = session.played.getNumSamples();
    const auto first = session.playPosition;
    const auto available = session.started.load() ? juce::jlimit (0, static_cast<int> (numFrames), length - first) : 0;

    for (size_t port = 0; port < session.playPorts.size(); ++port)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (session.playPorts[port], numFrames));
        std::fill (out, out + numFrames, 0.0f);

        if (available > 0)
            std::copy_n (session.played.getReadPointer (static_cast<int> (port), first), available, out);
    }

    if (session.started.load())
        session.playPosition += static_cast<int> (numFrames);

    return 0;
}

int processRecord (jack_nframes_t numFrames, void* arg)
{
    auto& session = *static_cast<ProbeSession*> (arg);

    // Frame times wrap around; their difference, read as signed, does not.
    const auto sinceStart = static_cast<int32_t> (jack_last_frame_time (session.recordClient) - session.startFrame.load());

    if (! session.started.load() || sinceStart < 0)
        return 0;

    const auto first = session.recordPosition.load();
    const auto count = juce::jmin (static_cast<int> (numFrames), session.recorded.getNumSamples() - first);

    if (count <= 0)
        return 0;

    for (size_t port = 0; port < session.recordPorts.size(); ++port)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (session.recordPorts[port], numFrames));
        session.recorded.copyFrom (static_cast<int> (port), first, in, count);
    }

    session.recordPosition.store (first + count);
    return 0;
}

int countXrun (void* arg)
{
    auto& session = *static_cast<ProbeSession*> (arg);

    if (session.started.load())
        ++session.xruns;

    return 0;
}

void serverShutDown (void* arg)
{
    static_cast<ProbeSession*> (arg)->serverGone.store (true);
}

bool waitFor (double timeoutSeconds, const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    return true;
}

// Fills options from the arguments; an empty result means they are sound.
juce::String parseOptions (const juce::StringArray& args, ProbeOptions& options)
{
    for (int i = 0; i < args.size(); i += 2)
    {
        const auto& option = args[i];

        if (i + 1 >= args.size())
            return option + " needs a value";

        const auto& value = args[i + 1];

        if (option == "--play") options.playPath = value;
        else if (option == "--record") options.recordPath = value;
        else if (option == "--to") options.targets.addTokens (value, ",", {});
        else if (option == "--from") options.sources.addTokens (value, ",", {});
        else if (option == "--tail") options.tailSeconds = value.getDoubleValue();
        else if (option == "--timeout") options.timeoutSeconds = value.getDoubleValue();
        else if (option == "--name") options.clientName = value;
        else return "unknown option " + option;
    }

    options.targets.removeEmptyStrings();
    options.sources.removeEmptyStrings();

    if (options.playPath.isEmpty() || options.recordPath.isEmpty() || options.targets.isEmpty() || options.sources.isEmpty()
        || options.tailSeconds < 0.0 || options.timeoutSeconds <= 0.0)
        return "usage: --play IN --to PORTS --record OUT --from PORTS [--tail S] [--timeout S] [--name CLIENT]";

    return {};
}

// Opens, sets up and activates both clients; an empty result means success.
juce::String startClients (ProbeSession& session, const ProbeOptions& options)
{
    for (int i = 0; i < options.targets.size(); ++i)
        session.playPorts.push_back (jack_port_register (session.playClient, ("out_" + juce::String (i + 1)).toRawUTF8(),
                                                         JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));

    for (int i = 0; i < options.sources.size(); ++i)
        session.recordPorts.push_back (jack_port_register (session.recordClient, ("in_" + juce::String (i + 1)).toRawUTF8(),
                                                           JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));

    for (const auto* ports : { &session.playPorts, &session.recordPorts })
        if (std::find (ports->begin(), ports->end(), nullptr) != ports->end())
            return "cannot register the probe's ports";

    jack_set_process_callback (session.playClient, processPlay, &session);
    jack_set_process_callback (session.recordClient, processRecord, &session);

    for (auto* client : { session.playClient, session.recordClient })
    {
        jack_set_xrun_callback (client, countXrun, &session);
        jack_on_shutdown (client, serverShutDown, &session);
    }

    if (jack_activate (session.playClient) != 0 || jack_activate (session.recordClient) != 0)
        return "cannot activate the probe's clients";

    return {};
}

// A port exists once its client registers it, but takes connections only once
// that client is active: each connection is retried until it holds. An empty
// result means all hold.
juce::String connectPorts (ProbeSession& session, const ProbeOptions& options)
{
    std::vector<std::pair<juce::String, juce::String>> connections;

    for (int i = 0; i < options.targets.size(); ++i)
        connections.emplace_back (jack_port_name (session.playPorts[(size_t) i]), options.targets[i]);

    for (int i = 0; i < options.sources.size(); ++i)
        connections.emplace_back (options.sources[i], jack_port_name (session.recordPorts[(size_t) i]));

    std::vector<bool> connected (connections.size(), false);
    const auto connectAll = [&] {
        for (size_t i = 0; i < connections.size(); ++i)
        {
            const auto& [from, to] = connections[i];

            if (! connected[i] && jack_port_by_name (session.playClient, from.toRawUTF8()) != nullptr
                && jack_port_by_name (session.playClient, to.toRawUTF8()) != nullptr)
            {
                const auto result = jack_connect (session.playClient, from.toRawUTF8(), to.toRawUTF8());
                connected[i] = result == 0 || result == EEXIST;
            }
        }

        return std::find (connected.begin(), connected.end(), false) == connected.end();
    };

    if (waitFor (options.timeoutSeconds, connectAll))
        return {};

    juce::StringArray missing;

    for (size_t i = 0; i < connections.size(); ++i)
        if (! connected[i])
            missing.add (connections[i].first + " -> " + connections[i].second);

    return "could not connect " + missing.joinIntoString (", ") + " within " + juce::String (options.timeoutSeconds) + " s";
}

// Plays and records once; an empty result means the recording is complete.
juce::String playAndRecord (ProbeSession& session, double timeoutSeconds, double sampleRate)
{
    // New connections reorder the server's graph at a later cycle; let that
    // happen before the first frame is played.
    std::this_thread::sleep_for (std::chrono::milliseconds (250));
    session.startRequested.store (true);

    const auto length = session.recorded.getNumSamples();
    const auto limit = timeoutSeconds + length / sampleRate;
    const auto finished = waitFor (limit, [&] { return session.recordPosition.load() >= length || session.serverGone.load(); });

    if (session.serverGone.load())
        return "the JACK server shut down during the run";

    if (! finished)
        return "recorded " + juce::String (session.recordPosition.load()) + " of " + juce::String (length)
               + " frames within " + juce::String (limit, 1) + " s";

    return {};
}

int run (const juce::StringArray& args)
{
    ProbeOptions options;

    if (const auto error = parseOptions (args, options); error.isNotEmpty())
        return fail (exitUsage, error);

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    ProbeSession session;
    double fileRate = 0.0;

    if (! FloatWav::read (cwd.getChildFile (options.playPath), session.played, fileRate) || session.played.getNumSamples() == 0)
        return fail (exitUsage, "cannot read audio from " + options.playPath);

    if (session.played.getNumChannels() != options.targets.size())
        return fail (exitUsage, options.playPath + " has " + juce::String (session.played.getNumChannels())
                                    + " channel(s) for " + juce::String (options.targets.size()) + " --to port(s)");

    jack_status_t status {};
    session.playClient = jack_client_open ((options.clientName + "-play").toRawUTF8(), JackNoStartServer, &status);
    session.recordClient = jack_client_open ((options.clientName + "-rec").toRawUTF8(), JackNoStartServer, &status);

    if (session.playClient == nullptr || session.recordClient == nullptr)
        return fail (exitNoServer, "cannot reach the JACK server \""
                                       + juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", "default") + "\"");

    const auto sampleRate = static_cast<double> (jack_get_sample_rate (session.playClient));

    if (! juce::approximatelyEqual (sampleRate, fileRate))
        return fail (exitUsage, options.playPath + " runs at " + juce::String (fileRate) + " Hz, the server at " + juce::String (sampleRate) + " Hz");

    session.recorded.setSize (options.sources.size(), session.played.getNumSamples() + juce::roundToInt (options.tailSeconds * sampleRate));
    session.recorded.clear();

    if (const auto error = startClients (session, options); error.isNotEmpty())
        return fail (exitRunFailed, error);

    // From here on the probe only reads the server's port list and asks for
    // connections: a host started after this line does not open its client
    // while the probe opens its own, which can stall a JACK2 server for
    // seconds.
    std::cout << "ready, waiting for the ports" << std::endl;

    if (const auto error = connectPorts (session, options); error.isNotEmpty())
        return fail (exitRunFailed, error);

    if (const auto error = playAndRecord (session, options.timeoutSeconds, sampleRate); error.isNotEmpty())
        return fail (exitRunFailed, error);

    const auto xruns = session.xruns.load();

    if (! FloatWav::write (cwd.getChildFile (options.recordPath), session.recorded, sampleRate))
        return fail (exitUsage, "cannot write " + options.recordPath);

    std::cout << "played " << session.played.getNumSamples() << " frames, recorded " << session.recorded.getNumSamples()
              << " frames of " << options.sources.size() << " port(s) at " << sampleRate << " Hz; xruns=" << xruns << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    return run (juce::StringArray (argv + 1, argc - 1));
}
