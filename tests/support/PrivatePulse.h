#pragma once
// A private PulseAudio server for one test process (tests/support/private-pulse.sh does
// the work; see it for what the server holds). Construction starts the server with a null
// sink "test", the default source "testmic" carrying the sink's sound, and a sine of
// toneHz played into the sink, and points this process at it (XDG_RUNTIME_DIR,
// PULSE_SERVER, PULSE_CLIENTCONFIG). Starting takes a second or two, so keep one server
// for the process (a gtest Environment, or a static in SetUpTestSuite).
//
//     quavera::test::PrivatePulse pulse(1000);
//     ASSERT_TRUE(pulse.running()) << pulse.error();   // fail, never skip
//
// The destructor stops the tone and the server and removes the folder.
//
// QUAVERA_TEST_AUDIO_SERVER=pipewire makes it a private PipeWire instead (pipewire,
// wireplumber and pipewire-pulse: tests/support/private-pipewire.sh), with the same sink,
// source, tone and commands; unset or "pulseaudio" is PulseAudio.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quavera::test {

class PrivatePulse {
public:
    explicit PrivatePulse(double toneHz = 1000);
    ~PrivatePulse();
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;

    bool running() const { return running_; }
    const std::string& error() const { return error_; } // why it did not start
    const std::string& dir() const { return dir_; }     // the server's runtime folder

    // Plays a sine of hz into the sink instead (0: silence).
    bool setTone(double hz);
    // Runs pactl against the private server, e.g. pactl("suspend-source testmic 1").
    bool pactl(const std::string& arguments);
    // Takes the recording device away: the source and the sink it carries go, so the
    // server has nowhere to move a stream to. restoreSource() brings both back as at
    // construction, the default source again, with the tone playing.
    bool removeSource();
    bool restoreSource();
    // One more input: source `name`, carrying a sine of hz of its own; the default source
    // stays as it was. With a description the source is described so and its sink
    // "<description> sink" (its monitor: "Monitor of <description> sink"). dropSource()
    // takes such an input away again. setDefaultSource() returns once the server reports
    // the new default.
    bool addSource(const std::string& name, double hz, const std::string& description = "");
    bool dropSource(const std::string& name);
    // An input in 32-bit float end to end, at rate with channels: its sink and source in
    // float32le, rawFile (float32le frames of that spec) played into the sink in a loop.
    // dropSource() takes it away.
    bool addFloatSource(const std::string& name, int rate, int channels, const std::string& rawFile);
    bool setDefaultSource(const std::string& name);
    // Moves every recording stream named mediaName (media.name) to the source, as a mixer
    // does (pactl move-source-output); false when there is none or the server refuses.
    bool moveStreams(const std::string& mediaName, const std::string& source);
    // Stops the server's processes (SIGSTOP): a server that keeps its socket and its
    // clients but answers nothing, until resume().
    bool stall();
    bool resume();
    // Kills the server at once (the server goes away); restart() brings a fresh one up on
    // the same socket, with the same sink, source and tone.
    bool kill();
    bool restart();

    // Runs `command` (through sh) with the private server's environment; true on exit 0.
    bool shell(const std::string& command);
    // What `command` prints on stdout, run the same way ("" when it fails).
    std::string output(const std::string& command);
    // The entries of `pactl list WHAT` (source-outputs, clients, sinks, ...), each as its
    // properties, name to value; none when pactl fails (a server that does not answer).
    using Properties = std::map<std::string, std::string>;
    std::optional<std::vector<Properties>> listed(const std::string& what);
    // How many recording streams Quavera has on the server (application.id
    // org.quavera.Quavera); none when pactl fails.
    std::optional<int> programStreams();

private:
    bool start();

    std::string dir_;
    std::string error_;
    double toneHz_;
    bool running_ = false;
};

} // namespace quavera::test
