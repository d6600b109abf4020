#pragma once
// The spectrogram's colours: a level in dBFS picks one of a colour map's 256 entries, between a
// floor and floor + range. Viridis (perceptually uniform: equal steps of level look equally far
// apart, and it reads in grey too) and a plain grey ramp, both from dark (low) to light (high).

#include <array>
#include <cstdint>
#include <span>

namespace quavera::meter {

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

enum class ColourMap { Viridis, Grey };

inline constexpr int kColourEntries = 256;

std::span<const Rgb, kColourEntries> colourTable(ColourMap map);

// Entry i stands for the levels from floorDb + i range/256 up to floorDb + (i + 1) range/256;
// everything below the floor is entry 0, everything from floor + range up entry 255.
struct ColourScale {
    double floorDb = -96;
    double rangeDb = 96;

    int entryOf(double db) const;
    // The lowest level entry i stands for.
    double levelOf(int entry) const { return floorDb + entry * rangeDb / kColourEntries; }
    bool operator==(const ColourScale&) const = default;
};

// The colour of every byte of a SpectrogramHistory, as 0xffRRGGBB (a QImage's RGB32 pixel).
std::array<std::uint32_t, 256> codeColours(ColourMap map, const ColourScale& scale);

} // namespace quavera::meter
