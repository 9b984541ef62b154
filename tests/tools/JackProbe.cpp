// Plays an audio file into named ports of a running JACK server and records
// named ports into another file, so system tests can drive a real host.
//
//   jack-probe --play IN --to PORT[,PORT...] --record OUT --from PORT[,PORT...]
//              [--tail SECONDS] [--timeout SECONDS] [--name CLIENT]
//
// Two clients take part. CLIENT-play sends channel i of IN to the i-th --to
// port; CLIENT-rec records the --from ports, one channel each, for the length
// of IN plus the tail, and writes them to OUT as 32-bit float WAV. Recording
// starts in the same process cycle as playing, provided the server runs
// CLIENT-rec after CLIENT-play, which it does as soon as a connection leads
// from one to the other: recording CLIENT-play's own ports (CLIENT-play:out_1
// ...) as a reference guarantees it, and gives the recording an exact copy of
// what was played.
//
// Exit status: 0 done, 1 bad arguments or files, 2 no JACK server, 3 the run
// failed (ports missing, timeout, xrun, server gone).

#include <juce_audio_formats/juce_audio_formats.h>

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

// What the two process callbacks share with the main thread. The play
// callback owns playPosition, the record callback recordPosition's writes.
struct ProbeSession
{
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

bool readAudioFile (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > std::numeric_limits<int>::max())
        return false;

    buffer.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    sampleRate = reader->sampleRate;
    return reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
}

bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate,
                                                                         static_cast<unsigned int> (buffer.getNumChannels()),
                                                                         32, {}, 0));
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    const auto written = writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    writer.reset();

    if (! written)
        file.deleteFile();

    return written;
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

void closeClients (ProbeSession& session)
{
    for (auto* client : { session.playClient, session.recordClient })
    {
        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
    }

    session.playClient = session.recordClient = nullptr;
}

