#include "analysis/meter/RealTransform.h"

#include <fftw3.h>

#include <new>
#include <stdexcept>
#include <utility>

namespace quavera::meter {

RealTransform::RealTransform(int size) : size_(size)
{
    if (size < 2 || (size & (size - 1)) != 0)
        throw std::invalid_argument("transform size must be a power of two");
    input_ = fftw_alloc_real(size);
    output_ = reinterpret_cast<std::complex<double>*>(fftw_alloc_complex(size / 2 + 1));
    if (!input_ || !output_) {
        release();
        throw std::bad_alloc();
    }
    for (double& x : input()) x = 0;
}

void RealTransform::plan()
{
    // FFTW_ESTIMATE: measured, its plans run as fast as FFTW_MEASURE's at these sizes, and it
    // plans 8192 points in 3 ms where FFTW_MEASURE takes a quarter of a second
    // (bench/MeterBench.cpp); its plan is also the same on every run, and so are the spectra.
    // It leaves the arrays as they are, so the input given for this first run stays.
    plan_ = fftw_plan_dft_r2c_1d(size_, input_, reinterpret_cast<fftw_complex*>(output_), FFTW_ESTIMATE);
    if (!plan_)
        throw std::runtime_error("no transform plan for this size");
}

RealTransform::RealTransform(RealTransform&& other) noexcept
    : size_(std::exchange(other.size_, 0)), input_(std::exchange(other.input_, nullptr)),
      output_(std::exchange(other.output_, nullptr)), plan_(std::exchange(other.plan_, nullptr))
{
}

RealTransform& RealTransform::operator=(RealTransform&& other) noexcept
{
    if (this != &other) {
        release();
        size_ = std::exchange(other.size_, 0);
        input_ = std::exchange(other.input_, nullptr);
        output_ = std::exchange(other.output_, nullptr);
        plan_ = std::exchange(other.plan_, nullptr);
    }
    return *this;
}

RealTransform::~RealTransform()
{
    release();
}

void RealTransform::execute()
{
    if (!plan_)
        plan();
    fftw_execute(static_cast<fftw_plan>(plan_));
}

void RealTransform::release() noexcept
{
    if (plan_) fftw_destroy_plan(static_cast<fftw_plan>(plan_));
    fftw_free(input_);
    fftw_free(output_);
    plan_ = nullptr;
    input_ = nullptr;
    output_ = nullptr;
}

} // namespace quavera::meter
