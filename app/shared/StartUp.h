#pragma once
// What the program sets up around its application object: the process before the object
// exists, then the title shown on the task bar, the icon of its windows and the desktop
// entry it belongs to.

#include "platform/standin/vcl/Application.h"

#include <QWidget>

#include <functional>

namespace quavera {

// First of all, before anything opens a descriptor: descriptors 0, 1 and 2 that the caller
// closed are taken by /dev/null, opened the other way round (standard input for writing,
// the outputs for reading). The program's own descriptors (its sockets, its event
// descriptors) are then never written as standard output, and a write into a closed
// standard output still fails, with EBADF, and is reported.
void HoldStandardDescriptors();

// Before the application object is made. Neither a file-size limit nor a pipe whose reader
// has gone may end the program: their signals are ignored, so a write past the limit fails
// with EFBIG and one into the pipe with EPIPE (the export reports them), and the audio
// client's shared memory, which meets the same limit, falls back to its socket. Qt's dialogs read and write no history of their own. A start that finds
// no display ends with one line on stderr and status 1, instead of Qt's abort; until
// SetUpApplication, what Qt reports is held back for that.
void PrepareStart();

// Right after the application object is made: hands on what Qt reported meanwhile, then
// sets the title, the icon and the name of the desktop entry.
void SetUpApplication(TApplication& application);

// Runs `rest` once, after `window` (shown) has handed the window system its first picture:
// what the window does not need to be seen is built while the user looks at it. No input
// waits for it: the first key or button pressed anywhere, or a wheel turned, runs it first
// if it has not run, before the input is handled; so does a window that is never exposed,
// a second after it was shown.
void AfterFirstPicture(QWidget& window, std::function<void()> rest);

} // namespace quavera
