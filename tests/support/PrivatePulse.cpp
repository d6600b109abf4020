/*
 * Runs a private sound server for the tests by calling a script, chosen once per process, with a
 * verb and a temporary folder that identifies the server. Starting it reads name=value lines from
 * the script's output into this process's environment, which later commands inherit, so a start
 * has to succeed before the other calls mean anything. Those build a quoted shell line and judge
 * it by its exit status, and the ones that read the server's state parse the text printed by
 * pactl.
 */
#include "PrivatePulse.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/wait.h>

namespace quavera::test {
namespace {

// QUAVERA_TEST_AUDIO_SERVER picks the server the real-audio tests run against:
// "pulseaudio" (or unset) or "pipewire". Both scripts take the same commands.
struct Server {
    std::string name;
    std::string script;
};

// An unknown name gives an empty script here, during static initialization, and start() turns that
// into an error a test can print.
Server chosenServer()
{
    const char* chosen = std::getenv("QUAVERA_TEST_AUDIO_SERVER");
    const std::string name = chosen && *chosen ? chosen : "pulseaudio";
    if (name == "pulseaudio")
        return {"PulseAudio", QUAVERA_PRIVATE_PULSE_SCRIPT};
    if (name == "pipewire")
        return {"PipeWire", QUAVERA_PRIVATE_PIPEWIRE_SCRIPT};
    return {name, ""};
}

// Must stay above kScript, which refers into it: objects in one source file are initialized in
// order of definition.
const Server kServer = chosenServer();
const std::string& kScript = kServer.script;

// Makes one shell word of any text. Nothing is special inside single quotes but the quote itself,
// so that one closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string number(double hz)
{
    std::ostringstream text;
    text << hz;
    return text.str();
}

// Takes a wait status from system() or pclose(). The value -1 means the call itself failed, and a
// command ended by a signal has no exit code to test.
bool succeeded(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

} // namespace

PrivatePulse::PrivatePulse(double toneHz) : toneHz_(toneHz)
{
    char folder[] = "/tmp/quavera-pulse.XXXXXX";
    if (!mkdtemp(folder)) {
        error_ = "cannot make a temporary folder";
        return;
    }
    dir_ = folder;
    running_ = start();
}

PrivatePulse::~PrivatePulse()
{
    // Also runs after a failed start or a kill(), since it depends on the folder alone. The "!" is
    // there because GCC still warns about an ignored result under a plain void cast.
    if (!dir_.empty())
        (void)!std::system((quoted(kScript) + " stop " + quoted(dir_) + " >/dev/null 2>&1").c_str());
}

bool PrivatePulse::start()
{
    if (kScript.empty()) {
        error_ = "QUAVERA_TEST_AUDIO_SERVER names no known server: " + kServer.name;
        return false;
    }
    const std::string command =
        quoted(kScript) + " start " + quoted(dir_) + " " + number(toneHz_) + " 2>&1";
    FILE* out = popen(command.c_str(), "r");
    if (!out) {
        error_ = "cannot run " + kScript;
        return false;
    }
    std::string text;
    char line[1024];
    while (fgets(line, sizeof line, out))
        text += line;
    if (!succeeded(pclose(out))) {
        error_ = "private " + kServer.name + " server did not start: " + text;
        return false;
    }
    std::istringstream lines(text);
    for (std::string entry; std::getline(lines, entry);) {
        // Splits at the first "=", so a value may contain more of them: A=b=c sets A to b=c.
        // Existing variables are overwritten, which lets a restart replace the values of the
        // earlier start.
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    error_.clear();
    return true;
}

bool PrivatePulse::shell(const std::string& command)
{
    // The environment was set at start; HOME too keeps pactl away from the user's files.
    const std::string line = "HOME=" + quoted(dir_) + " " + command + " >/dev/null 2>&1";
    return succeeded(std::system(line.c_str()));
}

// Returns an empty string both for a failure and for a command that printed nothing.
std::string PrivatePulse::output(const std::string& command)
{
    FILE* out = popen(("HOME=" + quoted(dir_) + " " + command + " 2>/dev/null").c_str(), "r");
    if (!out)
        return {};
    std::string text;
    char chunk[4096];
    for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, out)) > 0;)
        text.append(chunk, n);
    return succeeded(pclose(out)) ? text : std::string();
}

