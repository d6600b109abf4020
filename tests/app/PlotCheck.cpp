// Reads the plot out of a screenshot of the running program and says what it shows:
//   plot-check SHOT.png waveform    -> "period_columns=P swing_rows=S"
//   plot-check SHOT.png spectrum    -> "peak_column=C peak_row=R"
//   plot-check SHOT.png picture     -> "name_pixels=N"   (the start-up picture's lettering)
// The plot is found as the bounding box of its aqua pixels; columns and rows count from
// its top left corner. Exit status 2 when no plot is found.
//   plot-check SHOT.png KIND SCALE  reads a plot shown SCALE times its size (a high-density
//                                   screen): first "mixed_blocks=N", the number of its
//                                   SCALE x SCALE pixel blocks that are not of one colour,
//                                   then KIND's reading of one pixel of each block.

#include <QColor>
#include <QImage>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 160;

bool isRgb(const QImage& image, int x, int y, int r, int g, int b)
{
    const QRgb p = image.pixel(x, y);
    return qRed(p) == r && qGreen(p) == g && qBlue(p) == b;
}

// Top left corner of the plot: the aqua field lies inside an outline one plot pixel wide,
// each plot pixel `scale` screen pixels wide and high.
std::optional<QPoint> findPlot(const QImage& image, int scale)
{
    int minX = image.width(), minY = image.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isRgb(image, x, y, 0, 255, 255)) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0 || maxX - minX < (kWidth - 4) * scale || maxX - minX > kWidth * scale
        || maxY - minY < (kHeight - 4) * scale)
        return std::nullopt;
    return QPoint(maxX + 1 - (kWidth - 1) * scale, minY - scale);
}

// The plot's pixels, one of each block; counts the blocks not of one colour.
QImage plotPixels(const QImage& image, QPoint origin, int scale, int& mixedBlocks)
{
    QImage plot(kWidth, kHeight, QImage::Format_RGB32);
    mixedBlocks = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const QPoint corner = origin + QPoint(x * scale, y * scale);
            const QRgb p = image.pixel(corner);
            bool mixed = false;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    mixed |= image.pixel(corner + QPoint(dx, dy)) != p;
            mixedBlocks += mixed;
            plot.setPixel(x, y, p);
        }
    return plot;
}

bool black(const QImage& image, QPoint origin, int x, int y)
{
    return isRgb(image, origin.x() + x, origin.y() + y, 0, 0, 0);
}

int waveform(const QImage& image, QPoint origin)
{
    // The trace's mean row in each inner column; the outline, the bottom line and the
    // cursor at column 0 are left out.
    std::vector<double> rows;
    double lowest = kHeight, highest = 0;
    for (int x = 1; x <= kWidth - 2; ++x) {
        double sum = 0;
        int count = 0;
        for (int y = 1; y <= kHeight - 2; ++y)
            if (black(image, origin, x, y)) {
                sum += y;
                ++count;
                lowest = std::min<double>(lowest, y);
                highest = std::max<double>(highest, y);
            }
        rows.push_back(count ? sum / count : 80);
    }
    double mean = 0;
    for (double r : rows)
        mean += r;
    mean /= double(rows.size());
    double bestPeriod = 0, bestPower = 0;
    for (double period = 2.5; period <= 64; period += 0.005) {
        std::complex<double> sum;
        for (std::size_t i = 0; i < rows.size(); ++i)
            sum += (rows[i] - mean) * std::polar(1.0, -2 * M_PI * double(i) / period);
        if (std::norm(sum) > bestPower) {
            bestPower = std::norm(sum);
            bestPeriod = period;
        }
    }
    std::printf("period_columns=%.3f swing_rows=%.0f\n", bestPeriod, highest - lowest);
    return 0;
}

int spectrum(const QImage& image, QPoint origin)
{
    // The highest trace pixel per column; columns 0 and 1 hold the first segment from the
    // top left corner.
    int peakColumn = -1, peakRow = kHeight;
    for (int x = 2; x <= kWidth - 2; ++x)
        for (int y = 1; y < 144; ++y)
            if (black(image, origin, x, y)) {
                if (y < peakRow) {
                    peakRow = y;
                    peakColumn = x;
                }
                break;
            }
    std::printf("peak_column=%d peak_row=%d\n", peakColumn, peakRow);
    return 0;
}

int picture(const QImage& image, QPoint origin)
{
    int name = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const QColor c = image.pixelColor(origin.x() + x, origin.y() + y);
            name += c.red() == 83 && c.green() == 0 && c.blue() == 238;
        }
    std::printf("name_pixels=%d\n", name);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: plot-check SHOT.png waveform|spectrum|picture [SCALE]\n");
        return 1;
    }
    const int scale = argc > 3 ? std::atoi(argv[3]) : 1;
    if (scale < 1) {
        std::fprintf(stderr, "plot-check: scale %s\n", argv[3]);
        return 1;
    }
    QImage image = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "plot-check: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString what = QString::fromLocal8Bit(argv[2]);
    std::optional<QPoint> origin = findPlot(image, scale);
    if (!origin || origin->x() < 0 || origin->y() < 0 || origin->x() + kWidth * scale > image.width()
        || origin->y() + kHeight * scale > image.height()) {
        std::fprintf(stderr, "plot-check: no plot in %s\n", argv[1]);
        return 2;
    }
    if (scale > 1) {
        int mixed = 0;
        image = plotPixels(image, *origin, scale, mixed);
        origin = QPoint(0, 0);
        std::printf("mixed_blocks=%d\n", mixed);
    }
    if (what == QLatin1String("waveform"))
        return waveform(image, *origin);
    if (what == QLatin1String("spectrum"))
        return spectrum(image, *origin);
    if (what == QLatin1String("picture"))
        return picture(image, *origin);
    std::fprintf(stderr, "plot-check: unknown check %s\n", argv[2]);
    return 1;
}
