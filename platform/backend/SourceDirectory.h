#pragma once
// The sound server's inputs as the user sees them, and the one the default device
// (WAVE_MAPPER) records. The real driver implements it; tests of its users may fake it.
//
// Every call belongs to the GUI thread and returns at once, from what the server last
// told; listeners run on the GUI thread after any change of what the getters return.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quavera {

struct AudioSource {
    std::string name;        // the server's name, as `--source` and chooseSource() take it
    std::string description; // what a user reads ("Monitor of ..." for an output's monitor)

    friend bool operator==(const AudioSource&, const AudioSource&) = default;
};

class SourceDirectory {
public:
    using ListenerId = std::size_t;

    virtual ~SourceDirectory() = default;

    // Connected to a server now.
    virtual bool serverAnswers() const = 0;
    // A full listing of this connection is in: sources() is the server's whole list (it
    // may be empty). False while no server answers and until its first listing arrives.
    virtual bool sourcesListed() const = 0;
    // In the server's order, monitors of outputs included; empty while none is listed.
    virtual std::vector<AudioSource> sources() const = 0;
    // The server's default source now; "" while unknown.
    virtual std::string defaultSourceName() const = 0;

    // The source that the next open of WAVE_MAPPER records; "" is the server's default,
    // followed while recording. A chosen source that goes away (or is not there at the
    // open) hands the recording to the server's fallback, as the default does. Applies at
    // the next open only: what records now goes on recording.
    virtual void chooseSource(std::string name) = 0;
    virtual std::string chosenSource() const = 0;
    // The source that the latest open WAVE_MAPPER device records from now; "" while none
    // records (nothing open, no server, the stream not yet created).
    virtual std::string recordingSourceName() const = 0;

    // Called on the GUI thread, once for one or more changes of anything above. The id
    // removes it again; a listener must be removed before what it calls goes away.
    virtual ListenerId addChangeListener(std::function<void()> listener) = 0;
    virtual void removeChangeListener(ListenerId id) = 0;
};

} // namespace quavera
