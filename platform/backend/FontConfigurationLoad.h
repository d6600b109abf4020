#pragma once
// Reads the desktop's font configuration on a thread of its own while the program starts.
// Qt's font database reads it at the first text a window lays out: fontconfig's XML files
// and the caches they name, about a third of the instructions before the main window is
// shown. Begun first thing, it runs beside the dynamic loading's tail, the application
// object, the connection to the audio server; Qt's own call then finds it done.

#include <thread>

namespace quavera {

class FontConfigurationLoad {
public:
    FontConfigurationLoad();
    // Waits for the load, if Wait() did not.
    ~FontConfigurationLoad();
    FontConfigurationLoad(const FontConfigurationLoad&) = delete;
    FontConfigurationLoad& operator=(const FontConfigurationLoad&) = delete;

    // Returns once the configuration is read: before the first window is made, so that Qt
    // never reads it a second time beside this one (fontconfig would, and keep one).
    void Wait();

private:
    std::thread loader_;
};

} // namespace quavera
