#pragma once
// A picture whose rows move down as new ones come in at the top (the spectrogram's), shown in
// a native window of its own by the display server from memory it shares with the program,
// which hands over only the rows that changed. The program keeps the rows as a ring: shown
// row r is the ring's row (top + r) % height.

#include <QImage>
#include <QPoint>

#include <memory>
#include <optional>

class QWindow;

namespace quavera {

class ScrollingPicture {
public:
    virtual ~ScrollingPicture() = default;

    // Shows `rows` (32-bit RGB, device pixels, the window's own size) as the window's picture,
    // the ring's row `top` at the top. The ring's rows written since the last show are the
    // `written` from `top` on, round its end (its height or more: all of them; a new size
    // takes them all anyway). A crosshair at `cross` (device pixels in the picture) lies over
    // it, dashed half-transparent white, as the mouse's place.
    virtual void show(const QImage& rows, int top, int written, std::optional<QPoint> cross) = 0;
};

// The display server's own scrolling for `window`, a native window (made); null where the
// platform has none (no X server, or a window whose pixels are not 8-bit RGB in 32 bits).
std::unique_ptr<ScrollingPicture> MakeScrollingPicture(QWindow& window);

} // namespace quavera
