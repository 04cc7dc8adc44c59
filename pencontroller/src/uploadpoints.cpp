/*
 * Sizes the three parallel point arrays for a decode, grows them only when asked for more room,
 * and frees them on release.
 */
#include "uploadpoints.h"

#include <new>

namespace scrivlo {

bool UploadPoints::reset(std::size_t capacity)
{
    if (capacity > m_capacity) {
        // Left uninitialised: only what a decode writes is ever read.
        std::unique_ptr<std::uint16_t[]> x(new (std::nothrow) std::uint16_t[capacity]);
        std::unique_ptr<std::uint16_t[]> y(new (std::nothrow) std::uint16_t[capacity]);
        std::unique_ptr<std::uint16_t[]> pressure(new (std::nothrow) std::uint16_t[capacity]);
        // All three arrays must be had before any replaces the held ones, so a failure keeps the
        // earlier points and count.
        if (!x || !y || !pressure)
            return false;
        m_x = std::move(x);
        m_y = std::move(y);
        m_pressure = std::move(pressure);
        m_capacity = capacity;
    }
    m_count = 0;
    return true;
}

void UploadPoints::release()
{
    m_x.reset();
    m_y.reset();
    m_pressure.reset();
    m_capacity = 0;
    m_count = 0;
}

} // namespace scrivlo
