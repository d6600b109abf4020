/*
 * Wraps or replaces the plot surface's presenter so that each present is noted in a PresentLog.
 * One wrapper forwards to a real presenter, the platform's or Qt's, and notes the present once
 * that returns; the other paints the whole canvas itself, synchronously. The log is held by
 * reference and has to outlive the presenter.
 */
#include "ProbePresenters.h"

#include "platform/backend/QtSurfacePresenter.h"
#include "platform/backend/SurfacePresenters.h"

#include <QGuiApplication>

#include <QImage>
#include <QPainter>

namespace quavera::probe {

namespace {

// The count is raised first, so the callback sees it with this present included. An empty callback
// is skipped, as calling it would throw.
void notePresent(PresentLog& log)
{
    ++log.presents;
    if (log.onPresent)
        log.onPresent();
}

class Counted : public SurfacePresenter {
public:
    Counted(std::unique_ptr<SurfacePresenter> inner, PresentLog& log) : inner_(std::move(inner)), log_(log) {}
    PixelLayout Layout() const override { return inner_->Layout(); }
    std::chrono::nanoseconds RefreshInterval(const QWidget& surface) const override
    {
        return inner_->RefreshInterval(surface);
    }
    bool Present(const QRegion& area) override
    {
        const bool later = inner_->Present(area);
        notePresent(log_);
        return later;
    }
    // Passed on with its list of changes rather than through Present, so the inner presenter gets
    // what it was given; it counts as one present all the same.
    bool PresentChanges(const QRegion& area, const std::vector<CanvasArea>& changed) override
    {
        const bool later = inner_->PresentChanges(area, changed);
        notePresent(log_);
        return later;
    }
    bool RepaintsCoveredWindows() const override { return inner_->RepaintsCoveredWindows(); }
    void Uncovered(const QRegion& area) override { inner_->Uncovered(area); }
    void Paint(QPaintEvent& event) override { inner_->Paint(event); }

private:
    std::unique_ptr<SurfacePresenter> inner_;
    PresentLog& log_;
};

// `showing_` is true only while Present repaints, so Paint draws for a plot and leaves other paint
// events alone.
class EveryPlot : public SurfacePresenter {
public:
    EveryPlot(TPaintBox& surface, PresentLog& log)
        : surface_(surface), log_(log),
          image_(surface.GetCanvas().Width(), surface.GetCanvas().Height(), QImage::Format_RGB32)
    {
    }
    PixelLayout Layout() const override { return kColorValueLayout; }
    std::chrono::nanoseconds RefreshInterval(const QWidget&) const override { return {}; }
    bool Present(const QRegion&) override
    {
        showing_ = true;
        // While the attribute is set Qt does not erase the background before the paint event.
        // repaint() runs that event before it returns, so the attribute and the flag can be reset
        // right after.
        surface_.setAttribute(Qt::WA_OpaquePaintEvent, true);
        surface_.repaint();
        surface_.setAttribute(Qt::WA_OpaquePaintEvent, false);
        showing_ = false;
        notePresent(log_);
        return false;
    }
    void Uncovered(const QRegion& area) override { surface_.update(area); }
    void Paint(QPaintEvent&) override
    {
        if (!showing_)
            return;
        const std::vector<std::uint32_t>& pixels = surface_.GetCanvas().Pixels();
        // RGB32 rows carry no padding, so one index runs through the image. The canvas must keep
        // the size the image was made with.
        auto* line = reinterpret_cast<QRgb*>(image_.bits());
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const std::uint32_t c = pixels[i]; // 0x00BBGGRR to 0xFFRRGGBB
            // Red and blue change places and alpha is filled: 0x00FF8040 becomes 0xFF4080FF.
            line[i] = 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
        }
        QPainter painter(&surface_);
        painter.drawImage(0, 0, image_);
    }

private:
    TPaintBox& surface_;
    PresentLog& log_;
    QImage image_;
    bool showing_ = false;
};

} // namespace

std::unique_ptr<SurfacePresenter> CountedPlatformPresenter(TPaintBox& surface, PresentLog& log)
{
    return std::make_unique<Counted>(MakeSurfacePresenter(surface), log);
}

std::unique_ptr<SurfacePresenter> CountedQtPainting(TPaintBox& surface, PresentLog& log)
{
    // A prefix test, so platform names such as wayland-egl count too.
    const auto repaints = QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
                              ? QtSurfacePresenter::Repaints::ShowThePlot
                              : QtSurfacePresenter::Repaints::ShowBeneath;
    return std::make_unique<Counted>(std::make_unique<QtSurfacePresenter>(surface, repaints), log);
}

std::unique_ptr<SurfacePresenter> RepaintEveryPlot(TPaintBox& surface, PresentLog& log)
{
    return std::make_unique<EveryPlot>(surface, log);
}

} // namespace quavera::probe
