#pragma once
// What a list of sources shows for each of them.

#include "platform/backend/SourceDirectory.h"

#include <map>
#include <string>
#include <vector>

namespace quavera {

// What a list shows for a source: its description (its name where it has none), and its
// name beside it where another source shows the same, so that two alike inputs ("USB Audio"
// twice) are told apart.
struct SourceLabel {
    std::string shown;
    std::string tellingName; // empty where the description alone tells it apart

    std::string whole() const { return tellingName.empty() ? shown : shown + " (" + tellingName + ")"; }
};

inline std::vector<SourceLabel> sourceLabels(const std::vector<AudioSource>& sources)
{
    const auto shown = [](const AudioSource& source) {
        return source.description.empty() ? source.name : source.description;
    };
    std::map<std::string, int> times;
    for (const AudioSource& source : sources)
        ++times[shown(source)];
    std::vector<SourceLabel> labels;
    for (const AudioSource& source : sources)
        labels.push_back({shown(source), times[shown(source)] > 1 ? source.name : std::string()});
    return labels;
}

} // namespace quavera
