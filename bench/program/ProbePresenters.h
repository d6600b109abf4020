#pragma once
// The plot surface's presenters as the probe runs them: the program's own, with each of its
// presents counted, or the way the program showed every plot before presents were paced
// and sent through shared memory, kept here alone so that both can be measured side by side.

#include "platform/standin/vcl/PaintBox.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace quavera::probe {

// What the probe learns of the presents: how many, and a call at each one.
struct PresentLog {
    std::int64_t presents = 0;
    std::function<void()> onPresent;
};

// The platform's presenter for `surface` (MakeSurfacePresenter), its presents counted.
std::unique_ptr<SurfacePresenter> CountedPlatformPresenter(TPaintBox& surface, PresentLog& log);

// Qt's painting paced as the program paces its presents (QtSurfacePresenter), where the
// platform's own presenter is another (the child window on Wayland), to measure the two
// against each other.
std::unique_ptr<SurfacePresenter> CountedQtPainting(TPaintBox& surface, PresentLog& log);

// Every plot repainted at once through Qt, however often: the canvas, in colour values,
// converted pixel by pixel into an image and drawn with QPainter in the surface's paint
// event, then flushed to the window system by Qt's backing store.
std::unique_ptr<SurfacePresenter> RepaintEveryPlot(TPaintBox& surface, PresentLog& log);

} // namespace quavera::probe
