#pragma once
// The platform's presenter for a plot surface: shared-memory images on X, a child window of
// its own on Wayland, Qt's own painting elsewhere. The program hands it to its application
// (TApplication::SetSurfacePresenters).

#include "platform/standin/vcl/PaintBox.h"

#include <memory>

namespace quavera {

std::unique_ptr<SurfacePresenter> MakeSurfacePresenter(TPaintBox& surface);

} // namespace quavera
