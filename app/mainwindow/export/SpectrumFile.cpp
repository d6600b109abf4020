/*
 * Builds the whole text of the spectrum file in memory, so that the writer can hand it over in one
 * piece.
 */
#include "app/mainwindow/export/SpectrumFile.h"

#include "app/mainwindow/export/NumberText.h"

namespace quavera {

std::string SpectrumFileText(std::string_view nyquistCaption, const SpectrumArray& spectrum)
{
    std::string text;
    text.reserve(16 + nyquistCaption.size() +
                 kSpectrumFileSlots * (16 + kNumberTextLength));
    text += "nyquist,";
    text += nyquistCaption;
    text += "\r\n";
    // Slot 0 is left out, and the last index read is kSpectrumFileSlots itself, not one less.
    for (int slot = 1; slot <= kSpectrumFileSlots; ++slot) {
        text += "Frequency ";
        text += std::to_string(slot);
        text += ",,";
        text += NumberText(spectrum[static_cast<std::size_t>(slot)]);
        text += "\r\n";
    }
    return text;
}

} // namespace quavera
