#include "engine/GLView.h"

#include <algorithm>

namespace engine {

void GLView::setFrameSize(float width, float height)
{
    m_frame = Size(width, height);
    updateScale();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy)
{
    m_design = Size(width, height);
    m_policy = policy;
    updateScale();
}

void GLView::updateScale()
{
    // Until both sizes are known one point is one design unit.
    if (m_design.width <= 0 || m_design.height <= 0 || m_frame.width <= 0 || m_frame.height <= 0) {
        m_scaleX = m_scaleY = 1;
        return;
    }
    const float ratioX = m_frame.width / m_design.width;
    const float ratioY = m_frame.height / m_design.height;
    switch (m_policy) {
    case ResolutionPolicy::EXACT_FIT:
        m_scaleX = ratioX;
        m_scaleY = ratioY;
        break;
    case ResolutionPolicy::NO_BORDER:
        m_scaleX = m_scaleY = std::max(ratioX, ratioY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        m_scaleX = m_scaleY = std::min(ratioX, ratioY);
        break;
    }
}

Size GLView::getVisibleSize() const
{
    if (m_design.width <= 0 || m_design.height <= 0)
        return m_frame;
    // NO_BORDER crops one axis below the design size; SHOW_ALL's borders lie
    // outside the design area, so no axis shows more than the design size.
    return Size(std::min(m_frame.width / m_scaleX, m_design.width),
        std::min(m_frame.height / m_scaleY, m_design.height));
}

} // namespace engine
