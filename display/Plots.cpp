#include "display/Plots.h"

#include <algorithm>
#include <cmath>

namespace quavera {

namespace {

// Spectrum: value 0 on row 144, one unit every H/16 rows.
constexpr long double kSpectrumZeroRow = 144;
constexpr long double kSpectrumUnitPerHeight = 0.0625L;
constexpr int kSpectrumLastSlot = kSpectrumPoints;

// Waveform: one column per 8 samples, one row per 2 sample steps.
constexpr int kWaveColumns = kPlotWidth;
constexpr int kWaveStride = kTimeBlockBytes / kWaveColumns;
static_assert(kWaveStride * kWaveColumns == kTimeBlockBytes);
constexpr int kWaveFrameSize = kPlotWidth;   // the clearing rectangle, a square taller than the surface
constexpr int kWaveRight = kPlotWidth - 1;   // grid and bottom lines run to here, end undrawn
constexpr int kWaveZeroRow = 80;
constexpr int kWaveMaxRow = 16;
constexpr int kWaveMinRow = 144;
constexpr int kWaveBottomRow = 159;
constexpr long double kWaveRowsPerStep = 256.0L / 512.0L;

// Keeps far-off values representable; the canvas clips anything this far out.
constexpr long double kFarRow = 1 << 30;

// Nearest whole number, a tie going to the even neighbour (the default rounding mode).
int roundHalfEven(long double value)
{
    return static_cast<int>(std::lrint(std::clamp(value, -kFarRow, kFarRow)));
}

void drawCursor(Canvas& canvas, std::int32_t column)
{
    canvas.MoveTo(column, 0);
    canvas.LineTo(column, canvas.Height());
}

} // namespace

void drawSpectrum(Canvas& canvas, const SpectrumArray& values, std::int32_t cursorColumn)
{
    const int width = canvas.Width();
    const int height = canvas.Height();
    canvas.SetBrushColor(clAqua);
    canvas.Rectangle(0, 0, width, height);
    canvas.MoveTo(0, 0);
    const long double rowsPerUnit = height * kSpectrumUnitPerHeight;
    for (int x = 1; x <= kSpectrumLastSlot; ++x) {
        const long double row = kSpectrumZeroRow - static_cast<long double>(values[x]) * rowsPerUnit;
        canvas.LineTo(x, roundHalfEven(row));
    }
    drawCursor(canvas, cursorColumn);
}

void drawWaveform(Canvas& canvas, const std::uint8_t* data, std::int32_t size, std::int32_t cursorColumn)
{
    canvas.SetBrushColor(clAqua);
    canvas.Rectangle(0, 0, kWaveFrameSize, kWaveFrameSize);

    canvas.SetPenColor(clBlue);
    for (int row : {kWaveZeroRow, kWaveMaxRow, kWaveMinRow}) {
        canvas.MoveTo(0, row);
        canvas.LineTo(kWaveRight, row);
    }
    canvas.SetPenColor(clBlack);
    canvas.MoveTo(0, kWaveBottomRow);
    canvas.LineTo(kWaveRight, kWaveBottomRow);

    // Points beyond a short block's end lie on the zero line; no byte past size is read.
    canvas.MoveTo(0, kWaveZeroRow);
    for (int i = 0; i < kWaveColumns; ++i) {
        const std::int32_t index = kWaveStride * i;
        const int step = index < size ? data[index] - 128 : 0;
        canvas.LineTo(i, kWaveZeroRow - roundHalfEven(step * kWaveRowsPerStep));
    }

    drawCursor(canvas, cursorColumn);
}

} // namespace quavera