// No value means pactl failed or ran into the 5 s limit; an empty list means it answered and had
// no entries.
std::optional<std::vector<PrivatePulse::Properties>> PrivatePulse::listed(const std::string& what)
{
    FILE* out = popen(("HOME=" + quoted(dir_) + " timeout 5 pactl list " + what + " 2>/dev/null").c_str(), "r");
    if (!out)
        return std::nullopt;
    std::vector<Properties> entries;
    bool inEntry = false;
    char chunk[4096];
    std::string line;
    // Headings start at the margin ("Source Output #7"); properties read \t\tname = "value".
    const auto take = [&] {
        if (!line.empty() && line[0] != '\t' && line[0] != ' ') {
            entries.emplace_back();
            inEntry = true;
        } else if (const auto equals = line.find(" = \""); inEntry && equals != std::string::npos && line.back() == '"') {
            const auto start = line.find_first_not_of("\t ");
            // For \t\ta = "bc" start is 2, equals 3 and the size 10: the name is the 1 character
            // from 2, the value the 10 - 3 - 5 = 2 characters from 7.
            entries.back()[line.substr(start, equals - start)] = line.substr(equals + 4, line.size() - equals - 5);
        }
        line.clear();
    };
    while (fgets(chunk, sizeof chunk, out)) {
        // fgets returns at most 4095 characters at a time, so a longer line is joined from pieces
        // until its newline comes.
        line += chunk;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            take();
        }
    }
    if (!line.empty())
        take();
    if (!succeeded(pclose(out)))
        return std::nullopt;
    return entries;
}

std::optional<int> PrivatePulse::programStreams()
{
    const auto streams = listed("source-outputs");
    if (!streams)
        return std::nullopt;
    int count = 0;
    for (const auto& properties : *streams) {
        const auto id = properties.find("application.id");
        count += id != properties.end() && id->second == "org.quavera.Quavera";
    }
    return count;
}

bool PrivatePulse::setTone(double hz)
{
    // Kept even if the script fails, because restoreSource() and restart() use the last tone asked
    // for.
    toneHz_ = hz;
    return shell(quoted(kScript) + " tone " + quoted(dir_) + " " + number(hz));
}

// The arguments reach the shell unquoted, so they can be several words and the caller quotes what
// needs it.
bool PrivatePulse::pactl(const std::string& arguments)
{
    return shell("timeout 5 pactl " + arguments);
}

bool PrivatePulse::removeSource()
{
    return shell(quoted(kScript) + " remove-source " + quoted(dir_));
}

bool PrivatePulse::restoreSource()
{
    return shell(quoted(kScript) + " restore-source " + quoted(dir_) + " " + number(toneHz_));
}

bool PrivatePulse::addSource(const std::string& name, double hz, const std::string& description)
{
    return shell(quoted(kScript) + " add-source " + quoted(dir_) + " " + quoted(name) + " " +
                 number(hz) + " " + quoted(description));
}

bool PrivatePulse::addFloatSource(const std::string& name, int rate, int channels, const std::string& rawFile)
{
    return shell(quoted(kScript) + " float-source " + quoted(dir_) + " " + quoted(name) + " " +
                 std::to_string(rate) + " " + std::to_string(channels) + " " + quoted(rawFile));
}

bool PrivatePulse::dropSource(const std::string& name)
{
    return shell(quoted(kScript) + " drop-source " + quoted(dir_) + " " + quoted(name));
}

bool PrivatePulse::moveStreams(const std::string& mediaName, const std::string& source)
{
    // The id from each heading ("#7" gives 7) is held until a property line matches. index()
    // compares plain text, and the closing quote keeps a name from matching a longer one that
    // begins with it.
    const std::string ids = output("timeout 5 pactl list source-outputs | awk -v m=" +
                                   quoted("media.name = \"" + mediaName + "\"") +
                                   " '/^Source Output #/ { id = substr($3, 2) } index($0, m) { print id }'");
    if (ids.empty())
        return false;
    std::istringstream lines(ids);
    for (std::string id; std::getline(lines, id);)
        if (!pactl("move-source-output " + id + " " + quoted(source)))
            return false;
    return true;
}

bool PrivatePulse::setDefaultSource(const std::string& name)
{
    return shell(quoted(kScript) + " default-source " + quoted(dir_) + " " + quoted(name));
}

bool PrivatePulse::stall()
{
    // Leaves running_ as it was, unlike kill().
    return shell(quoted(kScript) + " stall " + quoted(dir_));
}

bool PrivatePulse::resume()
{
    return shell(quoted(kScript) + " resume " + quoted(dir_));
}

bool PrivatePulse::kill()
{
    running_ = false;
    return shell(quoted(kScript) + " kill " + quoted(dir_));
}

bool PrivatePulse::restart()
{
    // Uses the same folder again, which kill() leaves set.
    running_ = start();
    return running_;
}

} // namespace quavera::test
