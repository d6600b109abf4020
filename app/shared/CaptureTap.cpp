/*
 * Chains a listener onto a recording component's open, data and close events by wrapping the
 * handlers already set there. For each event the earlier handler runs first, then the listener;
 * destruction puts the earlier handlers back.
 */
#include "app/shared/CaptureTap.h"

#include "platform/standin/vcl/Application.h"

#include <algorithm>

namespace quavera {

CaptureTap::CaptureTap(TEnhWaveIn& component, CaptureListener& listener)
    : component_(component), listener_(listener), previousOpen_(component.OnOpen),
      previousData_(component.OnData), previousClose_(component.OnClose)
{
    component.OnOpen = [this](QObject* sender) {
        if (previousOpen_)
            previousOpen_(sender);
        RunHandler([this] { listener_.recordingOpened(component_.samples()); });
    };
    component.OnData = [this](QObject* sender, char* data, std::int32_t size) {
        deliver(sender, data, size);
    };
    component.OnClose = [this](QObject* sender) {
        if (previousClose_)
            previousClose_(sender);
        RunHandler([this] { listener_.recordingClosed(); });
    };
}

CaptureTap::~CaptureTap()
{
    // Handlers set after construction are overwritten here, so several taps on one component must
    // be destroyed in reverse order.
    component_.OnOpen = previousOpen_;
    component_.OnData = previousData_;
    component_.OnClose = previousClose_;
}

void CaptureTap::deliver(QObject* sender, char* data, std::int32_t size)
{
    // A block handled inside another one's error box finds the copy in use and takes a
    // buffer of its own.
    std::vector<std::uint8_t> block;
    block.swap(copy_);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    // Copied before the earlier handler runs, so its changes to data don't reach the listener; a
    // size of -1 gives an empty block.
    block.assign(bytes, bytes + std::max(size, 0));
    if (previousData_)
        previousData_(sender, data, size);
    RunHandler([&] { listener_.blockArrived(block.data(), block.size()); });
    // Hands the buffer back so the next block reuses its capacity.
    copy_.swap(block);
}

} // namespace quavera
