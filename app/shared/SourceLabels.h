#pragma once
// What a list of sources shows for each of them.

#include "platform/backend/SourceDirectory.h"

#include <map>
#include <string>
#include <vector>

namespace quavera {

// Each source's description (its name where it has none), with its name beside it where
// another source shows the same: two alike inputs ("USB Audio" twice) are told apart.
inline std::vector<std::string> sourceLabels(const std::vector<AudioSource>& sources)
{
    const auto shown = [](const AudioSource& source) {
        return source.description.empty() ? source.name : source.description;
    };
    std::map<std::string, int> times;
    for (const AudioSource& source : sources)
        ++times[shown(source)];
    std::vector<std::string> labels;
    for (const AudioSource& source : sources)
        labels.push_back(times[shown(source)] > 1 ? shown(source) + " (" + source.name + ")" : shown(source));
    return labels;
}

} // namespace quavera