int run (const juce::StringArray& args)
{
    juce::String playPath, recordPath, clientName ("jack-probe");
    juce::StringArray targets, sources;
    double tailSeconds = 0.5, timeoutSeconds = 20.0;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& option = args[i];

        if (i + 1 >= args.size())
            return fail (exitUsage, option + " needs a value");

        const auto value = args[++i];

        if (option == "--play")             playPath = value;
        else if (option == "--record")      recordPath = value;
        else if (option == "--to")          targets.addTokens (value, ",", {});
        else if (option == "--from")        sources.addTokens (value, ",", {});
        else if (option == "--tail")        tailSeconds = value.getDoubleValue();
        else if (option == "--timeout")     timeoutSeconds = value.getDoubleValue();
        else if (option == "--name")        clientName = value;
        else return fail (exitUsage, "unknown option " + option);
    }

    targets.removeEmptyStrings();
    sources.removeEmptyStrings();

    if (playPath.isEmpty() || recordPath.isEmpty() || targets.isEmpty() || sources.isEmpty()
        || tailSeconds < 0.0 || timeoutSeconds <= 0.0)
        return fail (exitUsage, "usage: --play IN --to PORTS --record OUT --from PORTS [--tail S] [--timeout S] [--name CLIENT]");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    ProbeSession session;
    double fileRate = 0.0;

    if (! readAudioFile (cwd.getChildFile (playPath), session.played, fileRate))
        return fail (exitUsage, "cannot read audio from " + playPath);

    if (session.played.getNumChannels() != targets.size())
        return fail (exitUsage, playPath + " has " + juce::String (session.played.getNumChannels())
                                    + " channel(s) for " + juce::String (targets.size()) + " --to port(s)");

    jack_status_t status {};
    session.playClient = jack_client_open ((clientName + "-play").toRawUTF8(), JackNoStartServer, &status);
    session.recordClient = jack_client_open ((clientName + "-rec").toRawUTF8(), JackNoStartServer, &status);

    if (session.playClient == nullptr || session.recordClient == nullptr)
    {
        closeClients (session);
        return fail (exitNoServer, "cannot reach the JACK server \"" + juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", "default") + "\"");
    }

    const auto serverRate = static_cast<double> (jack_get_sample_rate (session.playClient));

    if (! juce::approximatelyEqual (serverRate, fileRate))
    {
        closeClients (session);
        return fail (exitUsage, playPath + " runs at " + juce::String (fileRate) + " Hz, the server at " + juce::String (serverRate) + " Hz");
    }

    const auto tailFrames = juce::roundToInt (tailSeconds * serverRate);
    session.recorded.setSize (sources.size(), session.played.getNumSamples() + tailFrames);
    session.recorded.clear();

    for (int i = 0; i < targets.size(); ++i)
        session.playPorts.push_back (jack_port_register (session.playClient, ("out_" + juce::String (i + 1)).toRawUTF8(),
                                                         JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));

    for (int i = 0; i < sources.size(); ++i)
        session.recordPorts.push_back (jack_port_register (session.recordClient, ("in_" + juce::String (i + 1)).toRawUTF8(),
                                                           JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));

    const auto registered = [] (const std::vector<jack_port_t*>& ports)
    {
        return std::find (ports.begin(), ports.end(), nullptr) == ports.end();
    };

    if (! registered (session.playPorts) || ! registered (session.recordPorts))
    {
        closeClients (session);
        return fail (exitRunFailed, "cannot register the probe's ports");
    }

    jack_set_process_callback (session.playClient, processPlay, &session);
    jack_set_process_callback (session.recordClient, processRecord, &session);

    for (auto* client : { session.playClient, session.recordClient })
    {
        jack_set_xrun_callback (client, countXrun, &session);
        jack_on_shutdown (client, serverShutDown, &session);
    }

    if (jack_activate (session.playClient) != 0 || jack_activate (session.recordClient) != 0)
    {
        closeClients (session);
        return fail (exitRunFailed, "cannot activate the probe's clients");
    }

    const auto allExist = [&session] (const juce::StringArray& names)
    {
        for (const auto& name : names)
            if (jack_port_by_name (session.playClient, name.toRawUTF8()) == nullptr)
                return false;

        return true;
    };

    if (! waitFor (timeoutSeconds, [&] { return allExist (targets) && allExist (sources); }))
    {
        juce::StringArray missing;

        for (const auto* list : { &targets, &sources })
            for (const auto& name : *list)
                if (jack_port_by_name (session.playClient, name.toRawUTF8()) == nullptr)
                    missing.add (name);

        closeClients (session);
        return fail (exitRunFailed, "no port " + missing.joinIntoString (", ") + " within " + juce::String (timeoutSeconds) + " s");
    }

    for (int i = 0; i < targets.size(); ++i)
    {
        const auto result = jack_connect (session.playClient, jack_port_name (session.playPorts[(size_t) i]), targets[i].toRawUTF8());

        if (result != 0 && result != EEXIST)
        {
            closeClients (session);
            return fail (exitRunFailed, "cannot connect to " + targets[i]);
        }
    }

    for (int i = 0; i < sources.size(); ++i)
    {
        const auto result = jack_connect (session.recordClient, sources[i].toRawUTF8(), jack_port_name (session.recordPorts[(size_t) i]));

        if (result != 0 && result != EEXIST)
        {
            closeClients (session);
            return fail (exitRunFailed, "cannot connect from " + sources[i]);
        }
    }

    // New connections reorder the server's graph at a later cycle; let that
    // happen before the first frame is played.
    std::this_thread::sleep_for (std::chrono::milliseconds (250));
    session.startRequested.store (true);

    const auto length = session.recorded.getNumSamples();
    const auto runSeconds = timeoutSeconds + length / serverRate;
    const auto finished = waitFor (runSeconds, [&] { return session.recordPosition.load() >= length || session.serverGone.load(); });
    const auto xruns = session.xruns.load();
    closeClients (session);

    if (session.serverGone.load())
        return fail (exitRunFailed, "the JACK server shut down during the run");

    if (! finished)
        return fail (exitRunFailed, "recorded " + juce::String (session.recordPosition.load()) + " of " + juce::String (length)
                                        + " frames within " + juce::String (runSeconds, 1) + " s");

    if (xruns > 0)
        return fail (exitRunFailed, juce::String (xruns) + " xrun(s) during the run; the recording has gaps");

    if (! writeFloatWav (cwd.getChildFile (recordPath), session.recorded, serverRate))
        return fail (exitUsage, "cannot write " + recordPath);

    std::cout << "played " << session.played.getNumSamples() << " frames, recorded " << length << " frames of "
              << sources.size() << " port(s) at " << serverRate << " Hz" << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    return run (juce::StringArray (argv + 1, argc - 1));
}
