// The reference trace's CSV reader on any bytes: it refuses with a reason or reads a trace
// within its bounds (bins of one transform, finite powers, settings on one line each, no
// more of them than it keeps), and what it read, written and read again, is read the same.
#include "display/meter/ReferenceTrace.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace quavera::meter;

void require(bool promise)
{
    if (!promise)
        std::abort();
}

void checkBounds(const ReferenceTrace& reference)
{
    require(reference.powers.size() >= 2 && reference.powers.size() <= kLargestReferenceBins);
    require(std::isfinite(reference.binHz) && reference.binHz > 0);
    for (const double power : reference.powers)
        require(std::isfinite(power) && power >= 0);
    require(reference.settings.size() <= kLargestReferenceSettings);
    for (const std::string& setting : reference.settings) {
        require(setting.size() <= kLargestReferenceSettingBytes);
        for (const char c : setting)
            require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ReferenceRead read = readReferenceCsv(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read.reference) {
        require(!read.refusal.empty());
        return 0;
    }
    checkBounds(*read.reference);
    // Written, it reads back with its bins and settings; written again (its frequencies then
    // from the written, rounded ones), it reads back to the same file.
    const std::string written = referenceCsv(*read.reference);
    const ReferenceRead again = readReferenceCsv(written);
    require(again.reference.has_value());
    checkBounds(*again.reference);
    require(again.reference->powers.size() == read.reference->powers.size());
    require(again.reference->settings == read.reference->settings);
    const std::string settled = referenceCsv(*again.reference);
    const ReferenceRead last = readReferenceCsv(settled);
    require(last.reference.has_value() && referenceCsv(*last.reference) == settled);
    return 0;
}
