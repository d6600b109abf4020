#pragma once
// A forward real-input transform of one size, planned once: FFTW's r2c on arrays it owns.
// The plan is made at the first execute(), not with the transform: the measuring window
// makes its analysers as the program starts, and planning them then (some 3 ms each at
// 8192 points) would delay the main window for a window that may never open. Planning
// allocates; every later execute() runs the plan on the same arrays and allocates nothing.
// FFTW's planner is not thread-safe: make, move, run and destroy transforms on one thread.

#include <complex>
#include <memory>
#include <span>

namespace quavera::meter {

class RealTransform {
public:
    explicit RealTransform(int size);
    RealTransform(RealTransform&&) noexcept;
    RealTransform& operator=(RealTransform&&) noexcept;
    ~RealTransform();

    int size() const { return size_; }
    // size real values to fill before execute().
    std::span<double> input() { return {input_, static_cast<std::size_t>(size_)}; }
    // size/2 + 1 bins, X_k = sum over n of x_n e^(-2 pi i k n / size), unscaled.
    std::span<const std::complex<double>> output() const
    {
        return {output_, static_cast<std::size_t>(size_ / 2 + 1)};
    }
    // Overwrites output() from input(); input() is left undefined, to be filled again.
    void execute();

private:
    void plan();
    void release() noexcept;

    int size_ = 0;
    double* input_ = nullptr;
    std::complex<double>* output_ = nullptr;
    void* plan_ = nullptr; // none until the first execute()
};

} // namespace quavera::meter
